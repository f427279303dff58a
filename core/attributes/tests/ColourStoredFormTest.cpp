// Stored forms of the colours and the palette: golden bytes, round trips in
// every stream format and in files, refused versions and damaged input.

#include "GGrayColor.h"
#include "GPaletteTable.h"
#include "GRGBColor.h"
#include "GXYZColor.h"

#include "GoldenBytes.h"
#include "RWFile.h"
#include "RWbistream.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <sstream>
#include <string>

using drvtest::LeBytes;
using drvtest::restoreRecord;
using drvtest::storeRecord;

namespace {

// Both storeRecord and LeBytes::out give strings while sameBytes takes drvtest::Bytes, so each
// side of a golden comparison passes through here.
drvtest::Bytes bytesOf(const std::string& s)
{
    return drvtest::toBytes(s);
}

// Body of a colour record: GObject part (version, key, serial), GColor
// version, the class's version, then its bytes.
std::string colourBody(std::uint32_t key, std::uint32_t serial, std::uint32_t classVersion,
                       std::initializer_list<std::uint8_t> bytes)
{
    // Five 32-bit values come ahead of the channel bytes, so the body is 20 + 4 = 24 bytes for an
    // RGB colour and 20 + 2 = 22 for a grey one. The result is the body alone: callers wrap it
    // with LeBytes::object, which adds the class id.
    LeBytes b;
    // The GColor version is fixed at 1, while the class's own version is a parameter, so that a
    // test can write a version the class refuses and leave the rest of the record valid.
    b.objectPart(key, serial).u32(1).u32(classVersion);
    for (std::uint8_t v : bytes)
        b.u8(v);
    return b.out;
}

} // namespace

