// Stored forms of the graphic attributes: round trips in every format,
// sizes equal to the bytes written, golden bytes of a full bundle, shared
// raster implementations, and damaged or foreign-version input.

#include "GGrayColor.h"
#include "GSettingKeys.h"
#include "GraphicTestSupport.h"
#include "RWFile.h"
#include "StoredForms.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

using namespace graphictest;
using drvtest::LeBytes;

namespace {

// Hands the restored object over to the caller. A null result means either that nothing was read
// or that the object read is no GObject. `ok` is passed through as `restoreRecord` sets it, so the
// tests check it separately from the pointer.
std::unique_ptr<GObject> restoreObject(const std::string& bytes,
                                       RWStreamFormat format = RWStreamFormat::binary, bool* ok = nullptr)
{
    RWCollectable* read = drvtest::restoreRecord(bytes, format, ok);
    auto* object = dynamic_cast<GObject*>(read);
    // With the cast failed, no smart pointer will take `read`, so it is freed here. When nothing
    // was read this deletes null, which does nothing.
    if (!object)
        delete read;
    return std::unique_ptr<GObject>(object);
}

} // namespace

// Uses the in-memory binary record as the reference. Each restored copy, whatever format it
// travelled through, is stored again in binary and must give those same bytes, so a field lost in
// one format shows up even if `equalTo` ignores it.
TEST(GraphicStoredForm, EveryClassRoundTripsInEveryFormat)
{
    drvtest::TempDir dir("graphic-stored");
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.name);
        std::unique_ptr<GObject> original(s.make());
        const std::string binary = drvtest::storeRecord(original.get());
        EXPECT_EQ(binary.size(), original->recursiveStoreSize());
        for (const drvtest::StreamFormat& f : drvtest::allStreamFormats) {
            SCOPED_TRACE(f.name);
            bool ok = false;
            // The same format must be given to both the store and the restore. `restored` belongs
            // to this pass of the loop and is freed before the next format.
            auto restored = restoreObject(drvtest::storeRecord(original.get(), f.format), f.format, &ok);
            EXPECT_TRUE(ok);
            ASSERT_NE(restored, nullptr);
            EXPECT_EQ(restored->isA(), original->isA());
            EXPECT_EQ(restored->equalTo(original.get()), 1);
            EXPECT_EQ(drvtest::storeRecord(restored.get()), binary)
                << "save, load, save gives the same bytes";
        }
        const std::string path = dir.path() + "/record.bin";
        const std::string fileBytes = drvtest::storeRecordInFile(original.get(), path);
        EXPECT_EQ(fileBytes.size(), original->recursiveStoreSize());
        EXPECT_EQ(fileBytes, binary);
        bool ok = false;
        // The file helper returns the base type, so `fromFile` keeps ownership and the cast
        // pointer below only borrows from it. Releasing or deleting through that pointer would
        // free the object twice.
        std::unique_ptr<RWCollectable> fromFile(drvtest::restoreRecordFromFile(path, &ok));
        EXPECT_TRUE(ok);
        auto* restored = dynamic_cast<GObject*>(fromFile.get());
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->equalTo(original.get()), 1);
    }
}

TEST(GraphicStoredForm, GoldenBundleOfAllSevenMembers)
{
    auto bundle = fullBundle();
    const std::string bytes = drvtest::storeRecord(bundle.get());
    EXPECT_EQ(bytes.size(), bundle->recursiveStoreSize());
    // The comparison can only hold because `fullBundle` clears the serials. Any change to its
    // members or their values changes these bytes and needs a new golden file.
    EXPECT_TRUE(drvtest::matchesGoldenFile("core/attributes/tests/golden/graphic.bundle7.binary.bin",
                                           drvtest::toBytes(bytes)));
    bool ok = false;
    auto restored = restoreObject(bytes, RWStreamFormat::binary, &ok);
    ASSERT_TRUE(ok);
    auto* back = dynamic_cast<GGraphicBundle*>(restored.get());
    ASSERT_NE(back, nullptr);
    // `fullBundle` sets no key, so 244 is the key the bundle has of its own accord, carried
    // through the stored form.
    EXPECT_EQ(back->key(), 244u);
    EXPECT_EQ(back->entries(), 7);
    EXPECT_EQ(back->equalTo(bundle.get()), 1);
    ASSERT_NE(back->joint(), nullptr);
    EXPECT_EQ(back->joint()->isA(), GClassId::GMiterJoint);
    EXPECT_EQ(static_cast<GMiterJoint*>(back->joint())->miterLimit(), 3.0f);
}

