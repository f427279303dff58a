// Vector output of the PCL 5e back-end: the integer trigonometry and the
// arcs cut into Bezier curves, the line and fill attributes, the raster
// operation's transparencies and the polygon buffer of filled figures.

#include "GCap.h"
#include "GClipToRectangle.h"
#include "GClipToSingleRectangle.h"
#include "GDashedPen.h"
#include "GJoint.h"
#include "GMiterJoint.h"
#include "GPcl5eTrigonometry.h"
#include "GPen.h"
#include "GRasterOperation.h"
#include "Pcl5eChecker.h"
#include "Pcl5eTestJob.h"

#include <gtest/gtest.h>

#include <optional>

#include <cmath>

using namespace pcl5etest;

namespace {

using Trig = GPcl5eTrigonometry;

// A job inside its first page, with the vector language already entered.
struct VectorPage {
    Job job;
    // Where the next read of the output begins. The constructor sets it behind the job start, the
    // page start and the switch to vector mode, so that the first next() returns only what the
    // test itself caused.
    std::size_t mark = 0;

    explicit VectorPage(const Backend& setup = Backend(), std::optional<std::int16_t> resolution = std::nullopt)
        : job(setup)
    {
        job.start({}, resolution);
        job.page();
        job.lang().enterVectorMode(GPcl5e::shapeVectorUpdates);
        mark = job.flushed().size();
    }
    /// What was written since the last call.
    std::string next()
    {
        const std::string out = job.flushed().substr(mark);
        mark = job.bytes().size();
        return out;
    }
};

} // namespace

TEST(Pcl5eTrigonometry, TablesHoldTheirLiterals)
{
    // One entry a degree, as a fraction of 65,536: entry 30 is 32,768, one half. Entry 90 would be
    // 65,536, which a 16-bit unsigned value cannot hold, so the table has 0 there and sine() has
    // to read it as 65,536.
    const std::array<std::uint16_t, 91> sine = {
        0,     1143,  2287,  3429,  4571,  5711,  6850,  7986,  9120,  10252, 11380, 12504, 13625,
        14742, 15854, 16961, 18064, 19160, 20251, 21336, 22414, 23486, 24550, 25606, 26655, 27696,
        28729, 29752, 30767, 31772, 32768, 33753, 34728, 35693, 36647, 37589, 38521, 39440, 40348,
        41243, 42125, 42995, 43852, 44695, 45525, 46341, 47142, 47930, 48702, 49460, 50203, 50931,
        51643, 52339, 53019, 53684, 54331, 54963, 55577, 56175, 56755, 57319, 57864, 58393, 58903,
        59395, 59870, 60326, 60764, 61183, 61583, 61965, 62328, 62672, 62997, 63303, 63589, 63856,
        64103, 64332, 64540, 64729, 64898, 65047, 65177, 65286, 65376, 65446, 65496, 65526, 0};
    // Hundredths of a degree, indexed by a ratio from 0 to 1 in hundredths. Entry 50 is 2656, the
    // 26.56 degrees of a slope of 0.5; entry 100 is 4500. Steeper slopes lie outside the table.
    const std::array<std::int16_t, 101> arctangent = {
        0,    57,   114,  171,  229,  286,  343,  400,  457,  514,  571,  627,  684,  740,  796,  853,  909,
        964,  1020, 1075, 1130, 1185, 1240, 1295, 1349, 1403, 1457, 1510, 1564, 1617, 1669, 1722, 1774, 1826,
        1877, 1929, 1979, 2030, 2080, 2130, 2180, 2229, 2278, 2326, 2374, 2422, 2470, 2517, 2564, 2610, 2656,
        2702, 2747, 2792, 2836, 2881, 2924, 2968, 3011, 3054, 3096, 3138, 3179, 3221, 3261, 3302, 3342, 3382,
        3421, 3460, 3499, 3537, 3575, 3612, 3650, 3686, 3723, 3759, 3795, 3830, 3865, 3900, 3935, 3969, 4003,
        4036, 4069, 4102, 4134, 4166, 4198, 4230, 4261, 4292, 4322, 4353, 4383, 4412, 4442, 4471, 4500};
    EXPECT_EQ(Trig::sineTable, sine);
    EXPECT_EQ(Trig::arctangentTable, arctangent);
    // The rule behind them: rounded down, with nine sines one more.
    const std::array<int, 9> plusOne = {30, 38, 45, 47, 55, 68, 75, 79, 84};
    // Entry 90 is left out: the rule gives 65,536 there, while the table holds 0.
    for (int k = 0; k < 90; ++k) {
        const bool more = std::find(plusOne.begin(), plusOne.end(), k) != plusOne.end();
        EXPECT_EQ(sine[static_cast<std::size_t>(k)],
                  static_cast<int>(std::floor(std::sin(k * M_PI / 180) * 65536)) + (more ? 1 : 0))
            << k;
    }
    for (int i = 0; i <= 100; ++i)
        EXPECT_EQ(arctangent[static_cast<std::size_t>(i)],
                  static_cast<int>(std::floor(std::atan(i / 100.0) * 180 / M_PI * 100)))
            << i;
}

