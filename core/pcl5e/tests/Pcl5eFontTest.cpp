// The PCL 5e back-end's font bookkeeping and soft-font downloads: the code
// map, PCL font ids, unloading, symbol sets, classification, resident
// matches, and the bytes of bitmap and TrueType headers and characters.

#include "GDeviceFontDescription.h"
#include "GDeviceFontList.h"
#include "GDeviceFontListComposite.h"
#include "GPcl5eCodeMap.h"
#include "GPcl5eDownloadedFont.h"
#include "GPcl5eDownloadedFontList.h"
#include "GPcl5eDownloadedFontRef.h"
#include "GScaledFont.h"
#include "GTextString.h"
#include "GoldenBytes.h"
#include "Pcl5eChecker.h"
#include "Pcl5eFontTestFonts.h"
#include "Pcl5eTestJob.h"
#include "RWByteOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <thread>

using namespace pcl5etest;

namespace {

using rwbytes::be16;
using rwbytes::be32;

// Overload for the job output, which the tests hold as a string. The bytes are viewed as unsigned,
// since a negative char would spoil the combined value.
std::uint16_t be16(const std::string& s, std::size_t at)
{
    return rwbytes::be16({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}, at);
}

// Sum of the bytes from 64 to the end, modulo 256.
std::uint8_t tailSum(const std::vector<std::uint8_t>& h)
{
    // Needs at least 64 bytes. A header whose checksum is right gives 0, because the checksum byte
    // is part of the sum.
    return static_cast<std::uint8_t>(std::accumulate(h.begin() + 64, h.end(), 0u));
}

// The byte counts of every "ESC ( s # W" in order.
std::vector<int> blockCounts(const std::string& out)
{
    // Looks at every "ESC ( s" and keeps those whose digits are directly followed by W. A font
    // selection such as "ESC (s1p" starts the same way but is skipped, because its number ends in
    // another letter.
    std::vector<int> counts;
    for (std::size_t at = out.find(ESC + "(s"); at != std::string::npos; at = out.find(ESC + "(s", at + 1)) {
        std::size_t end = at + 3;
        while (end < out.size() && std::isdigit(static_cast<unsigned char>(out[end])))
            ++end;
        // The last condition demands at least one digit, as std::stoi throws on an empty string.
        if (end < out.size() && out[end] == 'W' && end > at + 3)
            counts.push_back(std::stoi(out.substr(at + 3, end - at - 3)));
    }
    return counts;
}

GTextString text16(const std::vector<std::uint16_t>& codes, std::int32_t encoding = 16)
{
    return GTextString(
        GArrayBuffer<std::uint16_t>::copyOf(codes.data(), static_cast<std::uint32_t>(codes.size())),
        static_cast<std::uint16_t>(codes.size()), encoding);
}

Backend withFontFormat()
{
    // With this capability the back-end builds TrueType headers in format 16 with 4-byte segment
    // sizes; without it in format 15 with 2-byte ones.
    return Backend().caps({0});
}

// Configuration member 414 with one list of the given printer fonts.
std::function<void(GConfiguration*)> deviceFonts(std::vector<GDeviceFontDescription> fonts)
{
    // The fonts are captured by value, because the function runs later, when the job sets up its
    // configuration and the caller's list is gone.
    return [fonts](GConfiguration* config) {
        auto* lists = new GDeviceFontListComposite;
        auto* list = new GDeviceFontList(1);
        for (const auto& d : fonts)
            list->add(d);
        lists->add(list);
        config->append(lists);
    };
}

// In the tests scalability 1 stands for a scalable font and 0 for one of fixed size, which then
// needs a height. Location 4 marks a font on mass storage. The weight is 400 for all of them,
// which the weight test relies on.
GDeviceFontDescription printerFont(const char* face, std::int32_t scalability, std::int32_t location = 0,
                                   std::int16_t height = 0)
{
    GSymbolSetVector sets;
    sets.append(16);
    sets.append(2);
    return GDeviceFontDescription(face, "#1B(s1p#HEIGHTv0s0b4148T", 16, sets, 400, 0, 0, 0, scalability,
                                  height, 0, location);
}

} // namespace

// ---- Code map -------------------------------------------------------------------