// Builds the expected bytes by hand, so a mistake made alike in storing and restoring, which a
// round trip would miss, is caught here. After the attribute part come the version word of the
// graphic part, where the class has one, and the class's own version word, then its fields. For
// the cap these are 1, 1 and the style 2.
TEST(GraphicStoredForm, FieldsSpelledOut)
{
    // Negative values are spelled as 16-bit two's complement: the rectangle's -2 is 0xFFFE and the
    // dash length -1 is 0xFFFF. The clip case also pins an order that differs from the
    // constructor's: its arguments 1, 0 are stored as 0, 1.
    struct Case {
        const char* name;
        // Owned by nobody until the loop below wraps it in a `unique_ptr`. The loop must therefore
        // reach each case, which is why it uses expectations that carry on after a failure and not
        // assertions that return.
        GObject* object;
        std::string expected;
    } cases[] = {
        {"cap", new GCap(2, 166),
         LeBytes().object(GClassId::GCap, LeBytes().attributePart(166, 0, 1).u32(1).u32(1).u32(2).out).out},
        {"raster operation", new GRasterOperation(0xF0, 0, 183),
         LeBytes()
             .object(GClassId::GRasterOperation,
                     LeBytes().attributePart(183, 0, 1).u32(1).u32(1).u16(0xF0).u32(0).out)
             .out},
        {"clip rectangles: fill rule before region", new GClipToRectangle(GRect(1, -2, 3, 4), 1, 0, 177),
         LeBytes()
             .object(GClassId::GClipToRectangle, LeBytes()
                                                     .attributePart(177, 0, 1)
                                                     .u32(1)
                                                     .u32(1)
                                                     .u32(0)
                                                     .u32(1)
                                                     .u32(1)
                                                     .u32(1)
                                                     .u16(1)
                                                     .u16(0xFFFE)
                                                     .u16(3)
                                                     .u16(4)
                                                     .out)
             .out},
        {"tintavo: colour map then halftone per kind", new GTintavoAttribute(295, 1, 2, 3, 4, 5, 250),
         LeBytes()
             .object(
                 GClassId::GTintavoAttribute,
                 LeBytes().attributePart(295, 0, 1).u32(1).u16(1).u16(2).u16(3).u16(4).u16(5).u16(250).out)
             .out},
        {"pen without paint", new GPen(2, nullptr, 160),
         LeBytes()
             .object(GClassId::GPen, LeBytes().attributePart(160, 0, 1).u32(1).u32(1).u16(2).nil().out)
             .out},
        {"dashed pen: offset, count, lengths",
         new GDashedPen(new std::int16_t[2]{3, -1}, 2, 0, nullptr, 5, 0),
         LeBytes()
             .object(GClassId::GDashedPen, LeBytes()
                                               .attributePart(0, 0, 1)
                                               .u32(1)
                                               .u32(1)
                                               .u16(0)
                                               .nil()
                                               .u32(1)
                                               .u16(5)
                                               .u32(2)
                                               .u16(3)
                                               .u16(0xFFFF)
                                               .out)
             .out},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GObject> object(c.object);
        // The hand-built records carry serial 0, so the object's own serial has to be replaced
        // before it is stored. Without this the bytes would depend on how many objects were made
        // earlier.
        object->setSerial(0);
        EXPECT_TRUE(drvtest::sameBytes(drvtest::toBytes(c.expected),
                                       drvtest::toBytes(drvtest::storeRecord(object.get()))));
    }
}

