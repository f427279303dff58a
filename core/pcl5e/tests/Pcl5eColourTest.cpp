// Colour output of the PCL 5e back-end: colour mode and render modes from
// the document settings, pen and brush colours with their caches, grey
// dither patterns on black-and-white printers and the pattern table.

#include "GBitmap.h"
#include "GBrush.h"
#include "GColorPaint.h"
#include "GPcl5ePatternTable.h"
#include "GPen.h"
#include "GRGBColor.h"
#include "GRasterOperation.h"
#include "GRasterPaint.h"
#include "GTintavoAttribute.h"
#include "Pcl5eChecker.h"
#include "Pcl5eTestJob.h"

#include <gtest/gtest.h>

using namespace pcl5etest;

namespace {

// The tests pass the new paint straight to a GBrush or GPen and do not delete it themselves.
GColorPaint* colourPaint(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return new GColorPaint(new GRGBColor(r, g, b, 0));
}

// A 1-bit 8 x 8 checker board as a pattern paint.
GRasterPaint patternPaint(std::int32_t firstFlag, std::int32_t secondFlag)
{
    // One byte per row of 8 pixels, so 8 rows need a byteSize of 8. The array comes from new[] and
    // is not deleted here, which is why ownsBits is set.
    GBitmapDescription d;
    d.ownsBits = 1;
    d.bits = new std::uint8_t[8]{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    d.byteSize = 8;
    d.bounds = GRect(0, 0, 8, 8);
    d.bitsPerPixel = 1;
    return GRasterPaint(GBitmap(d), firstFlag, secondFlag);
}

// Colour maps 1..3 and halftones 4..6 translated to 10 x the code.
void colourLists(GConfiguration* config)
{
    // Both lists get the same translation, 1 to 10 up to 6 to 60. The render mode test finds these
    // values again in the output, for instance 10 as the byte 0x0A and 40 in "*t40J".
    for (std::uint32_t key : {537u, 533u}) {
        auto* list = new MAssociationList(key);
        for (std::int16_t code = 1; code <= 6; ++code)
            list->replace(
                new MPersistentAssociation(new GValueAttribute(code, 0),
                                           new GValueAttribute(static_cast<std::int16_t>(code * 10), 0), 0));
        config->append(list);
    }
}

// A job on the first page of a printer of the given colour capability,
// with key 296 (when given) and the colour treatments of text and graphics.
struct ColourPage {
    Job job;
    // Offset in the job's output up to which next() has already handed out bytes.
    std::size_t mark = 0;

    // The order matters: capability and settings are in place before the job starts, and the mark
    // is taken between the start and the page. The first next() therefore returns the page start
    // without the job start.
    ColourPage(std::int32_t capability, std::optional<std::int16_t> colourMode, bool sameTreatments = true,
               Backend setup = Backend().dither(4))
        : job([&] {
              // The job is built in the initialiser list, so its setup has to be completed inside
              // this lambda; by the constructor body it would be too late. The parameter is a
              // copy, so the caller's setup is not changed.
              setup.more = colourLists;
              return setup;
          }())
    {
        job.lang().setColorCapability(capability);
        GState* settings = documentState({});
        // Without a value the attribute is left out altogether, which is a different case from a
        // value of 0.
        if (colourMode)
            settings->append(new GValueAttribute(*colourMode, 296));
        // The arguments after the key are pairs of colour map and halftone: 1/4 for text, 1/4 or
        // 2/4 for graphics, then 3/6. With the flag false, text and graphics differ in the colour
        // map alone.
        settings->append(new GTintavoAttribute(295, 1, 4, sameTreatments ? 1 : 2, 4, 3, 6));
        job.startWith(settings);
        mark = job.flushed().size();
        job.page(PageSetup().type("Plain"));
    }
    // Returns what was written since the last call and moves the mark to the end. Tests also call
    // it for that effect alone, to drop output they are not interested in.
    std::string next()
    {
        const std::string out = job.flushed().substr(mark);
        mark = job.bytes().size();
        return out;
    }
};

std::string pageStart(const std::string& out)
{
    // Cuts before the paper command. If that is absent, find gives npos and the whole text is
    // returned.
    return out.substr(0, out.find(ESC + "&l2A"));
}

} // namespace

TEST(Pcl5eColour, ColourModeFromTheSettingsAndTheCapability)
{
    // The resulting mode is 1 for colour, 0 for grey and 2 for black and white. monochromePrint
    // tells whether the switch ESC &b1M is expected as well.
    struct Case {
        const char* name;
        std::int32_t capability;
        std::optional<std::int16_t> setting;
        std::int32_t mode;
        bool monochromePrint;
    };
    // Setting 1 is the one whose result depends on the capability: with 1 it gives grey and the
    // printer switch, with 0 grey without the switch, and with 2 black and white. A missing or
    // unknown setting leaves mode 2.
    const Case cases[] = {
        {"colour", 1, 0, 1, false},
        {"grey on a colour printer", 1, 1, 0, true},
        {"grey on a printer of capability 0", 0, 1, 0, false},
        {"grey on any other printer is black and white", 2, 1, 2, false},
        {"black and white", 1, 3, 2, false},
        {"no setting keeps black and white", 1, std::nullopt, 2, false},
        {"an unknown value keeps it", 1, 7, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColourPage page(c.capability, c.setting);
        EXPECT_EQ(page.job.lang().colorMode(), c.mode);
        const std::string start = pageStart(page.next());
        EXPECT_EQ(count(start, ESC + "&b1M"), c.monochromePrint ? 1u : 0u);
        // Colour and grey define the nine render modes, then select mode 1.
        EXPECT_EQ(count(start, ESC + "*v6W"), c.mode == 2 ? 0u : 9u);
        // In black and white no render modes are defined, so there is no selected one to compare.
        if (c.mode != 2) {
            EXPECT_EQ(page.job.lang().renderMode(), 1);
        }
    }
}

TEST(Pcl5eColour, RenderModesCarryTheMappedTreatments)
{
    // With false the graphics colour map is 2 and the text one stays 1. Mode 1 must therefore
    // carry 0x0A (10) and mode 7 0x14 (20), while the halftone is 40 in both.
    ColourPage page(1, 0, false);
    const std::string start = pageStart(page.next());
    // Mode 1 (text): colour map 1 and halftone 4 mapped to 10 and 40.
    const std::string mode1 = ESC + "&p1i6c1S" + ESC + "*v6W" + std::string("\x02\x03\x08\x08\x08\x08", 6) +
                              ESC + "*o3W" + std::string("\x06\x04\x0a", 3) + ESC + "*t40J";
    EXPECT_NE(start.find(mode1), std::string::npos);
    // Mode 7 (vector patterns, 1-bit index): the graphics treatment 2 / 4.
    const std::string mode7 = ESC + "&p7i6c7S" + ESC + "*v6W" + std::string("\x02\x01\x01\x08\x08\x08", 6) +
                              ESC + "*o3W" + std::string("\x06\x04\x14", 3) + ESC + "*t40J";
    EXPECT_NE(start.find(mode7), std::string::npos);
    EXPECT_EQ(page.job.lang().pageColorFlag(), 0);
    // The J ends the halftone command of the last definition, so this shows mode 1 being selected
    // directly after the definitions.
    EXPECT_NE(start.find("J" + ESC + "&p1S"), std::string::npos);
    // The checker is given a finished job, so page and job are closed before its bytes are read.
    page.job.endPage();
    page.job.end();
    EXPECT_TRUE(
        drvtest::pcl5e::passesPcl5eChecker(page.job.channel().bytes(), drvtest::pcl5e::Options::bare()));
}

TEST(Pcl5eColour, SameBrushColourTwiceSendsItOnce)
{
    ColourPage page(1, 0);
    GPcl5e& lang = page.job.lang();
    GBrush brush(colourPaint(255, 0, 0), 0);
    lang.visitBrush(&brush);
    // Entered before next(), so that the commands of the mode change are dropped and do not mix
    // with the output of the two fills.
    lang.enterVectorMode(GPcl5e::shapeVectorUpdates);
    page.next();
    lang.fillAndEdge();
    lang.fillAndEdge();
    const std::string out = page.next();
    // Both fills use the same pen number and colour. The second finds the colour already set and
    // sends its fill command alone.
    EXPECT_EQ(count(out, "PC2,255,0,0"), 1u);
    EXPECT_EQ(count(out, "FP0"), 2u);
    // In PCL the same brush is made current through the palette.
    lang.enterPclMode(0, 0);
    lang.selectColor(0, 2);
    lang.selectColor(0, 2);
    // The colour sent as PC2 in the vector language does not count here, so the palette entry 2 is
    // defined again for PCL. The whole output is compared, which proves that the second
    // selectColor call adds nothing.
    EXPECT_EQ(page.next(), ESC + "%0A" + ESC + "*v0T" + ESC + "*v255a0b0c2I" + ESC + "*v2S");
}

TEST(Pcl5eColour, PureBlackPenStaysInRenderModeOne)
{
    // Text and graphics treatments differ: colours of graphics take render
    // value 2, but pure black or white under mode 1 keeps 1.
    ColourPage page(1, 0, false);
    GPcl5e& lang = page.job.lang();
    lang.enterVectorMode(GPcl5e::shapeVectorUpdates);
    // Set before next(), so any render mode command found later comes from the pens.
    lang.setRenderMode(1);
    page.next();
    GPen black(1, colourPaint(0, 0, 0), 0);
    lang.visitPen(&black);
    std::string out = page.next();
    // Black keeps mode 1, so no render mode command may appear. The blue pen below is the
    // counterpart: it must switch to mode 2 before its colour is used.
    EXPECT_EQ(count(out, ESC + "&p"), 0u);
    EXPECT_NE(out.find("SP1PC1,0,0,0"), std::string::npos);
    EXPECT_EQ(lang.renderMode(), 1);
    GPen blue(1, colourPaint(0, 0, 200), 0);
    lang.visitPen(&blue);
    out = page.next();
    EXPECT_NE(out.find(ESC + "&p2S"), std::string::npos);
    EXPECT_NE(out.find("PC1,0,0,200"), std::string::npos);
}

TEST(Pcl5eColour, GreyPenColoursInGreyMode)
{
    ColourPage page(1, 1);
    GPen red(1, colourPaint(255, 0, 0), 0);
    page.next();
    page.job.lang().visitPen(&red);
    // Red becomes its luminance on all three channels: 0.299 x 255 is about 76.
    EXPECT_NE(page.next().find("PC1,76,76,76"), std::string::npos);
}

TEST(Pcl5eColour, GreyBrushOnBlackAndWhiteIsADitherPatternReused)
{
    Backend setup;
    setup.dither(4);
    Job job(setup);
    job.start();
    job.page();
    GPcl5e& lang = job.lang();
    const std::size_t mark = job.flushed().size();
    GBrush grey(colourPaint(128, 128, 128), 0);
    lang.visitBrush(&grey);
    lang.selectColor(0, 2);
    // A separate brush object of equal colour: the pattern has to be found again by its grey, not
    // by the identity of the brush.
    GBrush again(colourPaint(128, 128, 128), 0);
    lang.visitBrush(&again);
    lang.selectColor(0, 2);
    const std::string out = job.flushed().substr(mark);
    // One 4 x 2 pattern of format 20 at 600 dpi, selected twice.
    const std::string header =
        ESC + "*c1G" + ESC + "*c14W" + std::string("\x14\x00\x01\x00\x00\x02\x00\x04\x02\x58\x02\x58", 12);
    EXPECT_EQ(out, header + std::string(2, '\0') + ESC + "*c1G" + ESC + "*v4T" + ESC + "*c1G" + ESC + "*v4T");
    // Pure black and white need no pattern.
    GBrush black(colourPaint(0, 0, 0), 0);
    lang.visitBrush(&black);
    lang.selectColor(0, 2);
    // The offset skips the output compared above, so this covers the black brush alone: a solid
    // selection with no pattern id and no download.
    EXPECT_EQ(job.flushed().substr(mark + out.size()), ESC + "*v0T");
    job.endPage();
    job.end();
    EXPECT_TRUE(drvtest::pcl5e::passesPcl5eChecker(job.channel().bytes(), drvtest::pcl5e::Options::bare()));
}

TEST(Pcl5eColour, GreyWithoutDitherMatrixIsThresholdedAt128)
{
    Job job;
    job.start();
    job.page();
    const std::size_t mark = job.flushed().size();
    // The table is asked directly, so the results are the pattern ids themselves.
    GPcl5ePatternTable& table = *job.lang().patternTable();
    EXPECT_EQ(table.patternForGrey(100, 100, 100), 1);
    EXPECT_EQ(table.patternForGrey(127, 127, 127), 1); // same side of 128: reused
    EXPECT_EQ(table.patternForGrey(200, 200, 200), 2);
    // A pattern of 1 x 1 dots has one data byte, so the count is 12 + 1 = 13.
    const std::string one =
        ESC + "*c13W" + std::string("\x14\x00\x01\x00\x00\x01\x00\x01\x02\x58\x02\x58", 12);
    // Grey 100 gives a set dot (0x80) under id 1 and grey 200 an empty one under id 2. The call
    // with 127 leaves no trace in the output.
    EXPECT_EQ(job.flushed().substr(mark),
              ESC + "*c1G" + one + std::string("\x80", 1) + ESC + "*c2G" + one + std::string(1, '\0'));
}

TEST(Pcl5eColour, GreyBrushWithoutDitherMatrixIsShadedAtItsTone)
{
    // A one-dot pattern printed greys below half black and the rest white.
    struct Case {
        std::uint8_t level;
        const char* pcl;
        const char* vector;
    };
    // The shade is the share of black in percent: (255 - 191) / 255 is 25.1 and gives 25, 127 /
    // 255 is 49.8 and gives 50, 191 / 255 is 74.9 and gives 75.
    for (const Case& c : {Case{191, "*c25G", "FT10,25"}, Case{128, "*c50G", "FT10,50"},
                          Case{64, "*c75G", "FT10,75"}}) {
        SCOPED_TRACE(int{c.level});
        Job job;
        job.start();
        job.page();
        GPcl5e& lang = job.lang();
        const std::size_t mark = job.flushed().size();
        GBrush grey(colourPaint(c.level, c.level, c.level), 0);
        lang.visitBrush(&grey);
        lang.selectColor(0, 2);
        const std::string pcl = job.flushed().substr(mark);
        EXPECT_EQ(pcl, ESC + c.pcl + ESC + "*v2T");
        // The same brush is selected again without another visit, so the vector language must
        // express the tone by itself, as a shading fill type with the same percentage.
        lang.enterVectorMode(GPcl5e::shapeVectorUpdates);
        lang.selectColor(0, 2);
        const std::string vector = job.flushed().substr(mark + pcl.size());
        EXPECT_NE(vector.find(c.vector), std::string::npos) << vector;
        // Searches the output of the whole job, because a download before the mark would be just
        // as wrong.
        EXPECT_EQ(job.flushed().find("*c13W"), std::string::npos) << "no pattern is downloaded";
    }
}

TEST(Pcl5eColour, TheTwoHundredAndFiftySeventhPatternReusesIdOne)
{
    Job job;
    job.start();
    job.page();
    GRasterPaint paint = patternPaint(0, 0);
    GPcl5ePatternTable& table = *job.lang().patternTable();
    std::int16_t last = 0;
    // The paint is the same each time, yet every call takes a new id: ids 1 to 256 are used up
    // first, and the 257th call starts again at 1.
    for (int i = 0; i < 257; ++i)
        last = table.patternForPaint(&paint);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(table.count(), 256);
    const std::string out = job.flushed();
    // Id 1 is named twice, for the first and for the 257th pattern, while 256 appears once and 257
    // is never reached.
    EXPECT_EQ(count(out, ESC + "*c1G"), 2u);
    EXPECT_EQ(count(out, ESC + "*c256G"), 1u);
    EXPECT_EQ(count(out, ESC + "*c257G"), 0u);
}

TEST(Pcl5eColour, PatternBrushIsBlackWhenTheLogicalOperationIgnoresPatterns)
{
    Job job; // no logical-operation capability
    job.start();
    job.page();
    GPcl5e& lang = job.lang();
    // The high nibble of the operation holds the results where the pattern bit is 1, the low
    // nibble those where it is 0. Equal nibbles mean that the pattern has no influence; 0xF0
    // further down is the plain copy of the pattern.
    GRasterOperation rop(0x00, 0, 0); // both nibbles equal
    lang.visitRasterOperation(&rop);
    GRasterPaint paint = patternPaint(1, 0);
    GBrush brush(new GRasterPaint(paint), 0);
    lang.visitBrush(&brush);
    // The kind stays that of a pattern, where plain colours are selected with 0. The change to
    // black happens later, inside selectColor.
    EXPECT_EQ(lang.brushColorKind(), 1);
    const std::size_t mark = job.flushed().size();
    lang.selectColor(lang.brushColorKind(), 2);
    EXPECT_EQ(job.flushed().substr(mark), ESC + "*v0T");
    // Without that rule the pattern itself is selected.
    GRasterOperation copy(0xF0, 0, 0);
    // The brush is not visited again after the change of operation, so selectColor has to judge by
    // the operation in force at the time of use.
    lang.visitRasterOperation(&copy);
    const std::size_t second = job.flushed().size();
    lang.selectColor(lang.brushColorKind(), 2);
    EXPECT_EQ(job.flushed().substr(second),
              ESC + "*c" + std::to_string(lang.currentPatternId()) + "G" + ESC + "*v4T");
}

// The pen's and the brush's patterns are each selected for their own use:
// a brush pattern followed by a pen pattern still fills with the brush's.
TEST(Pcl5eColour, PenAndBrushPatternsKeepTheirOwnIds)
{
    Job job;
    job.start();
    job.page();
    GPcl5e& lang = job.lang();
    GRasterPaint brushPaint = patternPaint(0, 1);
    GRasterPaint penPaint = patternPaint(0, 0);
    GBrush brush(new GRasterPaint(brushPaint), 0);
    lang.visitBrush(&brush); // pattern 1
    GPen pen(1, new GRasterPaint(penPaint), 0);
    lang.visitPen(&pen); // pattern 2
    lang.enterVectorMode(GPcl5e::shapeVectorUpdates);
    const std::size_t mark = job.flushed().size();
    lang.selectColor(lang.brushColorKind(), 2);
    // The pen's pattern was downloaded last, but the brush must still name its own id 1 and not
    // the most recent one.
    EXPECT_EQ(job.flushed().substr(mark), "FT22,1CF2");
    lang.selectColor(lang.penColorKind(), 1);
    lang.selectColor(lang.brushColorKind(), 2);
    // Output since the same mark, so the first selection is included. After the pen has used
    // pattern 2, the brush sends its id 1 again, because the fill type in force is now the pen's.
    EXPECT_EQ(job.flushed().substr(mark), "FT22,1CF2FT22,2CF2FT22,1CF2");
}
