// PCL 5e text: font selection of resident, TrueType and bitmap fonts with
// the cached text state, PCL text runs, labels for characters the clip box
// cuts, 16-bit codes and the label path with its bank fonts.

#include "GAttributeComposite.h"
#include "GBrush.h"
#include "GColorPaint.h"
#include "GDeviceFontDescription.h"
#include "GDeviceFontList.h"
#include "GDeviceFontListComposite.h"
#include "GGraphicBundle.h"
#include "GPcl5eCodeMap.h"
#include "GPcl5eDownloadedFont.h"
#include "GRGBColor.h"
#include "GRectangleGraphic.h"
#include "GSettingKeys.h"
#include "GTextStringGraphic.h"
#include "GTransformAttribute.h"
#include "GoldenBytes.h"
#include "Pcl5eChecker.h"
#include "Pcl5eFontTestFonts.h"
#include "Pcl5eTestJob.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <set>
#include <thread>

using namespace pcl5etest;

namespace {

// The list is captured by value and the configuration objects are created inside the callback. One
// Backend can therefore build several jobs, each with font lists of its own, long after the vector
// passed here is gone.
std::function<void(GConfiguration*)> deviceFonts(std::vector<GDeviceFontDescription> fonts)
{
    return [fonts](GConfiguration* config) {
        auto* lists = new GDeviceFontListComposite;
        auto* list = new GDeviceFontList(1);
        for (const auto& d : fonts)
            list->add(d);
        lists->add(list);
        config->append(lists);
    };
}

// The two symbol sets appended, 16 and 2, are the default encodings of run16 and run8, so runs
// made with either default can match this font. In the selection text, markers such as #HEIGHT are
// filled in when the font is selected: "#HEIGHTv" goes out as "10.00v" for the 83-dot Courier.
GDeviceFontDescription printerFont(const char* face, const char* selection, std::int32_t scalability = 1,
                                   std::int32_t location = 0)
{
    GSymbolSetVector sets;
    sets.append(16);
    sets.append(2);
    return GDeviceFontDescription(face, selection, 16, sets, 400, 0, 0, 0, scalability, 0, 0, location);
}

// A run of 8-bit codes at (x, y) with advances of 30.
GTextStringGraphic* run8(GFont* font, const std::string& codes, std::int16_t x, std::int16_t y,
                         std::int32_t encoding = 2)
{
    // The graphic is given one advance for each code, so a run made here may hold at most 256
    // codes. A longer run needs an advance array of its own, as in the test of moves along a line.
    static const std::vector<std::int16_t> advances(256, 30);
    auto* g =
        new GTextStringGraphic(font, encoding, codes.data(), advances.data(),
                               static_cast<std::uint16_t>(codes.size()), GPoint(x, y), nullptr, nullptr);
    g->ownData();
    return g;
}

GTextStringGraphic* run16(GFont* font, const std::vector<std::uint16_t>& codes, std::int16_t x,
                          std::int16_t y, std::int32_t encoding = 16)
{
    // Same limit of 256 codes as in run8, counted in characters and not in bytes; the longest run
    // the tests below build with it has 160.
    static const std::vector<std::int16_t> advances(256, 30);
    auto* g =
        new GTextStringGraphic(font, encoding, codes.data(), advances.data(),
                               static_cast<std::uint16_t>(codes.size()), GPoint(x, y), nullptr, nullptr);
    g->ownData();
    return g;
}

class Pcl5eTextTest : public ::testing::Test {
protected:
    // Registers the hinted test font under id 7 at each call and returns a new font object that
    // the caller must delete; the tests hold it in a unique_ptr and play copies. Fonts made by
    // several calls differ in their info and request alone, because they name the same file id.
    GTTFont* trueType(GFontInfo info, GFontRequest request = {})
    {
        world.pool->registerFont(7, fontBytes(hintedTables()));
        return new GTTFont(7, info, request, nullptr);
    }
    FontWorld world;
};

// A page started on a printer whose one printer font is Courier, with a
// Courier font of 83 dots (10 points at 600 dpi) of the given kinds.
struct CourierPage {
    explicit CourierPage(std::int32_t fontKinds = 0)
        : font(new KindsFontImp(fontKinds, fontInfo("Courier", 83), GFontRequest{}), nullptr)
    {
        // The document and page starts are played here, so their bytes are already in the output
        // when a test begins. That is why tests first take the size of flushed() and examine what
        // comes after it.
        job.start({{932, 1}, {202, 100}});
        job.page();
    }
    static Backend courier()
    {
        Backend setup;
        setup.more = deviceFonts({printerFont("Courier", "#1B(s1p#HEIGHTv0s0b4148T")});
        return setup;
    }
    Job job{courier()};
    GFont font;
};

std::string after(const std::string& out, std::size_t at)
{
    // An offset equal to the size gives an empty string, while a larger one makes substr throw.
    // Offsets taken from an earlier flushed() of the same job are in range because the output only
    // grows.
    return out.substr(at);
}

// The bytes with escapes and controls shown, for failure messages.
std::string visible(const std::string& bytes)
{
    std::string out;
    // Read as unsigned so that bytes from 128 up are shown by number, for example <233>, instead
    // of turning negative and passing the test for values below 32 with a minus sign.
    for (unsigned char c : bytes) {
        if (c == 0x1B)
            out += "<ESC>";
        else if (c < 32 || c > 126)
            out += "<" + std::to_string(c) + ">";
        else
            out += static_cast<char>(c);
    }
    return out;
}

} // namespace

TEST_F(Pcl5eTextTest, ResidentFontSelectionAndARunOfText)
{
    // Positions in this and the following tests are relative to the printable area, whose corner
    // is at (75, 75) on the paper. The expected cursor moves count y from the paper's top but x
    // from the printable edge, so a run at (300, 400) starts at "*p300x475Y".
    CourierPage page;
    Job& job = page.job;
    const GFont& font = page.font;
    const std::size_t at = job.flushed().size();
    // The graphic gets a font object of its own, copied from the local one, so the same font can
    // be played again below. A result of 0 means that the command gave no error.
    ASSERT_EQ(job.play(run16(new GFont(font), {'H', 'i', '\r'}, 300, 400)), 0);
    const std::string out = after(job.flushed(), at);
    EXPECT_NE(out.find(ESC + "(19U" + ESC + "(s1p10.00v0s0b4148T"), std::string::npos)
        << "83 dots at 600 dpi is 996/7200 inch, 10.00 points";
    // Only the first character needs both coordinates; the next two, 30 dots apart, move in x
    // alone. The carriage return must print as a glyph, so it is wrapped as one byte of
    // transparent data (&p1X), without which the printer would act on it.
    EXPECT_NE(out.find(ESC + "*p300x475YH" + ESC + "*p330Xi" + ESC + "*p360X" + ESC + "&p1X\r"),
              std::string::npos)
        << "each character moving only along the line: " << visible(out);

    // A fresh mark, because the selection sent for the first run is still in the captured output
    // and would be found again.
    const std::size_t again = job.flushed().size();
    ASSERT_EQ(job.play(run16(new GFont(font), {'A'}, 300, 500)), 0);
    EXPECT_EQ(after(job.flushed(), again).find("4148T"), std::string::npos) << "the selection is cached";
    // The pointer and the length come from two separate strings. Both live until the end of the
    // full expression, and they agree because nothing is played between the two calls.
    EXPECT_TRUE(drvtest::pcl5e::passesPcl5eChecker(
        std::span(reinterpret_cast<const std::uint8_t*>(job.flushed().data()), job.flushed().size()),
        drvtest::pcl5e::Options::bare()));
}