TEST(Pcl5eCodeMap, CodesOfTheMap)
{
    // The first code handed out is 4 above the start of the range, 132 or 0x8004. After clear()
    // the ranges start at 128 and 0x8000 themselves. Codes up to 127 would be returned unchanged,
    // so 128 is the smallest code that gets a new one.
    struct Case {
        const char* name;
        std::int32_t wide;
        bool cleared;
        std::uint16_t code, expected;
    } cases[] = {
        {"ASCII keeps its code", 1, false, 65, 65},   {"first wide code", 1, false, 0x20AC, 0x8004},
        {"first narrow code", 0, false, 0x20AC, 132}, {"wide after clear", 1, true, 0x20AC, 0x8000},
        {"narrow after clear", 0, true, 0x20AC, 128}, {"128 is not kept", 1, false, 128, 0x8004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GPcl5eCodeMap map;
        map.setWideCodes(c.wide);
        if (c.cleared)
            map.clear();
        EXPECT_EQ(map.mapCode(c.code), c.expected);
        // Asking again must return the stored code; a second allocation would give the next one
        // instead, such as 0x8005 after 0x8004.
        EXPECT_EQ(map.mapCode(c.code), c.expected) << "asked again";
    }
}

TEST(Pcl5eCodeMap, NextCodeJumpsToTheWideRangeAt128)
{
    GPcl5eCodeMap wide;
    std::uint16_t last = 0;
    // The loop makes 65404 calls. Counted on from 260 in 16 bits this is (260 + 65404) mod 65536 =
    // 128, the value the last call has to return.
    for (int i = 0; i < 0x10000 - 260 + 128; ++i)
        last = wide.nextCode16();
    EXPECT_EQ(last, 128);
    EXPECT_EQ(wide.mapCode(0x3000), 0xFF00) << "the next code became 0x8000";
}

TEST(Pcl5eCodeMap, TheMapStopsBeforeWrapping)
{
    for (std::int32_t wide : {1, 0}) {
        SCOPED_TRACE(wide);
        GPcl5eCodeMap map;
        map.setWideCodes(wide);
        // Collects the codes handed out; a failed insert reveals a code given to two characters.
        std::set<std::uint16_t> given;
        // Wider than 16 bits on purpose: a 16-bit counter would go from 0xFFFF back to 0, and the
        // loop condition would hold forever.
        std::uint32_t code = 128;
        for (; code <= 0xFFFF; ++code) {
            const std::uint16_t c = map.mapCode(static_cast<std::uint16_t>(code));
            if (c == GPcl5eCodeMap::exhaustedCode)
                break;
            EXPECT_GE(c, 128);
            ASSERT_TRUE(given.insert(c).second) << "code " << c << " handed out twice";
        }
        if (wide) {
            // The codes run from 0x8004 to 0xFFFE without gaps, 32763 in all. The loop offers up
            // to 65408 characters, so the range is exhausted well before the loop ends.
            EXPECT_EQ(given.size(), 0xFFFEu - 0x8004u + 1u);
            // The loop stopped long before 0xFFF0, so this is a character the map has not seen,
            // and it must be refused as well.
            EXPECT_EQ(map.mapCode(0xFFF0), GPcl5eCodeMap::exhaustedCode) << "no code after the last";
        } else {
            // Narrow codes from 256 up are bytes of bank fonts: none is a
            // byte the printer reads as a control code or a blank.
            for (const std::uint16_t c : given) {
                if (c >= 256) {
                    ASSERT_TRUE((c & 0xFF) >= 0x21 && (c & 0xFF) != 0x7F) << c;
                }
            }
            EXPECT_EQ(*given.begin(), 132);
            // A bank keeps the low bytes 0x21 to 0xFF without 0x7F, which are 222 of 256. Banks 1
            // to 255 thus offer about 56600 codes, so a bound of 55000 catches a map that gives up
            // early.
            EXPECT_GT(given.size(), 55000u);
        }
    }
}

// ---- PCL font ids and unloading ---------------------------------------------------

TEST(Pcl5eDownloadedFont, IdsComeFromOneCounterAndStay)
{
    // The counter is shared by all fonts of the process, so a test that expects certain ids has to
    // reset it first.
    GPcl5eDownloadedFont::resetPclFontIds();
    GPcl5eDownloadedFont a(nullptr), b(nullptr);
    // Ids are taken from the counter on the first request and then kept: a is asked first and gets
    // 1001, and its second request does not use up another.
    EXPECT_EQ(a.pclFontId(), 1001);
    EXPECT_EQ(b.pclFontId(), 1002);
    EXPECT_EQ(a.pclFontId(), 1001);
    // The bank is the high byte of the code, so 0x0341 and 0x03FF share one id. Bank 0 gets an id
    // of its own here as well, not the 1002 of the single font.
    EXPECT_EQ(b.bankFontId(0x0341), 1003);
    EXPECT_EQ(b.bankFontId(0x03FF), 1003) << "same bank";
    EXPECT_EQ(b.bankFontId(0x0041), 1004);
    EXPECT_EQ(b.isBankSent(0x0300), 0);
    // Marking and asking use different codes of bank 3, which shows that the mark belongs to the
    // bank and not to the code.
    b.markBankSent(0x0312);
    EXPECT_EQ(b.isBankSent(0x0300), 1);
    // The limit is held as -1 and comes out as 65535 when read as 16 unsigned bits.
    EXPECT_EQ(a.capacity(), 65535) << "the base's -1, unsigned";
}

TEST(Pcl5eDownloadedFont, IdsWrapWithinThePclRangeAcrossThreads)
{
    // 32767 is the highest id PCL accepts, so the counter goes back to 1001, not to 0 or to a
    // negative number.
    GPcl5eDownloadedFont::resetPclFontIds(32767);
    EXPECT_EQ(GPcl5eDownloadedFont::nextPclFontId(), 32767);
    EXPECT_EQ(GPcl5eDownloadedFont::nextPclFontId(), 1001);

    GPcl5eDownloadedFont::resetPclFontIds();
    // Each thread fills a vector of its own, so the id counter is the one thing the threads share.
    std::vector<std::vector<std::int32_t>> got(4);
    std::vector<std::thread> threads;
    for (auto& ids : got)
        threads.emplace_back([&ids] {
            for (int i = 0; i < 2000; ++i)
                ids.push_back(GPcl5eDownloadedFont::nextPclFontId());
        });
    for (auto& t : threads)
        t.join();
    std::set<std::int32_t> all;
    for (const auto& ids : got)
        all.insert(ids.begin(), ids.end());
    // 4 x 2000 different ids mean that none was given twice. With the lowest at 1001 and the
    // highest at 9000 there is no gap either.
    EXPECT_EQ(all.size(), 8000u);
    EXPECT_EQ(*all.begin(), 1001);
    EXPECT_EQ(*all.rbegin(), 9000);
}

TEST(Pcl5eDownloadedFont, UnloadDeletesTheSingleFontOrEachBankFont)
{
    Job job;
    job.start();
    job.page();
    // Reset after the page has started, so the id does not depend on what the job or earlier tests
    // have taken.
    GPcl5eDownloadedFont::resetPclFontIds(1005);
    {
        GPcl5eDownloadedFontRef single(&job.lang());
        single.setKind(GDownloadedFont::bitmapFont);
        EXPECT_EQ(single.pclFontId(), 1005);
        // The amount is charged to the download and to the memory budget of the job alike;
        // unloading has to give back both.
        single.addMemory(4000);
        const std::uint32_t used = job.lang().memoryBudget().used();
        const std::size_t before = job.flushed().size();
        // No bank was marked as sent, so the font counts as a single one and its own id is
        // deleted.
        single.unload();
        EXPECT_EQ(job.flushed().substr(before), ESC + "*c1005d2F");
        EXPECT_EQ(single.record()->currentPclFontId(), 0);
        EXPECT_EQ(single.memory(), 0u);
        EXPECT_EQ(job.lang().memoryBudget().used(), used - 4000);
    }
    {
        GPcl5eDownloadedFontRef banks(&job.lang());
        banks.setKind(GDownloadedFont::bitmapFont);
        // The ids are fetched before the banks are marked, so bank 0 holds the lower one. The
        // expected deletions follow in the same order.
        const std::int32_t id0 = banks.bankFontId(0x0041), id3 = banks.bankFontId(0x0341);
        banks.markBankSent(0x0041);
        banks.markBankSent(0x0341);
        banks.addMemory(100);
        const std::size_t before = job.flushed().size();
        banks.unload();
        EXPECT_EQ(job.flushed().substr(before),
                  ESC + "*c" + std::to_string(id0) + "d2F" + ESC + "*c" + std::to_string(id3) + "d2F");
        // The sent marks must go with the deletion, or later text would take the bank for still
        // loaded. The id stays, so a renewed download can use it again.
        EXPECT_EQ(banks.isBankSent(0x0041), 0);
        EXPECT_EQ(banks.isBankSent(0x0341), 0);
        EXPECT_EQ(banks.bankFontId(0x0341), id3) << "the bank keeps its id";
    }
    {
        GPcl5eDownloadedFontRef resident(&job.lang());
        resident.setKind(GDownloadedFont::residentFont);
        resident.addMemory(100);
        // A font built into the printer has memory recorded but was not downloaded, so unloading
        // must not write a deletion.
        const std::size_t before = job.flushed().size();
        resident.unload();
        EXPECT_EQ(job.flushed().size(), before) << "a resident font is not deleted";
    }
}

TEST(Pcl5eDownloadedFont, DeletingTheCurrentFontForgetsIt)
{
    Job job;
    job.start();
    // The current font is set directly, so the test needs no real download.
    job.lang().textState().currentFontId = 1200;
    job.lang().textState().currentFontName = "x";
    job.lang().deleteFont(1201);
    // Deleting another font must leave the selection alone.
    EXPECT_EQ(job.lang().textState().currentFontId, 1200);
    job.lang().deleteFont(1200);
    // The printer no longer has this font. If the id were kept, text in a font that later gets the
    // same id could be taken as already selected.
    EXPECT_EQ(job.lang().textState().currentFontId, 0);
    EXPECT_EQ(job.lang().textState().currentFontName, "No Font");
}

TEST(Pcl5e, SymbolSetsAndDownloadEncodings)
{
    // The values follow the PCL rule of number x 32 + letter - 64: 629 is 19 x 32 + 21, the set
    // 19U, and 590 is 18 x 32 + 14, the set 18N. Encodings without a set give 0.
    const std::pair<std::int32_t, std::uint16_t> sets[] = {{1, 1},    {4, 629},    {10, 0},   {16, 590},
                                                           {21, 616}, {53, 18540}, {55, 460}, {99, 0}};
    for (const auto& [encoding, value] : sets)
        EXPECT_EQ(GPcl5e::symbolSetValue(encoding), value) << encoding;
    // Encodings 1, 16 and 23 are all downloaded as encoding 2; the others tried here stay as they
    // are.
    const std::pair<std::int32_t, std::int32_t> downloads[] = {{1, 2}, {16, 2},  {23, 2},
                                                               {0, 0}, {24, 24}, {4, 4}};
    for (const auto& [encoding, expected] : downloads)
        EXPECT_EQ(GPcl5e::downloadEncoding(encoding), expected) << encoding;
}

// ---- Classification and resident fonts ---------------------------------------------

class Pcl5eFontFixture : public ::testing::Test {
protected:
    // Built anew for each test and destroyed after its body, so it outlives the jobs and fonts the
    // body creates.
    FontWorld world;
};

TEST_F(Pcl5eFontFixture, ClassifyFontByDownloadKindsAndPrinterFonts)
{
    Backend setup = withFontFormat();
    setup.more = deviceFonts({printerFont("Courier", 1), printerFont("Disk Face", 1, 4)});
    Job job(setup);
    job.start();
    // kinds is a bit set of what the font can download: 1 for bitmap glyphs, 2 for TrueType data.
    // The expected value is a bit set too: 8 stands for a matching printer font, and 0x48 adds
    // 0x40 for one on mass storage. The first row finds no match although "Courier" is in the
    // list, because a font with TrueType data alone is not searched for.
    struct Case {
        const char* name;
        std::uint16_t kinds;
        const char* face;
        std::int32_t expected;
    } cases[] = {
        {"TrueType only, no search", 2, "Courier", 0x14},
        {"both kinds, no printer font", 3, "Nothing", 0x30},
        {"no kinds", 0, "Courier", 4},
        {"bitmap matching a printer font", 1, "Courier", 8},
        {"printer font on mass storage", 3, "Disk Face", 0x48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GFont font(new KindsFontImp(c.kinds, fontInfo(c.face), GFontRequest{}), nullptr);
        EXPECT_EQ(job.lang().classifyFont(&font), c.expected);
    }

    // A job with neither the font capability nor printer fonts. Both fonts that follow offer
    // bitmap and TrueType data, so the result 0x80 comes from their character range.
    Job plain(Backend{});
    plain.start();
    GFontInfo wide = fontInfo("Face");
    // A multi-byte character set.
    wide.characterSet = 17;
    GFont multiByte(new KindsFontImp(3, wide, GFontRequest{}), nullptr);
    EXPECT_EQ(plain.lang().classifyFont(&multiByte), 0x80);
    GFontInfo large = fontInfo("Face");
    // The last code lies above 255, more than one byte can address.
    large.lastChar = 300;
    GFont big(new KindsFontImp(3, large, GFontRequest{}), nullptr);
    EXPECT_EQ(plain.lang().classifyFont(&big), 0x80);
}

TEST_F(Pcl5eFontFixture, MatchDeviceFontGivesTheAlternativeName)
{
    Backend setup;
    setup.more = deviceFonts({printerFont("Courier", 1)});
    Job job(setup);
    job.start();
    GFont font(new KindsFontImp(3, fontInfo("Courier"), GFontRequest{}), nullptr);
    // Starts as "x", so that the null found after the call proves it was written.
    const char* name = "x";
    GDeviceFontDescription out;
    EXPECT_EQ(job.lang().matchDeviceFont(&font, 1, 0, name, 0, 400, &out), 8);
    EXPECT_EQ(name, nullptr) << "no name id";
    EXPECT_EQ(std::string(out.faceName().data()), "Courier");
    // The font in the list has weight 400; asking for 700 rejects it, although face and size fit.
    // The description may be null when the caller does not need it.
    EXPECT_EQ(job.lang().matchDeviceFont(&font, 1, 0, name, 0, 700, nullptr), 0x80)
        << "weight above the font's";
    EXPECT_EQ(job.lang().matchDeviceFont(&font, 3, 0, name, 0, 400, nullptr), 4);
}

TEST_F(Pcl5eFontFixture, ResidentFontsAreRecordedWithTheirMemory)
{
    Backend setup;
    // Scalability 0 and height 50: a printer font of fixed size, which the scale test below
    // depends on.
    setup.more = deviceFonts({printerFont("Courier", 0, 0, 50)});
    Job job(setup);
    job.start({{932, 2}});
    // The two last codes give estimates of 3072 and 5120 bytes, so the memory recorded for a
    // resident font grows with its range of codes.
    struct Case {
        std::uint16_t last;
        std::uint32_t memory;
    } cases[] = {{126, (2 + 1 + 0) * 1024}, {32 + 299, (2 + 2 + 1) * 1024}};
    for (const Case& c : cases) {
        GFontInfo info = fontInfo("Courier");
        info.lastChar = c.last;
        GFont font(new KindsFontImp(1, info, GFontRequest{}), nullptr);
        GPcl5eDownloadedFontRef* ref = job.lang().findResidentFont(font);
        ASSERT_NE(ref, nullptr);
        EXPECT_EQ(ref->kind(), 1);
        EXPECT_EQ(ref->memory(), c.memory);
        // The search also ties the font to its record, so later text finds it without another
        // search.
        EXPECT_EQ(font.downloadedFont(), ref);
    }
    // The two fonts differ in their last code alone, which is enough to give each its own record.
    EXPECT_EQ(job.lang().fontList().entries(), 2u);

    GFontInfo scaled = fontInfo("Courier");
    scaled.xScale = 2.0f;
    GFont notSized(new KindsFontImp(1, scaled, GFontRequest{}), nullptr);
    EXPECT_EQ(job.lang().findResidentFont(notSized), nullptr) << "a fixed-size font needs scale 1";
    GFontRequest noPrinterFont;
    // The request flag rules printer fonts out even though the face and size would match.
    noPrinterFont.requestFlags = GFontRequest::noDeviceFont;
    GFont refused(new KindsFontImp(1, fontInfo("Courier"), noPrinterFont), nullptr);
    EXPECT_EQ(job.lang().findResidentFont(refused), nullptr);
}

TEST_F(Pcl5eFontFixture, FindForServesOnlyTheKindTheFontWouldGet)
{
    Job job(Backend{});
    job.start({{932, 1}, {202, 100}});
    job.page();
    GBitmapFont bitmap(1, fontInfo("Sans"), GFontRequest{}, nullptr);
    // Leaves one bitmap download in the list, which is the only candidate for the searches that
    // follow.
    ASSERT_NE(job.lang().createSoftFont(bitmap, 2), nullptr);
    EXPECT_EQ(job.lang().fontList().entries(), 1u);

    // Same description, but this font cannot download bitmaps.
    GFont trueTypeOnly(new KindsFontImp(GFontImp::trueTypeData, fontInfo("Sans"), GFontRequest{}), nullptr);
    EXPECT_EQ(job.lang().fontList().findFor(trueTypeOnly), nullptr);
    GFont noBitmaps(new KindsFontImp(0, fontInfo("Sans"), GFontRequest{}), nullptr);
    EXPECT_EQ(job.lang().fontList().findFor(noBitmaps), nullptr) << "kind 2 needs bit 0";
    GFont same(new KindsFontImp(GFontImp::bitmapGlyphs, fontInfo("Sans"), GFontRequest{}), nullptr);
    // A different font object with an equal description and the right kind shares the existing
    // download. The search also links the new font to it, as checked below.
    GDownloadedFontRef* found = job.lang().fontList().findFor(same);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->font(), bitmap.downloadedFont()->font());
    EXPECT_EQ(same.downloadedFont(), found);
    // A height of 60 changes the description, so the download must not be shared although face and
    // kind agree.
    GFont taller(new KindsFontImp(GFontImp::bitmapGlyphs, fontInfo("Sans", 60), GFontRequest{}), nullptr);
    EXPECT_EQ(job.lang().fontList().findFor(taller), nullptr);
}

// ---- Bitmap downloads ----------------------------------------------------------------

TEST_F(Pcl5eFontFixture, BitmapHeadersOfBothFormats)
{
    GBitmapFont font(1, fontInfo("Sans", 83, 700), GFontRequest{}, nullptr);
    const GScaledFont scaled(font, 1.0f, 1.0f);
    // 68 bytes are a 64-byte descriptor and two 2-byte resolutions; the 600 at offset 64 is the
    // first of these.
    const auto f20 = GPcl5e::buildBitmapFontHeader(scaled, 1234, GPcl5e::bitmapFormat20);
    ASSERT_EQ(f20.size(), 68u);
    const std::vector<std::uint8_t> front{0, 68, 20, 2, 0, 0};
    EXPECT_TRUE(std::equal(front.begin(), front.end(), f20.begin()));
    EXPECT_EQ(be16(f20, 6), 66u) << "ascent";
    EXPECT_EQ(be16(f20, 10), 87u) << "height + internal leading";
    EXPECT_EQ(be16(f20, 14), 21u);
    // The pitch is first cut to whole points: 84 x 72 / 600 is 10.08 and becomes 10. In units of
    // 1/1200 inch this gives 12000 / 72, cut to 166.
    EXPECT_EQ(be16(f20, 18), 10u * 1200 / 72) << "p = 84 x 72 / 600 = 10";
    EXPECT_EQ(f20[24], 3) << "weight 700";
    // The field is one byte, so it keeps the low byte of the id: 1234 is 0x04D2, which leaves
    // 0xD2.
    EXPECT_EQ(f20[25], 1234 & 0xFF);
    EXPECT_EQ(be16(f20, 38), 255u);
    EXPECT_EQ(std::string(f20.begin() + 48, f20.begin() + 52), "Sans");
    // The name field is longer than "Sans", so the byte after it has to be zero and not left over
    // from something else.
    EXPECT_EQ(f20[52], 0);
    EXPECT_EQ(be16(f20, 64), 600u);

    const auto f16 = GPcl5e::buildBitmapFontHeader(scaled, 1234, GPcl5e::format16);
    // 72 for the descriptor, 10 for the BR segment (id 2, size 4, data 4), 6 for the null segment,
    // then the reserved and the checksum byte make 90. The null segment therefore starts at 72 +
    // 10 = 82.
    ASSERT_EQ(f16.size(), 90u);
    EXPECT_EQ(be16(f16, 0), 72u);
    EXPECT_EQ(f16[2], 16);
    EXPECT_EQ(f16[3], 3);
    EXPECT_EQ(be16(f16, 38), 0xFFFFu);
    EXPECT_EQ(std::string(f16.begin() + 72, f16.begin() + 74), "BR");
    EXPECT_EQ(be32(f16, 74), 4u);
    EXPECT_EQ(be16(f16, 82), 0xFFFFu);
    EXPECT_EQ(tailSum(f16), 0) << "checksum from byte 64";

    const auto bank = GPcl5e::buildBankFontHeader(scaled);
    EXPECT_EQ(be16(bank, 14), 309u);
    EXPECT_EQ(bank[25], 0xFE);
}

TEST_F(Pcl5eFontFixture, BitmapFontDownloadSetsCapacityAndSendsItsCharacters)
{
    Job job(Backend{});
    job.start({{932, 1}, {202, 100}});
    job.page();
    GBitmapFont font(1, fontInfo("Sans", 20), GFontRequest{}, nullptr);
    // Reset after the page has started, so that the download gets exactly 1100.
    GPcl5eDownloadedFont::resetPclFontIds(1100);
    const std::size_t before = job.flushed().size();
    GPcl5eDownloadedFontRef* ref = job.lang().createSoftFont(font, 2);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->kind(), 2);
    EXPECT_EQ(std::string(ref->name().data()), "0BMSans");
    // Its codes past 255 go to bank fonts: the face's 95 codes do not bound it.
    EXPECT_EQ(ref->record()->capacity(), GPcl5e::bitmapCapacityLimit);
    std::string out = job.flushed().substr(before);
    // The two commands take 8 and 6 characters, so the header starts at offset 14 and the offsets
    // below are counted from there.
    ASSERT_EQ(out.substr(0, 14), ESC + "*c1100D" + ESC + ")s68W");
    EXPECT_EQ(be16(out, 14 + 38), 255u);
    EXPECT_EQ(out[14 + 5], 0) << "reserved byte 5";

    // The A occurs twice so that sending a glyph again would show in the counts.
    const auto text = text16({'A', 'B', 'A'});
    const std::size_t mark = job.flushed().size();
    job.lang().downloadBitmapGlyphs(GScaledFont(font, 1.0f, 1.0f), *ref->record(), text, text);
    out = job.flushed().substr(mark);
    EXPECT_EQ(count(out, ESC + "*c65E"), 1u) << "a code is sent once";
    EXPECT_EQ(count(out, ESC + "*c66E"), 1u);
    EXPECT_EQ(ref->glyphCount(), 2);
    EXPECT_TRUE(ref->hasCode('A'));
    // Each block: descriptor + rows of whole bytes.
    for (int n : blockCounts(out)) {
        const std::size_t at = out.find(ESC + "(s" + std::to_string(n) + "W");
        // Skips ESC, "(s", the digits and the W to reach the data of the block.
        const std::string block = out.substr(at + 4 + std::to_string(n).size(), n);
        const std::uint32_t w = be16(block, 10), h = be16(block, 12);
        // Beside the 16-byte descriptor each row takes (w + 7) / 8 bytes: a glyph of 10 x 10 dots
        // has 2 bytes per row and 36 bytes in all, where rows padded to 4 bytes would need 56.
        EXPECT_EQ(static_cast<std::uint32_t>(n), 16 + (w + 7) / 8 * h) << "rows are whole bytes, not words";
        // The advance is given in quarter dots, hence four times the width in dots.
        EXPECT_EQ(be16(block, 14), 4 * w);
    }
    // The record remembers the codes it has sent, so the same text again must leave the output
    // untouched.
    job.lang().downloadBitmapGlyphs(GScaledFont(font, 1.0f, 1.0f), *ref->record(), text, text);
    EXPECT_EQ(job.flushed().size(), mark + out.size()) << "nothing new to send";
}

