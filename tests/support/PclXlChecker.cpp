/*
 * Walks a PCL XL byte stream token by token and gathers errors, warnings, a line-per-item dump and
 * the decoded fonts, characters, images, paths and scan lines into one Report. Values wait in the
 * parser until an attribute id names them, attributes pile up until an operator consumes them, and
 * the operator is then checked against static tables before it acts. Session, page and block state
 * carries over from one operator to the next, so the checks depend on stream order. A fatal
 * finding ends the parse, while other errors let it go on. The free functions at the end read
 * single characters and TrueType tables out of stored bytes.
 */
#include "PclXlChecker.h"

#include "PackBitsReader.h"
#include "RWByteOrder.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

namespace drvtest::pclxl {

namespace {

// ---- Data types of the binary protocol ----

constexpr std::uint64_t T(unsigned tag)
{
    // Gives a value tag its own bit, so a set of allowed types is a plain mask: 0xC0 becomes bit 0
    // and 0xE5 becomes bit 37, which is why the masks need 64 bits. The tag must not be below
    // 0xC0, or the shift count wraps.
    return 1ull << (tag - 0xC0);
}
constexpr std::uint64_t UB = T(0xC0), U16 = T(0xC1), U32 = T(0xC2), S16 = T(0xC3), S32 = T(0xC4),
                        R32 = T(0xC5);
constexpr std::uint64_t UBA = T(0xC8), U16A = T(0xC9), U32A = T(0xCA), S16A = T(0xCB), S32A = T(0xCC),
                        R32A = T(0xCD);
constexpr std::uint64_t UBXY = T(0xD0), U16XY = T(0xD1), U32XY = T(0xD2), S16XY = T(0xD3), S32XY = T(0xD4),
                        R32XY = T(0xD5);
constexpr std::uint64_t ANYXY = UBXY | U16XY | U32XY | S16XY | S32XY | R32XY;
constexpr std::uint64_t ANYBOX = T(0xE0) | T(0xE1) | T(0xE2) | T(0xE3) | T(0xE4) | T(0xE5);
constexpr std::uint64_t ANYSCALAR = UB | U16 | U32 | S16 | S32 | R32;
constexpr std::uint64_t ANYARRAY = UBA | U16A | U32A | S16A | S32A | R32A;
constexpr std::uint64_t ANY = ANYSCALAR | ANYARRAY | ANYXY | ANYBOX;

bool isValueTag(std::uint8_t b)
{
    // The low three bits of an accepted tag lie in 0..5. That keeps the lookups in elementNames
    // and elementSize inside their six entries, so no tag may reach typeName or readElement
    // without passing here first.
    return (b >= 0xC0 && b <= 0xC5) || (b >= 0xC8 && b <= 0xCD) || (b >= 0xD0 && b <= 0xD5) ||
           (b >= 0xE0 && b <= 0xE5);
}

const char* const elementNames[] = {"ubyte", "uint16", "uint32", "sint16", "sint32", "real32"};
// Indexed by the low three bits of a tag, in the same order as elementNames. The two tables must
// change together.
constexpr int elementSize[] = {1, 2, 4, 2, 4, 4};

std::string typeName(std::uint8_t tag)
{
    // A tag splits into an element type (low three bits) and a shape (high five bits). For 0xD3
    // the type is 3 and the shape 0xD0, which gives "sint16_xy".
    std::string base = elementNames[tag & 7];
    switch (tag & 0xF8) {
    case 0xC8:
        return base + "_array";
    case 0xD0:
        return base + "_xy";
    case 0xE0:
        return base + "_box";
    default:
        return base;
    }
}

// ---- Attributes: id, name, allowed types, enumeration range ----

struct AttrSpec {
    const char* name = nullptr;
    // Mask built from T(); readAttributeId tests the tag of the value against it.
    std::uint64_t types = 0;
    int min = 0;
    int max = -1;      // min > max: no range
    // Written as one number so that versions compare directly: class 2 revision 1 is 21. Table
    // rows that set this field without a range have to spell out 0, -1 first, because the members
    // are filled in order.
    int minClass = 20; // class x 10 + revision
};

// Keyed by attribute id. Each id named in a form of operators() needs a row here, since checkForms
// fetches names with at(), which throws for an unknown key.
const std::map<int, AttrSpec>& attributes()
{
    static const std::map<int, AttrSpec> table = {
        {0x02, {"PaletteDepth", UB, 0, 2}},
        {0x03, {"ColorSpace", UB, 0, 6}},
        {0x04, {"NullBrush", UB, 0, 0}},
        {0x05, {"NullPen", UB, 0, 0}},
        {0x06, {"PaletteData", UBA}},
        {0x08, {"PatternSelectID", S16 | U16}},
        {0x09, {"GrayLevel", UB | R32}},
        {0x0B, {"RGBColor", UBA | R32A}},
        {0x0C, {"PatternOrigin", S16XY | U16XY}},
        {0x0D, {"NewDestinationSize", U16XY | UBXY}},
        {0x0E, {"PrimaryArray", UBA | R32A}},
        {0x0F, {"PrimaryDepth", UB, 0, 2}},
        {0x11, {"ColorimetricColorSpace", UB}},
        {0x12, {"XYChromaticities", R32A}},
        {0x13, {"WhiteReferencePoint", R32A}},
        {0x14, {"CRGBMinMax", R32A}},
        {0x15, {"GammaGain", R32A}},
        {0x16, {"CieColorSpace", UB}},
        {0x17, {"CieChromaticities", R32A}},
        {0x18, {"CieWhitePoint", R32A}},
        {0x19, {"CieRange", R32A}},
        {0x1A, {"CieGammaGain", R32A}},
        {0x1B, {"CieBlackPoint", R32A}},
        {0x21, {"DeviceMatrix", UB, 0, 1}},
        {0x22, {"DitherMatrixDataType", UB, 0, 0}},
        {0x23, {"DitherOrigin", S16XY | U16XY | UBXY}},
        {0x24, {"MediaDestination", UB | UBA}},
        {0x25, {"MediaSize", UB | UBA}},
        {0x26, {"MediaSource", UB | UBA}},
        {0x27, {"MediaType", UBA}},
        {0x28, {"Orientation", UB, 0, 4}},
        {0x29, {"PageAngle", S16 | R32}},
        {0x2A, {"PageOrigin", ANYXY}},
        {0x2B, {"PageScale", UBXY | U16XY | R32XY}},
        {0x2C, {"ROP3", UB}},
        {0x2D, {"TxMode", UB, 0, 1}},
        {0x2F, {"CustomMediaSize", U16XY | R32XY}},
        {0x30, {"CustomMediaSizeUnits", UB, 0, 2}},
        {0x31, {"PageCopies", U16}},
        {0x32, {"DitherMatrixSize", U16XY}},
        {0x33, {"DitherMatrixDepth", UB, 0, 2}},
        {0x34, {"SimplexPageMode", UB, 0, 0}},
        {0x35, {"DuplexPageMode", UB, 0, 1}},
        {0x36, {"DuplexPageSide", UB, 0, 1}},
        {0x41, {"ArcDirection", UB, 0, 1}},
        {0x42, {"BoundingBox", ANYBOX}},
        {0x43, {"DashOffset", U16 | S16 | R32}},
        {0x44, {"EllipseDimension", ANYXY}},
        {0x45, {"EndPoint", ANYXY}},
        {0x46, {"FillMode", UB, 0, 1}},
        {0x47, {"LineCapStyle", UB, 0, 3}},
        {0x48, {"LineJoinStyle", UB, 0, 3}},
        {0x49, {"MiterLength", UB | U16 | S16 | R32}},
        {0x4A, {"LineDashStyle", UBA | U16A | S16A | R32A}},
        {0x4B, {"PenWidth", UB | U16 | R32}},
        {0x4C, {"Point", ANYXY}},
        {0x4D, {"NumberOfPoints", UB | U16}},
        {0x4E, {"SolidLine", UB, 0, 0}},
        {0x4F, {"StartPoint", ANYXY}},
        {0x50, {"PointType", UB, 0, 3}},
        {0x51, {"ControlPoint1", ANYXY}},
        {0x52, {"ControlPoint2", ANYXY}},
        {0x53, {"ClipRegion", UB, 0, 1}},
        {0x54, {"ClipMode", UB, 0, 1}},
        {0x62, {"ColorDepth", UB, 0, 2}},
        {0x63, {"BlockHeight", U16 | U32}},
        {0x64, {"ColorMapping", UB, 0, 1}},
        {0x65, {"CompressMode", UB, 0, 3}},
        {0x66, {"DestinationBox", ANYBOX}},
        {0x67, {"DestinationSize", U16XY | U32XY}},
        {0x68, {"PatternPersistence", UB, 0, 2}},
        {0x69, {"PatternDefineID", S16}},
        {0x6B, {"SourceHeight", U16 | U32}},
        {0x6C, {"SourceWidth", U16 | U32}},
        {0x6D, {"StartLine", U16 | U32}},
        {0x6E, {"PadBytesMultiple", UB, 1, 4}},
        {0x6F, {"BlockByteLength", U32}},
        {0x73, {"NumberOfScanLines", U16}},
        {0x81, {"CommentData", UBA | U16A}},
        {0x82, {"DataOrg", UB, 0, 1}},
        {0x86, {"Measure", UB, 0, 2}},
        {0x88, {"SourceType", UB, 0, 0}},
        {0x89, {"UnitsPerMeasure", U16XY | R32XY}},
        {0x8A, {"QueryKey", UBA}},
        {0x8B, {"StreamName", UBA | U16A}},
        {0x8C, {"StreamDataLength", U32}},
        {0x8F, {"ErrorReport", UB, 0, 5}},
        {0x91, {"VUExtension", U32, 0, -1, 21}},
        {0x92, {"VUDataLength", U32, 0, -1, 21}},
        {0x93, {"VUAttr1", ANY, 0, -1, 21}},
        {0x94, {"VUAttr2", ANY, 0, -1, 21}},
        {0x95, {"VUAttr3", ANY, 0, -1, 21}},
        {0x96, {"VUAttr4", ANY, 0, -1, 21}},
        {0x97, {"VUAttr5", ANY, 0, -1, 21}},
        {0x98, {"VUAttr6", ANY, 0, -1, 21}},
        {0x99, {"VUAttr7", ANY, 0, -1, 21}},
        {0x9A, {"VUAttr8", ANY, 0, -1, 21}},
        {0x9B, {"VUAttr9", ANY, 0, -1, 21}},
        {0xA1, {"CharAngle", S16 | R32}},
        {0xA2, {"CharCode", UB | U16}},
        {0xA3, {"CharDataSize", UB | U16 | U32}},
        {0xA4, {"CharScale", UBXY | U16XY | R32XY}},
        {0xA5, {"CharShear", S16XY | UBXY | U16XY | R32XY}},
        {0xA6, {"CharSize", UB | U16 | R32}},
        {0xA7, {"FontHeaderLength", U16}},
        {0xA8, {"FontName", UBA | U16A}},
        {0xA9, {"FontFormat", UB, 0, 0}},
        {0xAA, {"SymbolSet", U16}},
        {0xAB, {"TextData", UBA | U16A}},
        {0xAC, {"CharSubModeArray", UBA}},
        {0xAD, {"WritingMode", UB, 0, 1, 21}},
        {0xAF, {"XSpacingData", UBA | U16A | S16A}},
        {0xB0, {"YSpacingData", UBA | U16A | S16A}},
        {0xB1, {"CharBoldValue", R32, 0, -1, 21}},
    };
    return table;
}

// ---- Operators: context, attribute forms, data that follows ----

enum Phase : std::uint8_t { Outside = 1, Session = 2, Source = 4, InPage = 8 };
constexpr std::uint8_t AnyPhase = Outside | Session | Source | InPage;

enum class Data : std::uint8_t { None, Always, Points, Halftone, Vendor };

// One permitted attribute set of an operator. An operator with several forms must match one of
// them as a whole: required ids present, and nothing beyond the required and optional ids.
struct Form {
    std::vector<int> required;
    std::vector<int> optional;
};

struct OpSpec {
    const char* name = nullptr;
    std::uint8_t phases = InPage;
    // The default is one empty form, not an empty list. It matches an operator that comes without
    // attributes, whereas an empty list would make checkForms report an error for any use of the
    // operator.
    std::vector<Form> forms{Form{}};
    Data data = Data::None;
    int minClass = 20;
};

const std::map<int, OpSpec>& operators()
{
    const Form none{};
    const std::vector<Form> source{{{0x0B}, {}}, {{0x09}, {}}, {{0x08}, {0x0C, 0x0D}}, {{0x0E, 0x0F}, {}}};
    auto brush = source;
    // Brush and pen share the colour, gray and pattern forms and differ in the last one: NullBrush
    // for the brush, NullPen for the pen.
    brush.push_back({{0x04}, {}});
    auto pen = source;
    pen.push_back({{0x05}, {}});
    const std::vector<Form> boxStartEnd{{{0x42, 0x4F, 0x45}, {}}};
    const std::vector<Form> boxOnly{{{0x42}, {}}};
    const std::vector<Form> roundRect{{{0x42, 0x44}, {}}};
    // A path operator takes either the points of a single segment as attributes or a point count
    // and type with the points in embedded data. operate() tells the two apart by looking for
    // NumberOfPoints.
    const std::vector<Form> line{{{0x45}, {}}, {{0x4D, 0x50}, {}}};
    const std::vector<Form> bezier{{{0x51, 0x52, 0x45}, {}}, {{0x4D, 0x50}, {}}};
    const std::vector<Form> text{{{0xAB}, {0xAF, 0xB0}}};
    const std::vector<Form> readBlock{{{0x6D, 0x63, 0x65}, {0x6E, 0x6F}}};
    const std::vector<Form> name{{{0xA8}, {}}};
    const std::vector<Form> stream{{{0x8B}, {}}};
    constexpr std::uint8_t Data_ = Source | InPage;
    static const std::map<int, OpSpec> table = {
        {0x41, {"BeginSession", Outside, {{{0x89, 0x86}, {0x8F}}}}},
        {0x42, {"EndSession", Session}},
        {0x43, {"BeginPage", Source, {{{0x28}, {0x25, 0x2F, 0x30, 0x26, 0x27, 0x24, 0x34, 0x35, 0x36}}}}},
        {0x44, {"EndPage", InPage, {{{}, {0x31, 0x26}}}}},
        {0x46,
         {"VendorUnique",
          Data_,
          {{{0x91}, {0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B}}},
          Data::Vendor,
          21}},
        {0x47, {"Comment", AnyPhase, {{{}, {0x81}}}}},
        {0x48, {"OpenDataSource", Session, {{{0x88}, {0x82}}}}},
        {0x49, {"CloseDataSource", Source}},
        {0x4A, {"EchoComment", AnyPhase, {{{}, {0x81}}}}},
        {0x4B, {"Query", Data_, {{{0x8A}, {}}}}},
        {0x4F, {"BeginFontHeader", Data_, {{{0xA8, 0xA9}, {}}}}},
        {0x50, {"ReadFontHeader", Data_, {{{0xA7}, {}}}, Data::Always}},
        {0x51, {"EndFontHeader", Data_}},
        {0x52, {"BeginChar", Data_, name}},
        {0x53, {"ReadChar", Data_, {{{0xA2, 0xA3}, {}}}, Data::Always}},
        {0x54, {"EndChar", Data_}},
        {0x55, {"RemoveFont", Data_, name}},
        {0x56, {"SetCharAttributes", InPage, {{{0xAD}, {}}}, Data::None, 21}},
        {0x5B, {"BeginStream", Data_, stream}},
        {0x5C, {"ReadStream", Data_, {{{0x8C}, {}}}, Data::Always}},
        {0x5D, {"EndStream", Data_}},
        {0x5E, {"ExecStream", InPage, stream}},
        {0x5F, {"RemoveStream", Data_, stream}},
        {0x60, {"PopGS"}},
        {0x61, {"PushGS"}},
        {0x62, {"SetClipReplace", InPage, {{{0x53}, {}}}}},
        {0x63, {"SetBrushSource", InPage, brush}},
        {0x64, {"SetCharAngle", InPage, {{{0xA1}, {}}}}},
        {0x65, {"SetCharScale", InPage, {{{0xA4}, {}}}}},
        {0x66, {"SetCharShear", InPage, {{{0xA5}, {}}}}},
        {0x67, {"SetClipIntersect", InPage, {{{0x53}, {}}}}},
        {0x68, {"SetClipRectangle", InPage, {{{0x53, 0x42}, {}}}}},
        {0x69, {"SetClipToPage"}},
        {0x6A,
         {"SetColorSpace",
          InPage,
          {{{0x03}, {0x02, 0x06}},
           {{0x11}, {0x12, 0x13, 0x14, 0x15, 0x02, 0x06}},
           {{0x16}, {0x17, 0x18, 0x19, 0x1A, 0x1B}}}}},
        {0x6B, {"SetCursor", InPage, {{{0x4C}, {}}, {{0x86, 0x89}, {}}}}},
        {0x6C, {"SetCursorRel", InPage, {{{0x4C}, {}}}}},
        {0x6D,
         {"SetHalftoneMethod", InPage, {{{0x21}, {0x23}}, {{0x22, 0x32, 0x33}, {0x23}}}, Data::Halftone}},
        {0x6E, {"SetFillMode", InPage, {{{0x46}, {}}}}},
        {0x6F, {"SetFont", InPage, {{{0xA8, 0xA6, 0xAA}, {}}}}},
        {0x70, {"SetLineDash", InPage, {{{0x4A}, {0x43}}, {{0x4E}, {}}}}},
        {0x71, {"SetLineCap", InPage, {{{0x47}, {}}}}},
        {0x72, {"SetLineJoin", InPage, {{{0x48}, {}}}}},
        {0x73, {"SetMiterLimit", InPage, {{{0x49}, {}}}}},
        {0x74, {"SetPageDefaultCTM"}},
        {0x75, {"SetPageOrigin", InPage, {{{0x2A}, {}}}}},
        {0x76, {"SetPageRotation", InPage, {{{0x29}, {}}}}},
        {0x77, {"SetPageScale", InPage, {{{0x2B}, {}}}}},
        {0x78, {"SetPatternTxMode", InPage, {{{0x2D}, {}}}}},
        {0x79, {"SetPenSource", InPage, pen}},
        {0x7A, {"SetPenWidth", InPage, {{{0x4B}, {}}}}},
        {0x7B, {"SetROP", InPage, {{{0x2C}, {}}}}},
        {0x7C, {"SetSourceTxMode", InPage, {{{0x2D}, {}}}}},
        {0x7D, {"SetCharBoldValue", InPage, {{{0xB1}, {}}}, Data::None, 21}},
        {0x7E, {"SetNeutralAxis", InPage, {none}, Data::None, 21}},
        {0x7F, {"SetClipMode", InPage, {{{0x54}, {}}}}},
        {0x80, {"SetPathToClip"}},
        {0x81, {"SetCharSubMode", InPage, {{{0xAC}, {}}}}},
        {0x84, {"CloseSubPath"}},
        {0x85, {"NewPath"}},
        {0x86, {"PaintPath"}},
        {0x91, {"ArcPath", InPage, {{{0x42, 0x4F, 0x45}, {0x41}}}}},
        {0x93, {"BezierPath", InPage, bezier, Data::Points}},
        {0x95, {"BezierRelPath", InPage, bezier, Data::Points}},
        {0x96, {"Chord", InPage, boxStartEnd}},
        {0x97, {"ChordPath", InPage, boxStartEnd}},
        {0x98, {"Ellipse", InPage, boxOnly}},
        {0x99, {"EllipsePath", InPage, boxOnly}},
        {0x9B, {"LinePath", InPage, line, Data::Points}},
        {0x9D, {"LineRelPath", InPage, line, Data::Points}},
        {0x9E, {"Pie", InPage, boxStartEnd}},
        {0x9F, {"PiePath", InPage, boxStartEnd}},
        {0xA0, {"Rectangle", InPage, boxOnly}},
        {0xA1, {"RectanglePath", InPage, boxOnly}},
        {0xA2, {"RoundRectangle", InPage, roundRect}},
        {0xA3, {"RoundRectanglePath", InPage, roundRect}},
        {0xA8, {"Text", InPage, text}},
        {0xA9, {"TextPath", InPage, text}},
        {0xB0, {"BeginImage", InPage, {{{0x64, 0x62, 0x6C, 0x6B}, {0x67, 0x66}}}}},
        {0xB1, {"ReadImage", InPage, readBlock, Data::Always}},
        {0xB2, {"EndImage"}},
        {0xB3, {"BeginRastPattern", InPage, {{{0x64, 0x62, 0x6C, 0x6B, 0x67, 0x69}, {0x68}}}}},
        {0xB4, {"ReadRastPattern", InPage, readBlock, Data::Always}},
        {0xB5, {"EndRastPattern"}},
        {0xB6, {"BeginScan"}},
        {0xB8, {"EndScan"}},
        {0xB9, {"ScanLineRel", InPage, {{{}, {0x73}}}, Data::Always}},
    };
    return table;
}

// ---- Values ----

struct Value {
    std::uint8_t tag = 0;
    // Doubles hold 8, 16 and 32-bit integers and real32 values exactly, so one container serves
    // all element types. A scalar has one element, an xy pair two and a box four.
    std::vector<double> v;
    // Position of the value's tag, so that a finding about the value points at it and not at the
    // attribute id that follows.
    std::size_t offset = 0;

