// One row per operator writer: each writes a well-formed command that the
// checker accepts on its own, under the operator the row names.

#include "XlOperators.h"

#include "PclXlChecker.h"
#include "XlTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <utility>
#include <vector>

using xltest::Bytes;
using xltest::written;

namespace {

// Runs the operator writers one at a time and holds their output against the checker or against
// bytes known by other means. Each row function returns a table of small closures; the first test
// joins the tables, runs each closure through written and passes the bytes to the checker as a
// fragment. The other tests compare a command with the same one built from primitive writers, with
// a sibling of another coordinate type, or with a literal list. The tables share the constant
// arrays below, whose lengths must cover the counts given in the rows.
struct WriterRow {
    const char* op;   // the operator the command must end in
    const char* call; // the writer call, for the failure trace
    // Runs after the table function that made it has returned. It may refer to the constants of
    // this namespace, which need no capture, but not to a local variable of that function: the [&]
    // in the rows would leave such a reference dangling.
    std::function<void(XlStream*)> write;
};

// Two lines collected, then sent as one ScanLineRel; then a line too long
// for the batch storage goes alone.
void batchTwoLines(XlStream* s)
{
    // Room for 16 words, which is 8 pairs. The batch only points at this storage, so it has to
    // outlive the adds and the flush.
    std::uint16_t words[16];
    // The capacity is counted in words, not pairs: the line of 10 pairs at the end needs 20 words
    // and so is too long for 16, though 10 would not be.
    XlScanBatch batch{words, 16, 0, 0};
    const std::uint16_t pairs[] = {0, 5, 2, 3};
    xlScanBatchAdd(s, &batch, 10, 4, pairs, 2);
    // One pair against two in the first line, so the batch holds lines of different length.
    xlScanBatchAdd(s, &batch, 11, 4, pairs, 1);
    // Sends the two collected lines here, so that the long line below is added with nothing of
    // them pending.
    xlScanBatchFlush(s, &batch);
    // The count given to the add is in pairs, so the array must hold twice as many values: 20 for
    // 10 pairs.
    const std::uint16_t many[20] = {};
    xlScanBatchAdd(s, &batch, 12, 0, many, 10);
}

// Compares whole lines, not substrings, because several operator names are the start of another:
// Chord and ChordPath, Text and TextPath, Ellipse and EllipsePath. A substring search would let a
// row pass on the wrong operator.
bool hasLine(const std::string& dump, const std::string& line)
{
    std::istringstream in(dump);
    std::string l;
    // getline drops the line feed, so the text can be compared directly, and it still returns a
    // last line that has none.
    while (std::getline(in, l))
        if (l == line)
            return true;
    return false;
}

// What the writer rows below send.
const std::uint8_t name[] = {'A', 'r', 'i', 'a', 'l'};
// Three 16-bit characters for the text rows. The ScanLineRel rows use the first two values as one
// pair, 0x41 and 0x42, both of which would fit a byte.
const std::uint16_t wide[] = {0x41, 0x42, 0x43};
// One pair whose second value, 300, does not fit a byte, where the pair taken from wide does.
// xlScanLineRelPairs is run on both, so small and large values each have a row.
const std::uint16_t bigPairs[] = {0, 300};
// One advance for each character of the three-character text rows. The checker wants as many
// spacing values as characters, so a longer text needs a longer array here.
const std::int16_t advances[] = {10, 20, 30};
const std::uint16_t dashes[] = {4, 2};
const std::uint8_t palette[] = {0, 0, 0, 255, 255, 255};
// Serves three parameters of the colorimetric rows. The writers take no count for them: the
// literal test further down shows arrays of 6, 2, 6, 6 and, in the second form, 2 more values, so
// a shorter array here would be read past its end.
const float six[] = {0.64f, 0.33f, 0.3f, 0.6f, 0.15f, 0.06f};
const float two[] = {0.3127f, 0.329f};
// Eight bytes for the ReadFontHeader row. The halftone rows that carry data send the first four of
// them, so a change to this header can also change those rows.
const std::uint8_t fontHead[] = {0, 0, 0, 0, 254, 0, 0, 1};
// Ten bytes of head, then the pixels: 8 wide and 2 high takes one byte a row, so the character is
// 12 bytes long, which is the size given to both xlReadChar and the data length.
const std::uint8_t bitmapChar[] = {0, 0, 0, 0, 0, 0, 0, 8, 0, 2, 0xFF, 0x81};
// Twelve bytes that the rows read in different ways. As 16-bit coordinates they are the three
// points (1,2), (3,4) and (5,6); as byte coordinates the first four are (1,0) and (2,0); and the
// image and pattern rows take the first eight as plain pixel data.
const std::uint8_t points[] = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0};
const std::uint8_t rle[] = {0xF9, 0x00, 0xFE, 0x00}; // 8 zero bytes: two 2-byte rows padded to 4

// Sessions, pages, streams, data sources and font downloads.
std::vector<WriterRow> sessionStreamAndFontRows()
{
    // Each row is a command on its own, not part of a job: EndSession is tested without a session
    // and EndChar without a BeginChar. That works because the test runs the checker with the
    // fragment options. No row depends on the one before it, so rows can be moved or added freely.
    return {
        {"BeginSession", "xlBeginSession(s, 600, 600, 0, 3)",
         [&](XlStream* s) { xlBeginSession(s, 600, 600, 0, 3); }},
        {"BeginSession", "xlBeginSessionNoErrorReport(s, 600, 600, 0)",
         [&](XlStream* s) { xlBeginSessionNoErrorReport(s, 600, 600, 0); }},
        {"EndSession", "xlEndSession(s)", [&](XlStream* s) { xlEndSession(s); }},
        {"BeginPage", "xlBeginPage(s, 0, 2)", [&](XlStream* s) { xlBeginPage(s, 0, 2); }},
        {"BeginPage", "xlBeginPageSource(s, 1, 2, 3)", [&](XlStream* s) { xlBeginPageSource(s, 1, 2, 3); }},
        {"BeginPage", "xlBeginPageTypeSource(s, 2, 2, name, 5, 3)",
         [&](XlStream* s) { xlBeginPageTypeSource(s, 2, 2, name, 5, 3); }},
        {"BeginPage", "xlBeginPageCustom(s, 3, 850, 1100, 0)",
         [&](XlStream* s) { xlBeginPageCustom(s, 3, 850, 1100, 0); }},
        {"BeginPage", "xlBeginPageCustomSource(s, 0, 850, 1100, 0, 1)",
         [&](XlStream* s) { xlBeginPageCustomSource(s, 0, 850, 1100, 0, 1); }},
        {"BeginPage", "xlBeginPageCustomTypeSource(s, 0, 850, 1100, 0, name, 5, 1)",
         [&](XlStream* s) { xlBeginPageCustomTypeSource(s, 0, 850, 1100, 0, name, 5, 1); }},
        {"EndPage", "xlEndPage(s, 2)", [&](XlStream* s) { xlEndPage(s, 2); }},
        {"EndPage", "xlEndPageNoCopies(s)", [&](XlStream* s) { xlEndPageNoCopies(s); }},
        {"EndPage", "xlEndPageCopiesSource(s, 1, 2)", [&](XlStream* s) { xlEndPageCopiesSource(s, 1, 2); }},
        {"EndPage", "xlEndPageSource(s, 2)", [&](XlStream* s) { xlEndPageSource(s, 2); }},
        {"Comment", "xlComment(s, name, 5)", [&](XlStream* s) { xlComment(s, name, 5); }},
        {"EchoComment", "xlEchoComment(s, name, 5)", [&](XlStream* s) { xlEchoComment(s, name, 5); }},
        {"Query", "xlQuery(s, name, 5)", [&](XlStream* s) { xlQuery(s, name, 5); }},
        {"OpenDataSource", "xlOpenDataSource(s, 0, 1)", [&](XlStream* s) { xlOpenDataSource(s, 0, 1); }},
        {"OpenDataSource", "xlOpenDataSourceNoOrg(s, 0)", [&](XlStream* s) { xlOpenDataSourceNoOrg(s, 0); }},
        {"CloseDataSource", "xlCloseDataSource(s)", [&](XlStream* s) { xlCloseDataSource(s); }},
        {"BeginFontHeader", "xlBeginFontHeader(s, name, 5, 0)",
         [&](XlStream* s) { xlBeginFontHeader(s, name, 5, 0); }},
        {"ReadFontHeader", "xlReadFontHeader(s, 8); xlWriteDataLength(s, 8); xlWriteRawBytes(s, fontHead, 8)",
         [&](XlStream* s) {
             // The writer ends with its operator and sends no header bytes, so the row adds the
             // data length and the data itself. The three eights have to agree: the size declared
             // in the command, the length before the data and the bytes sent.
             xlReadFontHeader(s, 8);
             xlWriteDataLength(s, 8);
             xlWriteRawBytes(s, fontHead, 8);
         }},
        {"EndFontHeader", "xlEndFontHeader(s)", [&](XlStream* s) { xlEndFontHeader(s); }},
        {"BeginChar", "xlBeginChar(s, name, 5)", [&](XlStream* s) { xlBeginChar(s, name, 5); }},
        {"ReadChar", "xlReadChar(s, 65, 12); xlWriteDataLength(s, 12); xlWriteRawBytes(s, bitmapChar, 12)",
         [&](XlStream* s) {
             // 65 is the character code and 12 the size. The literal test further down shows the
             // code going out as a uint16 and the size as a uint32.
             xlReadChar(s, 65, 12);
             // 12 is below 256, so the short form of the data length is used: FB and one byte.
             xlWriteDataLength(s, 12);
             xlWriteRawBytes(s, bitmapChar, 12);
         }},
        {"EndChar", "xlEndChar(s)", [&](XlStream* s) { xlEndChar(s); }},
        {"RemoveFont", "xlRemoveFont(s, name, 5)", [&](XlStream* s) { xlRemoveFont(s, name, 5); }},
        {"SetCharAttributes", "xlSetCharAttributes(s, 1)", [&](XlStream* s) { xlSetCharAttributes(s, 1); }},
        {"BeginStream", "xlBeginStream(s, name, 5)", [&](XlStream* s) { xlBeginStream(s, name, 5); }},
        {"ReadStream", "xlReadStream(s, 5); xlWriteDataLength(s, 5); xlWriteRawBytes(s, name, 5)",
         [&](XlStream* s) {
             // The content is the five letters that other rows use as a stream's name. The row is
             // about the sizes agreeing, not about what the stream would do when run.
             xlReadStream(s, 5);
             xlWriteDataLength(s, 5);
             xlWriteRawBytes(s, name, 5);
         }},
        {"EndStream", "xlEndStream(s)", [&](XlStream* s) { xlEndStream(s); }},
        {"ExecStream", "xlExecStream(s, name, 5)", [&](XlStream* s) { xlExecStream(s, name, 5); }},
        {"RemoveStream", "xlRemoveStream(s, name, 5)", [&](XlStream* s) { xlRemoveStream(s, name, 5); }},
        {"PopGS", "xlPopGS(s)", [&](XlStream* s) { xlPopGS(s); }},
        {"PushGS", "xlPushGS(s)", [&](XlStream* s) { xlPushGS(s); }},
        {"SetClipReplace", "xlSetClipReplace(s, 0)", [&](XlStream* s) { xlSetClipReplace(s, 0); }},
        {"SetClipIntersect", "xlSetClipIntersect(s, 1)", [&](XlStream* s) { xlSetClipIntersect(s, 1); }},
    };
}