// Coloured text prints opaque (the white of its halftone covers what lies
// under it): the printer stays opaque from one coloured line to the next,
// across their font selections, until a line of another kind or a new job.
TEST_F(Pcl5eTextTest, ColouredLinesShareOnePatternTransparencyChange)
{
    CourierPage page;
    Job& job = page.job;
    // A second size of the same face. Alternating 83 and 50 dots forces a font selection on each
    // of the three lines, which shows that selecting a font does not disturb the transparency
    // state.
    const GFont small(new KindsFontImp(0, fontInfo("Courier", 50), GFontRequest{}), nullptr);
    const auto brush = [&job](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        GBrush paint(new GColorPaint(new GRGBColor(r, g, b, 0)), 0);
        job.lang().visitBrush(&paint);
    };
    const std::string opaque = ESC + "*v1O", logical = ESC + "*v0O";
    std::size_t at = job.flushed().size();
    brush(200, 20, 20);
    ASSERT_EQ(job.play(run16(new GFont(page.font), {'r'}, 300, 400)), 0);
    brush(0, 110, 40);
    ASSERT_EQ(job.play(run16(new GFont(small), {'g'}, 300, 500)), 0);
    // White is a colour here as well: it has to stay opaque, or the line would not cover what lies
    // under it.
    brush(255, 255, 255);
    ASSERT_EQ(job.play(run16(new GFont(page.font), {'w'}, 300, 600)), 0);
    std::string out = after(job.flushed(), at);
    EXPECT_EQ(count(out, opaque), 1u) << visible(out);
    EXPECT_EQ(count(out, logical), 0u) << visible(out);
    EXPECT_LT(out.find(opaque), out.find(ESC + "*p300x475Yr")) << visible(out);
    EXPECT_EQ(count(out, "4148T"), 3u) << "each line selects its font: " << visible(out);

    at = job.flushed().size();
    // Black is the other kind of line. It must bring one return to logical transparency, sent
    // ahead of the cursor move, since the printer applies the mode in force when the character
    // arrives.
    brush(0, 0, 0);
    ASSERT_EQ(job.play(run16(new GFont(page.font), {'k'}, 300, 700)), 0);
    out = after(job.flushed(), at);
    EXPECT_EQ(out.find(opaque), std::string::npos) << visible(out);
    EXPECT_LT(out.find(logical), out.find(ESC + "*p300x775Yk")) << visible(out);

    // So does text in bank fonts (bold the font has not, simulated).
    brush(200, 20, 20);
    ASSERT_EQ(job.play(run16(new GFont(page.font), {'r'}, 300, 800)), 0);
    // The coloured line just before left the printer opaque, so the black bold run has a change to
    // make; without that line the expected count of one would be zero.
    brush(0, 0, 0);
    GFontRequest bold;
    bold.requestedWeight = 700;
    const GBitmapFont simulated(1, fontInfo("Sans", 40), bold, nullptr);
    at = job.flushed().size();
    ASSERT_EQ(job.play(run8(new GBitmapFont(simulated), "ab", 300, 900)), 0);
    out = after(job.flushed(), at);
    EXPECT_EQ(count(out, logical), 1u) << visible(out);
    EXPECT_LT(out.find(logical), out.find(ESC + "*p")) << visible(out);

    // The reset of the next job makes the printer transparent again.
    brush(200, 20, 20);
    ASSERT_EQ(job.play(run16(new GFont(page.font), {'r'}, 300, 1000)), 0);
    // The last line of this job was coloured, so the back-end ends it in the opaque state. The new
    // job resets the printer, and a remembered state carried over the reset would leave out the
    // command that the blue line needs.
    job.endPage();
    job.end();
    job.start({{932, 1}, {202, 100}});
    job.page();
    at = job.flushed().size();
    brush(0, 0, 160);
    ASSERT_EQ(job.play(run16(new GFont(page.font), {'b'}, 300, 400)), 0);
    out = after(job.flushed(), at);
    EXPECT_EQ(count(out, opaque), 1u) << visible(out);

    // Text under a turned transform goes out as soft-font characters and
    // glyph images, in the logical transparency too.
    auto* graphic = dynamic_cast<GAttributeComposite*>(job.lang().stateFor(SettingKey::graphicState));
    ASSERT_NE(graphic, nullptr);
    graphic->append(new GTransformAttribute(45, GPoint(2550, 3300), GScaleFactors(1.0f, 1.0f)));
    // Opaque is still in force from the blue line, so the black run under the turned transform has
    // to send exactly one change back.
    brush(0, 0, 0);
    at = job.flushed().size();
    const GBitmapFont bitmap(1, fontInfo("Sans", 40), GFontRequest{}, nullptr);
    ASSERT_EQ(job.play(run8(new GBitmapFont(bitmap), "ab", -60, 10)), 0);
    out = after(job.flushed(), at);
    EXPECT_EQ(count(out, logical), 1u) << visible(out);
    EXPECT_LT(out.find(logical), out.find(ESC + "*p")) << visible(out);
}

// A run's moves along the line, across every count of digits and past
// the run's flushing, are the text of the general cursor move.
TEST_F(Pcl5eTextTest, MovesAlongALineAreTheGeneralMovesText)
{
    CourierPage page;
    Job& job = page.job;
    const GFont& font = page.font;
    // From x 1: 9 (last of one digit), 10, 99, 100, 999, 1000, 4321, then
    // steps of one for a run longer than one flush.
    std::vector<std::int16_t> advances = {8, 1, 89, 1, 899, 1, 3321};
    // Seven advances are listed and the other 53 become 1. The last of the 60 characters starts at
    // 4321 + 52 = 4373, well inside the printable width of 4800, so none is cut and sent another
    // way.
    advances.resize(60, 1);
    std::vector<std::uint16_t> codes(advances.size(), 'a');
    // The fourth character stands at x 99 (1 + 8 + 1 + 89), which puts a control code with its
    // transparent-data prefix among the short moves.
    codes[3] = '\r';
    auto* run =
        new GTextStringGraphic(new GFont(font), 16, codes.data(), advances.data(),
                               static_cast<std::uint16_t>(codes.size()), GPoint(1, 400), nullptr, nullptr);
    run->ownData();
    const std::size_t at = job.flushed().size();
    ASSERT_EQ(job.play(run), 0);
    const std::string out = after(job.flushed(), at);
    std::string expected;
    std::int32_t x = 1;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // Filled with a visible character and appended by the length reported, so a wrong length
        // shows up as missing text or stray # signs in the expected string.
        std::vector<char> move(32, '#');
        std::int32_t length = 0;
        // The last two arguments choose the coordinates that are written. The first character
        // moves in x and y, the later ones in x alone; 475 is the run's y of 400 plus the top
        // margin of 75.
        job.lang().formatCursorMove(move.data(), 32, length, x, 475, 1, i == 0 ? 1 : 0);
        expected.append(move.data(), static_cast<std::size_t>(length));
        if (codes[i] < 32)
            expected += ESC + "&p1X";
        expected += static_cast<char>(codes[i]);
        x += advances[i];
    }
    EXPECT_NE(out.find(expected), std::string::npos) << visible(out) << "\nwanted\n" << visible(expected);
    // The expected text was built with the back-end's own formatter, so it is compared with
    // literal text too. Otherwise an error shared by the run and the formatter would pass unseen.
    EXPECT_NE(expected.find(ESC + "*p9Xa" + ESC + "*p10Xa" + ESC + "*p99X" + ESC + "&p1X\r" + ESC +
                            "*p100Xa" + ESC + "*p999Xa" + ESC + "*p1000Xa" + ESC + "*p4321Xa"),
              std::string::npos)
        << visible(expected);
}

// A printer font's own codes (encoding 1) print in that font; a TrueType
// font's glyph indexes never do.
TEST_F(Pcl5eTextTest, APrinterFontTakesItsOwnCodesButNotGlyphIndexes)
{
    CourierPage page(GFontImp::bitmapGlyphs);
    Job& job = page.job;
    const GFont& resident = page.font;
    std::size_t at = job.flushed().size();
    ASSERT_EQ(job.play(run16(new GFont(resident), {'H', 'i'}, 300, 400, 1)), 0);
    std::string out = after(job.flushed(), at);
    EXPECT_NE(out.find("4148T"), std::string::npos) << visible(out);
    EXPECT_NE(out.find(ESC + "*p300x475YH"), std::string::npos) << visible(out);
    EXPECT_EQ(out.find(ESC + ")s"), std::string::npos) << "no download: " << visible(out);

    // Face and size are those of the printer font, and the encoding is again 1; what differs is
    // that the font now has TrueType data. Its codes are then glyph indexes, and printing them in
    // the resident Courier would give unrelated characters.
    GFont trueType(new KindsFontImp(GFontImp::trueTypeData | GFontImp::bitmapGlyphs, fontInfo("Courier", 83),
                                    GFontRequest{}),
                   nullptr);
    at = job.flushed().size();
    ASSERT_EQ(job.play(run16(new GFont(trueType), {'H', 'i'}, 300, 600, 1)), 0);
    out = after(job.flushed(), at);
    EXPECT_EQ(out.find("4148T"), std::string::npos) << visible(out);
}

