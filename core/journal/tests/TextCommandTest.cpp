// The text commands: how the main constructor keeps codes and advances per
// encoding, justification, the position constructors, user-defined
// characters, code lists, glyph preparation and the stored forms.

#include "GBitmapFont.h"
#include "GFont.h"
#include "GFontImp.h"
#include "GPathGraphic.h"
#include "GTextEscapements.h"
#include "GTextGraphic.h"
#include "GTextJustification.h"
#include "GTextString.h"
#include "GTextStringGraphic.h"
#include "GoldenBytes.h"
#include "JournalGraphics.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A font implementation with fixed widths (4 for the break character, a
// space, 6 for every other code) that records the glyph kinds it is asked
// to prepare.
class RunFontImp : public GFontImp {
public:
    // `kinds` is what downloadKinds reports, and the tests expect a run to ask prepareText for
    // that same kind.
    explicit RunFontImp(std::uint16_t kinds, float angle = 0.0f) : kinds_(kinds), angle_(angle) {}

    std::uint16_t downloadKinds() const override { return kinds_; }
    // The justification test relies on this being the space: the code equal to it takes the break
    // step, every other code the ordinary step.
    std::uint16_t breakChar() const override { return 0x20; }
    GAngle& escapementAngle(GAngle& out) const override { return out = GAngle(angle_); }
    // A run built without advances takes its advances from here, so the codes 0x41 0x20 0x42 come
    // out as 6, 4, 6. The loop asks for each code, not each byte, so a double-byte pair gets one
    // width.
    std::int32_t widthsForText(const GTextString& text, Widths& widths) override
    {
        for (std::uint32_t i = 0; i < text.length(); ++i)
            widths.set(i, text.codeAt(i) == 0x20 ? std::int16_t{4} : std::int16_t{6});
        return 1;
    }
    // Nothing is rendered. Each call leaves one line such as "3 codes, kinds N", so a test can
    // check both what was asked for and, from the number of lines, how often.
    std::int32_t prepareText(const GTextString& text, std::uint16_t kinds) override
    {
        prepared.push_back(std::to_string(text.length()) + " codes, kinds " + std::to_string(kinds));
        return 1;
    }

    std::vector<std::string> prepared;

private:
    std::uint16_t kinds_;
    float angle_;
};

// Keeps a direct pointer to the implementation beside the font that uses it, so a test can read
// `prepared` after the font has gone to a command. `imp` is not owned here: read it only while the
// command's font still uses that implementation.
struct RunFont {
    RunFontImp* imp;
    GFont* font; // adopted by the command it is given to
};

RunFont runFont(std::uint16_t kinds = GFontImp::trueTypeData, float angle = 0.0f)
{
    auto* imp = new RunFontImp(kinds, angle);
    return {imp, new GFont(imp, nullptr)};
}

// codeAt widens to 16 bits whatever the code size, so strings stored as bytes and as words compare
// against the same kind of list.
std::vector<std::uint16_t> codesOf(const GTextString& text)
{
    std::vector<std::uint16_t> out;
    for (std::uint32_t i = 0; i < text.length(); ++i)
        out.push_back(text.codeAt(i));
    return out;
}

std::vector<std::int16_t> xAdvancesOf(const GTextEscapements& e)
{
    std::vector<std::int16_t> out;
    for (std::uint32_t i = 0; i < e.count(); ++i)
        out.push_back(e.xAt(i));
    return out;
}

} // namespace