// Graphics state: clips, pens, brushes, characters and the page transform.
std::vector<WriterRow> stateRows()
{
    // Brush and pen have the same eight source forms: grey and RGB, each as bytes and as real32,
    // none, a pattern plain and scaled, and primaries. Their rows stand in the same order, so a
    // form that one side lacks is easy to see.
    return {
        {"SetClipToPage", "xlSetClipToPage(s)", [&](XlStream* s) { xlSetClipToPage(s); }},
        {"SetClipMode", "xlSetClipMode(s, 1)", [&](XlStream* s) { xlSetClipMode(s, 1); }},
        {"SetPathToClip", "xlSetPathToClip(s)", [&](XlStream* s) { xlSetPathToClip(s); }},
        {"SetBrushSource", "xlSetBrushSourceGray(s, 128)",
         [&](XlStream* s) { xlSetBrushSourceGray(s, 128); }},
        {"SetBrushSource", "xlSetBrushSourceGrayReal32(s, 0.5f)",
         [&](XlStream* s) { xlSetBrushSourceGrayReal32(s, 0.5f); }},
        {"SetBrushSource", "xlSetBrushSourceRGB(s, 255, 0, 10)",
         [&](XlStream* s) { xlSetBrushSourceRGB(s, 255, 0, 10); }},
        {"SetBrushSource", "xlSetBrushSourceRGBReal32(s, 1.0f, 0.0f, 0.5f)",
         [&](XlStream* s) { xlSetBrushSourceRGBReal32(s, 1.0f, 0.0f, 0.5f); }},
        {"SetBrushSource", "xlSetBrushSourceNull(s)", [&](XlStream* s) { xlSetBrushSourceNull(s); }},
        {"SetBrushSource", "xlSetBrushSourcePattern(s, 1)",
         [&](XlStream* s) { xlSetBrushSourcePattern(s, 1); }},
        {"SetBrushSource", "xlSetBrushSourcePatternScaled(s, 32, 32, 1)",
         [&](XlStream* s) { xlSetBrushSourcePatternScaled(s, 32, 32, 1); }},
        {"SetBrushSource", "xlSetBrushSourcePrimaries(s, 2, name, 3)",
         [&](XlStream* s) { xlSetBrushSourcePrimaries(s, 2, name, 3); }},
        {"SetPenSource", "xlSetPenSourceGray(s, 128)", [&](XlStream* s) { xlSetPenSourceGray(s, 128); }},
        {"SetPenSource", "xlSetPenSourceGrayReal32(s, 0.5f)",
         [&](XlStream* s) { xlSetPenSourceGrayReal32(s, 0.5f); }},
        {"SetPenSource", "xlSetPenSourceRGB(s, 255, 0, 10)",
         [&](XlStream* s) { xlSetPenSourceRGB(s, 255, 0, 10); }},
        {"SetPenSource", "xlSetPenSourceRGBReal32(s, 1.0f, 0.0f, 0.5f)",
         [&](XlStream* s) { xlSetPenSourceRGBReal32(s, 1.0f, 0.0f, 0.5f); }},
        {"SetPenSource", "xlSetPenSourceNull(s)", [&](XlStream* s) { xlSetPenSourceNull(s); }},
        {"SetPenSource", "xlSetPenSourcePattern(s, 1)", [&](XlStream* s) { xlSetPenSourcePattern(s, 1); }},
        {"SetPenSource", "xlSetPenSourcePatternScaled(s, 32, 32, 1)",
         [&](XlStream* s) { xlSetPenSourcePatternScaled(s, 32, 32, 1); }},
        {"SetPenSource", "xlSetPenSourcePrimaries(s, 2, name, 3)",
         [&](XlStream* s) { xlSetPenSourcePrimaries(s, 2, name, 3); }},
        {"SetCharAngle", "xlSetCharAngle(s, 90.0f)", [&](XlStream* s) { xlSetCharAngle(s, 90.0f); }},
        {"SetCharAngle", "xlSetCharAngleSInt16(s, 90)", [&](XlStream* s) { xlSetCharAngleSInt16(s, 90); }},
        {"SetCharScale", "xlSetCharScale(s, 1.0f, 2.0f)",
         [&](XlStream* s) { xlSetCharScale(s, 1.0f, 2.0f); }},
        {"SetCharShear", "xlSetCharShear(s, 0.31623f, 0.0f)",
         [&](XlStream* s) { xlSetCharShear(s, 0.31623f, 0.0f); }},
        {"SetCharShear", "xlSetCharShearSInt16(s, 1, 0)",
         [&](XlStream* s) { xlSetCharShearSInt16(s, 1, 0); }},
        {"SetCharBoldValue", "xlSetCharBoldValue(s, 0.015f)",
         [&](XlStream* s) { xlSetCharBoldValue(s, 0.015f); }},
        {"SetCharSubMode", "xlSetCharSubMode(s, name, 1)",
         [&](XlStream* s) { xlSetCharSubMode(s, name, 1); }},
        {"SetColorSpace", "xlSetColorSpace(s, 2)", [&](XlStream* s) { xlSetColorSpace(s, 2); }},
        {"SetColorSpace", "xlSetColorSpacePalette(s, 2, 2, palette, 6)",
         [&](XlStream* s) { xlSetColorSpacePalette(s, 2, 2, palette, 6); }},
        {"SetColorSpace", "xlSetColorSpaceColorimetric(s, 1, six, two, six, six)",
         [&](XlStream* s) { xlSetColorSpaceColorimetric(s, 1, six, two, six, six); }},
        {"SetColorSpace", "xlSetColorSpaceColorimetric2(s, 1, six, two, six, six, two)",
         [&](XlStream* s) { xlSetColorSpaceColorimetric2(s, 1, six, two, six, six, two); }},
        {"SetNeutralAxis", "xlSetNeutralAxis(s)", [&](XlStream* s) { xlSetNeutralAxis(s); }},
        {"SetHalftoneMethod",
         "xlSetHalftoneMethod(s, 2, 2, 2, 0); xlWriteDataLength(s, 4); xlWriteRawBytes(s, fontHead, 4)",
         [&](XlStream* s) {
             // Like the Read commands, this one is followed by a block of data that the writer
             // does not send. The row adds 4 bytes; other leading arguments may need another
             // length.
             xlSetHalftoneMethod(s, 2, 2, 2, 0);
             xlWriteDataLength(s, 4);
             xlWriteRawBytes(s, fontHead, 4);
         }},
        {"SetHalftoneMethod", "xlSetHalftoneMethodDevice(s, 0)",
         [&](XlStream* s) { xlSetHalftoneMethodDevice(s, 0); }},
        {"SetHalftoneMethod",
         "xlSetHalftoneMethodOrigin(s, 2, 2, 2, 0, 1, 1); xlWriteDataLength(s, 4); xlWriteRawBytes(s, "
         "fontHead, 4)",
         [&](XlStream* s) {
             // The origin form takes two more numbers, 1 and 1, which change nothing in the data
             // that follows: it is again 4 bytes.
             xlSetHalftoneMethodOrigin(s, 2, 2, 2, 0, 1, 1);
             xlWriteDataLength(s, 4);
             xlWriteRawBytes(s, fontHead, 4);
         }},
        {"SetFillMode", "xlSetFillMode(s, 1)", [&](XlStream* s) { xlSetFillMode(s, 1); }},
        {"SetFont", "xlSetFont(s, name, 5, 12.0f, 277)",
         [&](XlStream* s) { xlSetFont(s, name, 5, 12.0f, 277); }},
        {"SetLineDash", "xlSetLineDash(s, dashes, 2, 3)",
         [&](XlStream* s) { xlSetLineDash(s, dashes, 2, 3); }},
        {"SetLineDash", "xlSetLineDashNoOffset(s, dashes, 2)",
         [&](XlStream* s) { xlSetLineDashNoOffset(s, dashes, 2); }},
        {"SetLineDash", "xlSetLineSolid(s)", [&](XlStream* s) { xlSetLineSolid(s); }},
        {"SetLineCap", "xlSetLineCap(s, 2)", [&](XlStream* s) { xlSetLineCap(s, 2); }},
        {"SetLineJoin", "xlSetLineJoin(s, 3)", [&](XlStream* s) { xlSetLineJoin(s, 3); }},
        {"SetMiterLimit", "xlSetMiterLimit(s, 10)", [&](XlStream* s) { xlSetMiterLimit(s, 10); }},
        {"SetMiterLimit", "xlSetMiterLimitReal32(s, 10.0f)",
         [&](XlStream* s) { xlSetMiterLimitReal32(s, 10.0f); }},
        {"SetPageDefaultCTM", "xlSetPageDefaultCTM(s)", [&](XlStream* s) { xlSetPageDefaultCTM(s); }},
        {"SetPageRotation", "xlSetPageRotation(s, 90)", [&](XlStream* s) { xlSetPageRotation(s, 90); }},
        {"SetPageRotation", "xlSetPageRotationReal32(s, 90.0f)",
         [&](XlStream* s) { xlSetPageRotationReal32(s, 90.0f); }},
        {"SetPageScale", "xlSetPageScale(s, 1.0f, 1.0f)",
         [&](XlStream* s) { xlSetPageScale(s, 1.0f, 1.0f); }},
        {"SetPatternTxMode", "xlSetPatternTxMode(s, 1)", [&](XlStream* s) { xlSetPatternTxMode(s, 1); }},
    };
}