TEST(Pcl5eTrigonometry, SineAndArctangentInterpolate)
{
    // Angles are tenths of a degree and results are scaled to 32,768, half the table's scale. For
    // 305, the table gives 32,768 at 30 degrees and 33,753 at 31; five tenths of the 985 between
    // them add 492, and 33,260 halved is 16,630.
    struct Case {
        const char* name;
        std::int32_t angle;
        std::int32_t sine;
    };
    const Case sines[] = {
        {"zero", 0, 0},
        {"thirty degrees", 300, 16384},
        {"right angle reads entry 90 as 65,536", 900, 32768},
        {"just below the right angle", 895, (65526 + 5 * (65536 - 65526) / 10) / 2},
        {"second quadrant mirrors", 1500, 16384},
        {"third quadrant is negative", 2100, -16384},
        {"negative angles wrap", -900, -32768},
        {"whole turns wrap", 3600 + 300, 16384},
        {"between entries", 305, (32768 + 5 * (33753 - 32768) / 10) / 2},
    };
    for (const Case& c : sines) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Trig::sine(c.angle), c.sine);
    }
    EXPECT_EQ(Trig::cosine(0), 32768);
    // A step of 7 meets each last digit from 0 to 9, so exact entries and each position between
    // two entries are tried in all four quadrants. The margin of 3 allows for straight-line
    // interpolation and truncation.
    for (std::int32_t a = 0; a < 3600; a += 7)
        EXPECT_NEAR(Trig::sine(a), std::sin(a * M_PI / 1800) * 32768, 3.0) << a;

    struct Vector {
        std::int32_t x, y, angle;
    };
    // y grows downward on the page.
    const Vector vectors[] = {{0, 0, 0},      {5, 0, 0},      {0, -5, 900},     {-5, 0, 1800},
                              {0, 5, 2700},   {10, -10, 450}, {-10, -10, 1350}, {-10, 10, 2250},
                              {10, 10, 3150}, {100, -50, 265}};
    // (100, -50) has a slope of 0.5: 2656 hundredths from the table, cut to 265 tenths rather than
    // rounded to 266. The vector (0, 0) has no direction and gives 0.
    for (const Vector& v : vectors)
        EXPECT_EQ(Trig::arctangent(v.x, v.y), v.angle) << v.x << "," << v.y;
    for (std::int32_t a = 0; a < 3600; a += 13) {
        const double r = a * M_PI / 1800;
        const auto x = static_cast<std::int32_t>(std::lround(std::cos(r) * 10000));
        const auto y = static_cast<std::int32_t>(-std::lround(std::sin(r) * 10000));
        const std::int32_t got = Trig::arctangent(x, y);
        // Angles meet again at 3600, so the shorter way round counts: 3599 for an angle of 0 is 1
        // off, not 3599.
        EXPECT_LE(std::min(std::abs(got - a), 3600 - std::abs(got - a)), 2) << a;
    }
}

