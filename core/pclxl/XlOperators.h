#pragma once
// One writer per PCL XL command, built on the stream primitives: each
// attribute is written as its value followed by its identifier, and the
// operator byte comes last. Coordinate variants differ only in the data
// type of their coordinates: the unsuffixed writer takes sint16 values,
// `UInt16`, `SInt32` and `Real32` the others. Writers of commands whose data
// follows the operator write only the attributes and the operator; the
// caller then writes the data length and the data. Every writer inherits
// the stream's sticky error.

#include "XlStream.h"

#include <cstdint>

/// Attribute identifiers the writers use.
enum XlAttribute : std::uint8_t {
    xaPaletteDepth = 0x02,
    xaColorSpace = 0x03,
    xaNullBrush = 0x04,
    xaNullPen = 0x05,
    xaPaletteData = 0x06,
    xaPatternSelectID = 0x08,
    xaGrayLevel = 0x09,
    xaRGBColor = 0x0B,
    xaNewDestinationSize = 0x0D,
    xaPrimaryArray = 0x0E,
    xaPrimaryDepth = 0x0F,
    xaColorimetricColorSpace = 0x11,
    xaXYChromaticities = 0x12,
    xaWhiteReferencePoint = 0x13,
    xaCRGBMinMax = 0x14,
    xaGammaGain = 0x15,
    // The second colorimetric form's own identifiers.
    xaCieColorSpace = 0x16,
    xaCieChromaticities = 0x17,
    xaCieWhitePoint = 0x18,
    xaCieRange = 0x19,
    xaCieGammaGain = 0x1A,
    xaCieBlackPoint = 0x1B,
    xaDeviceMatrix = 0x21,
    xaDitherMatrixDataType = 0x22,
    xaDitherOrigin = 0x23,
    xaMediaSize = 0x25,
    xaMediaSource = 0x26,
    xaMediaType = 0x27,
    xaOrientation = 0x28,
    xaPageAngle = 0x29,
    xaPageOrigin = 0x2A,
    xaPageScale = 0x2B,
    xaROP3 = 0x2C,
    xaTxMode = 0x2D,
    xaCustomMediaSize = 0x2F,
    xaCustomMediaSizeUnits = 0x30,
    xaPageCopies = 0x31,
    xaDitherMatrixSize = 0x32,
    xaDitherMatrixDepth = 0x33,
    xaSimplexPageMode = 0x34,
    xaDuplexPageMode = 0x35,
    xaDuplexPageSide = 0x36,
    xaArcDirection = 0x41,
    xaBoundingBox = 0x42,
    xaDashOffset = 0x43,
    xaEllipseDimension = 0x44,
    xaEndPoint = 0x45,
    xaFillMode = 0x46,
    xaLineCapStyle = 0x47,
    xaLineJoinStyle = 0x48,
    xaMiterLength = 0x49,
    xaLineDashStyle = 0x4A,
    xaPenWidth = 0x4B,
    xaPoint = 0x4C,
    xaNumberOfPoints = 0x4D,
    xaSolidLine = 0x4E,
    xaStartPoint = 0x4F,
    xaPointType = 0x50,
    xaControlPoint1 = 0x51,
    xaControlPoint2 = 0x52,
    xaClipRegion = 0x53,
    xaClipMode = 0x54,
    xaColorDepth = 0x62,
    xaBlockHeight = 0x63,
    xaColorMapping = 0x64,
    xaCompressMode = 0x65,
    xaDestinationSize = 0x67,
    xaPatternPersistence = 0x68,
    xaPatternDefineID = 0x69,
    xaSourceHeight = 0x6B,
    xaSourceWidth = 0x6C,
    xaStartLine = 0x6D,
    xaNumberOfScanLines = 0x73,
    xaCommentData = 0x81,
    xaDataOrg = 0x82,
    xaMeasure = 0x86,
    xaSourceType = 0x88,
    xaUnitsPerMeasure = 0x89,
    xaQueryKey = 0x8A,
    xaStreamName = 0x8B,
    xaStreamDataLength = 0x8C,
    xaErrorReport = 0x8F,
    xaVUExtension = 0x91,
    xaVUDataLength = 0x92,
    xaVUAttr1 = 0x93,
    xaVUAttr2,
    xaVUAttr3,
    xaVUAttr4,
    xaVUAttr5,
    xaVUAttr6,
    xaVUAttr7,
    xaVUAttr8,
    xaVUAttr9 = 0x9B,
    xaCharAngle = 0xA1,
    xaCharCode = 0xA2,
    xaCharDataSize = 0xA3,
    xaCharScale = 0xA4,
    xaCharShear = 0xA5,
    xaCharSize = 0xA6,
    xaFontHeaderLength = 0xA7,
    xaFontName = 0xA8,
    xaFontFormat = 0xA9,
    xaSymbolSet = 0xAA,
    xaTextData = 0xAB,
    xaCharSubModeArray = 0xAC,
    xaWritingMode = 0xAD,
    xaXSpacingData = 0xAF,
    xaYSpacingData = 0xB0,
    xaCharBoldValue = 0xB1,
};