// Paths, cursor, pen width and transfer modes.
std::vector<WriterRow> pathAndModeRows()
{
    // LinePath, LineRelPath, BezierPath and BezierRelPath appear here in their run form, where the
    // command gives a count and a point type and the coordinates follow as data. The forms that
    // take coordinates as arguments have their rows in later tables under the same operator names.
    return {
        {"SetSourceTxMode", "xlSetSourceTxMode(s, 0)", [&](XlStream* s) { xlSetSourceTxMode(s, 0); }},
        {"SetPenWidth", "xlSetPenWidth(s, 5)", [&](XlStream* s) { xlSetPenWidth(s, 5); }},
        {"SetPenWidth", "xlSetPenWidthReal32(s, 0.5f)", [&](XlStream* s) { xlSetPenWidthReal32(s, 0.5f); }},
        {"SetROP", "xlSetROP(s, 0xCA)", [&](XlStream* s) { xlSetROP(s, 0xCA); }},
        {"CloseSubPath", "xlCloseSubPath(s)", [&](XlStream* s) { xlCloseSubPath(s); }},
        {"NewPath", "xlNewPath(s)", [&](XlStream* s) { xlNewPath(s); }},
        {"PaintPath", "xlPaintPath(s)", [&](XlStream* s) { xlPaintPath(s); }},
        {"LinePath", "xlLinePathPoints(s, 2, 3); xlWriteDataLength(s, 8); xlWriteRawBytes(s, points, 8)",
         [&](XlStream* s) {
             // Two points of type 3, two coordinates each, two bytes a coordinate: 2 x 2 x 2 = 8
             // bytes of data.
             xlLinePathPoints(s, 2, 3);
             xlWriteDataLength(s, 8);
             xlWriteRawBytes(s, points, 8);
         }},
        {"LineRelPath", "xlLineRelPath(s, 2, 1); xlWriteDataLength(s, 4); xlWriteRawBytes(s, points, 4)",
         [&](XlStream* s) {
             // Point type 1 takes one byte a coordinate, so two points need 2 x 2 x 1 = 4 bytes,
             // half the size of the same run in type 3.
             xlLineRelPath(s, 2, 1);
             xlWriteDataLength(s, 4);
             xlWriteRawBytes(s, points, 4);
         }},
        {"BezierPath",
         "xlBezierPathPoints(s, 3, 3); xlWriteDataLength(s, 12); xlWriteRawBytes(s, points, 12)",
         [&](XlStream* s) {
             // The count is in points, not curves: one curve takes two control points and an end
             // point. Type 3 gives 3 x 2 x 2 = 12 bytes, the whole of points.
             xlBezierPathPoints(s, 3, 3);
             xlWriteDataLength(s, 12);
             xlWriteRawBytes(s, points, 12);
         }},
        {"BezierRelPath", "xlBezierRelPath(s, 3, 1); xlWriteDataLength(s, 6); xlWriteRawBytes(s, points, 6)",
         [&](XlStream* s) {
             // The same single curve in byte coordinates: 3 x 2 x 1 = 6 bytes, the first half of
             // points.
             xlBezierRelPath(s, 3, 1);
             xlWriteDataLength(s, 6);
             xlWriteRawBytes(s, points, 6);
         }},
        {"SetClipRectangle",
         "xlSetClipRectangle(s, std::int16_t(0), std::int16_t(0), std::int16_t(100), std::int16_t(100), "
         "0)",
         [&](XlStream* s) {
             // The writer's name, not overload resolution, picks the coordinate type, and the form
             // without a suffix is the int16 one. An argument of another type would be converted
             // without an error, so the casts state which type the writer takes.
             xlSetClipRectangle(s, std::int16_t(0), std::int16_t(0), std::int16_t(100), std::int16_t(100), 0);
         }},
        {"SetClipRectangle",
         "xlSetClipRectangleUInt16(s, std::uint16_t(0), std::uint16_t(0), std::uint16_t(100), "
         "std::uint16_t(100), 0)",
         [&](XlStream* s) {
             // 0 and 100 can be held in each of the coordinate types, so the four SetClipRectangle
             // rows describe the same box and differ in how it is encoded.
             xlSetClipRectangleUInt16(s, std::uint16_t(0), std::uint16_t(0), std::uint16_t(100),
                                      std::uint16_t(100), 0);
         }},
        {"SetClipRectangle",
         "xlSetClipRectangleSInt32(s, std::int32_t(0), std::int32_t(0), std::int32_t(100), "
         "std::int32_t(100), 0)",
         [&](XlStream* s) {
             // Four-byte coordinates make the box twice as long, 16 bytes after the tag in place
             // of 8. The fifth argument is not part of the box.
             xlSetClipRectangleSInt32(s, std::int32_t(0), std::int32_t(0), std::int32_t(100),
                                      std::int32_t(100), 0);
         }},
        {"SetClipRectangle", "xlSetClipRectangleReal32(s, float(0), float(0), float(100), float(100), 0)",
         [&](XlStream* s) { xlSetClipRectangleReal32(s, float(0), float(0), float(100), float(100), 0); }},
        {"SetCursor", "xlSetCursor(s, std::int16_t(10), std::int16_t(20))",
         [&](XlStream* s) { xlSetCursor(s, std::int16_t(10), std::int16_t(20)); }},
        {"SetCursor", "xlSetCursorUInt16(s, std::uint16_t(10), std::uint16_t(20))",
         [&](XlStream* s) { xlSetCursorUInt16(s, std::uint16_t(10), std::uint16_t(20)); }},
        {"SetCursor", "xlSetCursorSInt32(s, std::int32_t(10), std::int32_t(20))",
         [&](XlStream* s) { xlSetCursorSInt32(s, std::int32_t(10), std::int32_t(20)); }},
        {"SetCursor", "xlSetCursorMeasure(s, 600, 300, 0)",
         [&](XlStream* s) { xlSetCursorMeasure(s, 600, 300, 0); }},
        {"SetCursor", "xlSetCursorReal32(s, float(10), float(20))",
         [&](XlStream* s) { xlSetCursorReal32(s, float(10), float(20)); }},
        {"SetCursorRel", "xlSetCursorRel(s, std::int16_t(10), std::int16_t(20))",
         [&](XlStream* s) { xlSetCursorRel(s, std::int16_t(10), std::int16_t(20)); }},
        {"SetCursorRel", "xlSetCursorRelUInt16(s, std::uint16_t(10), std::uint16_t(20))",
         [&](XlStream* s) { xlSetCursorRelUInt16(s, std::uint16_t(10), std::uint16_t(20)); }},
        {"SetCursorRel", "xlSetCursorRelSInt32(s, std::int32_t(10), std::int32_t(20))",
         [&](XlStream* s) { xlSetCursorRelSInt32(s, std::int32_t(10), std::int32_t(20)); }},
        {"SetCursorRel", "xlSetCursorRelReal32(s, float(10), float(20))",
         [&](XlStream* s) { xlSetCursorRelReal32(s, float(10), float(20)); }},
    };
}