    bool isArray() const { return (tag & 0xF8) == 0xC8; }
    // Yields 0 for an element that does not exist, for instance from an empty array, so callers
    // can ask without testing the size first.
    std::int64_t i(std::size_t k = 0) const { return k < v.size() ? toInt(v[k]) : 0; }
    std::string text() const
    {
        std::string s;
        // Keeps the low byte of each element, so a uint16 array holding 0x0041 0x0042 reads as
        // "AB", just like a ubyte array with the same letters.
        for (double d : v)
            s.push_back(static_cast<char>(static_cast<std::uint8_t>(toInt(d) & 0xFF)));
        return s;
    }
    // Real32 values can be anything; saturate instead of an undefined conversion.
    static std::int64_t toInt(double d)
    {
        // NaN is the one value that differs from itself; it becomes 0. The limits below sit
        // slightly under 2^63, because a double cannot hold INT64_MAX exactly and would round it
        // up to a value that no longer converts.
        if (!(d == d))
            return 0;
        if (d >= 9.2e18)
            return INT64_MAX;
        if (d <= -9.2e18)
            return INT64_MIN;
        return static_cast<std::int64_t>(d);
    }
};

struct Attr {
    int id = 0;
    Value value;
};

std::string hex(std::uint32_t v, int digits = 2)
{
    // Room for "0x", eight digits and the terminator. The digit count is a minimum width, so a
    // larger value prints in full.
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
    return buf;
}

std::string number(double d, std::uint8_t tag)
{
    char buf[32];
    std::to_chars_result r;
    // Real values go back to float before printing, which gives the shortest text that restores
    // the float: 0.1 prints as 0.1 and not as the long decimal expansion of its double. Other
    // types are whole numbers and print through an integer.
    if ((tag & 7) == 5)
        r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(d));
    else
        r = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(d));
    return std::string(buf, r.ptr);
}