TEST_F(Pcl5eTextTest, AZeroScaleCountsAsOne)
{
    Backend setup;
    setup.more = deviceFonts({printerFont("Courier", "#1B(s#HEIGHTv%fB%A0H")});
    Job job(setup);
    job.start({{932, 1}, {202, 100}});
    job.page();
    auto* graphic = dynamic_cast<GAttributeComposite*>(job.lang().stateFor(SettingKey::graphicState));
    ASSERT_NE(graphic, nullptr);
    // A scale of zero would make the height zero and divide by zero in the pitch. The expected
    // values are those of scale 1: 50 dots x 72 / 600 = 6.00 points, and 600 / 25 = 24 characters
    // per inch.
    graphic->append(new GTransformAttribute(0, GPoint(0, 0), GScaleFactors(0.0f, 0.0f)));
    GFont font(new KindsFontImp(0, fontInfo("Courier", 50), GFontRequest{}), nullptr);
    const std::size_t at = job.flushed().size();
    ASSERT_EQ(job.play(run16(new GFont(font), {'A'}, 300, 400)), 0);
    EXPECT_NE(after(job.flushed(), at).find(ESC + "(s6.00v24H"), std::string::npos)
        << "height 50 dots at scale 1, pitch 600 / 25 / 1: " << visible(after(job.flushed(), at));
}

TEST_F(Pcl5eTextTest, RotatedMassStorageFontIsSelectedInTheVectorLanguage)
{
    Backend setup;
    // The last argument is the font's location; 2 makes it a mass storage font, whose selection
    // text is the plain name "Disk Face" and not an escape sequence.
    setup.more = deviceFonts({printerFont("Disk", "Disk Face", 1, 2)});
    Job job(setup);
    job.start({{932, 1}, {202, 100}});
    job.page();
    GFontRequest turned;
    turned.orientationAngle = 90.0f;
    GFont font(new KindsFontImp(0, fontInfo("Disk", 83), turned), nullptr);
    const std::size_t at = job.flushed().size();
    ASSERT_EQ(job.play(run16(new GFont(font), {'A'}, 300, 400)), 0);
    const std::string out = after(job.flushed(), at);
    // The order matters: the id 999 is set first, the font is selected in PCL, "*c6F" ties the
    // selected font to that id, and only then can the vector language call for it by FI999. With
    // the selection after "*c6F", the id would belong to whatever font was selected before.
    const std::size_t select = out.find(ESC + "*c999D");
    const std::size_t massStorage = out.find(ESC + "(s");
    const std::size_t end = out.find(ESC + "*c6F");
    const std::size_t fi = out.find("FI999;");
    ASSERT_NE(select, std::string::npos);
    EXPECT_LT(select, massStorage);
    EXPECT_LT(massStorage, end);
    EXPECT_LT(end, fi);
    EXPECT_EQ(out.substr(select, end - select).find(ESC + "%B"), std::string::npos)
        << "the font is selected in PCL, where the vector language can take it: " << visible(out);
    // The length is given because the text begins with a zero byte, at which a plain C string
    // would end. The count of 10 in "&n10W" is that byte plus the nine characters of "Disk Face".
    EXPECT_NE(out.find(ESC + "&n10W" + std::string("\0Disk Face", 10)), std::string::npos) << "the selection string after its kind byte 0";
    EXPECT_NE(out.find("SB0DI0,8192"), std::string::npos) << "a quarter of the 32,768 scale at 90 degrees";
}

TEST_F(Pcl5eTextTest, TrueTypeBoldSimulationIsSentOnceAndEnded)
{
    Job job(Backend().caps({0}));
    job.start({{932, 1}, {202, 100}});
    job.page();
    // Weight 700 asked of a font whose own weight is 400 is what calls for the simulation. The
    // plain request below asks for 400 and so has to switch it off again.
    GFontRequest bold;
    bold.requestedWeight = 700;
    std::unique_ptr<GTTFont> heavy(trueType(fontInfo("Hinted", 50, 400), bold));
    GFontRequest plain;
    plain.requestedWeight = 400;
    std::unique_ptr<GTTFont> regular(trueType(fontInfo("Hinted", 50, 400), plain));
    const std::size_t at = job.flushed().size();
    ASSERT_EQ(job.play(run16(new GTTFont(*heavy), {'A', 'B'}, 300, 400)), 0);
    // A second run in the same bold font, there so that a weight command sent for each run would
    // be counted twice.
    ASSERT_EQ(job.play(run16(new GTTFont(*heavy), {'C'}, 300, 500)), 0);
    std::string out = after(job.flushed(), at);
    EXPECT_EQ(count(out, ESC + "(s3B"), 1u) << visible(out);
    EXPECT_NE(out.find(ESC + "(16A" + ESC + "(s1p6.00V"), std::string::npos) << "50 dots: 6 points";
    // Marks the output again, so the bold command of the first two runs cannot satisfy or spoil
    // the checks on the plain run.
    const std::size_t mark = job.flushed().size();
    ASSERT_EQ(job.play(run16(new GTTFont(*regular), {'A'}, 300, 600)), 0);
    out = after(job.flushed(), mark);
    EXPECT_EQ(count(out, ESC + "(s0B"), 1u);
    EXPECT_EQ(out.find(ESC + "(s3B"), std::string::npos);
}

// Two font files of one unnamed description, and one face's glyph indexes
// beside its characters, each get a download of their own: the same code
// means another glyph in each.
TEST_F(Pcl5eTextTest, DownloadsAreKeptApartByFontFileAndTextEncoding)
{
    Job job(Backend().caps({0}));
    job.start({{932, 1}, {202, 100}});
    job.page();
    world.pool->registerFont(7, fontBytes(hintedTables()));
    world.pool->registerFont(8, fontBytes(hintedTables()));
    // Both fonts share this info with its empty face name, and both files hold the same bytes. The
    // file ids 7 and 8 are the one thing left to tell the downloads apart.
    const GFontInfo unnamed = fontInfo("", 50, 400);
    const GTTFont first(7, unnamed, GFontRequest{}, nullptr);
    const GTTFont second(8, unnamed, GFontRequest{}, nullptr);
    const std::size_t at = job.flushed().size();
    // Counts from the same mark at each call, so the numbers are running totals: a step up means a
    // new download, and an unchanged number means that an existing one was used.
    const auto headers = [&] { return count(after(job.flushed(), at), ESC + ")s"); };

    ASSERT_EQ(job.play(run16(new GTTFont(first), {'A'}, 300, 400)), 0);
    EXPECT_EQ(headers(), 1u);
    ASSERT_EQ(job.play(run16(new GTTFont(second), {'A'}, 300, 500)), 0);
    EXPECT_EQ(headers(), 2u) << "the second file's glyphs are not the first's";
    ASSERT_EQ(job.play(run16(new GTTFont(first), {'A'}, 300, 600)), 0);
    EXPECT_EQ(headers(), 2u) << "the first file's download serves it again";
    ASSERT_EQ(job.play(run16(new GTTFont(first), {'A'}, 300, 700, 1)), 0);
    EXPECT_EQ(headers(), 3u) << "glyph index 65 is not the character 65";
    ASSERT_EQ(job.play(run16(new GTTFont(first), {'A'}, 300, 800)), 0);
    ASSERT_EQ(job.play(run16(new GTTFont(first), {'A'}, 300, 900, 1)), 0);
    EXPECT_EQ(headers(), 3u) << "each encoding finds its own download";
}