TEST(Pcl5eTrigonometry, EllipseIsFourQuarterCurves)
{
    // Ellipse inscribed in (0, 0, 100, 50), from the top of the centre.
    const auto arc = Trig::arc(GRect(0, 0, 100, 50), GPoint(50, 0), GPoint(50, 0), 0);
    // Each curve adds three points to the one where the last ended: 1 + 4 * 3 = 13. The curves'
    // end points are thus at 0, 3, 6, 9 and 12. Equal start and end points mean the whole ellipse,
    // not an empty arc.
    ASSERT_EQ(arc.count, 13);
    // End points on the axes, clockwise on the page from the top.
    const GPoint ends[] = {GPoint(50, 0), GPoint(100, 25), GPoint(50, 50), GPoint(0, 25), GPoint(50, 0)};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(arc.points[static_cast<std::size_t>(3 * i)], ends[i]) << i;
    // Control distance 4/3 tan(22.5 degrees) of each radius, truncated.
    EXPECT_EQ(arc.points[1], GPoint(77, 0));
    // The offset is truncated before it is subtracted: 25 * 0.5523 is 13.8, cut to 13, and 25 - 13
    // = 12. Truncating the difference of 11.2 would give 11.
    EXPECT_EQ(arc.points[2], GPoint(100, 12));

    const auto reversed = Trig::arc(GRect(0, 0, 100, 50), GPoint(50, 0), GPoint(50, 0), 1);
    ASSERT_EQ(reversed.count, 13);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(reversed.points[static_cast<std::size_t>(i)], arc.points[static_cast<std::size_t>(12 - i)]);
}

TEST(Pcl5eTrigonometry, ArcEndsAreStretchedOntoACircleBeforeTheirAngles)
{
    // A quarter from the right to the top: one piece.
    const auto quarter = Trig::arc(GRect(0, 0, 100, 100), GPoint(100, 50), GPoint(50, 0), 1);
    ASSERT_EQ(quarter.count, 4);
    EXPECT_EQ(quarter.points[0], GPoint(100, 50));
    EXPECT_EQ(quarter.points[3], GPoint(50, 0));

    // rx / ry is 10 / 3: the y offset is multiplied by rx before the
    // division by ry (an integer ratio of 3 would give another angle).
    const GRect box(0, 0, 200, 60);
    // The centre is (100, 30) and the radii 100 and 30, so (150, 0) is offset by (50, -30).
    // Stretched by 100 / 30 this becomes (50, -100), about 63.4 degrees; a ratio cut to 3 gives
    // (50, -90), about 60.9.
    const auto arc = Trig::arc(box, GPoint(150, 0), GPoint(150, 0), 0);
    const std::int32_t a = Trig::arctangent(50, -100);
    ASSERT_NE(a, Trig::arctangent(50, -90));
    EXPECT_EQ(arc.points[0], GPoint(static_cast<std::int16_t>(100 + 100 * Trig::cosine(a) / 32767),
                                    static_cast<std::int16_t>(30 - 30 * Trig::sine(a) / 32767)));
}

TEST(Pcl5eTrigonometry, RememberedArcMovedIsTheArcComputedThere)
{
    // The odd sizes show why a move is more than an addition. From (4, 6, 105, 57) to (-101, -51,
    // 0, 0) the box moves by -105 in x, but the start goes from 54 to -50, not to -51, as half of
    // -101 is cut toward zero.
    struct Case {
        const char* name;
        GRect box;
        GPoint start, end;
        std::int32_t direction;
    };
    // Each case follows one whose arc the memo may move onto it.
    const Case cases[] = {
        {"first ellipse", GRect(10, 10, 290, 270), GPoint(150, 10), GPoint(150, 10), 0},
        {"same ellipse moved", GRect(330, 10, 610, 270), GPoint(470, 10), GPoint(470, 10), 0},
        {"odd size, centre rounded", GRect(3, 5, 104, 56), GPoint(53, 5), GPoint(53, 5), 0},
        {"moved by an odd step", GRect(4, 6, 105, 57), GPoint(54, 6), GPoint(54, 6), 0},
        {"moved to negative corners", GRect(-101, -51, 0, 0), GPoint(-50, -51), GPoint(-50, -51), 0},
        {"across zero", GRect(-50, -26, 51, 25), GPoint(0, -26), GPoint(0, -26), 0},
        {"other direction", GRect(-50, -26, 51, 25), GPoint(0, -26), GPoint(0, -26), 1},
        {"partial arc", GRect(0, 0, 200, 60), GPoint(200, 30), GPoint(100, 0), 1},
        {"partial arc moved", GRect(1000, 500, 1200, 560), GPoint(1200, 530), GPoint(1100, 500), 1},
        {"end moved round the centre", GRect(1000, 500, 1200, 560), GPoint(1200, 530), GPoint(1000, 530), 1},
        {"near the 16-bit limit", GRect(32600, 32600, 32760, 32760), GPoint(32680, 32600),
         GPoint(32680, 32600), 0},
        {"moved back", GRect(0, 0, 160, 160), GPoint(80, 0), GPoint(80, 0), 0},
    };
    // One memo serves the whole list, so each case meets the state the one before left behind. The
    // order of the cases matters: a fresh memo in each pass would test only the first computation.
    Trig::ArcMemo memo;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fresh = Trig::arc(c.box, c.start, c.end, c.direction);
        const auto& remembered = memo.arc(c.box, c.start, c.end, c.direction);
        ASSERT_EQ(remembered.count, fresh.count);
        for (int i = 0; i < fresh.count; ++i)
            EXPECT_EQ(remembered.points[static_cast<std::size_t>(i)], fresh.points[static_cast<std::size_t>(i)])
                << i;
    }
}