/// Operator codes.
enum XlOperatorCode : std::uint8_t {
    opBeginSession = 0x41,
    opEndSession = 0x42,
    opBeginPage = 0x43,
    opEndPage = 0x44,
    opVendorUnique = 0x46,
    opComment = 0x47,
    opOpenDataSource = 0x48,
    opCloseDataSource = 0x49,
    opEchoComment = 0x4A,
    opQuery = 0x4B,
    opBeginFontHeader = 0x4F,
    opReadFontHeader = 0x50,
    opEndFontHeader = 0x51,
    opBeginChar = 0x52,
    opReadChar = 0x53,
    opEndChar = 0x54,
    opRemoveFont = 0x55,
    opSetCharAttributes = 0x56,
    opBeginStream = 0x5B,
    opReadStream = 0x5C,
    opEndStream = 0x5D,
    opExecStream = 0x5E,
    opRemoveStream = 0x5F,
    opPopGS = 0x60,
    opPushGS = 0x61,
    opSetClipReplace = 0x62,
    opSetBrushSource = 0x63,
    opSetCharAngle = 0x64,
    opSetCharScale = 0x65,
    opSetCharShear = 0x66,
    opSetClipIntersect = 0x67,
    opSetClipRectangle = 0x68,
    opSetClipToPage = 0x69,
    opSetColorSpace = 0x6A,
    opSetCursor = 0x6B,
    opSetCursorRel = 0x6C,
    opSetHalftoneMethod = 0x6D,
    opSetFillMode = 0x6E,
    opSetFont = 0x6F,
    opSetLineDash = 0x70,
    opSetLineCap = 0x71,
    opSetLineJoin = 0x72,
    opSetMiterLimit = 0x73,
    opSetPageDefaultCTM = 0x74,
    opSetPageOrigin = 0x75,
    opSetPageRotation = 0x76,
    opSetPageScale = 0x77,
    opSetPatternTxMode = 0x78,
    opSetPenSource = 0x79,
    opSetPenWidth = 0x7A,
    opSetROP = 0x7B,
    opSetSourceTxMode = 0x7C,
    opSetCharBoldValue = 0x7D,
    opSetNeutralAxis = 0x7E,
    opSetClipMode = 0x7F,
    opSetPathToClip = 0x80,
    opSetCharSubMode = 0x81,
    opCloseSubPath = 0x84,
    opNewPath = 0x85,
    opPaintPath = 0x86,
    opArcPath = 0x91,
    opBezierPath = 0x93,
    opBezierRelPath = 0x95,
    opChord = 0x96,
    opChordPath = 0x97,
    opEllipse = 0x98,
    opEllipsePath = 0x99,
    opLinePath = 0x9B,
    opLineRelPath = 0x9D,
    opPie = 0x9E,
    opPiePath = 0x9F,
    opRectangle = 0xA0,
    opRectanglePath = 0xA1,
    opRoundRectangle = 0xA2,
    opRoundRectanglePath = 0xA3,
    opText = 0xA8,
    opTextPath = 0xA9,
    opBeginImage = 0xB0,
    opReadImage = 0xB1,
    opEndImage = 0xB2,
    opBeginRastPattern = 0xB3,
    opReadRastPattern = 0xB4,
    opEndRastPattern = 0xB5,
    opBeginScan = 0xB6,
    opEndScan = 0xB8,
    opScanLineRel = 0xB9,
};

// ---- Session, page and data source ----

/// BeginSession: UnitsPerMeasure uint16 xy, Measure ubyte, ErrorReport ubyte.
void xlBeginSession(XlStream* stream, std::uint16_t unitsX, std::uint16_t unitsY, std::uint8_t measure,
                    std::uint8_t errorReport);
/// BeginSession without ErrorReport.
void xlBeginSessionNoErrorReport(XlStream* stream, std::uint16_t unitsX, std::uint16_t unitsY,
                                 std::uint8_t measure);
void xlEndSession(XlStream* stream);

/// BeginPage: Orientation ubyte, MediaSize ubyte.
void xlBeginPage(XlStream* stream, std::uint8_t orientation, std::uint8_t mediaSize);
/// BeginPage: Orientation, MediaSize, MediaSource ubyte.
void xlBeginPageSource(XlStream* stream, std::uint8_t orientation, std::uint8_t mediaSize,
                       std::uint8_t mediaSource);
/// BeginPage: Orientation, MediaSize, MediaType ubyte array, MediaSource ubyte.
void xlBeginPageTypeSource(XlStream* stream, std::uint8_t orientation, std::uint8_t mediaSize,
                           const std::uint8_t* mediaType, std::uint32_t mediaTypeLength,
                           std::uint8_t mediaSource);
/// BeginPage: Orientation, CustomMediaSize uint16 xy, CustomMediaSizeUnits ubyte.
void xlBeginPageCustom(XlStream* stream, std::uint8_t orientation, std::uint16_t width, std::uint16_t height,
                       std::uint8_t units);
/// The custom form with MediaSource ubyte.
void xlBeginPageCustomSource(XlStream* stream, std::uint8_t orientation, std::uint16_t width,
                             std::uint16_t height, std::uint8_t units, std::uint8_t mediaSource);
/// The custom form with MediaType ubyte array and MediaSource ubyte.
void xlBeginPageCustomTypeSource(XlStream* stream, std::uint8_t orientation, std::uint16_t width,
                                 std::uint16_t height, std::uint8_t units, const std::uint8_t* mediaType,
                                 std::uint32_t mediaTypeLength, std::uint8_t mediaSource);

/// EndPage: PageCopies uint16.
void xlEndPage(XlStream* stream, std::uint16_t copies);
/// EndPage with no attributes.
void xlEndPageNoCopies(XlStream* stream);
/// EndPage: PageCopies uint16, MediaSource ubyte.
void xlEndPageCopiesSource(XlStream* stream, std::uint16_t copies, std::uint8_t mediaSource);
/// EndPage: MediaSource ubyte.
void xlEndPageSource(XlStream* stream, std::uint8_t mediaSource);

/// Comment, EchoComment: CommentData ubyte array. Query: QueryKey ubyte array.
void xlComment(XlStream* stream, const std::uint8_t* data, std::uint32_t length);
void xlEchoComment(XlStream* stream, const std::uint8_t* data, std::uint32_t length);
void xlQuery(XlStream* stream, const std::uint8_t* key, std::uint32_t length);

