// Font-image files written by the installer's image class and read back
// through the core's mass-storage reader.

#include "GFontImageFile.h"

#include "GDeviceFontDescription.h"
#include "GDeviceFontList.h"
#include "GMassStorage.h"
#include "GoldenBytes.h"
#include "TestDriverInstance.h"
#include "TestPlatformFactory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <algorithm>
#include <vector>

namespace {

using drvtest::TestPlatformFactory;

// Reads four bytes, lowest first, so 00 00 01 00 gives 0x00010000. The top byte is widened to
// unsigned before its shift so that a value of 0x80 or more never lands in the sign bit of an int.
// Nothing checks the range: callers must know that at + 3 lies inside the vector.
std::uint32_t dwordAt(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// An entry record with `codes` (the installer's shape: kind 2).
std::vector<std::uint8_t> record(std::vector<std::uint16_t> codes, std::uint16_t weight = 400,
                                 std::uint8_t pitchAndFamily = 0x31, std::uint16_t height = 50)
{
    // The fixed part is 26 bytes and each code adds two, so {210, 207} makes a record of 30 bytes.
    // Bytes not set below stay zero.
    std::vector<std::uint8_t> r(26 + 2 * codes.size(), 0);
    // Low byte first: the default weight 400 is 0x190 and is stored as 0x90, 0x01.
    r[16] = static_cast<std::uint8_t>(weight);
    r[17] = static_cast<std::uint8_t>(weight >> 8);
    r[20] = pitchAndFamily;
    r[21] = 2;
    r[22] = static_cast<std::uint8_t>(height);
    // The count has to agree with the vector's length; the refusal test breaks this on purpose by
    // overwriting byte 24.
    r[24] = static_cast<std::uint8_t>(codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        r[26 + 2 * i] = static_cast<std::uint8_t>(codes[i]);
        r[27 + 2 * i] = static_cast<std::uint8_t>(codes[i] >> 8);
    }
    return r;
}

// Each test gets its own platform and printer. The platform is declared first, so it is built
// before the printer and destroyed after it.
class FontImageTest : public ::testing::Test {
protected:
    TestPlatformFactory platform;
    drvtest::TestDriverInstance printer;

    void SetUp() override
    {
        // Every location the tests use must be enabled before an image is opened on it. A failed
        // assertion here keeps the test body from running.
        for (std::int32_t location = 6; location <= 9; ++location)
            ASSERT_EQ(enableMassStorageDevice(&printer, location, 1), 1);
    }
    // A file that cannot be opened yields an empty vector rather than an error, so callers assert
    // a size before they index into the result.
    std::vector<std::uint8_t> bytesOf(const RWWString& path)
    {
        std::ifstream in(platform.hostPath(path), std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // The record buffer is gone when this returns, while the image is written later by
    // saveIfDirty. addFont's result is passed on so that tests can assert it.
    static bool add(GFontImageFile& image, const char16_t* face, const char16_t* selection,
                    std::vector<std::uint16_t> codes = {210, 207})
    {
        const auto r = record(std::move(codes));
        return image.addFont(RWWString(face), RWWString(selection), r.data(), r.size());
    }
    // The core's view of a location: its visible list and every entry.
    struct CoreView {
        std::vector<std::string> visible;
        std::vector<std::string> all;
        std::uint32_t version = 0;
    };
    // Opens the location through the core's reader, independently of GFontImageFile's own loading.
    // If the device does not open or gives no list, the view comes back empty with version 0,
    // which no test here expects of a written image, since the first write is revision 1.
    CoreView coreView(std::int32_t location)
    {
        CoreView view;
        GMassStorageFontDevice device(location, &printer);
        std::uint32_t key = 0;
        if (!device.open(key))
            return view;
        // The caller owns the list that is built, hence the unique_ptr, which also covers the
        // early return.
        std::unique_ptr<GDeviceFontList> list(device.buildFontList());
        if (!list)
            return view;
        view.version = list->version();
        for (int i = 0; i < list->entries(); ++i) {
            GDeviceFontDescription d;
            list->descriptionAt(static_cast<std::uint32_t>(i), d);
            view.visible.push_back(d.faceName().data());
        }
        // The callback captures nothing, so it reaches the result through this static pointer. It
        // must be set again on every call, because each call fills a different view.
        static thread_local std::vector<std::string>* sink = nullptr;
        sink = &view.all;
        device.forEachFont([](const char* face, const char*, const std::uint8_t*, std::uint32_t) {
            sink->push_back(face);
            // With 1 as the answer the enumeration goes on to the next font; the five-font case
            // depends on seeing them all.
            return 1;
        }, 0);
        return view;
    }
};

// Writes images of three sizes and checks the head byte by byte before letting the core read them.
// The expected offsets are worked out from the table end and the string lengths, so a change of
// layout shows up here first.
TEST_F(FontImageTest, ZeroOneAndFiveFontsReadBackByTheCore)
{
    struct Case {
        int fonts;
        std::uint32_t h;
    };
    // The table starts at byte 32 with four bytes per font: five fonts end at 32 + 20 = 52. An
    // empty image still keeps one slot, so 0 and 1 font both give 36.
    for (const Case c : {Case{0, 36}, Case{1, 36}, Case{5, 52}}) {
        SCOPED_TRACE(c.fonts);
        // Each case takes a location of its own (6, 7 and 8), so no image is loaded from an
        // earlier case and every revision starts at 1.
        const std::int32_t location = c.fonts == 5 ? 8 : 6 + c.fonts;
        GFontImageFile image(location, &printer);
        image.setTitle(RWWString(u"Office"));
        std::vector<std::string> expected;
        for (int i = 0; i < c.fonts; ++i) {
            const std::u16string face = u"Face " + std::u16string(1, static_cast<char16_t>(u'A' + i));
            ASSERT_TRUE(add(image, face.c_str(), u"Sel"));
            // New fonts go to the front, so the expected list is built in reverse: after A and B
            // it reads B, A.
            expected.insert(expected.begin(), "Face " + std::string(1, static_cast<char>('A' + i)));
        }
        image.saveIfDirty();
        ASSERT_FALSE(image.writeFailed());
        EXPECT_FALSE(image.dirty());

        const auto bytes = bytesOf(image.imagePath());
        // Guards the dwordAt calls below, the furthest of which reads bytes 32 to 35.
        ASSERT_GE(bytes.size(), 36u);
        EXPECT_EQ(dwordAt(bytes, 8), 1u); // a new image's first revision
        EXPECT_EQ(dwordAt(bytes, 14), c.h);
        EXPECT_EQ(dwordAt(bytes, 24), 0x00010000u);
        EXPECT_EQ(dwordAt(bytes, 28), static_cast<std::uint32_t>(c.fonts));
        // Both strings carry a closing zero: 6 + 1 and 12 + 1. With a table end of 36 the entries
        // begin at 56.
        const std::uint32_t block = c.h + 7 + 13; // "Office", "QV Type Shop"
        EXPECT_EQ(dwordAt(bytes, 4), block);
        // The vendor string follows the title, so its offset is the table end plus the title's 7
        // bytes.
        EXPECT_EQ(dwordAt(bytes, 20), c.h + 7);
        EXPECT_EQ(std::string(bytes.end() - 3, bytes.end()), "QVD");
        if (c.fonts == 0) {
            // The three trailer bytes are not counted in the head size, so an empty image is 56 +
            // 3 = 59 bytes long.
            EXPECT_EQ(bytes.size(), block + 3u);
        }
        if (c.fonts >= 1) {
            // The first slot points at the first entry, which lies directly behind the head.
            EXPECT_EQ(dwordAt(bytes, 32), block);
        }

        // The stored value is the bare file name; the core finds the file.
        const RWWString stored = platform.printerString(&printer, gmassstorage::pathValueName(location), RWWString());
        EXPECT_EQ(stored.first(u'\\'), RW_NPOS);
        const CoreView view = coreView(location);
        EXPECT_EQ(view.visible, expected); // newest first
        EXPECT_EQ(view.all, expected);
        EXPECT_EQ(view.version, 1u);
    }
}

// Three writes across two image objects must give revisions 1, 2 and 3, which shows that the count
// is carried on from the file and not restarted on loading.
TEST_F(FontImageTest, RevisionsGrowWithEveryWriteAndListsSurviveReloads)
{
    {
        GFontImageFile image(7, &printer);
        ASSERT_TRUE(add(image, u"Alpha", u"\x1b(19U\x1b(s3T", {210, 207}));
        image.saveIfDirty();
        EXPECT_EQ(coreView(7).version, 1u);
    }
    GFontImageFile image(7, &printer);
    EXPECT_TRUE(image.contains(RWWString(u"Alpha")));
    EXPECT_FALSE(image.contains(RWWString(u"alpha"))); // exact names only
    EXPECT_EQ(image.title().str(), u"New Font DIMM");
    EXPECT_FALSE(image.dirty()); // loading is no change
    ASSERT_TRUE(add(image, u"Beta", u"Beta"));
    image.saveIfDirty();
    // A changed title alone makes the image dirty, so the second save is a real write and raises
    // the revision from 2 to 3.
    image.setTitle(RWWString(u"Twice"));
    image.saveIfDirty();
    const CoreView view = coreView(7);
    EXPECT_EQ(view.version, 3u);
    EXPECT_EQ(view.visible, (std::vector<std::string>{"Beta", "Alpha"}));

    GFontImageFile reread(7, &printer);
    ASSERT_EQ(reread.fonts().size(), 2u);
    EXPECT_EQ(reread.title().str(), u"Twice");
    // Alpha was added first and so comes last. The escape characters in its selection string must
    // survive two rewrites.
    EXPECT_EQ(reread.fonts().back().selectionString.str(), u"\x1b(19U\x1b(s3T");
    const auto expected = record({210, 207});
    // The first 16 bytes are left out because the stored record differs there from the one handed
    // in: its first dword, zero in the helper's record, now holds the length, 26 + 2 * 2 = 30.
    EXPECT_TRUE(std::equal(expected.begin() + 16, expected.end(), reread.fonts().back().record.begin() + 16));
    EXPECT_EQ(dwordAt(reread.fonts().back().record, 0), 30u);
}

// Compares the file before and after one font is disabled. Any byte that moves besides the two
// expected ones means that loading and saving do not round-trip.
TEST_F(FontImageTest, DisablingChangesOnlyTheDisabledBit)
{
    GFontImageFile image(6, &printer);
    ASSERT_TRUE(add(image, u"Kept", u"K"));
    ASSERT_TRUE(add(image, u"Hidden", u"H"));
    image.saveIfDirty();
    const auto before = bytesOf(image.imagePath());

    GFontImageFile again(6, &printer);
    // An unknown name is refused and must leave no trace in the byte comparison that follows.
    EXPECT_FALSE(again.setFontEnabled(RWWString(u"Missing"), 0));
    ASSERT_TRUE(again.setFontEnabled(RWWString(u"Hidden"), 0));
    again.saveIfDirty();
    const auto after = bytesOf(again.imagePath());
    // The loop indexes both vectors with one counter, so equal sizes are a precondition.
    ASSERT_EQ(before.size(), after.size());
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
            differing.push_back(i);
    // Hidden was added last, so it is the first entry and slot 0 at byte 32 gives its offset.
    const std::size_t hiddenEntry = dwordAt(after, 32);
    EXPECT_EQ(differing, (std::vector<std::size_t>{8, hiddenEntry + 21})); // revision and the bit
    // The kind byte was 2; disabling sets the top bit, 0x80, and keeps the rest, which gives 0x82.
    EXPECT_EQ(after[hiddenEntry + 21], 0x82);

    const CoreView view = coreView(6);
    // A disabled font drops out of the core's list but is still met when every entry is walked.
    EXPECT_EQ(view.visible, (std::vector<std::string>{"Kept"}));
    EXPECT_EQ(view.all, (std::vector<std::string>{"Hidden", "Kept"}));
    GFontImageFile third(6, &printer);
    ASSERT_EQ(third.fonts().size(), 2u);
    EXPECT_FALSE(third.fonts().front().enabled());
    ASSERT_TRUE(third.setFontEnabled(RWWString(u"Hidden"), 1));
    EXPECT_TRUE(third.fonts().front().enabled());
}

TEST_F(FontImageTest, GoldenOneFontImage)
{
    // The random numbers are scripted before the image exists, so the run cannot differ from the
    // golden file by chance.
    platform.scriptRandom({1, 2});
    GFontImageFile image(8, &printer);
    image.setTitle(RWWString(u"Golden"));
    ASSERT_TRUE(add(image, u"Univers 12pt", u"Univers", {210, 207}));
    image.saveIfDirty();
    const auto bytes = bytesOf(image.imagePath());
    EXPECT_TRUE(drvtest::matchesGoldenFile("uilib/tests/golden/one_font_image.qvd", bytes));
}

TEST_F(FontImageTest, ADisabledLocationStartsEmptyUnderANewName)
{
    GFontImageFile image(9, &printer);
    ASSERT_TRUE(add(image, u"Old", u"O"));
    image.saveIfDirty();
    // The path is taken before the location is disabled, since the fresh image below chooses
    // another one.
    const RWWString oldPath = image.imagePath();
    ASSERT_EQ(enableMassStorageDevice(&printer, 9, 0), 1);

    GFontImageFile fresh(9, &printer);
    EXPECT_FALSE(fresh.contains(RWWString(u"Old")));
    EXPECT_NE(fresh.imagePath().str(), oldPath.str());
    // The last 12 characters are "qvdim", two characters that are not checked, and "4.qvd" for
    // location 9.
    EXPECT_EQ(fresh.imagePath().view().substr(fresh.imagePath().length() - 12, 5), u"qvdim");
    EXPECT_EQ(fresh.imagePath().view().substr(fresh.imagePath().length() - 5), u"4.qvd");
    EXPECT_FALSE(bytesOf(oldPath).empty()); // the old file is left alone
}

TEST_F(FontImageTest, DamagedOrForeignFilesGiveAnEmptyDefaultImage)
{
    const std::string dir = platform.driverHostDirectory();
    struct Case {
        const char* name;
        std::string bytes;
        const char16_t* stored;
    };
    std::string bigHead(40, '\0');
    // The head size at byte 4 claims 200 bytes in a file of 40.
    bigHead[4] = static_cast<char>(200); // head size beyond the file
    const std::vector<Case> cases = {
        {"too short", std::string(35, '\0'), u"short.qvd"},
        {"head beyond the file", bigHead, u"big.qvd"},
        {"stored path outside the driver directory", std::string(36, '\0'), u"..\\outside.qvd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = gfontimage::narrow(RWWString(c.stored));
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the image is opened.
        std::ofstream(dir + "/" + (c.stored[0] == u'.' ? std::string("outside.qvd") : file), std::ios::binary)
            << c.bytes;
        platform.setPrinterString(&printer, gmassstorage::pathValueName(6), RWWString(c.stored));
        GFontImageFile image(6, &printer);
        EXPECT_TRUE(image.fonts().empty());
        EXPECT_EQ(image.vendor().str(), u"QV Type Shop");
        EXPECT_EQ(image.title().str(), u"New Font DIMM");
        // A default image has its title and vendor, yet its head size is only the bare 36 bytes;
        // in a written file the same field counts the strings too.
        EXPECT_EQ(dwordAt(image.imageHeader(), 4), 36u);
        EXPECT_EQ(dwordAt(image.imageHeader(), 24), 0x00010000u);
    }
    // A foreign path is never written: the image takes a fresh name.
    GFontImageFile image(6, &printer);
    ASSERT_TRUE(add(image, u"New", u"N"));
    image.saveIfDirty();
    EXPECT_FALSE(image.writeFailed());
    EXPECT_EQ(image.imagePath().view().substr(0, platform.driverDirectory().length()),
              platform.driverDirectory().view());
    EXPECT_EQ(coreView(6).visible, (std::vector<std::string>{"New"}));
}

// Each refused record differs from a good one in a single respect, so the assertion tells which
// check failed.
TEST_F(FontImageTest, AddFontRefusesBadRecordsAndDuplicates)
{
    GFontImageFile image(6, &printer);
    const auto good = record({5});
    auto none = record({5});
    none[24] = 0;
    // The size, 26 + 34 = 60, agrees with the count of 17, so only the count itself can be the
    // reason for refusal.
    auto seventeen = record(std::vector<std::uint16_t>(17, 5));
    const std::u16string longName(65535, u'x');
    EXPECT_FALSE(image.addFont(RWWString(u"Zero"), RWWString(u"s"), none.data(), none.size()));
    EXPECT_FALSE(image.addFont(RWWString(u"Seventeen"), RWWString(u"s"), seventeen.data(), seventeen.size()));
    // One code needs 28 bytes and only 27 are offered.
    EXPECT_FALSE(image.addFont(RWWString(u"Short"), RWWString(u"s"), good.data(), good.size() - 1));
    EXPECT_FALSE(image.addFont(RWWString(longName), RWWString(u"s"), good.data(), good.size()));
    EXPECT_FALSE(image.addFont(RWWString(u"Long"), RWWString(longName), good.data(), good.size()));
    // 65,534 characters is the longest face name accepted here; the full 65,535 was refused above.
    EXPECT_TRUE(image.addFont(RWWString(longName.substr(1)), RWWString(u"s"), good.data(), good.size()));
    EXPECT_TRUE(image.addFont(RWWString(u"One"), RWWString(u"s"), good.data(), good.size()));
    // The face name alone decides what a duplicate is; the different selection string does not
    // help.
    EXPECT_FALSE(image.addFont(RWWString(u"One"), RWWString(u"t"), good.data(), good.size()));
    EXPECT_EQ(image.fontCount(), 2u);
    EXPECT_TRUE(image.removeFont(RWWString(u"One")));
    EXPECT_FALSE(image.removeFont(RWWString(u"One")));
    EXPECT_EQ(image.fontCount(), 1u);
    image.saveIfDirty();
    ASSERT_FALSE(image.writeFailed());
    GFontImageFile reread(6, &printer);
    ASSERT_EQ(reread.fonts().size(), 1u);
    EXPECT_EQ(reread.fonts().front().faceName.length(), 65534u);

    // An overlong title is refused by write, not when it is set.
    image.setTitle(RWWString(longName));
    EXPECT_FALSE(image.write());
}

TEST_F(FontImageTest, AFailedWriteLeavesDiskAndValueAlone)
{
    const std::string dir = platform.driverHostDirectory();
    GFontImageFile image(6, &printer);
    ASSERT_TRUE(add(image, u"Lost", u"L"));
    // The chosen name's folder goes away: the file cannot be created.
    std::filesystem::rename(dir, dir + ".gone");
    image.saveIfDirty();
    // The folder has to be back before the checks below, which look into it.
    std::filesystem::rename(dir + ".gone", dir);
    EXPECT_TRUE(image.writeFailed());
    // The dirty mark is cleared even though nothing was saved, so callers must ask writeFailed to
    // learn the outcome.
    EXPECT_FALSE(image.dirty());
    EXPECT_TRUE(platform.printerString(&printer, gmassstorage::pathValueName(6), RWWString()).isNull());
    // No partly written file may remain either.
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

} // namespace