TEST_F(Pcl5eTextTest, ACutCharacterBecomesALabelAfterTheRun)
{
    Job job;
    job.start({{932, 1}, {202, 100}});
    job.page();
    GBitmapFont font(1, fontInfo("Sans", 40), GFontRequest{}, nullptr);
    // The printable box ends at x 4800 in page coordinates; the third
    // character starts on it.
    const std::size_t at = job.flushed().size();
    // With advances of 30 the pens are at 4740, 4770 and 4800. The first two characters stay in
    // the PCL run and "c", standing on the edge, becomes the label.
    ASSERT_EQ(job.play(run8(new GBitmapFont(font), "abc", 4740, 400)), 0);
    const std::string out = after(job.flushed(), at);
    const std::size_t run = out.find(ESC + "*p4740x475Ya" + ESC + "*p4770Xb");
    const std::size_t label = out.find("LO21");
    ASSERT_NE(run, std::string::npos);
    ASSERT_NE(label, std::string::npos) << visible(out);
    EXPECT_LT(run, label) << "the run before the label is written first";
    // The label is placed at y 400 while the cursor moves of the same line use 475, because the
    // vector language counts from the printable area's corner. The byte 3 after the "c" ends the
    // label text.
    EXPECT_NE(out.find("SSPU4800,400LBc\x03", label), std::string::npos) << visible(out);
}

// The vector language reads no PCL escapes: a printer font's cut character
// is labelled in that font defined in the vector language's own terms.
TEST_F(Pcl5eTextTest, ACutPrinterFontCharacterIsLabelledInThatFont)
{
    // Each pair gives a PCL selection and the same font as an SD command, which is a list of kind
    // and value. Symbol set 19U becomes 1,629 (19 x 32 + 21); "1p" becomes 2,1 for spacing; the
    // pitch goes under 3, the height under 4, the posture under 5, the weight under 6 and the
    // typeface under 7. In the second case "s3b4099T" therefore ends as 6,3,7,4099.
    const struct {
        const char* selection;
        const char* definition;
    } cases[] = {
        {"#1B(s1p#HEIGHTv0s0b4148T", "SD1,629,2,1,4,10.00,5,0,6,0,7,4148;SS;"},
        {"#1B(s0p#PITCHh#HEIGHTv0s3b4099T", "SD1,629,2,0,3,12.00,4,10.00,5,0,6,3,7,4099;SS;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selection);
        Backend setup;
        setup.more = deviceFonts({printerFont("Courier", c.selection)});
        Job job(setup);
        job.start({{932, 1}, {202, 100}});
        job.page();
        GFont font(new KindsFontImp(0, fontInfo("Courier", 83), GFontRequest{}), nullptr);
        const std::size_t at = job.flushed().size();
        ASSERT_EQ(job.play(run16(new GFont(font), {'a', 'b', 'c'}, 4740, 400)), 0);
        const std::string out = after(job.flushed(), at);
        const std::size_t label = out.find("LO21");
        ASSERT_NE(label, std::string::npos) << visible(out);
        const std::size_t text = out.find("LB", label);
        ASSERT_NE(text, std::string::npos) << visible(out);
        // The text between "LO21", four characters long, and the first LB is where the label's
        // font is chosen. Cutting it out keeps the escapes of the PCL run before it from failing
        // the next check.
        const std::string selection = out.substr(label + 4, text - label - 4);
        EXPECT_EQ(selection.find('\033'), std::string::npos) << "no PCL escape in the vector language: " << visible(out);
        EXPECT_NE(selection.find(c.definition), std::string::npos) << visible(out);
    }
}

// More different characters than an 8-bit soft font holds: the codes past
// 255 go to further fonts of the same face, a byte each. No character is
// downloaded into an 8-bit font under a code above 255, and text selects
// only fonts it downloaded.
TEST_F(Pcl5eTextTest, CharactersPastAnEightBitFontGoToBankFontsOfTheFace)
{
    Job job;
    job.start({{932, 1}, {202, 100}});
    job.page();
    std::unique_ptr<GTTFont> font(trueType(fontInfo("Hinted")));
    const std::size_t at = job.flushed().size();
    // The second range starts where the first ends (0x400 + 160 = 0x4A0), so the two runs bring
    // 320 different characters. That is more than one font with byte codes can hold, while each
    // run stays within the 256 advances of run16.
    for (const std::uint16_t first : {0x400, 0x4A0}) {
        std::vector<std::uint16_t> codes;
        for (std::uint16_t c = first; c < first + 160; ++c)
            codes.push_back(c);
        ASSERT_EQ(job.play(run16(new GTTFont(*font), codes, 300, 400)), 0);
    }
    const std::string out = after(job.flushed(), at);
    // "*c#D" names the font that the following downloads go to and "*c#E" the code of the next
    // character. Reading both shows which fonts were created and under what codes their characters
    // were stored.
    const std::regex command("\x1B\\*c(\\d+)([DE])");
    std::set<long> fonts;
    std::size_t characters = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), command); it != std::sregex_iterator(); ++it) {
        const long value = std::stol((*it)[1]);
        if ((*it)[2] == "D") {
            fonts.insert(value);
        } else {
            ++characters;
            EXPECT_TRUE(value <= 255 || value == 65535) << "character code " << value;
        }
    }
    EXPECT_GE(characters, 320u);
    EXPECT_GE(fonts.size(), 2u) << "a bank font besides the font itself";
    // "(#X" selects a font by its id. An id that no "*c#D" named would leave the printer with some
    // other font, so each selection is looked up in the set gathered above.
    const std::regex select("\x1B\\((\\d+)X");
    std::size_t selections = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), select); it != std::sregex_iterator(); ++it, ++selections)
        EXPECT_EQ(fonts.count(std::stol((*it)[1])), 1u) << (*it)[0];
    EXPECT_GE(selections, 2u);
}

TEST_F(Pcl5eTextTest, WideCodesAfterTheFontFormatCommand)
{
    Job job(Backend().caps({0}));
    job.start({{932, 1}, {202, 100}});
    job.page();
    // Each download numbers its own codes: what the back-end's map handed
    // out does not move them, and the font's first character gets 0x8004.
    for (std::uint16_t c = 0x3000; c < 0x3000 + 0x11F; ++c)
        (void)job.lang().codeMap().mapCode(c);
    std::unique_ptr<GTTFont> font(trueType(fontInfo("Hinted")));
    const std::size_t at = job.flushed().size();
    ASSERT_EQ(job.play(run16(new GTTFont(*font), {0x4E00}, 300, 400)), 0);
    const std::string out = after(job.flushed(), at);
    EXPECT_NE(out.find(ESC + "&t38P"), std::string::npos);
    // The code 0x8004 goes out as two bytes, high byte first, which the printer reads as one
    // character after "&t38P" has switched it to two-byte text.
    EXPECT_NE(out.find(ESC + "*p300x475Y\x80\x04"), std::string::npos);
}

// A turned run goes as labels, one a character at its pen: in 16-bit codes
// of a soft font without the font format command, each in its bank's font,
// named again only where the bank changes.
TEST_F(Pcl5eTextTest, ATurnedRunLabelsEachCharacterInItsBankFont)
{
    Job job;
    job.start({{932, 1}, {202, 100}});
    job.page();
    GFontRequest turned;
    turned.orientationAngle = 90.0f;
    std::unique_ptr<GTTFont> font(trueType(fontInfo("Hinted"), turned));
    std::vector<std::uint16_t> codes;
    // Steps of two span 280 codes, more than one bank of 256, with just 140 characters. The last
    // pen is then at 300 + 139 x 30 = 4470, inside the page; all 280 would run far beyond 4800.
    for (std::uint16_t c = 0x400; c < 0x400 + 280; c += 2)
        codes.push_back(c);
    const std::size_t at = job.flushed().size();
    ASSERT_EQ(job.play(run16(new GTTFont(*font), codes, 300, 400)), 0);
    const std::string out = after(job.flushed(), at);
    // The font command is optional in the pattern because it appears only where the bank changes.
    // The label's character is matched by [\s\S], since a code's low byte can be a line break,
    // which a plain dot does not match.
    const std::regex label("PU(-?\\d+),(-?\\d+)(FI(\\d+))?LB([\\s\\S])\x03");
    std::size_t labels = 0, named = 0;
    std::set<long> fonts;
    long current = -1;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), label); it != std::sregex_iterator(); ++it) {
        SCOPED_TRACE(labels);
        EXPECT_EQ(std::stol((*it)[1]), 300 + 30 * static_cast<long>(labels));
        EXPECT_EQ(std::stol((*it)[2]), 400);
        if ((*it)[3].matched) {
            const long id = std::stol((*it)[4]);
            // Starts from -1, so the first label may name any font; after that, an FI with the id
            // already in force is an error.
            EXPECT_NE(id, current) << "a font named again while in force";
            current = id;
            fonts.insert(id);
            ++named;
        }
        ++labels;
    }
    EXPECT_EQ(labels, codes.size()) << visible(out);
    EXPECT_GE(fonts.size(), 2u) << "codes past 256 in a bank font";
    // Searches from the first label onwards: a cursor move there would mean that part of the
    // turned run went out as PCL text.
    EXPECT_EQ(out.find(ESC + "*p", out.find("PU")), std::string::npos) << "no PCL text after the first label";
    for (const long id : fonts)
        EXPECT_NE(out.find(ESC + "*c" + std::to_string(id) + "D"), std::string::npos) << id;
}