// The page origin and arcs.
std::vector<WriterRow> pageOriginAndArcRows()
{
    // SetPageOrigin has a row for each of int16, uint16, int32 and real32. The arcs and chords
    // below follow the same order, so a gap in a family shows at once.
    return {
        {"SetPageOrigin", "xlSetPageOrigin(s, std::int16_t(10), std::int16_t(20))",
         [&](XlStream* s) { xlSetPageOrigin(s, std::int16_t(10), std::int16_t(20)); }},
        {"SetPageOrigin", "xlSetPageOriginUInt16(s, std::uint16_t(10), std::uint16_t(20))",
         [&](XlStream* s) { xlSetPageOriginUInt16(s, std::uint16_t(10), std::uint16_t(20)); }},
        {"SetPageOrigin", "xlSetPageOriginSInt32(s, std::int32_t(10), std::int32_t(20))",
         [&](XlStream* s) { xlSetPageOriginSInt32(s, std::int32_t(10), std::int32_t(20)); }},
        {"SetPageOrigin", "xlSetPageOriginReal32(s, float(10), float(20))",
         [&](XlStream* s) { xlSetPageOriginReal32(s, float(10), float(20)); }},
        {"ArcPath",
         "xlArcPath(s, std::int16_t(0), std::int16_t(0), std::int16_t(100), std::int16_t(100), "
         "std::int16_t(0), std::int16_t(50), std::int16_t(100), std::int16_t(50), 1)",
         [&](XlStream* s) {
             // The arguments are a box, two points and a last number. The literal ArcPath test
             // further down shows them leaving in that order: the box, each point as an attribute
             // of its own, then the number as a ubyte. The points (0, 50) and (100, 50) are the
             // middles of the left and right sides of the box.
             xlArcPath(s, std::int16_t(0), std::int16_t(0), std::int16_t(100), std::int16_t(100),
                       std::int16_t(0), std::int16_t(50), std::int16_t(100), std::int16_t(50), 1);
         }},
        {"ArcPath",
         "xlArcPathUInt16(s, std::uint16_t(0), std::uint16_t(0), std::uint16_t(100), std::uint16_t(100), "
         "std::uint16_t(0), std::uint16_t(50), std::uint16_t(100), std::uint16_t(50), 1)",
         [&](XlStream* s) {
             // The uint16 form cannot carry a negative coordinate, so the values shared by the
             // four variants stay at zero and above.
             xlArcPathUInt16(s, std::uint16_t(0), std::uint16_t(0), std::uint16_t(100), std::uint16_t(100),
                             std::uint16_t(0), std::uint16_t(50), std::uint16_t(100), std::uint16_t(50), 1);
         }},
        {"ArcPath",
         "xlArcPathSInt32(s, std::int32_t(0), std::int32_t(0), std::int32_t(100), std::int32_t(100), "
         "std::int32_t(0), std::int32_t(50), std::int32_t(100), std::int32_t(50), 1)",
         [&](XlStream* s) {
             // With 32-bit coordinates the box and the two points take 8 x 4 = 32 bytes in place
             // of 16.
             xlArcPathSInt32(s, std::int32_t(0), std::int32_t(0), std::int32_t(100), std::int32_t(100),
                             std::int32_t(0), std::int32_t(50), std::int32_t(100), std::int32_t(50), 1);
         }},
        {"ArcPath",
         "xlArcPathReal32(s, float(0), float(0), float(100), float(100), float(0), float(50), "
         "float(100), float(50), 1)",
         [&](XlStream* s) {
             xlArcPathReal32(s, float(0), float(0), float(100), float(100), float(0), float(50), float(100),
                             float(50), 1);
         }},
        {"ChordPath",
         "xlChordPath(s, std::int16_t(0), std::int16_t(0), std::int16_t(100), std::int16_t(100), "
         "std::int16_t(0), std::int16_t(50), std::int16_t(100), std::int16_t(50))",
         [&](XlStream* s) {
             // ChordPath takes the box and the two points as ArcPath does, but has no ninth
             // argument.
             xlChordPath(s, std::int16_t(0), std::int16_t(0), std::int16_t(100), std::int16_t(100),
                         std::int16_t(0), std::int16_t(50), std::int16_t(100), std::int16_t(50));
         }},
        {"ChordPath",
         "xlChordPathUInt16(s, std::uint16_t(0), std::uint16_t(0), std::uint16_t(100), "
         "std::uint16_t(100), std::uint16_t(0), std::uint16_t(50), std::uint16_t(100), "
         "std::uint16_t(50))",
         [&](XlStream* s) {
             xlChordPathUInt16(s, std::uint16_t(0), std::uint16_t(0), std::uint16_t(100), std::uint16_t(100),
                               std::uint16_t(0), std::uint16_t(50), std::uint16_t(100), std::uint16_t(50));
         }},
        {"ChordPath",
         "xlChordPathSInt32(s, std::int32_t(0), std::int32_t(0), std::int32_t(100), std::int32_t(100), "
         "std::int32_t(0), std::int32_t(50), std::int32_t(100), std::int32_t(50))",
         [&](XlStream* s) {
             xlChordPathSInt32(s, std::int32_t(0), std::int32_t(0), std::int32_t(100), std::int32_t(100),
                               std::int32_t(0), std::int32_t(50), std::int32_t(100), std::int32_t(50));
         }},
        {"ChordPath",
         "xlChordPathReal32(s, float(0), float(0), float(100), float(100), float(0), float(50), "
         "float(100), float(50))",
         [&](XlStream* s) {
             xlChordPathReal32(s, float(0), float(0), float(100), float(100), float(0), float(50), float(100),
                               float(50));
         }},
    };
}

// Pies and chords.
std::vector<WriterRow> pieAndChordRows()
{
    // Pie has both its operators here, the Path form and the plain one; Chord has its Path form in
    // the table before. The two forms take the same arguments, so the operator name in the row is
    // what would reveal a writer that sends the other one's operator.
    return {
        {"PiePath",
         "xlPiePath(s, std::int16_t(0), std::int16_t(0), std::int16_t(100), std::int16_t(100), "
         "std::int16_t(0), std::int16_t(50), std::int16_t(100), std::int16_t(50))",
         [&](XlStream* s) {
             xlPiePath(s, std::int16_t(0), std::int16_t(0), std::int16_t(100), std::int16_t(100),
                       std::int16_t(0), std::int16_t(50), std::int16_t(100), std::int16_t(50));
         }},
        {"PiePath",
         "xlPiePathUInt16(s, std::uint16_t(0), std::uint16_t(0), std::uint16_t(100), std::uint16_t(100), "
         "std::uint16_t(0), std::uint16_t(50), std::uint16_t(100), std::uint16_t(50))",
         [&](XlStream* s) {
             xlPiePathUInt16(s, std::uint16_t(0), std::uint16_t(0), std::uint16_t(100), std::uint16_t(100),
                             std::uint16_t(0), std::uint16_t(50), std::uint16_t(100), std::uint16_t(50));
         }},
        {"PiePath",
         "xlPiePathSInt32(s, std::int32_t(0), std::int32_t(0), std::int32_t(100), std::int32_t(100), "
         "std::int32_t(0), std::int32_t(50), std::int32_t(100), std::int32_t(50))",
         [&](XlStream* s) {
             xlPiePathSInt32(s, std::int32_t(0), std::int32_t(0), std::int32_t(100), std::int32_t(100),
                             std::int32_t(0), std::int32_t(50), std::int32_t(100), std::int32_t(50));
         }},
        {"PiePath",
         "xlPiePathReal32(s, float(0), float(0), float(100), float(100), float(0), float(50), "
         "float(100), float(50))",
         [&](XlStream* s) {
             xlPiePathReal32(s, float(0), float(0), float(100), float(100), float(0), float(50), float(100),
                             float(50));
         }},
        {"Chord",
         "xlChord(s, std::int16_t(0), std::int16_t(0), std::int16_t(100), std::int16_t(100), "
         "std::int16_t(0), std::int16_t(50), std::int16_t(100), std::int16_t(50))",
         [&](XlStream* s) {
             xlChord(s, std::int16_t(0), std::int16_t(0), std::int16_t(100), std::int16_t(100),
                     std::int16_t(0), std::int16_t(50), std::int16_t(100), std::int16_t(50));
         }},
        {"Chord",
         "xlChordUInt16(s, std::uint16_t(0), std::uint16_t(0), std::uint16_t(100), std::uint16_t(100), "
         "std::uint16_t(0), std::uint16_t(50), std::uint16_t(100), std::uint16_t(50))",
         [&](XlStream* s) {
             xlChordUInt16(s, std::uint16_t(0), std::uint16_t(0), std::uint16_t(100), std::uint16_t(100),
                           std::uint16_t(0), std::uint16_t(50), std::uint16_t(100), std::uint16_t(50));
         }},
        {"Chord",
         "xlChordSInt32(s, std::int32_t(0), std::int32_t(0), std::int32_t(100), std::int32_t(100), "
         "std::int32_t(0), std::int32_t(50), std::int32_t(100), std::int32_t(50))",
         [&](XlStream* s) {
             xlChordSInt32(s, std::int32_t(0), std::int32_t(0), std::int32_t(100), std::int32_t(100),
                           std::int32_t(0), std::int32_t(50), std::int32_t(100), std::int32_t(50));
         }},
        {"Chord",
         "xlChordReal32(s, float(0), float(0), float(100), float(100), float(0), float(50), float(100), "
         "float(50))",
         [&](XlStream* s) {
             xlChordReal32(s, float(0), float(0), float(100), float(100), float(0), float(50), float(100),
                           float(50));
         }},
        {"Pie",
         "xlPie(s, std::int16_t(0), std::int16_t(0), std::int16_t(100), std::int16_t(100), "
         "std::int16_t(0), std::int16_t(50), std::int16_t(100), std::int16_t(50))",
         [&](XlStream* s) {
             xlPie(s, std::int16_t(0), std::int16_t(0), std::int16_t(100), std::int16_t(100), std::int16_t(0),
                   std::int16_t(50), std::int16_t(100), std::int16_t(50));
         }},
        {"Pie",
         "xlPieUInt16(s, std::uint16_t(0), std::uint16_t(0), std::uint16_t(100), std::uint16_t(100), "
         "std::uint16_t(0), std::uint16_t(50), std::uint16_t(100), std::uint16_t(50))",
         [&](XlStream* s) {
             xlPieUInt16(s, std::uint16_t(0), std::uint16_t(0), std::uint16_t(100), std::uint16_t(100),
                         std::uint16_t(0), std::uint16_t(50), std::uint16_t(100), std::uint16_t(50));
         }},
        {"Pie",
         "xlPieSInt32(s, std::int32_t(0), std::int32_t(0), std::int32_t(100), std::int32_t(100), "
         "std::int32_t(0), std::int32_t(50), std::int32_t(100), std::int32_t(50))",
         [&](XlStream* s) {
             xlPieSInt32(s, std::int32_t(0), std::int32_t(0), std::int32_t(100), std::int32_t(100),
                         std::int32_t(0), std::int32_t(50), std::int32_t(100), std::int32_t(50));
         }},
        {"Pie",
         "xlPieReal32(s, float(0), float(0), float(100), float(100), float(0), float(50), float(100), "
         "float(50))",
         [&](XlStream* s) {
             xlPieReal32(s, float(0), float(0), float(100), float(100), float(0), float(50), float(100),
                         float(50));
         }},
    };
}