std::string bytesText(std::span<const std::uint8_t> b, std::size_t max = 64)
{
    std::string s;
    // Holds exactly a space, two hex digits and the terminator. The first byte is printed without
    // the space.
    char buf[4];
    for (std::size_t i = 0; i < b.size() && i < max; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", b[i]);
        s += buf;
    }
    if (b.size() > max) {
        std::uint32_t h = 2166136261u; // FNV-1a of the whole block keeps long blocks diffable
        for (std::uint8_t x : b)
            h = (h ^ x) * 16777619u;
        s += " ... fnv1a " + hex(h, 8);
    }
    return s;
}

using rwbytes::be16;
using rwbytes::be32;

// ---- The parser ----

enum class Block { None, Image, RastPattern, Scan, FontHeader, Char, Stream };

const char* blockName(Block b)
{
    switch (b) {
    case Block::Image:
        return "image";
    case Block::RastPattern:
        return "raster pattern";
    case Block::Scan:
        return "scan";
    case Block::FontHeader:
        return "font header";
    case Block::Char:
        return "character";
    case Block::Stream:
        return "stream";
    default:
        return "none";
    }
}

// Runs once over one input. It keeps a view of the bytes and references to the options and the
// report, so the caller has to keep those alive until run() returns.
class Parser {
public:
    Parser(std::span<const std::uint8_t> in, const Options& o, Report& r) : in_(in), opt_(o), r_(r) {}

    void run()
    {
        // Without framing the input has to start directly with tokens. No stream header is read
        // then, and class_ keeps its starting value of 20.
        if (opt_.framed)
            framed();
        else
            tokens();
        finish();
    }

private:
    std::span<const std::uint8_t> in_;
    const Options& opt_;
    Report& r_;
    std::size_t pos_ = 0;
    // Set by fatal(). The loops test it and finish() returns at once, so one unreadable spot does
    // not bring a tail of follow-on errors.
    bool stopped_ = false;

    // Protocol class times ten plus revision, as in AttrSpec::minClass. It stays at 20 when the
    // header cannot be parsed into numbers.
    int class_ = 20;
    std::uint8_t phase_ = Outside;
    Block block_ = Block::None;
    std::size_t blockOffset_ = 0;
    std::optional<Value> loose_; // a value still waiting for its attribute id
    // Attributes collected since the last operator, in stream order. readOperator empties the list
    // after the operator has acted on it.
    std::vector<Attr> attrs_;
    int gsDepth_ = 0;
    // ColorSpace of the last SetColorSpace that carried one. beginImage reads it to work out the
    // bytes in a row, with the value 2 meaning three components.
    int colorSpace_ = 1;
    // Stores indexes and not pointers, because r_.fonts may move its elements as it grows. When a
    // name is defined again the entry moves on to the newer font.
    std::map<std::string, std::size_t> fontIndex_; // name -> r_.fonts index
    // Name given to BeginChar, kept because ReadChar carries no font name of its own.
    std::string charFont_;
    // Sum of the BlockHeight values read since the image began. It doubles as the StartLine
    // expected of the next block.
    std::uint32_t imageLines_ = 0;
    std::map<std::string, bool> warned_;
    std::map<int, bool> earlierPageHad_;

    // ---- reporting ----

    void error(std::size_t at, const std::string& rule, const std::string& message)
    {
        r_.errors.push_back({at, rule, message});
        // Errors also go into the dump, so they show up beside the token that caused them.
        line("error " + rule + " @" + std::to_string(at) + ": " + message);
    }
    void warn(std::size_t at, const std::string& rule, const std::string& message)
    {
        // A warning counts as seen when rule and text match, whatever its offset. A deviation
        // repeated on a hundred pages is thus listed once, at its first place. Warnings do not go
        // into the dump.
        if (warned_[rule + message])
            return;
        warned_[rule + message] = true;
        r_.warnings.push_back({at, rule, message});
    }
    void fatal(std::size_t at, const std::string& rule, const std::string& message)
    {
        error(at, rule, message);
        stopped_ = true;
    }
    void line(const std::string& s) { r_.dump += s + "\n"; }

    // Compares with the bytes left rather than adding n to pos_, so a huge length from the stream
    // cannot overflow the sum. This relies on pos_ not passing the end of the input.
    bool have(std::size_t n) const { return in_.size() - pos_ >= n; }
    bool startsWith(const char* s) const
    {
        std::string_view v(s);
        if (!have(v.size()))
            return false;
        // Compares chars with unsigned bytes, which works for ASCII text. A character from 0x80 up
        // would turn negative where char is signed and would not match.
        return std::equal(v.begin(), v.end(), in_.begin() + static_cast<std::ptrdiff_t>(pos_));
    }

    // ---- framing ----

    void framed()
    {
        static const char uel[] = "\x1B%-12345X";
        bool openedWithUel = false;
        bool sawStream = false;
        bool languageXl = false;
        while (pos_ < in_.size() && !stopped_) {
            if (startsWith(uel)) {
                // A UEL at offset 0 marks the input as a full job. It is then held to the stricter
                // rules: the language must be entered through @PJL and the stream must be followed
                // by a UEL.
                if (pos_ == 0)
                    openedWithUel = true;
                line("uel");
                // Steps over the nine bytes of the sequence; the array size includes the
                // terminator, hence the minus one.
                pos_ += sizeof uel - 1;
                continue;
            }
            std::uint8_t b = in_[pos_];
            if (b == '\r' || b == '\n' || b == ' ') {
                ++pos_;
                continue;
            }
            if (startsWith("@PJL")) {
                std::size_t start = pos_;
                while (pos_ < in_.size() && in_[pos_] != '\n')
                    ++pos_;
                std::string text(in_.begin() + static_cast<std::ptrdiff_t>(start),
                                 in_.begin() + static_cast<std::ptrdiff_t>(pos_));
                if (!text.empty() && text.back() == '\r')
                    text.pop_back();
                // Steps over the line feed. It is absent when the input ends in the middle of the
                // line, and then pos_ is already at the end.
                if (pos_ < in_.size())
                    ++pos_;
                r_.pjl.push_back(text);
                line("pjl " + text);
                // The search runs on an upper-case copy so that a lower-case command is recognised
                // too, while the report and the dump keep the line as written.
                std::string upper = text;
                for (char& c : upper)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                if (upper.find("ENTER LANGUAGE") != std::string::npos) {
                    languageXl = upper.find("PCLXL") != std::string::npos;
                    if (!languageXl)
                        error(start, "framing", "language entered is not PCL XL");
                    else {
                        // The stream header must start right after the line feed of this line.
                        // stream() comes back at the ESC byte that ends the tokens, at the end of
                        // the input or after a fatal error.
                        stream();
                        sawStream = true;
                        if (!stopped_ && openedWithUel && !startsWith(uel))
                            error(pos_, "framing", "PCL XL stream not closed by UEL");
                    }
                }
                continue;
            }
            // A binding character without a preceding ENTER LANGUAGE. It is accepted when the
            // input does not open with UEL, which covers a stream saved without its job framing.
            if (b == ')' || b == '(') {
                if (openedWithUel)
                    error(pos_, "framing", "PCL XL stream without ENTER LANGUAGE");
                stream();
                sawStream = true;
                continue;
            }
            fatal(pos_, "framing", "unexpected byte " + hex(b) + " outside the PCL XL stream");
        }
        if (!sawStream && !stopped_)
            error(pos_, "framing", "no PCL XL stream");
    }

