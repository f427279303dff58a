// The filters that give pages a transform: fit to size, scale page and
// emulate margins. Transforms from the media tables, what the page and the
// drawing commands carry afterwards, and the page scale they report.

#include "FilterTestSupport.h"
#include "GCommandComposite.h"
#include "GEmulateMarginsFilter.h"
#include "GFitToSizeFilter.h"
#include "GGraphicBundle.h"
#include "GNullCommand.h"
#include "GPrinter.h"
#include "GRectangleGraphic.h"
#include "GScalePageFilter.h"
#include "PrinterFixture.h"
#include "TestRenderSession.h"

#include <gtest/gtest.h>

#include <memory>

using filtertest::letter;
using filtertest::medium;
using filtertest::play;
using filtertest::transformOf;

namespace {

struct Expected {
    std::int16_t x, y;
    float k;
};

void expectTransform(const GTransformAttribute& t, const Expected& e)
{
    GPoint origin;
    GScaleFactors scale;
    t.origin(origin);
    t.scale(scale);
    EXPECT_EQ(origin.x(), e.x);
    EXPECT_EQ(origin.y(), e.y);
    EXPECT_EQ(scale.x(), e.k);
    EXPECT_EQ(scale.y(), e.k);
    EXPECT_EQ(t.angle(), 0);
}

// A drawing command stand-in: a null command whose bundle carries a transform.
GCommand* drawing(const GTransformAttribute& t)
{
    auto* bundle = new GGraphicBundle;
    bundle->append(new GTransformAttribute(t));
    return new GNullCommand(bundle, 0);
}

GCommand* documentStart(GRenderSession* session, GState* state)
{
    return new GDocumentStart(u"doc", u"out", session, state, 0);
}

GCommand* pageStart(GMedia* m, std::initializer_list<std::pair<std::uint32_t, std::int16_t>> values = {})
{
    GState* state = filtertest::stateWith(256, values);
    if (m)
        state->append(m);
    return new GPageStart(state, 0);
}

} // namespace

// ---- Fit to size ------------------------------------------------------------------------

TEST(FitToSizeFilter, ComputeTransform)
{
    struct Case {
        const char* name;
        int scaleToFit;
        GPoint tSize, tPrintable, tOrigin;
        Expected e;
    } cases[] = {
        // Source: letter, 2550 x 3300, printable 2400 x 3150 at (75, 75).
        {"wider target: k from the heights, centred horizontally",
         1,
         {3000, 3000},
         {2800, 2900},
         {100, 50},
         {100 - 69 + 326, 50 - 69, 2900.0f / 3150.0f}},
        {"wider target: centring limited by the printable width",
         1,
         {4000, 3000},
         {2600, 2900},
         {100, 50},
         {100 - 69 + 391, 50 - 69, 2900.0f / 3150.0f}},
        {"taller target: k from the widths, top at the printable top",
         1,
         {2000, 4000},
         {1900, 3800},
         {50, 60},
         {50 - 59, 694 - 59 + 60, 1900.0f / 2400.0f}},
        {"centre only", 0, {3000, 4000}, {2800, 3700}, {100, 120}, {225 - 100 + 75, 350 - 120 + 75, 1.0f}},
        {"centre only: odd negative half truncates toward zero",
         0,
         {2549, 3301},
         {2400, 3150},
         {100, 120},
         {0 - 100 + 75, 0 - 120 + 75, 1.0f}},
    };
    std::unique_ptr<GMedia> source(letter());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GFitToSizeFilter filter;
        filter.setScaleToFit(c.scaleToFit);
        std::unique_ptr<GMedia> target(medium(c.tSize, c.tPrintable, c.tOrigin));
        bool ok = false;
        expectTransform(filter.computeTransform(*target, *source, &ok), c.e);
        EXPECT_TRUE(ok);
    }

    // Source margins larger than the target: the centring half shifts
    // arithmetically (-2133 >> 1 is -1067).
    GFitToSizeFilter filter;
    filter.setScaleToFit(1);
    std::unique_ptr<GMedia> wide(medium({3000, 1000}, {1000, 900}, {1000, 50}));
    std::unique_ptr<GMedia> target(medium({1200, 1000}, {1200, 1000}, {0, 0}));
    expectTransform(filter.computeTransform(*target, *wide), {-1111 - 1067, -55, 1000.0f / 900.0f});

    // No printable area to scale from: identity, reported.
    std::unique_ptr<GMedia> empty(medium({2550, 3300}, {0, 3150}, {75, 75}));
    bool ok = true;
    expectTransform(filter.computeTransform(*target, *empty, &ok), {0, 0, 1.0f});
    EXPECT_FALSE(ok);
    EXPECT_EQ(GFitToSizeFilter::swapPoint(GPoint(3, -4)), GPoint(-4, 3));
}