// What the main constructor keeps: code size, codes, advances, and whether
// it still reads the caller's arrays.
TEST(TextStringCommand, MainConstructorPerEncoding)
{
    // Each case fills either `bytes` or `wide`, and an empty `wide` selects `bytes`. The two flags
    // tell whether the run must still point into the caller's codes and advances, which holds only
    // where it could use them unchanged.
    struct Case {
        const char* name;
        std::int32_t encoding;
        std::vector<std::uint8_t> bytes;    // input of the 8-bit and multi-byte kinds
        std::vector<std::uint16_t> wide;    // input of the 16-bit kind
        std::vector<std::int16_t> advances; // empty: none given
        std::int32_t codeSize;
        std::vector<std::uint16_t> codes;
        // One entry per resulting code, not per input byte. The advances of a pair are added: 5
        // and 6 for 0x82 0xA0 become 11.
        std::vector<std::int16_t> expectedAdvances;
        bool borrowsCodes;
        bool borrowsAdvances;
    };
    // A pair forces new arrays, since 0x82 0xA0 0x41 becomes the two words 0x82A0 and 0x41. A
    // final 0x82 has no trail byte, so the codes stay bytes and both arrays stay borrowed. In the
    // 16-bit cases the largest code decides: with 0xFF the words are narrowed into a new byte
    // array, with 0x100 they are kept as they are.
    const Case cases[] = {
        {"Shift-JIS pair and single byte",
         17,
         {0x82, 0xA0, 0x41},
         {},
         {5, 6, 7},
         2,
         {0x82A0, 0x41},
         {11, 7},
         false,
         false},
        {"lead byte in the last position stands alone",
         17,
         {0x41, 0x82},
         {},
         {5, 6},
         1,
         {0x41, 0x82},
         {5, 6},
         true,
         true},
        {"multi-byte string without lead bytes keeps the bytes",
         17,
         {0x41, 0x42},
         {},
         {},
         1,
         {0x41, 0x42},
         {6, 6},
         true,
         false},
        {"encoding 18 pair", 18, {0xA1, 0xA2, 0x20}, {}, {}, 2, {0xA1A2, 0x20}, {6, 4}, false, false},
        {"16-bit codes that fit in a byte become bytes",
         1,
         {},
         {0x41, 0xFF},
         {3, 4},
         1,
         {0x41, 0xFF},
         {3, 4},
         false,
         true},
        {"a code of 256 keeps 16-bit codes, borrowed",
         16,
         {},
         {0x41, 0x100},
         {},
         2,
         {0x41, 0x100},
         {6, 6},
         true,
         false},
        {"8-bit encoding", 3, {0x41, 0x20, 0x42}, {}, {}, 1, {0x41, 0x20, 0x42}, {6, 4, 6}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These copies are declared before the run and so outlive it, which the borrowing cases
        // need.
        std::vector<std::uint8_t> bytes = c.bytes;
        std::vector<std::uint16_t> wide = c.wide;
        std::vector<std::int16_t> advances = c.advances;
        const void* input = wide.empty() ? static_cast<const void*>(bytes.data()) : wide.data();
        // The length counts input elements: bytes for the 8-bit and multi-byte kinds, words for
        // the 16-bit kind. It may exceed the number of codes kept, as 3 bytes give 2 codes in the
        // first case.
        const auto n = static_cast<std::uint16_t>(wide.empty() ? bytes.size() : wide.size());
        GTextStringGraphic run(runFont().font, c.encoding, input,
                               advances.empty() ? nullptr : advances.data(), n, GPoint(7, 8), nullptr,
                               nullptr);
        ASSERT_NE(run.text(), nullptr);
        EXPECT_EQ(run.text()->codeSize(), c.codeSize);
        EXPECT_EQ(run.text()->encoding(), c.encoding);
        EXPECT_EQ(codesOf(*run.text()), c.codes);
        // Borrowing shows as pointer identity. Equal contents would not tell a borrowed array from
        // a copy.
        EXPECT_EQ(run.text()->data() == input, c.borrowsCodes);
        ASSERT_NE(run.escapements(), nullptr);
        EXPECT_EQ(xAdvancesOf(*run.escapements()), c.expectedAdvances);
        // An empty vector's data() may be null, so the second condition keeps a null match from
        // counting as borrowed.
        EXPECT_EQ(run.escapements()->xArray() == advances.data() && !advances.empty(), c.borrowsAdvances);
        // The run's advance is the sum of the final advances, after pairs are joined: 11 + 7 = 18
        // in the first case.
        std::uint16_t total = 0;
        for (std::int16_t a : c.expectedAdvances)
            total = static_cast<std::uint16_t>(total + a);
        EXPECT_EQ(run.advance(), total);
        EXPECT_EQ(run.startPoint(), GPoint(7, 8));
    }
}

TEST(TextStringCommand, JustificationStepsBreakAndOrdinaryCharacters)
{
    // Ordinary characters get 1 each (three steps), the break character 5.
    GTextJustification justification(GJustificationStep{1, 1, 0, 3, 0}, GJustificationStep{5, 1, 0, 1, 0}, 0,
                                     0);
    // Guards the setup: without extra space the run would keep the advances as given and the sums
    // below would not apply.
    ASSERT_EQ(justification.hasExtraSpace(), 1);
    const std::uint8_t codes[] = {'a', ' ', 'b', 'c'};
    std::vector<std::int16_t> advances{10, 10, 10, 10};
    GTextStringGraphic run(runFont().font, 3, codes, advances.data(), 4, GPoint(), &justification, nullptr);
    // The letters a, b and c use up the three ordinary steps, 10 + 1 = 11 each, and the space gets
    // 10 + 5 = 15. Together they make the 48 checked next.
    EXPECT_EQ(xAdvancesOf(*run.escapements()), (std::vector<std::int16_t>{11, 15, 11, 11}));
    EXPECT_EQ(run.advance(), 48);
    EXPECT_EQ(advances, (std::vector<std::int16_t>{10, 10, 10, 10})) << "the caller's array is copied first";

    // Without extra space the advances stay borrowed and unchanged.
    GTextJustification none;
    GTextStringGraphic plain(runFont().font, 3, codes, advances.data(), 4, GPoint(), &none, nullptr);
    EXPECT_EQ(plain.escapements()->xArray(), advances.data());
    EXPECT_EQ(plain.advance(), 40);
}

TEST(TextStringCommand, PositionConstructors)
{
    // `hasX` and `hasY` say whether the run keeps an array for that axis at all. An axis along
    // which no position changes has none.
    struct Case {
        const char* name;
        std::vector<GPoint> positions;
        bool hasX, hasY;
        std::vector<std::int16_t> x, y;
    };
    // An advance is the distance to the next position, and the last character gets 0 because
    // nothing follows it. For x at 0, 10, 25 that gives 10, 15, 0, while y stays at 5 and needs no
    // array. A single position has no next one, so neither array exists.
    const Case cases[] = {
        {"one horizontal line", {{0, 5}, {10, 5}, {25, 5}}, true, false, {10, 15, 0}, {}},
        {"a column", {{3, 0}, {3, -12}}, false, true, {}, {-12, 0}},
        {"diagonal", {{0, 0}, {4, 4}}, true, true, {4, 0}, {4, 0}},
        {"one character", {{9, 9}}, false, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* codes = new std::uint16_t[c.positions.size()](); // the run takes it over
        // The 1 after the codes hands the array to the run, which the ownsData check below
        // confirms. The test must not delete it.
        GTextStringGraphic run(nullptr, codes, 1, 16, c.positions.data(),
                               static_cast<std::uint16_t>(c.positions.size()), nullptr);
        EXPECT_EQ(run.startPoint(), c.positions[0]);
        // This constructor leaves the total advance at 0, even where the single advances are set.
        EXPECT_EQ(run.advance(), 0);
        EXPECT_EQ(run.text()->codeSize(), 2);
        EXPECT_EQ(run.text()->words()->ownsData(), 1);
        const GTextEscapements& e = *run.escapements();
        EXPECT_EQ(e.xArray() != nullptr, c.hasX);
        EXPECT_EQ(e.yArray() != nullptr, c.hasY);
        // Only the listed values are compared. For an axis without an array the list is empty and
        // the loop does nothing.
        for (std::size_t i = 0; i < c.x.size(); ++i)
            EXPECT_EQ(e.xAt(static_cast<std::uint32_t>(i)), c.x[i]);
        for (std::size_t i = 0; i < c.y.size(); ++i)
            EXPECT_EQ(e.yAt(static_cast<std::uint32_t>(i)), c.y[i]);
    }

    // From a holder: the codes stay borrowed, and no more positions are read
    // than the holder has.
    std::vector<GPoint> positions{{0, 0}, {8, 0}};
    std::uint16_t codes[] = {0x41, 0x42, 0x43};
    // Three codes are passed but the holder has two positions, so the run is cut to two
    // characters. The 0 leaves `codes` with the test, and the first advance is 8 - 0 = 8.
    GTextStringGraphic held(nullptr, codes, 0, 16, *journaltest::borrowing(positions), 3, nullptr);
    EXPECT_EQ(held.text()->length(), 2);
    EXPECT_EQ(held.text()->data(), codes);
    EXPECT_EQ(held.escapements()->xAt(0), 8);
}

TEST(TextStringCommand, UserDefinedCharactersAndCodeLists)
{
    struct Case {
        const char* name;
        std::int32_t encoding;
        std::uint16_t code;
        std::int32_t expected;
    };
    // Several cases sit on either side of a limit: 0xEDE7 counts and 0xEDE8 does not, and for
    // encoding 19 the trail byte 0x40 counts after lead 0xA1 while 0x7F does not.
    const Case cases[] = {
        {"Unicode private area, last code", 16, 0xEDE7, 1},
        {"Unicode just past it", 16, 0xEDE8, 0},
        {"encoding 17", 17, 0xF040, 1},
        {"encoding 18, third range", 18, 0xF8A1, 1},
        {"encoding 19, low lead, low trail", 19, 0xA140, 1},
        {"encoding 19, low lead, trail 0x7F", 19, 0xA17F, 0},
        {"encoding 19, high lead", 19, 0xF8FE, 1},
        {"encoding 21", 21, 0xC9A0, 0},
        {"encoding 23", 23, 0x8E40, 1},
        {"encoding without an area", 20, 0xF040, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The code under test comes second, so the search has to go past the first character. The
        // cases expecting 0 also show that 0x0100 alone does not count under their encodings.
        std::uint16_t codes[] = {0x0100, c.code};
        const GPoint positions[] = {{0, 0}, {1, 0}};
        GTextStringGraphic run(nullptr, codes, 0, c.encoding, positions, 2, nullptr);
        EXPECT_EQ(run.hasUserDefinedCharacters(), c.expected);
    }
    // The same two bytes as 0xEDE7 above, but encoding 3 reads them as two separate one-byte
    // codes, so no user-defined character is found.
    const std::uint8_t bytes[] = {0xED, 0xE7};
    GTextStringGraphic eightBit(nullptr, 3, bytes, nullptr, 2, GPoint(), nullptr, nullptr);
    EXPECT_EQ(eightBit.hasUserDefinedCharacters(), 0);

    const std::uint8_t text[] = {'b', 'y'};
    GTextStringGraphic run(nullptr, 3, text, nullptr, 2, GPoint(), nullptr, nullptr);
    // A code list starts with its count, here 3, followed by the codes. The run holds b and y, so
    // y is the match. A count of 0 and a null list both give 0.
    const std::uint16_t hit[] = {3, 'a', 'y', 'z'};
    const std::uint16_t miss[] = {3, 'a', 'c', 'x'};
    const std::uint16_t empty[] = {0};
    EXPECT_EQ(run.containsAnyCode(hit), 1);
    EXPECT_EQ(run.containsAnyCode(miss), 0);
    EXPECT_EQ(run.containsAnyCode(empty), 0);
    EXPECT_EQ(run.containsAnyCode(nullptr), 0);
}

// ownData prepares the run's glyphs (bitmap glyphs for a font that
// downloads bitmaps, TrueType data otherwise) and ends the borrowing;
// saving prepares them only where ownData did not with the font's present
// implementation.
TEST(TextStringCommand, OwnDataPreparesGlyphsAndEndsBorrowing)
{
    for (std::uint16_t kinds : {GFontImp::bitmapGlyphs, GFontImp::trueTypeData}) {
        SCOPED_TRACE(kinds);
        // Held on the heap so that they can be freed while the run is still alive.
        auto codes = std::make_unique<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{'a', ' ', 'b'});
        auto advances = std::make_unique<std::vector<std::int16_t>>(std::vector<std::int16_t>{7, 3, 7});
        RunFont font = runFont(kinds);
        GTextStringGraphic run(font.font, 3, codes->data(), advances->data(), 3, GPoint(), nullptr, nullptr);
        run.ownData();
        const std::string expected = "3 codes, kinds " + std::to_string(kinds);
        // One call for the whole run, with exactly the kind the font downloads.
        EXPECT_EQ(font.imp->prepared, std::vector<std::string>{expected});
        codes.reset(); // any read of the caller's arrays now shows under ASan
        advances.reset();
        EXPECT_EQ(codesOf(*run.text()), (std::vector<std::uint16_t>{'a', ' ', 'b'}));
        EXPECT_EQ(xAdvancesOf(*run.escapements()), (std::vector<std::int16_t>{7, 3, 7}));

        (void)drvtest::storeRecord(&run);
        EXPECT_EQ(font.imp->prepared.size(), 1u) << "prepared already";

        auto* imp = new RunFontImp(kinds);
        // The font object stays the same and only its implementation changes. That must be enough
        // to make the next save prepare the glyphs again, so remembering the font alone would not
        // do.
        run.font()->setImplementation(imp);
        (void)drvtest::storeRecord(&run);
        EXPECT_EQ(imp->prepared, std::vector<std::string>{expected}) << "the font's new implementation";
        RunFont other = runFont(kinds);
        // Replaces the font as a whole. From here on the test reads only the new font's `imp`, as
        // the earlier ones are no longer in use by the run.
        run.setFont(other.font);
        (void)drvtest::storeRecord(&run);
        EXPECT_EQ(other.imp->prepared, std::vector<std::string>{expected}) << "a new font";
        const std::uint8_t more[] = {'c', 'd'};
        RunFont fresh = runFont(kinds);
        // ownData is not called on this run, so nothing marks its glyphs as prepared. Two saves
        // therefore leave two entries.
        GTextStringGraphic unowned(fresh.font, 3, more, nullptr, 2, GPoint(), nullptr, nullptr);
        (void)drvtest::storeRecord(&unowned);
        (void)drvtest::storeRecord(&unowned);
        EXPECT_EQ(fresh.imp->prepared.size(), 2u) << "a run that borrows its codes prepares at every save";
    }
}

TEST(TextStringCommand, CopiesEqualityAndRefusedVersion)
{
    const std::uint8_t codes[] = {'h', 'i'};
    RunFont font = runFont();
    GTextStringGraphic run(font.font, 3, codes, nullptr, 2, GPoint(1, 2), nullptr,
                           journaltest::bundleWithCap(1));
    GTextStringGraphic copy(run);
    // A copy gets a font object and a text of its own, but the two fonts share one implementation
    // and both runs share one state. Changing the state through one run thus shows in the other.
    EXPECT_NE(copy.font(), run.font());
    EXPECT_EQ(copy.font()->implementation(), run.font()->implementation());
    EXPECT_NE(copy.text(), run.text());
    EXPECT_EQ(copy.state(), run.state());
    EXPECT_EQ(copy.equalTo(&run), 1);

    GTextStringGraphic moved(nullptr, 3, codes, nullptr, 2, GPoint(1, 3), nullptr,
                             journaltest::bundleWithCap(1));
    // Gives this run an equal font, so that the font cannot be the reason for the inequality. The
    // copy is adopted by the run.
    moved.setFont(static_cast<GFont*>(run.font()->copy()));
    EXPECT_EQ(moved.equalTo(&run), 0) << "start points differ";

    GTextStringGraphic assigned;
    assigned = run;
    // Self-assignment must keep the contents. An assignment that released its members before
    // copying them would fail the comparison below.
    assigned = *&assigned;
    EXPECT_EQ(assigned.equalTo(&run), 1);

    // Version 2 of the run's own part: restored without font, text or escapements.
    GTextStringGraphic stored(nullptr, 3, codes, nullptr, 2, GPoint(), nullptr, nullptr);
    stored.setSerial(1);
    std::string bytes = drvtest::storeRecord(&stored);
    // Offset 38, the low byte of the run's version word. The check that it holds 1 comes before
    // the patch, so a changed record layout fails there instead of corrupting some other field.
    const std::size_t runVersionAt = 12 + 12 + 4 + 6 + 4;
    ASSERT_EQ(bytes[runVersionAt], 1);
    bytes[runVersionAt] = 2;
    bool ok = false;
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, RWStreamFormat::binary, &ok));
    // An unknown version is not a stream error: the restore succeeds and still yields a run, only
    // with these three members null.
    EXPECT_TRUE(ok);
    auto* restored = dynamic_cast<GTextStringGraphic*>(back.get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->font(), nullptr);
    EXPECT_EQ(restored->text(), nullptr);
    EXPECT_EQ(restored->escapements(), nullptr);
}