// Ellipses, rectangles and lines.
std::vector<WriterRow> ellipseAndRectangleRows()
{
    // The shapes here are each given by a box alone: ellipse and rectangle, as Path operators and
    // as plain ones, in four coordinate types, which makes sixteen rows. The line rows after them
    // pass a single point and, unlike the runs of points in an earlier table, send no data after
    // the command.
    return {
        {"EllipsePath",
         "xlEllipsePath(s, std::int16_t(0), std::int16_t(0), std::int16_t(100), std::int16_t(100))",
         [&](XlStream* s) {
             // The four numbers are left, top, right and bottom, not a width and a height. The
             // test of whole commands compares this writer with xlWriteSInt16Box, the bounding box
             // attribute and the operator written one by one.
             xlEllipsePath(s, std::int16_t(0), std::int16_t(0), std::int16_t(100), std::int16_t(100));
         }},
        {"EllipsePath",
         "xlEllipsePathUInt16(s, std::uint16_t(0), std::uint16_t(0), std::uint16_t(100), "
         "std::uint16_t(100))",
         [&](XlStream* s) {
             xlEllipsePathUInt16(s, std::uint16_t(0), std::uint16_t(0), std::uint16_t(100),
                                 std::uint16_t(100));
         }},
        {"EllipsePath",
         "xlEllipsePathSInt32(s, std::int32_t(0), std::int32_t(0), std::int32_t(100), std::int32_t(100))",
         [&](XlStream* s) {
             xlEllipsePathSInt32(s, std::int32_t(0), std::int32_t(0), std::int32_t(100), std::int32_t(100));
         }},
        {"EllipsePath", "xlEllipsePathReal32(s, float(0), float(0), float(100), float(100))",
         [&](XlStream* s) { xlEllipsePathReal32(s, float(0), float(0), float(100), float(100)); }},
        {"RectanglePath",
         "xlRectanglePath(s, std::int16_t(0), std::int16_t(0), std::int16_t(100), std::int16_t(100))",
         [&](XlStream* s) {
             xlRectanglePath(s, std::int16_t(0), std::int16_t(0), std::int16_t(100), std::int16_t(100));
         }},
        {"RectanglePath",
         "xlRectanglePathUInt16(s, std::uint16_t(0), std::uint16_t(0), std::uint16_t(100), "
         "std::uint16_t(100))",
         [&](XlStream* s) {
             xlRectanglePathUInt16(s, std::uint16_t(0), std::uint16_t(0), std::uint16_t(100),
                                   std::uint16_t(100));
         }},
        {"RectanglePath",
         "xlRectanglePathSInt32(s, std::int32_t(0), std::int32_t(0), std::int32_t(100), "
         "std::int32_t(100))",
         [&](XlStream* s) {
             xlRectanglePathSInt32(s, std::int32_t(0), std::int32_t(0), std::int32_t(100), std::int32_t(100));
         }},
        {"RectanglePath", "xlRectanglePathReal32(s, float(0), float(0), float(100), float(100))",
         [&](XlStream* s) { xlRectanglePathReal32(s, float(0), float(0), float(100), float(100)); }},
        {"Ellipse", "xlEllipse(s, std::int16_t(0), std::int16_t(0), std::int16_t(100), std::int16_t(100))",
         [&](XlStream* s) {
             xlEllipse(s, std::int16_t(0), std::int16_t(0), std::int16_t(100), std::int16_t(100));
         }},
        {"Ellipse",
         "xlEllipseUInt16(s, std::uint16_t(0), std::uint16_t(0), std::uint16_t(100), std::uint16_t(100))",
         [&](XlStream* s) {
             xlEllipseUInt16(s, std::uint16_t(0), std::uint16_t(0), std::uint16_t(100), std::uint16_t(100));
         }},
        {"Ellipse",
         "xlEllipseSInt32(s, std::int32_t(0), std::int32_t(0), std::int32_t(100), std::int32_t(100))",
         [&](XlStream* s) {
             xlEllipseSInt32(s, std::int32_t(0), std::int32_t(0), std::int32_t(100), std::int32_t(100));
         }},
        {"Ellipse", "xlEllipseReal32(s, float(0), float(0), float(100), float(100))",
         [&](XlStream* s) { xlEllipseReal32(s, float(0), float(0), float(100), float(100)); }},
        {"Rectangle",
         "xlRectangle(s, std::int16_t(0), std::int16_t(0), std::int16_t(100), std::int16_t(100))",
         [&](XlStream* s) {
             xlRectangle(s, std::int16_t(0), std::int16_t(0), std::int16_t(100), std::int16_t(100));
         }},
        {"Rectangle",
         "xlRectangleUInt16(s, std::uint16_t(0), std::uint16_t(0), std::uint16_t(100), "
         "std::uint16_t(100))",
         [&](XlStream* s) {
             xlRectangleUInt16(s, std::uint16_t(0), std::uint16_t(0), std::uint16_t(100), std::uint16_t(100));
         }},
        {"Rectangle",
         "xlRectangleSInt32(s, std::int32_t(0), std::int32_t(0), std::int32_t(100), std::int32_t(100))",
         [&](XlStream* s) {
             xlRectangleSInt32(s, std::int32_t(0), std::int32_t(0), std::int32_t(100), std::int32_t(100));
         }},
        {"Rectangle", "xlRectangleReal32(s, float(0), float(0), float(100), float(100))",
         [&](XlStream* s) { xlRectangleReal32(s, float(0), float(0), float(100), float(100)); }},
        {"LinePath", "xlLinePath(s, std::int16_t(10), std::int16_t(20))",
         [&](XlStream* s) { xlLinePath(s, std::int16_t(10), std::int16_t(20)); }},
        {"LinePath", "xlLinePathUInt16(s, std::uint16_t(10), std::uint16_t(20))",
         [&](XlStream* s) { xlLinePathUInt16(s, std::uint16_t(10), std::uint16_t(20)); }},
        {"LinePath", "xlLinePathSInt32(s, std::int32_t(10), std::int32_t(20))",
         [&](XlStream* s) { xlLinePathSInt32(s, std::int32_t(10), std::int32_t(20)); }},
        {"LinePath", "xlLinePathReal32(s, float(10), float(20))",
         [&](XlStream* s) { xlLinePathReal32(s, float(10), float(20)); }},
        {"LineRelPath", "xlLineRelPathTo(s, std::int16_t(10), std::int16_t(20))",
         [&](XlStream* s) { xlLineRelPathTo(s, std::int16_t(10), std::int16_t(20)); }},
        {"LineRelPath", "xlLineRelPathToUInt16(s, std::uint16_t(10), std::uint16_t(20))",
         [&](XlStream* s) { xlLineRelPathToUInt16(s, std::uint16_t(10), std::uint16_t(20)); }},
        {"LineRelPath", "xlLineRelPathToSInt32(s, std::int32_t(10), std::int32_t(20))",
         [&](XlStream* s) { xlLineRelPathToSInt32(s, std::int32_t(10), std::int32_t(20)); }},
        {"LineRelPath", "xlLineRelPathToReal32(s, float(10), float(20))",
         [&](XlStream* s) { xlLineRelPathToReal32(s, float(10), float(20)); }},
    };
}

// Beziers and rounded rectangles.
std::vector<WriterRow> bezierAndRoundRectangleRows()
{
    // The Bezier rows pass six different numbers, so each value in a failure dump can be traced
    // back to its argument. The round rectangles take two more numbers than the plain ones, the
    // size of the corner ellipse.
    return {
        {"BezierPath",
         "xlBezierPath(s, std::int16_t(1), std::int16_t(2), std::int16_t(3), std::int16_t(4), "
         "std::int16_t(5), std::int16_t(6))",
         [&](XlStream* s) {
             // One curve with its three points as arguments; nothing follows the operator, so the
             // row writes no data length.
             xlBezierPath(s, std::int16_t(1), std::int16_t(2), std::int16_t(3), std::int16_t(4),
                          std::int16_t(5), std::int16_t(6));
         }},
        {"BezierPath",
         "xlBezierPathUInt16(s, std::uint16_t(1), std::uint16_t(2), std::uint16_t(3), std::uint16_t(4), "
         "std::uint16_t(5), std::uint16_t(6))",
         [&](XlStream* s) {
             xlBezierPathUInt16(s, std::uint16_t(1), std::uint16_t(2), std::uint16_t(3), std::uint16_t(4),
                                std::uint16_t(5), std::uint16_t(6));
         }},
        {"BezierPath",
         "xlBezierPathSInt32(s, std::int32_t(1), std::int32_t(2), std::int32_t(3), std::int32_t(4), "
         "std::int32_t(5), std::int32_t(6))",
         [&](XlStream* s) {
             xlBezierPathSInt32(s, std::int32_t(1), std::int32_t(2), std::int32_t(3), std::int32_t(4),
                                std::int32_t(5), std::int32_t(6));
         }},
        {"BezierPath", "xlBezierPathReal32(s, float(1), float(2), float(3), float(4), float(5), float(6))",
         [&](XlStream* s) {
             xlBezierPathReal32(s, float(1), float(2), float(3), float(4), float(5), float(6));
         }},
        {"BezierRelPath",
         "xlBezierRelPathTo(s, std::int16_t(1), std::int16_t(2), std::int16_t(3), std::int16_t(4), "
         "std::int16_t(5), std::int16_t(6))",
         [&](XlStream* s) {
             // The To in the name sets this form apart from xlBezierRelPath, which takes a count
             // and a point type and expects data after it. Both end in the BezierRelPath operator.
             xlBezierRelPathTo(s, std::int16_t(1), std::int16_t(2), std::int16_t(3), std::int16_t(4),
                               std::int16_t(5), std::int16_t(6));
         }},
        {"BezierRelPath",
         "xlBezierRelPathToUInt16(s, std::uint16_t(1), std::uint16_t(2), std::uint16_t(3), "
         "std::uint16_t(4), std::uint16_t(5), std::uint16_t(6))",
         [&](XlStream* s) {
             xlBezierRelPathToUInt16(s, std::uint16_t(1), std::uint16_t(2), std::uint16_t(3),
                                     std::uint16_t(4), std::uint16_t(5), std::uint16_t(6));
         }},
        {"BezierRelPath",
         "xlBezierRelPathToSInt32(s, std::int32_t(1), std::int32_t(2), std::int32_t(3), std::int32_t(4), "
         "std::int32_t(5), std::int32_t(6))",
         [&](XlStream* s) {
             xlBezierRelPathToSInt32(s, std::int32_t(1), std::int32_t(2), std::int32_t(3), std::int32_t(4),
                                     std::int32_t(5), std::int32_t(6));
         }},
        {"BezierRelPath",
         "xlBezierRelPathToReal32(s, float(1), float(2), float(3), float(4), float(5), float(6))",
         [&](XlStream* s) {
             xlBezierRelPathToReal32(s, float(1), float(2), float(3), float(4), float(5), float(6));
         }},
        {"RoundRectanglePath",
         "xlRoundRectanglePath(s, std::int16_t(0), std::int16_t(0), std::int16_t(100), "
         "std::int16_t(100), std::uint16_t(10), std::uint16_t(10))",
         [&](XlStream* s) {
             // The box is int16 and may lie at negative coordinates; the corner size is uint16,
             // which has no sign.
             xlRoundRectanglePath(s, std::int16_t(0), std::int16_t(0), std::int16_t(100), std::int16_t(100),
                                  std::uint16_t(10), std::uint16_t(10));
         }},
        {"RoundRectanglePath",
         "xlRoundRectanglePathUInt16(s, std::uint16_t(0), std::uint16_t(0), std::uint16_t(100), "
         "std::uint16_t(100), std::uint16_t(10), std::uint16_t(10))",
         [&](XlStream* s) {
             xlRoundRectanglePathUInt16(s, std::uint16_t(0), std::uint16_t(0), std::uint16_t(100),
                                        std::uint16_t(100), std::uint16_t(10), std::uint16_t(10));
         }},
        {"RoundRectanglePath",
         "xlRoundRectanglePathSInt32(s, std::int32_t(0), std::int32_t(0), std::int32_t(100), "
         "std::int32_t(100), std::int32_t(10), std::int32_t(10))",
         [&](XlStream* s) {
             // Here the corner size is int32, where xlRoundRectangleSInt32 in the next table takes
             // uint32. The coordinate test checks this difference through the tags, D4 against D2,
             // so the two must not be made alike.
             xlRoundRectanglePathSInt32(s, std::int32_t(0), std::int32_t(0), std::int32_t(100),
                                        std::int32_t(100), std::int32_t(10), std::int32_t(10));
         }},
        {"RoundRectanglePath",
         "xlRoundRectanglePathReal32(s, float(0), float(0), float(100), float(100), float(10), "
         "float(10))",
         [&](XlStream* s) {
             xlRoundRectanglePathReal32(s, float(0), float(0), float(100), float(100), float(10), float(10));
         }},
    };
}