// Two different paints with one implementation between them must come back the same way: two
// paints, one implementation. Share counts are checked before storing, after restoring and after
// the restored bundle is gone.
TEST(GraphicStoredForm, SharedRasterImplementationRestoresWithOneSharePerPaint)
{
    auto bundle = std::make_unique<GGraphicBundle>();
    GRasterPaint paint(sampleBitmap(), 1, 0);
    auto* penPaint = new GRasterPaint(paint);
    auto* brushPaint = new GRasterPaint(paint);
    brushPaint->setKey(3); // a different paint sharing the same implementation
    bundle->setPen(new GPen(1, penPaint, 0));
    bundle->setBrush(new GBrush(brushPaint, 0));
    // One share each for the local `paint` and its two copies. `setKey` on the brush's copy does
    // not split the implementation off.
    EXPECT_EQ(paint.implementation()->shareCount(), 3u);

    bundle->setClip(new GClipToPath(samplePath(), 0, 1, 0));
    // Has to follow the last setter, since the golden bytes must not contain serials drawn during
    // this run.
    bundle->clearSerials();
    EXPECT_TRUE(drvtest::matchesGoldenFile("core/attributes/tests/golden/graphic.sharedraster.binary.bin",
                                           drvtest::toBytes(drvtest::storeRecord(bundle.get()))));
    for (const drvtest::StreamFormat& f : drvtest::allStreamFormats) {
        SCOPED_TRACE(f.name);
        const std::string bytes = drvtest::storeRecord(bundle.get(), f.format);
        bool ok = false;
        auto restored = restoreObject(bytes, f.format, &ok);
        ASSERT_TRUE(ok);
        auto* back = dynamic_cast<GGraphicBundle*>(restored.get());
        ASSERT_NE(back, nullptr);
        auto* pen = dynamic_cast<GPen*>(back->pen());
        auto* brush = dynamic_cast<GBrush*>(back->brush());
        ASSERT_TRUE(pen && brush);
        auto* p1 = dynamic_cast<GRasterPaint*>(pen->paint());
        auto* p2 = dynamic_cast<GRasterPaint*>(brush->paint());
        ASSERT_TRUE(p1 && p2);
        // The paints must stay apart although they share an implementation, because their keys
        // differ. Merging them would lose the brush paint's key 3.
        EXPECT_NE(p1, p2);
        ASSERT_NE(p1->implementation(), nullptr);
        EXPECT_EQ(p1->implementation(), p2->implementation()) << "written once, restored as one object";
        // Only 2 here against 3 in the original, since the local `paint` is not part of the bundle
        // and the restored implementation is a new object with its own count.
        EXPECT_EQ(p1->implementation()->shareCount(), 2u) << "one share per restored paint";
        EXPECT_EQ(p1->bitmap().bounds(), GRect(0, 0, 4, 2));
        // Destroying the bundle drops both shares; the implementation goes
        // exactly once (AddressSanitizer reports a double free otherwise).
        GCountedPtr watch(p1->implementation());
        // From here on `back`, `pen`, `brush`, `p1` and `p2` all dangle, so the check below goes
        // through `watch`. Its share made the count 3; the two paints give theirs up and 1 is
        // left.
        restored.reset();
        EXPECT_EQ(static_cast<GRasterPaintImp*>(watch.get())->shareCount(), 1u);
    }
    // Storing and restoring in all formats must leave the original's shares as they were: still
    // `paint` and the copies held by `bundle`.
    EXPECT_EQ(paint.implementation()->shareCount(), 3u);
}