/// OpenDataSource: SourceType ubyte, DataOrg ubyte.
void xlOpenDataSource(XlStream* stream, std::uint8_t sourceType, std::uint8_t dataOrg);
/// OpenDataSource without DataOrg.
void xlOpenDataSourceNoOrg(XlStream* stream, std::uint8_t sourceType);
void xlCloseDataSource(XlStream* stream);

// ---- Fonts and streams ----

/// BeginFontHeader: FontName ubyte array, FontFormat ubyte.
void xlBeginFontHeader(XlStream* stream, const std::uint8_t* name, std::uint32_t nameLength,
                       std::uint8_t format);
/// ReadFontHeader: FontHeaderLength uint16; that many header bytes follow.
void xlReadFontHeader(XlStream* stream, std::uint16_t length);
void xlEndFontHeader(XlStream* stream);
/// BeginChar: FontName ubyte array.
void xlBeginChar(XlStream* stream, const std::uint8_t* name, std::uint32_t nameLength);
/// ReadChar: CharCode uint16, CharDataSize uint32; the character data follows.
void xlReadChar(XlStream* stream, std::uint16_t code, std::uint32_t dataSize);
void xlEndChar(XlStream* stream);
/// RemoveFont: FontName ubyte array.
void xlRemoveFont(XlStream* stream, const std::uint8_t* name, std::uint32_t nameLength);
/// SetCharAttributes: WritingMode ubyte.
void xlSetCharAttributes(XlStream* stream, std::uint8_t writingMode);

/// BeginStream, ExecStream, RemoveStream: StreamName ubyte array.
void xlBeginStream(XlStream* stream, const std::uint8_t* name, std::uint32_t nameLength);
/// ReadStream: StreamDataLength uint32; the stream data follows.
void xlReadStream(XlStream* stream, std::uint32_t length);
void xlEndStream(XlStream* stream);
void xlExecStream(XlStream* stream, const std::uint8_t* name, std::uint32_t nameLength);
void xlRemoveStream(XlStream* stream, const std::uint8_t* name, std::uint32_t nameLength);

// ---- Graphic state ----

void xlPopGS(XlStream* stream);
void xlPushGS(XlStream* stream);
/// SetClipReplace, SetClipIntersect: ClipRegion ubyte.
void xlSetClipReplace(XlStream* stream, std::uint8_t clipRegion);
void xlSetClipIntersect(XlStream* stream, std::uint8_t clipRegion);
void xlSetClipToPage(XlStream* stream);
/// SetClipMode: ClipMode ubyte.
void xlSetClipMode(XlStream* stream, std::uint8_t clipMode);
void xlSetPathToClip(XlStream* stream);