    void stream()
    {
        header();
        if (!stopped_)
            tokens();
    }

    void header()
    {
        std::size_t start = pos_;
        if (!have(1)) {
            fatal(pos_, "header", "missing stream header");
            return;
        }
        if (in_[pos_] != ')') {
            // Both cases end the parse. readElement, readAttributeId and readData put numbers
            // together low byte first, so nothing after a big-endian header would decode
            // correctly.
            fatal(pos_, "header",
                  in_[pos_] == '(' ? "big-endian binding is not supported" : "missing binding character");
            return;
        }
        std::size_t end = pos_;
        // The search for the line feed gives up after 512 bytes, so binary data is not taken for
        // one very long header line.
        while (end < in_.size() && in_[end] != '\n' && end - start < 512)
            ++end;
        if (end >= in_.size() || in_[end] != '\n') {
            fatal(start, "header", "stream header line not ended by a line feed");
            return;
        }
        std::string text(in_.begin() + static_cast<std::ptrdiff_t>(start + 1),
                         in_.begin() + static_cast<std::ptrdiff_t>(end));
        pos_ = end + 1;
        line("header )" + text);
        std::vector<std::string> fields;
        std::size_t from = 0;
        // Splits off three fields at most. "X;2;1;note" gives "X", "2" and "1", and the text after
        // the third semicolon is left alone. "X;2;1" without a closing semicolon gives the same
        // three.
        for (int k = 0; k < 3; ++k) {
            std::size_t semi = text.find(';', from);
            if (semi == std::string::npos) {
                fields.push_back(text.substr(from));
                from = text.size();
                break;
            }
            fields.push_back(text.substr(from, semi - from));
            from = semi + 1;
        }
        auto decimal = [](const std::string& s) -> int {
            // Starts at -1 and asks that the whole field be consumed, so an empty field or "2x"
            // counts as missing and not as 2.
            int v = -1;
            auto res = std::from_chars(s.data(), s.data() + s.size(), v);
            return res.ec == std::errc{} && res.ptr == s.data() + s.size() ? v : -1;
        };
        if (fields.size() < 3 || decimal(fields[1]) < 0 || decimal(fields[2]) < 0) {
            // Not fatal: the header line has been passed already, so the tokens can still be read
            // and are judged as class 2.0.
            error(start, "header", "header lacks ;class;revision; fields");
            return;
        }
        r_.protocolClass = decimal(fields[1]);
        r_.protocolRevision = decimal(fields[2]);
        class_ = r_.protocolClass * 10 + r_.protocolRevision;
        if (r_.protocolClass < 1 || r_.protocolClass > 3)
            error(start, "header", "unknown protocol class " + fields[1]);
    }

    // ---- tokens ----

    void tokens()
    {
        while (pos_ < in_.size() && !stopped_) {
            std::uint8_t b = in_[pos_];
            if (b == 0x1B)
                return; // UEL: back to the framing
            // NUL, tab to carriage return and space may stand between tokens and carry no meaning.
            // They are skipped here and again in readData, ahead of the data tag.
            if (b == 0x00 || (b >= 0x09 && b <= 0x0D) || b == 0x20) {
                ++pos_;
                continue;
            }
            if (isValueTag(b))
                readValue();
            else if (b == 0xF8 || b == 0xF9)
                readAttributeId();
            else if (b == 0xFA || b == 0xFB) {
                std::size_t at = pos_;
                // An ordinary error, because the data states its own length and readData can step
                // over it. The parser is still in step afterwards.
                error(at, "embedded", "embedded data where no operator expects it");
                readData();
            } else if (b >= 0x41 && b <= 0xBF)
                readOperator();
            else
                fatal(pos_, "tag", "undefined tag " + hex(b));
        }
    }

    bool readElement(std::uint8_t type, double& out)
    {
        // The type must be 0..5. A false return leaves pos_ where it was and out untouched, and
        // readValue turns it into a fatal "truncated" finding.
        int n = elementSize[type];
        if (!have(static_cast<std::size_t>(n)))
            return false;
        std::uint32_t raw = 0;
        // Low byte first: the bytes FE FF give 0xFFFE. As uint16 that is 65534, and as sint16 the
        // cast below makes it -2.
        for (int k = 0; k < n; ++k)
            raw |= std::uint32_t{in_[pos_ + static_cast<std::size_t>(k)]} << (8 * k);
        pos_ += static_cast<std::size_t>(n);
        switch (type) {
        case 3:
            out = static_cast<std::int16_t>(raw);
            break;
        case 4:
            out = static_cast<std::int32_t>(raw);
            break;
        case 5:
            out = std::bit_cast<float>(raw);
            break;
        default:
            out = raw;
        }
        return true;
    }

    // Reads tag, count and elements, then parks the result in loose_. The bytes C8 C1 03 00 61 62
    // 63 are a ubyte array: C1 announces a two-byte count, 03 00 is 3, and the three elements form
    // the text "abc".
    void readValue()
    {
        Value v;
        v.offset = pos_;
        v.tag = in_[pos_++];
        std::uint8_t type = v.tag & 7;
        std::size_t count = 1;
        if (v.isArray()) {
            if (!have(1) || (in_[pos_] != 0xC0 && in_[pos_] != 0xC1)) {
                fatal(v.offset, "tag", "array count is not a ubyte or uint16");
                return;
            }
            double c = 0;
            if (in_[pos_] == 0xC0)
                warn(v.offset, "deviation", "array count written as ubyte");
            std::uint8_t countType = in_[pos_++] & 7;
            if (!readElement(countType, c)) {
                fatal(v.offset, "truncated", "array count runs past the end");
                return;
            }
            count = static_cast<std::size_t>(c);
            // Checks the whole array before v.v is sized, so a count that does not fit the input
            // causes neither an allocation nor a partial read.
            if (!have(count * static_cast<std::size_t>(elementSize[type]))) {
                fatal(v.offset, "truncated", "array runs past the end");
                return;
            }
        } else if ((v.tag & 0xF8) == 0xD0) {
            count = 2;
        } else if ((v.tag & 0xF8) == 0xE0) {
            count = 4;
        }
        v.v.resize(count);
        for (std::size_t k = 0; k < count; ++k)
            if (!readElement(type, v.v[k])) {
                fatal(v.offset, "truncated", typeName(v.tag) + " runs past the end");
                return;
            }
        // A second value arriving before any id means that the first one was orphaned. The error
        // carries the offset of the older value, and the newer one takes its place.
        if (loose_)
            error(loose_->offset, "attribute", "value without an attribute id");
        loose_ = std::move(v);
    }

    // Joins an id to the value waiting in loose_ and adds the pair to attrs_. The tag 0xF8 is
    // followed by a one-byte id, 0xF9 by a two-byte id with the low byte first.
    void readAttributeId()
    {
        std::size_t at = pos_;
        std::uint8_t tag = in_[pos_++];
        int id = 0;
        if (tag == 0xF8) {
            if (!have(1)) {
                fatal(at, "truncated", "attribute id runs past the end");
                return;
            }
            id = in_[pos_++];
        } else {
            if (!have(2)) {
                fatal(at, "truncated", "attribute id runs past the end");
                return;
            }
            id = in_[pos_] | in_[pos_ + 1] << 8;
            pos_ += 2;
        }
        if (!loose_) {
            error(at, "attribute",
                  "attribute id " + hex(static_cast<std::uint32_t>(id)) + " without a value");
            return;
        }
        Value v = std::move(*loose_);
        loose_.reset();
        const auto& table = attributes();
        auto it = table.find(id);
        // An undefined id is dropped together with its value. As a result attrs_ holds ids from
        // the table alone, and checkForms may look up their names with at() without throwing.
        if (it == table.end()) {
            error(at, "attribute", "undefined attribute " + hex(static_cast<std::uint32_t>(id)));
            return;
        }
        const AttrSpec& spec = it->second;
        line(std::string("  ") + spec.name + " " +
             (id == 0x91 && v.tag == 0xC2 ? "uint32 " + hex(static_cast<std::uint32_t>(v.i()), 8)
                                          : describe(v)));
        // The range is looked at once the type is right. Arrays are left out of the range check,
        // so 0..4 for Orientation turns down a ubyte 7, while an array form of MediaSize passes
        // with any content.
        if (!(spec.types & T(v.tag)))
            error(v.offset, "type", std::string(spec.name) + " cannot be " + typeName(v.tag));
        else if (spec.min <= spec.max && !v.isArray())
            for (double d : v.v)
                if (d < spec.min || d > spec.max)
                    error(v.offset, "range",
                          std::string(spec.name) + " value " + number(d, v.tag) + " outside " +
                              std::to_string(spec.min) + ".." + std::to_string(spec.max));
        if (spec.minClass > class_)
            warn(at, "class", std::string(spec.name) + " belongs to a later protocol class");
        // A repeated attribute is reported but still added. Later lookups go through find(), which
        // returns the first one.
        for (const Attr& a : attrs_)
            if (a.id == id)
                error(at, "attribute", std::string(spec.name) + " given twice");
        attrs_.push_back({id, std::move(v)});
    }

    std::string describe(const Value& v) const
    {
        std::string s = typeName(v.tag);
        if (v.isArray()) {
            s += "[" + std::to_string(v.v.size()) + "]";
            // Short printable ubyte arrays, such as font names and text, are quoted. Other values
            // print as numbers, cut off after 64 elements with "..." so that big tables do not
            // flood the dump.
            if ((v.tag & 7) == 0) {
                std::string t = v.text();
                bool printable = !t.empty() && t.size() <= 80 && std::all_of(t.begin(), t.end(), [](char c) {
                    return c >= 0x20 && c < 0x7F;
                });
                if (printable)
                    return s + " \"" + t + "\"";
            }
        }
        std::size_t shown = std::min<std::size_t>(v.v.size(), 64);
        for (std::size_t k = 0; k < shown; ++k)
            s += " " + number(v.v[k], v.tag);
        if (v.v.size() > shown)
            s += " ...";
        return s;
    }

    // The pointer goes into attrs_, so it is good until the operator has been dealt with and the
    // list is cleared.
    const Attr* find(int id) const
    {
        for (const Attr& a : attrs_)
            if (a.id == id)
                return &a;
        return nullptr;
    }
    // Takes the first element of the attribute. The fallback applies when the attribute is absent;
    // an attribute with an empty array gives 0.
    std::int64_t intOf(int id, std::int64_t fallback = 0) const
    {
        const Attr* a = find(id);
        return a ? a->value.i() : fallback;
    }