TEST_F(Pcl5eFontFixture, LargeGlyphsGoInPieces)
{
    Job job;
    job.start();
    const std::vector<std::uint8_t> descriptor(16, 4), rows(40000, 0x5A);
    const std::size_t before = job.flushed().size();
    // The result counts descriptor and rows, 16 + 40000, but not the extra bytes of the later
    // pieces.
    EXPECT_EQ(job.lang().sendBitmapCharacter(66, descriptor, rows), 40016u);
    const std::string out = job.flushed().substr(before);
    // The 40016 bytes are cut every 16400, leaving 7216 for the last piece. Every piece after the
    // first gets 2 bytes in front, hence 16402 and 7218.
    EXPECT_EQ(blockCounts(out), (std::vector<int>{16400, 16402, 7218}));
    const std::size_t second = out.find(ESC + "(s16402W") + 9;
    // The two bytes in front of a later piece: the format 4 again, then 1 to mark a continuation.
    // The 9 skipped above are the characters of the command.
    EXPECT_EQ(out[second], 4);
    EXPECT_EQ(out[second + 1], 1);
}

// ---- TrueType downloads --------------------------------------------------------------

class Pcl5eTrueTypeTest : public Pcl5eFontFixture {
protected:
    // Registers the file in the pool before the font is made, because GTTFont gets nothing but the
    // handle. Tests that use several files give each its own handle.
    GTTFont font(std::uint32_t handle, const Tables& tables, GFontInfo info = fontInfo("Hinted"))
    {
        world.pool->registerFont(handle, fontBytes(tables));
        return GTTFont(handle, info, GFontRequest{}, nullptr);
    }
};