// Builds records with unusual version words or codes and checks which fields are still taken from
// them. Version words belong to separate layers, so a foreign one in the cap's layer does not undo
// what the layers before it have read.
TEST(GraphicStoredForm, ForeignVersionKeepsConstructedFields)
{
    // A cap whose own version word is 2: nothing after it is read for it.
    const std::string capV2 =
        LeBytes().object(GClassId::GCap, LeBytes().attributePart(5, 0, 1).u32(1).u32(2).u32(0).out).out;
    bool ok = false;
    auto cap = restoreObject(capV2, RWStreamFormat::binary, &ok);
    EXPECT_TRUE(ok);
    ASSERT_NE(cap, nullptr);
    // The record says 0 and the cap reports 1, so the value comes from construction and the stored
    // word was not used. The key 5 sits in the attribute part, ahead of the version word, and is
    // therefore still read.
    EXPECT_EQ(static_cast<GCap*>(cap.get())->capStyle(), 1);
    EXPECT_EQ(cap->key(), 5u);

    // The graphic part's own version word is read and not checked.
    const std::string graphicV9 =
        LeBytes().object(GClassId::GFillMode, LeBytes().attributePart(0, 0, 1).u32(9).u32(1).u32(0).out).out;
    auto fill = restoreObject(graphicV9, RWStreamFormat::binary, &ok);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(static_cast<GFillMode*>(fill.get())->fillMode(), 0);

    // Stored codes keep their low byte.
    const std::string tintavo =
        LeBytes()
            .object(
                GClassId::GTintavoAttribute,
                LeBytes().attributePart(295, 0, 1).u32(1).u16(0x0123).u16(2).u16(3).u16(4).u16(5).u16(6).out)
            .out;
    auto t = restoreObject(tintavo, RWStreamFormat::binary, &ok);
    ASSERT_NE(t, nullptr);
    // Starts at a value other than the expected one, so the test cannot pass if `setting` leaves
    // it untouched. The stored 0x0123 loses its upper byte 0x01 and arrives as 0x23.
    std::uint8_t code = 0;
    EXPECT_EQ(static_cast<GTintavoAttribute*>(t.get())->setting(0, 0, code), 1);
    EXPECT_EQ(code, 0x23);
}

// Gives records a count far larger than the data behind it. Restoring must report failure and must
// not build an object sized by the count.
TEST(GraphicStoredForm, CountsBeyondTheInputFailIt)
{
    // Both records end after one 16-bit value. The rectangle count is chosen with care: at 8 bytes
    // a rectangle, 0x40000000 of them need 0x200000000 bytes, whose low 32 bits are 0, so a size
    // worked out in 32 bits would look harmless.
    struct Case {
        const char* name;
        RWClassID id;
        std::string body;
    } cases[] = {
        {"dash count", GClassId::GDashedPen,
         LeBytes()
             .attributePart(0, 0, 1)
             .u32(1)
             .u32(1)
             .u16(0)
             .nil()
             .u32(1)
             .u16(0)
             .u32(0xFFFFFFFF)
             .u16(1)
             .out},
        {"rectangle count", GClassId::GClipToRectangle,
         LeBytes().attributePart(0, 0, 1).u32(1).u32(1).u32(0).u32(0).u32(1).u32(0x40000000).u16(1).out},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as true, so the expectation of false below holds only if the restore itself
        // reports the failure.
        bool ok = true;
        auto restored = restoreObject(LeBytes().object(static_cast<std::uint16_t>(c.id), c.body).out,
                                      RWStreamFormat::binary, &ok);
        EXPECT_FALSE(ok && restored && restored->recursiveStoreSize() > 1000)
            << "no huge object from a few bytes";
        EXPECT_FALSE(ok);
    }

    // A rectangle clip restored into one that has rectangles ends with the stored list.
    GClipToRectangle into({GRect(9, 9, 9, 9)}, 0, 0, 0);
    // An empty list is the telling case: if restoring appended to the target or skipped a count of
    // 0, the rectangle already in `into` would survive and the count would be 1.
    GClipToRectangle stored(std::vector<GRect>{}, 0, 0, 0);
    const std::string bytes = drvtest::storeRecord(&stored);
    ASSERT_TRUE(drvtest::restoreInto(bytes, into));
    EXPECT_EQ(into.rectangleCount(), 0u);
}