// A character's cursor move goes straight into the run where the widest
// fits, and through a copy cut as a bounded print cuts it where it does not:
// the same text either way.
TEST_F(Pcl5eTextTest, CursorMovesAreTheirPrintedTextAtEveryRoom)
{
    Job job;
    job.start({{932, 1}, {202, 100}});
    job.page();
    // The pairs cover the steps from one digit count to the next, negative values and the limits
    // of 32 bits. The smallest value is written as a difference because 2147483648 alone does not
    // fit an int.
    for (const auto& [x, y] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {300, 400}, {-32768, 32767}, {0, -1}, {2147483647, -2147483647 - 1}, {9, 10}, {99, 100},
             {999, 1000}, {9999, 10000}})
        for (const std::int32_t start : {0, 5})
            for (const std::int32_t capacity : {128, 40, 33, 20, 9, 6}) {
                SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y) + " from " + std::to_string(start) +
                             " of " + std::to_string(capacity));
                char printed[64];
                // snprintf writes one character less than its limit and a final zero, which is the
                // cut expected of the formatter. From 5 of 6 there is room for the zero alone, so
                // the text is empty and the length stays 5. The widest move has 26 characters, so
                // it fits in 28 bytes but not in 20.
                std::snprintf(printed, std::min<std::size_t>(sizeof printed, capacity - start), "\x1b*p%dx%dY",
                              static_cast<int>(x), static_cast<int>(y));
                // One byte more than the formatter is told about, filled with #, shows any write
                // beyond the capacity.
                std::vector<char> text(static_cast<std::size_t>(capacity) + 1, '#');
                std::int32_t length = start;
                job.lang().formatCursorMove(text.data(), capacity, length, x, y, 1, 1);
                EXPECT_EQ(std::string(text.data() + start), std::string(printed));
                EXPECT_EQ(length, start + static_cast<std::int32_t>(std::strlen(printed)));
                EXPECT_EQ(text[static_cast<std::size_t>(capacity)], '#') << "nothing past the capacity";
            }
}

TEST_F(Pcl5eTextTest, LabelPathKeepsTheVectorRotation)
{
    Job job;
    job.start({{932, 1}, {202, 100}});
    job.page();
    job.lang().enterVectorMode(0);
    // A rotation is put in force first, so that the label path has something to save: it must
    // cancel the 270 degrees with "RO;" for its labels and set them again afterwards.
    job.lang().setVectorRotation(270);
    GFontRequest bold;
    bold.requestedWeight = 700;
    GBitmapFont font(1, fontInfo("Sans", 40), bold, nullptr);
    const std::size_t at = job.flushed().size();
    ASSERT_EQ(job.play(run8(new GBitmapFont(font), "ab", 4760, 400)), 0) << "bold asked: labels";
    const std::string out = after(job.flushed(), at);
    const std::size_t bank = out.find(ESC + ")s68W");
    ASSERT_NE(bank, std::string::npos);
    // The escape and ")s68W" take six bytes, so the header begins at bank + 6, and its symbol set
    // starts at byte 14, high byte first. 309 is 1 x 256 + 53, hence the 1.
    EXPECT_EQ(out[bank + 6 + 14], 1) << "symbol set 309";
    // The second character is at 4760 + 30 = 4790. The label opens with the rotation cleared and
    // bitmap fonts admitted by SB1, which the closing "SB;" takes back.
    EXPECT_NE(out.find("DI;PU4790,400;LO21;RO;SB1FI"), std::string::npos) << visible(out);
    EXPECT_NE(out.find(";LBb\x03;RO270SB;"), std::string::npos) << "the rotation in force again";
}

