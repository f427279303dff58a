// The writer's methods for the operators of the main procset. Each writes
// its operands and the operator name; they answer 0 whatever the writes
// report, since a failing output shows through the owner's write error.

#include "PSLIB.h"
#include "RWByteOrder.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Gives the 32-bit token form of an operator name that the psWriteOperator family takes, so the
// names stay readable at each call.
constexpr std::uint32_t op(const char* name) noexcept
{
    return psToken(name);
}

} // namespace

std::int32_t PSLIB::psNewPath()
{
    psWriteOperatorLine(op("O"));
    return 0;
}

std::int32_t PSLIB::psClosePath()
{
    psWriteOperatorLine(op("N"));
    return 0;
}

std::int32_t PSLIB::psPaintPath()
{
    psWriteOperatorLine(op("P"));
    return 0;
}

std::int32_t PSLIB::psStrokePath()
{
    psWriteOperatorLine(op("PL"));
    return 0;
}

std::int32_t PSLIB::psMoveLine(std::int32_t x, std::int32_t y)
{
    psWriteInt(x);
    psWriteInt(y);
    psWriteOperatorLine(op("Q"));
    return 0;
}

// Writes the count, c and then M. No coordinates are written here, so count has to agree with the
// points the caller supplies by other calls.
std::int32_t PSLIB::psPolyLine(std::int32_t count)
{
    psWriteInt(count);
    psWriteOperator(op("c"));
    psWriteOperatorLine(op("M"));
    return 0;
}

std::int32_t PSLIB::psPolyBezier(std::int32_t count)
{
    psWriteInt(count);
    psWriteOperator(op("c"));
    psWriteOperatorLine(op("BZ"));
    return 0;
}

// The direction goes out first with its own operator a, then the two points, then the box. With
// direction 1, box 0 0 100 50 and points 100 25 and 50 0, the operands run 1 a 100 25 50 0 0 0 100
// 50 b A.
std::int32_t PSLIB::psArc(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                          std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey,
                          std::int32_t direction)
{
    psWriteInt(direction);
    psWriteOperator(op("a"));
    // The box must be the last four numbers before b: psEllipse and psRoundRectangle write b after
    // a box alone, so b finds it on top of the operand stack while the points wait below.
    for (std::int32_t v : {sx, sy, ex, ey, left, top, right, bottom})
        psWriteInt(v);
    psWriteOperator(op("b"));
    psWriteOperatorLine(op("A"));
    return 0;
}

// Takes the same points and box in the same order as psArc, but has no direction to send; the
// final operator C sets it apart from psPie, which ends in AA.
std::int32_t PSLIB::psChord(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                            std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey)
{
    for (std::int32_t v : {sx, sy, ex, ey, left, top, right, bottom})
        psWriteInt(v);
    psWriteOperator(op("b"));
    psWriteOperatorLine(op("C"));
    return 0;
}

std::int32_t PSLIB::psPie(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                          std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey)
{
    for (std::int32_t v : {sx, sy, ex, ey, left, top, right, bottom})
        psWriteInt(v);
    psWriteOperator(op("b"));
    psWriteOperatorLine(op("AA"));
    return 0;
}

std::int32_t PSLIB::psEllipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    for (std::int32_t v : {left, top, right, bottom})
        psWriteInt(v);
    psWriteOperator(op("b"));
    psWriteOperatorLine(op("D"));
    return 0;
}

// Sends width and height ahead of the corner. Edges 10, 20, 110, 70 become 100 50 10 20, followed
// by B when fill is set and BP otherwise. The edges are not sorted, so a right edge below the left
// one gives a negative width.
std::int32_t PSLIB::psRectangle(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                bool fill)
{
    for (std::int32_t v : {right - left, bottom - top, left, top})
        psWriteInt(v);
    psWriteOperatorLine(fill ? op("B") : op("BP"));
    return 0;
}

// Hands the box over through b and the corner pair w, h through d before the painting operator.
// Unlike psRectangle, the box goes out as four edges, not as width and height.
std::int32_t PSLIB::psRoundRectangle(std::int32_t left, std::int32_t top, std::int32_t right,
                                     std::int32_t bottom, std::int32_t w, std::int32_t h, bool paint)
{
    for (std::int32_t v : {left, top, right, bottom})
        psWriteInt(v);
    psWriteOperator(op("b"));
    psWriteInt(w);
    psWriteInt(h);
    psWriteOperator(op("d"));
    psWriteOperatorLine(paint ? op("AB") : op("ABP"));
    return 0;
}