// Pins how many bytes each class adds to its base part, so a field added or widened by accident
// shows up in the class that did it. The figures follow from the layouts in FieldsSpelledOut.
TEST(GraphicStoredForm, SizesAddedByEachClass)
{
    // The qualified call bypasses virtual dispatch and gives the size of the shared graphic part
    // alone, without the cap's own fields.
    const std::uint32_t graphicPart = GCap().GGraphicAttribute::binaryStoreSize();
    // The class's own version word (4), the 16-bit code (2) and a 32-bit field (4) make 10.
    EXPECT_EQ(GRasterOperation().binaryStoreSize(), graphicPart + 10);
    EXPECT_EQ(GPen().binaryStoreSize(), graphicPart + 12) << "a pen without paint";
    // The clip part adds its version word and two 32-bit fields, 12 bytes; the rectangle class
    // adds its version word and the count, 8 bytes. A default clip has no rectangles, so nothing
    // follows the count.
    EXPECT_EQ(GClipToRectangle().binaryStoreSize(), graphicPart + 12 + 8);
    // Measured against `GAttribute`, because this class has no graphic part in between: one
    // version word (4) and six 16-bit codes (12) give 16.
    EXPECT_EQ(GTintavoAttribute().binaryStoreSize(), GTintavoAttribute().GAttribute::binaryStoreSize() + 16);
    EXPECT_EQ(GRasterPaint().binaryStoreSize(), 12u + 4 + 18);
}