TEST_F(Pcl5eTrueTypeTest, HeaderCarriesTheTablesWithRealChecksums)
{
    for (bool capability : {false, true}) {
        SCOPED_TRACE(capability);
        Job job(capability ? withFontFormat() : Backend{});
        job.start({{932, 1}, {202, 100}});
        GTTFont f = font(1, hintedTables());
        std::int32_t result = 0;
        const auto h = job.lang().buildTrueTypeHeader(f, 1001, result);
        ASSERT_EQ(result, GPcl5e::headerSent);
        EXPECT_EQ(h[2], capability ? 16 : 15);
        EXPECT_EQ(be16(h, 8), 310u) << "head xMax - xMin";
        EXPECT_EQ(be16(h, 14), 513u);
        EXPECT_EQ(be16(h, 16), 501u) << "advance of the space's glyph";
        EXPECT_EQ(be16(h, 38), capability ? 0xFFFFu : 255u);
        EXPECT_EQ(tailSum(h), 0);
        EXPECT_EQ(h[h.size() - 2], 0) << "reserved byte";

        // The width of the size field follows the format: 4 bytes in format 16, 2 in format 15. A
        // wrong width would send the walk below to the wrong places.
        const std::size_t s = capability ? 4 : 2;
        std::size_t at = 72;
        std::vector<std::string> ids;
        // Walks from segment to segment: 2 bytes of id, the size field, then as many bytes as it
        // says. It stops after the null segment FF FF, whose own size field is counted too.
        while (at + 2 <= h.size()) {
            const std::string id(h.begin() + at, h.begin() + at + 2);
            ids.push_back(id);
            const std::size_t width = s;
            const std::uint32_t size = width == 4 ? be32(h, at + 2) : be16(h, at + 2);
            if (id == "GT") {
                const std::size_t t = at + 2 + width;
                // The GT segment holds a TrueType table directory. For 8 tables the largest power
                // of two is 8, so the search fields are 8 x 16 = 128, log2(8) = 3 and 8 x 16 - 128
                // = 0.
                EXPECT_EQ(be16(h, t + 4), 8u) << "cvt, fpgm, gdir, head, hhea, hmtx, maxp, prep";
                EXPECT_EQ(be16(h, t + 6), 128u);
                EXPECT_EQ(be16(h, t + 8), 3u);
                EXPECT_EQ(be16(h, t + 10), 0u);
            }
            at += 2 + width + size;
            if (id == "\xFF\xFF")
                break;
        }
        // The order of the segments is checked along with their presence; CC and GC belong to
        // format 16 alone.
        const std::vector<std::string> expected =
            capability ? std::vector<std::string>{"CE", "CC", "GC", "PA", "GT", "\xFF\xFF"}
                       : std::vector<std::string>{"CE", "PA", "GT", "\xFF\xFF"};
        EXPECT_EQ(ids, expected);
        // After the null segment just the reserved and the checksum byte may follow.
        EXPECT_EQ(at + 2, h.size());
    }
}