std::int32_t PSLIB::psScanLine(std::int32_t y, std::int32_t x, std::int32_t count)
{
    psWriteOperatorLine(op("S"));
    psWriteInt(x);
    psWriteInt(y);
    psWriteInt(count);
    return 0;
}

// The runs need no bracket in the procset; a NUL token here would break
// the job's clean 8-bit promise.
std::int32_t PSLIB::psStartScanLines()
{
    return 0;
}

std::int32_t PSLIB::psEndScanLines()
{
    return 0;
}

// ---- Pens, brushes and line attributes ---------------------------------------------------

std::int32_t PSLIB::psBrushNull()
{
    psWriteOperatorLine(op("E"));
    return 0;
}

std::int32_t PSLIB::psBrushGray(std::int32_t grey)
{
    psWriteInt(grey);
    psWriteOperatorLine(op("F"));
    return 0;
}

// The components go out in the order r, g, b exactly as given, with no clamping, so the caller
// must keep them in the range that H expects.
std::int32_t PSLIB::psBrushRGB(std::int32_t r, std::int32_t g, std::int32_t b)
{
    for (std::int32_t v : {r, g, b})
        psWriteInt(v);
    psWriteOperatorLine(op("H"));
    return 0;
}

std::int32_t PSLIB::psBrushPattern()
{
    psWriteOperatorLine(op("G"));
    return 0;
}

std::int32_t PSLIB::psPenNull()
{
    psWriteOperatorLine(op("I"));
    return 0;
}

std::int32_t PSLIB::psPenGray(std::int32_t grey)
{
    psWriteInt(grey);
    psWriteOperatorLine(op("J"));
    return 0;
}

std::int32_t PSLIB::psPenRGB(std::int32_t r, std::int32_t g, std::int32_t b)
{
    for (std::int32_t v : {r, g, b})
        psWriteInt(v);
    psWriteOperatorLine(op("L"));
    return 0;
}

std::int32_t PSLIB::psPenPattern(std::int32_t n)
{
    psWriteInt(n);
    psWriteOperatorLine(op("K"));
    return 0;
}

std::int32_t PSLIB::psSetLineWidth(std::int32_t width)
{
    psWriteInt(width);
    psWriteOperatorLine(op("V"));
    return 0;
}

std::int32_t PSLIB::psSetDash(const std::int16_t* values, std::uint32_t count)
{
    // A null pointer forces the count to 0, so no element is read through it whatever count the
    // caller passed.
    psWriteIntArray(values, values ? count : 0);
    psWriteOperatorLine(op("W"));
    return 0;
}

std::int32_t PSLIB::psSetSolidLine()
{
    // An empty dash array means an unbroken line in PostScript, so the operator W that psSetDash
    // uses also serves to switch dashing off.
    psWriteString("[]");
    psWriteOperatorLine(op("W"));
    return 0;
}

std::int32_t PSLIB::psSetLineCap(std::int32_t cap)
{
    psWriteInt(cap);
    psWriteOperatorLine(op("AH"));
    return 0;
}

std::int32_t PSLIB::psSetLineJoin(std::int32_t join)
{
    psWriteInt(join);
    psWriteOperatorLine(op("AI"));
    return 0;
}

std::int32_t PSLIB::psSetMiterLimit(std::int32_t limit)
{
    psWriteInt(limit);
    psWriteOperatorLine(op("AJ"));
    return 0;
}

std::int32_t PSLIB::psSetFillMode(std::int32_t mode)
{
    psWriteInt(mode);
    psWriteOperatorLine(op("T"));
    return 0;
}

std::int32_t PSLIB::psSetClipMode(std::int32_t mode)
{
    psWriteInt(mode);
    psWriteOperatorLine(op("U"));
    return 0;
}

std::int32_t PSLIB::psSetTransparency(std::int32_t transparency)
{
    psWriteInt(transparency);
    psWriteOperatorLine(op("Z"));
    return 0;
}

std::int32_t PSLIB::psSetRop(std::int32_t rop)
{
    // Only the low eight bits reach the printer: 0x1F0 is sent as 240, and -1 as 255.
    psWriteInt(rop & 0xFF);
    psWriteOperatorLine(op("R3"));
    return 0;
}

// ---- Clipping and transforms -------------------------------------------------------------

std::int32_t PSLIB::psClipRectangle(std::int32_t left, std::int32_t top, std::int32_t right,
                                    std::int32_t bottom, std::int32_t region)
{
    // The region code is handed over through e before the rectangle, as psClipPath does too. The
    // rectangle then follows in psRectangle's order: width, height, left, top.
    psWriteInt(region);
    psWriteOperator(op("e"));
    for (std::int32_t v : {right - left, bottom - top, left, top})
        psWriteInt(v);
    psWriteOperatorLine(op("CB"));
    return 0;
}