// Puts a well-formed cap where a paint, colour, implementation or path belongs. The restore still
// succeeds, with that slot null and the holder's other fields intact.
TEST(GraphicStoredForm, ReferenceOfTheWrongClassLeavesTheSlotEmpty)
{
    const std::string cap =
        LeBytes().object(GClassId::GCap, LeBytes().attributePart(0, 0, 1).u32(1).u32(1).u32(0).out).out;
    struct Case {
        const char* holder;
        RWClassID id;
        std::string body;
        // Gets a borrowed pointer to the restored holder. The static casts inside rely on the
        // class id of the same case, so `id` and the cast must be changed together.
        std::function<bool(GObject*)> slotEmpty;
    } cases[] = {
        {"pen paint", GClassId::GPen, LeBytes().attributePart(0, 0, 1).u32(1).u32(1).u16(4).raw(cap).out,
         [](GObject* o) {
             return static_cast<GPen*>(o)->paint() == nullptr && static_cast<GPen*>(o)->width() == 4;
         }},
        {"brush paint", GClassId::GBrush, LeBytes().attributePart(0, 0, 1).u32(1).u32(1).raw(cap).out,
         [](GObject* o) { return static_cast<GBrush*>(o)->paint() == nullptr; }},
        {"paint colour", GClassId::GColorPaint, LeBytes().objectPart(0, 0).u32(1).u32(1).raw(cap).out,
         [](GObject* o) { return static_cast<GColorPaint*>(o)->color() == nullptr; }},
        {"raster implementation", GClassId::GRasterPaint,
         LeBytes().objectPart(0, 0).u32(1).u32(1).raw(cap).u32(5).u32(7).out,
         [](GObject* o) {
             auto* p = static_cast<GRasterPaint*>(o);
             // The two flags are stored after the misplaced cap, so reading 5 and 7 shows that the
             // cap was consumed whole and the stream still stands at the right place.
             return p->implementation() == nullptr && p->firstFlag() == 5 && p->combinedFlags() == 7;
         }},
        {"clip path", GClassId::GClipToPath,
         LeBytes().attributePart(0, 0, 1).u32(1).u32(1).u32(0).u32(1).u32(1).raw(cap).out,
         [](GObject* o) { return static_cast<GClipToPath*>(o)->path() == nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holder);
        bool ok = false;
        auto restored = restoreObject(LeBytes().object(static_cast<std::uint16_t>(c.id), c.body, 1).out,
                                      RWStreamFormat::binary, &ok);
        EXPECT_TRUE(ok);
        ASSERT_NE(restored, nullptr);
        EXPECT_TRUE(c.slotEmpty(restored.get()));
    }

    // The image slot is read in place: another class there is damage.
    bool ok = true;
    auto imp = restoreObject(
        LeBytes()
            .object(GClassId::GRasterPaintImp, LeBytes().objectPart(0, 0).u32(1).raw(cap).u16(0).out, 1)
            .out,
        RWStreamFormat::binary, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(imp, nullptr);
}

// Solid colour paints are written and, from a file held in memory, read in
// one go: the bytes, the objects read back (serials and a paint shared
// inside a record included) and the outcome of every damaged byte are those
// of the object-by-object way, which a plain file and a stream still take.
TEST(GraphicStoredForm, SolidPaintsOfAHeldFileAsOfAStream)
{
    drvtest::TempDir plainDir("paint-plain");
    drvtest::TempDir heldDir("paint-held");
    RWFile::addPrivateDirectory(heldDir.path());
    // Undoes the two process-wide changes of this test, the registered directory and the serial
    // counter, even when an assertion returns early. It is declared after the temporary
    // directories and so runs before they are destroyed.
    struct Reset {
        std::string dir;
        std::uint32_t serials;
        ~Reset()
        {
            RWFile::removePrivateDirectory(dir);
            GObject::setSerialCounter(serials);
        }
    } reset{heldDir.path(), GObject::serialCounter()};

    // Gives the colour the key after the paint's, so that swapped keys are noticed: `rgbPaint(40,
    // 5)` is a paint with key 5 over the colour 40, 41, 42, 7 with key 6.
    auto rgbPaint = [](std::uint8_t v, std::uint32_t key) {
        auto* rgb = new GRGBColor(v, static_cast<std::uint8_t>(v + 1), static_cast<std::uint8_t>(v + 2), 7);
        rgb->setKey(key + 1);
        auto* paint = new GColorPaint(rgb);
        paint->setKey(key);
        return paint;
    };
    struct Case {
        const char* name;
        std::function<GObject*()> make;
    };
    // Pairs the plain solid colour with near misses that the one-go path must treat alike: another
    // colour class, no colour, no serials, a shared paint. Cases are compared by name further
    // down, so renaming one changes which checks it gets.
    const std::vector<Case> cases = {
        {"brush", [&] { return new GBrush(rgbPaint(40, 5), SettingKey::brush); }},
        {"pen", [&] { return new GPen(3, rgbPaint(90, 0), SettingKey::pen); }},
        {"grey colour", [] { return new GBrush(new GColorPaint(new GGrayColor(9, 1)), 0); }},
        {"no colour", [] { return new GBrush(new GColorPaint(nullptr), 0); }},
        {"serials cleared",
         [&] {
             auto* brush = new GBrush(rgbPaint(1, 2), 0);
             brush->clearSerials();
             return brush;
         }},
        {"pen and brush share a paint",
         [&] {
             auto* bundle = new GGraphicBundle;
             // One pointer goes to both pen and brush, so the record must refer to the paint a
             // second time and not hold two copies.
             GPaint* paint = rgbPaint(200, 3);
             bundle->setPen(new GPen(1, paint, SettingKey::pen));
             bundle->setBrush(new GBrush(paint, SettingKey::brush));
             return bundle;
         }},
        // A state's brush of a solid colour of its own is read in one go.
        {"state with a brush of its own",
         [&] {
             auto* bundle = new GGraphicBundle;
             bundle->setPen(new GPen(1, rgbPaint(10, 4), SettingKey::pen));
             auto* brush = new GBrush(rgbPaint(70, 6), SettingKey::brush);
             brush->setChanged(0);
             bundle->setBrush(brush);
             return bundle;
         }},
        {"state whose brush has no serials", [&] {
             auto* bundle = new GGraphicBundle;
             auto* brush = new GBrush(rgbPaint(30, 8), SettingKey::brush);
             // Only the brush is cleared. The pen, set afterwards, keeps its serials, which puts
             // objects with and without serials into one record.
             brush->clearSerials();
             bundle->setBrush(brush);
             bundle->setPen(new GPen(2, rgbPaint(50, 9), SettingKey::pen));
             return bundle;
         }}};

    const auto writeRaw = [](const std::string& path, const std::string& bytes) {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before anything reads it. Truncating drops whatever the previous pass left.
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    // What a restore from `path` gives: empty when it failed. Serials drawn
    // for objects whose own were not read start from one number each time.
    const auto readBack = [](const std::string& path, std::unique_ptr<GObject>* kept = nullptr) {
        // Both ways of reading must draw the same numbers, or equal objects would give different
        // bytes. Resetting in each call also makes the order in which a comparison evaluates its
        // two reads unimportant.
        GObject::setSerialCounter(0x70000000u);
        bool ok = false;
        std::unique_ptr<RWCollectable> read(drvtest::restoreRecordFromFile(path, &ok));
        auto* object = dynamic_cast<GObject*>(read.get());
        std::string bytes = ok && object ? drvtest::storeRecord(object) : std::string();
        if (kept && object) {
            // Ownership has to leave `read` before `kept` takes the object, or both would delete
            // it. `kept` receives an object even if the restore reported failure; only the
            // returned bytes depend on `ok`.
            read.release();
            kept->reset(object);
        }
        return bytes;
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GObject> original(c.make());
        const std::string binary = drvtest::storeRecord(original.get());
        const std::string plain = plainDir / "r.bin";
        const std::string held = heldDir / "r.bin";
        EXPECT_EQ(drvtest::storeRecordInFile(original.get(), plain), binary);
        EXPECT_EQ(drvtest::storeRecordInFile(original.get(), held), binary);

        std::unique_ptr<GObject> restored;
        // Compares the two ways of reading with each other and not with `binary`, since newly
        // drawn serials may differ from the stored ones in both.
        EXPECT_EQ(readBack(held, &restored), readBack(plain));
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->equalTo(original.get()), 1);
        // These two cases hold objects stored without serials. They are given new ones on reading,
        // so storing them again does not reproduce the original bytes.
        if (std::string(c.name) != "serials cleared" && std::string(c.name) != "state whose brush has no serials") {
            EXPECT_EQ(readBack(held), binary);
        }
        if (auto* bundle = dynamic_cast<GGraphicBundle*>(restored.get())) {
            auto* pen = dynamic_cast<GPen*>(bundle->pen());
            auto* brush = dynamic_cast<GBrush*>(bundle->brush());
            ASSERT_TRUE(pen && brush);
            auto* wanted = dynamic_cast<GGraphicBundle*>(original.get());
            EXPECT_EQ(brush->changed(), wanted->brush()->changed());
            if (std::string(c.name) == "pen and brush share a paint") {
                // Compares addresses, as two equal but separate paints would pass `equalTo` and
                // still have lost the sharing.
                EXPECT_EQ(pen->paint(), brush->paint());
            }
        }

        // Damages one byte at a time, starting from a fresh copy. XOR with 0x41 flips two bits, so
        // the byte is sure to change: 0x00 becomes 0x41 and 0x01 becomes 0x40. Some damage still
        // restores, and then the resulting objects must match too; where both reads fail, both
        // strings are empty and equal.
        for (std::size_t at = 0; at < binary.size(); ++at) {
            SCOPED_TRACE(at);
            std::string damaged = binary;
            damaged[at] = static_cast<char>(damaged[at] ^ 0x41);
            writeRaw(plain, damaged);
            writeRaw(held, damaged);
            EXPECT_EQ(readBack(held), readBack(plain));
        }
    }
}
