/*
 * Writes PCL XL commands, in which attribute values come first, each followed by the id that names
 * it, and the operator that uses them comes last. Small helpers write one tagged value, templates
 * put together the attributes of a kind of command, and the public xl functions fix the operator
 * and the coordinate type. Bytes and errors collect in the XlStream given to each call; the public
 * functions return no status. Read and point-list commands only announce data, which the caller
 * has to write next. Scan lines can be gathered in an XlScanBatch, which needs a flush before
 * later commands go out.
 */
#include "XlOperators.h"

#include <algorithm>
#include <initializer_list>
#include <type_traits>

namespace {

// Closes a command: the printer applies the attributes written since the last operator to this
// one, so a helper that calls op has to do so after its last attribute.
void op(XlStream* s, std::uint8_t code)
{
    xlWriteOperator(s, code);
}
void id(XlStream* s, std::uint8_t attribute)
{
    xlWriteAttributeId(s, attribute);
}

void ubyte(XlStream* s, std::uint8_t v, std::uint8_t a)
{
    xlWriteUByte(s, v);
    id(s, a);
}

// The commands every shape sends (colour space, source, cursor, path) go
// into the buffer whole when they fit; the item writers take the rest, and
// any code outside the validity tables, so what they poison stays the same.
bool known(std::uint8_t attribute, std::uint8_t code)
{
    // A zero entry means that the code is not accepted. Both are checked here because xlPutWhole
    // gets bare bytes and is not told which are ids or operators.
    return xlAttributeTable[attribute] != 0 && xlOperatorTable[code] != 0;
}
void ubyteOp(XlStream* s, std::uint8_t v, std::uint8_t a, std::uint8_t code)
{
    // These five bytes have to equal what ubyte and op would write: value tag, value, attribute
    // tag, id, operator. A gray level of 128 gives C0 80 F8, then the id and the operator.
    const std::uint8_t bytes[] = {0xC0, v, 0xF8, a, code};
    // xlPutWhole must have written nothing when it returns false, since the same command is then
    // sent again item by item below.
    if (known(a, code) && xlPutWhole(s, bytes, sizeof bytes))
        return;
    ubyte(s, v, a);
    op(s, code);
}
// A signed 16-bit value, low byte first.
void putLe16(std::uint8_t* at, std::int16_t v)
{
    // The unsigned copy keeps the two's complement bit pattern, so -2 becomes 0xFFFE and is stored
    // as FE FF; 300 is 0x012C and is stored as 2C 01.
    const auto u = static_cast<std::uint16_t>(v);
    at[0] = static_cast<std::uint8_t>(u & 0xFF);
    at[1] = static_cast<std::uint8_t>(u >> 8);
}
void uint16(XlStream* s, std::uint16_t v, std::uint8_t a)
{
    xlWriteUInt16(s, v);
    id(s, a);
}
void uint32(XlStream* s, std::uint32_t v, std::uint8_t a)
{
    xlWriteUInt32(s, v);
    id(s, a);
}
void sint16(XlStream* s, std::int16_t v, std::uint8_t a)
{
    xlWriteSInt16(s, v);
    id(s, a);
}
void real32(XlStream* s, float v, std::uint8_t a)
{
    xlWriteReal32(s, v);
    id(s, a);
}
void ubyteArray(XlStream* s, const std::uint8_t* v, std::uint32_t n, std::uint8_t a)
{
    xlWriteUByteArray(s, v, n);
    id(s, a);
}
void uint16XY(XlStream* s, std::uint16_t x, std::uint16_t y, std::uint8_t a)
{
    xlWriteUInt16XY(s, x, y);
    id(s, a);
}

// Coordinate values by type, so one template serves every variant.
void xy(XlStream* s, std::int16_t x, std::int16_t y)
{
    // The overload is picked by the exact coordinate type, and that alone decides the tag in the
    // stream. A new overload belongs above the templates that call it, because ordinary name
    // lookup for those calls happens where the templates are defined.
    xlWriteSInt16XY(s, x, y);
}
void xy(XlStream* s, std::uint16_t x, std::uint16_t y)
{
    xlWriteUInt16XY(s, x, y);
}
void xy(XlStream* s, std::int32_t x, std::int32_t y)
{
    xlWriteSInt32XY(s, x, y);
}
void xy(XlStream* s, std::uint32_t x, std::uint32_t y)
{
    xlWriteUInt32XY(s, x, y);
}
void xy(XlStream* s, float x, float y)
{
    xlWriteReal32XY(s, x, y);
}
// The order is left, top, right, bottom. There is no unsigned 32-bit overload, so a box command
// instantiated with std::uint32_t would not compile: the call would be ambiguous between the four
// that exist.
void box(XlStream* s, std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b)
{
    xlWriteSInt16Box(s, l, t, r, b);
}
void box(XlStream* s, std::uint16_t l, std::uint16_t t, std::uint16_t r, std::uint16_t b)
{
    xlWriteUInt16Box(s, l, t, r, b);
}
void box(XlStream* s, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
{
    xlWriteSInt32Box(s, l, t, r, b);
}
void box(XlStream* s, float l, float t, float r, float b)
{
    xlWriteReal32Box(s, l, t, r, b);
}

template <typename T> void xyAttr(XlStream* s, T x, T y, std::uint8_t a)
{
    xy(s, x, y);
    id(s, a);
}
template <typename T> void boxAttr(XlStream* s, T l, T t, T r, T b)
{
    box(s, l, t, r, b);
    id(s, xaBoundingBox);
}

template <typename T> void clipRectangle(XlStream* s, T l, T t, T r, T b, std::uint8_t region)
{
    boxAttr(s, l, t, r, b);
    ubyte(s, region, xaClipRegion);
    op(s, opSetClipRectangle);
}
// Op is a template argument, so the absolute and the relative cursor share this code with the
// operator fixed at compile time. Only signed 16-bit points have the direct copy; the other types
// take the item writers.
template <std::uint8_t Op, typename T> void cursor(XlStream* s, T x, T y)
{
    if constexpr (std::is_same_v<T, std::int16_t>) {
        // Eight bytes: tag, two coordinates, attribute tag, id, operator. The zeros are filled in
        // by putLe16 at offsets 1 and 3, so (100, -2) becomes D3 64 00 FE FF F8, then the id and
        // the operator. A byte added in front would move these offsets.
        std::uint8_t bytes[] = {0xD3, 0, 0, 0, 0, 0xF8, xaPoint, Op};
        putLe16(bytes + 1, x);
        putLe16(bytes + 3, y);
        if (known(xaPoint, Op) && xlPutWhole(s, bytes, sizeof bytes))
            return;
    }
    xyAttr(s, x, y, xaPoint);
    op(s, Op);
}
template <typename T> void pageOrigin(XlStream* s, T x, T y)
{
    xyAttr(s, x, y, xaPageOrigin);
    op(s, opSetPageOrigin);
}
// The direction byte is what sets this apart from boxStartEnd; chords and pies are sent without
// one. The box and both points share one T, so all eight coordinates go out in the same number
// format.
template <typename T>
void arcPath(XlStream* s, T l, T t, T r, T b, T sx, T sy, T ex, T ey, std::uint8_t direction)
{
    boxAttr(s, l, t, r, b);
    xyAttr(s, sx, sy, xaStartPoint);
    xyAttr(s, ex, ey, xaEndPoint);
    ubyte(s, direction, xaArcDirection);
    op(s, opArcPath);
}
// Serves chord and pie, both as path pieces and as painted shapes: the attributes are the same for
// the four operators and only Op differs.
template <std::uint8_t Op, typename T>
void boxStartEnd(XlStream* s, T l, T t, T r, T b, T sx, T sy, T ex, T ey)
{
    boxAttr(s, l, t, r, b);
    xyAttr(s, sx, sy, xaStartPoint);
    xyAttr(s, ex, ey, xaEndPoint);
    op(s, Op);
}
template <std::uint8_t Op, typename T> void boxOnly(XlStream* s, T l, T t, T r, T b)
{
    if constexpr (std::is_same_v<T, std::int16_t>) {
        // Twelve bytes, with the four edges at offsets 1, 3, 5 and 7 behind the tag. A box of 10,
        // 20, 300, 400 gives E3 0A 00 14 00 2C 01 90 01, then F8, the id and the operator.
        std::uint8_t bytes[] = {0xE3, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, xaBoundingBox, Op};
        putLe16(bytes + 1, l);
        putLe16(bytes + 3, t);
        putLe16(bytes + 5, r);
        putLe16(bytes + 7, b);
        if (known(xaBoundingBox, Op) && xlPutWhole(s, bytes, sizeof bytes))
            return;
    }
    boxAttr(s, l, t, r, b);
    op(s, Op);
}
// Sends a single line segment. Its start is not sent, as the printer draws from its current
// cursor.
template <std::uint8_t Op, typename T> void endPointOnly(XlStream* s, T x, T y)
{
    xyAttr(s, x, y, xaEndPoint);
    op(s, Op);
}
template <std::uint8_t Op, typename T> void bezier(XlStream* s, T x1, T y1, T x2, T y2, T ex, T ey)
{
    xyAttr(s, x1, y1, xaControlPoint1);
    xyAttr(s, x2, y2, xaControlPoint2);
    xyAttr(s, ex, ey, xaEndPoint);
    op(s, Op);
}
// The box and the corner ellipse have separate types because a signed 16-bit box goes out with an
// unsigned 16-bit ellipse size. With one shared T those calls would fail to compile.
template <std::uint8_t Op, typename B, typename E> void roundRect(XlStream* s, B l, B t, B r, B b, E ex, E ey)
{
    boxAttr(s, l, t, r, b);
    xyAttr(s, ex, ey, xaEllipseDimension);
    op(s, Op);
}

// Sends the head of a path of many points: how many there are and in what number form. The
// coordinates are not written here, so the caller has to send count points of pointType right
// after it, as data.
void pointList(XlStream* s, std::uint16_t count, std::uint8_t pointType, std::uint8_t code)
{
    // The count is split by hand, low byte first: 300 points give C1 2C 01. A 16-bit item and then
    // a byte item, each closed by its id, as in the writer calls further down.
    const std::uint8_t bytes[] = {0xC1,
                                  static_cast<std::uint8_t>(count & 0xFF),
                                  static_cast<std::uint8_t>(count >> 8),
                                  0xF8,
                                  xaNumberOfPoints,
                                  0xC0,
                                  pointType,
                                  0xF8,
                                  xaPointType,
                                  code};
    if (known(xaNumberOfPoints, code) && known(xaPointType, code) && xlPutWhole(s, bytes, sizeof bytes))
        return;
    uint16(s, count, xaNumberOfPoints);
    ubyte(s, pointType, xaPointType);
    op(s, code);
}

void nameOp(XlStream* s, const std::uint8_t* name, std::uint32_t n, std::uint8_t a, std::uint8_t code)
{
    ubyteArray(s, name, n, a);
    op(s, code);
}

// ---- Paint sources, shared by brush and pen ----

void sourceGray(XlStream* s, std::uint8_t code, std::uint8_t g)
{
    // The code argument is the brush or the pen operator. The attributes are the same for the two,
    // so each kind of source is written once in this group.
    ubyteOp(s, g, xaGrayLevel, code);
}
void sourceGrayReal(XlStream* s, std::uint8_t code, float g)
{
    real32(s, g, xaGrayLevel);
    op(s, code);
}
void sourceRGB(XlStream* s, std::uint8_t code, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // The colour is a byte array whose length is itself a tagged 16-bit value, hence C1 03 00 near
    // the front. Pure red is C8 C1 03 00 FF 00 00 F8, then the id and the operator.
    const std::uint8_t bytes[] = {0xC8, 0xC1, 3, 0, r, g, b, 0xF8, xaRGBColor, code};
    if (known(xaRGBColor, code) && xlPutWhole(s, bytes, sizeof bytes))
        return;
    const std::uint8_t rgb[3] = {r, g, b};
    ubyteArray(s, rgb, 3, xaRGBColor);
    op(s, code);
}
void sourceRGBReal(XlStream* s, std::uint8_t code, float r, float g, float b)
{
    const float rgb[3] = {r, g, b};
    xlWriteReal32Array(s, rgb, 3);
    id(s, xaRGBColor);
    op(s, code);
}
void sourcePattern(XlStream* s, std::uint8_t code, std::int16_t pattern)
{
    sint16(s, pattern, xaPatternSelectID);
    op(s, code);
}
void sourcePatternScaled(XlStream* s, std::uint8_t code, std::uint16_t w, std::uint16_t h,
                         std::int16_t pattern)
{
    // The size has to go first, since sourcePattern ends with the operator; anything written after
    // that would count for the next command.
    uint16XY(s, w, h, xaNewDestinationSize);
    sourcePattern(s, code, pattern);
}
void sourcePrimaries(XlStream* s, std::uint8_t code, std::uint8_t depth, const std::uint8_t* p,
                     std::uint32_t n)
{
    // n is the length of the array in bytes, not the number of primaries, and it has to agree with
    // the depth and the current colour space.
    ubyte(s, depth, xaPrimaryDepth);
    ubyteArray(s, p, n, xaPrimaryArray);
    op(s, code);
}

// ---- Text ----

bool fitsUByte(const std::int16_t* v, std::uint32_t n)
{
    // An empty list fits, and 0 and 255 are inside the range; a single -1 or 256 is enough to send
    // the whole list in the 16-bit form.
    for (std::uint32_t i = 0; i < n; ++i)
        if (v[i] < 0 || v[i] > 255)
            return false;
    return true;
}

// v must hold n values, one for each character code. allowUByte is false when x and y spacing go
// out together, which keeps both lists in the signed 16-bit form whatever they hold.
void spacing(XlStream* s, const std::int16_t* v, std::uint32_t n, std::uint8_t a, bool allowUByte)
{
    // The tagged length written below has 16 bits, so a longer list has to take the other branch
    // or its count would be cut.
    if (allowUByte && n <= 0xFFFF && fitsUByte(v, n)) {
        // A ubyte array of the low bytes, a block at a time.
        xlWriteRawByte(s, 0xC8);
        xlWriteUInt16(s, static_cast<std::uint16_t>(n));
        std::uint8_t low[256];
        for (std::uint32_t i = 0; i < n;) {
            // Works through a 256-byte stack buffer, so nothing is allocated however long the text
            // is: 600 values go out as 256, 256 and 88.
            const std::uint32_t m = std::min<std::uint32_t>(n - i, sizeof low);
            for (std::uint32_t j = 0; j < m; ++j)
                low[j] = static_cast<std::uint8_t>(v[i + j]);
            xlWriteRawBytes(s, low, m);
            i += m;
        }
    } else {
        xlWriteSInt16Array(s, v, n);
    }
    id(s, a);
}

void codes(XlStream* s, const std::uint8_t* c, std::uint32_t n)
{
    ubyteArray(s, c, n, xaTextData);
}
void codes(XlStream* s, const std::uint16_t* c, std::uint32_t n)
{
    xlWriteUInt16Array(s, c, n);
    id(s, xaTextData);
}

// A null dx or dy leaves out that attribute. The order is codes, x spacing, y spacing, operator. n
// is shared by the lists, so each list that is given needs n entries.
template <typename C>
void text(XlStream* s, std::uint8_t code, const C* c, std::uint32_t n, const std::int16_t* dx,
          const std::int16_t* dy)
{
    codes(s, c, n);
    // With dx {12, 30} alone, the list takes two bytes of data; with dy given too, both lists take
    // four bytes of data each.
    bool both = dx && dy;
    if (dx)
        spacing(s, dx, n, xaXSpacingData, !both);
    if (dy)
        spacing(s, dy, n, xaYSpacingData, !both);
    op(s, code);
}

// Seven bytes without tags: x, y, pair count and a type byte. The parameters name y first, but x
// is written first, so take care with the order in a new call. The type is 2 when the pairs that
// follow are 16-bit values and 0 when they are single bytes.
void scanHead(XlStream* s, std::uint16_t y, std::uint16_t x, std::uint16_t pairs, std::uint8_t type)
{
    xlWriteRawUInt16(s, x);
    xlWriteRawUInt16(s, y);
    xlWriteRawUInt16(s, pairs);
    xlWriteRawByte(s, type);
}

} // namespace

// ---- Session, page and data source ----

void xlBeginSession(XlStream* s, std::uint16_t ux, std::uint16_t uy, std::uint8_t measure,
                    std::uint8_t errorReport)
{
    // Units and measure together give the scale of the coordinates: 600 by 600 with the inch as
    // the measure means that a distance of 300 is half an inch.
    uint16XY(s, ux, uy, xaUnitsPerMeasure);
    ubyte(s, measure, xaMeasure);
    ubyte(s, errorReport, xaErrorReport);
    op(s, opBeginSession);
}
// Leaves the error report attribute out altogether, so the printer's default applies, instead of
// sending a value that asks for no report.
void xlBeginSessionNoErrorReport(XlStream* s, std::uint16_t ux, std::uint16_t uy, std::uint8_t measure)
{
    uint16XY(s, ux, uy, xaUnitsPerMeasure);
    ubyte(s, measure, xaMeasure);
    op(s, opBeginSession);
}
void xlEndSession(XlStream* s)
{
    op(s, opEndSession);
}

namespace {
// Ends every form of BeginPage. The source is an int so that -1 can mean no media source while 0
// stays a real value; a null type leaves out the media type.
void pageTail(XlStream* s, const std::uint8_t* type, std::uint32_t typeLength, int source)
{
    if (type)
        ubyteArray(s, type, typeLength, xaMediaType);
    if (source >= 0)
        ubyte(s, static_cast<std::uint8_t>(source), xaMediaSource);
    op(s, opBeginPage);
}
// Writes no operator: pageTail has to follow to turn these attributes into a page.
void pageSize(XlStream* s, std::uint8_t orientation, std::uint8_t size)
{
    ubyte(s, orientation, xaOrientation);
    ubyte(s, size, xaMediaSize);
}
void pageCustom(XlStream* s, std::uint8_t orientation, std::uint16_t w, std::uint16_t h, std::uint8_t units)
{
    ubyte(s, orientation, xaOrientation);
    uint16XY(s, w, h, xaCustomMediaSize);
    ubyte(s, units, xaCustomMediaSizeUnits);
}
} // namespace

void xlBeginPage(XlStream* s, std::uint8_t orientation, std::uint8_t size)
{
    pageSize(s, orientation, size);
    pageTail(s, nullptr, 0, -1);
}
void xlBeginPageSource(XlStream* s, std::uint8_t orientation, std::uint8_t size, std::uint8_t source)
{
    pageSize(s, orientation, size);
    pageTail(s, nullptr, 0, source);
}
void xlBeginPageTypeSource(XlStream* s, std::uint8_t orientation, std::uint8_t size, const std::uint8_t* type,
                           std::uint32_t typeLength, std::uint8_t source)
{
    pageSize(s, orientation, size);
    pageTail(s, type, typeLength, source);
}
void xlBeginPageCustom(XlStream* s, std::uint8_t orientation, std::uint16_t w, std::uint16_t h,
                       std::uint8_t units)
{
    pageCustom(s, orientation, w, h, units);
    pageTail(s, nullptr, 0, -1);
}
void xlBeginPageCustomSource(XlStream* s, std::uint8_t orientation, std::uint16_t w, std::uint16_t h,
                             std::uint8_t units, std::uint8_t source)
{
    pageCustom(s, orientation, w, h, units);
    pageTail(s, nullptr, 0, source);
}
void xlBeginPageCustomTypeSource(XlStream* s, std::uint8_t orientation, std::uint16_t w, std::uint16_t h,
                                 std::uint8_t units, const std::uint8_t* type, std::uint32_t typeLength,
                                 std::uint8_t source)
{
    pageCustom(s, orientation, w, h, units);
    pageTail(s, type, typeLength, source);
}

void xlEndPage(XlStream* s, std::uint16_t copies)
{
    uint16(s, copies, xaPageCopies);
    op(s, opEndPage);
}
void xlEndPageNoCopies(XlStream* s)
{
    op(s, opEndPage);
}
void xlEndPageCopiesSource(XlStream* s, std::uint16_t copies, std::uint8_t source)
{
    uint16(s, copies, xaPageCopies);
    ubyte(s, source, xaMediaSource);
    op(s, opEndPage);
}
void xlEndPageSource(XlStream* s, std::uint8_t source)
{
    ubyte(s, source, xaMediaSource);
    op(s, opEndPage);
}

void xlComment(XlStream* s, const std::uint8_t* d, std::uint32_t n)
{
    nameOp(s, d, n, xaCommentData, opComment);
}
void xlEchoComment(XlStream* s, const std::uint8_t* d, std::uint32_t n)
{
    nameOp(s, d, n, xaCommentData, opEchoComment);
}
void xlQuery(XlStream* s, const std::uint8_t* k, std::uint32_t n)
{
    nameOp(s, k, n, xaQueryKey, opQuery);
}

void xlOpenDataSource(XlStream* s, std::uint8_t sourceType, std::uint8_t dataOrg)
{
    ubyte(s, sourceType, xaSourceType);
    ubyte(s, dataOrg, xaDataOrg);
    op(s, opOpenDataSource);
}
void xlOpenDataSourceNoOrg(XlStream* s, std::uint8_t sourceType)
{
    ubyte(s, sourceType, xaSourceType);
    op(s, opOpenDataSource);
}
void xlCloseDataSource(XlStream* s)
{
    op(s, opCloseDataSource);
}

// ---- Fonts and streams ----

void xlBeginFontHeader(XlStream* s, const std::uint8_t* name, std::uint32_t n, std::uint8_t format)
{
    // A font download runs begin, then xlReadFontHeader with its data, then end. The name given
    // here is the one by which xlBeginChar, xlSetFont and xlRemoveFont find the font later.
    ubyteArray(s, name, n, xaFontName);
    ubyte(s, format, xaFontFormat);
    op(s, opBeginFontHeader);
}
void xlReadFontHeader(XlStream* s, std::uint16_t length)
{
    // Announces length bytes but does not write them; they have to follow at once. The length has
    // 16 bits, so a header of more than 65535 bytes needs several calls.
    uint16(s, length, xaFontHeaderLength);
    op(s, opReadFontHeader);
}
void xlEndFontHeader(XlStream* s)
{
    op(s, opEndFontHeader);
}
void xlBeginChar(XlStream* s, const std::uint8_t* name, std::uint32_t n)
{
    nameOp(s, name, n, xaFontName, opBeginChar);
}
void xlReadChar(XlStream* s, std::uint16_t code, std::uint32_t size)
{
    uint16(s, code, xaCharCode);
    uint32(s, size, xaCharDataSize);
    op(s, opReadChar);
}
void xlEndChar(XlStream* s)
{
    op(s, opEndChar);
}
void xlRemoveFont(XlStream* s, const std::uint8_t* name, std::uint32_t n)
{
    nameOp(s, name, n, xaFontName, opRemoveFont);
}
void xlSetCharAttributes(XlStream* s, std::uint8_t mode)
{
    ubyte(s, mode, xaWritingMode);
    op(s, opSetCharAttributes);
}

void xlBeginStream(XlStream* s, const std::uint8_t* name, std::uint32_t n)
{
    nameOp(s, name, n, xaStreamName, opBeginStream);
}
void xlReadStream(XlStream* s, std::uint32_t length)
{
    uint32(s, length, xaStreamDataLength);
    op(s, opReadStream);
}
void xlEndStream(XlStream* s)
{
    op(s, opEndStream);
}
void xlExecStream(XlStream* s, const std::uint8_t* name, std::uint32_t n)
{
    nameOp(s, name, n, xaStreamName, opExecStream);
}
void xlRemoveStream(XlStream* s, const std::uint8_t* name, std::uint32_t n)
{
    nameOp(s, name, n, xaStreamName, opRemoveStream);
}

// ---- Graphic state ----

void xlPopGS(XlStream* s)
{
    // Brings back the state saved by the matching xlPushGS, with brush, pen, font and cursor. Code
    // that tracks what the printer holds has to set its own record back too, as
    // GZephrin::placeWatermark does.
    op(s, opPopGS);
}
void xlPushGS(XlStream* s)
{
    op(s, opPushGS);
}
void xlSetClipReplace(XlStream* s, std::uint8_t region)
{
    ubyte(s, region, xaClipRegion);
    op(s, opSetClipReplace);
}
void xlSetClipIntersect(XlStream* s, std::uint8_t region)
{
    ubyte(s, region, xaClipRegion);
    op(s, opSetClipIntersect);
}
void xlSetClipToPage(XlStream* s)
{
    op(s, opSetClipToPage);
}
void xlSetClipMode(XlStream* s, std::uint8_t mode)
{
    ubyte(s, mode, xaClipMode);
    op(s, opSetClipMode);
}
void xlSetPathToClip(XlStream* s)
{
    op(s, opSetPathToClip);
}

void xlSetBrushSourceGray(XlStream* s, std::uint8_t g)
{
    sourceGray(s, opSetBrushSource, g);
}
void xlSetBrushSourceGrayReal32(XlStream* s, float g)
{
    sourceGrayReal(s, opSetBrushSource, g);
}
void xlSetBrushSourceRGB(XlStream* s, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    sourceRGB(s, opSetBrushSource, r, g, b);
}
void xlSetBrushSourceRGBReal32(XlStream* s, float r, float g, float b)
{
    sourceRGBReal(s, opSetBrushSource, r, g, b);
}
// The attribute itself makes the choice, with 0 as its value; filled shapes then get no interior
// until another brush source is set.
void xlSetBrushSourceNull(XlStream* s)
{
    ubyte(s, 0, xaNullBrush);
    op(s, opSetBrushSource);
}
void xlSetBrushSourcePattern(XlStream* s, std::int16_t p)
{
    sourcePattern(s, opSetBrushSource, p);
}
void xlSetBrushSourcePatternScaled(XlStream* s, std::uint16_t w, std::uint16_t h, std::int16_t p)
{
    sourcePatternScaled(s, opSetBrushSource, w, h, p);
}
void xlSetBrushSourcePrimaries(XlStream* s, std::uint8_t depth, const std::uint8_t* p, std::uint32_t n)
{
    sourcePrimaries(s, opSetBrushSource, depth, p, n);
}
void xlSetPenSourceGray(XlStream* s, std::uint8_t g)
{
    sourceGray(s, opSetPenSource, g);
}
void xlSetPenSourceGrayReal32(XlStream* s, float g)
{
    sourceGrayReal(s, opSetPenSource, g);
}
void xlSetPenSourceRGB(XlStream* s, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    sourceRGB(s, opSetPenSource, r, g, b);
}
void xlSetPenSourceRGBReal32(XlStream* s, float r, float g, float b)
{
    sourceRGBReal(s, opSetPenSource, r, g, b);
}
void xlSetPenSourceNull(XlStream* s)
{
    ubyte(s, 0, xaNullPen);
    op(s, opSetPenSource);
}
void xlSetPenSourcePattern(XlStream* s, std::int16_t p)
{
    sourcePattern(s, opSetPenSource, p);
}
void xlSetPenSourcePatternScaled(XlStream* s, std::uint16_t w, std::uint16_t h, std::int16_t p)
{
    sourcePatternScaled(s, opSetPenSource, w, h, p);
}
void xlSetPenSourcePrimaries(XlStream* s, std::uint8_t depth, const std::uint8_t* p, std::uint32_t n)
{
    sourcePrimaries(s, opSetPenSource, depth, p, n);
}

void xlSetCharAngle(XlStream* s, float a)
{
    real32(s, a, xaCharAngle);
    op(s, opSetCharAngle);
}
void xlSetCharAngleSInt16(XlStream* s, std::int16_t a)
{
    sint16(s, a, xaCharAngle);
    op(s, opSetCharAngle);
}
void xlSetCharScale(XlStream* s, float x, float y)
{
    xyAttr(s, x, y, xaCharScale);
    op(s, opSetCharScale);
}
void xlSetCharShear(XlStream* s, float x, float y)
{
    xyAttr(s, x, y, xaCharShear);
    op(s, opSetCharShear);
}
void xlSetCharShearSInt16(XlStream* s, std::int16_t x, std::int16_t y)
{
    xyAttr(s, x, y, xaCharShear);
    op(s, opSetCharShear);
}
void xlSetCharBoldValue(XlStream* s, float v)
{
    real32(s, v, xaCharBoldValue);
    op(s, opSetCharBoldValue);
}
void xlSetCharSubMode(XlStream* s, const std::uint8_t* modes, std::uint32_t n)
{
    nameOp(s, modes, n, xaCharSubModeArray, opSetCharSubMode);
}

void xlSetColorSpace(XlStream* s, std::uint8_t cs)
{
    ubyteOp(s, cs, xaColorSpace, opSetColorSpace);
}
// n is the length of the palette in bytes. Each entry has as many components as the colour space,
// so an RGB palette of 16 colours with 8-bit components is 48 bytes.
void xlSetColorSpacePalette(XlStream* s, std::uint8_t cs, std::uint8_t depth, const std::uint8_t* palette,
                            std::uint32_t n)
{
    ubyte(s, cs, xaColorSpace);
    ubyte(s, depth, xaPaletteDepth);
    ubyteArray(s, palette, n, xaPaletteData);
    op(s, opSetColorSpace);
}
namespace {

// A colorimetric form's real arrays, each followed by its attribute id.
struct RealArray {
    // Borrowed, not owned: count floats are read from here while colorimetric runs, so the array
    // must be at least that long and stay valid until the call returns.
    const float* values;
    std::uint32_t count;
    std::uint8_t attribute;
};
// The arrays go out in the order of the list, and one operator closes them all. spaceAttribute is
// a parameter since the two forms name their colour space by different ids.
void colorimetric(XlStream* s, std::uint8_t cs, std::uint8_t spaceAttribute, std::initializer_list<RealArray> arrays)
{
    ubyte(s, cs, spaceAttribute);
    for (const RealArray& a : arrays) {
        xlWriteReal32Array(s, a.values, a.count);
        id(s, a.attribute);
    }
    op(s, opSetColorSpace);
}

} // namespace

// The pointers carry no length: the caller must supply 6 chromaticities, 2 white point values, 6
// limits and 6 gamma and gain values, 20 floats in all.
void xlSetColorSpaceColorimetric(XlStream* s, std::uint8_t cs, const float* chromaticities,
                                 const float* whitePoint, const float* minMax, const float* gammaGain)
{
    colorimetric(s, cs, xaColorimetricColorSpace,
                 {{chromaticities, 6, xaXYChromaticities},
                  {whitePoint, 2, xaWhiteReferencePoint},
                  {minMax, 6, xaCRGBMinMax},
                  {gammaGain, 6, xaGammaGain}});
}
// Same pattern as the form above, but with the Cie ids and a black point of 2 more floats, 22 in
// all.
void xlSetColorSpaceColorimetric2(XlStream* s, std::uint8_t cs, const float* chromaticities,
                                  const float* whitePoint, const float* range, const float* gammaGain,
                                  const float* blackPoint)
{
    colorimetric(s, cs, xaCieColorSpace,
                 {{chromaticities, 6, xaCieChromaticities},
                  {whitePoint, 2, xaCieWhitePoint},
                  {range, 6, xaCieRange},
                  {gammaGain, 6, xaCieGammaGain},
                  {blackPoint, 2, xaCieBlackPoint}});
}
void xlSetNeutralAxis(XlStream* s)
{
    op(s, opSetNeutralAxis);
}

void xlSetHalftoneMethod(XlStream* s, std::uint16_t w, std::uint16_t h, std::uint8_t depth,
                         std::uint8_t dataType)
{
    uint16XY(s, w, h, xaDitherMatrixSize);
    ubyte(s, depth, xaDitherMatrixDepth);
    ubyte(s, dataType, xaDitherMatrixDataType);
    op(s, opSetHalftoneMethod);
}
void xlSetHalftoneMethodDevice(XlStream* s, std::uint8_t matrix)
{
    ubyte(s, matrix, xaDeviceMatrix);
    op(s, opSetHalftoneMethod);
}
void xlSetHalftoneMethodOrigin(XlStream* s, std::uint16_t w, std::uint16_t h, std::uint8_t depth,
                               std::uint8_t dataType, std::uint16_t ox, std::uint16_t oy)
{
    uint16XY(s, w, h, xaDitherMatrixSize);
    ubyte(s, depth, xaDitherMatrixDepth);
    ubyte(s, dataType, xaDitherMatrixDataType);
    uint16XY(s, ox, oy, xaDitherOrigin);
    op(s, opSetHalftoneMethod);
}

void xlSetFillMode(XlStream* s, std::uint8_t mode)
{
    ubyte(s, mode, xaFillMode);
    op(s, opSetFillMode);
}
// The printer finds the font by the exact bytes of its name, so n and any padding in the name
// matter. symbolSet is a number of the kind that xlSymbolSetOf returns.
void xlSetFont(XlStream* s, const std::uint8_t* name, std::uint32_t n, float size, std::uint16_t symbolSet)
{
    ubyteArray(s, name, n, xaFontName);
    real32(s, size, xaCharSize);
    uint16(s, symbolSet, xaSymbolSet);
    op(s, opSetFont);
}
// The lengths take turns as line and gap, so {30, 10} draws 30 units and skips 10; the offset says
// how far into that pattern the line starts.
void xlSetLineDash(XlStream* s, const std::uint16_t* dashes, std::uint32_t n, std::uint16_t offset)
{
    xlWriteUInt16Array(s, dashes, n);
    id(s, xaLineDashStyle);
    uint16(s, offset, xaDashOffset);
    op(s, opSetLineDash);
}
void xlSetLineDashNoOffset(XlStream* s, const std::uint16_t* dashes, std::uint32_t n)
{
    xlWriteUInt16Array(s, dashes, n);
    id(s, xaLineDashStyle);
    op(s, opSetLineDash);
}
// Shares its operator with the dashes; sending the solid attribute in place of a dash list is what
// ends dashing.
void xlSetLineSolid(XlStream* s)
{
    ubyte(s, 0, xaSolidLine);
    op(s, opSetLineDash);
}
void xlSetLineCap(XlStream* s, std::uint8_t v)
{
    ubyte(s, v, xaLineCapStyle);
    op(s, opSetLineCap);
}
void xlSetLineJoin(XlStream* s, std::uint8_t v)
{
    ubyte(s, v, xaLineJoinStyle);
    op(s, opSetLineJoin);
}
void xlSetMiterLimit(XlStream* s, std::uint16_t v)
{
    uint16(s, v, xaMiterLength);
    op(s, opSetMiterLimit);
}
void xlSetMiterLimitReal32(XlStream* s, float v)
{
    real32(s, v, xaMiterLength);
    op(s, opSetMiterLimit);
}
// Origin, rotation and scale build on one another in the printer's current matrix. This puts the
// matrix back to the page default, after which those settings have to be sent again.
void xlSetPageDefaultCTM(XlStream* s)
{
    op(s, opSetPageDefaultCTM);
}
void xlSetPageRotation(XlStream* s, std::int16_t a)
{
    sint16(s, a, xaPageAngle);
    op(s, opSetPageRotation);
}
void xlSetPageRotationReal32(XlStream* s, float a)
{
    real32(s, a, xaPageAngle);
    op(s, opSetPageRotation);
}
void xlSetPageScale(XlStream* s, float x, float y)
{
    xyAttr(s, x, y, xaPageScale);
    op(s, opSetPageScale);
}
void xlSetPatternTxMode(XlStream* s, std::uint8_t m)
{
    ubyte(s, m, xaTxMode);
    op(s, opSetPatternTxMode);
}
void xlSetSourceTxMode(XlStream* s, std::uint8_t m)
{
    ubyte(s, m, xaTxMode);
    op(s, opSetSourceTxMode);
}
void xlSetPenWidth(XlStream* s, std::uint16_t w)
{
    uint16(s, w, xaPenWidth);
    op(s, opSetPenWidth);
}
void xlSetPenWidthReal32(XlStream* s, float w)
{
    real32(s, w, xaPenWidth);
    op(s, opSetPenWidth);
}
// Takes only the 8-bit ROP3 index. A 32-bit Windows raster code has to be cut down to that byte by
// the caller: 0x00CC0020 gives 0xCC.
void xlSetROP(XlStream* s, std::uint8_t rop)
{
    ubyte(s, rop, xaROP3);
    op(s, opSetROP);
}

// ---- Paths ----

void xlCloseSubPath(XlStream* s)
{
    op(s, opCloseSubPath);
}
// Empties the current path. Path commands add to what is there, so a shape that does not start
// with this joins whatever path the printer still holds.
void xlNewPath(XlStream* s)
{
    op(s, opNewPath);
}
void xlPaintPath(XlStream* s)
{
    op(s, opPaintPath);
}
void xlLinePathPoints(XlStream* s, std::uint16_t n, std::uint8_t t)
{
    pointList(s, n, t, opLinePath);
}
void xlLineRelPath(XlStream* s, std::uint16_t n, std::uint8_t t)
{
    pointList(s, n, t, opLineRelPath);
}
// A curve takes three points, two controls and an end, so n has to be a multiple of 3: four joined
// curves are 12 points.
void xlBezierPathPoints(XlStream* s, std::uint16_t n, std::uint8_t t)
{
    pointList(s, n, t, opBezierPath);
}
void xlBezierRelPath(XlStream* s, std::uint16_t n, std::uint8_t t)
{
    pointList(s, n, t, opBezierRelPath);
}

// ---- Coordinate variants ----

void xlSetClipRectangle(XlStream* stream, std::int16_t boxLeft, std::int16_t boxTop, std::int16_t boxRight,
                        std::int16_t boxBottom, std::uint8_t clipRegion)
{
    clipRectangle(stream, boxLeft, boxTop, boxRight, boxBottom, clipRegion);
}

void xlSetClipRectangleUInt16(XlStream* stream, std::uint16_t boxLeft, std::uint16_t boxTop,
                              std::uint16_t boxRight, std::uint16_t boxBottom, std::uint8_t clipRegion)
{
    clipRectangle(stream, boxLeft, boxTop, boxRight, boxBottom, clipRegion);
}

void xlSetClipRectangleSInt32(XlStream* stream, std::int32_t boxLeft, std::int32_t boxTop,
                              std::int32_t boxRight, std::int32_t boxBottom, std::uint8_t clipRegion)
{
    clipRectangle(stream, boxLeft, boxTop, boxRight, boxBottom, clipRegion);
}

void xlSetClipRectangleReal32(XlStream* stream, float boxLeft, float boxTop, float boxRight, float boxBottom,
                              std::uint8_t clipRegion)
{
    clipRectangle(stream, boxLeft, boxTop, boxRight, boxBottom, clipRegion);
}

void xlSetCursor(XlStream* stream, std::int16_t pointX, std::int16_t pointY)
{
    cursor<opSetCursor>(stream, pointX, pointY);
}

void xlSetCursorUInt16(XlStream* stream, std::uint16_t pointX, std::uint16_t pointY)
{
    cursor<opSetCursor>(stream, pointX, pointY);
}

void xlSetCursorSInt32(XlStream* stream, std::int32_t pointX, std::int32_t pointY)
{
    cursor<opSetCursor>(stream, pointX, pointY);
}

void xlSetCursorReal32(XlStream* stream, float pointX, float pointY)
{
    cursor<opSetCursor>(stream, pointX, pointY);
}

void xlSetCursorMeasure(XlStream* s, std::uint16_t ux, std::uint16_t uy, std::uint8_t measure)
{
    uint16XY(s, ux, uy, xaUnitsPerMeasure);
    ubyte(s, measure, xaMeasure);
    op(s, opSetCursor);
}

// The printer adds the offset to its current cursor, so a caller that tracks the position has to
// add it too. From (100, 50) an offset of (-10, 5) leads to (90, 55).
void xlSetCursorRel(XlStream* stream, std::int16_t pointX, std::int16_t pointY)
{
    cursor<opSetCursorRel>(stream, pointX, pointY);
}

void xlSetCursorRelUInt16(XlStream* stream, std::uint16_t pointX, std::uint16_t pointY)
{
    cursor<opSetCursorRel>(stream, pointX, pointY);
}

void xlSetCursorRelSInt32(XlStream* stream, std::int32_t pointX, std::int32_t pointY)
{
    cursor<opSetCursorRel>(stream, pointX, pointY);
}

void xlSetCursorRelReal32(XlStream* stream, float pointX, float pointY)
{
    cursor<opSetCursorRel>(stream, pointX, pointY);
}

void xlSetPageOrigin(XlStream* stream, std::int16_t originX, std::int16_t originY)
{
    pageOrigin(stream, originX, originY);
}

void xlSetPageOriginUInt16(XlStream* stream, std::uint16_t originX, std::uint16_t originY)
{
    pageOrigin(stream, originX, originY);
}

void xlSetPageOriginSInt32(XlStream* stream, std::int32_t originX, std::int32_t originY)
{
    pageOrigin(stream, originX, originY);
}

void xlSetPageOriginReal32(XlStream* stream, float originX, float originY)
{
    pageOrigin(stream, originX, originY);
}

// The box is that of the whole ellipse, not of the arc. The start and end points mark where the
// arc begins and stops, and the direction says which way round; swapping the points draws the
// other part.
void xlArcPath(XlStream* stream, std::int16_t boxLeft, std::int16_t boxTop, std::int16_t boxRight,
               std::int16_t boxBottom, std::int16_t startX, std::int16_t startY, std::int16_t endX,
               std::int16_t endY, std::uint8_t direction)
{
    arcPath(stream, boxLeft, boxTop, boxRight, boxBottom, startX, startY, endX, endY, direction);
}

void xlArcPathUInt16(XlStream* stream, std::uint16_t boxLeft, std::uint16_t boxTop, std::uint16_t boxRight,
                     std::uint16_t boxBottom, std::uint16_t startX, std::uint16_t startY, std::uint16_t endX,
                     std::uint16_t endY, std::uint8_t direction)
{
    arcPath(stream, boxLeft, boxTop, boxRight, boxBottom, startX, startY, endX, endY, direction);
}

void xlArcPathSInt32(XlStream* stream, std::int32_t boxLeft, std::int32_t boxTop, std::int32_t boxRight,
                     std::int32_t boxBottom, std::int32_t startX, std::int32_t startY, std::int32_t endX,
                     std::int32_t endY, std::uint8_t direction)
{
    arcPath(stream, boxLeft, boxTop, boxRight, boxBottom, startX, startY, endX, endY, direction);
}

void xlArcPathReal32(XlStream* stream, float boxLeft, float boxTop, float boxRight, float boxBottom,
                     float startX, float startY, float endX, float endY, std::uint8_t direction)
{
    arcPath(stream, boxLeft, boxTop, boxRight, boxBottom, startX, startY, endX, endY, direction);
}

// Sends the same attributes as xlPiePath with another operator: a chord is closed straight from
// end to start, a pie through the centre of the ellipse. Neither sends a direction.
void xlChordPath(XlStream* stream, std::int16_t boxLeft, std::int16_t boxTop, std::int16_t boxRight,
                 std::int16_t boxBottom, std::int16_t startX, std::int16_t startY, std::int16_t endX,
                 std::int16_t endY)
{
    boxStartEnd<opChordPath>(stream, boxLeft, boxTop, boxRight, boxBottom, startX, startY, endX, endY);
}

void xlChordPathUInt16(XlStream* stream, std::uint16_t boxLeft, std::uint16_t boxTop, std::uint16_t boxRight,
                       std::uint16_t boxBottom, std::uint16_t startX, std::uint16_t startY,
                       std::uint16_t endX, std::uint16_t endY)
{
    boxStartEnd<opChordPath>(stream, boxLeft, boxTop, boxRight, boxBottom, startX, startY, endX, endY);
}

void xlChordPathSInt32(XlStream* stream, std::int32_t boxLeft, std::int32_t boxTop, std::int32_t boxRight,
                       std::int32_t boxBottom, std::int32_t startX, std::int32_t startY, std::int32_t endX,
                       std::int32_t endY)
{
    boxStartEnd<opChordPath>(stream, boxLeft, boxTop, boxRight, boxBottom, startX, startY, endX, endY);
}

void xlChordPathReal32(XlStream* stream, float boxLeft, float boxTop, float boxRight, float boxBottom,
                       float startX, float startY, float endX, float endY)
{
    boxStartEnd<opChordPath>(stream, boxLeft, boxTop, boxRight, boxBottom, startX, startY, endX, endY);
}

void xlPiePath(XlStream* stream, std::int16_t boxLeft, std::int16_t boxTop, std::int16_t boxRight,
               std::int16_t boxBottom, std::int16_t startX, std::int16_t startY, std::int16_t endX,
               std::int16_t endY)
{
    boxStartEnd<opPiePath>(stream, boxLeft, boxTop, boxRight, boxBottom, startX, startY, endX, endY);
}

void xlPiePathUInt16(XlStream* stream, std::uint16_t boxLeft, std::uint16_t boxTop, std::uint16_t boxRight,
                     std::uint16_t boxBottom, std::uint16_t startX, std::uint16_t startY, std::uint16_t endX,
                     std::uint16_t endY)
{
    boxStartEnd<opPiePath>(stream, boxLeft, boxTop, boxRight, boxBottom, startX, startY, endX, endY);
}

void xlPiePathSInt32(XlStream* stream, std::int32_t boxLeft, std::int32_t boxTop, std::int32_t boxRight,
                     std::int32_t boxBottom, std::int32_t startX, std::int32_t startY, std::int32_t endX,
                     std::int32_t endY)
{
    boxStartEnd<opPiePath>(stream, boxLeft, boxTop, boxRight, boxBottom, startX, startY, endX, endY);
}

void xlPiePathReal32(XlStream* stream, float boxLeft, float boxTop, float boxRight, float boxBottom,
                     float startX, float startY, float endX, float endY)
{
    boxStartEnd<opPiePath>(stream, boxLeft, boxTop, boxRight, boxBottom, startX, startY, endX, endY);
}

// Painted at once with the current brush and pen, where the Path form only adds to the current
// path. The same holds for pie, ellipse, rectangle and round rectangle.
void xlChord(XlStream* stream, std::int16_t boxLeft, std::int16_t boxTop, std::int16_t boxRight,
             std::int16_t boxBottom, std::int16_t startX, std::int16_t startY, std::int16_t endX,
             std::int16_t endY)
{
    boxStartEnd<opChord>(stream, boxLeft, boxTop, boxRight, boxBottom, startX, startY, endX, endY);
}

void xlChordUInt16(XlStream* stream, std::uint16_t boxLeft, std::uint16_t boxTop, std::uint16_t boxRight,
                   std::uint16_t boxBottom, std::uint16_t startX, std::uint16_t startY, std::uint16_t endX,
                   std::uint16_t endY)
{
    boxStartEnd<opChord>(stream, boxLeft, boxTop, boxRight, boxBottom, startX, startY, endX, endY);
}

void xlChordSInt32(XlStream* stream, std::int32_t boxLeft, std::int32_t boxTop, std::int32_t boxRight,
                   std::int32_t boxBottom, std::int32_t startX, std::int32_t startY, std::int32_t endX,
                   std::int32_t endY)
{
    boxStartEnd<opChord>(stream, boxLeft, boxTop, boxRight, boxBottom, startX, startY, endX, endY);
}

void xlChordReal32(XlStream* stream, float boxLeft, float boxTop, float boxRight, float boxBottom,
                   float startX, float startY, float endX, float endY)
{
    boxStartEnd<opChord>(stream, boxLeft, boxTop, boxRight, boxBottom, startX, startY, endX, endY);
}

void xlPie(XlStream* stream, std::int16_t boxLeft, std::int16_t boxTop, std::int16_t boxRight,
           std::int16_t boxBottom, std::int16_t startX, std::int16_t startY, std::int16_t endX,
           std::int16_t endY)
{
    boxStartEnd<opPie>(stream, boxLeft, boxTop, boxRight, boxBottom, startX, startY, endX, endY);
}

void xlPieUInt16(XlStream* stream, std::uint16_t boxLeft, std::uint16_t boxTop, std::uint16_t boxRight,
                 std::uint16_t boxBottom, std::uint16_t startX, std::uint16_t startY, std::uint16_t endX,
                 std::uint16_t endY)
{
    boxStartEnd<opPie>(stream, boxLeft, boxTop, boxRight, boxBottom, startX, startY, endX, endY);
}

void xlPieSInt32(XlStream* stream, std::int32_t boxLeft, std::int32_t boxTop, std::int32_t boxRight,
                 std::int32_t boxBottom, std::int32_t startX, std::int32_t startY, std::int32_t endX,
                 std::int32_t endY)
{
    boxStartEnd<opPie>(stream, boxLeft, boxTop, boxRight, boxBottom, startX, startY, endX, endY);
}

void xlPieReal32(XlStream* stream, float boxLeft, float boxTop, float boxRight, float boxBottom, float startX,
                 float startY, float endX, float endY)
{
    boxStartEnd<opPie>(stream, boxLeft, boxTop, boxRight, boxBottom, startX, startY, endX, endY);
}

void xlEllipsePath(XlStream* stream, std::int16_t boxLeft, std::int16_t boxTop, std::int16_t boxRight,
                   std::int16_t boxBottom)
{
    boxOnly<opEllipsePath>(stream, boxLeft, boxTop, boxRight, boxBottom);
}

void xlEllipsePathUInt16(XlStream* stream, std::uint16_t boxLeft, std::uint16_t boxTop,
                         std::uint16_t boxRight, std::uint16_t boxBottom)
{
    boxOnly<opEllipsePath>(stream, boxLeft, boxTop, boxRight, boxBottom);
}

void xlEllipsePathSInt32(XlStream* stream, std::int32_t boxLeft, std::int32_t boxTop, std::int32_t boxRight,
                         std::int32_t boxBottom)
{
    boxOnly<opEllipsePath>(stream, boxLeft, boxTop, boxRight, boxBottom);
}

void xlEllipsePathReal32(XlStream* stream, float boxLeft, float boxTop, float boxRight, float boxBottom)
{
    boxOnly<opEllipsePath>(stream, boxLeft, boxTop, boxRight, boxBottom);
}

void xlRectanglePath(XlStream* stream, std::int16_t boxLeft, std::int16_t boxTop, std::int16_t boxRight,
                     std::int16_t boxBottom)
{
    boxOnly<opRectanglePath>(stream, boxLeft, boxTop, boxRight, boxBottom);
}

void xlRectanglePathUInt16(XlStream* stream, std::uint16_t boxLeft, std::uint16_t boxTop,
                           std::uint16_t boxRight, std::uint16_t boxBottom)
{
    boxOnly<opRectanglePath>(stream, boxLeft, boxTop, boxRight, boxBottom);
}

// Costs 20 bytes against 12 for the 16-bit form: tag, four 4-byte edges, attribute tag and id,
// operator. It is needed for edges outside -32768 to 32767.
void xlRectanglePathSInt32(XlStream* stream, std::int32_t boxLeft, std::int32_t boxTop, std::int32_t boxRight,
                           std::int32_t boxBottom)
{
    boxOnly<opRectanglePath>(stream, boxLeft, boxTop, boxRight, boxBottom);
}

void xlRectanglePathReal32(XlStream* stream, float boxLeft, float boxTop, float boxRight, float boxBottom)
{
    boxOnly<opRectanglePath>(stream, boxLeft, boxTop, boxRight, boxBottom);
}

void xlEllipse(XlStream* stream, std::int16_t boxLeft, std::int16_t boxTop, std::int16_t boxRight,
               std::int16_t boxBottom)
{
    boxOnly<opEllipse>(stream, boxLeft, boxTop, boxRight, boxBottom);
}

void xlEllipseUInt16(XlStream* stream, std::uint16_t boxLeft, std::uint16_t boxTop, std::uint16_t boxRight,
                     std::uint16_t boxBottom)
{
    boxOnly<opEllipse>(stream, boxLeft, boxTop, boxRight, boxBottom);
}

void xlEllipseSInt32(XlStream* stream, std::int32_t boxLeft, std::int32_t boxTop, std::int32_t boxRight,
                     std::int32_t boxBottom)
{
    boxOnly<opEllipse>(stream, boxLeft, boxTop, boxRight, boxBottom);
}

void xlEllipseReal32(XlStream* stream, float boxLeft, float boxTop, float boxRight, float boxBottom)
{
    boxOnly<opEllipse>(stream, boxLeft, boxTop, boxRight, boxBottom);
}

void xlRectangle(XlStream* stream, std::int16_t boxLeft, std::int16_t boxTop, std::int16_t boxRight,
                 std::int16_t boxBottom)
{
    boxOnly<opRectangle>(stream, boxLeft, boxTop, boxRight, boxBottom);
}

void xlRectangleUInt16(XlStream* stream, std::uint16_t boxLeft, std::uint16_t boxTop, std::uint16_t boxRight,
                       std::uint16_t boxBottom)
{
    boxOnly<opRectangle>(stream, boxLeft, boxTop, boxRight, boxBottom);
}

void xlRectangleSInt32(XlStream* stream, std::int32_t boxLeft, std::int32_t boxTop, std::int32_t boxRight,
                       std::int32_t boxBottom)
{
    boxOnly<opRectangle>(stream, boxLeft, boxTop, boxRight, boxBottom);
}

void xlRectangleReal32(XlStream* stream, float boxLeft, float boxTop, float boxRight, float boxBottom)
{
    boxOnly<opRectangle>(stream, boxLeft, boxTop, boxRight, boxBottom);
}

// Uses the same operator as xlLinePathPoints, but with an end point in place of a count and type,
// so no data follows and the path grows by one segment.
void xlLinePath(XlStream* stream, std::int16_t endX, std::int16_t endY)
{
    endPointOnly<opLinePath>(stream, endX, endY);
}

void xlLinePathUInt16(XlStream* stream, std::uint16_t endX, std::uint16_t endY)
{
    endPointOnly<opLinePath>(stream, endX, endY);
}

void xlLinePathSInt32(XlStream* stream, std::int32_t endX, std::int32_t endY)
{
    endPointOnly<opLinePath>(stream, endX, endY);
}

void xlLinePathReal32(XlStream* stream, float endX, float endY)
{
    endPointOnly<opLinePath>(stream, endX, endY);
}

// The end is an offset from the cursor: from (100, 100) the pair (20, -5) ends at (120, 95), which
// then is the cursor.
void xlLineRelPathTo(XlStream* stream, std::int16_t endX, std::int16_t endY)
{
    endPointOnly<opLineRelPath>(stream, endX, endY);
}

void xlLineRelPathToUInt16(XlStream* stream, std::uint16_t endX, std::uint16_t endY)
{
    endPointOnly<opLineRelPath>(stream, endX, endY);
}

void xlLineRelPathToSInt32(XlStream* stream, std::int32_t endX, std::int32_t endY)
{
    endPointOnly<opLineRelPath>(stream, endX, endY);
}

void xlLineRelPathToReal32(XlStream* stream, float endX, float endY)
{
    endPointOnly<opLineRelPath>(stream, endX, endY);
}

void xlBezierPath(XlStream* stream, std::int16_t control1X, std::int16_t control1Y, std::int16_t control2X,
                  std::int16_t control2Y, std::int16_t endX, std::int16_t endY)
{
    bezier<opBezierPath>(stream, control1X, control1Y, control2X, control2Y, endX, endY);
}

void xlBezierPathUInt16(XlStream* stream, std::uint16_t control1X, std::uint16_t control1Y,
                        std::uint16_t control2X, std::uint16_t control2Y, std::uint16_t endX,
                        std::uint16_t endY)
{
    bezier<opBezierPath>(stream, control1X, control1Y, control2X, control2Y, endX, endY);
}

void xlBezierPathSInt32(XlStream* stream, std::int32_t control1X, std::int32_t control1Y,
                        std::int32_t control2X, std::int32_t control2Y, std::int32_t endX, std::int32_t endY)
{
    bezier<opBezierPath>(stream, control1X, control1Y, control2X, control2Y, endX, endY);
}

void xlBezierPathReal32(XlStream* stream, float control1X, float control1Y, float control2X, float control2Y,
                        float endX, float endY)
{
    bezier<opBezierPath>(stream, control1X, control1Y, control2X, control2Y, endX, endY);
}

void xlBezierRelPathTo(XlStream* stream, std::int16_t control1X, std::int16_t control1Y,
                       std::int16_t control2X, std::int16_t control2Y, std::int16_t endX, std::int16_t endY)
{
    bezier<opBezierRelPath>(stream, control1X, control1Y, control2X, control2Y, endX, endY);
}

void xlBezierRelPathToUInt16(XlStream* stream, std::uint16_t control1X, std::uint16_t control1Y,
                             std::uint16_t control2X, std::uint16_t control2Y, std::uint16_t endX,
                             std::uint16_t endY)
{
    bezier<opBezierRelPath>(stream, control1X, control1Y, control2X, control2Y, endX, endY);
}

void xlBezierRelPathToSInt32(XlStream* stream, std::int32_t control1X, std::int32_t control1Y,
                             std::int32_t control2X, std::int32_t control2Y, std::int32_t endX,
                             std::int32_t endY)
{
    bezier<opBezierRelPath>(stream, control1X, control1Y, control2X, control2Y, endX, endY);
}

void xlBezierRelPathToReal32(XlStream* stream, float control1X, float control1Y, float control2X,
                             float control2Y, float endX, float endY)
{
    bezier<opBezierRelPath>(stream, control1X, control1Y, control2X, control2Y, endX, endY);
}

// The ellipse is the full one of which each corner shows a quarter, so a size of 40 by 40 rounds
// the corners with a radius of 20.
void xlRoundRectanglePath(XlStream* stream, std::int16_t boxLeft, std::int16_t boxTop, std::int16_t boxRight,
                          std::int16_t boxBottom, std::uint16_t ellipseX, std::uint16_t ellipseY)
{
    roundRect<opRoundRectanglePath>(stream, boxLeft, boxTop, boxRight, boxBottom, ellipseX, ellipseY);
}

void xlRoundRectanglePathUInt16(XlStream* stream, std::uint16_t boxLeft, std::uint16_t boxTop,
                                std::uint16_t boxRight, std::uint16_t boxBottom, std::uint16_t ellipseX,
                                std::uint16_t ellipseY)
{
    roundRect<opRoundRectanglePath>(stream, boxLeft, boxTop, boxRight, boxBottom, ellipseX, ellipseY);
}

void xlRoundRectanglePathSInt32(XlStream* stream, std::int32_t boxLeft, std::int32_t boxTop,
                                std::int32_t boxRight, std::int32_t boxBottom, std::int32_t ellipseX,
                                std::int32_t ellipseY)
{
    roundRect<opRoundRectanglePath>(stream, boxLeft, boxTop, boxRight, boxBottom, ellipseX, ellipseY);
}

void xlRoundRectanglePathReal32(XlStream* stream, float boxLeft, float boxTop, float boxRight,
                                float boxBottom, float ellipseX, float ellipseY)
{
    roundRect<opRoundRectanglePath>(stream, boxLeft, boxTop, boxRight, boxBottom, ellipseX, ellipseY);
}

void xlRoundRectangle(XlStream* stream, std::int16_t boxLeft, std::int16_t boxTop, std::int16_t boxRight,
                      std::int16_t boxBottom, std::uint16_t ellipseX, std::uint16_t ellipseY)
{
    roundRect<opRoundRectangle>(stream, boxLeft, boxTop, boxRight, boxBottom, ellipseX, ellipseY);
}

void xlRoundRectangleUInt16(XlStream* stream, std::uint16_t boxLeft, std::uint16_t boxTop,
                            std::uint16_t boxRight, std::uint16_t boxBottom, std::uint16_t ellipseX,
                            std::uint16_t ellipseY)
{
    roundRect<opRoundRectangle>(stream, boxLeft, boxTop, boxRight, boxBottom, ellipseX, ellipseY);
}

void xlRoundRectangleSInt32(XlStream* stream, std::int32_t boxLeft, std::int32_t boxTop,
                            std::int32_t boxRight, std::int32_t boxBottom, std::uint32_t ellipseX,
                            std::uint32_t ellipseY)
{
    roundRect<opRoundRectangle>(stream, boxLeft, boxTop, boxRight, boxBottom, ellipseX, ellipseY);
}

void xlRoundRectangleReal32(XlStream* stream, float boxLeft, float boxTop, float boxRight, float boxBottom,
                            float ellipseX, float ellipseY)
{
    roundRect<opRoundRectangle>(stream, boxLeft, boxTop, boxRight, boxBottom, ellipseX, ellipseY);
}

// ---- Text ----

using Codes8 = const std::uint8_t*;
using Codes16 = const std::uint16_t*;
using Adv = const std::int16_t*;
using U32 = std::uint32_t;

void xlText(XlStream* s, Codes8 c, U32 n)
{
    text(s, opText, c, n, nullptr, nullptr);
}
void xlText16(XlStream* s, Codes16 c, U32 n)
{
    text(s, opText, c, n, nullptr, nullptr);
}
// Steps that all lie between 0 and 255 shrink to one byte each here, which the forms with both x
// and y spacing do not allow.
void xlTextX(XlStream* s, Codes8 c, U32 n, Adv dx)
{
    text(s, opText, c, n, dx, nullptr);
}
void xlTextY(XlStream* s, Codes8 c, U32 n, Adv dy)
{
    text(s, opText, c, n, nullptr, dy);
}
void xlTextXY(XlStream* s, Codes8 c, U32 n, Adv dx, Adv dy)
{
    text(s, opText, c, n, dx, dy);
}
void xlText16X(XlStream* s, Codes16 c, U32 n, Adv dx)
{
    text(s, opText, c, n, dx, nullptr);
}
void xlText16Y(XlStream* s, Codes16 c, U32 n, Adv dy)
{
    text(s, opText, c, n, nullptr, dy);
}
void xlText16XY(XlStream* s, Codes16 c, U32 n, Adv dx, Adv dy)
{
    text(s, opText, c, n, dx, dy);
}
// Adds the outlines of the characters to the current path instead of painting them. The data is
// laid out just as for xlText, so the two families differ in the operator alone.
void xlTextPath(XlStream* s, Codes8 c, U32 n)
{
    text(s, opTextPath, c, n, nullptr, nullptr);
}
void xlTextPath16(XlStream* s, Codes16 c, U32 n)
{
    text(s, opTextPath, c, n, nullptr, nullptr);
}
void xlTextPathX(XlStream* s, Codes8 c, U32 n, Adv dx)
{
    text(s, opTextPath, c, n, dx, nullptr);
}
void xlTextPathY(XlStream* s, Codes8 c, U32 n, Adv dy)
{
    text(s, opTextPath, c, n, nullptr, dy);
}
void xlTextPathXY(XlStream* s, Codes8 c, U32 n, Adv dx, Adv dy)
{
    text(s, opTextPath, c, n, dx, dy);
}
void xlTextPath16X(XlStream* s, Codes16 c, U32 n, Adv dx)
{
    text(s, opTextPath, c, n, dx, nullptr);
}
void xlTextPath16Y(XlStream* s, Codes16 c, U32 n, Adv dy)
{
    text(s, opTextPath, c, n, nullptr, dy);
}
void xlTextPath16XY(XlStream* s, Codes16 c, U32 n, Adv dx, Adv dy)
{
    text(s, opTextPath, c, n, dx, dy);
}

// ---- Images and patterns ----

namespace {
// The size of T picks between 16-bit and 32-bit items at compile time, and the branch not taken is
// dropped, so no value is narrowed. Width and height are those of the source in pixels; the
// destination size is left to the caller, as is the operator.
template <typename T> void imageHead(XlStream* s, std::uint8_t mapping, std::uint8_t depth, T w, T h)
{
    ubyte(s, mapping, xaColorMapping);
    ubyte(s, depth, xaColorDepth);
    if constexpr (sizeof(T) == 2) {
        uint16(s, w, xaSourceWidth);
        uint16(s, h, xaSourceHeight);
    } else {
        uint32(s, w, xaSourceWidth);
        uint32(s, h, xaSourceHeight);
    }
}
// Announces height lines from line start on; their data has to follow from the caller. Images and
// patterns share this, since only the operator differs. An image of 100 lines sent in blocks of 40
// has starts 0, 40 and 80 and heights 40, 40 and 20.
template <typename T> void readBlock(XlStream* s, T start, T height, std::uint8_t compress, std::uint8_t code)
{
    if constexpr (sizeof(T) == 2) {
        uint16(s, start, xaStartLine);
        uint16(s, height, xaBlockHeight);
    } else {
        uint32(s, start, xaStartLine);
        uint32(s, height, xaBlockHeight);
    }
    ubyte(s, compress, xaCompressMode);
    op(s, code);
}
} // namespace

// The printer scales w by h pixels to dw by dh units, so 100 by 100 pixels sent to 200 by 200
// units doubles each way. The image is placed at the cursor, which has to be set first.
void xlBeginImage(XlStream* s, std::uint8_t mapping, std::uint8_t depth, std::uint16_t w, std::uint16_t h,
                  std::uint16_t dw, std::uint16_t dh)
{
    imageHead(s, mapping, depth, w, h);
    uint16XY(s, dw, dh, xaDestinationSize);
    op(s, opBeginImage);
}
// Gives the same bytes as xlBeginImage.
void xlBeginImage2(XlStream* s, std::uint8_t mapping, std::uint8_t depth, std::uint16_t w, std::uint16_t h,
                   std::uint16_t dw, std::uint16_t dh)
{
    xlBeginImage(s, mapping, depth, w, h, dw, dh);
}
// Only the source size widens to 32 bits; the destination stays a 16-bit pair, so it can be at
// most 65535 units each way.
void xlBeginImageUInt32(XlStream* s, std::uint8_t mapping, std::uint8_t depth, std::uint32_t w,
                        std::uint32_t h, std::uint16_t dw, std::uint16_t dh)
{
    imageHead(s, mapping, depth, w, h);
    uint16XY(s, dw, dh, xaDestinationSize);
    op(s, opBeginImage);
}
void xlReadImage(XlStream* s, std::uint16_t start, std::uint16_t height, std::uint8_t compress)
{
    readBlock(s, start, height, compress, opReadImage);
}
void xlReadImageUInt32(XlStream* s, std::uint32_t start, std::uint32_t height, std::uint8_t compress)
{
    readBlock(s, start, height, compress, opReadImage);
}
void xlEndImage(XlStream* s)
{
    op(s, opEndImage);
}

// The pattern number is the id that xlSetBrushSourcePattern and its pen twin refer to later;
// persistence says how long the printer keeps the pattern, such as for the page or the session.
void xlBeginRastPattern(XlStream* s, std::uint8_t mapping, std::uint8_t depth, std::uint16_t w,
                        std::uint16_t h, std::uint16_t dw, std::uint16_t dh, std::int16_t pattern,
                        std::uint8_t persistence)
{
    imageHead(s, mapping, depth, w, h);
    uint16XY(s, dw, dh, xaDestinationSize);
    sint16(s, pattern, xaPatternDefineID);
    ubyte(s, persistence, xaPatternPersistence);
    op(s, opBeginRastPattern);
}
// Differs from the 16-bit form in two more ways: the destination goes out as a 32-bit pair, and no
// persistence is sent, which leaves it to the printer's default.
void xlBeginRastPatternUInt32(XlStream* s, std::uint8_t mapping, std::uint8_t depth, std::uint32_t w,
                              std::uint32_t h, std::uint32_t dw, std::uint32_t dh, std::int16_t pattern)
{
    imageHead(s, mapping, depth, w, h);
    xyAttr(s, dw, dh, xaDestinationSize);
    sint16(s, pattern, xaPatternDefineID);
    op(s, opBeginRastPattern);
}
void xlReadRastPattern(XlStream* s, std::uint16_t start, std::uint16_t height, std::uint8_t compress)
{
    readBlock(s, start, height, compress, opReadRastPattern);
}
void xlReadRastPatternUInt32(XlStream* s, std::uint32_t start, std::uint32_t height, std::uint8_t compress)
{
    readBlock(s, start, height, compress, opReadRastPattern);
}
void xlEndRastPattern(XlStream* s)
{
    op(s, opEndRastPattern);
}

// ---- Scan lines ----

void xlBeginScan(XlStream* s)
{
    // Opens a run of scan lines. xlScanLineRel and xlScanLineRelPairs need this in front and
    // xlEndScan behind, while the batch functions send both themselves.
    op(s, opBeginScan);
}
void xlEndScan(XlStream* s)
{
    op(s, opEndScan);
}

// Sends everything but the pairs: the caller has to write pairCount times 2 plain 16-bit values
// right after it, or the length announced here will not match.
void xlScanLineRel(XlStream* s, std::uint16_t y, std::uint16_t xStart, std::uint16_t pairCount)
{
    op(s, opScanLineRel);
    // The 8 is the leading byte plus the 7-byte head, and each pair takes two 16-bit values: 2
    // pairs give 2 * 4 + 8 = 16.
    xlWriteDataLength(s, std::uint32_t{pairCount} * 4 + 8);
    xlWriteRawByte(s, 3);
    scanHead(s, y, xStart, pairCount, 2);
}

void xlScanLineRelPairs(XlStream* s, std::uint16_t y, std::uint16_t xStart, const std::uint16_t* pairs,
                        std::uint16_t pairCount)
{
    // One value above 255 anywhere sends the whole line in 16 bits. With a pairCount of 0 the loop
    // reads nothing and the byte form is used.
    bool small = true;
    for (std::uint32_t i = 0; i < std::uint32_t{pairCount} * 2; ++i)
        small = small && pairs[i] <= 255;
    op(s, opScanLineRel);
    // Three pairs take 3 * 2 + 8 = 14 bytes in the short form and 3 * 4 + 8 = 20 in the long one.
    // The length, the type byte and the final write have to agree on the form.
    xlWriteDataLength(s, std::uint32_t{pairCount} * (small ? 2 : 4) + 8);
    xlWriteRawByte(s, 3);
    scanHead(s, y, xStart, pairCount, small ? 0 : 2);
    if (small)
        xlWriteRawLowBytes(s, pairs, std::uint32_t{pairCount} * 2);
    else
        xlWriteRawUInt16Array(s, pairs, std::uint32_t{pairCount} * 2);
}

namespace {
constexpr std::uint32_t scanLineWords(std::uint16_t pairCount)
{
    // Room for x, y and the count, then two words for each pair: a line of 2 pairs takes 7 words.
    // Adding and flushing both step by this, so they agree on where a line ends.
    return 3 + 2 * std::uint32_t{pairCount};
}
} // namespace

// Sends the gathered lines as one scan block and empties the batch, whose buffer is kept for the
// next lines. An empty batch sends nothing, so a caller need not check first.
void xlScanBatchFlush(XlStream* s, XlScanBatch* b)
{
    if (b->lines == 0)
        return;
    // Each line is 7 bytes of head and 4 per pair: 2 bytes per stored word
    // plus the type byte; one leading byte for the block.
    std::uint32_t length = 1 + b->used * 2 + b->lines;
    // Two lines of 2 and 1 pairs hold 7 + 5 = 12 words, so the length is 1 + 24 + 2 = 27; counted
    // by lines that is 15 + 11 and the leading byte.
    xlBeginScan(s);
    // A single line goes out without a count, just as in xlScanLineRel.
    if (b->lines > 1)
        uint16(s, b->lines, xaNumberOfScanLines);
    op(s, opScanLineRel);
    xlWriteDataLength(s, length);
    xlWriteRawByte(s, 3);
    for (std::uint32_t w = 0; w < b->used;) {
        // The words lie as x, y, count, the order in which xlScanBatchAdd stores them, while
        // scanHead takes y before x.
        std::uint16_t x = b->words[w], y = b->words[w + 1], n = b->words[w + 2];
        scanHead(s, y, x, n, 2);
        xlWriteRawUInt16Array(s, b->words + w + 3, std::uint32_t{n} * 2);
        w += scanLineWords(n);
    }
    xlEndScan(s);
    // Reset only now, because the length and the loop above still need both counters.
    b->used = 0;
    b->lines = 0;
}

// Copies the pairs into the batch, so the caller may reuse its array at once. The line may stay in
// memory until a flush, so the owner has to call xlScanBatchFlush after the last line and before
// any command that must come later.
void xlScanBatchAdd(XlStream* s, XlScanBatch* b, std::uint16_t y, std::uint16_t xStart,
                    const std::uint16_t* pairs, std::uint16_t pairCount)
{
    std::uint32_t need = scanLineWords(pairCount);
    // A line too long even for an empty buffer goes out by itself, and the flush before it keeps
    // the lines in the order they were added. With a capacity of 10 words, 4 pairs need 11 and
    // come here.
    if (need > b->capacity) {
        xlScanBatchFlush(s, b);
        xlBeginScan(s);
        xlScanLineRel(s, y, xStart, pairCount);
        xlWriteRawUInt16Array(s, pairs, std::uint32_t{pairCount} * 2);
        xlEndScan(s);
        return;
    }
    // In a batch that starts empty, used stays within capacity, so the unsigned subtraction cannot
    // wrap. With 10 words, a 7-word line leaves 3, and a next one of 5 forces a flush. The line
    // count goes out as 16 bits, so it stops at 65535.
    if (b->capacity - b->used < need || b->lines == 0xFFFF)
        xlScanBatchFlush(s, b);
    std::uint16_t* w = b->words + b->used;
    w[0] = xStart;
    w[1] = y;
    w[2] = pairCount;
    for (std::uint32_t i = 0; i < std::uint32_t{pairCount} * 2; ++i)
        w[3 + i] = pairs[i];
    b->used += need;
    ++b->lines;
}

// ---- Vendor-unique commands ----

extern const XlVendorUniqueEntry xlVendorUniqueEntries[xlVendorUniqueTableSize] = {
    {0x7176301B, 5, {}}, {0x7176301C, 5, {}}, {0x7176301D, 5, {}}, {0x7176301E, 5, {}}, {0x71763001, 4, {}},
    {0x71763002, 4, {}}, {0x71763003, 4, {}}, {0x71763004, 4, {}}, {0x71763005, 4, {}}, {0x71763006, 4, {}},
    {0x71763007, 4, {}}, {0x71763008, 4, {}}, {0x71763009, 3, {}}, {0x7176300A, 2, {}}, {0x7176300B, 3, {}},
    {0x7176300C, 1, {}}, {0x7176300D, 2, {}}, {0x7176300E, 1, {}}, {0x7176300F, 1, {}}, {0x71763010, 3, {}},
    {0x71763011, 3, {}}, {0x71763012, 3, {}}, {0x71763013, 3, {}}, {0x71763014, 3, {}}, {0x71763015, 3, {}},
    {0x71763016, 3, {}}, {0x71763017, 3, {}}, {0x71763018, 3, {}}, {0x71763019, 3, {}}, {0x7176301A, 5, {}},
};

// The extension code comes first in each of these commands and tells the printer which command it
// is; the same xaVUAttr ids carry different value types from one code to the next.
void xlVendorUnique(XlStream* s, std::uint8_t level)
{
    uint32(s, 0x71762002, xaVUExtension);
    ubyte(s, level, xaVUAttr1);
    op(s, opVendorUnique);
}
void xlVendorUnique2001(XlStream* s, std::uint8_t a1, std::uint8_t a2)
{
    uint32(s, 0x71762001, xaVUExtension);
    ubyte(s, a1, xaVUAttr1);
    ubyte(s, a2, xaVUAttr2);
    op(s, opVendorUnique);
}
void xlVendorUnique1001(XlStream* s, std::uint8_t a1, std::uint16_t a2)
{
    uint32(s, 0x71761001, xaVUExtension);
    ubyte(s, a1, xaVUAttr1);
    uint16(s, a2, xaVUAttr2);
    op(s, opVendorUnique);
}
void xlVendorUnique1002(XlStream* s, std::uint8_t a1, std::uint16_t a2)
{
    uint32(s, 0x71761002, xaVUExtension);
    ubyte(s, a1, xaVUAttr1);
    uint16(s, a2, xaVUAttr2);
    op(s, opVendorUnique);
}
// The byte goes out under xaVUAttr2 and the word under xaVUAttr1, the reverse of
// xlVendorUnique1001. The length is announced before the operator and the data follows it bare, so
// data must hold length bytes.
void xlVendorUniqueData(XlStream* s, std::uint8_t byteValue, std::uint16_t wordValue, std::uint32_t length,
                        const std::uint8_t* data)
{
    uint32(s, 0x71761003, xaVUExtension);
    ubyte(s, byteValue, xaVUAttr2);
    uint16(s, wordValue, xaVUAttr1);
    uint32(s, length, xaVUDataLength);
    op(s, opVendorUnique);
    xlWriteRawBytes(s, data, length);
}

// Sends one command from the table; the level of the entry decides which arguments are used, and a
// lower level sends more. Level 5 sends the code alone, 4 adds a5, 3 also a4 down to a1, 2 also a6
// and a9, and 1 has a6, a8 and a7 but no a9. Arguments that a level does not use are ignored.
void xlVendorUniqueTable(XlStream* s, std::uint32_t index, std::uint16_t a1, std::uint16_t a2,
                         std::uint16_t a3, std::uint16_t a4, std::uint32_t a5, std::uint8_t a6, float a7,
                         float a8, std::uint16_t a9)
{
    // Checked before anything is written, so a bad index leaves no half command in the stream,
    // just the error code and a higher error count.
    if (index >= xlVendorUniqueTableSize) {
        s->error = xlErrorTableIndex;
        ++s->errorCount;
        return;
    }
    const XlVendorUniqueEntry& e = xlVendorUniqueEntries[index];
    uint32(s, e.code, xaVUExtension);
    if (e.level < 5)
        uint32(s, a5, xaVUAttr5);
    if (e.level < 4) {
        uint16(s, a4, xaVUAttr4);
        uint16(s, a3, xaVUAttr3);
        uint16(s, a2, xaVUAttr2);
        uint16(s, a1, xaVUAttr1);
    }
    if (e.level < 3)
        ubyte(s, a6, xaVUAttr6);
    if (e.level < 2) {
        real32(s, a8, xaVUAttr8);
        real32(s, a7, xaVUAttr7);
    }
    // An equality test, unlike the ones above: index 13 has level 2 and gets a9, while index 15
    // has level 1 and gets the two reals instead.
    if (e.level == 2)
        uint16(s, a9, xaVUAttr9);
    op(s, opVendorUnique);
}