TEST(Pcl5eVector, PenWidthIsSentOnlyWhenItChanges)
{
    VectorPage page;
    GPen pen(0, nullptr, 0);
    EXPECT_EQ(page.job.lang().visitPen(&pen), 0);
    EXPECT_EQ(page.next(), "PW0.084"); // 0 dots is sent as 1: (1 + 1) / 24 mm
    page.job.lang().visitPen(&pen);
    EXPECT_EQ(page.next(), "");
    // 24 / 24 mm is 1.000, and 1.001 is expected: a thousandth is added before the text is cut to
    // three digits. In the same way 2 / 24 = 0.0833 becomes 0.084.
    GPen wide(23, nullptr, 0);
    page.job.lang().visitPen(&wide);
    EXPECT_EQ(page.next(), "PW1.001");
    EXPECT_EQ(page.job.lang().penWidth(), 23);
}

TEST(Pcl5eVector, PenWidthIsMillimetresOfTheJobsDots)
{
    // 24 dots are 1 mm at 600 dpi and 2 mm at 300 dpi.
    for (const auto& [resolution, text] : {std::pair{600, "PW1.001"}, std::pair{300, "PW2.000"}}) {
        SCOPED_TRACE(resolution);
        VectorPage page(Backend(), static_cast<std::int16_t>(resolution));
        GPen pen(23, nullptr, 0);
        page.job.lang().visitPen(&pen);
        EXPECT_EQ(page.next(), text);
    }
}

TEST(Pcl5eVector, DashedPenThenSolidPenSendsOneLineTypeReset)
{
    VectorPage page;
    auto* dashes = new std::int16_t[2]{10, 5};
    GDashedPen dashed(dashes, 2, 0, nullptr, 0, 0);
    page.job.lang().visitDashedPen(&dashed);
    // Pattern of 15 dots at 600 dpi: 0.625 mm, truncated to 0.62.
    EXPECT_EQ(page.next(), "PW0.084UL1,10,5LT1,0.62,1");
    // The width is that of the dashed pen, so PW is not repeated. LT without parameters returns
    // the printer to solid lines; a second solid pen then finds nothing to change.
    GPen solid(0, nullptr, 0);
    page.job.lang().visitPen(&solid);
    EXPECT_EQ(page.next(), "LT");
    page.job.lang().visitPen(&solid);
    EXPECT_EQ(page.next(), "");
    // A dash pattern of no length cannot be sent: the pen draws solid.
    GDashedPen empty(nullptr, 0, 0, nullptr, 0, 0);
    page.job.lang().visitDashedPen(&empty);
    EXPECT_EQ(page.next(), "");
}

TEST(Pcl5eVector, CapsJoinsAndMiterLimit)
{
    VectorPage page;
    struct Case {
        GAttribute* attribute;
        std::string expected;
    };
    GCap round(0, 0), square(1, 0), flat(2, 0), unknownCap(7, 0);
    GJoint miter, roundJoin(1, 0), bevel(2, 0), none(3, 0), unknownJoin(9, 0);
    miter.setJoinStyle(0);
    // The limit is cut to a whole number, 2.9 to 2, and a negative one is raised to 0. Both follow
    // the join style in one LA command, as its pair 3.
    GMiterJoint limit(2.9f, 0), negative(-4.0f, 0);
    const Case cases[] = {
        {&round, "LA1,4"},  {&square, "LA1,2"},    {&flat, "LA1,1"},         {&unknownCap, ""},
        {&miter, "LA2,1"},  {&roundJoin, "LA2,4"}, {&bevel, "LA2,5"},        {&none, "LA2,6"},
        {&unknownJoin, ""}, {&limit, "LA2,1,3,2"}, {&negative, "LA2,1,3,0"},
    };
    for (const Case& c : cases) {
        c.attribute->setChanged(1);
        EXPECT_EQ(c.attribute->accept(&page.job.lang()), 0);
        EXPECT_EQ(page.next(), c.expected);
        // The change mark is cleared even where nothing was sent, as for the unknown codes.
        EXPECT_EQ(c.attribute->changed(), 0);
    }
}

