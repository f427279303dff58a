#pragma once
// The class ids of every persistable class of the system, and each class's
// ancestry and family. A class id is written into every stored object, so
// this table is part of every stored format: ids never change, and every
// class takes its id from here (GOBJECT_DECLARE does so by name).

#include "RWDefs.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <string_view>

/// One constant per class, named after the class. Abstract bases that have
/// an id of their own are listed too; they are never registered.
namespace GClassId {
inline constexpr RWClassID GLocaleInfo = 3;
inline constexpr RWClassID GBinaryData = 4;
inline constexpr RWClassID GColor = 51;
inline constexpr RWClassID GXYZColor = 52;
inline constexpr RWClassID GRGBColor = 53;
inline constexpr RWClassID GGrayColor = 54;
inline constexpr RWClassID GGraphicBundle = 101;
inline constexpr RWClassID GFillMode = 102;
inline constexpr RWClassID GTransformAttribute = 103;
inline constexpr RWClassID GPaint = 151;
inline constexpr RWClassID GColorPaint = 152;
inline constexpr RWClassID GRasterPaint = 153;
inline constexpr RWClassID GRasterPaintImp = 154;
inline constexpr RWClassID GPen = 201;
inline constexpr RWClassID GNoPen = 202;
inline constexpr RWClassID GDashedPen = 203;
inline constexpr RWClassID GBrush = 251;
inline constexpr RWClassID GNoBrush = 252;
inline constexpr RWClassID GCap = 301;
inline constexpr RWClassID GJoint = 351;
inline constexpr RWClassID GMiterJoint = 352;
inline constexpr RWClassID GRasterOperation = 401;
inline constexpr RWClassID GClipToRectangle = 501;
inline constexpr RWClassID GClipToPath = 502;
inline constexpr RWClassID GClipToPage = 503;
inline constexpr RWClassID GClipToSingleRectangle = 504;
/// Shared by GBitmap and GHatchPattern; both store 551. Only GBitmap registers
/// the id, the hatch pattern by name, so a stored 551 always restores a bitmap.
inline constexpr RWClassID GBitmap = 551;
inline constexpr RWClassID GHatchPattern = 551;
inline constexpr RWClassID GBitmapImp = 552;
inline constexpr RWClassID GPaletteTable = 553;
inline constexpr RWClassID GCommand = 601;
inline constexpr RWClassID GGraphic = 602;
inline constexpr RWClassID GPathGraphic = 603;
inline constexpr RWClassID GRasterGraphic = 604;
inline constexpr RWClassID GCommandComposite = 605;
inline constexpr RWClassID GCommandCompositeOnDisk = 606;
inline constexpr RWClassID GGraphicComposite = 607;
inline constexpr RWClassID GPassThroughCommand = 608;
inline constexpr RWClassID GPreScaledRasterGraphic = 609;
inline constexpr RWClassID GDownloadHeaderCommand = 610;
inline constexpr RWClassID GPointListGraphic = 651;
inline constexpr RWClassID GArcGraphic = 652;
inline constexpr RWClassID GPolyBezierGraphic = 653;
inline constexpr RWClassID GChordGraphic = 654;
inline constexpr RWClassID GEllipseGraphic = 655;
inline constexpr RWClassID GPieGraphic = 656;
inline constexpr RWClassID GPolygonGraphic = 657;
inline constexpr RWClassID GPolyLineGraphic = 658;
inline constexpr RWClassID GRectangleGraphic = 659;
inline constexpr RWClassID GRoundedRectangleGraphic = 660;
inline constexpr RWClassID GScanLineGraphic = 661;
inline constexpr RWClassID GPolyBezierToGraphic = 662;
inline constexpr RWClassID GPolyLineToGraphic = 663;
inline constexpr RWClassID GStartScanLine = 702;
inline constexpr RWClassID GEndScanLine = 703;
inline constexpr RWClassID GDocumentCommand = 704;
inline constexpr RWClassID GDocumentStart = 705;
inline constexpr RWClassID GDocumentEnd = 706;
inline constexpr RWClassID GDocumentComposite = 707;
inline constexpr RWClassID GPageCommand = 708;
inline constexpr RWClassID GPageStart = 709;
inline constexpr RWClassID GPageEnd = 710;
inline constexpr RWClassID GPageComposite = 711;
inline constexpr RWClassID GNullCommand = 712;
inline constexpr RWClassID GJobAbort = 713;
inline constexpr RWClassID GErrorCommand = 714;
inline constexpr RWClassID GNoCommand = 715;
inline constexpr RWClassID GManualDuplexFirstHalf = 718;
inline constexpr RWClassID GObject = 751;
inline constexpr RWClassID MPersistentComposite = 752;
inline constexpr RWClassID GAttribute = 753;
inline constexpr RWClassID GGraphicAttribute = 754;
inline constexpr RWClassID GClip = 756;
inline constexpr RWClassID GAttributeComposite = 757;
inline constexpr RWClassID GState = 758;
inline constexpr RWClassID GConfiguration = 759;
inline constexpr RWClassID GPeripheral = 760;
inline constexpr RWClassID GPrinter = 761;
inline constexpr RWClassID GRangeAttribute = 762;
inline constexpr RWClassID GValueAttribute = 763;
inline constexpr RWClassID GEnumAttribute = 764;
inline constexpr RWClassID GPrinterLanguage = 765;
inline constexpr RWClassID GZephrin = 767;
inline constexpr RWClassID GPostScript = 768;
inline constexpr RWClassID GPJL = 769;
inline constexpr RWClassID GPeripheralComposite = 770;
inline constexpr RWClassID MPersistentAssociation = 771;
inline constexpr RWClassID MAssociationList = 772;
inline constexpr RWClassID GCountedPtr = 773;
inline constexpr RWClassID GDitherMatrix = 774;
inline constexpr RWClassID GCustomMediaSize = 775;
inline constexpr RWClassID GStringAttribute = 776;
inline constexpr RWClassID GPersistableLong = 777;
inline constexpr RWClassID GPersistableULong = 778;
inline constexpr RWClassID GPeripheralProxy = 779;
inline constexpr RWClassID GDynamicLibrary = 780;
inline constexpr RWClassID MPersistentCompositeOnDisk = 781;
inline constexpr RWClassID MPersistentCompositeOnDiskImp = 782;
inline constexpr RWClassID GRecord = 783;
inline constexpr RWClassID GRecordProxy = 784;
inline constexpr RWClassID GRecordComposite = 785;
inline constexpr RWClassID GDisplayString = 786;
inline constexpr RWClassID GDisplayStringAttribute = 787;
inline constexpr RWClassID GPcl5e = 788;
inline constexpr RWClassID GValue32Attribute = 789;
inline constexpr RWClassID GHalftone = 790;
inline constexpr RWClassID GColorMap = 791;
inline constexpr RWClassID GTintavoAttribute = 792;
inline constexpr RWClassID GBookletComposite = 794;
inline constexpr RWClassID GTextGraphic = 801;
inline constexpr RWClassID GTextString = 802;
inline constexpr RWClassID GTextEscapements = 803;
inline constexpr RWClassID GTextStringGraphic = 804;
inline constexpr RWClassID GDownloadFace = 806;
inline constexpr RWClassID GFont = 851;
inline constexpr RWClassID GFontImp = 852;
inline constexpr RWClassID GTTFont = 853;
inline constexpr RWClassID GTTFontImp = 854;
inline constexpr RWClassID GDeviceFontDescription = 855;
inline constexpr RWClassID GDeviceFontList = 856;
inline constexpr RWClassID GBitmapFont = 857;
inline constexpr RWClassID GBitmapFontImp = 858;
inline constexpr RWClassID GTTFontFile = 859;
inline constexpr RWClassID GTrueTypeReader = 860;
inline constexpr RWClassID GGlyphRasterizer = 863;
inline constexpr RWClassID GFontGlyphSource = 866;
inline constexpr RWClassID GGlyphCache = 869;
inline constexpr RWClassID GGlyphCacheNode = 870;
inline constexpr RWClassID GBitmapGlyphCacheNode = 871;
inline constexpr RWClassID GTTTableCache = 872;
inline constexpr RWClassID GDeviceFontListComposite = 873;
inline constexpr RWClassID GOutputProvider = 952;
inline constexpr RWClassID GSpoolerProvider = 953;
inline constexpr RWClassID GPMLDescriptor = 956;
inline constexpr RWClassID GPelorixProvider = 957;
inline constexpr RWClassID GTray = 1001;
inline constexpr RWClassID GMedia = 1002;
inline constexpr RWClassID GCapabilities = 1003;
inline constexpr RWClassID GResourceMapping = 1004;
inline constexpr RWClassID GResourceMappingList = 1005;
inline constexpr RWClassID GMediaPool = 1006;
inline constexpr RWClassID GSelectionString = 1008;
inline constexpr RWClassID GBin = 1009;
inline constexpr RWClassID GPaperHandlingDevice = 1010;
inline constexpr RWClassID GFormToTrayDatabase = 1012;
inline constexpr RWClassID GFormToTrayAssociation = 1013;
inline constexpr RWClassID GPMDVersionInfo = 1051;
inline constexpr RWClassID GNupFilter = 1101;
inline constexpr RWClassID GWatermarkFilter = 1102;
inline constexpr RWClassID GFitToSizeFilter = 1103;
inline constexpr RWClassID GScalePageFilter = 1104;
inline constexpr RWClassID GBookletFilter = 1105;
inline constexpr RWClassID GTintavoFilter = 1107;
inline constexpr RWClassID GEmulateMarginsFilter = 1108;
inline constexpr RWClassID GReverseFilter = 1109;
inline constexpr RWClassID GManualDuplexFilter = 1110;
inline constexpr RWClassID GBackCoverFilter = 1111;
inline constexpr RWClassID GReducingFilter = 1112;
} // namespace GClassId