/// SetBrushSource and SetPenSource in their grey, colour, none, pattern and
/// primaries forms.
void xlSetBrushSourceGray(XlStream* stream, std::uint8_t grayLevel);
void xlSetBrushSourceGrayReal32(XlStream* stream, float grayLevel);
void xlSetBrushSourceRGB(XlStream* stream, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
void xlSetBrushSourceRGBReal32(XlStream* stream, float red, float green, float blue);
void xlSetBrushSourceNull(XlStream* stream);
void xlSetBrushSourcePattern(XlStream* stream, std::int16_t patternId);
void xlSetBrushSourcePatternScaled(XlStream* stream, std::uint16_t width, std::uint16_t height,
                                   std::int16_t patternId);
void xlSetBrushSourcePrimaries(XlStream* stream, std::uint8_t depth, const std::uint8_t* primaries,
                               std::uint32_t count);
void xlSetPenSourceGray(XlStream* stream, std::uint8_t grayLevel);
void xlSetPenSourceGrayReal32(XlStream* stream, float grayLevel);
void xlSetPenSourceRGB(XlStream* stream, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
void xlSetPenSourceRGBReal32(XlStream* stream, float red, float green, float blue);
void xlSetPenSourceNull(XlStream* stream);
void xlSetPenSourcePattern(XlStream* stream, std::int16_t patternId);
void xlSetPenSourcePatternScaled(XlStream* stream, std::uint16_t width, std::uint16_t height,
                                 std::int16_t patternId);
void xlSetPenSourcePrimaries(XlStream* stream, std::uint8_t depth, const std::uint8_t* primaries,
                             std::uint32_t count);

/// Character transforms: CharAngle real32 (or sint16), CharScale real32
/// xy, CharShear real32 xy (or sint16 xy), CharBoldValue real32,
/// CharSubModeArray ubyte array.
void xlSetCharAngle(XlStream* stream, float angle);
void xlSetCharAngleSInt16(XlStream* stream, std::int16_t angle);
void xlSetCharScale(XlStream* stream, float x, float y);
void xlSetCharShear(XlStream* stream, float x, float y);
void xlSetCharShearSInt16(XlStream* stream, std::int16_t x, std::int16_t y);
void xlSetCharBoldValue(XlStream* stream, float value);
void xlSetCharSubMode(XlStream* stream, const std::uint8_t* modes, std::uint32_t count);

/// SetColorSpace: ColorSpace ubyte.
void xlSetColorSpace(XlStream* stream, std::uint8_t colorSpace);
/// SetColorSpace: ColorSpace ubyte, PaletteDepth ubyte, PaletteData ubyte array.
void xlSetColorSpacePalette(XlStream* stream, std::uint8_t colorSpace, std::uint8_t paletteDepth,
                            const std::uint8_t* palette, std::uint32_t paletteLength);
/// SetColorSpace, colorimetric: ColorimetricColorSpace ubyte, XYChromaticities
/// real32[6], WhiteReferencePoint real32[2], CRGBMinMax real32[6], GammaGain real32[6].
void xlSetColorSpaceColorimetric(XlStream* stream, std::uint8_t colorSpace, const float* chromaticities,
                                 const float* whitePoint, const float* minMax, const float* gammaGain);
/// SetColorSpace, second colorimetric form (attributes 16 to 1B): CieColorSpace
/// ubyte, CieChromaticities real32[6], CieWhitePoint real32[2], CieRange
/// real32[6], CieGammaGain real32[6], CieBlackPoint real32[2].
void xlSetColorSpaceColorimetric2(XlStream* stream, std::uint8_t colorSpace, const float* chromaticities,
                                  const float* whitePoint, const float* range, const float* gammaGain,
                                  const float* blackPoint);
/// SetNeutralAxis with no attributes.
void xlSetNeutralAxis(XlStream* stream);

/// SetHalftoneMethod: DitherMatrixSize uint16 xy, DitherMatrixDepth ubyte,
/// DitherMatrixDataType ubyte; the matrix follows as embedded data.
void xlSetHalftoneMethod(XlStream* stream, std::uint16_t width, std::uint16_t height, std::uint8_t depth,
                         std::uint8_t dataType);
/// SetHalftoneMethod: DeviceMatrix ubyte alone.
void xlSetHalftoneMethodDevice(XlStream* stream, std::uint8_t deviceMatrix);
/// The matrix form with DitherOrigin uint16 xy after the three attributes.
void xlSetHalftoneMethodOrigin(XlStream* stream, std::uint16_t width, std::uint16_t height,
                               std::uint8_t depth, std::uint8_t dataType, std::uint16_t originX,
                               std::uint16_t originY);

/// SetFillMode: FillMode ubyte.
void xlSetFillMode(XlStream* stream, std::uint8_t fillMode);
/// SetFont: FontName ubyte array, CharSize real32, SymbolSet uint16.
void xlSetFont(XlStream* stream, const std::uint8_t* name, std::uint32_t nameLength, float charSize,
               std::uint16_t symbolSet);
/// SetLineDash: LineDashStyle uint16 array, DashOffset uint16.
void xlSetLineDash(XlStream* stream, const std::uint16_t* dashes, std::uint32_t count, std::uint16_t offset);
/// SetLineDash: LineDashStyle alone.
void xlSetLineDashNoOffset(XlStream* stream, const std::uint16_t* dashes, std::uint32_t count);
/// SetLineDash: SolidLine ubyte 0.
void xlSetLineSolid(XlStream* stream);
void xlSetLineCap(XlStream* stream, std::uint8_t capStyle);
void xlSetLineJoin(XlStream* stream, std::uint8_t joinStyle);
/// SetMiterLimit: MiterLength uint16 (or real32).
void xlSetMiterLimit(XlStream* stream, std::uint16_t length);
void xlSetMiterLimitReal32(XlStream* stream, float length);
void xlSetPageDefaultCTM(XlStream* stream);
/// SetPageRotation: PageAngle sint16 (or real32).
void xlSetPageRotation(XlStream* stream, std::int16_t angle);
void xlSetPageRotationReal32(XlStream* stream, float angle);
/// SetPageScale: PageScale real32 xy.
void xlSetPageScale(XlStream* stream, float x, float y);
/// SetPatternTxMode, SetSourceTxMode: TxMode ubyte.
void xlSetPatternTxMode(XlStream* stream, std::uint8_t mode);
void xlSetSourceTxMode(XlStream* stream, std::uint8_t mode);
/// SetPenWidth: PenWidth uint16 (or real32).
void xlSetPenWidth(XlStream* stream, std::uint16_t width);
void xlSetPenWidthReal32(XlStream* stream, float width);
/// SetROP: ROP3 ubyte.
void xlSetROP(XlStream* stream, std::uint8_t rop3);

// ---- Paths and shapes ----

void xlCloseSubPath(XlStream* stream);
void xlNewPath(XlStream* stream);
void xlPaintPath(XlStream* stream);

/// Point-list forms: NumberOfPoints uint16, PointType ubyte; the points
/// follow as embedded data.
void xlLinePathPoints(XlStream* stream, std::uint16_t count, std::uint8_t pointType);
void xlLineRelPath(XlStream* stream, std::uint16_t count, std::uint8_t pointType);
void xlBezierPathPoints(XlStream* stream, std::uint16_t count, std::uint8_t pointType);
void xlBezierRelPath(XlStream* stream, std::uint16_t count, std::uint8_t pointType);

// ---- Coordinate variants ----

/// SetClipRectangle: BoundingBox, ClipRegion ubyte.
void xlSetClipRectangle(XlStream* stream, std::int16_t boxLeft, std::int16_t boxTop, std::int16_t boxRight,
                        std::int16_t boxBottom, std::uint8_t clipRegion);
void xlSetClipRectangleUInt16(XlStream* stream, std::uint16_t boxLeft, std::uint16_t boxTop,
                              std::uint16_t boxRight, std::uint16_t boxBottom, std::uint8_t clipRegion);
void xlSetClipRectangleSInt32(XlStream* stream, std::int32_t boxLeft, std::int32_t boxTop,
                              std::int32_t boxRight, std::int32_t boxBottom, std::uint8_t clipRegion);
void xlSetClipRectangleReal32(XlStream* stream, float boxLeft, float boxTop, float boxRight, float boxBottom,
                              std::uint8_t clipRegion);

/// SetCursor: Point.
void xlSetCursor(XlStream* stream, std::int16_t pointX, std::int16_t pointY);
void xlSetCursorUInt16(XlStream* stream, std::uint16_t pointX, std::uint16_t pointY);
void xlSetCursorSInt32(XlStream* stream, std::int32_t pointX, std::int32_t pointY);
void xlSetCursorReal32(XlStream* stream, float pointX, float pointY);
/// SetCursor carrying UnitsPerMeasure uint16 xy and Measure ubyte in place of
/// Point. No interpreter we know takes this form; nothing sends it.
void xlSetCursorMeasure(XlStream* stream, std::uint16_t unitsX, std::uint16_t unitsY, std::uint8_t measure);

/// SetCursorRel: Point.
void xlSetCursorRel(XlStream* stream, std::int16_t pointX, std::int16_t pointY);
void xlSetCursorRelUInt16(XlStream* stream, std::uint16_t pointX, std::uint16_t pointY);
void xlSetCursorRelSInt32(XlStream* stream, std::int32_t pointX, std::int32_t pointY);
void xlSetCursorRelReal32(XlStream* stream, float pointX, float pointY);

/// SetPageOrigin: PageOrigin.
void xlSetPageOrigin(XlStream* stream, std::int16_t originX, std::int16_t originY);
void xlSetPageOriginUInt16(XlStream* stream, std::uint16_t originX, std::uint16_t originY);
void xlSetPageOriginSInt32(XlStream* stream, std::int32_t originX, std::int32_t originY);
void xlSetPageOriginReal32(XlStream* stream, float originX, float originY);

/// ArcPath: BoundingBox, StartPoint, EndPoint, ArcDirection ubyte.
void xlArcPath(XlStream* stream, std::int16_t boxLeft, std::int16_t boxTop, std::int16_t boxRight,
               std::int16_t boxBottom, std::int16_t startX, std::int16_t startY, std::int16_t endX,
               std::int16_t endY, std::uint8_t direction);
void xlArcPathUInt16(XlStream* stream, std::uint16_t boxLeft, std::uint16_t boxTop, std::uint16_t boxRight,
                     std::uint16_t boxBottom, std::uint16_t startX, std::uint16_t startY, std::uint16_t endX,
                     std::uint16_t endY, std::uint8_t direction);
void xlArcPathSInt32(XlStream* stream, std::int32_t boxLeft, std::int32_t boxTop, std::int32_t boxRight,
                     std::int32_t boxBottom, std::int32_t startX, std::int32_t startY, std::int32_t endX,
                     std::int32_t endY, std::uint8_t direction);
void xlArcPathReal32(XlStream* stream, float boxLeft, float boxTop, float boxRight, float boxBottom,
                     float startX, float startY, float endX, float endY, std::uint8_t direction);

/// ChordPath: BoundingBox, StartPoint, EndPoint.
void xlChordPath(XlStream* stream, std::int16_t boxLeft, std::int16_t boxTop, std::int16_t boxRight,
                 std::int16_t boxBottom, std::int16_t startX, std::int16_t startY, std::int16_t endX,
                 std::int16_t endY);
void xlChordPathUInt16(XlStream* stream, std::uint16_t boxLeft, std::uint16_t boxTop, std::uint16_t boxRight,
                       std::uint16_t boxBottom, std::uint16_t startX, std::uint16_t startY,
                       std::uint16_t endX, std::uint16_t endY);
void xlChordPathSInt32(XlStream* stream, std::int32_t boxLeft, std::int32_t boxTop, std::int32_t boxRight,
                       std::int32_t boxBottom, std::int32_t startX, std::int32_t startY, std::int32_t endX,
                       std::int32_t endY);
void xlChordPathReal32(XlStream* stream, float boxLeft, float boxTop, float boxRight, float boxBottom,
                       float startX, float startY, float endX, float endY);

/// PiePath: BoundingBox, StartPoint, EndPoint.
void xlPiePath(XlStream* stream, std::int16_t boxLeft, std::int16_t boxTop, std::int16_t boxRight,
               std::int16_t boxBottom, std::int16_t startX, std::int16_t startY, std::int16_t endX,
               std::int16_t endY);
void xlPiePathUInt16(XlStream* stream, std::uint16_t boxLeft, std::uint16_t boxTop, std::uint16_t boxRight,
                     std::uint16_t boxBottom, std::uint16_t startX, std::uint16_t startY, std::uint16_t endX,
                     std::uint16_t endY);
void xlPiePathSInt32(XlStream* stream, std::int32_t boxLeft, std::int32_t boxTop, std::int32_t boxRight,
                     std::int32_t boxBottom, std::int32_t startX, std::int32_t startY, std::int32_t endX,
                     std::int32_t endY);
void xlPiePathReal32(XlStream* stream, float boxLeft, float boxTop, float boxRight, float boxBottom,
                     float startX, float startY, float endX, float endY);

/// Chord: BoundingBox, StartPoint, EndPoint.
void xlChord(XlStream* stream, std::int16_t boxLeft, std::int16_t boxTop, std::int16_t boxRight,
             std::int16_t boxBottom, std::int16_t startX, std::int16_t startY, std::int16_t endX,
             std::int16_t endY);
void xlChordUInt16(XlStream* stream, std::uint16_t boxLeft, std::uint16_t boxTop, std::uint16_t boxRight,
                   std::uint16_t boxBottom, std::uint16_t startX, std::uint16_t startY, std::uint16_t endX,
                   std::uint16_t endY);
void xlChordSInt32(XlStream* stream, std::int32_t boxLeft, std::int32_t boxTop, std::int32_t boxRight,
                   std::int32_t boxBottom, std::int32_t startX, std::int32_t startY, std::int32_t endX,
                   std::int32_t endY);
void xlChordReal32(XlStream* stream, float boxLeft, float boxTop, float boxRight, float boxBottom,
                   float startX, float startY, float endX, float endY);

/// Pie: BoundingBox, StartPoint, EndPoint.
void xlPie(XlStream* stream, std::int16_t boxLeft, std::int16_t boxTop, std::int16_t boxRight,
           std::int16_t boxBottom, std::int16_t startX, std::int16_t startY, std::int16_t endX,
           std::int16_t endY);
void xlPieUInt16(XlStream* stream, std::uint16_t boxLeft, std::uint16_t boxTop, std::uint16_t boxRight,
                 std::uint16_t boxBottom, std::uint16_t startX, std::uint16_t startY, std::uint16_t endX,
                 std::uint16_t endY);
void xlPieSInt32(XlStream* stream, std::int32_t boxLeft, std::int32_t boxTop, std::int32_t boxRight,
                 std::int32_t boxBottom, std::int32_t startX, std::int32_t startY, std::int32_t endX,
                 std::int32_t endY);
void xlPieReal32(XlStream* stream, float boxLeft, float boxTop, float boxRight, float boxBottom, float startX,
                 float startY, float endX, float endY);

/// EllipsePath: BoundingBox.
void xlEllipsePath(XlStream* stream, std::int16_t boxLeft, std::int16_t boxTop, std::int16_t boxRight,
                   std::int16_t boxBottom);
void xlEllipsePathUInt16(XlStream* stream, std::uint16_t boxLeft, std::uint16_t boxTop,
                         std::uint16_t boxRight, std::uint16_t boxBottom);
void xlEllipsePathSInt32(XlStream* stream, std::int32_t boxLeft, std::int32_t boxTop, std::int32_t boxRight,
                         std::int32_t boxBottom);
void xlEllipsePathReal32(XlStream* stream, float boxLeft, float boxTop, float boxRight, float boxBottom);

/// RectanglePath: BoundingBox.
void xlRectanglePath(XlStream* stream, std::int16_t boxLeft, std::int16_t boxTop, std::int16_t boxRight,
                     std::int16_t boxBottom);
void xlRectanglePathUInt16(XlStream* stream, std::uint16_t boxLeft, std::uint16_t boxTop,
                           std::uint16_t boxRight, std::uint16_t boxBottom);
void xlRectanglePathSInt32(XlStream* stream, std::int32_t boxLeft, std::int32_t boxTop, std::int32_t boxRight,
                           std::int32_t boxBottom);
void xlRectanglePathReal32(XlStream* stream, float boxLeft, float boxTop, float boxRight, float boxBottom);

/// Ellipse: BoundingBox.
void xlEllipse(XlStream* stream, std::int16_t boxLeft, std::int16_t boxTop, std::int16_t boxRight,
               std::int16_t boxBottom);
void xlEllipseUInt16(XlStream* stream, std::uint16_t boxLeft, std::uint16_t boxTop, std::uint16_t boxRight,
                     std::uint16_t boxBottom);
void xlEllipseSInt32(XlStream* stream, std::int32_t boxLeft, std::int32_t boxTop, std::int32_t boxRight,
                     std::int32_t boxBottom);
void xlEllipseReal32(XlStream* stream, float boxLeft, float boxTop, float boxRight, float boxBottom);

/// Rectangle: BoundingBox.
void xlRectangle(XlStream* stream, std::int16_t boxLeft, std::int16_t boxTop, std::int16_t boxRight,
                 std::int16_t boxBottom);
void xlRectangleUInt16(XlStream* stream, std::uint16_t boxLeft, std::uint16_t boxTop, std::uint16_t boxRight,
                       std::uint16_t boxBottom);
void xlRectangleSInt32(XlStream* stream, std::int32_t boxLeft, std::int32_t boxTop, std::int32_t boxRight,
                       std::int32_t boxBottom);
void xlRectangleReal32(XlStream* stream, float boxLeft, float boxTop, float boxRight, float boxBottom);

/// LinePath: EndPoint.
void xlLinePath(XlStream* stream, std::int16_t endX, std::int16_t endY);
void xlLinePathUInt16(XlStream* stream, std::uint16_t endX, std::uint16_t endY);
void xlLinePathSInt32(XlStream* stream, std::int32_t endX, std::int32_t endY);
void xlLinePathReal32(XlStream* stream, float endX, float endY);

/// LineRelPath: EndPoint (one relative segment).
void xlLineRelPathTo(XlStream* stream, std::int16_t endX, std::int16_t endY);
void xlLineRelPathToUInt16(XlStream* stream, std::uint16_t endX, std::uint16_t endY);
void xlLineRelPathToSInt32(XlStream* stream, std::int32_t endX, std::int32_t endY);
void xlLineRelPathToReal32(XlStream* stream, float endX, float endY);

/// BezierPath: ControlPoint1, ControlPoint2, EndPoint.
void xlBezierPath(XlStream* stream, std::int16_t control1X, std::int16_t control1Y, std::int16_t control2X,
                  std::int16_t control2Y, std::int16_t endX, std::int16_t endY);
void xlBezierPathUInt16(XlStream* stream, std::uint16_t control1X, std::uint16_t control1Y,
                        std::uint16_t control2X, std::uint16_t control2Y, std::uint16_t endX,
                        std::uint16_t endY);
void xlBezierPathSInt32(XlStream* stream, std::int32_t control1X, std::int32_t control1Y,
                        std::int32_t control2X, std::int32_t control2Y, std::int32_t endX, std::int32_t endY);
void xlBezierPathReal32(XlStream* stream, float control1X, float control1Y, float control2X, float control2Y,
                        float endX, float endY);

/// BezierRelPath: ControlPoint1, ControlPoint2, EndPoint (relative).
void xlBezierRelPathTo(XlStream* stream, std::int16_t control1X, std::int16_t control1Y,
                       std::int16_t control2X, std::int16_t control2Y, std::int16_t endX, std::int16_t endY);
void xlBezierRelPathToUInt16(XlStream* stream, std::uint16_t control1X, std::uint16_t control1Y,
                             std::uint16_t control2X, std::uint16_t control2Y, std::uint16_t endX,
                             std::uint16_t endY);
void xlBezierRelPathToSInt32(XlStream* stream, std::int32_t control1X, std::int32_t control1Y,
                             std::int32_t control2X, std::int32_t control2Y, std::int32_t endX,
                             std::int32_t endY);
void xlBezierRelPathToReal32(XlStream* stream, float control1X, float control1Y, float control2X,
                             float control2Y, float endX, float endY);

/// RoundRectanglePath: BoundingBox, EllipseDimension.
void xlRoundRectanglePath(XlStream* stream, std::int16_t boxLeft, std::int16_t boxTop, std::int16_t boxRight,
                          std::int16_t boxBottom, std::uint16_t ellipseX, std::uint16_t ellipseY);
void xlRoundRectanglePathUInt16(XlStream* stream, std::uint16_t boxLeft, std::uint16_t boxTop,
                                std::uint16_t boxRight, std::uint16_t boxBottom, std::uint16_t ellipseX,
                                std::uint16_t ellipseY);
void xlRoundRectanglePathSInt32(XlStream* stream, std::int32_t boxLeft, std::int32_t boxTop,
                                std::int32_t boxRight, std::int32_t boxBottom, std::int32_t ellipseX,
                                std::int32_t ellipseY);
void xlRoundRectanglePathReal32(XlStream* stream, float boxLeft, float boxTop, float boxRight,
                                float boxBottom, float ellipseX, float ellipseY);

/// RoundRectangle: BoundingBox, EllipseDimension.
void xlRoundRectangle(XlStream* stream, std::int16_t boxLeft, std::int16_t boxTop, std::int16_t boxRight,
                      std::int16_t boxBottom, std::uint16_t ellipseX, std::uint16_t ellipseY);
void xlRoundRectangleUInt16(XlStream* stream, std::uint16_t boxLeft, std::uint16_t boxTop,
                            std::uint16_t boxRight, std::uint16_t boxBottom, std::uint16_t ellipseX,
                            std::uint16_t ellipseY);
void xlRoundRectangleSInt32(XlStream* stream, std::int32_t boxLeft, std::int32_t boxTop,
                            std::int32_t boxRight, std::int32_t boxBottom, std::uint32_t ellipseX,
                            std::uint32_t ellipseY);
void xlRoundRectangleReal32(XlStream* stream, float boxLeft, float boxTop, float boxRight, float boxBottom,
                            float ellipseX, float ellipseY);

// ---- Text ----

/// Text and TextPath. TextData is a ubyte array (8-bit codes) or a uint16
/// array (`16` forms). The X and Y forms add XSpacingData or YSpacingData,
/// as a ubyte array when every advance lies in 0..255, else a sint16 array;
/// the XY forms add both, always as sint16 arrays. `count` values each.
void xlText(XlStream* stream, const std::uint8_t* codes, std::uint32_t count);
void xlText16(XlStream* stream, const std::uint16_t* codes, std::uint32_t count);
void xlTextX(XlStream* stream, const std::uint8_t* codes, std::uint32_t count, const std::int16_t* dx);
void xlTextY(XlStream* stream, const std::uint8_t* codes, std::uint32_t count, const std::int16_t* dy);
void xlTextXY(XlStream* stream, const std::uint8_t* codes, std::uint32_t count, const std::int16_t* dx,
              const std::int16_t* dy);
void xlText16X(XlStream* stream, const std::uint16_t* codes, std::uint32_t count, const std::int16_t* dx);
void xlText16Y(XlStream* stream, const std::uint16_t* codes, std::uint32_t count, const std::int16_t* dy);
void xlText16XY(XlStream* stream, const std::uint16_t* codes, std::uint32_t count, const std::int16_t* dx,
                const std::int16_t* dy);
void xlTextPath(XlStream* stream, const std::uint8_t* codes, std::uint32_t count);
void xlTextPath16(XlStream* stream, const std::uint16_t* codes, std::uint32_t count);
void xlTextPathX(XlStream* stream, const std::uint8_t* codes, std::uint32_t count, const std::int16_t* dx);
void xlTextPathY(XlStream* stream, const std::uint8_t* codes, std::uint32_t count, const std::int16_t* dy);
void xlTextPathXY(XlStream* stream, const std::uint8_t* codes, std::uint32_t count, const std::int16_t* dx,
                  const std::int16_t* dy);
void xlTextPath16X(XlStream* stream, const std::uint16_t* codes, std::uint32_t count, const std::int16_t* dx);
void xlTextPath16Y(XlStream* stream, const std::uint16_t* codes, std::uint32_t count, const std::int16_t* dy);
void xlTextPath16XY(XlStream* stream, const std::uint16_t* codes, std::uint32_t count, const std::int16_t* dx,
                    const std::int16_t* dy);

// ---- Images, patterns and scan lines ----

/// BeginImage: ColorMapping ubyte, ColorDepth ubyte, SourceWidth uint16,
/// SourceHeight uint16, DestinationSize uint16 xy.
void xlBeginImage(XlStream* stream, std::uint8_t colorMapping, std::uint8_t colorDepth, std::uint16_t width,
                  std::uint16_t height, std::uint16_t destinationWidth, std::uint16_t destinationHeight);
/// The same bytes as xlBeginImage.
void xlBeginImage2(XlStream* stream, std::uint8_t colorMapping, std::uint8_t colorDepth, std::uint16_t width,
                   std::uint16_t height, std::uint16_t destinationWidth, std::uint16_t destinationHeight);
/// BeginImage with SourceWidth and SourceHeight uint32.
void xlBeginImageUInt32(XlStream* stream, std::uint8_t colorMapping, std::uint8_t colorDepth,
                        std::uint32_t width, std::uint32_t height, std::uint16_t destinationWidth,
                        std::uint16_t destinationHeight);
/// ReadImage: StartLine uint16, BlockHeight uint16, CompressMode ubyte; the
/// block follows as embedded data.
void xlReadImage(XlStream* stream, std::uint16_t startLine, std::uint16_t blockHeight,
                 std::uint8_t compressMode);
void xlReadImageUInt32(XlStream* stream, std::uint32_t startLine, std::uint32_t blockHeight,
                       std::uint8_t compressMode);
void xlEndImage(XlStream* stream);

/// BeginRastPattern: ColorMapping, ColorDepth, SourceWidth uint16,
/// SourceHeight uint16, DestinationSize uint16 xy, PatternDefineID sint16,
/// PatternPersistence ubyte.
void xlBeginRastPattern(XlStream* stream, std::uint8_t colorMapping, std::uint8_t colorDepth,
                        std::uint16_t width, std::uint16_t height, std::uint16_t destinationWidth,
                        std::uint16_t destinationHeight, std::int16_t patternId, std::uint8_t persistence);
/// BeginRastPattern with uint32 sizes and destination, without PatternPersistence.
void xlBeginRastPatternUInt32(XlStream* stream, std::uint8_t colorMapping, std::uint8_t colorDepth,
                              std::uint32_t width, std::uint32_t height, std::uint32_t destinationWidth,
                              std::uint32_t destinationHeight, std::int16_t patternId);
/// ReadRastPattern: StartLine, BlockHeight, CompressMode; the block follows.
void xlReadRastPattern(XlStream* stream, std::uint16_t startLine, std::uint16_t blockHeight,
                       std::uint8_t compressMode);
void xlReadRastPatternUInt32(XlStream* stream, std::uint32_t startLine, std::uint32_t blockHeight,
                             std::uint8_t compressMode);
void xlEndRastPattern(XlStream* stream);

void xlBeginScan(XlStream* stream);
void xlEndScan(XlStream* stream);
/// ScanLineRel, the data length pairCount x 4 + 8 and the line head: byte
/// 3, xStart, y, pairCount (16-bit each) and the pair type byte 2. The
/// caller then writes pairCount pairs of raw 16-bit values.
void xlScanLineRel(XlStream* stream, std::uint16_t y, std::uint16_t xStart, std::uint16_t pairCount);
/// One whole scan line of `pairCount` (gap, length) pairs: byte pairs (type
/// 0) when every value is at most 255, else 16-bit pairs (type 2).
void xlScanLineRelPairs(XlStream* stream, std::uint16_t y, std::uint16_t xStart, const std::uint16_t* pairs,
                        std::uint16_t pairCount);

/// Collects scan lines in caller-supplied 16-bit words (per line: x, y,
/// pair count, then the pairs) and sends them in batches.
struct XlScanBatch {
    std::uint16_t* words;   ///< caller's storage
    std::uint32_t capacity; ///< words available
    std::uint32_t used;     ///< words holding collected lines
    std::uint16_t lines;    ///< lines collected
};
/// Adds a line; a full batch is sent first. A line that does not fit even
/// an empty batch is sent alone between BeginScan and EndScan.
void xlScanBatchAdd(XlStream* stream, XlScanBatch* batch, std::uint16_t y, std::uint16_t xStart,
                    const std::uint16_t* pairs, std::uint16_t pairCount);
/// Sends the collected lines, if any: BeginScan, ScanLineRel (with
/// NumberOfScanLines uint16 when more than one line), one data block (byte
/// 3, then per line x, y, pair count, pair type 2 and the pairs), EndScan.
void xlScanBatchFlush(XlStream* stream, XlScanBatch* batch);

// ---- Vendor-unique commands ----

/// One entry of the vendor-unique table: extension code, level, 3 zero bytes.
struct XlVendorUniqueEntry {
    std::uint32_t code;
    std::uint8_t level;
    std::uint8_t reserved[3];
};
static_assert(sizeof(XlVendorUniqueEntry) == 8);
inline constexpr std::uint32_t xlVendorUniqueTableSize = 30;
extern const XlVendorUniqueEntry xlVendorUniqueEntries[xlVendorUniqueTableSize];

/// VUExtension uint32 0x71762002, VUAttr1 ubyte.
void xlVendorUnique(XlStream* stream, std::uint8_t level);
/// VUExtension 0x71762001, VUAttr1 ubyte, VUAttr2 ubyte.
void xlVendorUnique2001(XlStream* stream, std::uint8_t attr1, std::uint8_t attr2);
/// VUExtension 0x71761001, VUAttr1 ubyte, VUAttr2 uint16.
void xlVendorUnique1001(XlStream* stream, std::uint8_t attr1, std::uint16_t attr2);
/// VUExtension 0x71761002, VUAttr1 ubyte, VUAttr2 uint16.
void xlVendorUnique1002(XlStream* stream, std::uint8_t attr1, std::uint16_t attr2);
/// VUExtension 0x71761003, VUAttr2 ubyte, VUAttr1 uint16, VUDataLength
/// uint32, the operator, then the `length` data bytes as they are.
void xlVendorUniqueData(XlStream* stream, std::uint8_t byteValue, std::uint16_t wordValue,
                        std::uint32_t length, const std::uint8_t* data);
/// The table entry at `index` (0..29; otherwise the stream is poisoned with
/// xlErrorTableIndex): its code, then by level VUAttr5 uint32 (below 5),
/// VUAttr4..1 uint16 (below 4), VUAttr6 ubyte (below 3), VUAttr8 and VUAttr7
/// real32 (below 2), VUAttr9 uint16 (exactly 2).
void xlVendorUniqueTable(XlStream* stream, std::uint32_t index, std::uint16_t a1, std::uint16_t a2,
                         std::uint16_t a3, std::uint16_t a4, std::uint32_t a5, std::uint8_t a6, float a7,
                         float a8, std::uint16_t a9);