    // Reads one embedded data block and moves pos_ behind it. An empty result means that a fatal
    // error has been recorded and the caller should just return. The span is a view into the
    // input, so it must be copied to outlive it.
    std::optional<std::span<const std::uint8_t>> readData()
    {
        std::size_t at = pos_;
        while (pos_ < in_.size() &&
               (in_[pos_] == 0x20 || in_[pos_] == 0x00 || (in_[pos_] >= 0x09 && in_[pos_] <= 0x0D)))
            ++pos_;
        if (!have(1) || (in_[pos_] != 0xFA && in_[pos_] != 0xFB)) {
            fatal(at, "embedded", "operator expects embedded data");
            return std::nullopt;
        }
        std::uint32_t length = 0;
        // 0xFB has a one-byte length and 0xFA a four-byte length, low byte first: FB 03 and FA 03
        // 00 00 00 both announce three bytes. The have() counts include the tag itself.
        if (in_[pos_] == 0xFB) {
            if (!have(2)) {
                fatal(at, "truncated", "data length runs past the end");
                return std::nullopt;
            }
            length = in_[pos_ + 1];
            pos_ += 2;
        } else {
            if (!have(5)) {
                fatal(at, "truncated", "data length runs past the end");
                return std::nullopt;
            }
            length = std::uint32_t{in_[pos_ + 1]} | std::uint32_t{in_[pos_ + 2]} << 8 |
                     std::uint32_t{in_[pos_ + 3]} << 16 | std::uint32_t{in_[pos_ + 4]} << 24;
            pos_ += 5;
        }
        if (!have(length)) {
            fatal(at, "embedded", "embedded data of " + std::to_string(length) + " bytes runs past the end");
            return std::nullopt;
        }
        auto data = in_.subspan(pos_, length);
        pos_ += length;
        line("  data[" + std::to_string(length) + "] " + bytesText(data));
        return data;
    }

    // ---- operators ----

    void readOperator()
    {
        std::size_t at = pos_;
        std::uint8_t code = in_[pos_++];
        if (loose_) {
            error(loose_->offset, "attribute", "value without an attribute id");
            loose_.reset();
        }
        const auto& table = operators();
        auto it = table.find(code);
        if (it == table.end()) {
            line(hex(code));
            // Fatal, because for an unknown operator there is no telling whether data follows it.
            fatal(at, "operator", "undefined operator " + hex(code));
            return;
        }
        const OpSpec& spec = it->second;
        line(spec.name);
        if (spec.minClass > class_)
            warn(at, "class", std::string(spec.name) + " belongs to a later protocol class");
        checkForms(at, spec);
        if (opt_.nesting)
            checkContext(at, code, spec);
        operate(at, code, spec);
        attrs_.clear();
    }

    // Accepts the operator if one form fits without a problem; otherwise it reports the form that
    // comes closest. LinePath with just NumberOfPoints misses EndPoint and has an extra attribute
    // under the first form, but misses only PointType under the second, so the message is "missing
    // PointType".
    void checkForms(std::size_t at, const OpSpec& spec)
    {
        std::string best;
        std::size_t bestProblems = SIZE_MAX;
        for (const Form& f : spec.forms) {
            std::string problems;
            std::size_t n = 0;
            for (int id : f.required)
                if (!find(id)) {
                    problems +=
                        std::string(problems.empty() ? "" : "; ") + "missing " + attributes().at(id).name;
                    ++n;
                }
            for (const Attr& a : attrs_)
                if (std::find(f.required.begin(), f.required.end(), a.id) == f.required.end() &&
                    std::find(f.optional.begin(), f.optional.end(), a.id) == f.optional.end()) {
                    problems += std::string(problems.empty() ? "" : "; ") + attributes().at(a.id).name +
                                " not allowed";
                    ++n;
                }
            if (n == 0)
                return;
            // Strictly fewer, so on a tie the form listed first in the table is the one reported.
            if (n < bestProblems) {
                bestProblems = n;
                best = problems;
            }
        }
        error(at, ruleFor(best), std::string(spec.name) + ": " + best);
    }
    static std::string ruleFor(const std::string& text)
    {
        // checkForms writes missing attributes ahead of surplus ones. Looking at the start of the
        // text is therefore enough to tell whether a required attribute is absent.
        return text.rfind("missing", 0) == 0 ? "missing" : "attribute";
    }

    void checkContext(std::size_t at, std::uint8_t code, const OpSpec& spec)
    {
        // Inside a Begin/End block only its own operators may come.
        if (block_ != Block::None) {
            // Needs an entry for each Block other than None, because the lookup uses at(). A new
            // kind of sequence has to be added here and to the inner table below.
            static const std::map<Block, std::vector<int>> allowed = {
                {Block::Image, {0xB1, 0xB2}}, {Block::RastPattern, {0xB4, 0xB5}},
                {Block::Scan, {0xB9, 0xB8}},  {Block::FontHeader, {0x50, 0x51}},
                {Block::Char, {0x53, 0x54}},  {Block::Stream, {0x5C, 0x5D}},
            };
            const auto& ok = allowed.at(block_);
            if (std::find(ok.begin(), ok.end(), code) == ok.end()) {
                error(at, "sequence",
                      std::string(spec.name) + " inside an open " + blockName(block_) +
                          " sequence begun at " + std::to_string(blockOffset_));
                // Treats the sequence as ended, so a forgotten End operator is reported once and
                // not again for each operator after it.
                block_ = Block::None;
            }
        } else {
            // The reverse question: with no sequence open, a Read or End operator has nothing to
            // belong to. Begin operators are not listed, since they may come here.
            static const std::map<int, Block> inner = {
                {0xB1, Block::Image},       {0xB2, Block::Image},      {0xB4, Block::RastPattern},
                {0xB5, Block::RastPattern}, {0xB9, Block::Scan},       {0xB8, Block::Scan},
                {0x50, Block::FontHeader},  {0x51, Block::FontHeader}, {0x53, Block::Char},
                {0x54, Block::Char},        {0x5C, Block::Stream},     {0x5D, Block::Stream}};
            auto it = inner.find(code);
            if (it != inner.end())
                error(at, "sequence",
                      std::string(spec.name) + " outside a " + blockName(it->second) + " sequence");
        }
        // The wording follows from the phase the parser is in, not from the phases the operator
        // would need.
        if (!(spec.phases & phase_)) {
            std::string where = phase_ == Outside   ? "outside a session"
                                : phase_ == Session ? "outside a data source"
                                : phase_ == Source  ? "outside a page"
                                                    : "inside a page";
            error(at, "nesting", std::string(spec.name) + " " + where);
        }
    }

    std::string fontName(int id = 0xA8) const
    {
        const Attr* a = find(id);
        return a ? a->value.text() : std::string();
    }

    // Returns null for a name not defined so far. The pointer goes into r_.fonts and stays good
    // until the next BeginFontHeader adds an element.
    Font* fontNamed(const std::string& name)
    {
        auto it = fontIndex_.find(name);
        return it == fontIndex_.end() ? nullptr : &r_.fonts[it->second];
    }

