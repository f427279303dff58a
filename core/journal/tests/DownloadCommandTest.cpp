// The font-face and header download commands: stored forms, the face's
// glyph preparation and name, the encoding table, copies and equality.

#include "GBitmapFont.h"
#include "GCodeTable.h"
#include "GCommandRef.h"
#include "GDownloadFace.h"
#include "GDownloadHeaderCommand.h"
#include "GFont.h"
#include "GFontImp.h"
#include "JournalTestSupport.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using drvtest::LeBytes;
using journaltest::stateWith;

namespace {

// Answers the download kinds it is given and records every range it is
// asked to prepare.
class KindsFontImp : public GFontImp {
public:
    explicit KindsFontImp(std::uint16_t kinds) : GFontImp(0, GFontInfo{}, GFontRequest{}), kinds_(kinds) {}
    std::uint16_t downloadKinds() const override { return kinds_; }
    // Each call is appended in order and repeats are kept, so a test can check how often a range
    // was prepared as well as for which kind.
    std::int32_t prepareRange(std::uint16_t kinds, std::int32_t characterSet) override
    {
        prepared.emplace_back(kinds, characterSet);
        return 0; // a face is kept and stored even so
    }
    std::vector<std::pair<std::uint16_t, std::int32_t>> prepared;

private:
    std::uint16_t kinds_;
};

// The caller gets a raw pointer to hand to a GDownloadFace, which takes the font over and deletes
// it.
GBitmapFont* bitmapFont()
{
    GFontInfo info;
    info.faceName = "Mono";
    return new GBitmapFont(9, info, GFontRequest{}, nullptr);
}

} // namespace

TEST(DownloadFace, StoredFormsWithAndWithoutAFont)
{
    // Serials are set by hand because they are part of the stored bytes: 4 for the bare face, 5
    // for the face with a font and 6 for that font must reappear in the expected object parts.
    GCommandRef bare(new GDownloadFace(nullptr, 7));
    bare->setSerial(4);
    GBitmapFont* font = bitmapFont();
    font->setSerial(6);
    GCommandRef withFont(new GDownloadFace(font, -2));
    withFont->setSerial(5);

    // The font's body is a 12-byte object part with serial 6 and five 32-bit words, 12 + 20 = 32
    // bytes. That is the 32 in the size of the second case, where 12 is the font's record header
    // and 8 the face's version word and character set.
    const std::string fontBody = LeBytes{}.objectPart(0, 6).u32(1).u32(0).u32(0).u32(0).u32(1).out;
    struct Case {
        const char* name;
        const GCommand* command;
        std::string record;
        std::uint32_t size; // after the command part
    };
    // The character set is stored as a 32-bit two's complement word, so -2 is expected as
    // 0xFFFFFFFE. A missing font takes a 6-byte nil reference, which gives 4 + 6 + 4 = 14 for the
    // first case.
    const Case cases[] = {
        {"without a font", bare.get(),
         LeBytes{}.object(806, LeBytes{}.objectPart(0, 4).u32(1).nil().u32(1).nil().u32(7).out).out, 14},
        {"with a bitmap font", withFont.get(),
         LeBytes{}
             .object(
                 806,
                 LeBytes{}.objectPart(0, 5).u32(1).nil().u32(1).object(857, fontBody).u32(0xFFFFFFFEu).out, 1)
             .out,
         8 + 12 + 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = drvtest::storeRecord(c.command);
        EXPECT_TRUE(drvtest::sameBytes(drvtest::toBytes(c.record), drvtest::toBytes(bytes)));
        // The fixed terms are the object part (12), the command version (4) and the nil state (6).
        // The bare face comes to 22 + 14 = 36 and the one with a font to 22 + 52 = 74. The record
        // header of the face itself is not counted here.
        EXPECT_EQ(c.command->binaryStoreSize(), 12u + 4u + 6u + c.size);
        EXPECT_EQ(bytes.size(), c.command->recursiveStoreSize());

        bool ok = false;
        std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, RWStreamFormat::binary, &ok));
        ASSERT_TRUE(ok);
        auto* face = dynamic_cast<GDownloadFace*>(back.get());
        ASSERT_NE(face, nullptr);
        const auto* original = static_cast<const GDownloadFace*>(c.command);
        EXPECT_EQ(face->characterSet(), original->characterSet());
        // Only the presence of a font is compared, since the restored face holds a new font
        // object. The second store below covers the contents.
        EXPECT_EQ(face->font() != nullptr, original->font() != nullptr);
        if (face->font()) {
            EXPECT_EQ(face->font()->isA(), 857);
        }
        EXPECT_EQ(drvtest::storeRecord(face), bytes) << "stored again, byte for byte";
    }
}