TEST(FitToSizeFilter, JobOnATargetMedium)
{
    auto* filter = new GFitToSizeFilter("fit", nullptr, nullptr, 3);
    filtertest::Chain c(filter);
    GMedia* target = medium({3000, 3000}, {2800, 2900}, {100, 50});
    target->setKey(273);
    GState* docState = filtertest::stateWith(246, {{270, 1}, {271, 1}});
    docState->append(target);
    docState->append(letter());
    GCommandRef start = c.play(documentStart(nullptr, docState));
    EXPECT_TRUE(filter->isActive());
    EXPECT_EQ(filter->effectFlags(), 10u);
    const auto* jobMedium = dynamic_cast<const GMedia*>(start->state()->findByKey(259));
    ASSERT_NE(jobMedium, nullptr);
    EXPECT_EQ(jobMedium->size(), GPoint(3000, 3000));

    // A letter page without a transform: composed with the source printable origin.
    GCommandRef page = c.play(pageStart(letter(), {{265, 0}}));
    const float k = 2900.0f / 3150.0f;
    ASSERT_NE(transformOf(page->state()), nullptr);
    expectTransform(*transformOf(page->state()), {357 + 69, -19 + 69, k});
    EXPECT_EQ(dynamic_cast<const GMedia*>(page->state()->findByKey(259))->size(), GPoint(3000, 3000));

    // A drawing command's transform is composed inside the fit transform;
    // a holder that shares its state keeps the old one.
    GCommandRef draw(drawing(GTransformAttribute(0, GPoint(10, 20), GScaleFactors(2.0f, 2.0f))));
    GCountedPtr shared = draw->getState();
    c.play(draw.get());
    expectTransform(*transformOf(draw->state()), {357 + 9, -19 + 18, 2.0f * k});
    expectTransform(*transformOf(shared.get()), {10, 20, 2.0f});

    // So is a shape's.
    auto* bundle = new GGraphicBundle;
    bundle->append(new GTransformAttribute(0, GPoint(0, 0), GScaleFactors(1.0f, 1.0f)));
    GCommandRef shape = c.play(new GRectangleGraphic(GRect(0, 0, 10, 10), bundle, 0));
    expectTransform(*transformOf(shape->state()), {357, -19, k});
    EXPECT_EQ(filtertest::commandLog(*c.recorder).back(), "visitRectangleGraphic");

    // A page already on the target medium passes unchanged.
    GMedia* onTarget = medium({3000, 3000}, {2800, 2900}, {100, 50});
    GCommandRef same(pageStart(onTarget));
    std::unique_ptr<GObject> before(same->state()->deepCopy());
    c.play(same.get());
    EXPECT_TRUE(same->state()->equalTo(before.get()));
    expectTransform(filter->transform(), {357, -19, k});

    // A page with no printable area is left as it is.
    GCommandRef empty(pageStart(medium({2550, 3300}, {0, 0}, {0, 0})));
    before.reset(empty->state()->deepCopy());
    c.play(empty.get());
    EXPECT_TRUE(empty->state()->equalTo(before.get()));
    expectTransform(filter->transform(), {0, 0, 1.0f});
}