// Rounded rectangles, text and images.
std::vector<WriterRow> textAndImageRows()
{
    // Text and TextPath come in the same eight forms: characters as bytes or as 16-bit values,
    // each with no advances, x, y or both. The count is a number of characters, not bytes, and it
    // also gives the length of the advance arrays, which have no count of their own.
    return {
        {"RoundRectangle",
         "xlRoundRectangle(s, std::int16_t(0), std::int16_t(0), std::int16_t(100), std::int16_t(100), "
         "std::uint16_t(10), std::uint16_t(10))",
         [&](XlStream* s) {
             xlRoundRectangle(s, std::int16_t(0), std::int16_t(0), std::int16_t(100), std::int16_t(100),
                              std::uint16_t(10), std::uint16_t(10));
         }},
        {"RoundRectangle",
         "xlRoundRectangleUInt16(s, std::uint16_t(0), std::uint16_t(0), std::uint16_t(100), "
         "std::uint16_t(100), std::uint16_t(10), std::uint16_t(10))",
         [&](XlStream* s) {
             xlRoundRectangleUInt16(s, std::uint16_t(0), std::uint16_t(0), std::uint16_t(100),
                                    std::uint16_t(100), std::uint16_t(10), std::uint16_t(10));
         }},
        {"RoundRectangle",
         "xlRoundRectangleSInt32(s, std::int32_t(0), std::int32_t(0), std::int32_t(100), "
         "std::int32_t(100), std::uint32_t(10), std::uint32_t(10))",
         [&](XlStream* s) {
             xlRoundRectangleSInt32(s, std::int32_t(0), std::int32_t(0), std::int32_t(100), std::int32_t(100),
                                    std::uint32_t(10), std::uint32_t(10));
         }},
        {"RoundRectangle",
         "xlRoundRectangleReal32(s, float(0), float(0), float(100), float(100), float(10), float(10))",
         [&](XlStream* s) {
             xlRoundRectangleReal32(s, float(0), float(0), float(100), float(100), float(10), float(10));
         }},
        {"Text", "xlText(s, name, 5)", [&](XlStream* s) { xlText(s, name, 5); }},
        {"Text", "xlText16(s, wide, 3)", [&](XlStream* s) { xlText16(s, wide, 3); }},
        {"Text", "xlTextX(s, name, 3, advances)", [&](XlStream* s) { xlTextX(s, name, 3, advances); }},
        {"Text", "xlTextY(s, name, 3, advances)", [&](XlStream* s) { xlTextY(s, name, 3, advances); }},
        {"Text", "xlTextXY(s, name, 3, advances, advances)",
         [&](XlStream* s) { xlTextXY(s, name, 3, advances, advances); }},
        {"Text", "xlText16X(s, wide, 3, advances)", [&](XlStream* s) { xlText16X(s, wide, 3, advances); }},
        {"Text", "xlText16Y(s, wide, 3, advances)", [&](XlStream* s) { xlText16Y(s, wide, 3, advances); }},
        {"Text", "xlText16XY(s, wide, 3, advances, advances)",
         [&](XlStream* s) { xlText16XY(s, wide, 3, advances, advances); }},
        {"TextPath", "xlTextPath(s, name, 5)", [&](XlStream* s) { xlTextPath(s, name, 5); }},
        {"TextPath", "xlTextPath16(s, wide, 3)", [&](XlStream* s) { xlTextPath16(s, wide, 3); }},
        {"TextPath", "xlTextPathX(s, name, 3, advances)",
         [&](XlStream* s) { xlTextPathX(s, name, 3, advances); }},
        {"TextPath", "xlTextPathY(s, name, 3, advances)",
         [&](XlStream* s) { xlTextPathY(s, name, 3, advances); }},
        {"TextPath", "xlTextPathXY(s, name, 3, advances, advances)",
         [&](XlStream* s) { xlTextPathXY(s, name, 3, advances, advances); }},
        {"TextPath", "xlTextPath16X(s, wide, 3, advances)",
         [&](XlStream* s) { xlTextPath16X(s, wide, 3, advances); }},
        {"TextPath", "xlTextPath16Y(s, wide, 3, advances)",
         [&](XlStream* s) { xlTextPath16Y(s, wide, 3, advances); }},
        {"TextPath", "xlTextPath16XY(s, wide, 3, advances, advances)",
         [&](XlStream* s) { xlTextPath16XY(s, wide, 3, advances, advances); }},
        {"BeginImage", "xlBeginImage(s, 0, 0, 16, 2, 16, 2)",
         [&](XlStream* s) { xlBeginImage(s, 0, 0, 16, 2, 16, 2); }},
        {"BeginImage", "xlBeginImage2(s, 1, 2, 16, 2, 16, 2)",
         [&](XlStream* s) { xlBeginImage2(s, 1, 2, 16, 2, 16, 2); }},
        {"BeginImage", "xlBeginImageUInt32(s, 0, 0, 16, 2, 16, 2)",
         [&](XlStream* s) { xlBeginImageUInt32(s, 0, 0, 16, 2, 16, 2); }},
        {"ReadImage", "xlReadImage(s, 0, 2, 0); xlWriteDataLength(s, 8); xlWriteRawBytes(s, points, 8)",
         [&](XlStream* s) {
             xlReadImage(s, 0, 2, 0);
             xlWriteDataLength(s, 8);
             xlWriteRawBytes(s, points, 8);
         }},
    };
}