TEST_F(Pcl5eTrueTypeTest, MissingOrShortTablesAreHandled)
{
    Job job(Backend{});
    job.start({{932, 1}, {202, 100}});
    Tables noHhea = hintedTables();
    std::erase_if(noHhea, [](auto& t) { return t.first == "hhea"; });
    GTTFont missing = font(1, noHhea);
    // Starts at -1, which shows that the call writes the result on failure as well.
    std::int32_t result = -1;
    EXPECT_TRUE(job.lang().buildTrueTypeHeader(missing, 1, result).empty());
    EXPECT_EQ(result, GPcl5e::headerNotSent);
    // A font that cannot be sent still gets a record, with kind 3, capacity 0 and no memory, so
    // the caller has something to hold and nothing is charged.
    GPcl5eDownloadedFontRef* ref = job.lang().createSoftFont(missing, 2);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->kind(), 3);
    EXPECT_EQ(ref->record()->capacity(), 0);
    EXPECT_EQ(ref->memory(), 0u);

    // A cmap cut inside its subtable: the space's advance reads as glyph 0's.
    Tables shortCmap = hintedTables();
    for (auto& t : shortCmap)
        if (t.first == "cmap")
            t.second.resize(t.second.size() - 6);
    GTTFont cutCmap = font(3, shortCmap);
    // 500 is the advance of glyph 0; with the complete cmap the same tables give 501 for the
    // space.
    EXPECT_EQ(GPcl5e::spaceAdvance(cutCmap), 500);

    // An OS/2 too short for PANOSE gives no PA segment.
    Tables shortOs2 = hintedTables();
    for (auto& t : shortOs2)
        if (t.first == "OS/2")
            t.second.resize(40);
    GTTFont shortFont = font(2, shortOs2);
    const auto h = job.lang().buildTrueTypeHeader(shortFont, 1, result);
    ASSERT_EQ(result, GPcl5e::headerSent);
    // CE takes 2 + 2 + 8 = 12 bytes after the 72-byte descriptor, so the next segment begins at
    // 84. Finding GT there shows that PA was left out.
    EXPECT_EQ(std::string(h.begin() + 84, h.begin() + 86), "GT") << "after CE with its 2-byte size";
}