TEST(FitToSizeFilter, OffWithoutFitOrTargetAndPageScale)
{
    for (auto values : {std::vector<std::pair<std::uint32_t, std::int16_t>>{{271, 1}},
                        std::vector<std::pair<std::uint32_t, std::int16_t>>{{270, 0}}}) {
        GFitToSizeFilter filter;
        GState* state = new GState(246);
        for (auto [k, v] : values)
            state->append(new GValueAttribute(v, k));
        GMedia* target = letter();
        target->setKey(273);
        state->append(target);
        play(filter, documentStart(nullptr, state));
        EXPECT_FALSE(filter.isActive());
    }

    GFitToSizeFilter filter;
    GState docState(246);
    docState.append(new GValueAttribute(1, 270));
    docState.append(new GValueAttribute(1, 271));
    GMedia* target = medium({3000, 3000}, {2800, 2900}, {100, 50});
    target->setKey(273);
    docState.append(target);
    GCommandRef start(documentStart(nullptr, static_cast<GState*>(docState.deepCopy())));
    filter.dispatch(start);
    std::unique_ptr<GState> pageState(filtertest::stateWith(256, {}));
    pageState->append(letter());
    std::uint32_t kind = 3;
    EXPECT_EQ(filter.pageScale(&docState, pageState.get(), 1, &kind), GScaleFactors(0.0f, 0.0f));
    kind = 0;
    const float k = 2900.0f / 3150.0f;
    EXPECT_EQ(filter.pageScale(&docState, pageState.get(), 1, &kind), GScaleFactors(k, k));
    GState none(246);
    EXPECT_EQ(filter.pageScale(&none, pageState.get(), 1, &kind), GScaleFactors(1.0f, 1.0f));
}

// ---- Scale page -------------------------------------------------------------------------------

TEST(ScalePageFilter, FiftyPercent)
{
    auto* filter = new GScalePageFilter("scale", nullptr, nullptr, 4);
    filtertest::Chain c(filter);
    c.play(documentStart(nullptr, filtertest::stateWith(246, {{269, 50}})));
    const float s = 50 * 0.01f;
    EXPECT_EQ(filter->scale(), s);
    EXPECT_TRUE(filter->isActive());
    EXPECT_EQ(filter->effectFlags(), 10u);

    // The page start comes out with a null command carrying the page's transform.
    GState* pageState = filtertest::stateWith(256, {});
    pageState->append(new GTransformAttribute(0, GPoint(75, 75), GScaleFactors(1.0f, 1.0f)));
    GCommandRef out = c.play(new GPageStart(pageState, 0));
    ASSERT_EQ(out->isA(), GClassId::GCommandComposite);
    std::vector<GCommand*> children = filtertest::childrenOf(out.get());
    ASSERT_EQ(children.size(), 2u);
    GCommand* start = children[0];
    GCommand* null = children[1];
    EXPECT_EQ(start->isA(), GClassId::GPageStart);
    EXPECT_EQ(null->isA(), GClassId::GNullCommand);
    expectTransform(*transformOf(start->state()), {75, 75, s});
    EXPECT_EQ(null->state()->isA(), GClassId::GGraphicBundle);
    expectTransform(*transformOf(null->state()), {75, 75, s});

    // A page without a transform gets the filter's.
    out = c.play(new GPageStart(filtertest::stateWith(256, {}), 0));
    expectTransform(*transformOf(filtertest::childrenOf(out.get())[0]->state()), {0, 0, s});

    // Drawing: the scale applies inside the command's transform.
    GCommandRef draw = c.play(drawing(GTransformAttribute(0, GPoint(10, 20), GScaleFactors(2.0f, 2.0f))));
    expectTransform(*transformOf(draw->state()), {10, 20, 2.0f * s});
}