// The class ids and channel bytes are written out as literals, not taken from GClassId or from the
// colours. A change to an id, a version or the order of the fields therefore fails here instead of
// changing both sides alike.
TEST(ColourStoredForm, GoldenBytesOfEachClass)
{
    GRGBColor rgb(1, 2, 3, 4);
    GGrayColor grey(5, 6);
    GXYZColor xyz(7, 8, 9, 10);
    struct Case {
        const char* name;
        GColor* colour;
        RWClassID id;
        // The array behind each list lives as long as the cases array, because the lists are
        // initialized in place as aggregate members. Assigning a braced list to this member later
        // would leave it pointing at a dead array.
        std::initializer_list<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"rgb", &rgb, 53, {1, 2, 3, 4}},
        {"grey", &grey, 54, {5, 6}},
        {"xyz", &xyz, 52, {7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Key and serial get different, non-zero values, so that two swapped fields or one left
        // out show up in the bytes.
        c.colour->setKey(0x11);
        c.colour->setSerial(0x22);
        std::string expected = LeBytes().object(c.id, colourBody(0x11, 0x22, 1, c.bytes)).out;
        std::string got = storeRecord(c.colour);
        EXPECT_TRUE(drvtest::sameBytes(bytesOf(expected), bytesOf(got)));
        // The size computed in advance must be the length really written, record header included.
        EXPECT_EQ(got.size(), c.colour->recursiveStoreSize());
    }
}

// A new palette already holds two colours, opaque white at index 0 and opaque black at index 1,
// and the expected body relies on both. Serials are set on the palette and on each colour because
// they are part of the stored bytes; the colours' keys stay 0.
TEST(ColourStoredForm, GoldenBytesOfAPalette)
{
    GPaletteTable p;
    p.setKey(3);
    p.setSerial(4);
    p.at(0)->setSerial(5);
    p.at(1)->setSerial(6);
    // The five numbers are the object version, key 3, serial 4, the palette version and the colour
    // count 2. Each colour then follows as a complete record with its own class id, which is what
    // lets one palette mix colour classes.
    std::string body = LeBytes()
                           .u32(1)
                           .u32(3)
                           .u32(4)
                           .u32(1)
                           .u32(2)
                           .object(53, colourBody(0, 5, 1, {255, 255, 255, 255}))
                           .object(53, colourBody(0, 6, 1, {0, 0, 0, 255}))
                           .out;
    std::string expected = LeBytes().object(553, body, 2).out;
    std::string got = storeRecord(&p);
    EXPECT_TRUE(drvtest::sameBytes(bytesOf(expected), bytesOf(got)));
    EXPECT_EQ(got.size(), p.recursiveStoreSize());
}

TEST(ColourStoredForm, MixedPaletteRoundTripsInEveryForm)
{
    // The colours are declared ahead of the list and the palette, so they are destroyed after
    // both.
    GRGBColor rgb(200, 100, 0, 255);
    GGrayColor grey(77, 1);
    // One colour has a key of its own, so the round trip also covers a member key other than 0.
    grey.setKey(9);
    GXYZColor xyz(1, 2, 3, 4);
    RWTPtrOrderedVector<GColor> list;
    list.append(&rgb);
    list.append(&grey);
    list.append(&xyz);
    GPaletteTable p(list);
    p.setKey(42);

    for (RWStreamFormat format :
         {RWStreamFormat::binary, RWStreamFormat::portable, RWStreamFormat::endianNeutral}) {
        SCOPED_TRACE(static_cast<int>(format));
        std::string bytes = storeRecord(&p, format);
        // Starts out false, so the assertion below passes only if the restore reports success
        // itself.
        bool good = false;
        std::unique_ptr<RWCollectable> back(restoreRecord(bytes, format, &good));
        ASSERT_TRUE(good);
        auto* q = dynamic_cast<GPaletteTable*>(back.get());
        ASSERT_NE(nullptr, q);
        ASSERT_EQ(3, q->entries());
        EXPECT_EQ(1, q->equalTo(&p));
        EXPECT_EQ(GClassId::GGrayColor, q->at(1)->isA());
        // Storing the restored palette again must give the same bytes. The record also carries
        // keys and serials, so this checks more than the colour values.
        EXPECT_EQ(bytes, storeRecord(q, format));
    }

    std::string path = drvtest::makeTempDir("palette") + "/p.bin";
    {
        RWFile f(path.c_str(), "wb+");
        ASSERT_TRUE(f.isValid());
        f << static_cast<const RWCollectable*>(&p);
        // The file holds nothing but this record, so its size is the record's size.
        EXPECT_EQ(static_cast<std::uint64_t>(f.size()), p.recursiveStoreSize());
        // Writing leaves the position at the end of the file; without going back to the start, the
        // read would find no record.
        ASSERT_TRUE(f.SeekToBegin());
        RWCollectable* back = nullptr;
        f >> back;
        // Ownership is taken before the first assertion, since a failing ASSERT returns from the
        // test at once.
        std::unique_ptr<RWCollectable> owned(back);
        ASSERT_NE(nullptr, back);
        EXPECT_FALSE(f.Error());
        EXPECT_EQ(1, static_cast<GPaletteTable*>(back)->equalTo(&p));
    }
}

TEST(ColourStoredForm, RefusedVersionLeavesTheColourAndTheStreamAligned)
{
    // A palette whose first colour has version 2: that colour is left as
    // constructed, the next one still reads.
    std::string body = LeBytes()
                           .u32(1)
                           .u32(0)
                           .u32(0)
                           .u32(1)
                           .u32(2)
                           .object(53, colourBody(0, 0, 2, {1, 2, 3, 4}))
                           .object(54, colourBody(0, 0, 1, {9, 8}))
                           .out;
    bool good = false;
    std::unique_ptr<RWCollectable> back(
        restoreRecord(LeBytes().object(553, body).out, RWStreamFormat::binary, &good));
    // A refused version is no stream failure: the restore still reports success. The second colour
    // reads only if the four channel bytes of the refused one were skipped.
    ASSERT_TRUE(good);
    auto* p = dynamic_cast<GPaletteTable*>(back.get());
    ASSERT_NE(nullptr, p);
    ASSERT_EQ(2, p->entries());
    EXPECT_EQ(1, p->at(0)->equalTo(std::make_unique<GRGBColor>().get()));
    EXPECT_EQ(1, p->at(1)->equalTo(std::make_unique<GGrayColor>(9, 8).get()));

    // Restored into an existing colour, a refused version changes nothing.
    GRGBColor existing(7, 7, 7, 7);
    existing.setKey(1);
    // The record would set red to 1 and alpha to 4. Both must still be 7 afterwards, which covers
    // the first and last channel.
    std::istringstream is(LeBytes().object(53, colourBody(5, 0, 2, {1, 2, 3, 4})).out);
    RWbistream s(is);
    RWCollectable::recursiveRestoreFrom(s, &existing);
    EXPECT_EQ(7, existing.red());
    EXPECT_EQ(7, existing.alpha());

    // A refused palette version keeps its colours.
    GPaletteTable keep;
    // The body has palette version 2 and a colour count of 0. Had the version been accepted, the
    // palette would end up empty; the two colours of a new palette show that the count was not
    // applied.
    std::istringstream is2(LeBytes().object(553, LeBytes().u32(1).u32(0).u32(0).u32(2).u32(0).out).out);
    RWbistream s2(is2);
    RWCollectable::recursiveRestoreFrom(s2, &keep);
    EXPECT_EQ(2, keep.entries());
}

// Two outcomes are kept apart: a member that reads but is no colour is dropped and the restore
// goes on, while data that ends too early fails the whole restore.
TEST(ColourStoredForm, DamagedPalettesRestoreSafely)
{
    struct Case {
        const char* name;
        std::string body;
        int entries;
        bool good;
    };
    // Object version, key 0, serial 0 and palette version 1. The head stops short of the colour
    // count, so that each case can state a count of its own, true or not.
    const std::string head = LeBytes().u32(1).u32(0).u32(0).u32(1).out;
    const std::string black = LeBytes().object(53, colourBody(0, 0, 1, {0, 0, 0, 255})).out;
    const Case cases[] = {
        {"count beyond the data", LeBytes().raw(head).u32(0x40000000).raw(black).out, 0, false},
        {"null record dropped", LeBytes().raw(head).u32(2).nil().raw(black).out, 1, true},
        {"record of another class dropped",
         LeBytes().raw(head).u32(2).object(553, LeBytes().raw(head).u32(0).out).raw(black).out, 1, true},
        {"truncated colour", LeBytes().raw(head).u32(1).raw(black.substr(0, black.size() - 2)).out, 0, false},
        // The outer palette is object 0, the dropped one 1 and its colour 2.
        // Once dropped, neither may be reached again: the references give
        // null instead of freed memory.
        {"references to a dropped record and to what it held",
         LeBytes()
             .raw(head)
             .u32(4)
             .object(553, LeBytes().raw(head).u32(1).raw(black).out)
             .reference(1)
             .reference(2)
             .raw(black)
             .out,
         1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts out true, the opposite of what the failing cases expect, so that they pass only
        // if the restore clears it.
        bool good = true;
        std::unique_ptr<RWCollectable> back(
            restoreRecord(LeBytes().object(553, c.body).out, RWStreamFormat::binary, &good));
        EXPECT_EQ(c.good, good);
        // A failed restore hands out nothing; a good one only colours.
        auto* p = dynamic_cast<GPaletteTable*>(back.get());
        EXPECT_EQ(c.good, p != nullptr);
        // The expected count is compared only when a palette came back, so the 0 given in the
        // failing cases is not used.
        if (p) {
            EXPECT_EQ(c.entries, p->entries());
        }
    }
}

// Kept from fuzzing (core/object/fuzz/regressions replays the same bytes):
// a palette drops a record that is no colour, and a later record refers
// back to it. The reference once reached the freed object; now the restore
// fails cleanly further on.
TEST(ColourStoredForm, KeptCrashPaletteDropsARecordThenRefersBackToIt)
{
    const std::uint8_t bytes[] = {
        0x01, 0x00, 0x29, 0x02, 0xc6, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x01, 0x00, 0x09, 0x03, 0x14, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
        0x00, 0xfb, 0xff, 0xff, 0xff, 0x01, 0x00, 0x0a, 0x03, 0x14, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xd6, 0x00, 0x01, 0x00, 0x00, 0x00, 0x70, 0x11, 0x01, 0x00, 0x01,
        0x00, 0xf0, 0x03, 0x1c, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x1b, 0x26, 0x6c, 0x32, 0x36, 0x41, 0x1a,
        0x00, 0x01, 0x00, 0x03, 0x00, 0x9f, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x99, 0x01, 0x00,
        0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x1c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00,
        0x1c, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x45, 0x4e,
        0x55, 0x01, 0x00, 0x00, 0x00, 0x2c, 0x13, 0x00, 0x00, 0x00, 0x64, 0x64, 0x64, 0x64, 0x2c, 0x20, 0x4d,
        0x4d, 0x4d, 0x4d, 0x20, 0x64, 0x64, 0x2c, 0x20, 0x79, 0x00, 0x06, 0x00, 0x00, 0x00, 0x1b, 0x26, 0x6c,
        0x32, 0x36, 0x41, 0x1a, 0x00, 0x01, 0x00, 0x03, 0x00, 0x9f, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00,
        0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
        0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x79, 0x79,
        0x79, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x2f, 0x79, 0x79, 0x01, 0x00, 0x00, 0x00, 0x2c, 0x01,
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x03, 0x2e, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00,
        0x54, 0x00, 0x72, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x1c, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x04, 0x00, 0x1c, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
        0x02, 0x03, 0x04,
    };
    bool good = true;
    // The string is built from the array's two ends because the data is full of zero bytes; built
    // from a bare pointer, it would stop at the first one.
    std::unique_ptr<RWCollectable> back(
        restoreRecord(std::string(std::begin(bytes), std::end(bytes)), RWStreamFormat::binary, &good));
    // Failure must show both ways, as a null result and as a cleared flag, so a caller that looks
    // at either one notices it.
    EXPECT_EQ(nullptr, back);
    EXPECT_FALSE(good);
}
