// Stored forms of bitmaps, hatch patterns and dither matrices: the field
// layout, round trips in every stream format and in files with sizes equal
// to the bytes written, older dither-matrix versions and damaged input.

#include "BitmapTestSupport.h"
#include "GBitmap.h"
#include "GDitherMatrix.h"
#include "GHatchPattern.h"
#include "MPersistentComposite.h"
#include "RWFactory.h"

#include "GoldenBytes.h"
#include "StoredForms.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using bitmaptest::Bytes;
using bitmaptest::describe;
using bitmaptest::makeBitmap;
using bitmaptest::makePalette;
using drvtest::LeBytes;
using drvtest::restoreRecord;
using drvtest::storeRecord;

namespace {

// A temporary folder that goes away with the test.
struct TempDir {
    // The folder is made when the object is constructed, so a test needs no setup call; declare it
    // ahead of anything that still uses files in it, since it is removed when the scope ends.
    std::string path = drvtest::makeTempDir("bitmaps");
    ~TempDir()
    {
        // The overload taking an error code reports a failed removal instead of throwing. A
        // destructor is noexcept by default, so an exception from here would end the whole test
        // program.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// Every field of a GBitmapImp record after the GObject part, in stored order.
struct ImpFields {
    // The defaults describe a sound bitmap of 2 x 2 pixels at 8 bits: 2 bytes a row, 2 rows, 4
    // bytes of bits. A test changes just the fields it is about, and must keep size, stride,
    // rowBytes and the bounds in step itself when it wants the record accepted.
    std::uint32_t version = 1;
    std::int32_t owns = 1;
    // Kept apart from the length of `bits`, so a record can claim more or fewer bytes than it
    // carries.
    std::uint32_t size = 4;
    std::int16_t left = 0, top = 0, right = 2, bottom = 2;
    std::uint8_t bpp = 8, planes = 1;
    std::int32_t order = 0, compression = 0, bottomUp = 0;
    std::uint8_t alignment = 1;
    std::int16_t rowsPerBand = 0;
    std::uint32_t bandExtra = 0;
    std::uint16_t bandStep = 0;
    // The expanded size is a cached value and expandedKnown says whether it has been worked out; a
    // bitmap never asked for it stores 0 in both.
    std::uint32_t expandedSize = 0;
    std::int32_t expandedKnown = 0;
    std::uint32_t stride = 2, rowBytes = 2;
    std::int32_t masksGiven = 0;
    std::uint32_t masks[3] = {0, 0, 0};
    std::uint8_t shifts[3] = {0, 0, 0};
    std::uint8_t counts[3] = {0, 0, 0};
    Bytes bits = {1, 2, 3, 4};
};

// Builds the expected bytes by hand, field by field, so that the layout is checked against
// something other than the class's own store. The body is put together first and then wrapped as
// an object of class GBitmapImp; key and serial go into its GObject part.
std::string impRecord(const ImpFields& f, std::uint32_t key = 0, std::uint32_t serial = 0)
{
    LeBytes b;
    b.objectPart(key, serial).u32(f.version).u32(static_cast<std::uint32_t>(f.owns)).u32(f.size);
    // The casts keep the bit pattern of signed values, so a bottom of -1 is written as 0xFFFF and
    // reads back as -1.
    b.u16(static_cast<std::uint16_t>(f.left)).u16(static_cast<std::uint16_t>(f.top));
    b.u16(static_cast<std::uint16_t>(f.right)).u16(static_cast<std::uint16_t>(f.bottom));
    b.u8(f.bpp).u8(f.planes);
    b.u32(static_cast<std::uint32_t>(f.order)).u32(static_cast<std::uint32_t>(f.compression));
    b.u32(static_cast<std::uint32_t>(f.bottomUp))
        .u8(f.alignment)
        .u16(static_cast<std::uint16_t>(f.rowsPerBand));
    b.u32(f.bandExtra).u16(f.bandStep).u32(f.expandedSize).u32(static_cast<std::uint32_t>(f.expandedKnown));
    b.u32(f.stride).u32(f.rowBytes).u32(static_cast<std::uint32_t>(f.masksGiven));
    // Mask, shift and bit count are interleaved channel by channel: the first channel's three
    // values come before the second channel's mask.
    for (int i = 0; i < 3; ++i)
        b.u32(f.masks[i]).u8(f.shifts[i]).u8(f.counts[i]);
    // A nil record stands between the channel fields and the bits; the bitmaps compared with this
    // builder are made without a palette.
    b.nil();
    // The bits go out with no count of their own. The reader has just f.size to go by, which is
    // what the cases with a wrong size depend on.
    b.raw(std::string(f.bits.begin(), f.bits.end()));
    return LeBytes().object(GClassId::GBitmapImp, b.out).out;
}

// A dither matrix record of `version` with the fields that version stores.
std::string matrixRecord(std::uint32_t version, std::int16_t width, std::int16_t height,
                         const Bytes& thresholds)
{
    // Key 4 is fixed here, and the tests below rely on it: one checks it after the restore,
    // another gives its existing matrix the same key.
    LeBytes b;
    b.objectPart(4, 0).u32(version);
    // The version steps add up: version 3 writes the fields of 1, 2 and 3 in that order, and
    // version 4 writes the same fields as 3. Version 0 ends right after the version word.
    if (version >= 1) {
        b.u16(static_cast<std::uint16_t>(width)).u16(static_cast<std::uint16_t>(height));
        // The thresholds are raw bytes without a count, so a reader must derive their number from
        // width times height. The x resolution of 300 follows them directly.
        b.raw(std::string(thresholds.begin(), thresholds.end())).u16(300);
    }
    if (version >= 2)
        b.u32(1);
    // The y resolution of 600 differs from the x resolution of 300, so a test can tell a stored
    // value from one taken over from x.
    if (version >= 3)
        b.u16(600).u16(1).u16(2).u16(3);
    return LeBytes().object(GClassId::GDitherMatrix, b.out).out;
}

// Two pixels of 8 bits fill 2 bytes, and the row alignment of 4 pads each row to 4, hence 8 bytes
// for 2 rows. The test that stores two handles together replaces the key 11 with keys of its own.
GBitmap eightBitWithPalette()
{
    GBitmap b = makeBitmap({.width = 2, .height = 2, .rowAlignment = 4}, {1, 2, 0, 0, 3, 4, 0, 0},
                           makePalette({0x102030, 0xFFFFFF, 0}));
    b.setKey(11);
    return b;
}

} // namespace

TEST(BitmapStoredForm, FieldsAreStoredInTheirOrder)
{
    // Nearly every field gets a value other than the default, so that a field left out or written
    // in the wrong place changes the bytes.
    GBitmapDescription d = describe({.width = 2,
                                     .height = 2,
                                     .channelOrder = 1,
                                     .bottomUp = 1,
                                     .rowAlignment = 2,
                                     .masksGiven = 1,
                                     .masks = {0xF0, 0x0C, 0x03}},
                                    {1, 2, 3, 4});
    d.bandStep = 1;
    d.rowsPerBand = 2;
    // Four different bytes, so a wrong byte order would show as well.
    d.bandExtra = 0x11223344;
    GBitmap bitmap(d);
    bitmap.setKey(5);
    bitmap.setSerial(6);
    // Serials are part of the stored bytes, so the handle and its implementation both get fixed
    // ones; the expected record below repeats them as 6 and 7.
    bitmap.imp()->setSerial(7);
    // Asking for the size must come before the store: it fills the cache, and the expected record
    // therefore has expandedSize 4 (2 x 2 pixels of 8 bits) and expandedKnown 1.
    EXPECT_EQ(4u, bitmap.expandedSize());

    ImpFields f;
    f.order = 1;
    f.bottomUp = 1;
    f.alignment = 2;
    f.rowsPerBand = 2;
    f.bandExtra = 0x11223344;
    f.bandStep = 1;
    f.expandedSize = 4;
    f.expandedKnown = 1;
    f.masksGiven = 1;
    // At 8 bits the given masks are stored as they are, while the shifts and counts are expected
    // to stay 0. The 16-bit bitmap further down shows the derived values.
    f.masks[0] = 0xF0;
    f.masks[1] = 0x0C;
    f.masks[2] = 0x03;
    // The handle's record is its GObject part, a version word of 1 and then the complete
    // implementation record nested inside it.
    const std::string expected =
        LeBytes()
            .object(GClassId::GBitmap, LeBytes().objectPart(5, 6).u32(1).raw(impRecord(f, 0, 7)).out, 1)
            .out;
    const std::string got = storeRecord(&bitmap);
    EXPECT_TRUE(drvtest::sameBytes(drvtest::toBytes(expected), drvtest::toBytes(got)));
    EXPECT_EQ(got.size(), bitmap.recursiveStoreSize());

    // 16 bits: the derived shift and bit count follow each mask.
    GBitmap wide = makeBitmap({.bitsPerPixel = 16, .width = 1}, {0, 0});
    wide.imp()->setSerial(0);
    ImpFields w;
    // One pixel of 16 bits takes 2 bytes, so the default stride and rowBytes of 2 still fit. The
    // expanded size is not asked for here, and its two fields stay 0.
    w.size = 2;
    w.right = 1;
    w.bottom = 1;
    w.bpp = 16;
    // No masks were given, so masksGiven stays 0, yet the record holds these default ones. 0x7C00
    // covers bits 10 to 14, giving shift 10 and count 5; 0x03E0 covers bits 5 to 9, giving shift 5
    // and count 5; 0x001F starts at bit 0, so its shift stays 0.
    w.masks[0] = 0x7C00;
    w.masks[1] = 0x03E0;
    w.masks[2] = 0x001F;
    w.shifts[0] = 10;
    w.shifts[1] = 5;
    w.counts[0] = w.counts[1] = w.counts[2] = 5;
    w.bits = {0, 0};
    EXPECT_TRUE(
        drvtest::sameBytes(drvtest::toBytes(impRecord(w)), drvtest::toBytes(storeRecord(wide.imp()))));
}

TEST(BitmapStoredForm, GoldenBytesOfAHatchPatternAndADitherMatrix)
{
    GHatchPattern hatch(4, GRGBColor(0, 0, 0, 255), GRGBColor(255, 255, 255, 255));
    // A stored hatch pattern contains its implementation, the palette and the two palette colors.
    // Each gets a fixed serial, 2 to 6, because the golden file holds these numbers and a serial
    // handed out at run time would not match them.
    hatch.setKey(1);
    hatch.setSerial(2);
    hatch.imp()->setSerial(3);
    hatch.palette()->setSerial(4);
    hatch.palette()->at(0)->setSerial(5);
    hatch.palette()->at(1)->setSerial(6);
    const std::string h = storeRecord(&hatch);
    EXPECT_EQ(h.size(), hatch.recursiveStoreSize());
    EXPECT_TRUE(drvtest::matchesGoldenFile("core/attributes/tests/golden/bitmap.hatch4.binary.bin",
                                           drvtest::toBytes(h)));

    const Bytes t = {0, 64, 128, 192, 32, 96};
    // The arguments are width, height, thresholds, x and y resolution, the three selections and
    // the key, as the hand-built body below shows. All the numbers matter to the golden file.
    GDitherMatrix matrix(3, 2, t.data(), 300, 600, 1, 2, 3, 9);
    matrix.setSerial(10);
    matrix.setDownloadFlag(1);
    const std::string m = storeRecord(&matrix);
    EXPECT_EQ(m.size(), matrix.recursiveStoreSize());
    EXPECT_TRUE(drvtest::matchesGoldenFile("core/attributes/tests/golden/bitmap.dither3x2.binary.bin",
                                           drvtest::toBytes(m)));
    // Download flag between the two resolutions.
    const std::string body = LeBytes()
                                 .objectPart(9, 10)
                                 .u32(3)
                                 .u16(3)
                                 .u16(2)
                                 .raw(std::string(t.begin(), t.end()))
                                 .u16(300)
                                 .u32(1)
                                 .u16(600)
                                 .u16(1)
                                 .u16(2)
                                 .u16(3)
                                 .out;
    // The hand-built record is compared in addition to the golden file, so the field order can be
    // read from the code and a regenerated golden file cannot hide a change to it.
    EXPECT_TRUE(drvtest::sameBytes(drvtest::toBytes(LeBytes().object(GClassId::GDitherMatrix, body).out),
                                   drvtest::toBytes(m)));
}

TEST(BitmapStoredForm, EveryClassRoundTripsInEachFormatAndInFiles)
{
    GBitmap indexed = eightBitWithPalette();
    GBitmap empty;
    GBitmap masked = makeBitmap(
        {.bitsPerPixel = 16, .width = 2, .masksGiven = 1, .masks = {0xF800, 0x07E0, 0x1F}}, {1, 2, 3, 4});
    // One pixel of 24 bits takes 3 bytes and alignment 4 pads the row to 4, so the two rows need
    // the 8 bytes given.
    auto imp = std::make_unique<GBitmapImp>(
        describe({.bitsPerPixel = 24, .width = 1, .height = 2, .bottomUp = 1, .rowAlignment = 4},
                 {1, 2, 3, 0, 4, 5, 6, 0}));
    GHatchPattern hatch(2, GRGBColor(1, 2, 3, 255), GRGBColor(4, 5, 6, 255));
    const Bytes t = {5, 6, 7, 8};
    GDitherMatrix matrix(2, 2, t.data(), 300, 600, 1, 0, 2, 3);
    // Copying into a plain GBitmap drops the derived class, which matches what comes back from the
    // stream; the second store is compared with this object and not with the hatch itself.
    GBitmap hatchAsBitmap = hatch; // what a stored hatch restores as

    struct Case {
        const char* name;
        const GObject* object;
        const GObject* restoresAs;
    };
    const Case cases[] = {
        {"8-bit bitmap with palette", &indexed, &indexed},
        {"empty handle", &empty, &empty},
        {"16-bit bitmap with masks", &masked, &masked},
        {"24-bit bottom-up implementation", imp.get(), imp.get()},
        {"hatch pattern, read back by id", &hatch, &hatchAsBitmap},
        {"dither matrix", &matrix, &matrix},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const drvtest::StreamFormat& format : drvtest::allStreamFormats) {
            SCOPED_TRACE(format.name);
            const std::string bytes = storeRecord(c.object, format.format);
            // The computed size counts the bytes of the binary form, so it is compared for that
            // format alone.
            if (format.format == RWStreamFormat::binary) {
                EXPECT_EQ(bytes.size(), c.object->recursiveStoreSize());
            }
            // Starts as false, so the check below passes only if the restore itself reports a good
            // stream.
            bool good = false;
            std::unique_ptr<RWCollectable> back(restoreRecord(bytes, format.format, &good));
            ASSERT_TRUE(good);
            ASSERT_NE(nullptr, back);
            EXPECT_EQ(c.object->isA(), back->isA());
            EXPECT_TRUE(back->isEqual(c.object));
            // Besides being equal, the restored object must store to the same bytes again, in the
            // same format.
            EXPECT_EQ(storeRecord(c.restoresAs, format.format), storeRecord(back.get(), format.format));
        }
        const std::string path = dir.path + "/record.bin";
        const std::string fileBytes = drvtest::storeRecordInFile(c.object, path);
        EXPECT_EQ(fileBytes.size(), c.object->recursiveStoreSize());
        bool good = false;
        std::unique_ptr<RWCollectable> back(drvtest::restoreRecordFromFile(path, &good));
        ASSERT_TRUE(good);
        ASSERT_NE(nullptr, back);
        EXPECT_TRUE(back->isEqual(c.object));
    }
}

TEST(BitmapStoredForm, HandlesStoredTogetherShareTheirImplementationAgain)
{
    MPersistentComposite tree;
    auto* a = new GBitmap(eightBitWithPalette());
    a->setKey(1);
    // The copy shares the implementation of `a`, which the size formula and the pointer comparison
    // below depend on. Distinct keys let both handles be found again after the restore.
    auto* b = new GBitmap(*a);
    b->setKey(2);
    tree.append(a);
    tree.append(b);
    // The implementation (with its palette) is counted once, then referred to.
    drvtest::TempDir dir("bitmap-sizes");
    drvtest::expectStoreSizesExact(tree, dir / "tree.bin");
    // Two handles of equal size are counted in full, then the second implementation is taken off
    // and replaced by a reference of nilStoreSize bytes. If the copies stopped sharing, the tree
    // would be larger than this by that difference.
    EXPECT_EQ(tree.binaryStoreSize(), 20 + 2 * (12 + a->binaryStoreSize()) -
                                          (a->imp()->recursiveStoreSize() - RWCollectable::nilStoreSize));
    for (const drvtest::StreamFormat& format : drvtest::allStreamFormats) {
        SCOPED_TRACE(format.name);
        const std::string bytes = storeRecord(&tree, format.format);
        bool good = false;
        std::unique_ptr<RWCollectable> back(restoreRecord(bytes, format.format, &good));
        ASSERT_TRUE(good);
        auto* restored = dynamic_cast<MPersistentComposite*>(back.get());
        ASSERT_NE(nullptr, restored);
        auto* ra = dynamic_cast<GBitmap*>(restored->findByKey(1));
        auto* rb = dynamic_cast<GBitmap*>(restored->findByKey(2));
        ASSERT_TRUE(ra && rb);
        ASSERT_NE(nullptr, ra->imp());
        // The same pointer is required, as equal contents would also result from two separate
        // implementations. The count of exactly 2 shows that nothing but the two handles still
        // refers to it after the restore.
        EXPECT_EQ(ra->imp(), rb->imp());
        EXPECT_EQ(2u, ra->imp()->references());
        EXPECT_EQ(1, ra->equalTo(a));
    }
}

TEST(BitmapStoredForm, AHatchPatternKeepsTheStreamAligned)
{
    GHatchPattern hatch(3, GRGBColor(9, 9, 9, 255), GRGBColor(1, 1, 1, 255));
    const Bytes t = {1, 2};
    MPersistentComposite tree;
    auto* h = new GHatchPattern(hatch);
    h->setKey(1);
    tree.append(h);
    // The matrix stored after the hatch is the real probe: if restoring the hatch took too few or
    // too many bytes, the matrix would be read from the wrong place. Its last argument is the key
    // 2 used to find it.
    tree.append(new GDitherMatrix(2, 1, t.data(), 300, 2));
    const std::string bytes = storeRecord(&tree);
    EXPECT_EQ(bytes.size(), tree.recursiveStoreSize());
    bool good = false;
    std::unique_ptr<RWCollectable> back(restoreRecord(bytes, RWStreamFormat::binary, &good));
    ASSERT_TRUE(good);
    auto* restored = static_cast<MPersistentComposite*>(back.get());
    auto* bitmap = dynamic_cast<GBitmap*>(restored->findByKey(1));
    ASSERT_NE(nullptr, bitmap);
    EXPECT_EQ(1, bitmap->equalTo(&hatch));
    auto* matrix = dynamic_cast<GDitherMatrix*>(restored->findByKey(2));
    ASSERT_NE(nullptr, matrix);
    // The arguments are row and column: the matrix is 2 wide and 1 high, so (0, 1) is the second
    // threshold.
    EXPECT_EQ(2, matrix->valueAt(0, 1));

    // Read into a hatch pattern, the whole record is taken and stores again as it was.
    GHatchPattern into;
    const std::string one = storeRecord(&hatch);
    ASSERT_TRUE(drvtest::restoreInto(one, into));
    EXPECT_EQ(one, storeRecord(&into));

    // The id creates a GBitmap whatever the load order; the name a GHatchPattern.
    EXPECT_EQ("GBitmap", std::string(rwNameOfClassId(GClassId::GBitmap).name()));
    std::unique_ptr<RWCollectable> byName(rwCreateFromFactory(RWStringID("GHatchPattern")));
    ASSERT_NE(nullptr, byName);
    EXPECT_NE(nullptr, dynamic_cast<GHatchPattern*>(byName.get()));
}

TEST(BitmapStoredForm, OlderDitherMatricesRestoreByVersionSteps)
{
    // The expected values for a record whose builder writes x resolution 300, flag 1, y resolution
    // 600 and selections 1, 2, 3, as far as its version goes. Version 1 has no y resolution and so
    // shows 300, the x value.
    struct Case {
        const char* name;
        std::uint32_t version;
        std::uint16_t yResolution;
        std::int32_t flag;
        std::int16_t selection3;
    };
    const Case cases[] = {
        {"version 1: y resolution from x, no flag", 1, 300, 0, 0},
        {"version 2 adds the download flag", 2, 300, 1, 0},
        {"version 3 adds y resolution and selections", 3, 600, 1, 3},
        {"versions above 3 read as 3", 4, 600, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool good = false;
        std::unique_ptr<RWCollectable> back(
            restoreRecord(matrixRecord(c.version, 2, 1, {10, 20}), RWStreamFormat::binary, &good));
        ASSERT_TRUE(good);
        auto* m = dynamic_cast<GDitherMatrix*>(back.get());
        ASSERT_NE(nullptr, m);
        EXPECT_EQ(2, m->width());
        EXPECT_EQ(1, m->height());
        EXPECT_EQ(20, m->valueAt(0, 1));
        EXPECT_EQ(300, m->xResolution());
        EXPECT_EQ(c.yResolution, m->yResolution());
        EXPECT_EQ(c.flag, m->downloadFlag());
        EXPECT_EQ(c.selection3, m->selection3());
        EXPECT_EQ(4u, m->key());
    }
    // Version 0 reads nothing more; the record's end is skipped.
    bool good = false;
    // The builder writes nothing after the version word here, so the size and thresholds passed to
    // it are not in the record, and the matrix keeps a width of 0.
    std::unique_ptr<RWCollectable> back(
        restoreRecord(matrixRecord(0, 2, 1, {10, 20}), RWStreamFormat::binary, &good));
    ASSERT_TRUE(good);
    EXPECT_EQ(0, static_cast<GDitherMatrix*>(back.get())->width());
}

TEST(BitmapStoredForm, DamagedDitherMatricesFailAndChangeNothing)
{
    struct Case {
        const char* name;
        std::string record;
    };
    // The records for width 256 and height 300 carry all their thresholds, so they must fail for
    // the range and not for lack of data. The last case needs 200 x 200 = 40,000 thresholds and
    // has 10.
    const Case cases[] = {
        {"width 0 with rows", matrixRecord(3, 0, 5, {})},
        {"width 256", matrixRecord(3, 256, 1, Bytes(256, 1))},
        {"negative height", matrixRecord(3, 1, -1, {})},
        {"height 300", matrixRecord(3, 1, 300, Bytes(300, 1))},
        {"thresholds cut short", matrixRecord(1, 200, 200, Bytes(10, 1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as true, so a restore that never reported the failure would be noticed.
        bool good = true;
        std::unique_ptr<RWCollectable> back(restoreRecord(c.record, RWStreamFormat::binary, &good));
        EXPECT_FALSE(good);
        EXPECT_EQ(nullptr, back);

        const Bytes t = {7};
        // With equal keys, a key read from the record before the failure cannot upset the
        // comparison; what is tested is that size, thresholds and resolutions stay as they were.
        GDitherMatrix existing(1, 1, t.data(), 150, 4); // the record's key
        const GDitherMatrix before = existing;
        drvtest::restoreInto(c.record, existing);
        EXPECT_EQ(1, existing.equalTo(&before));
    }
}

TEST(BitmapStoredForm, RestoredGeometryIsCheckedRatherThanTrusted)
{
    struct Case {
        const char* name;
        ImpFields fields;
        bool good;
    };
    // Returns the sound default record with one change applied, so a refused case fails for the
    // field it names. Changes that need others to fit, such as going to 16 bits, set those fields
    // too.
    auto with = [](auto change) {
        ImpFields f;
        change(f);
        return f;
    };
    // The sound values follow from the geometry: 2 pixels of 8 bits with alignment 1 give exactly
    // 2 bytes, so a stride of 1 and one of 3 are both refused, and the expanded size can only be
    // 4, not 99.
    const Case cases[] = {
        {"sound", ImpFields{}, true},
        {"no bits with rows", with([](ImpFields& f) { f.size = 0, f.bits = {}; }), true},
        {"alignment 0 counts as 1", with([](ImpFields& f) { f.alignment = 0; }), true},
        {"stride too small", with([](ImpFields& f) { f.stride = 1; }), false},
        {"stride too large", with([](ImpFields& f) { f.stride = 3; }), false},
        {"row bytes wrong", with([](ImpFields& f) { f.rowBytes = 1; }), false},
        {"fewer bits than the rows need", with([](ImpFields& f) {
             // Two rows of 2 bytes need 4; here size and bits agree on 3, so the record itself is
             // complete and only the geometry is wrong.
             f.size = 3, f.bits = {1, 2, 3};
         }),
         false},
        {"more bits claimed than stored", with([](ImpFields& f) { f.size = 100; }), false},
        {"size beyond any stream", with([](ImpFields& f) { f.size = 0xFFFFFFF0u; }), false},
        {"negative width", with([](ImpFields& f) { f.right = -2, f.stride = 0, f.rowBytes = 0; }), false},
        {"negative height", with([](ImpFields& f) { f.bottom = -1; }), false},
        {"mask shift beyond the word", with([](ImpFields& f) {
             // Everything fits a single 16-bit pixel except the first shift: mask 0x7C00 calls for
             // 10, and 40 lies outside a 32-bit word.
             f.bpp = 16, f.right = 1, f.bottom = 1, f.size = 2, f.bits = {0, 0};
             f.masks[0] = 0x7C00, f.masks[1] = 0x03E0, f.masks[2] = 0x001F;
             f.shifts[0] = 40, f.shifts[1] = 5, f.counts[0] = f.counts[1] = f.counts[2] = 5;
         }),
         false},
        {"mask bit count wrong", with([](ImpFields& f) { f.counts[0] = 3; }), false},
        {"expanded size cache wrong", with([](ImpFields& f) { f.expandedKnown = 1, f.expandedSize = 99; }),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of what is expected, so the restore has to set it in accepted and
        // refused cases alike.
        bool good = !c.good;
        std::unique_ptr<RWCollectable> back(
            restoreRecord(impRecord(c.fields), RWStreamFormat::binary, &good));
        EXPECT_EQ(c.good, good);
        EXPECT_EQ(c.good, back != nullptr);
        // A refused record gives a null pointer, which the cast passes on, so the row is read for
        // accepted records only. Two pixels of the second row must be delivered even by the bitmap
        // that has rows but no bits.
        if (auto* imp = dynamic_cast<GBitmapImp*>(back.get())) {
            std::uint8_t row[2] = {0xAA, 0xAA};
            EXPECT_EQ(2u, imp->extractRow(row, 0, 2, 1, 0));
        }

        // Read into an existing bitmap, damaged input leaves it as it was.
        GBitmapImp existing(describe({.width = 1}, {42}));
        drvtest::restoreInto(impRecord(c.fields), existing);
        if (!c.good) {
            // Starts as 0, so the 42 must come from the existing bitmap. For accepted records
            // nothing is checked here, since those rightly replace its contents.
            std::uint8_t pixel = 0;
            EXPECT_EQ(1u, existing.extractRow(&pixel, 0, 1, 0, 0));
            EXPECT_EQ(42, pixel);
        }
    }
    // A refused version leaves the object as constructed and the stream good.
    bool good = false;
    // The dither matrix reads a version above its own as the newest it knows; the bitmap
    // implementation refuses one instead. An object is still returned, and callers see a good
    // stream with no bits.
    std::unique_ptr<RWCollectable> back(
        restoreRecord(impRecord(with([](ImpFields& f) { f.version = 2; })), RWStreamFormat::binary, &good));
    EXPECT_TRUE(good);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(0u, static_cast<GBitmapImp*>(back.get())->bitsSize());
}

TEST(BitmapStoredForm, ABitmapWithoutBitsStoresSizeZero)
{
    GBitmapDescription d = describe({.width = 4, .height = 4}, {});
    // 4 x 4 pixels of 8 bits would take 16 bytes, and the description claims them without
    // supplying any. The store must write 0, or the record would promise bytes that do not follow
    // and could not be restored.
    d.byteSize = 16;
    GBitmap bitmap(d);
    const std::string bytes = storeRecord(&bitmap);
    EXPECT_EQ(bytes.size(), bitmap.recursiveStoreSize());
    bool good = false;
    std::unique_ptr<RWCollectable> back(restoreRecord(bytes, RWStreamFormat::binary, &good));
    ASSERT_TRUE(good);
    EXPECT_EQ(0u, static_cast<GBitmap*>(back.get())->bitsSize());
}