TEST(ScalePageFilter, HundredPercentOrNoneIsOffAndPageScale)
{
    for (auto* state : {filtertest::stateWith(246, {{269, 100}}), filtertest::stateWith(246, {})}) {
        GScalePageFilter filter;
        play(filter, documentStart(nullptr, state));
        EXPECT_FALSE(filter.isActive());
        EXPECT_EQ(filter.effectFlags(), 0u);
    }
    GScalePageFilter filter;
    std::unique_ptr<GState> fifty(filtertest::stateWith(246, {{269, 50}}));
    std::unique_ptr<GState> none(filtertest::stateWith(246, {}));
    std::uint32_t kind = 0;
    EXPECT_EQ(filter.pageScale(fifty.get(), nullptr, 1, &kind), GScaleFactors(50 * 0.01f, 50 * 0.01f));
    EXPECT_EQ(filter.pageScale(none.get(), nullptr, 1, &kind), GScaleFactors(1.0f, 1.0f));
    kind = 3;
    EXPECT_EQ(filter.pageScale(fifty.get(), nullptr, 1, &kind), GScaleFactors(0.0f, 0.0f));
}

// ---- Emulate margins --------------------------------------------------------------------------

namespace {

// A session whose configuration lists letter (left margin 50, right 80 at
// 100 dpi) and the custom-size template 17384 (margins 10, 20, 30, 40).
class MarginsSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        drvtest::PrinterDescription d = drvtest::PrinterFixture::monochromePclXl();
        d.resolutions = {100};
        d.customMaxWidth = 0;
        drvtest::PaperDescription paper;
        paper.name = "Letter";
        paper.driverCode = 1;
        paper.width = 850;
        paper.height = 1100;
        paper.left = 50;
        paper.top = 30;
        paper.right = 80;
        paper.bottom = 40;
        drvtest::PaperDescription custom = paper;
        custom.name = "Custom";
        custom.driverCode = 17384;
        custom.width = 2000;
        custom.height = 2000;
        custom.left = 10;
        custom.top = 20;
        custom.right = 30;
        custom.bottom = 40;
        // Margins a damaged configuration gives: left -32768 and, as the
        // printable width wraps in 16 bits, right 65536.
        drvtest::PaperDescription damaged = paper;
        damaged.name = "Damaged";
        damaged.driverCode = 9;
        damaged.left = -32768;
        damaged.right = 0;
        d.papers = {paper, custom, damaged};
        session_.setPrinter(drvtest::PrinterFixture::buildPrinter(d));
        ASSERT_NE(session_.standardMediaList(), nullptr);
    }

    GCommand* start(std::uint32_t key)
    {
        return documentStart(&session_, filtertest::stateWith(246, {{key, 1}}));
    }

    drvtest::TestRenderSession session_;
};

// The application's letter: 850 x 1100 at 100 dpi, printable 800 x 1000 at (25, 50).
GMedia* appLetter()
{
    return medium({850, 1100}, {800, 1000}, {25, 50}, 1, 100);
}

} // namespace

TEST_F(MarginsSession, ScalesIntoSymmetricMargins)
{
    auto* filter = new GEmulateMarginsFilter("margins", nullptr, nullptr, 8);
    filtertest::Chain c(filter);
    c.play(start(711));
    EXPECT_TRUE(filter->isActive());
    EXPECT_EQ(filter->symmetricMargins(), 1);
    EXPECT_EQ(filter->effectFlags(), 42u);

    GCommandRef page = c.play(pageStart(appLetter()));
    // Margins left 50 / right 80 count as 80 / 80, top 30 / bottom 40 as
    // 40 / 40: available 690 x 1020 against 800 x 1000, so k = 690 / 800 from
    // the widths; x = 80 - rnd(25k) = 58; y = max(40 - rnd(50k), (trunc((1 - k)
    // 1100) + 1) >> 1) = max(-3, 76).
    const float k = 690.0f / 800.0f;
    expectTransform(filter->transform(), {58, 76, k});
    const auto* physical = dynamic_cast<const GMedia*>(page->state()->findByKey(259));
    ASSERT_NE(physical, nullptr);
    EXPECT_EQ(physical->printableOrigin(), GPoint(50, 30));
    EXPECT_EQ(physical->printableSize(), GPoint(720, 1030));
    // The page had no transform: the source printable origin inside the margin transform.
    expectTransform(*transformOf(page->state()), {58 + 21, 76 + 43, k});

    // The second page with the same medium finds nothing new; drawing is composed.
    GCommandRef second = c.play(pageStart(appLetter()));
    EXPECT_TRUE(second->state()->findByKey(259)->equalTo(physical));
    GCommandRef draw = c.play(drawing(GTransformAttribute(0, GPoint(0, 0), GScaleFactors(1.0f, 1.0f))));
    expectTransform(*transformOf(draw->state()), {58, 76, k});

    std::unique_ptr<GState> docState(filtertest::stateWith(246, {{711, 1}}));
    std::unique_ptr<GState> pageState(filtertest::stateWith(256, {}));
    pageState->append(appLetter());
    std::uint32_t kind = 0;
    EXPECT_EQ(filter->pageScale(docState.get(), pageState.get(), 1, &kind), GScaleFactors(k, k));
    kind = 3;
    EXPECT_EQ(filter->pageScale(docState.get(), pageState.get(), 1, &kind), GScaleFactors(0.0f, 0.0f));
    std::unique_ptr<GState> off(filtertest::stateWith(246, {}));
    kind = 0;
    EXPECT_EQ(filter->pageScale(off.get(), pageState.get(), 1, &kind), GScaleFactors(1.0f, 1.0f));
}