    // Applies the effect of an operator: phase changes, block changes, embedded data and checks
    // across attributes. It runs even after checkForms or checkContext found an error, so the
    // phase follows what the stream says and one misplaced operator does not upset the rest.
    void operate(std::size_t at, std::uint8_t code, const OpSpec& spec)
    {
        switch (code) {
        case 0x41:
            phase_ = Session;
            break;
        case 0x42:
            phase_ = Outside;
            break;
        case 0x48:
            // The binding character has already fixed the byte order as low byte first, so the
            // attribute has to agree with it: 1 is accepted, while another value is an error.
            if (!find(0x82))
                warn(at, "deviation", "OpenDataSource without DataOrg");
            else if (intOf(0x82) != 1)
                error(at, "range", "DataOrg must announce low byte first for this binding");
            phase_ = Source;
            break;
        case 0x49:
            phase_ = Session;
            break;
        case 0x43: {
            bool size = find(0x25) != nullptr;
            bool custom = find(0x2F) != nullptr;
            if (size && custom)
                error(at, "attribute", "BeginPage with both MediaSize and CustomMediaSize");
            if (!size && !custom)
                warn(at, "deviation", "BeginPage without a media size");
            if (custom && !find(0x30))
                error(at, "missing", "CustomMediaSize without CustomMediaSizeUnits");
            // Omitted on a later page: a consumer may read "default" where "same" was meant.
            for (int id : {0x26, 0x27}) {
                // Tracks MediaSource and MediaType separately across pages. A first page without
                // them gives no warning; a page that lacks one after an earlier page had it does.
                if (find(id))
                    earlierPageHad_[id] = true;
                else if (earlierPageHad_[id])
                    warn(at, "deviation",
                         std::string(attributes().at(id).name) + " omitted after a page that set it");
            }
            phase_ = InPage;
            // Each page starts its own count of graphics states, so an unbalanced PushGS on one
            // page is not held against the next.
            gsDepth_ = 0;
            ++r_.pages;
            break;
        }
        case 0x44:
            if (find(0x26))
                warn(at, "deviation", "MediaSource on EndPage");
            if (gsDepth_ != 0)
                warn(at, "nesting", "PushGS without PopGS at EndPage");
            phase_ = Source;
            break;
        case 0x61:
            ++gsDepth_;
            break;
        case 0x60:
            if (opt_.nesting && gsDepth_ == 0)
                error(at, "nesting", "PopGS without PushGS");
            // Held at zero, so that a surplus PopGS does not cancel out a later PushGS in the
            // count.
            gsDepth_ = std::max(0, gsDepth_ - 1);
            break;
        case 0x6A:
            // Two of the three SetColorSpace forms have no ColorSpace attribute; for them the
            // current value stays.
            colorSpace_ = static_cast<int>(intOf(0x03, colorSpace_));
            // The two negations turn the pointers into truth values, so this is true when exactly
            // one of the two attributes is present.
            if (!find(0x02) != !find(0x06))
                error(at, "missing", "PaletteDepth and PaletteData go together");
            else if (const Attr* p = find(0x06)) {
                std::size_t comps = colorSpace_ == 2 ? 3 : 1;
                std::int64_t depth = intOf(0x02);
                // Depths of 1, 4 and 8 bits allow 2, 16 and 256 entries. In color space 2 with
                // depth 1, 48 values make 16 entries and pass, 50 do not divide by 3, and 51 make
                // 17 entries and are too many. A shorter palette passes.
                std::size_t entries = std::size_t{1} << (depth == 0 ? 1 : depth == 1 ? 4 : 8);
                if (p->value.v.size() % comps != 0 || p->value.v.size() / comps > entries)
                    error(at, "attribute", "PaletteData does not hold whole entries of the color space");
            }
            break;
        case 0x63:
        case 0x79:
            if (const Attr* c = find(0x0B); c && c->value.v.size() != 3 && c->value.v.size() != 1)
                error(at, "attribute", "RGBColor needs 3 components");
            break;
        case 0xA8:
        case 0xA9:
            for (int id : {0xAF, 0xB0})
                if (const Attr* a = find(id);
                    a && find(0xAB) && a->value.v.size() != find(0xAB)->value.v.size())
                    error(at, "attribute",
                          std::string(attributes().at(id).name) + " count differs from TextData count");
            break;
        case 0x6F: {
            std::string name = fontName();
            Font* f = fontNamed(name);
            bool resident = std::find(opt_.residentFonts.begin(), opt_.residentFonts.end(), name) !=
                            opt_.residentFonts.end();
            if (f && f->removed && !resident)
                error(at, "font", "SetFont names removed font \"" + name + "\"");
            else if (!f && !resident) {
                // How strict this is depends on the options. Without a list of resident fonts an
                // unknown name may well be in the printer, so it is a warning; with a list, a name
                // neither downloaded nor listed is an error.
                if (opt_.residentFonts.empty())
                    warn(at, "font", "SetFont names \"" + name + "\", not downloaded in this stream");
                else
                    error(at, "font", "SetFont names unknown font \"" + name + "\"");
            }
            break;
        }
        case 0x4F: {
            std::string name = fontName();
            if (Font* f = fontNamed(name); f && !f->removed)
                error(at, "font", "font \"" + name + "\" defined twice");
            // Must run before the push_back, because the size at this moment is the index of the
            // new element.
            fontIndex_[name] = r_.fonts.size();
            r_.fonts.push_back(Font{name, {}, 0, 0, false, {}});
            r_.fonts.back().removed = true; // usable only once its header is complete
            open(at, Block::FontHeader);
            break;
        }
        case 0x50:
            fontHeaderBlock(at);
            break;
        case 0x51:
            // Has to come before close(), as endFontHeader works only while the font header block
            // is still open.
            endFontHeader(at);
            close();
            break;
        case 0x52: {
            std::string name = fontName();
            Font* f = fontNamed(name);
            if (opt_.nesting && (!f || f->removed))
                error(at, "font", "BeginChar for a font not downloaded: \"" + name + "\"");
            charFont_ = name;
            open(at, Block::Char);
            break;
        }
        case 0x53:
            readChar(at);
            break;
        case 0x54:
            close();
            break;
        case 0x55: {
            Font* f = fontNamed(fontName());
            // A font whose header was begun but not completed is marked removed too, so it gets
            // the same warning as an unknown one.
            if (!f || f->removed)
                warn(at, "font", "RemoveFont of a font not downloaded");
            else
                f->removed = true;
            break;
        }
        case 0x5B:
            open(at, Block::Stream);
            break;
        case 0x5C:
            if (auto d = readData(); d && d->size() != static_cast<std::size_t>(intOf(0x8C)))
                error(at, "embedded", "stream data length differs from StreamDataLength");
            break;
        case 0x5D:
            close();
            break;
        case 0x6D:
            // With DeviceMatrix the printer's own matrix is used and no data follows. In the other
            // form the matrix arrives as embedded data, which has to be read here to keep the
            // parser in step.
            if (!find(0x21) && !stopped_)
                readData();
            break;
        case 0x93:
        case 0x95:
        case 0x9B:
        case 0x9D:
            // The single-segment form has its points in attributes and no data behind it. It is
            // therefore not recorded in r_.paths, which holds point lists.
            if (find(0x4D))
                pointList(at, code);
            break;
        case 0xB0:
        case 0xB3:
            beginImage(at, code == 0xB3);
            break;
        case 0xB1:
        case 0xB4:
            readImage(at);
            break;
        case 0xB2:
        case 0xB5:
            endImage(at);
            break;
        case 0xB6:
            open(at, Block::Scan);
            break;
        case 0xB8:
            close();
            break;
        case 0xB9:
            scanLines(at);
            break;
        case 0x46:
            // Without VUDataLength nothing is read, and parsing goes on with the next token.
            if (const Attr* n = find(0x92))
                vendorData(at, static_cast<std::uint32_t>(n->value.i()));
            break;
        default:
            break;
        }
        (void)spec;
    }

    void open(std::size_t at, Block b)
    {
        if (opt_.nesting && block_ != Block::None)
            error(at, "sequence",
                  std::string("a ") + blockName(b) + " sequence inside an open " + blockName(block_));
        block_ = b;
        blockOffset_ = at;
    }
    void close() { block_ = Block::None; }

    // ---- fonts ----

    void fontHeaderBlock(std::size_t at)
    {
        auto d = readData();
        if (!d)
            return;
        if (d->size() != static_cast<std::size_t>(intOf(0xA7)))
            error(at, "embedded",
                  "font header block of " + std::to_string(d->size()) + " bytes, FontHeaderLength " +
                      std::to_string(intOf(0xA7)));
        // A header may arrive in several blocks, and a segment may straddle two of them. The
        // blocks are just joined here, and the structure is checked once the font header ends. The
        // last font is the one being built, since fonts are added by BeginFontHeader alone.
        if (block_ == Block::FontHeader && !r_.fonts.empty())
            r_.fonts.back().header.insert(r_.fonts.back().header.end(), d->begin(), d->end());
    }

    // Checks the collected header: eight fixed bytes, then a chain of segments with a two-byte id,
    // a four-byte size and the data, in big-endian order unlike the surrounding stream. An early
    // return leaves the font marked removed, so a later SetFont or BeginChar reports it as
    // unusable.
    void endFontHeader(std::size_t at)
    {
        if (block_ != Block::FontHeader || r_.fonts.empty())
            return;
        Font& f = r_.fonts.back();
        std::span<const std::uint8_t> h = f.header;
        if (h.size() < 8) {
            error(at, "font", "font header shorter than 8 bytes");
            return;
        }
        if (h[0] != 0)
            error(at, "font", "font header format " + std::to_string(h[0]) + ", expected 0");
        if (h[1] > 3)
            error(at, "font", "font orientation " + std::to_string(h[1]) + " outside 0..3");
        f.scaling = h[4];
        f.numChars = be16(h, 6);
        if (f.scaling != 1 && f.scaling != 254)
            error(at, "font", "font scaling " + std::to_string(f.scaling) + ", expected 1 or 254");
        line("  font \"" + f.name + "\" scaling " + std::to_string(f.scaling) + " chars " +
             std::to_string(f.numChars));
        bool sawNull = false, sawBR = false, sawGT = false;
        std::size_t p = 8;
        // p stays within h, so the subtractions below cannot wrap. A segment 42 52 00 00 00 04 at
        // offset 8 moves p to 14 and, after its four data bytes, to 18, where the next segment
        // begins.
        while (p < h.size()) {
            if (h.size() - p < 6) {
                error(at, "font", "font segment header runs past the header");
                return;
            }
            std::uint16_t sig = be16(h, p);
            std::uint32_t size = be32(h, p + 2);
            p += 6;
            if (h.size() - p < size) {
                error(at, "font", "font segment " + hex(sig, 4) + " runs past the header");
                return;
            }
            auto seg = h.subspan(p, size);
            p += size;
            if (sig == 0xFFFF) {
                sawNull = true;
                if (size != 0)
                    error(at, "font", "NULL segment with data");
                if (p != h.size())
                    error(at, "font", "bytes after the NULL segment");
                break;
            }
            if (sig == 0x4252) { // BR
                sawBR = true;
                if (size != 4)
                    error(at, "font", "BR segment of " + std::to_string(size) + " bytes, expected 4");
            } else if (sig == 0x4754) { // GT
                sawGT = true;
                checkSfnt(at, seg);
            }
        }
        if (!sawNull)
            error(at, "font", "segment chain does not end with a NULL segment");
        if (f.scaling == 254 && !sawBR)
            error(at, "font", "bitmap font without BR segment");
        if (f.scaling == 1 && !sawGT)
            error(at, "font", "TrueType font without GT segment");
        // Reached when the chain could be walked to its end. From here on the font counts as
        // defined, even if single fields were reported as wrong.
        f.removed = false;
    }

    void checkSfnt(std::size_t at, std::span<const std::uint8_t> s)
    {
        if (s.size() < 12) {
            error(at, "font", "GT segment shorter than an offset table");
            return;
        }
        std::uint32_t version = be32(s, 0);
        if (version != 0x00010000 && version != 0x74727565)
            error(at, "font", "GT offset table version " + hex(version, 8));
        std::uint16_t n = be16(s, 4);
        std::uint16_t log2 = 0;
        // Finds the largest power of two not above the table count. For 10 tables log2 is 3, the
        // search range is 16 * 8 = 128 and the remaining field must be 160 - 128 = 32.
        while ((2u << log2) <= n)
            ++log2;
        std::uint16_t searchRange = n ? static_cast<std::uint16_t>(16u << log2) : 0;
        if (n && (be16(s, 6) != searchRange || be16(s, 8) != log2 ||
                  be16(s, 10) != static_cast<std::uint16_t>(n * 16 - searchRange)))
            error(at, "font", "GT offset table search fields do not match its table count");
        if (s.size() < 12 + 16u * n) {
            error(at, "font", "GT table directory runs past the segment");
            return;
        }
        for (std::uint16_t k = 0; k < n; ++k) {
            std::size_t e = 12 + 16u * k;
            std::uint32_t offset = be32(s, e + 8), length = be32(s, e + 12);
            // Directories are sorted by tag (readers search them) and tables start on 4 bytes.
            if (k > 0 && be32(s, e) <= be32(s, e - 16))
                error(at, "font", "GT table directory not in ascending tag order");
            if (length != 0 && offset % 4 != 0)
                error(at, "font", "GT table at offset " + std::to_string(offset) + " not on a 4-byte boundary");
            // The offset is tested first, so the subtraction cannot wrap, and offset plus length
            // is not formed, since it could overflow 32 bits. Empty tables are exempt because
            // their offset is not used.
            if (length != 0 && (offset > s.size() || s.size() - offset < length))
                error(at, "font",
                      "GT table " +
                          std::string(s.begin() + static_cast<std::ptrdiff_t>(e),
                                      s.begin() + static_cast<std::ptrdiff_t>(e + 4)) +
                          " lies outside the segment");
        }
    }