std::int32_t PSLIB::psClipPath(std::int32_t region)
{
    psWriteInt(region);
    psWriteOperator(op("e"));
    psWriteOperatorLine(op("AG"));
    return 0;
}

std::int32_t PSLIB::psInitClip()
{
    psWriteOperatorLine(op("Y"));
    return 0;
}

std::int32_t PSLIB::psTranslate(std::int32_t x, std::int32_t y)
{
    psWriteInt(x);
    psWriteInt(y);
    psWriteOperatorLine(op("AE"));
    return 0;
}

std::int32_t PSLIB::psRotate(float angle)
{
    psWriteReal(angle);
    psWriteOperatorLine(op("AD"));
    return 0;
}

std::int32_t PSLIB::psScale(float sx, float sy)
{
    psWriteReal(sx);
    psWriteReal(sy);
    psWriteOperatorLine(op("AC"));
    return 0;
}

// Leaves the divisions to the printer, so a ratio such as 72 to 600 is sent as the exact integers
// 72 600 div and is not rounded to decimal text here.
std::int32_t PSLIB::psScaleRatio(std::int32_t xNumerator, std::int32_t xDenominator, std::int32_t yNumerator,
                                 std::int32_t yDenominator)
{
    psWriteInt(xNumerator);
    // A zero denominator is replaced by 1, because div by zero raises an error in the interpreter
    // and would stop the job.
    psWriteInt(xDenominator != 0 ? xDenominator : 1);
    psWriteOperator(op("div"));
    psWriteInt(yNumerator);
    psWriteInt(yDenominator != 0 ? yDenominator : 1);
    psWriteOperator(op("div"));
    psWriteOperatorLine(op("AC"));
    return 0;
}

// Builds the mapping from device dots to points. PostScript applies the transform written last to
// a coordinate first, so a point is scaled, then rotated or shifted, and mirrored at the end.
// Reordering these writes changes the result.
std::int32_t PSLIB::psSetDeviceTransform()
{
    psWriteOperatorLine(op("AF"));
    const bool landscape = orientation_ == 1 || orientation_ == 3;
    std::int32_t width = features_.pageSize.value[0];
    std::int32_t height = features_.pageSize.value[1];
    // Without a usable page size the Letter page is assumed, as in psWritePageHeader, with its
    // sides swapped for landscape. A stored size needs no swap here, since psSetPageSize ordered
    // it by the orientation set at that time.
    if (width <= 0 || height <= 0) {
        width = landscape ? 792 : 612;
        height = landscape ? 612 : 792;
    }
    if (mirror_)
        writeFormatted("[-1 0 0 1 %d 0] concat\r\n", width);
    if (orientation_ == 2 || orientation_ == 3) {
        // The half turn already reverses y, which together with the negative y scale below leaves
        // y growing upwards from 0. Only x needs a shift back onto the page, so the height is not
        // used in this branch.
        psTranslate(width, 0);
        psRotate(180.0f);
    } else if (height != 0) {
        psTranslate(0, height);
    }
    // Each axis falls back to 600 dots per inch on its own when no positive resolution has been
    // set.
    const std::int16_t xr = features_.resolution.value[0] > 0 ? features_.resolution.value[0] : 600;
    const std::int16_t yr = features_.resolution.value[1] > 0 ? features_.resolution.value[1] : 600;
    // The negative y ratio makes y grow downwards from the top edge. On an upright Letter page at
    // 600 dots per inch, the dot (600, 600) scales to (72, -72), and the shift by 792 puts it at
    // (72, 720).
    psScaleRatio(72, xr, -72, yr);
    return 0;
}

// ---- Images and patterns -----------------------------------------------------------------

std::int32_t PSLIB::psSetImageColorSpace(std::int32_t n)
{
    psWriteInt(n);
    psWriteOperatorLine(op("AK"));
    return 0;
}

std::int32_t PSLIB::psSetPalette(std::int32_t kind, std::int32_t depth, const std::uint8_t* bytes,
                                 std::uint32_t count)
{
    psWriteInt(kind);
    psWriteInt(depth);
    // A null pointer is treated as an empty palette, so bytes is not read.
    psWriteHexBytes(bytes, bytes ? count : 0);
    psWriteString(" ");
    psWriteOperatorLine(op("AL"));
    return 0;
}