TEST_F(Pcl5eTrueTypeTest, AHeaderFormat15CannotCarryBecomesABitmapDownload)
{
    Tables large = hintedTables();
    for (auto& t : large)
        if (t.first == "fpgm")
            t.second.assign(70000, 0xB0);
    Job job(Backend{});
    job.start({{932, 1}, {202, 1000}});
    job.page();
    GTTFont f = font(1, large);
    std::int32_t result = 0;
    EXPECT_TRUE(job.lang().buildTrueTypeHeader(f, 1, result).empty());
    EXPECT_EQ(result, GPcl5e::headerTooLarge);
    GPcl5eDownloadedFontRef* ref = job.lang().createSoftFont(f, 2);
    ASSERT_NE(ref, nullptr);
    // The font falls back to bitmap glyphs, with a 68-byte header in place of the TrueType one.
    EXPECT_EQ(ref->kind(), GDownloadedFont::bitmapFont);
    EXPECT_EQ(job.flushed().find(ESC + ")s68W") != std::string::npos, true);

    // The same font and tables with the capability: the header can be built, so the size field was
    // the sole obstacle.
    Job wide(withFontFormat());
    wide.start({{932, 1}, {202, 1000}});
    EXPECT_FALSE(wide.lang().buildTrueTypeHeader(f, 1, result).empty()) << "format 16 sizes are 4 bytes";
}