    void readChar(std::size_t at)
    {
        auto d = readData();
        if (!d)
            return;
        if (d->size() != static_cast<std::size_t>(intOf(0xA3)))
            error(at, "embedded",
                  "character data of " + std::to_string(d->size()) + " bytes, CharDataSize " +
                      std::to_string(intOf(0xA3)));
        // May be null for an unknown font. The record is then still checked by itself, but not
        // against the kind of font, and it is not stored.
        Font* f = fontNamed(charFont_);
        std::span<const std::uint8_t> c = *d;
        if (c.size() < 2) {
            error(at, "font", "character record shorter than its format and class");
            return;
        }
        if (c[0] == 0) {
            if (f && f->scaling != 254)
                error(at, "font", "bitmap character in a font that is not a bitmap font");
            if (c[1] != 0)
                error(at, "font", "bitmap character class " + std::to_string(c[1]) + ", expected 0");
            if (c.size() < 10) {
                error(at, "font", "bitmap character header shorter than 10 bytes");
                return;
            }
            std::size_t w = be16(c, 6), h = be16(c, 8);
            // Rows are padded to whole bytes: a 12 by 10 bitmap has 2 bytes per row, so 20 data
            // bytes behind the 10-byte header make a record of 30.
            std::size_t want = 10 + (w + 7) / 8 * h;
            if (c.size() != want)
                error(at, "font",
                      "bitmap character " + std::to_string(w) + "x" + std::to_string(h) + " has " +
                          std::to_string(c.size() - 10) + " data bytes, rows of " +
                          std::to_string((w + 7) / 8) + " bytes need " + std::to_string(want - 10));
        } else if (c[0] == 1) {
            if (f && f->scaling != 1)
                error(at, "font", "TrueType character in a font that is not a TrueType font");
            // Smallest record for classes 0, 1 and 2, in step with the header sizes in parseChar.
            // The class is tested before it is used as an index.
            static const std::size_t minimum[] = {6, 10, 12};
            if (c[1] > 2) {
                error(at, "font", "TrueType character class " + std::to_string(c[1]) + " outside 0..2");
                return;
            }
            if (c.size() < minimum[c[1]]) {
                error(at, "font", "TrueType character header too short for its class");
                return;
            }
            // The size field counts itself and what follows, but not the two bytes for format and
            // class: a record of 30 bytes must say 28.
            if (be16(c, 2) != c.size() - 2)
                error(at, "font",
                      "TrueType character size field " + std::to_string(be16(c, 2)) + ", record holds " +
                          std::to_string(c.size() - 2));
        } else {
            error(at, "font", "character format " + std::to_string(c[0]) + " is neither bitmap nor TrueType");
        }
        if (f)
            f->chars.push_back({static_cast<std::uint16_t>(intOf(0xA2)), {c.begin(), c.end()}});
    }

    // ---- images ----

    void beginImage(std::size_t at, bool pattern)
    {
        if (!pattern && !find(0x67) && !find(0x66))
            error(at, "missing", "BeginImage needs DestinationSize or DestinationBox");
        Image img;
        img.pattern = pattern;
        img.colorMapping = static_cast<std::uint8_t>(intOf(0x64));
        img.colorDepth = static_cast<std::uint8_t>(intOf(0x62));
        img.width = static_cast<std::uint32_t>(intOf(0x6C));
        img.height = static_cast<std::uint32_t>(intOf(0x6B));
        // Bits per pixel. Direct color in color space 2 takes three components; an indexed image
        // needs a single value per pixel whatever the color space. A row 10 pixels wide is 2 bytes
        // at 1 bit and 30 bytes at 24 bits. The 64-bit type keeps width times bits from
        // overflowing.
        std::uint64_t bits = img.colorDepth == 0 ? 1 : img.colorDepth == 1 ? 4 : 8;
        if (img.colorMapping == 0 && colorSpace_ == 2)
            bits *= 3;
        img.rowBytes = static_cast<std::uint32_t>((img.width * bits + 7) / 8);
        r_.images.push_back(std::move(img));
        imageLines_ = 0;
        open(at, pattern ? Block::RastPattern : Block::Image);
    }

    void readImage(std::size_t at)
    {
        // The data is read before anything else is decided, so that pos_ is behind it on each
        // later return.
        auto d = readData();
        if (!d)
            return;
        if (block_ != Block::Image && block_ != Block::RastPattern)
            return; // a fragment: no image to measure against
        Image& img = r_.images.back();
        std::uint32_t start = static_cast<std::uint32_t>(intOf(0x6D));
        std::uint32_t height = static_cast<std::uint32_t>(intOf(0x63));
        if (start != imageLines_)
            error(at, "sequence",
                  "StartLine " + std::to_string(start) + ", expected " + std::to_string(imageLines_));
        // Counted before decoding, so blocks in a compression not decoded here still add to the
        // coverage that endImage checks. After a wrong StartLine the count goes on from the
        // heights, not from the stated line.
        imageLines_ += height;
        if (imageLines_ > img.height)
            error(at, "sequence", "image blocks exceed SourceHeight");
        const std::int64_t padMultiple = intOf(0x6E, 4);
        // The range is checked here as well because readAttributeId merely reports a bad value and
        // keeps it, and a zero would be a division by zero below.
        if (padMultiple < 1 || padMultiple > 4) {
            error(at, "range", "PadBytesMultiple " + std::to_string(padMultiple) + " outside 1-4");
            return;
        }
        const std::uint64_t pad = static_cast<std::uint64_t>(padMultiple);
        // Rounds the row up to the padding multiple, which is 4 when the attribute is absent. A
        // row of 30 bytes becomes 32, so a block of 8 rows must decode to 256 bytes.
        std::uint64_t padded = (img.rowBytes + pad - 1) / pad * pad;
        std::uint64_t want = padded * height;
        std::vector<std::uint8_t> raw;
        std::int64_t mode = intOf(0x65);
        if (mode == 0) {
            raw.assign(d->begin(), d->end());
        } else if (mode == 1) {
            auto un = unpackBits(*d);
            if (!un) {
                error(at, "embedded", "run-length data ends inside a packet");
                return;
            }
            raw = std::move(*un);
        } else {
            return; // other compressions are not decoded here
        }
        // The size has to match exactly before the rows are cut, as the iterators below rely on
        // raw holding height full rows. On a mismatch no row of the block is kept.
        if (raw.size() != want) {
            error(at, "embedded",
                  "image block decodes to " + std::to_string(raw.size()) + " bytes, " +
                      std::to_string(height) + " rows of " + std::to_string(padded) + " need " +
                      std::to_string(want));
            return;
        }
        // Steps by the padded length but copies rowBytes, so the stored rows are free of padding.
        for (std::uint32_t k = 0; k < height; ++k)
            img.rows.emplace_back(raw.begin() + static_cast<std::ptrdiff_t>(k * padded),
                                  raw.begin() + static_cast<std::ptrdiff_t>(k * padded + img.rowBytes));
    }

    void endImage(std::size_t at)
    {
        if ((block_ == Block::Image || block_ == Block::RastPattern) &&
            imageLines_ != r_.images.back().height)
            error(at, "sequence",
                  "image blocks cover " + std::to_string(imageLines_) + " of " +
                      std::to_string(r_.images.back().height) + " lines");
        close();
    }

    // ---- paths and scan lines ----

    void pointList(std::size_t at, std::uint8_t code)
    {
        auto d = readData();
        if (!d)
            return;
        std::size_t n = static_cast<std::size_t>(intOf(0x4D));
        int type = static_cast<int>(intOf(0x50));
        // Bytes per point: types 0 and 1 use one byte per coordinate, 2 and 3 use two. Three
        // points of type 3 therefore need 12 bytes.
        std::size_t size = type < 2 ? 2 : 4;
        if (d->size() != n * size) {
            error(at, "embedded",
                  "point data of " + std::to_string(d->size()) + " bytes, " + std::to_string(n) +
                      " points need " + std::to_string(n * size));
            return;
        }
        if ((code == 0x93 || code == 0x95) && n % 3 != 0)
            error(at, "attribute", "Bezier point count is not a multiple of 3");
        // The operator code is stored with the points because they are kept as written. Points of
        // the relative operators are not made absolute, and a reader needs the code to tell them
        // apart.
        PointList list{code, static_cast<std::uint8_t>(type), {}};
        auto value = [&](std::size_t p) -> std::int32_t {
            switch (type) {
            case 0:
                return (*d)[p];
            case 1:
                // The cast gives the byte its sign: 0xFE becomes -2, whereas type 0 reads it as
                // 254.
                return static_cast<std::int8_t>((*d)[p]);
            case 2:
                return (*d)[p] | (*d)[p + 1] << 8;
            default:
                return static_cast<std::int16_t>((*d)[p] | (*d)[p + 1] << 8);
            }
        };
        std::size_t half = size / 2;
        for (std::size_t k = 0; k < n; ++k)
            list.points.push_back({value(k * size), value(k * size + half)});
        r_.paths.push_back(std::move(list));
    }