namespace {

struct CursorMove {
    int x = 0, y = 0;
};

// The cursor moves ("*p#x#Y") that start raster images, in order.
std::vector<CursorMove> imageStarts(const std::string& out)
{
    std::vector<CursorMove> starts;
    for (std::size_t at = out.find(ESC + "*p"); at != std::string::npos; at = out.find(ESC + "*p", at + 1)) {
        int x = 0, y = 0, used = 0;
        // %n is not counted in the result and is stored only once the "Y" has matched, so used
        // stays 0 for a command that breaks off after the second number. A move along the line,
        // such as "*p330X", fails at the capital X and is passed over.
        if (std::sscanf(out.c_str() + at + 3, "%dx%dY%n", &x, &y, &used) == 2 && used > 0) {
            const std::size_t next = at + 3 + static_cast<std::size_t>(used);
            const std::size_t raster = out.find(ESC + "*r", next);
            // The raster command has to come before the next cursor move, otherwise it belongs to
            // that one. With no further move, find returns npos, which is greater than any
            // position, and the start still counts.
            if (raster != std::string::npos && out.find(ESC + "*p", next) > raster)
                starts.push_back({x, y});
        }
    }
    return starts;
}

// The characters placed with a cursor move ("*p#x#Y" and the code byte), in order.
std::vector<CursorMove> placedCharacters(const std::string& out, std::string* codes = nullptr)
{
    // Moves in x alone are not listed, so this suits runs that give both coordinates for each
    // character. Codes are appended to the caller's string without clearing it, in step with the
    // returned positions.
    std::vector<CursorMove> placed;
    for (std::size_t at = out.find(ESC + "*p"); at != std::string::npos; at = out.find(ESC + "*p", at + 1)) {
        int x = 0, y = 0, used = 0;
        if (std::sscanf(out.c_str() + at + 3, "%dx%dY%n", &x, &y, &used) == 2 && used > 0) {
            const std::size_t next = at + 3 + static_cast<std::size_t>(used);
            // An escape after the move means that another command follows and not a character. A
            // control code sent as transparent data begins with an escape as well and is therefore
            // not listed.
            if (next < out.size() && out[next] != '\x1b') {
                placed.push_back({x, y});
                if (codes)
                    codes->push_back(out[next]);
            }
        }
    }
    return placed;
}

std::size_t countOf(const std::string& out, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST_F(Pcl5eTextTest, TextUnderATurnedTransformPlacesGlyphsTurnedOnce)
{
    // A watermark's run: the origin at the paper's centre, turned 45
    // degrees. The language turns characters by quarter turns only, so each
    // glyph is turned here, once, and sent as a character of a bitmap soft
    // font; the run places it at each pen along the turned baseline, and
    // the next page's run only places it again.
    Job job;
    job.start({{932, 1}, {202, 100}});
    job.page();
    auto* graphic = dynamic_cast<GAttributeComposite*>(job.lang().stateFor(SettingKey::graphicState));
    ASSERT_NE(graphic, nullptr);
    graphic->append(new GTransformAttribute(45, GPoint(2550, 3300), GScaleFactors(1.0f, 1.0f)));
    GBitmapFont font(1, fontInfo("Sans", 40), GFontRequest{}, nullptr);
    std::unique_ptr<GTTFont> outlines(trueType(fontInfo("Hinted", 40)));
    std::size_t at = job.flushed().size();
    // Four equal letters separate placing from downloading: four cursor moves, but one font header
    // and one character.
    ASSERT_EQ(job.play(run8(new GTTFont(*outlines), "aaaa", -60, 10)), 0);
    std::string out = after(job.flushed(), at);
    EXPECT_EQ(placedCharacters(out).size(), 4u) << "TrueType glyphs turn too: " << visible(out);
    EXPECT_EQ(countOf(out, ESC + ")s"), 1u) << "one soft font: " << visible(out);
    EXPECT_EQ(countOf(out, ESC + "(s"), 1u) << "one character, turned once: " << visible(out);

    // The second pass plays an equal run in the same job. It must be placed the same way, but with
    // no header and no character data, since the turned glyphs are already in the printer.
    for (const int page : {1, 2}) {
        SCOPED_TRACE(page);
        at = job.flushed().size();
        ASSERT_EQ(job.play(run8(new GBitmapFont(font), "abab", -60, 10)), 0);
        out = after(job.flushed(), at);
        EXPECT_EQ(countOf(out, ESC + ")s"), page == 1 ? 1u : 0u) << "the soft font's header: " << visible(out);
        EXPECT_EQ(countOf(out, ESC + "(s"), page == 1 ? 2u : 0u) << "its two characters: " << visible(out);
        EXPECT_TRUE(imageStarts(out).empty()) << visible(out);
        std::string codes;
        const std::vector<CursorMove> placed = placedCharacters(out, &codes);
        ASSERT_EQ(placed.size(), 4u) << "every character, the ones left of the origin too: " << visible(out);
        // The soft font's codes need not be the letters themselves, so the pattern is checked
        // instead: for "abab" the first and third codes agree, the second and fourth agree, and
        // the two pairs differ.
        EXPECT_EQ(codes[0], codes[2]);
        EXPECT_EQ(codes[1], codes[3]);
        EXPECT_NE(codes[0], codes[1]);
        for (std::size_t i = 1; i < placed.size(); ++i) {
            // An advance of 30 along a baseline rising at 45 degrees.
            EXPECT_NEAR(placed[i].x - placed[i - 1].x, 21, 1) << i;
            // Negative because y grows downwards on the page while the baseline rises; 30 x 0.707
            // is about 21.
            EXPECT_NEAR(placed[i].y - placed[i - 1].y, -21, 1) << i;
        }
        // The first pen position, 60 left of and 10 below the origin, turns
        // to (-35, +49) from the paper's centre (cursor 2475, 3300).
        EXPECT_NEAR(placed[0].x, 2475 - 35, 1);
        // With y downwards, (-60, 10) turns to x = (-60 + 10) x 0.707 = -35 and y = (60 + 10) x
        // 0.707 = 49. The centre, (2550, 3300) on the paper, is (2475, 3300) for the cursor, whose
        // x starts at the printable edge 75 dots in.
        EXPECT_NEAR(placed[0].y, 3300 + 49, 1);
    }
    EXPECT_TRUE(drvtest::pcl5e::passesPcl5eChecker(
        std::span(reinterpret_cast<const std::uint8_t*>(job.flushed().data()), job.flushed().size()),
        drvtest::pcl5e::Options::bare()));
}

TEST_F(Pcl5eTextTest, ARepeatedTurnedRunIsPlacedAnewWhenItsStartTransformOrCodesChange)
{
    // A run repeated on every page is laid out once; one that starts, turns
    // about or spells otherwise is placed where a job drawing it first
    // would place it.
    struct Case {
        const char* label;
        const char* text;
        std::int16_t x, y;
        GPoint origin;
        float scale;
    };
    // The order is part of the test. From the third entry to the eighth, each differs from the one
    // before in a single respect, so a remembered layout that ignores that respect would be used
    // wrongly. The last entry returns to the first after all the changes.
    const Case cases[] = {
        {"first", "abab", -60, 10, GPoint(2550, 3300), 1.0f},
        {"the same again", "abab", -60, 10, GPoint(2550, 3300), 1.0f},
        {"another start across", "abab", -20, 10, GPoint(2550, 3300), 1.0f},
        {"another start down", "abab", -20, 40, GPoint(2550, 3300), 1.0f},
        {"another origin across", "abab", -20, 40, GPoint(2000, 3300), 1.0f},
        {"another origin down", "abab", -20, 40, GPoint(2000, 3000), 1.0f},
        {"other codes", "abba", -20, 40, GPoint(2000, 3000), 1.0f},
        {"a smaller page", "abba", -20, 40, GPoint(2000, 3000), 0.5f},
        {"the first again", "abab", -60, 10, GPoint(2550, 3300), 1.0f},
    };
    GBitmapFont font(1, fontInfo("Sans", 40), GFontRequest{}, nullptr);
    const auto place = [&](Job& job, const Case& c) {
        auto* graphic = dynamic_cast<GAttributeComposite*>(job.lang().stateFor(SettingKey::graphicState));
        // A fatal assertion cannot be used in a lambda that returns a value. The empty string
        // returned instead has no comma, and the caller's check on the expected text catches it.
        if (graphic == nullptr)
            return std::string();
        // Takes the previous case's transform out before the next is appended, so the state holds
        // one at a time. In a new job there may be none, and deleting a null pointer does nothing.
        delete graphic->removeByClassId(GClassId::GTransformAttribute);
        graphic->append(new GTransformAttribute(45, c.origin, GScaleFactors(c.scale, c.scale)));
        const std::size_t at = job.flushed().size();
        EXPECT_EQ(job.play(run8(new GBitmapFont(font), c.text, c.x, c.y)), 0);
        std::string codes;
        std::string placed;
        for (const CursorMove& m : placedCharacters(after(job.flushed(), at), &codes))
            placed += std::to_string(m.x) + "," + std::to_string(m.y) + " ";
        // The codes spelled by their first use in the run.
        std::string spelled;
        // Replaces each code by a letter for the place of its first use, so "abba" gives "abba"
        // whatever codes the font handed out. The long-lived job and the new one may number their
        // characters differently, and this keeps the comparison to the pattern and the positions.
        for (const char code : codes)
            spelled += static_cast<char>('a' + codes.find(code));
        return placed + spelled;
    };
    Job job;
    job.start({{932, 1}, {202, 100}});
    job.page();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new job for each case has no earlier layout to reuse, so its placement serves as the
        // reference for the job that has drawn the previous cases.
        Job fresh;
        fresh.start({{932, 1}, {202, 100}});
        fresh.page();
        const std::string expected = place(fresh, c);
        ASSERT_NE(expected.find(','), std::string::npos);
        EXPECT_EQ(place(job, c), expected);
    }
}

TEST_F(Pcl5eTextTest, TheTextClipBoxKeepsThePageAroundAMovedOrTurnedOrigin)
{
    Job job;
    job.start({{932, 1}, {202, 100}});
    job.page();
    auto* graphic = dynamic_cast<GAttributeComposite*>(job.lang().stateFor(SettingKey::graphicState));
    ASSERT_NE(graphic, nullptr);
    auto* transform = new GTransformAttribute(0, GPoint(2550, 3300), GScaleFactors(1.0f, 1.0f));
    graphic->append(transform);
    // Left of and above a centred origin is still the page: the printable
    // area, from (75, 75) on the paper, around the paper's centre.
    GPcl5e::TextBox box = job.lang().textClipBox();
    // The box is given relative to the transform's origin, so its left and top are negative here:
    // -2475 and -3225. The right and bottom edges are the margin plus the printable size, 75 +
    // 4800 and 75 + 6300, less the origin.
    EXPECT_EQ(box.left, 75 - 2550);
    EXPECT_EQ(box.top, 75 - 3300);
    EXPECT_EQ(box.right, 4875 - 2550);
    EXPECT_EQ(box.bottom, 6375 - 3300);
    // Off the quarter turns the box clips nothing (it gave four zero edges).
    graphic->remove(transform);
    // The removed transform is deleted here, after it has left the state and before the 30 degree
    // one takes its place.
    delete transform;
    graphic->append(new GTransformAttribute(30, GPoint(2550, 3300), GScaleFactors(1.0f, 1.0f)));
    box = job.lang().textClipBox();
    // The limits are those of 16-bit coordinates, in which the runs of these tests give their
    // positions, so no run can fall outside the box.
    EXPECT_LE(box.left, -32768);
    EXPECT_LE(box.top, -32768);
    EXPECT_GE(box.right, 32767);
    EXPECT_GE(box.bottom, 32767);
}

TEST_F(Pcl5eTextTest, TextOnAPageWithoutAMediumIsWritten)
{
    // An orientation the printer has no medium for: the printer cuts the
    // text to its page, nothing is dropped here.
    Backend setup;
    setup.more = deviceFonts({printerFont("Courier", "#1B(s1p#HEIGHTv0s0b4148T")});
    Job job(setup);
    job.start({{932, 1}, {202, 100}});
    // The state is put together by hand because pageState adds a Letter medium to each page; this
    // one carries the orientation and nothing else.
    auto* state = new GState(SettingKey::pageState);
    state->append(new GValueAttribute(270, 265));
    ASSERT_EQ(job.play(new GPageStart(state, 0)), 0);
    const GPcl5e::TextBox clip = job.lang().textClipBox();
    EXPECT_LE(clip.left, 0);
    EXPECT_LE(clip.top, 0);
    EXPECT_GE(clip.right, 32767);
    EXPECT_GE(clip.bottom, 32767);
    GFont font(new KindsFontImp(0, fontInfo("Courier", 83), GFontRequest{}), nullptr);
    const std::size_t at = job.flushed().size();
    ASSERT_EQ(job.play(run16(new GFont(font), {'H', 'i'}, 300, 400)), 0);
    // Without a medium there is no top margin to add, so y stays 400, where the same run on a
    // Letter page is expected at 475.
    EXPECT_NE(after(job.flushed(), at).find(ESC + "*p300x400YH" + ESC + "*p330Xi"), std::string::npos)
        << visible(after(job.flushed(), at));
}

TEST_F(Pcl5eTextTest, APageStartsFromTheDefaultGraphicStateAndItsOwnTransform)
{
    // A later page's state carries a transform to the printable area's
    // corner; the default graphic state may carry one too. Either is sent
    // with the page's first drawing, and text stays where the first page,
    // without one, prints it.
    struct Case {
        const char* name;
        bool inDefaults, inPage;
    } cases[] = {{"none", false, false}, {"default graphic state", true, false}, {"page state", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        job.start({{932, 1}, {202, 100}});
        // Makes a new transform at each call, because the default state, the page state and the
        // next page's state each take an object of their own.
        const auto corner = [] { return new GTransformAttribute(0, GPoint(75, 75), GScaleFactors(1.0f, 1.0f)); };
        if (c.inDefaults) {
            auto* bundle = new GGraphicBundle(SettingKey::graphicState);
            bundle->append(corner());
            // Done before the page start is played, as that is when the page takes over the
            // default graphic state.
            job.lang().defaultState()->append(bundle);
        }
        GState* page = pageState(PageSetup());
        if (c.inPage)
            page->append(corner());
        const std::size_t at = job.flushed().size();
        ASSERT_EQ(job.play(new GPageStart(page, 0)), 0);
        auto* drawing = new GGraphicBundle(SettingKey::graphicState);
        drawing->setBrush(new GBrush(new GColorPaint(new GRGBColor(0, 0, 0, 255)), SettingKey::brush));
        // The transform goes out with the first drawing and not with the page start, so a
        // rectangle is drawn before the output is searched for "&a0P".
        ASSERT_EQ(job.play(new GRectangleGraphic(GRect(100, 100, 200, 200), drawing, 0)), 0);
        GBitmapFont font(1, fontInfo("Sans", 40), GFontRequest{}, nullptr);
        ASSERT_EQ(job.play(run8(new GBitmapFont(font), "ab", 300, 400)), 0);
        const std::string out = after(job.flushed(), at);
        EXPECT_EQ(out.find(ESC + "&a0P") != std::string::npos, c.inDefaults || c.inPage) << visible(out);
        // The same position in all three cases: a transform to the corner (75, 75) describes the
        // origin that a page without one already has, and must not move the text by another 75
        // dots.
        EXPECT_NE(out.find(ESC + "*p300x475Ya"), std::string::npos) << visible(out);
        if (!c.inPage)
            continue;
        // The next page's transform, equal to the one kept, goes out again.
        job.endPage();
        // An equal transform on a new page. If the back-end compared it with the one it kept from
        // the page before and found no change, the command would be missing from the second page.
        GState* next = pageState(PageSetup());
        next->append(corner());
        const std::size_t second = job.flushed().size();
        ASSERT_EQ(job.play(new GPageStart(next, 0)), 0);
        auto* again = new GGraphicBundle(SettingKey::graphicState);
        again->setBrush(new GBrush(new GColorPaint(new GRGBColor(0, 0, 0, 255)), SettingKey::brush));
        ASSERT_EQ(job.play(new GRectangleGraphic(GRect(100, 100, 200, 200), again, 0)), 0);
        EXPECT_NE(after(job.flushed(), second).find(ESC + "&a0P"), std::string::npos);
    }
}

TEST_F(Pcl5eTextTest, EachBackEndCollectsItsOwnRunAcrossThreads)
{
    // Back-ends printing text on several threads at once give what each
    // gives alone: the run of PCL text being collected is their own.
    Backend setup;
    setup.more = deviceFonts({printerFont("Courier", "#1B(s0p#PITCHh#HEIGHTv0s0b4099T")});
    constexpr int jobs = 4;
    std::vector<std::unique_ptr<GFont>> fonts;
    std::vector<std::unique_ptr<Job>> solo, together;
    for (int i = 0; i < jobs; ++i) {
        // A font is shared by the solo job and the threaded job of the same number. That is no
        // conflict, because the solo jobs finish before the threads start, and thread i then uses
        // just fonts[i] and together[i].
        fonts.push_back(
            std::make_unique<GFont>(new KindsFontImp(0, fontInfo("Courier", 50), GFontRequest{}), nullptr));
        for (auto* list : {&solo, &together}) {
            list->push_back(std::make_unique<Job>(setup));
            list->back()->start({{932, 1}, {202, 100}});
            list->back()->page();
        }
    }
    const auto print = [&](Job& job, int i) {
        // Each job prints a letter of its own, so characters that strayed into another job's run
        // would show in the comparison. The 90 codes reach 100 + 90 x 30 = 2800, clear of the
        // right edge.
        const std::string codes(90, static_cast<char>('a' + i));
        for (int line = 0; line < 40; ++line)
            (void)job.play(run8(new GFont(*fonts[i]), codes, static_cast<std::int16_t>(100 + i), 300));
    };
    for (int i = 0; i < jobs; ++i)
        print(*solo[i], i);
    std::vector<std::thread> threads;
    for (int i = 0; i < jobs; ++i)
        threads.emplace_back([&, i] { print(*together[i], i); });
    // The outputs are read after the join, so flushing on the main thread cannot meet a job that
    // is still printing.
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < jobs; ++i)
        EXPECT_EQ(together[i]->flushed(), solo[i]->flushed()) << "job " << i;
}

// ---- A page of text as a golden ------------------------------------------------------

namespace {

const char* const dejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The tables of an sfnt file by tag.
std::map<std::string, std::vector<std::uint8_t>> sfntTables(const std::vector<std::uint8_t>& file)
{
    std::map<std::string, std::vector<std::uint8_t>> tables;
    // Reads n bytes as a big-endian number. The checked access of at() throws for a directory that
    // runs past the end of the file.
    const auto be = [&](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int k = 0; k < n; ++k)
            v = (v << 8) | file.at(at + k);
        return v;
    };
    const std::uint32_t n = be(4, 2);
    for (std::uint32_t t = 0; t < n; ++t) {
        // The table directory starts at byte 12 and has 16 bytes for each table: the tag, a
        // checksum, then the offset at 8 and the length at 12. The third entry, t = 2, is at 12 +
        // 32 = 44.
        const std::size_t e = 12 + 16 * t;
        const std::string tag(file.begin() + static_cast<long>(e), file.begin() + static_cast<long>(e) + 4);
        const std::uint32_t offset = be(e + 8, 4), length = be(e + 12, 4);
        tables[tag].assign(file.begin() + offset, file.begin() + offset + length);
    }
    return tables;
}

} // namespace