TEST_F(Pcl5eTrueTypeTest, CharactersCompositesAndTheMissingGlyph)
{
    Job job(withFontFormat());
    job.start({{932, 1}, {202, 100}});
    job.page();
    GTTFont f = font(1, hintedTables());
    GPcl5eDownloadedFont::resetPclFontIds(1300);
    const std::size_t before = job.flushed().size();
    GPcl5eDownloadedFontRef* ref = job.lang().createSoftFont(f, 2);
    ASSERT_NE(ref, nullptr);
    std::string out = job.flushed().substr(before);
    const std::size_t header = out.find(ESC + ")s");
    const std::size_t missing = out.find(ESC + "*c65535E");
    ASSERT_NE(missing, std::string::npos) << "glyph 0 under 0xFFFF right after the header";
    EXPECT_LT(header, missing);
    EXPECT_TRUE(ref->hasCode(0xFFFF));

    // 'A' is glyph 1, 'C' glyph 3 = components 1 and 2: only 2 goes again.
    const std::size_t mark = out.size() + before;
    const auto text = text16({'A', 'C'});
    // The character picks the glyph and the code names it in the printer: 0x8001 is 32769 and
    // 0x8002 is 32770, the numbers expected in the commands.
    const auto codes = text16({0x8001, 0x8002}, 2);
    job.lang().downloadTrueTypeGlyphs(f, *ref->record(), text, codes);
    out = job.flushed().substr(mark);
    EXPECT_EQ(out.substr(0, 8), ESC + "*c1300D");
    EXPECT_EQ(count(out, ESC + "*c32769E"), 1u);
    EXPECT_EQ(count(out, ESC + "*c32770E"), 1u);
    EXPECT_EQ(count(out, ESC + "*c65535E"), 1u) << "component 2 only; 1 went as 'A'";
    // Components are recorded as 0x10000 plus the glyph number. This lies above any 16-bit code,
    // so it cannot be confused with a character sent under its own code.
    EXPECT_TRUE(ref->hasCode(0x10002));
    // Each character block: format 15, class 15, size = glyph + 4, checksum.
    for (int n : blockCounts(out)) {
        const std::size_t at = out.find(ESC + "(s" + std::to_string(n) + "W");
        const std::string block = out.substr(at + 4 + std::to_string(n).size(), n);
        EXPECT_EQ(block.substr(0, 4), std::string("\x0F\x00\x02\x0F", 4));
        // The size leaves out the 4 bytes before it and the reserved and checksum bytes at the
        // end, 6 in all. It does cover itself and the glyph number, which are the 4 bytes beyond
        // the glyph data.
        EXPECT_EQ(be16(block, 4) + 6u, static_cast<std::uint32_t>(n));
        std::uint32_t sum = 0;
        // The checksum covers the block from the size field on; the first four bytes are not part
        // of it.
        for (std::size_t i = 4; i < block.size(); ++i)
            sum += std::uint8_t(block[i]);
        EXPECT_EQ(sum % 256, 0u);
    }
}