    // ScanLineRel data as this stream lays it out: one leading byte, then per
    // line x start, y, pair count (uint16 each), the pair type (0 and 1 one
    // byte per value, 2 and 3 two bytes) and the pairs.
    void scanLines(std::size_t at)
    {
        auto d = readData();
        if (!d)
            return;
        std::span<const std::uint8_t> s = *d;
        std::size_t lines = static_cast<std::size_t>(intOf(0x73, 1));
        // Starts behind the leading byte. The empty case is turned away next, since otherwise
        // s.size() - p would wrap around to a huge number.
        std::size_t p = 1;
        if (s.empty()) {
            error(at, "embedded", "empty scan line data");
            return;
        }
        auto le16 = [&](std::size_t q) { return static_cast<std::uint16_t>(s[q] | s[q + 1] << 8); };
        for (std::size_t k = 0; k < lines; ++k) {
            // Seven bytes make up the head of a line: x start, y and pair count at two bytes each,
            // and the pair type. With 2 pairs of type 0 one line takes 1 + 7 + 4 = 12 bytes,
            // counting the leading byte.
            if (s.size() - p < 7) {
                error(at, "embedded", "scan line head runs past the data");
                return;
            }
            ScanLine sl{le16(p), le16(p + 2), {}};
            std::size_t pairs = le16(p + 4);
            std::uint8_t type = s[p + 6];
            p += 7;
            if (type > 3) {
                error(at, "embedded", "scan line pair type " + std::to_string(type));
                return;
            }
            std::size_t width = type < 2 ? 1 : 2;
            if (s.size() - p < pairs * 2 * width) {
                error(at, "embedded", "scan line pairs run past the data");
                return;
            }
            for (std::size_t q = 0; q < pairs * 2; ++q)
                sl.pairs.push_back(width == 1 ? s[p + q] : le16(p + 2 * q));
            p += pairs * 2 * width;
            r_.scanLines.push_back(std::move(sl));
        }
        if (p != s.size())
            error(at, "embedded",
                  "scan line data of " + std::to_string(s.size()) + " bytes, lines use " + std::to_string(p));
    }

    void vendorData(std::size_t at, std::uint32_t length)
    {
        // The payload may come as embedded data or as raw bytes right after
        // the operator; either way it must hold VUDataLength bytes.
        if (have(1) && (in_[pos_] == 0xFA || in_[pos_] == 0xFB)) {
            if (auto d = readData(); d && d->size() != length)
                error(at, "embedded", "vendor data length differs from VUDataLength");
            return;
        }
        // Raw bytes have no length of their own, so VUDataLength alone says where the next token
        // starts. Running past the end is therefore fatal, while a differing length on embedded
        // data is an ordinary error.
        if (!have(length)) {
            fatal(at, "embedded", "vendor data runs past the end");
            return;
        }
        line("  raw[" + std::to_string(length) + "] " + bytesText(in_.subspan(pos_, length)));
        pos_ += length;
    }

    void finish()
    {
        if (stopped_)
            return;
        // Looks for what is left over when the input ends: a value without an id, an open
        // sequence, an open page or session. The last is asked of framed input only, so a bare
        // stream may stop inside a page. With nesting checks off, just the value is looked at.
        if (loose_)
            error(loose_->offset, "attribute", "value without an attribute id at the end");
        if (!opt_.nesting)
            return;
        if (block_ != Block::None)
            error(pos_, "sequence", std::string("stream ends inside a ") + blockName(block_) + " sequence");
        if (opt_.framed && phase_ != Outside)
            error(pos_, "nesting",
                  phase_ == InPage ? "stream ends inside a page" : "stream ends inside a session");
    }
};

} // namespace

std::string Report::summary() const
{
    std::ostringstream os;
    for (const Issue& i : errors)
        os << "error " << i.rule << " @" << i.offset << ": " << i.message << "\n";
    for (const Issue& i : warnings)
        os << "warning " << i.rule << " @" << i.offset << ": " << i.message << "\n";
    return os.str();
}

bool Report::hasError(const std::string& rule, std::size_t offset) const
{
    // The offset must match exactly. It is the byte position handed to error(), which may be a
    // value's tag, an operator or the parser's current position, depending on the finding.
    return std::any_of(errors.begin(), errors.end(),
                       [&](const Issue& i) { return i.rule == rule && i.offset == offset; });
}
bool Report::hasError(const std::string& rule) const
{
    return std::any_of(errors.begin(), errors.end(), [&](const Issue& i) { return i.rule == rule; });
}
bool Report::hasWarning(const std::string& rule) const
{
    return std::any_of(warnings.begin(), warnings.end(), [&](const Issue& i) { return i.rule == rule; });
}

CharInfo parseChar(const Glyph& glyph)
{
    CharInfo ch;
    std::span<const std::uint8_t> c = glyph.data;
    // Takes the record apart by the same layout that readChar checks, with big-endian fields. A
    // record that is too short, or of another format or class, returns without the valid flag
    // being set here.
    if (c.size() >= 10 && c[0] == 0) {
        ch.valid = true;
        ch.bitmap = true;
        ch.left = static_cast<std::int16_t>(be16(c, 2));
        ch.top = static_cast<std::int16_t>(be16(c, 4));
        ch.width = be16(c, 6);
        ch.height = be16(c, 8);
        // A subspan of glyph.data; no bytes are copied at this point.
        ch.data = c.subspan(10);
    } else if (c.size() >= 4 && c[0] == 1) {
        // Class 0: size, glyph id; class 1 adds lsb and advance; class 2 also tsb.
        const std::size_t header = c[1] == 0 ? 6 : c[1] == 1 ? 10 : c[1] == 2 ? 12 : 0;
        if (header == 0 || c.size() < header)
            return ch;
        ch.valid = true;
        if (c[1] >= 1) {
            ch.leftSideBearing = static_cast<std::int16_t>(be16(c, 4));
            ch.advance = be16(c, 6);
        }
        if (c[1] == 2)
            ch.topSideBearing = static_cast<std::int16_t>(be16(c, 8));
        // The glyph id is the last field of the header in each class, so its place moves with the
        // header size: offset 4, 8 or 10.
        ch.glyphIndex = be16(c, header - 2);
        ch.data = c.subspan(header);
    }
    return ch;
}

namespace {

std::map<std::string, std::vector<std::uint8_t>> directoryTables(std::span<const std::uint8_t> s)
{
    std::map<std::string, std::vector<std::uint8_t>> tables;
    if (s.size() < 12)
        return tables;
    const std::uint16_t n = be16(s, 4);
    // Stops at the first directory entry that does not fit. Unlike checkSfnt this reports nothing:
    // a table lying outside the bytes is left out of the result, and an empty table appears with
    // no content.
    for (std::uint16_t k = 0; k < n && 12 + 16u * (k + 1u) <= s.size(); ++k) {
        const std::size_t e = 12 + 16u * k;
        const std::uint32_t offset = be32(s, e + 8), length = be32(s, e + 12);
        std::string tag(s.begin() + static_cast<std::ptrdiff_t>(e), s.begin() + static_cast<std::ptrdiff_t>(e + 4));
        if (length == 0) {
            tables[tag] = {};
        } else if (offset <= s.size() && s.size() - offset >= length) {
            const auto first = s.begin() + static_cast<std::ptrdiff_t>(offset);
            tables[tag] = std::vector<std::uint8_t>(first, first + static_cast<std::ptrdiff_t>(length));
        }
    }
    return tables;
}

} // namespace

std::map<std::string, std::vector<std::uint8_t>> gtTables(const Font& font)
{
    // Follows the same segment chain as endFontHeader, starting behind the eight fixed bytes, and
    // returns the tables of the first GT segment. The result is empty if the chain ends or breaks
    // off before one is found, as with a bitmap font.
    std::span<const std::uint8_t> h = font.header;
    std::size_t p = 8;
    while (h.size() >= p + 6) {
        const std::uint16_t sig = be16(h, p);
        const std::uint32_t size = be32(h, p + 2);
        p += 6;
        if (h.size() - p < size || sig == 0xFFFF)
            break;
        if (sig == 0x4754)
            return directoryTables(h.subspan(p, size));
        p += size;
    }
    return {};
}

std::map<std::string, std::vector<std::uint8_t>> sfntTables(std::span<const std::uint8_t> file)
{
    // A font file starts with its offset table, so the file can be read just like the content of a
    // GT segment.
    return directoryTables(file);
}

std::vector<std::vector<std::uint8_t>> sfntGlyphs(std::span<const std::uint8_t> file)
{
    const auto t = directoryTables(file);
    std::vector<std::vector<std::uint8_t>> glyphs;
    const auto head = t.find("head"), loca = t.find("loca"), glyf = t.find("glyf"), maxp = t.find("maxp");
    // Without these four tables the glyphs cannot be located. The minimum sizes cover the two
    // fields read next, at offset 50 of head and offset 4 of maxp.
    if (head == t.end() || loca == t.end() || glyf == t.end() || maxp == t.end() || head->second.size() < 54 ||
        maxp->second.size() < 6)
        return glyphs;
    const bool longOffsets = be16(head->second, 50) != 0;
    const std::uint16_t count = be16(maxp->second, 4);
    const auto& l = loca->second;
    const auto& g = glyf->second;
    const auto offsetAt = [&](std::size_t i) -> std::size_t {
        // The short format stores half the real offset in two bytes, the long one the full offset
        // in four. Short entries 0, 10, 10 place glyph 0 at bytes 0 to 20 and make glyph 1 empty.
        return longOffsets ? be32(l, 4 * i) : std::size_t{be16(l, 2 * i)} * 2;
    };
    // There is one offset more than there are glyphs, because the end of a glyph is the start of
    // the next one.
    if (l.size() < (longOffsets ? 4u : 2u) * (count + 1u))
        return glyphs;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t a = offsetAt(i), b = offsetAt(i + 1);
        // An unusable range still adds an empty element, so that the position in the result
        // remains the glyph id.
        if (a > b || b > g.size())
            glyphs.emplace_back();
        else
            glyphs.emplace_back(g.begin() + static_cast<std::ptrdiff_t>(a), g.begin() + static_cast<std::ptrdiff_t>(b));
    }
    return glyphs;
}

Report checkPclXl(std::span<const std::uint8_t> bytes, const Options& options)
{
    Report r;
    Parser(bytes, options, r).run();
    return r;
}

std::string dumpPclXl(std::span<const std::uint8_t> bytes)
{
    // Uses default options. The dump also contains the error lines, so a faulty stream can still
    // be dumped and compared.
    return checkPclXl(bytes).dump;
}

::testing::AssertionResult passesPclXlChecker(std::span<const std::uint8_t> bytes, const Options& options)
{
    Report r = checkPclXl(bytes, options);
    if (r.ok())
        return ::testing::AssertionSuccess();
    // The dump follows the summary so that a failed test shows where in the stream the errors
    // arose.
    return ::testing::AssertionFailure() << r.summary() << "dump:\n" << r.dump;
}

} // namespace drvtest::pclxl