// The mapping, depth and source size each go with an operator of their own, while dw stays on the
// operand stack until dh joins it and g takes both. AP comes last, after all the values are in
// place.
std::int32_t PSLIB::psBeginImage(std::int32_t mapping, std::int32_t depth, std::int32_t sw, std::int32_t sh,
                                 std::int32_t dw, std::int32_t dh)
{
    psWriteIntOp(mapping, op("h"));
    psWriteIntOp(depth, op("i"));
    psWriteIntOp(sw, op("j"));
    psWriteIntOp(sh, op("k"));
    psWriteInt(dw);
    psWriteIntOp(dh, op("g"));
    psWriteOperatorLine(op("AP"));
    return 0;
}

std::int32_t PSLIB::psImageTransparent()
{
    psWriteOperatorLine(op("AT"));
    return 0;
}

std::int32_t PSLIB::psBeginPattern(std::int32_t mapping, std::int32_t depth, std::int32_t sw,
                                   std::int32_t sh, std::int32_t dw, std::int32_t dh,
                                   std::int32_t transparent)
{
    psWriteIntOp(mapping, op("h"));
    psWriteIntOp(depth, op("i"));
    // This is the one value psBeginImage does not send; the rest of the sequence matches it up to
    // the closing AM.
    psWriteIntOp(transparent, op("m"));
    psWriteIntOp(sw, op("j"));
    psWriteIntOp(sh, op("k"));
    psWriteInt(dw);
    psWriteIntOp(dh, op("g"));
    psWriteOperatorLine(op("AM"));
    return 0;
}

// Writes nothing. The length is kept for writeFrame, so it must be set before psImageData or
// psPatternData, and it stays in force until the next call; a block of another length needs a new
// one.
std::int32_t PSLIB::psSetDataLength(std::uint32_t bytes)
{
    dataLength_ = bytes;
    return 0;
}

// Writes the line that introduces a block of image or pattern data: four numbers and the token,
// then the stored length with l. The data bytes themselves are not written here and have to
// follow.
std::int32_t PSLIB::writeFrame(std::int32_t startLine, std::int32_t blockHeight, std::int32_t compression,
                               std::uint32_t token, bool lineAfterData)
{
    // Binary output wins when both flags are set. The codes are 0 for binary, 2 for ASCII85 and 1
    // when neither flag is on.
    const std::int32_t decoder = binaryData_ ? 0 : ascii85Data_ ? 2 : 1;
    for (std::int32_t v : {startLine, blockHeight, compression, decoder})
        psWriteInt(v);
    psWriteOperatorLine(token);
    // The length must not exceed 2147483647, or the cast turns it negative.
    psWriteInt(static_cast<std::int32_t>(dataLength_));
    psWriteToken(op("l"), lineAfterData);
    return 0;
}

std::int32_t PSLIB::psImageData(std::int32_t startLine, std::int32_t blockHeight, std::int32_t compression)
{
    return writeFrame(startLine, blockHeight, compression, op("AQ"), binaryData_);
}

std::int32_t PSLIB::psPatternData(std::int32_t startLine, std::int32_t blockHeight, std::int32_t compression)
{
    return writeFrame(startLine, blockHeight, compression, op("AN"), false);
}

std::int32_t PSLIB::psEndImage()
{
    psWriteOperatorLine(op("AR"));
    return 0;
}

std::int32_t PSLIB::psEndPattern()
{
    psWriteOperatorLine(op("AO"));
    return 0;
}

// ---- Text and fonts ---------------------------------------------------------------------------