TEST(TextCommand, GroupsRunsAndAcceptsAnyVersionWord)
{
    const std::uint8_t codes[] = {'o', 'k'};
    GTextGraphic group(journaltest::bundleWithCap(1), 3);
    group.append(new GTextStringGraphic(nullptr, 3, codes, nullptr, 2, GPoint(), nullptr, nullptr));
    group.ownData();
    group.setSerial(1);
    std::string bytes = drvtest::storeRecord(&group);
    // recursiveStoreSize must predict the record's length exactly, the nested run included.
    ASSERT_EQ(bytes.size(), group.recursiveStoreSize());
    // The word is four bytes with the low byte first, so the byte at size - 4 turns version 1 into
    // 2.
    bytes[bytes.size() - 4] = 2; // the text command's own version word, last in the record
    bool ok = false;
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, RWStreamFormat::binary, &ok));
    EXPECT_TRUE(ok);
    auto* restored = dynamic_cast<GTextGraphic*>(back.get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->entries(), 1);
    // Unlike the single run above, the group comes back complete whatever this word says.
    EXPECT_EQ(restored->equalTo(&group), 1);

    // A path of text alone has no box.
    GPathGraphic path;
    // The path adopts what is appended, and `group` lives on the stack, so it is given a copy.
    path.append(static_cast<GTextGraphic*>(group.copy()));
    // Starts non-zero, so the zeros expected below must come from the call.
    GRect box(1, 1, 1, 1);
    EXPECT_EQ(path.boundingBox(box), GRect(0, 0, 0, 0));
}

// The first two bytes form a pair under encoding 17, so the record holds the codes 0x82A0 and 0x41
// with advances 11 and 7.
TEST(TextStringCommand, GoldenRun)
{
    const std::uint8_t codes[] = {0x82, 0xA0, 'A'};
    const std::int16_t advances[] = {5, 6, 7};
    GTextStringGraphic run(new GBitmapFont, 17, codes, advances, 3, GPoint(100, -20), nullptr,
                           journaltest::bundleWithCap(1));
    run.ownData();
    // The run and its state each carry serials. Both are cleared before storing, so that the bytes
    // can be compared with a fixed file.
    run.clearSerials();
    run.state()->clearSerials();
    const std::string bytes = drvtest::storeRecord(&run);
    EXPECT_EQ(bytes.size(), run.recursiveStoreSize());
    // Catches a change of the stored layout even when writing and reading still agree with each
    // other, which the round trip below would let pass.
    EXPECT_TRUE(drvtest::matchesGoldenFile("core/journal/tests/golden/textrun.enc17.binary.bin",
                                           drvtest::toBytes(bytes)));
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<GTextStringGraphic*>(back.get())->equalTo(&run), 1);
}