// Images, raster patterns, scan lines and the vendor table.
std::vector<WriterRow> rasterAndVendorRows()
{
    // The vendor table rows go through each index from 0 to 29, the whole range the library
    // accepts; 30 would set xlErrorTableIndex. The other arguments are the same in each of them,
    // so a failure points to the index.
    return {
        {"ReadImage", "xlReadImageUInt32(s, 0, 2, 1); xlWriteDataLength(s, 4); xlWriteRawBytes(s, rle, 4)",
         [&](XlStream* s) {
             xlReadImageUInt32(s, 0, 2, 1);
             xlWriteDataLength(s, 4);
             xlWriteRawBytes(s, rle, 4);
         }},
        {"EndImage", "xlEndImage(s)", [&](XlStream* s) { xlEndImage(s); }},
        {"BeginRastPattern", "xlBeginRastPattern(s, 0, 0, 8, 8, 32, 32, 1, 0)",
         [&](XlStream* s) { xlBeginRastPattern(s, 0, 0, 8, 8, 32, 32, 1, 0); }},
        {"BeginRastPattern", "xlBeginRastPatternUInt32(s, 0, 0, 8, 8, 32, 32, 1)",
         [&](XlStream* s) { xlBeginRastPatternUInt32(s, 0, 0, 8, 8, 32, 32, 1); }},
        {"ReadRastPattern",
         "xlReadRastPattern(s, 0, 2, 0); xlWriteDataLength(s, 8); xlWriteRawBytes(s, points, 8)",
         [&](XlStream* s) {
             // A raster pattern is sent like an image: a Begin command with the sizes, Read
             // commands with a start line, a line count and a compression, the data after each,
             // then End. This row has the same numbers as the uncompressed ReadImage row and the
             // same 8 bytes.
             xlReadRastPattern(s, 0, 2, 0);
             xlWriteDataLength(s, 8);
             xlWriteRawBytes(s, points, 8);
         }},
        {"ReadRastPattern",
         "xlReadRastPatternUInt32(s, 0, 2, 0); xlWriteDataLength(s, 8); xlWriteRawBytes(s, points, 8)",
         [&](XlStream* s) {
             xlReadRastPatternUInt32(s, 0, 2, 0);
             xlWriteDataLength(s, 8);
             xlWriteRawBytes(s, points, 8);
         }},
        {"EndRastPattern", "xlEndRastPattern(s)", [&](XlStream* s) { xlEndRastPattern(s); }},
        {"BeginScan", "xlBeginScan(s)", [&](XlStream* s) { xlBeginScan(s); }},
        {"EndScan", "xlEndScan(s)", [&](XlStream* s) { xlEndScan(s); }},
        {"ScanLineRel", "xlScanLineRel(s, 100, 50, 1); xlWriteRawUInt16Array(s, wide, 2)",
         [&](XlStream* s) {
             // This writer stops after its operator and declares one pair; the pair has to follow
             // as raw uint16 values, without a data length. xlScanLineRelPairs, in the next rows,
             // takes the pairs as an argument and the row adds nothing.
             xlScanLineRel(s, 100, 50, 1);
             // The count here is in values, twice the number of pairs: 2 for the one pair
             // declared.
             xlWriteRawUInt16Array(s, wide, 2);
         }},
        {"ScanLineRel", "xlScanLineRelPairs(s, 100, 50, wide, 1)",
         [&](XlStream* s) { xlScanLineRelPairs(s, 100, 50, wide, 1); }},
        {"ScanLineRel", "xlScanLineRelPairs(s, 100, 50, bigPairs, 1)",
         [&](XlStream* s) { xlScanLineRelPairs(s, 100, 50, bigPairs, 1); }},
        {"ScanLineRel", "batchTwoLines(s)", [&](XlStream* s) { batchTwoLines(s); }},
        {"VendorUnique", "xlVendorUnique(s, 3)", [&](XlStream* s) { xlVendorUnique(s, 3); }},
        {"VendorUnique", "xlVendorUnique2001(s, 1, 2)", [&](XlStream* s) { xlVendorUnique2001(s, 1, 2); }},
        {"VendorUnique", "xlVendorUnique1001(s, 1, 600)",
         [&](XlStream* s) { xlVendorUnique1001(s, 1, 600); }},
        {"VendorUnique", "xlVendorUnique1002(s, 1, 600)",
         [&](XlStream* s) { xlVendorUnique1002(s, 1, 600); }},
        {"VendorUnique", "xlVendorUniqueData(s, 1, 2, 5, name)",
         [&](XlStream* s) { xlVendorUniqueData(s, 1, 2, 5, name); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 0, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 0, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 1, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 1, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 2, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 2, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 3, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 3, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 4, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 4, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 5, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 5, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 6, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 6, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 7, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 7, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 8, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 8, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 9, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 9, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 10, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 10, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 11, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 11, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 12, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 12, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 13, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 13, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 14, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 14, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 15, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 15, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 16, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 16, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 17, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 17, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 18, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 18, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 19, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 19, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 20, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 20, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 21, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 21, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 22, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 22, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 23, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 23, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 24, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 24, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 25, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 25, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 26, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 26, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 27, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 27, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 28, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 28, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
        {"VendorUnique", "xlVendorUniqueTable(s, 29, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9)",
         [&](XlStream* s) { xlVendorUniqueTable(s, 29, 1, 2, 3, 4, 5, 6, 7.0f, 8.0f, 9); }},
    };
}

// A row shows three things: the library reports no error, the checker accepts the bytes, and the
// dump holds the operator the row names. The third is needed because a writer with the wrong
// operator byte could still send a command that is valid in itself.
TEST(XlOperators, EveryWriterMakesACommandTheCheckerAccepts)
{
    std::vector<WriterRow> rows;
    // The loop runs over function pointers; the functions share one signature, which lets the
    // braces form an initializer list. The vector each one returns lives until its inner loop
    // ends, so the rows can be moved out and need not be copied.
    for (auto group :
         {sessionStreamAndFontRows, stateRows, pathAndModeRows, pageOriginAndArcRows, pieAndChordRows,
          ellipseAndRectangleRows, bezierAndRoundRectangleRows, textAndImageRows, rasterAndVendorRows})
        for (WriterRow& row : group())
            rows.push_back(std::move(row));
    for (const WriterRow& row : rows) {
        // Puts the call text on a failure below. The rows share one test, so without it a message
        // would not say which writer was at fault.
        SCOPED_TRACE(row.call);
        // Starts at 0 for each row, so an error from one row cannot show up in the next.
        std::int16_t error = 0;
        Bytes out = written(row.write, &error);
        EXPECT_EQ(error, xlNoError);
        // An assert, unlike the checks around it, ends the whole test: the rows after this one do
        // not run.
        ASSERT_FALSE(out.empty());
        // As a fragment the lone command is checked in itself, with no demand for a stream header,
        // a session or an open page around it.
        auto report = drvtest::pclxl::checkPclXl(out, drvtest::pclxl::Options::fragment());
        EXPECT_TRUE(report.ok()) << report.summary() << report.dump;
        EXPECT_TRUE(hasLine(report.dump, row.op)) << report.dump;
    }
}

// The commands each shape sends go into the buffer whole when they fit: the
// same bytes, the same loads at every buffer size and the same refusal once
// the stream holds an error as writing their items one by one.
TEST(XlOperators, WholeCommandsWriteAsTheirItems)
{
    // Builds the item by item form of a command with one ubyte attribute: C0 and the value, F8 and
    // the attribute id, then the operator, 5 bytes in all.
    const auto ubyteOp = [](std::uint8_t v, std::uint8_t a, std::uint8_t code) {
        // Captured by value, because the parameters are gone by the time the closure runs.
        return [=](XlStream* s) {
            xlWriteUByte(s, v);
            xlWriteAttributeId(s, a);
            xlWriteOperator(s, code);
        };
    };
    // The same for the run commands: a uint16 count and a ubyte point type, each with its
    // attribute id, then the operator. That is 3 + 2 + 2 + 2 + 1 = 10 bytes.
    const auto points = [](std::uint16_t n, std::uint8_t type, std::uint8_t code) {
        return [=](XlStream* s) {
            xlWriteUInt16(s, n);
            xlWriteAttributeId(s, xaNumberOfPoints);
            xlWriteUByte(s, type);
            xlWriteAttributeId(s, xaPointType);
            xlWriteOperator(s, code);
        };
    };
    // Read by the brush RGB closure through a reference, so it has to live as long as the cases.
    // The values must match the arguments given to xlSetBrushSourceRGB in the same case.
    const std::uint8_t rgb[] = {10, 200, 255};
    // whole is the writer under test, items the same command put together from the primitive
    // writers. The commands are 5 to 12 bytes long, which decides the buffer sizes worth trying
    // below.
    const struct Case {
        const char* name;
        std::function<void(XlStream*)> whole;
        std::function<void(XlStream*)> items;
    } cases[] = {
        {"colour space", [](XlStream* s) { xlSetColorSpace(s, 1); },
         ubyteOp(1, xaColorSpace, opSetColorSpace)},
        {"brush grey", [](XlStream* s) { xlSetBrushSourceGray(s, 0xB4); },
         ubyteOp(0xB4, xaGrayLevel, opSetBrushSource)},
        {"pen grey", [](XlStream* s) { xlSetPenSourceGray(s, 0); }, ubyteOp(0, xaGrayLevel, opSetPenSource)},
        {"brush RGB", [](XlStream* s) { xlSetBrushSourceRGB(s, 10, 200, 255); },
         [&](XlStream* s) {
             // An array has a tag and a count before its values: C8, then C1 03 00, then the three
             // bytes. With the attribute id and the operator the command is 10 bytes.
             xlWriteUByteArray(s, rgb, 3);
             xlWriteAttributeId(s, xaRGBColor);
             xlWriteOperator(s, opSetBrushSource);
         }},
        {"cursor, negative and wide", [](XlStream* s) { xlSetCursor(s, -2, 0x1234); },
         [](XlStream* s) {
             // -2 becomes FE FF and 0x1234 becomes 34 12: a sign and two unequal bytes, so a wrong
             // byte order or a value cut to 8 bits would show.
             xlWriteSInt16XY(s, -2, 0x1234);
             xlWriteAttributeId(s, xaPoint);
             xlWriteOperator(s, opSetCursor);
         }},
        {"ellipse", [](XlStream* s) { xlEllipsePath(s, -32768, 1, 32767, 300); },
         [](XlStream* s) {
             // Left and right are the limits of int16, 00 80 and FF 7F in the stream, so a clamped
             // coordinate would show.
             xlWriteSInt16Box(s, -32768, 1, 32767, 300);
             xlWriteAttributeId(s, xaBoundingBox);
             xlWriteOperator(s, opEllipsePath);
         }},
        {"line run", [](XlStream* s) { xlLineRelPath(s, 0x0102, 1); }, points(0x0102, 1, opLineRelPath)},
        {"curve run", [](XlStream* s) { xlBezierRelPath(s, 3, 3); }, points(3, 3, opBezierRelPath)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A lead of 1 to 3 bytes moves where the command meets the end of a load.
        for (std::uint32_t lead = 1; lead <= 3; ++lead) {
            // Writes the lead and the command three times into a buffer of the given size and
            // returns the loads the callback saw. With lead 1 and a 5-byte command the commands
            // start at 1, 7 and 13; in a buffer of 16 the first two find room, while the third
            // finds 3 bytes left and cannot go in whole.
            const auto run = [&](const std::function<void(XlStream*)>& write, std::int32_t size) {
                xltest::CaptureCallback cb;
                XlStream* s = xlCreateStream(size, &cb, 0);
                // Parentheses, not braces: this makes lead copies of 0x20, where braces would mean
                // a list of two bytes.
                const Bytes fill(lead, 0x20);
                for (int i = 0; i < 3; ++i) {
                    xlWriteRawBytes(s, fill.data(), lead);
                    write(s);
                }
                (void)xlFlushStream(s);
                xlDeleteStream(s);
                // The separate loads, not the joined bytes, so a command that leaves in other
                // portions counts as a difference even when the bytes are the same.
                return cb.loads;
            };
            // 4 is the smallest buffer the library accepts and shorter than each command here, so
            // none can go in whole. The sizes from 5 to 16 put the end of the buffer at different
            // places in the command, and 8,192 holds a whole run, at most 3 x (3 + 12) = 45 bytes.
            for (std::int32_t size : {4, 5, 6, 7, 8, 9, 11, 13, 16, 8192}) {
                SCOPED_TRACE(size);
                EXPECT_EQ(run(c.whole, size), run(c.items, size));
            }
        }
        std::int16_t error = 0;
        // Wraps a writer so that it meets a stream already in error. The inner closure keeps its
        // own copy of write, since the reference is to an argument that may be gone when it runs.
        const auto poisoned = [](const std::function<void(XlStream*)>& write) {
            return [write](XlStream* s) {
                xlWriteOperator(s, 0); // not an operator: the stream stops
                write(s);
            };
        };
        // Nothing may come out, which is why xlPutWhole looks at the error before the room: a copy
        // made without that test would still put the command into the buffer.
        EXPECT_TRUE(written(poisoned(c.whole), &error).empty());
        // The first error is still the one reported: the writers after it add neither bytes nor a
        // code of their own.
        EXPECT_EQ(error, xlErrorUndefinedOperator);
    }
}

// Writers that differ only in coordinate type write the same attributes
// with the type's tag.
TEST(XlOperators, CoordinateVariantsChangeOnlyTheTags)
{
    // D3 marks a pair of sint16; x follows as FF FF and y as 02 00, low byte first. F8 4C is the
    // attribute and 6B the operator, and these three bytes are the same in the four cursor checks.
    EXPECT_EQ(written([](XlStream* s) { xlSetCursor(s, -1, 2); }),
              (Bytes{0xD3, 0xFF, 0xFF, 0x02, 0x00, 0xF8, 0x4C, 0x6B}));
    // Also two bytes a coordinate, so the tag, D1, is what tells a reader that FF FF would be
    // 65,535 here and not -1.
    EXPECT_EQ(written([](XlStream* s) { xlSetCursorUInt16(s, 1, 2); }),
              (Bytes{0xD1, 0x01, 0x00, 0x02, 0x00, 0xF8, 0x4C, 0x6B}));
    // Four bytes a coordinate take the command from 8 to 12 bytes.
    EXPECT_EQ(written([](XlStream* s) { xlSetCursorSInt32(s, 1, 2); }),
              (Bytes{0xD4, 1, 0, 0, 0, 2, 0, 0, 0, 0xF8, 0x4C, 0x6B}));
    // 1.0f is 0x3F800000 and goes out as 00 00 80 3F: the bits of the float, low byte first.
    EXPECT_EQ(written([](XlStream* s) { xlSetCursorReal32(s, 1.0f, 0.0f); }),
              (Bytes{0xD5, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0xF8, 0x4C, 0x6B}));
    // RoundRectangle's sint32 box goes with a uint32 ellipse, the path's with sint32.
    Bytes rr = written([](XlStream* s) { xlRoundRectangleSInt32(s, 0, 0, 9, 9, 1, 1); });
    Bytes rrp = written([](XlStream* s) { xlRoundRectanglePathSInt32(s, 0, 0, 9, 9, 1, 1); });
    EXPECT_EQ(rr[0], 0xE4);
    // The box is one tag and 16 bytes, at 0 to 16; F8 and the attribute id follow at 17 and 18, so
    // 19 is the tag of the corner size: D2 for uint32 and, in the path form, D4 for sint32.
    EXPECT_EQ(rr[19], 0xD2);
    EXPECT_EQ(rrp[19], 0xD4);
}

// The attribute order of the writers the back-end uses.
TEST(XlOperators, AttributeOrderOfTheBackEndsWriters)
{
    // The expected bytes are literals, so a change to a primitive writer or to an identifier
    // constant shows here. The item by item comparison above uses those on both sides and could
    // still pass.
    struct Case {
        const char* name;
        std::function<void(XlStream*)> write;
        Bytes expected;
    } cases[] = {
        {"BeginSession",
         [](XlStream* s) { xlBeginSession(s, 600, 600, 0, 3); },
         {0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0xC0, 0x03, 0xF8, 0x8F, 0x41}},
        {"OpenDataSource",
         [](XlStream* s) { xlOpenDataSource(s, 0, 1); },
         {0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x01, 0xF8, 0x82, 0x48}},
        {"SetFont",
         [](XlStream* s) {
             const std::uint8_t n[] = {'F'};
             // The font number 277 is 0x0115 and goes out as 15 01. The name comes first as an
             // array with its own count, so one letter is enough to show the layout.
             xlSetFont(s, n, 1, 1.0f, 277);
         },
         {0xC8, 0xC1, 0x01, 0x00, 'F',  0xF8, 0xA8, 0xC5, 0,    0,
          0x80, 0x3F, 0xF8, 0xA6, 0xC1, 0x15, 0x01, 0xF8, 0xAA, 0x6F}},
        {"ReadImage",
         [](XlStream* s) { xlReadImage(s, 5, 2, 1); },
         {0xC1, 5, 0, 0xF8, 0x6D, 0xC1, 2, 0, 0xF8, 0x63, 0xC0, 1, 0xF8, 0x65, 0xB1}},
        {"BeginImage",
         [](XlStream* s) { xlBeginImage(s, 1, 2, 3, 4, 5, 6); },
         {0xC0, 1, 0xF8, 0x64, 0xC0, 2,    0xF8, 0x62, 0xC1, 3, 0,    0xF8, 0x6C,
          0xC1, 4, 0,    0xF8, 0x6B, 0xD1, 5,    0,    6,    0, 0xF8, 0x67, 0xB0}},
        {"ReadChar",
         [](XlStream* s) { xlReadChar(s, 65, 12); },
         {0xC1, 65, 0, 0xF8, 0xA2, 0xC2, 12, 0, 0, 0, 0xF8, 0xA3, 0x53}},
        {"VendorUniqueData",
         [](XlStream* s) {
             // These two bytes come last, after the operator 46 and without a data length. Their
             // number is in the command itself as a uint32 attribute, 02 00 00 00.
             const std::uint8_t d[] = {7, 8};
             // The three numbers go out in three widths: 1 as a ubyte, the first 2 as a uint16 and
             // the count as a uint32.
             xlVendorUniqueData(s, 1, 2, 2, d);
         },
         {0xC2, 0x03, 0x10, 0x76, 0x71, 0xF8, 0x91, 0xC0, 1,    0xF8, 0x94, 0xC1, 2,
          0,    0xF8, 0x93, 0xC2, 2,    0,    0,    0,    0xF8, 0x92, 0x46, 7,    8}},
        {"SetCursor with Measure",
         [](XlStream* s) { xlSetCursorMeasure(s, 600, 300, 0); },
         {0xD1, 0x58, 0x02, 0x2C, 0x01, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0x6B}},
        {"SetColorSpace, second colorimetric form",
         [](XlStream* s) {
             // Serves all five array parameters; the writer decides how many values it reads, 6,
             // 2, 6, 6 and 2. Since the values are equal, the counts and the attribute ids 17 to
             // 1B are what tells the arrays apart.
             const float one[6] = {1, 1, 1, 1, 1, 1};
             // The 2 goes first as a ubyte attribute. Each array then has the tag CD, a C1 count
             // and 4 bytes a value, so one of six values takes 4 + 24 bytes before its attribute
             // id.
             xlSetColorSpaceColorimetric2(s, 2, one, one, one, one, one);
         },
         {0xC0, 0x02, 0xF8, 0x16, 0xCD, 0xC1, 6,    0,    0,    0,    0x80, 0x3F, 0,    0,    0x80, 0x3F,
          0,    0,    0x80, 0x3F, 0,    0,    0x80, 0x3F, 0,    0,    0x80, 0x3F, 0,    0,    0x80, 0x3F,
          0xF8, 0x17, 0xCD, 0xC1, 2,    0,    0,    0,    0x80, 0x3F, 0,    0,    0x80, 0x3F, 0xF8, 0x18,
          0xCD, 0xC1, 6,    0,    0,    0,    0x80, 0x3F, 0,    0,    0x80, 0x3F, 0,    0,    0x80, 0x3F,
          0,    0,    0x80, 0x3F, 0,    0,    0x80, 0x3F, 0,    0,    0x80, 0x3F, 0xF8, 0x19, 0xCD, 0xC1,
          6,    0,    0,    0,    0x80, 0x3F, 0,    0,    0x80, 0x3F, 0,    0,    0x80, 0x3F, 0,    0,
          0x80, 0x3F, 0,    0,    0x80, 0x3F, 0,    0,    0x80, 0x3F, 0xF8, 0x1A, 0xCD, 0xC1, 2,    0,
          0,    0,    0x80, 0x3F, 0,    0,    0x80, 0x3F, 0xF8, 0x1B, 0x6A}},
        {"ArcPath",
         [](XlStream* s) { xlArcPath(s, 0, 0, 1, 1, 2, 2, 3, 3, 1); },
         {0xE3, 0,    0,    0,    0, 1, 0, 1, 0,    0xF8, 0x42, 0xD3, 2,    0,    2,
          0,    0xF8, 0x4F, 0xD3, 3, 0, 3, 0, 0xF8, 0x45, 0xC0, 1,    0xF8, 0x41, 0x91}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The checker is not asked here, because the point is the exact order of the attributes
        // and not only that they are valid.
        EXPECT_EQ(written(c.write), c.expected);
    }
}

} // namespace
