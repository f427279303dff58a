// The sheet preview: its formulas as tables, its pictures against goldens,
// the finishing marks, the clicks on the sheet and the caption, and the
// settings that would divide by zero.

#include "DevicePageSupport.h"
#include "GSettingKeys.h"

#include "GFinishingPreview.h"
#include "GLayoutPreview.h"
#include "GResourceModule.h"
#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GWatermark.h"

#include "GAttributeComposite.h"
#include "GClassIds.h"
#include "GMedia.h"
#include "GMediaPool.h"
#include "GStringAttribute.h"
#include "GValueAttribute.h"

#include "winshim/dialogdriver.h"
#include "winshim/gdi.h"
#include "winshim/gdilog.h"
#include "winshim/uicontrol.h"
#include "winshim/user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

extern "C" const char winshim_resource_source[];

namespace {

using Values = std::vector<std::pair<std::uint32_t, std::int16_t>>;

constexpr WORD kTemplate = 9141;
constexpr int kItem = 1070;
const GControlTableEntry kTable[] = {{kItem, 0}, {0, 0}};

// A sub-dialog holding only the preview, 150 x 150 pixels.
const char kPreviewTemplate[] = "dialog 9141 110 110 \"Preview\"\n"
                                "  ownerdrawstatic 1070 0 0 100 100 notify\n"
                                "  defpushbutton 1 70 100 30 8 \"OK\"\n";

constexpr COLORREF kButtonFace = RGB(192, 192, 192);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

INT_PTR quiet(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

class LayoutPreviewTest : public devicetest::DevicePageTest {
protected:
    // What a paint drew is read back from the GDI call logs.
    winshim::gdi::CallLogScope callLog_;

    void SetUp() override
    {
        DevicePageTest::SetUp();
        module_ = reinterpret_cast<HMODULE>(GResourceModule::instance());
        ASSERT_FALSE(winshim::ui::setModuleResources(module_, std::string(winshim_resource_source) + kPreviewTemplate));
    }
    void TearDown() override
    {
        (void)winshim::ui::setModuleResources(module_, winshim_resource_source);
        DevicePageTest::TearDown();
    }

    /// A session over the paper printer at 600 dpi with `values` in the job
    /// and 266-268 in their group.
    GSettingsSession& openWith(const Values& values, std::int16_t pagesPerSheet = 1, std::int16_t borders = 0,
                               std::int16_t order = 0)
    {
        drvtest::PrinterDescription printer = papertest::paperPrinter();
        printer.orientationAngles = {0, 90, 180, 270};
        drvtest::PaperDescription envelope;
        envelope.name = "Com10";
        envelope.driverCode = 8;
        envelope.width = 412;
        envelope.height = 950;
        printer.papers.push_back(envelope);
        open(printer, papertest::paperJob(values));
        auto* group = new GAttributeComposite(329);
        group->append(new GValueAttribute(pagesPerSheet, 266));
        group->append(new GValueAttribute(borders, 267));
        group->append(new GValueAttribute(order, 268));
        session->documentSettings()->append(group);
        return *session;
    }

    /// Runs the preview sub-dialog: the item is painted, then `script` acts.
    /// The item's picture after the script.
    std::shared_ptr<winshim::gdi::Surface> paint(GLayoutPreviewControl* control,
                                                 const std::function<void(winshim::DialogDriver&)>& script = {})
    {
        std::shared_ptr<winshim::gdi::Surface> picture;
        winshim::ui::onModal(kTemplate, [&](winshim::DialogDriver& d) {
            EXPECT_TRUE(d.drawItem(kItem));
            if (script)
                script(d);
            picture = winshim::ui::windowSurface(d.item(kItem));
        });
        GSubDialog page(kTemplate, *session, 0, 0xFFFF);
        page.addControl(control);
        page.run(nullptr, 0);
        EXPECT_TRUE(winshim::ui::incidents().empty());
        return picture;
    }

    struct Direct {
        std::shared_ptr<winshim::gdi::Surface> picture;
        std::vector<winshim::gdi::Call> calls;
    };
    /// Paints the control, attached to a dialog of the template, on a DC of
    /// the test's own (the item's window does not see it).
    Direct paintDirect(GLayoutPreviewControl& control, int w, int h)
    {
        Direct out;
        HWND dialog = CreateDialogParamW(module_, MAKEINTRESOURCEW(kTemplate), nullptr, &quiet, 0);
        control.attach(dialog);
        out.picture = std::make_shared<winshim::gdi::Surface>(
            winshim::gdi::Surface::make(w, h, winshim::gdi::PixelFormat::Rgb32, kWhite));
        HDC dc = winshim::gdi::createSurfaceDC(out.picture);
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_STATIC;
        item.CtlID = kItem;
        item.itemAction = ODA_DRAWENTIRE;
        item.hwndItem = GetDlgItem(dialog, kItem);
        item.hDC = dc;
        item.rcItem = {0, 0, w, h};
        EXPECT_EQ(control.onMessage(WM_DRAWITEM, kItem, reinterpret_cast<LPARAM>(&item)), 0);
        out.calls = winshim::gdi::callLog(dc);
        DeleteDC(dc);
        DestroyWindow(dialog);
        return out;
    }

    /// The upright media again at 180 degrees (the fixture's printer makes
    /// portrait and landscape only).
    void addUpsideDownMedia()
    {
        auto* pool = dynamic_cast<GMediaPool*>(
            session->capabilitiesAccessor().findAttribute(SettingKey::mediaPool, GClassId::GMediaPool));
        ASSERT_NE(pool, nullptr);
        std::vector<GMedia*> turned;
        for (int i = 0; i < pool->entries(); ++i)
            if (const auto* m = dynamic_cast<const GMedia*>(pool->at(static_cast<std::uint32_t>(i)));
                m != nullptr && m->orientation() == 0)
                turned.push_back(new GMedia(m->name().data(), m->size(), m->printableSize(), m->printableOrigin(), 180,
                                            m->sizeCode(), m->xResolution(), m->yResolution(), SettingKey::defaultMedium));
        for (GMedia* m : turned)
            pool->append(m);
    }

    /// The second default definition selected, turned to `angle` degrees
    /// in red at shade 128, and committed.
    void selectTurnedWatermark(std::int16_t angle)
    {
        GWatermarkBinding w(*session);
        w.beginEdit();
        const std::vector<RWCString> names = w.definitionNames();
        ASSERT_GE(names.size(), 2u);
        w.select(names[1]);
        w.beginEdit();
        w.setAngleMode(4);
        w.setAngle(angle);
        w.setColorFromId(11083);
        w.setShadeFromId(11093);
        ASSERT_EQ(w.commitEdit(), GWatermarkBinding::existingChanged);
    }

    GFinishingPreviewControl* finishing() { return new GFinishingPreviewControl(new GFinishingPreviewSource(*session), kTable); }

    HMODULE module_ = nullptr;
};

std::size_t countColour(const winshim::gdi::Surface& s, COLORREF colour)
{
    std::size_t n = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            n += s.colour(x, y) == colour ? 1 : 0;
    return n;
}

bool isEmptyRect(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// ---- Formulas ------------------------------------------------------------------------------

TEST(LayoutPreviewFormulas, ColourFilter)
{
    struct Case {
        const char* name;
        std::uint8_t in;
        bool negative, lighten;
        std::uint8_t out;
    };
    const Case cases[] = {
        {"unchanged", 77, false, false, 77},
        {"lighten black", 0, false, true, 128},
        {"lighten mid grey", 128, false, true, 192},
        {"lighten white stays", 255, false, true, 255},
        {"negative", 0, true, false, 255},
        {"negative then lighten", 255, true, true, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GLayoutPreviewControl::filterColour(c.in, c.in, c.in, c.negative, c.lighten), RGB(c.out, c.out, c.out));
    }
}

TEST(LayoutPreviewFormulas, WatermarkStartCentresTheTurnedText)
{
    // A text 100 x 20 centred on (500, 500): a = 50, b = 10, r = 50.99.
    struct Case {
        std::int32_t angle;
        POINT start;
    };
    const Case cases[] = {
        {0, {450, 490}},   // left and up by half the extent
        {45, {458, 528}},  // the top-left corner turned about the centre
        {90, {491, 550}},  // reads upward: starts below the centre (-9.99 truncates to -9)
        {180, {550, 509}}, // upside down: starts right and below
        {405, {458, 528}}, // a turn beyond 360 wraps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        const POINT p = GLayoutPreviewControl::watermarkStart(500, 500, 100, 20, c.angle);
        EXPECT_EQ(p.x, c.start.x);
        EXPECT_EQ(p.y, c.start.y);
    }
    // An empty text has no base angle.
    const POINT p = GLayoutPreviewControl::watermarkStart(500, 500, 0, 20, 0);
    EXPECT_EQ(p.x, 510);
    EXPECT_EQ(p.y, 500);
}

TEST(LayoutPreviewFormulas, GridAndCellsOnLetter)
{
    // Letter at 600 dpi: 5100 x 6600, turned for 2 and 6; gap (W + H) / 28.
    struct Case {
        std::int32_t pages;
        std::int32_t w, h;
        GPreviewGrid grid;
        GPreviewCells cells;
    };
    const Case cases[] = {
        {1, 5100, 6600, {1, 1, 77}, {4266, 3284, 417, 1658}}, // replaced by the whole area when drawn
        {2, 6600, 5100, {1, 2, 129}, {2674, 3449, 417, 825}}, // too wide: fitted to the width
        {3, 5100, 6600, {1, 1, 77}, {4266, 3284, 417, 1658}}, // not a layout: one cell
        {4, 5100, 6600, {2, 2, 129}, {2072, 2674, 318, 417}},
        {6, 6600, 5100, {2, 3, 129}, {1491, 1924, 531, 417}},
        {9, 5100, 6600, {3, 3, 129}, {1274, 1644, 319, 417}},
        {16, 5100, 6600, {4, 4, 129}, {874, 1128, 320, 417}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages);
        const GPreviewGrid g = GLayoutPreviewControl::grid(c.pages, false, c.w, c.h);
        EXPECT_EQ(g.rows, c.grid.rows);
        EXPECT_EQ(g.columns, c.grid.columns);
        EXPECT_EQ(g.aspect, c.grid.aspect);
        const GPreviewCells cells = GLayoutPreviewControl::cells(g, c.w, c.h, (c.w + c.h) / 28);
        EXPECT_EQ(cells.width, c.cells.width);
        EXPECT_EQ(cells.height, c.cells.height);
        EXPECT_EQ(cells.horizontalSpace, c.cells.horizontalSpace);
        EXPECT_EQ(cells.verticalSpace, c.cells.verticalSpace);
    }
    // Landscape stacks 2 and 6 the other way.
    EXPECT_EQ(GLayoutPreviewControl::grid(2, true, 5100, 6600).rows, 2);
    EXPECT_EQ(GLayoutPreviewControl::grid(6, true, 5100, 6600).columns, 2);
    // An area with no height has no aspect and no cells.
    EXPECT_EQ(GLayoutPreviewControl::cells(GLayoutPreviewControl::grid(4, false, 5100, 0), 5100, 0, 182).width, 0);
}

TEST(LayoutPreviewFormulas, Extent)
{
    struct Case {
        std::int32_t m;
        std::int32_t d;
        std::int32_t extent;
    };
    const Case cases[] = {
        {16, 10200, 163216}, // m - 15 = 1
        {100, 10200, 12100},
        {300, 10200, 10800},
        {15, 10200, 0},      // too small to hold the drawing
        {0, 10200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m);
        EXPECT_EQ(GLayoutPreviewControl::drawingExtent(c.m, c.d), c.extent);
    }
}

TEST(LayoutPreviewFormulas, WatermarkValueTables)
{
    EXPECT_EQ(GLayoutPreviewSource::styleFromString(11062), 1);
    EXPECT_EQ(GLayoutPreviewSource::styleFromString(11064), 3);
    EXPECT_EQ(GLayoutPreviewSource::styleFromString(11061), 0);
    EXPECT_EQ(GLayoutPreviewSource::shadeFromString(11089), 255);
    EXPECT_EQ(GLayoutPreviewSource::shadeFromString(11097), 0);
    EXPECT_EQ(GLayoutPreviewSource::shadeFromString(11090), 224);
    EXPECT_EQ(GLayoutPreviewSource::colourFromString(11086), RGB(0, 255, 255));
    EXPECT_EQ(GLayoutPreviewSource::colourFromString(11067), RGB(255, 255, 255));
    struct Case {
        std::int16_t level;
        COLORREF base, shaded;
    };
    const Case cases[] = {
        {255, RGB(255, 0, 0), RGB(255, 232, 232)}, // full level stays visible
        {128, RGB(0, 255, 0), RGB(128, 255, 128)},
        {64, RGB(255, 255, 0), RGB(255, 255, 64)},
        {0, RGB(0, 0, 255), RGB(0, 0, 255)},
        {96, RGB(255, 0, 255), RGB(255, 96, 255)},
        {32, RGB(0, 255, 255), RGB(32, 255, 255)},
        {224, RGB(255, 255, 255), RGB(224, 224, 224)},
        {255, RGB(255, 255, 255), RGB(255, 255, 255)}, // grey uses the level itself
    };
    for (const Case& c : cases)
        EXPECT_EQ(GLayoutPreviewSource::shadedColour(c.level, c.base), c.shaded) << c.level;
    EXPECT_EQ(GLayoutPreviewSource::diagonalAngle({5100, 6600}), 52);
    EXPECT_EQ(GLayoutPreviewSource::diagonalAngle({0, 6600}), 0);
}

// ---- Pictures ------------------------------------------------------------------------------

struct Scene {
    const char* golden;
    Values values;
    std::int16_t pagesPerSheet = 1;
    std::int16_t borders = 0;
    std::int16_t order = 0;
    const char* accessory = nullptr; ///< 316
};

TEST_F(LayoutPreviewTest, PicturesMatchTheirGoldens)
{
    const Scene scenes[] = {
        {"preview_1up_letter", {}},
        {"preview_4up_borders", {}, 4, 1, 1},
        {"preview_2up_landscape", {{265, 90}}, 2},
        {"preview_booklet_21", {{279, 1}, {280, 21}, {245, 1}, {253, 1}, {296, 1}}}, // in greys
        {"preview_envelope_2up", {{260, 8}}, 2, 1},
        {"preview_fit_larger", {{270, 1}, {271, 1}, {272, 21}}},
        {"preview_mirror_negative_lighten", {{575, 1}, {576, 1}, {252, 1}}, 2, 1},
        {"preview_duplex_marks", {{245, 1}, {253, 2}}},
        // Short edge, pages right to left: rings along the top, the mark on the left.
        {"preview_duplex_reversed", {{308, 1}, {253, 1}}, 1, 0, 2},
        {"finishing_style3_letter", {{278, 1}, {289, 3}}, 1, 0, 0, "R6218"},
        {"finishing_mailbox_bin4", {{278, 1}, {248, 4}}, 1, 0, 0, "TRV-60"},
        // The binding finisher's mark; two-sided rings give way to it.
        {"finishing_binder", {{612, 1}, {245, 1}, {253, 2}}},
        {"finishing_2up_turned", {{278, 1}, {289, 1}}, 2, 0, 0, "R6218"},
        // No accessory: the staple switch alone draws nothing.
        {"preview_1up_letter", {{278, 1}}},
        {"preview_1up_letter", {{278, 1}, {289, 3}}, 1, 0, 0, "R6999"},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.golden);
        winshim::ui::reset();
        openWith(scene.values, scene.pagesPerSheet, scene.borders, scene.order);
        if (scene.accessory != nullptr)
            setString(SettingKey::outputAccessory, scene.accessory);
        const auto picture = paint(finishing());
        ASSERT_TRUE(picture);
        EXPECT_TRUE(papertest::matchesPaperGolden(*picture, scene.golden));
    }
}

TEST_F(LayoutPreviewTest, GreysWhereTheJobPrintsGrey)
{
    // The colour mode 296 (-1: absent); with the printer's colour setting
    // 294 an absent mode prints grey, as the sheet's colour choice shows it.
    struct Case {
        const char* name;
        std::int16_t colourSetting;
        std::int16_t mode;
        bool grey;
    };
    const Case cases[] = {
        // A printer without the colour choice prints no colour at all.
        {"no colour setting, no mode", 0, -1, true},
        {"no colour setting, grey", 0, 1, true},
        {"colour setting, no mode", 1, -1, true},
        {"colour setting, colour", 1, 0, false},
        {"colour setting, grey", 1, 1, true},
        {"colour setting, grey of a colour printer", 1, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        winshim::ui::reset();
        openWith(c.mode < 0 ? Values{} : Values{{296, c.mode}});
        delete session->capabilities()->removeByKey(294);
        session->capabilities()->append(new GValueAttribute(c.colourSetting, 294));
        EXPECT_EQ(GFinishingPreviewSource(*session).greyscale(), c.grey);
        const auto picture = paint(finishing());
        ASSERT_TRUE(picture);
        // The first page's picture: blue, or dark grey.
        EXPECT_EQ(countColour(*picture, RGB(0, 0, 255)) == 0, c.grey);
        EXPECT_EQ(countColour(*picture, RGB(64, 64, 64)) > 0, c.grey);
    }
}

TEST_F(LayoutPreviewTest, ReadsInOneWalkAnswerAsEachLookUp)
{
    openWith({});
    GAttributeComposite& settings = *session->documentSettings();
    // 575 deep in an earlier group and again later, directly: the deep one
    // comes first in the walk.
    auto* outer = new GAttributeComposite(900);
    auto* inner = new GAttributeComposite(901);
    inner->append(new GValueAttribute(7, 575));
    outer->append(new GValueAttribute(3, 902));
    outer->append(inner);
    settings.append(outer);
    settings.append(new GValueAttribute(1, 575));
    // 252 first as a text: no value, though a value follows.
    settings.append(new GStringAttribute("1", 252));
    settings.append(new GValueAttribute(1, 252));
    // 576 as a group holding itself: the group, no value.
    auto* group576 = new GAttributeComposite(576);
    group576->append(new GValueAttribute(1, 576));
    settings.append(group576);
    // 612 a value in a group of its key's neighbour.
    auto* group611 = new GAttributeComposite(611);
    group611->append(new GValueAttribute(5, 612));
    settings.append(group611);

    struct Case {
        std::uint32_t key;
        std::int16_t value;
    };
    // 269 is the job's scale, 278 is absent; 260 is the job's paper.
    const Case cases[] = {{575, 7}, {252, 0}, {576, 0}, {612, 5}, {269, 100}, {278, 0}};
    GFinishingPreviewSource source(*session);
    const std::int16_t paper = source.settingValue(260);
    source.beginReads();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(source.settingValue(c.key), c.value);
    }
    EXPECT_EQ(source.settingValue(260), paper);
    source.endReads();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(source.settingValue(c.key), c.value);
    }
}

TEST_F(LayoutPreviewTest, WatermarkAt45Degrees)
{
    openWith({});
    selectTurnedWatermark(45);
    const auto picture = paint(finishing());
    ASSERT_TRUE(picture);
    EXPECT_TRUE(papertest::matchesPaperGolden(*picture, "preview_watermark_45"));
    EXPECT_GT(countColour(*picture, RGB(255, 128, 128)), 0u);
}

// A long watermark text is drawn at its printed scale, so it lies whole on
// the small page: page shows on both sides of it, where an enlarged text ran
// into the page's clip ("NFIDENTI").
TEST_F(LayoutPreviewTest, ALongWatermarkLiesWholeOnThePage)
{
    openWith({});
    selectTurnedWatermark(0);
    const auto picture = paint(finishing());
    ASSERT_TRUE(picture);
    const COLORREF text = RGB(255, 128, 128);
    int row = -1, left = picture->width, right = -1;
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < picture->width; ++x)
            if (picture->colour(x, y) == text) {
                row = y;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(row, 0) << "no watermark drawn";
    int pageLeft = left, pageRight = right;
    while (pageLeft > 0 && picture->colour(pageLeft - 1, row) != RGB(0, 0, 0))
        --pageLeft;
    while (pageRight + 1 < picture->width && picture->colour(pageRight + 1, row) != RGB(0, 0, 0))
        ++pageRight;
    EXPECT_GE(left - pageLeft, 3) << "cut at the page's left";
    EXPECT_GE(pageRight - right, 3) << "cut at the page's right";
}

TEST_F(LayoutPreviewTest, WatermarkShownBySelectionOrTypedText)
{
    // Fonts the paint makes (a 1-up page has no page number): the watermark's,
    // with its escapement.
    struct Case {
        const char* name;
        std::function<void(GWatermarkBinding&)> setUp;
        std::vector<std::string> escapements;
    };
    const Case cases[] = {
        {"a default definition follows the page diagonal",
         [](GWatermarkBinding& w) { w.select(w.definitionNames().at(1)); }, {"520"}},
        {"nothing selected", [](GWatermarkBinding& w) { w.select(RWCString()); }, {}},
        {"a new text being typed",
         [](GWatermarkBinding& w) {
             w.select(RWCString());
             w.beginEdit();
             w.setEditState(GWatermarkBinding::newUntyped);
             w.setText(RWCString("Draft"));
             w.setEditState(GWatermarkBinding::newTyped);
         },
         {"520"}},
        {"the no-watermark text typed",
         [](GWatermarkBinding& w) {
             w.select(RWCString());
             w.beginEdit();
             w.setText(w.text());
             w.setEditState(GWatermarkBinding::newTyped);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        winshim::ui::reset();
        openWith({});
        // The binding stays open while the preview paints, as the edit
        // dialog's does: both share the edit state.
        GWatermarkBinding w(*session);
        w.beginEdit();
        c.setUp(w);
        GFinishingPreviewControl control(new GFinishingPreviewSource(*session), kTable);
        const std::size_t before = winshim::gdi::objectLog().size();
        paintDirect(control, 150, 150);
        const auto objects = winshim::gdi::objectLog();
        std::vector<std::string> escapements;
        for (std::size_t i = before; i < objects.size(); ++i)
            if (objects[i].name == "CreateFontIndirectW") {
                const std::string& a = objects[i].args;
                const std::size_t first = a.find(',', a.find(',') + 1) + 1;
                escapements.push_back(a.substr(first, a.find(',', first) - first));
            }
        EXPECT_EQ(escapements, c.escapements);
    }
}

TEST_F(LayoutPreviewTest, WatermarkFontPagesAndPaletteDisplays)
{
    // The font is turned by tenths of a degree and made once a page that
    // shows it: every page, or the first only with 382 = 1.
    struct Case {
        const char* name;
        std::int16_t firstOnly;
        int bitsPerPixel;
        std::size_t fonts;
    };
    const Case cases[] = {
        {"every page", 0, 32, 4},
        {"first page only", 1, 32, 1},
        {"palette display", 1, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        winshim::ui::reset();
        openWith({{382, c.firstOnly}}, 4);
        selectTurnedWatermark(45);
        winshim::gdi::setScreenCaps(BITSPIXEL, c.bitsPerPixel);
        GFinishingPreviewControl control(new GFinishingPreviewSource(*session), kTable);
        const std::size_t before = winshim::gdi::objectLog().size();
        const Direct painted = paintDirect(control, 150, 150);
        const auto objects = winshim::gdi::objectLog();
        std::size_t fonts = 0;
        for (std::size_t i = before; i < objects.size(); ++i)
            if (objects[i].name == "CreateFontIndirectW" && objects[i].args.find(",0,450,0,") != std::string::npos)
                ++fonts;
        EXPECT_EQ(fonts, c.fonts);
        // On a palette display the colour goes in by inverting around black text.
        std::string sequence;
        for (const auto& call : painted.calls)
            if (call.name == "PatBlt" || call.name == "TextOutW")
                sequence += call.name + " ";
        if (c.bitsPerPixel == 8)
            EXPECT_EQ(sequence.substr(0, 32), "PatBlt TextOutW PatBlt TextOutW ");
        else
            EXPECT_EQ(sequence.find("PatBlt"), std::string::npos);
        winshim::gdi::setScreenCaps(BITSPIXEL, 32);
    }
}

TEST_F(LayoutPreviewTest, ClicksTurnTheSheetAndSwitchTheUnits)
{
    struct Case {
        const char* name;
        std::int16_t orientation;
        std::int16_t turned; ///< 265 after a click on the sheet
    };
    const Case cases[] = {
        {"portrait", 0, 90},
        {"upside down", 180, 90},
        {"landscape", 90, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        winshim::ui::reset();
        openWith({{265, c.orientation}, {253, 1}, {245, 1}, {285, 1}});
        addUpsideDownMedia();
        GFinishingPreviewControl* control = finishing();
        paint(control, [&](winshim::DialogDriver& d) {
            const RECT sheet = control->sheetHotRect();
            ASSERT_LT(sheet.left, sheet.right);
            // Beside the sheet nothing happens and the arrow shows.
            ASSERT_TRUE(d.mouseOn(kItem, WM_MOUSEMOVE, sheet.left - 3, sheet.top));
            ASSERT_TRUE(d.setCursorOver(kItem));
            EXPECT_EQ(d.cursor(), "arrow");
            ASSERT_TRUE(d.click(kItem));
            EXPECT_EQ(value(265), c.orientation);

            ASSERT_TRUE(d.mouseOn(kItem, WM_MOUSEMOVE, (sheet.left + sheet.right) / 2, (sheet.top + sheet.bottom) / 2));
            ASSERT_TRUE(d.setCursorOver(kItem));
            EXPECT_EQ(d.cursor(), "cursor 11270");
            ASSERT_TRUE(d.click(kItem));
            EXPECT_EQ(value(265), c.turned);
            EXPECT_EQ(value(253), 2); // the binding edge follows the turn

            ASSERT_TRUE(d.drawItem(kItem));
            const RECT caption = control->captionHotRect();
            ASSERT_LT(caption.top, caption.bottom);
            ASSERT_TRUE(d.mouseOn(kItem, WM_MOUSEMOVE, caption.left + 1, caption.bottom - 1));
            ASSERT_TRUE(d.click(kItem));
            EXPECT_EQ(value(285), 2);
        });
    }
}

TEST_F(LayoutPreviewTest, WithoutTheRightToChangeClicksChangeNothing)
{
    openWith({{253, 1}, {245, 1}, {285, 1}});
    host->context().accessBits = 1;
    GFinishingPreviewControl* control = finishing();
    paint(control, [&](winshim::DialogDriver& d) {
        // The item is disabled like every other; a click that still arrives
        // is refused by the preview itself.
        EXPECT_FALSE(d.enabled(kItem));
        HWND item = d.item(kItem);
        for (const RECT& hot : {control->sheetHotRect(), control->captionHotRect()}) {
            POINT p{hot.left + 1, hot.bottom - 1};
            ClientToScreen(item, &p);
            SetCursorPos(p.x, p.y);
            EXPECT_EQ(control->onMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(item), 0), 0);
            EXPECT_EQ(winshim::ui::cursorLog().back(), "arrow");
            EXPECT_EQ(control->onMessage(WM_COMMAND, kItem, reinterpret_cast<LPARAM>(item)), 0);
        }
    });
    EXPECT_EQ(value(265), 0);
    EXPECT_EQ(value(253), 1);
    EXPECT_EQ(value(285), 1);
}

TEST_F(LayoutPreviewTest, ItemsTooSmallToDrawShowOnlyTheirBackground)
{
    openWith({});
    for (int side : {0, 1, 15, 16}) {
        SCOPED_TRACE(side);
        GFinishingPreviewControl* control = finishing();
        std::unique_ptr<GFinishingPreviewControl> owned(control);
        const Direct painted = paintDirect(*control, side, 40);
        const std::size_t all = static_cast<std::size_t>(side) * 40;
        if (side < 16) {
            EXPECT_EQ(countColour(*painted.picture, kButtonFace), all);
            EXPECT_TRUE(isEmptyRect(control->sheetHotRect()));
            EXPECT_EQ(control->extent(), 0);
        } else {
            EXPECT_EQ(control->extent(), 16 * (10200 + 1)); // a sheet under a pixel, but drawn
        }
    }
}

TEST_F(LayoutPreviewTest, PaperWithoutMediumSkipsTheLayout)
{
    struct Case {
        const char* name;
        Values values;
    };
    const Case cases[] = {
        {"unknown document paper", {{260, 99}}},
        {"unknown paper, fitted onto letter", {{260, 99}, {270, 1}, {271, 1}, {272, 1}}},
        {"unknown booklet paper", {{279, 1}, {280, 99}, {245, 1}, {253, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        winshim::ui::reset();
        openWith(c.values, 4, 1);
        const auto picture = paint(finishing());
        ASSERT_TRUE(picture);
        EXPECT_EQ(countColour(*picture, kWhite), 0u);
        EXPECT_EQ(countColour(*picture, kButtonFace) + countColour(*picture, RGB(255, 255, 225)) +
                      countColour(*picture, kBlack),
                  static_cast<std::size_t>(picture->width) * picture->height);
    }
}

TEST_F(LayoutPreviewTest, ScalesFromOutsideKeepTheDrawingInBounds)
{
    // A stored scale may hold anything; the page is drawn (clipped to the
    // sheet) and no coordinate overflows.
    for (std::int16_t percent : {std::int16_t{32767}, std::int16_t{0}, std::int16_t{-50}}) {
        SCOPED_TRACE(percent);
        winshim::ui::reset();
        openWith({{269, percent}, {245, 1}, {253, 1}});
        const auto picture = paint(finishing());
        ASSERT_TRUE(picture);
        EXPECT_GT(countColour(*picture, kWhite), 0u);
    }
}

TEST_F(LayoutPreviewTest, StaplerMarksByStyle)
{
    // Letter portrait in a 150-pixel item: X = 11400, u = 76, the sheet
    // {3150, 2400, 8250, 9000}; at 600 dpi i = 120, k = 336, q = 528. The
    // left edge's marks stand at x = 3150 + 120 + 2u = 3422, the right
    // edge's (upside down) at 8250 - 120 - 2u = 7978.
    struct Case {
        const char* name;
        std::int16_t style;
        std::int16_t orientation;
        std::vector<std::string> segments; ///< "x0,y0 x1,y1", in drawing order
    };
    const Case cases[] = {
        {"one mark", 1, 0, {"3422,2596 3422,2932"}},
        {"one mark, upside down", 1, 180, {"7978,8804 7978,8468"}},
        {"angled across the corner", 2, 0, {"3346,2780 3606,2596"}},
        {"three marks", 4, 0, {"3422,2596 3422,2932", "3422,5532 3422,5868", "3422,8468 3422,8804"}},
        {"six at the pitch", 5, 0,
         {"3422,2520 3422,2856", "3422,3724 3422,4060", "3422,4928 3422,5264", "3422,6132 3422,6468",
          "3422,7336 3422,7672", "3422,8540 3422,8876"}},
        {"three dotted lines, upside down", 6, 180,
         {"8130,2444 8130,8804", "8054,2520 8054,8880", "7978,2596 7978,8956"}},
        {"corner stapler", -1, 0, {"3346,2596 3802,2596"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        winshim::ui::reset();
        openWith({{265, c.orientation}, {278, 1}, {289, c.style}});
        addUpsideDownMedia();
        setString(SettingKey::outputAccessory, c.style == -1 ? "R6217" : "R6218");
        GFinishingPreviewControl control(new GFinishingPreviewSource(*session), kTable);
        const Direct painted = paintDirect(control, 150, 150);
        ASSERT_EQ(control.extent(), 11400);
        // The marks are the last lines drawn before the caption; a stapler
        // mark's white rim is the same segment, drawn just before it.
        std::vector<std::string> lines;
        for (std::size_t i = 0; i + 1 < painted.calls.size(); ++i)
            if (painted.calls[i].name == "MoveToEx" && painted.calls[i + 1].name == "LineTo") {
                const std::string segment = painted.calls[i].args + " " + painted.calls[i + 1].args;
                if (lines.empty() || lines.back() != segment)
                    lines.push_back(segment);
            }
        ASSERT_GE(lines.size(), c.segments.size());
        const std::vector<std::string> last(lines.end() - static_cast<std::ptrdiff_t>(c.segments.size()), lines.end());
        EXPECT_EQ(last, c.segments);
    }
}

TEST_F(LayoutPreviewTest, StaplePairOffsetFollowsThePaper)
{
    // Style 3 on A4 (long-feed 23): the pair sits 550/254 inch from each end,
    // scaled by A4's height against letter's; without letter unscaled.
    struct Case {
        const char* name;
        bool letter;
        std::int32_t offset;
    };
    const Case cases[] = {
        {"against letter", true, 1299 * (7014 * 100 / 6600) / 100},
        {"no letter medium", false, 1299},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drvtest::PrinterDescription printer = papertest::paperPrinter();
        if (!c.letter)
            std::erase_if(printer.papers, [](const drvtest::PaperDescription& p) { return p.driverCode == 1; });
        open(printer, papertest::paperJob({{260, 23}, {278, 1}, {289, 3}}));
        setString(SettingKey::outputAccessory, "R6218");
        GFinishingPreviewControl control(new GFinishingPreviewSource(*session), kTable);
        const Direct painted = paintDirect(control, 150, 150);
        const RECT sheet = control.sheetRect();
        const std::int32_t k = 600 * 14 / 25;
        std::vector<std::string> marks;
        for (std::size_t i = 0; i + 1 < painted.calls.size(); ++i)
            if (painted.calls[i].name == "MoveToEx" && painted.calls[i + 1].name == "LineTo")
                marks.push_back(painted.calls[i].args + " " + painted.calls[i + 1].args);
        const std::int32_t x = sheet.left + 600 * 5 / 25 + 2 * control.extent() / 150;
        const auto mark = [&](std::int32_t from, std::int32_t to) {
            return std::to_string(x) + "," + std::to_string(from) + " " + std::to_string(x) + "," + std::to_string(to);
        };
        EXPECT_NE(std::find(marks.begin(), marks.end(), mark(sheet.top + c.offset, sheet.top + c.offset + k)),
                  marks.end());
        EXPECT_NE(std::find(marks.begin(), marks.end(), mark(sheet.bottom - c.offset - k, sheet.bottom - c.offset)),
                  marks.end());
    }
}

} // namespace