TEST(DownloadFace, RefusedVersionKeepsTheFace)
{
    // This is the record of a bare face with the second version word, the face's own, set to 2.
    // Restoring stops at that word, so the 7 behind it is not taken over and the character set
    // stays 0, yet an object is still returned.
    const std::string record =
        LeBytes{}.object(806, LeBytes{}.objectPart(0, 1).u32(1).nil().u32(2).nil().u32(7).out).out;
    bool ok = false;
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(record, RWStreamFormat::binary, &ok));
    auto* face = dynamic_cast<GDownloadFace*>(back.get());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->characterSet(), 0);
    EXPECT_EQ(face->font(), nullptr);
}

// Stored or kept, the font prepares codes 32 to 255 for the kind a back-end
// will download: bitmap glyphs only for a font that can download nothing
// else.
TEST(DownloadFace, PreparesTheKindItsFontDownloads)
{
    // Both numbers are bit masks of download kinds. A font answering 3 offers both kinds and must
    // be asked for 2 alone; bit 1 is asked for only when it is the sole bit set.
    struct Case {
        const char* name;
        std::uint16_t downloadKinds;
        std::uint16_t prepared;
    };
    const Case cases[] = {
        {"bitmap font", 1, 1},
        {"TrueType font", 3, 2},
        {"TrueType data only", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The raw pointer stays usable through the loop body because the face's GFont handle keeps
        // the implementation alive until the face goes.
        auto* imp = new KindsFontImp(c.downloadKinds);
        GCommandRef face(new GDownloadFace(new GFont(imp, nullptr), 12));
        face->ownData();
        (void)drvtest::storeRecord(face.get());
        using Prepared = std::vector<std::pair<std::uint16_t, std::int32_t>>;
        // Two equal entries are expected, the first from ownData and the second from storing. Both
        // pass on the face's character set, 12.
        EXPECT_EQ(imp->prepared, (Prepared{{c.prepared, 12}, {c.prepared, 12}}));
    }
    GDownloadFace empty;
    empty.ownData(); // no font: nothing to prepare
}

TEST(DownloadFace, FaceNameKeepsAtMost128Characters)
{
    GDownloadFace face;
    // The extra element leaves room for the terminator after a name of full length.
    char buffer[GDownloadFace::faceNameLength + 1];
    // Filling the buffer first makes a missing terminator or an untouched buffer show up, as the
    // text would then run on in 'z'.
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(face.faceName(buffer), 1);
    EXPECT_STREQ(buffer, "");

    // The name has 200 characters and changes letter exactly at the limit, so a single 'b' in the
    // result would mean one character too many was kept. Cutting it short still counts as success
    // and returns 1.
    const std::string longName = std::string(128, 'a') + std::string(72, 'b');
    EXPECT_EQ(face.setFaceName(longName.c_str()), 1);
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(face.faceName(buffer), 1);
    EXPECT_EQ(std::string(buffer), std::string(128, 'a'));
    EXPECT_EQ(buffer[128], '\0');

    EXPECT_EQ(face.setFaceName("Courier"), 1);
    EXPECT_EQ(face.setShortValue(-3), 1);
    // The value does not fit in 16 bits, so it would come back changed if it passed through a
    // short.
    EXPECT_EQ(face.setLongValue(70000), 1);
    GDownloadFace copy(face);
    EXPECT_EQ(copy.faceName(buffer), 1);
    EXPECT_STREQ(buffer, "Courier");
    EXPECT_EQ(copy.shortValue(), -3);
    EXPECT_EQ(copy.longValue(), 70000);
    // A null name clears the stored one. The copy still holds "Courier", so the two faces differ
    // in name when they are compared at the end.
    EXPECT_EQ(face.setFaceName(nullptr), 1);
    EXPECT_EQ(face.faceName(buffer), 1);
    EXPECT_STREQ(buffer, "");
    // A null buffer is the one case here that returns 0.
    EXPECT_EQ(face.faceName(nullptr), 0);
    EXPECT_EQ(face.equalTo(&copy), 1) << "name and values take no part";
}

// Copies hold handles of their own on the same implementation.
TEST(DownloadFace, CopiesOwnTheirFonts)
{
    // The implementation counts its handles, and the test follows that count: 1 for the face, 2
    // with the copy, 3 with the assigned face, then down again. It may be read to the end because
    // the assigned face still holds a handle.
    auto* imp = new KindsFontImp(1);
    auto face = std::make_unique<GDownloadFace>(new GFont(imp, nullptr), 3);
    GDownloadFace copy(*face);
    ASSERT_NE(copy.font(), nullptr);
    EXPECT_NE(copy.font(), face->font());
    EXPECT_EQ(copy.font()->implementation(), imp);
    EXPECT_EQ(imp->shareCount(), 2);
    GDownloadFace assigned;
    assigned = copy;
    EXPECT_EQ(imp->shareCount(), 3);
    face.reset();
    EXPECT_EQ(imp->shareCount(), 2);
    // Setting the font a face already has must not release it first, or the face would be left
    // with a deleted font. The count of 1 after the next call shows that only the null font
    // dropped the copy's handle.
    EXPECT_EQ(copy.setFont(copy.font()), copy.font()) << "its own font is kept, not deleted";
    EXPECT_EQ(copy.setFont(nullptr), nullptr);
    EXPECT_EQ(imp->shareCount(), 1);
    EXPECT_EQ(assigned.equalTo(&copy), 0) << "a font on one side only";
}

TEST(DownloadFace, EncodingTable)
{
    using Ranges = std::vector<std::pair<int, int>>;
    // A kind of 0 means the encoding is not in the table, 1 that it has no lead bytes, and 2 that
    // bytes inside the listed inclusive ranges start a two-byte code.
    struct Row {
        std::int32_t encoding;
        std::int32_t kind;
        Ranges leadBytes;
    };
    // The rows at the end probe the gaps: 0 and 24 lie just outside the used numbers, 2 and 15
    // between 1 and 16, and -17 checks that the sign is not dropped.
    const Row rows[] = {
        {1, 1, {}},
        {16, 1, {}},
        {17, 2, {{0x81, 0x9F}, {0xE0, 0xFC}}},
        {18, 2, {{0xA1, 0xFE}}},
        {19, 2, {{0x81, 0xFE}}},
        {20, 2, {{0xA1, 0xFE}}},
        {21, 2, {{0x81, 0xFE}}},
        {22, 2, {{0x84, 0xF9}}},
        {23, 2, {{0x81, 0xFE}}},
        {0, 0, {}},
        {2, 0, {}},
        {15, 0, {}},
        {24, 0, {}},
        {-17, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.encoding);
        EXPECT_EQ(GDownloadFace::codeKind(row.encoding), row.kind);
        EXPECT_EQ(GCodeTable::codeKind(row.encoding), row.kind) << "one table for text and faces";
        // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the
        // loop.
        for (int byte = 0; byte < 256; ++byte) {
            int lead = 0;
            // For encoding 17, byte 0x9F falls in the first range and gives 1, 0xA0 falls between
            // the two and gives 0, and 0xE0 gives 1 again.
            for (const auto& [first, last] : row.leadBytes)
                lead |= byte >= first && byte <= last ? 1 : 0;
            ASSERT_EQ(GDownloadFace::isLeadByte(row.encoding, static_cast<std::uint8_t>(byte)), lead) << byte;
            ASSERT_EQ(GCodeTable::isLeadByte(row.encoding, static_cast<std::uint8_t>(byte)), lead) << byte;
        }
    }
}

// A face compares its character set and font only; a header command also
// its key and state.
TEST(DownloadCommands, Equality)
{
    auto* imp = new KindsFontImp(1);
    auto* equalImp = new KindsFontImp(1);
    // Each call wraps the implementation in a new GFont, so faces built from the same one share it
    // through separate handles. A null implementation makes a face without a font.
    auto face = [&](GFontImp* i, std::int32_t set, std::uint32_t key, GObject* state) {
        auto* f = new GDownloadFace(i ? new GFont(i, nullptr) : nullptr, set);
        f->setKey(key);
        f->setState(state);
        return GCommandRef(f);
    };
    GCommandRef base = face(imp, 4, 1, nullptr);
    GCommandRef header = GCommandRef(new GDownloadHeaderCommand(19, 1));
    struct Case {
        const char* name;
        GCommandRef left;
        GCommandRef right;
        int equal;
    };
    const Case cases[] = {
        {"faces: other key and state, same font", base, face(imp, 4, 2, stateWith(0, 1, 500)), 1},
        {"faces: equal fonts on two implementations", base, face(equalImp, 4, 1, nullptr), 1},
        {"faces: other character set", base, face(imp, 5, 1, nullptr), 0},
        {"faces: a font on one side only", base, face(nullptr, 4, 1, nullptr), 0},
        {"faces: no font on either side", face(nullptr, 4, 1, nullptr), face(nullptr, 4, 9, nullptr), 1},
        {"headers: same id and key", header, GCommandRef(new GDownloadHeaderCommand(19, 1)), 1},
        {"headers: other key", header, GCommandRef(new GDownloadHeaderCommand(19, 2)), 0},
        {"headers: other id", header, GCommandRef(new GDownloadHeaderCommand(18, 1)), 0},
        {"headers: a state on one side", header,
         [] {
             GCommandRef h(new GDownloadHeaderCommand(19, 1));
             h->setState(stateWith(0, 1, 500));
             return h;
         }(),
         0},
        {"a face and a header", base, header, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both directions are checked, since equality has to be symmetric even between a face and
        // a header.
        EXPECT_EQ(c.left->equalTo(c.right.get()), c.equal);
        EXPECT_EQ(c.right->equalTo(c.left.get()), c.equal);
    }
    GDownloadHeaderCommand copy(*static_cast<GDownloadHeaderCommand*>(header.get()));
    EXPECT_EQ(copy.headerId(), 19);
    EXPECT_EQ(copy.key(), 0u) << "a copy is a new command";
}