std::int32_t PSLIB::psShowText(const std::uint8_t* codes, std::uint32_t count, const std::int16_t* xAdvances,
                               const std::int16_t* yAdvances, std::int32_t codeSize,
                               std::uint16_t pseudoBold)
{
    // With no codes the count drops to 0, so neither the codes nor the advances are read and an
    // empty string is shown.
    if (!codes)
        count = 0;
    // One text per show, so that a line of text is one write.
    std::string text;
    const auto number = [&text](std::int32_t value) {
        // Twelve characters just hold the longest case, -2147483648 with its 11 characters plus
        // the space appended below.
        char digits[12];
        char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        *end++ = ' ';
        text.append(digits, static_cast<std::size_t>(end - digits));
    };
    if (codeSize == 2) {
        // Codes of two bytes come high byte first: 0x12 0x34 becomes 0x1234. An odd last byte is
        // dropped by the halving.
        std::vector<std::uint16_t> words(count / 2);
        for (std::size_t i = 0; i < words.size(); ++i)
            words[i] = static_cast<std::uint16_t>((codes[2 * i] << 8) | codes[2 * i + 1]);
        // The string goes out at once while text is still empty, so the write at the end adds only
        // the advances and the operator after it.
        psWriteHexWords(words.data(), rwbytes::clampTo<std::uint32_t>(words.size()));
        // From here count means characters, not bytes, because the advance arrays hold one entry
        // per character.
        count /= 2;
    } else {
        static constexpr char digits[] = "0123456789ABCDEF";
        // An advance needs at most seven characters, as in -32768 and its space, so two per code
        // make 14. The extra 24 in the reserve covers the brackets, the pseudoBold number and the
        // operator.
        const std::size_t advanceRoom = xAdvances || yAdvances ? 14 * std::size_t{count} : 0;
        text.reserve(2 * std::size_t{count} + advanceRoom + 24);
        text += "\r\n<";
        for (std::uint32_t i = 0; i < count; ++i) {
            text += digits[codes[i] >> 4];
            text += digits[codes[i] & 0x0F];
        }
        text += "> ";
    }
    // A single character has no following one to place, so its advances are left out and the plain
    // SH form is used.
    if ((xAdvances || yAdvances) && count > 1) {
        text += '[';
        // With both arrays the entries alternate x, y for each character, which is the layout that
        // goes with XYS; with one array the list holds a single number per character.
        for (std::uint32_t i = 0; i < count; ++i) {
            if (xAdvances)
                number(xAdvances[i]);
            if (yAdvances)
                number(yAdvances[i]);
        }
        text += "] ";
        number(pseudoBold);
        text += ' ';
        text += xAdvances && yAdvances ? "XYS\r\n" : xAdvances ? "XS\r\n" : "YS\r\n";
    } else {
        text += ' ';
        number(pseudoBold);
        text += " SH\r\n";
    }
    writeText(text);
    return 0;
}

// Writes the six-element font matrix, the negated angle, the name and DF. Size 12 with both
// factors 1, a of 0.2 and b of 0 gives the matrix 12 0 2.4 -12 0 0. Note that a is multiplied by
// the size while b is sent as it is.
std::int32_t PSLIB::psDefineFont(const RWCString& name, float size, float a, float b, float xFactor,
                                 float yFactor, float angle)
{
    // A size of zero or less becomes 0.01, since a zero scale would leave a matrix that cannot be
    // inverted.
    const float s = size > 0 ? size : 0.01f;
    // A scale of 0 is the font's own width and height, as the PCL printers
    // read it.
    const float fx = xFactor != 0 ? xFactor : 1.0f;
    const float fy = yFactor != 0 ? yFactor : 1.0f;
    psWriteString("[ ");
    psWriteSignedReal(s * fx);
    psWriteSignedReal(b);
    psWriteSignedReal(a * s * fx);
    // The sign is turned because psSetDeviceTransform makes y grow downwards; without it the
    // glyphs would stand upside down.
    psWriteSignedReal(-(s * fy));
    psWriteString(" 0 0 ] ");
    psWriteSignedReal(-angle);
    psWriteString(" ");
    psWriteString(name);
    psWriteString(" DF ");
    return 0;
}

// Opens a hex string that psInsertGlyph closes, so the glyph's hex data must be written between
// the two calls and nothing else may come in between.
std::int32_t PSLIB::psBeginGlyphData(const RWCString& fontName, std::int32_t m, std::int32_t n)
{
    psWriteString("%****begin Gylph ");
    psWriteLong(n);
    // The line break has to come first: it ends the PostScript comment begun above, which would
    // otherwise swallow the operands that follow.
    psWriteString("\r\n1 ");
    psWriteLong(m);
    psWriteString(" /");
    psWriteString(fontName);
    psWriteString(" FindGlyphIDAddress\r\n");
    psWriteString("<");
    return 0;
}

std::int32_t PSLIB::psInsertGlyph(const RWCString& fontName, std::int32_t id, std::uint16_t code)
{
    psWriteString(">\r\n /");
    psWriteString(fontName);
    psWriteString(" InsertGlyphIntoFont\r\n");
    psWriteLong(id);
    // The code is sent as two numbers, low byte first: 0x0341 goes out as 65 and then 3.
    psWriteLong(code & 0xFF);
    psWriteUShort(static_cast<std::uint16_t>(code >> 8));
    psWriteString(" /");
    psWriteString(fontName);
    psWriteString(" InsertGlyphIDIntoFont\r\n");
    // The text above ended its line, so the hex column count starts again from 0 for whatever data
    // comes next.
    hexColumn_ = 0;
    return 0;
}