/// How a class takes part in the factory.
enum class GClassKind : std::uint8_t {
    abstractBase, ///< has an id for the ancestry test only; never registered
    registered,   ///< registered with a creator of default-constructed objects
    nullCreator,  ///< registered with a creator that returns null (GCountedPtr)
    foreign       ///< registered, but not derived from GObject and no ancestry test
};

/// One row of the class table.
struct GClassInfo {
    RWClassID id;          ///< the class id that isA returns and stored forms carry
    std::string_view name; ///< the exact class name registered with the factory
    GClassKind kind;
    std::uint8_t subsystem;            ///< the subsystem that builds the class
    RWClassID family;                  ///< the family id when it differs from id, else 0
    std::array<RWClassID, 4> kindOf{}; ///< further ids isKindOf answers 1 for (751 not listed); 0 = none
};

namespace GClassTable {

using K = GClassKind;
using A = std::array<RWClassID, 4>;

/// Every class id of the system, in id order (551 has two rows, GBitmap first).
inline constexpr GClassInfo rows[] = {
    {3, "GLocaleInfo", K::registered, 1, 0, A{}},
    {4, "GBinaryData", K::registered, 1, 0, A{}},
    {51, "GColor", K::abstractBase, 2, 0, A{}},
    {52, "GXYZColor", K::registered, 2, 0, A{51}},
    {53, "GRGBColor", K::registered, 2, 0, A{51}},
    {54, "GGrayColor", K::registered, 2, 0, A{51}},
    {101, "GGraphicBundle", K::registered, 2, 0, A{753, 757, 758}},
    {102, "GFillMode", K::registered, 2, 102, A{753, 754}},
    {103, "GTransformAttribute", K::registered, 2, 0, A{753}},
    {151, "GPaint", K::abstractBase, 2, 0, A{}},
    {152, "GColorPaint", K::registered, 2, 0, A{151}},
    {153, "GRasterPaint", K::registered, 2, 0, A{151}},
    {154, "GRasterPaintImp", K::registered, 2, 0, A{}},
    {201, "GPen", K::registered, 2, 201, A{753, 754}},
    {202, "GNoPen", K::registered, 2, 201, A{201, 753, 754}},
    {203, "GDashedPen", K::registered, 2, 201, A{201, 753, 754}},
    {251, "GBrush", K::registered, 2, 251, A{753, 754}},
    {252, "GNoBrush", K::registered, 2, 251, A{251, 753, 754}},
    {301, "GCap", K::registered, 2, 301, A{753, 754}},
    {351, "GJoint", K::registered, 2, 351, A{753, 754}},
    {352, "GMiterJoint", K::registered, 2, 351, A{351, 753, 754}},
    {401, "GRasterOperation", K::registered, 2, 401, A{753, 754}},
    {501, "GClipToRectangle", K::registered, 2, 756, A{753, 754, 756}},
    {502, "GClipToPath", K::registered, 2, 756, A{753, 754, 756}},
    {503, "GClipToPage", K::registered, 2, 756, A{753, 754, 756}},
    {504, "GClipToSingleRectangle", K::registered, 2, 756, A{753, 754, 756}},
    {551, "GBitmap", K::registered, 2, 0, A{}},
    {551, "GHatchPattern", K::registered, 2, 0, A{}},
    {552, "GBitmapImp", K::registered, 2, 0, A{}},
    {553, "GPaletteTable", K::registered, 2, 0, A{}},
    {601, "GCommand", K::abstractBase, 5, 0, A{}},
    {602, "GGraphic", K::abstractBase, 5, 0, A{601}},
    {603, "GPathGraphic", K::registered, 5, 0, A{601, 602, 607}},
    {604, "GRasterGraphic", K::registered, 5, 0, A{601, 602}},
    {605, "GCommandComposite", K::registered, 5, 0, A{601}},
    {606, "GCommandCompositeOnDisk", K::registered, 5, 0, A{601}},
    {607, "GGraphicComposite", K::registered, 5, 0, A{601, 602}},
    {608, "GPassThroughCommand", K::registered, 5, 0, A{601}},
    {609, "GPreScaledRasterGraphic", K::registered, 5, 0, A{601, 602, 604}},
    {610, "GDownloadHeaderCommand", K::registered, 5, 0, A{601}},
    {651, "GPointListGraphic", K::abstractBase, 5, 0, A{601, 602}},
    {652, "GArcGraphic", K::registered, 5, 0, A{601, 602, 651}},
    {653, "GPolyBezierGraphic", K::registered, 5, 0, A{601, 602, 651}},
    {654, "GChordGraphic", K::registered, 5, 0, A{601, 602, 651}},
    {655, "GEllipseGraphic", K::registered, 5, 0, A{601, 602, 651}},
    {656, "GPieGraphic", K::registered, 5, 0, A{601, 602, 651}},
    {657, "GPolygonGraphic", K::registered, 5, 0, A{601, 602, 651}},
    {658, "GPolyLineGraphic", K::registered, 5, 0, A{601, 602, 651}},
    {659, "GRectangleGraphic", K::registered, 5, 0, A{601, 602, 651}},
    {660, "GRoundedRectangleGraphic", K::registered, 5, 0, A{601, 602, 651}},
    {661, "GScanLineGraphic", K::registered, 5, 0, A{601, 602, 651}},
    {662, "GPolyBezierToGraphic", K::registered, 5, 0, A{601, 602, 651}},
    {663, "GPolyLineToGraphic", K::registered, 5, 0, A{601, 602, 651}},
    {702, "GStartScanLine", K::registered, 5, 0, A{601, 602}},
    {703, "GEndScanLine", K::registered, 5, 0, A{601, 602}},
    {704, "GDocumentCommand", K::abstractBase, 5, 0, A{601}},
    {705, "GDocumentStart", K::registered, 5, 0, A{601, 704}},
    {706, "GDocumentEnd", K::registered, 5, 0, A{601, 704}},
    {707, "GDocumentComposite", K::registered, 5, 0, A{601, 704}},
    {708, "GPageCommand", K::abstractBase, 5, 0, A{601}},
    {709, "GPageStart", K::registered, 5, 0, A{601, 708}},
    {710, "GPageEnd", K::registered, 5, 0, A{601, 708}},
    {711, "GPageComposite", K::registered, 5, 0, A{601, 708}},
    {712, "GNullCommand", K::registered, 5, 0, A{601}},
    {713, "GJobAbort", K::registered, 5, 0, A{601}},
    {714, "GErrorCommand", K::registered, 5, 0, A{601}},
    {715, "GNoCommand", K::registered, 5, 0, A{601}},
    {718, "GManualDuplexFirstHalf", K::registered, 5, 0, A{601, 704}},
    {751, "GObject", K::abstractBase, 1, 0, A{}},
    {752, "MPersistentComposite", K::registered, 1, 0, A{}},
    {753, "GAttribute", K::abstractBase, 2, 0, A{}},
    {754, "GGraphicAttribute", K::abstractBase, 2, 0, A{753}},
    {756, "GClip", K::abstractBase, 2, 756, A{753, 754}},
    {757, "GAttributeComposite", K::registered, 2, 0, A{753}},
    {758, "GState", K::registered, 2, 0, A{753, 757}},
    {759, "GConfiguration", K::registered, 1, 0, A{752}},
    {760, "GPeripheral", K::abstractBase, 3, 0, A{753}},
    {761, "GPrinter", K::registered, 3, 0, A{753, 760, 770}},
    {762, "GRangeAttribute", K::registered, 2, 762, A{753}},
    {763, "GValueAttribute", K::registered, 2, 763, A{753}},
    {764, "GEnumAttribute", K::registered, 2, 764, A{753, 757}},
    {765, "GPrinterLanguage", K::abstractBase, 3, 0, A{753, 760, 770}},
    {767, "GZephrin", K::registered, 6, 0, A{753, 760, 765, 770}},
    {768, "GPostScript", K::registered, 8, 0, A{753, 760, 765, 770}},
    {769, "GPJL", K::registered, 3, 0, A{753, 760, 770}},
    {770, "GPeripheralComposite", K::registered, 3, 0, A{753, 760}},
    {771, "MPersistentAssociation", K::registered, 1, 0, A{}},
    {772, "MAssociationList", K::registered, 1, 0, A{752}},
    {773, "GCountedPtr", K::nullCreator, 1, 0, A{}},
    {774, "GDitherMatrix", K::registered, 2, 0, A{}},
    {775, "GCustomMediaSize", K::registered, 3, 0, A{753}},
    {776, "GStringAttribute", K::registered, 2, 0, A{753}},
    {777, "GPersistableLong", K::registered, 1, 0, A{}},
    {778, "GPersistableULong", K::registered, 1, 0, A{}},
    {779, "GPeripheralProxy", K::registered, 3, 0, A{753, 760}},
    {780, "GDynamicLibrary", K::registered, 1, 0, A{}},
    {781, "MPersistentCompositeOnDisk", K::registered, 1, 0, A{}},
    {782, "MPersistentCompositeOnDiskImp", K::registered, 1, 0, A{}},
    {783, "GRecord", K::foreign, 1, 0, A{}},
    {784, "GRecordProxy", K::foreign, 1, 0, A{}},
    {785, "GRecordComposite", K::foreign, 1, 0, A{}},
    {786, "GDisplayString", K::registered, 2, 0, A{}},
    {787, "GDisplayStringAttribute", K::registered, 2, 0, A{753}},
    {788, "GPcl5e", K::registered, 7, 0, A{753, 760, 765, 770}},
    {789, "GValue32Attribute", K::registered, 2, 789, A{753}},
    {790, "GHalftone", K::registered, 2, 790, A{753, 754}},
    {791, "GColorMap", K::registered, 2, 791, A{753, 754}},
    {792, "GTintavoAttribute", K::registered, 2, 0, A{753}},
    {794, "GBookletComposite", K::registered, 2, 0, A{753}},
    {801, "GTextGraphic", K::registered, 5, 0, A{601, 602, 607}},
    {802, "GTextString", K::registered, 4, 0, A{}},
    {803, "GTextEscapements", K::registered, 4, 0, A{}},
    {804, "GTextStringGraphic", K::registered, 5, 0, A{601, 602}},
    {806, "GDownloadFace", K::registered, 5, 0, A{601}},
    {851, "GFont", K::abstractBase, 4, 0, A{}},
    {852, "GFontImp", K::abstractBase, 4, 0, A{}},
    {853, "GTTFont", K::registered, 4, 0, A{851, 857}},
    {854, "GTTFontImp", K::registered, 4, 0, A{852, 858}},
    {855, "GDeviceFontDescription", K::registered, 4, 0, A{}},
    {856, "GDeviceFontList", K::registered, 4, 0, A{}},
    {857, "GBitmapFont", K::registered, 4, 0, A{851}},
    {858, "GBitmapFontImp", K::registered, 4, 0, A{852}},
    {859, "GTTFontFile", K::registered, 4, 0, A{}},
    {860, "GTrueTypeReader", K::abstractBase, 4, 0, A{}},
    {863, "GGlyphRasterizer", K::abstractBase, 4, 0, A{}},
    {866, "GFontGlyphSource", K::abstractBase, 4, 0, A{}},
    {869, "GGlyphCache", K::registered, 4, 0, A{}},
    {870, "GGlyphCacheNode", K::registered, 4, 0, A{}},
    {871, "GBitmapGlyphCacheNode", K::registered, 4, 0, A{870}},
    {872, "GTTTableCache", K::registered, 4, 0, A{}},
    {873, "GDeviceFontListComposite", K::registered, 4, 0, A{}},
    {952, "GOutputProvider", K::abstractBase, 1, 0, A{}},
    {953, "GSpoolerProvider", K::registered, 3, 0, A{952}},
    {956, "GPMLDescriptor", K::registered, 1, 0, A{}},
    {957, "GPelorixProvider", K::registered, 9, 0, A{952}},
    {1001, "GTray", K::registered, 3, 0, A{753}},
    {1002, "GMedia", K::registered, 3, 0, A{753}},
    {1003, "GCapabilities", K::registered, 1, 0, A{}},
    {1004, "GResourceMapping", K::registered, 1, 0, A{}},
    {1005, "GResourceMappingList", K::registered, 1, 0, A{752}},
    {1006, "GMediaPool", K::registered, 3, 764, A{753, 757, 764}},
    {1008, "GSelectionString", K::registered, 1, 0, A{}},
    {1009, "GBin", K::registered, 3, 0, A{753}},
    {1010, "GPaperHandlingDevice", K::registered, 3, 0, A{753}},
    {1012, "GFormToTrayDatabase", K::registered, 3, 0, A{753}},
    {1013, "GFormToTrayAssociation", K::registered, 3, 0, A{753}},
    {1051, "GPMDVersionInfo", K::registered, 1, 0, A{}},
    {1101, "GNupFilter", K::registered, 5, 0, A{753, 760}},
    {1102, "GWatermarkFilter", K::registered, 5, 0, A{753, 760}},
    {1103, "GFitToSizeFilter", K::registered, 5, 0, A{753, 760}},
    {1104, "GScalePageFilter", K::registered, 5, 0, A{753, 760}},
    {1105, "GBookletFilter", K::registered, 5, 0, A{753, 760}},
    {1107, "GTintavoFilter", K::registered, 5, 0, A{753, 760}},
    {1108, "GEmulateMarginsFilter", K::registered, 5, 0, A{753, 760}},
    {1109, "GReverseFilter", K::registered, 5, 0, A{753, 760}},
    {1110, "GManualDuplexFilter", K::registered, 5, 0, A{753, 760}},
    {1111, "GBackCoverFilter", K::registered, 5, 0, A{753, 760}},
    {1112, "GReducingFilter", K::registered, 5, 0, A{753, 760}},
};

// Lookups work on row indexes rather than pointers, so that they stay
// constant expressions under the sanitizer builds.

/// The largest id of the table (its rows are in id order).
inline constexpr RWClassID maxId = rows[std::size(rows) - 1].id;

/// Row index by id: the ancestry and family tests run for every command a
/// peripheral sees, so their lookup is one load rather than a scan.
inline constexpr auto rowById = [] {
    std::array<std::int16_t, std::size_t{maxId} + 1> index{};
    index.fill(-1);
    for (int i = static_cast<int>(std::size(rows)) - 1; i >= 0; --i)
        index[rows[i].id] = static_cast<std::int16_t>(i);
    return index;
}();

constexpr bool rowsInIdOrder() noexcept
{
    for (std::size_t i = 1; i < std::size(rows); ++i)
        if (rows[i].id < rows[i - 1].id)
            return false;
    return true;
}

static_assert(rowsInIdOrder(), "the class table's rows must stay in id order");

/// Index of the first row with this id (GBitmap for 551), or -1.
constexpr int indexOf(RWClassID id) noexcept
{
    return id <= maxId ? rowById[id] : -1;
}

/// Index of the row of the class of this name, or -1.
constexpr int indexOfName(std::string_view name) noexcept
{
    for (int i = 0; i < static_cast<int>(std::size(rows)); ++i)
        if (rows[i].name == name)
            return i;
    return -1;
}

/// The first row with this id, or null for an unknown id.
inline const GClassInfo* find(RWClassID id) noexcept
{
    int i = indexOf(id);
    return i < 0 ? nullptr : &rows[i];
}

/// true when the table has a row with this id and this name.
constexpr bool hasClass(RWClassID id, std::string_view name) noexcept
{
    int i = indexOfName(name);
    return i >= 0 && rows[i].id == id;
}

/// The ancestry test of class `cls`: 1 for its own id, for every id it
/// derives from, and for 751 unless the class is foreign; else 0. An id
/// without a row answers for itself only.
constexpr int isKindOf(RWClassID cls, RWClassID asked) noexcept
{
    if (asked == cls)
        return 1;
    int i = indexOf(cls);
    if (i < 0)
        return 0;
    if (asked == GClassId::GObject)
        return rows[i].kind != GClassKind::foreign ? 1 : 0;
    for (RWClassID a : rows[i].kindOf)
        if (a != 0 && a == asked)
            return 1;
    return 0;
}

/// The family id of class `cls`: the id under which classes that stand in
/// for one another count as one; the class's own id when it has none.
constexpr RWClassID familyId(RWClassID cls) noexcept
{
    int i = indexOf(cls);
    return i >= 0 && rows[i].family != 0 ? rows[i].family : cls;
}

/// Every ancestor named by a row is itself a row, and carries no ancestor
/// or family the row lacks (the chains are closed), so isKindOf never
/// disagrees between a class and its base.
constexpr bool chainsAreClosed() noexcept
{
    for (const GClassInfo& row : rows) {
        for (RWClassID a : row.kindOf) {
            if (a == 0)
                continue;
            int b = indexOf(a);
            if (b < 0 || rows[b].kind == GClassKind::foreign)
                return false;
            for (RWClassID up : rows[b].kindOf)
                if (up != 0 && !isKindOf(row.id, up))
                    return false;
            if (rows[b].family != 0 && row.family != rows[b].family)
                return false;
        }
    }
    return true;
}

static_assert(chainsAreClosed(), "every ancestry chain in the class table must be complete");

} // namespace GClassTable