TEST_F(Pcl5eTextTest, APageOfTextInResidentTrueTypeAndBitmapFontsMatchesItsGolden)
{
    const renderer::FontBytes file = renderer::readFontFile(dejaVuSans);
    // The golden depends on this very font, so the test is skipped where it is not installed;
    // another font would give different bytes.
    if (!file)
        GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    world.pool->registerFont(20, file);
    const auto source = sfntTables(*file);

    struct Case {
        const char* name;
        std::vector<std::uint32_t> capabilities;
        std::uint8_t trueTypeFormat;
    } cases[] = {{"text.plain", {}, 15}, {"text.font-format", {0}, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Font ids are counted across jobs, so the count is reset for each case. Without this the
        // ids, and with them the golden files and the 1001 expected below, would depend on what
        // had been printed earlier in the process.
        GPcl5eDownloadedFont::resetPclFontIds();
        Backend setup = Backend().caps(c.capabilities);
        setup.more = deviceFonts({printerFont("Courier", "#1B(s0p#PITCHh#HEIGHTv0s0b4099T", 1)});
        Job job(setup);
        job.start({{932, 1}, {202, 100}});
        job.page();

        GFont courier(new KindsFontImp(0, fontInfo("Courier", 50), GFontRequest{}), nullptr);
        GFontInfo sansInfo = fontInfo("DejaVu Sans", 50);
        // Widens the declared range of characters so that it takes in 0xE9, which the TrueType run
        // prints.
        sansInfo.lastChar = 255;
        GTTFont sans(20, sansInfo, GFontRequest{}, nullptr);
        GBitmapFont bitmap(1, fontInfo("DejaVu Sans", 40), GFontRequest{}, nullptr);

        ASSERT_EQ(job.play(run16(new GFont(courier), {'P', 'C', 'L', ' ', 0xE9}, 300, 300)), 0);
        ASSERT_EQ(
            job.play(run16(new GTTFont(sans), {'T', 'r', 'u', 'e', 'T', 'y', 'p', 'e', ' ', 0xE9}, 300, 400)),
            0);
        ASSERT_EQ(job.play(run8(new GBitmapFont(bitmap), "Bitmap\r", 300, 500, 0)), 0);
        // The pens are at 4740, 4770, 4800 and 4830, so the run reaches the right edge at its
        // third character and brings labels into the golden.
        ASSERT_EQ(job.play(run16(new GTTFont(sans), {'T', 'y', 'p', 'e'}, 4740, 600)), 0)
            << "cut at the edge";
        job.endPage();
        job.end();

        // Read after the end of the job, since bytes() does not flush what is still buffered.
        const std::string bytes = job.bytes();
        const drvtest::Bytes data = drvtest::toBytes(bytes);
        const auto report = drvtest::pcl5e::checkPcl5e(data, drvtest::pcl5e::Options::bare());
        EXPECT_TRUE(report.ok()) << report.summary();
        // Courier is the printer's own font and needs no download, and the two TrueType runs share
        // one.
        ASSERT_EQ(report.fonts.size(), 2u) << "one TrueType and one bitmap download";
        const auto& trueType = report.fonts[0];
        EXPECT_EQ(trueType.format, c.trueTypeFormat);
        EXPECT_EQ(trueType.id, 1001);
        for (const char* tag : {"cvt ", "fpgm", "head", "hhea", "hmtx", "maxp", "prep"}) {
            SCOPED_TRACE(tag);
            ASSERT_TRUE(trueType.tables.count(tag));
            // The downloaded copy of each table is compared byte for byte with the table cut from
            // the font file, whichever format the header has.
            EXPECT_EQ(trueType.tables.at(tag), source.at(tag))
                << "the GT segment gives back the font's table";
        }
        EXPECT_TRUE(trueType.tables.at("gdir").empty());
        EXPECT_EQ(report.fonts[1].format, c.capabilities.empty() ? 20 : 16);
        EXPECT_NE(bytes.find(ESC + "&p1X\r"), std::string::npos);
        EXPECT_NE(bytes.find("LO21"), std::string::npos);
        EXPECT_TRUE(drvtest::matchesGoldenFile(
            std::string("core/pcl5e/tests/golden/") + c.name + ".prn", data,
            [](std::span<const std::uint8_t> b) { return drvtest::pcl5e::dumpPcl5e(b); }));
    }
}

TEST_F(Pcl5eTextTest, AFullPrinterUnloadsOnlyDownloadsOfEarlierPagesLeastRecentlyUsedFirst)
{
    // The default budget with the default overhead: one bitmap font's
    // estimate is the whole printer, so every download finds it full.
    Job job;
    // Started without the settings that the other tests pass, because this one needs the default
    // memory figures.
    job.start();
    job.page();
    const GBitmapFont a(1, fontInfo("Alpha", 40), GFontRequest{}, nullptr);
    const GBitmapFont b(1, fontInfo("Beta", 40), GFontRequest{}, nullptr);
    const GBitmapFont c(1, fontInfo("Gamma", 40), GFontRequest{}, nullptr);
    // Each header's font id, in the order the headers went.
    const auto headers = [&job] {
        std::vector<std::string> ids;
        const std::string out = job.flushed();
        for (std::size_t at = out.find(ESC + ")s"); at != std::string::npos; at = out.find(ESC + ")s", at + 1)) {
            const std::size_t id = out.rfind(ESC + "*c", at);
            // The id lies between "*c", which with its escape is three bytes, and the "D" right
            // before the header. For id 1001 the header starts 8 bytes after the escape, and 8 - 4
            // leaves the four digits.
            ids.push_back(out.substr(id + 3, at - id - 4));
        }
        return ids;
    };
    // Searches the whole job for the command that names the font and deletes it ("d2F"). The
    // result is a position, or npos if the font was not unloaded.
    const auto deleted = [&job](const std::string& id) { return job.flushed().find(ESC + "*c" + id + "d2F"); };

    ASSERT_EQ(job.play(run8(new GBitmapFont(a), "ab", 300, 400)), 0);
    ASSERT_EQ(job.play(run8(new GBitmapFont(b), "ab", 300, 500)), 0);
    // Both fonts are used a second time with new letters while the printer counts as full.
    // Unloading one to make room for the other would show as a third header.
    ASSERT_EQ(job.play(run8(new GBitmapFont(a), "cd", 300, 600)), 0);
    ASSERT_EQ(job.play(run8(new GBitmapFont(b), "cd", 300, 700)), 0);
    auto ids = headers();
    ASSERT_EQ(ids.size(), 2u) << "a font the page uses is never unloaded for another";
    const std::string idA = ids[0], idB = ids[1];
    EXPECT_EQ(deleted(idA), std::string::npos);
    EXPECT_EQ(deleted(idB), std::string::npos);

    job.endPage();
    job.page();
    // Using Beta first on the new page protects it, which leaves Alpha, last used on the page
    // before, as the one download that may go when Gamma needs room.
    ASSERT_EQ(job.play(run8(new GBitmapFont(b), "ab", 300, 400)), 0);
    EXPECT_EQ(headers().size(), 2u) << "a download of an earlier page serves the next";
    ASSERT_EQ(job.play(run8(new GBitmapFont(c), "ab", 300, 500)), 0);
    ids = headers();
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_NE(deleted(idA), std::string::npos) << "the least recently used download makes room";
    EXPECT_EQ(deleted(idB), std::string::npos) << "this page drew with it";
    // Sending Alpha again finds the printer full once more, but Beta and Gamma have both been used
    // on this page. The download has to go ahead without unloading either; ids[2] is Gamma's.
    ASSERT_EQ(job.play(run8(new GBitmapFont(a), "ab", 300, 600)), 0);
    ids = headers();
    ASSERT_EQ(ids.size(), 4u) << "the unloaded font is sent again";
    EXPECT_EQ(deleted(ids[2]), std::string::npos) << "this page drew with it";
}