TEST_F(MarginsSession, DamagedMarginsCompareTheAreasInSixtyFourBits)
{
    GEmulateMarginsFilter filter;
    play(filter, start(711));
    // Available width 850 - 2 x 65536 against a printable height of 32767:
    // the product is below -2^31, so the widths decide (in 32 bits it wrapped
    // to a positive figure and the heights decided).
    play(filter, pageStart(medium({850, 32767}, {800, 32767}, {25, 0}, 9, 100)));
    GScaleFactors scale;
    filter.transform().scale(scale);
    EXPECT_EQ(scale.x(), static_cast<float>(850 - 2 * 65536) / 800.0f);
}

TEST_F(MarginsSession, CustomSizeTakesTheTemplateMargins)
{
    GEmulateMarginsFilter filter;
    play(filter, start(713));
    EXPECT_EQ(filter.mode(), GEmulateMarginsFilter::physicalMediumOnly);
    GMedia* custom = medium({1000, 1500}, {1000, 1500}, {0, 0}, 16390, 100);
    GCommandRef page = play(filter, pageStart(custom));
    const auto* physical = dynamic_cast<const GMedia*>(page->state()->findByKey(259));
    ASSERT_NE(physical, nullptr);
    EXPECT_EQ(physical->sizeCode(), 16390);
    EXPECT_EQ(physical->size(), GPoint(1000, 1500));
    EXPECT_EQ(physical->printableOrigin(), GPoint(10, 20));
    EXPECT_EQ(physical->printableSize(), GPoint(1000 - 40, 1500 - 60));
    // Mode 1: the page's transform is the source printable origin, unscaled;
    // drawing passes untouched.
    expectTransform(*transformOf(page->state()), {0, 0, 1.0f});
    GCommandRef draw(drawing(GTransformAttribute(0, GPoint(5, 6), GScaleFactors(1.0f, 1.0f))));
    GObject* before = draw->state();
    play(filter, draw.get());
    EXPECT_EQ(draw->state(), before);
}

TEST_F(MarginsSession, UnknownMediaAndPagesWithoutPrintableAreaStayAsTheyAre)
{
    GEmulateMarginsFilter filter;
    play(filter, start(711));
    // A paper the list does not describe: printed as it is, identity transform.
    GCommandRef page = play(filter, pageStart(medium({500, 500}, {400, 400}, {50, 50}, 77, 100)));
    EXPECT_EQ(dynamic_cast<const GMedia*>(page->state()->findByKey(259))->size(), GPoint(500, 500));
    expectTransform(filter.transform(), {0, 0, 1.0f});
    // No printable area: the page keeps its state.
    GCommandRef empty(pageStart(medium({850, 1100}, {0, 1000}, {25, 50}, 1, 100)));
    std::unique_ptr<GObject> before(empty->state()->deepCopy());
    play(filter, empty.get());
    EXPECT_TRUE(empty->state()->equalTo(before.get()));
    // Neither key: inactive.
    GEmulateMarginsFilter off;
    play(off, start(712));
    EXPECT_FALSE(off.isActive());
}