TEST_F(Pcl5eFontFixture, MemoryEstimatesOfLargeGlyphsDoNotWrap)
{
    Job job(Backend{});
    job.start({{932, 1}, {202, 100}});
    job.page();
    GBitmapFont small(1, fontInfo("Small", 20), GFontRequest{}, nullptr);
    GPcl5eDownloadedFontRef* old = job.lang().createSoftFont(small, 2);
    ASSERT_NE(old, nullptr);
    // Without memory charged to the first download, the final check for 0 would prove nothing.
    ASSERT_GT(old->memory(), 0u);
    // Downloads the page draws with stay; the old one is of an earlier page.
    job.endPage();
    job.page();
    // 299 x (10720 / 8) x 10720 is 107,904 modulo 2^32: far less than the
    // free memory, though the true estimate is far more.
    GBitmapFont huge(2, fontInfo("Huge", 10720), GFontRequest{}, nullptr);
    GPcl5eDownloadedFontRef* big = job.lang().createSoftFont(huge, 2);
    ASSERT_NE(big, nullptr);
    // The text repeats a single code, but the estimate goes by its length of 299 characters, which
    // is what takes it past 32 bits.
    const std::string codes(299, 'A');
    GTextString text(
        GArrayBuffer<std::uint8_t>::copyOf(reinterpret_cast<const std::uint8_t*>(codes.data()), 299), 299, 2);
    job.lang().downloadBitmapGlyphs(GScaledFont(huge, 1.0f, 1.0f), *big->record(), text, text);
    // A wrapped estimate would seem to fit into the free memory, and the old font would stay
    // loaded.
    EXPECT_EQ(old->memory(), 0u) << "the old download made room";
}

// ---- The checker on soft fonts and text -----------------------------------------------

namespace {

// Takes the count from the data itself, so the broken sequences below fail for their content and
// not for a wrong length.
std::string command(const std::string& head, const std::vector<std::uint8_t>& data)
{
    return ESC + head + std::to_string(data.size()) + "W" + std::string(data.begin(), data.end());
}

// Looks for the rule and a part of the message within the same error, as one rule name covers
// several different faults.
bool hasIssue(const drvtest::pcl5e::Report& r, const std::string& rule, const std::string& part)
{
    for (const auto& e : r.errors)
        if (e.rule == rule && e.message.find(part) != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST_F(Pcl5eTrueTypeTest, TheCheckerRejectsBrokenSoftFontsAndText)
{
    GBitmapFont bitmap(1, fontInfo("Sans", 20), GFontRequest{}, nullptr);
    const auto header =
        GPcl5e::buildBitmapFontHeader(GScaledFont(bitmap, 1.0f, 1.0f), 5, GPcl5e::bitmapFormat20);
    // A 16-byte descriptor for 10 x 2 dots with an advance of 40 quarter dots, followed by two
    // rows of 2 bytes: 20 bytes in all.
    std::vector<std::uint8_t> glyph{4, 0,  14, 1, 0, 0,  0,    0,    0,    10,
                                    0, 10, 0,  2, 0, 40, 0xFF, 0xC0, 0x80, 0x40};
    const std::string sans = ESC + "*c5D" + command(")s", header);
    const auto check = [](const std::string& s) {
        return drvtest::pcl5e::checkPcl5e(drvtest::toBytes(s), drvtest::pcl5e::Options::bare());
    };
    // Downloads font 5 with the character 65, selects it and prints an A. The faulty variants are
    // built on this, so it has to pass first.
    const std::string good = sans + ESC + "*c65E" + command("(s", glyph) + ESC + "(5XA";
    EXPECT_TRUE(check(good).ok()) << check(good).summary();

    auto padded = glyph;
    // Adds two zero bytes behind each row: after the first one, which ends at byte 18, and at the
    // end. The descriptor still describes 2-byte rows, so 24 bytes arrive where 20 fit.
    padded.insert(padded.begin() + 18, {0, 0});
    padded.insert(padded.end(), {0, 0});
    EXPECT_TRUE(hasIssue(check(sans + ESC + "*c65E" + command("(s", padded)), "font", "bitmap character"))
        << "rows padded to words";
    EXPECT_TRUE(hasIssue(check(good + "B"), "text", "code 66 not downloaded"));
    // The font is deleted while it is the current one, so the A that follows has no font left.
    EXPECT_TRUE(hasIssue(check(good + ESC + "*c5d2F" + "A"), "text", "without a selected font"));
    // Id 9 was never downloaded, so the selection itself is the fault.
    EXPECT_TRUE(hasIssue(check(good + ESC + "(9XA"), "font", "selected but not downloaded"));

    Job job(Backend{});
    job.start({{932, 1}, {202, 100}});
    GTTFont f = font(1, hintedTables());
    std::int32_t result = 0;
    auto trueType = job.lang().buildTrueTypeHeader(f, 6, result);
    ASSERT_EQ(result, GPcl5e::headerSent);
    const std::string ttFont = ESC + "*c6D" + command(")s", trueType);
    EXPECT_TRUE(check(ttFont).ok()) << check(ttFont).summary();
    // A table byte changed, the header checksum made good again: only the
    // table's checksum tells.
    trueType[trueType.size() - 12] ^= 0x01;
    // Cleared first, so that the old checksum is not part of the sum. The new one is that sum
    // negated modulo 256, which brings the total back to 0.
    trueType.back() = 0;
    trueType.back() = static_cast<std::uint8_t>(-tailSum(trueType));
    const auto broken = check(ESC + "*c6D" + command(")s", trueType));
    // The header checksum must not be reported here; otherwise the test would not show that the
    // table checksums are examined on their own.
    EXPECT_FALSE(hasIssue(broken, "checksum", "font header"));
    EXPECT_TRUE(hasIssue(broken, "checksum", "GT table")) << broken.summary();
}