TEST(Pcl5eVector, RasterOperationAndClipWaitForTheirLanguage)
{
    VectorPage page;
    // Form 1: pattern transparency from the code's range, operation from its low byte.
    GRasterOperation rop(0x00CA, 1, 0);
    page.job.lang().visitRasterOperation(&rop);
    // The window's first corner is sent one dot lower, 9,19 for 10,20, while the far corner goes
    // out as it is.
    GClipToSingleRectangle clip(GRect(10, 20, 300, 400), 0, 1, 0);
    page.job.lang().visitClipToSingleRectangle(&clip);
    EXPECT_EQ(page.next(), "");
    page.job.lang().enterVectorMode(GPcl5e::shapeVectorUpdates);
    // Drawing sends the clip window (the transparency goes with the figures);
    // without the logical-operation capability no merge control is sent.
    EXPECT_EQ(page.next(), "IW9,19,300,400");
    page.job.lang().enterPclMode(GPcl5e::allPclUpdates, 0);
    // The switch out of the vector language has to come first, as the two transparency commands
    // are PCL, which the printer reads only outside it.
    EXPECT_EQ(page.next(), ESC + "%0A" + ESC + "*v1N" + ESC + "*v1O");

    VectorPage capable(Backend().caps({2}));
    capable.job.lang().visitRasterOperation(&rop);
    GClipToRectangle two(std::vector<GRect>{GRect(0, 0, 5, 5), GRect(9, 9, 20, 20)}, 0, 1, 0);
    capable.job.lang().visitClipToRectangle(&two);
    capable.job.lang().enterVectorMode(GPcl5e::shapeVectorUpdates);
    // 0xCA is 202 in decimal. Two separate rectangles do not make one window, so IW goes out
    // without numbers, which resets the window.
    EXPECT_EQ(capable.next(), "MC1,202IW");
    EXPECT_EQ(capable.job.lang().clipKind(), 2);
}

TEST(Pcl5eVector, PatternTransparencyIsAppliedAgainstItsPendingState)
{
    VectorPage page;
    GPcl5e& lang = page.job.lang();
    lang.applyPatternTransparency(1); // the logical value: nothing
    EXPECT_EQ(page.next(), "");
    lang.applyPatternTransparency(0);
    lang.applyPatternTransparency(0); // the printer holds it already
    EXPECT_EQ(page.next(), "TR0");
    lang.applyPatternTransparency(1);
    EXPECT_EQ(page.next(), "TR1");
    lang.enterPclMode(0, 0);
    // Opaque is 0 for TR but 1 for the PCL command, so the same value 0 is written as TR0 before
    // and as *v1O here.
    lang.applyPatternTransparency(0);
    EXPECT_EQ(page.next(), ESC + "%0A" + ESC + "*v1O");
}

TEST(Pcl5eVector, FilledFigureIsCollectedAndFilledOnce)
{
    VectorPage page;
    GPcl5e& lang = page.job.lang();
    GPen pen(0, nullptr, 0);
    lang.visitPen(&pen);
    page.next();
    // A filled figure with two sub-figures, edged by the pen only (no brush).
    const std::uint8_t saved = lang.figureFlags();
    lang.beginFigure(1);
    lang.closeSubFigure();
    lang.beginFigure(1); // already open: nothing
    // PM0 opens the polygon, PM1 ends a sub-figure, PM2 closes the buffer and EP draws its edge.
    // No brush is set, so there is no fill command. The flags saved before the figure come back,
    // so a second endFigure finds nothing open.
    lang.endFigure(saved);
    EXPECT_EQ(page.next(), "PM0PM1PM2EP");
    EXPECT_EQ(lang.figureFlags(), 0);
    lang.endFigure(saved); // nothing open
    EXPECT_EQ(page.next(), "");
    page.job.endPage();
    page.job.end();
    EXPECT_TRUE(
        drvtest::pcl5e::passesPcl5eChecker(page.job.channel().bytes(), drvtest::pcl5e::Options::bare()));
}
