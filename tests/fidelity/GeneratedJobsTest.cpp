// Random jobs printed by the real interpreters: each seed's job is played
// to the three printers, read back, and the pages are held against each
// other and against the job (where it may and must put ink, and its
// letters). The seeds and features come from the environment, so the long
// run is the same test with more seeds (tools/generated-jobs.sh):
//
//   QV_GENERATED_SEEDS       how many seeds (default 24)
//   QV_GENERATED_FIRST_SEED  the first seed (default 1)
//   QV_GENERATED_FEATURES    the features ("all", names, "-name"; default
//                            the ones every printer prints correctly today)
//   QV_GENERATED_KEEP        a folder that receives each failing seed's job
//                            text and files

#include "GreyPage.h"
#include "JobGenerator.h"
#include "JobRunner.h"
#include "LetterCheck.h"
#include "PageInterpreter.h"
#include "SuiteJobEnvironment.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>

namespace {

using drvtest::GeneratedJob;
using drvtest::GreyPage;
using drvtest::JobFeature;
using drvtest::JobFeatures;
using drvtest::PageInterpreter;
using drvtest::PixelBox;
using Language = PageInterpreter::Language;

// What all three printers print correctly today; the rest waits for its mend.
constexpr const char* passingFeatures = "truetype,bitmap,sloped-text,shapes,open-without-pen,clip-rect,clip-inside,clip-curves,"
                                        "scan,image,image-without-brush,image-mirrored,image-off-page,grey,papers,landscape,n-up,booklet,duplex,copies,"
                                        "faces,truetype-glyph-index,resident,resident-enc1,pattern,pattern-transparent,clip-outside,"
                                        "upside-down,reversed-landscape,image-near-edge,accents,colour";

// Job coordinates count 600 dots to the inch, as the arithmetic in pixels() shows, so one rendered
// pixel here spans 4 dots.
constexpr int dpi = 150;
constexpr int pairScale = 3; // pages are compared with each other at 50 dpi
// A fraction, not a percentage: 0.01 lets two printers' pages differ by 1%, and the fault message
// multiplies by 100 before printing.
constexpr double pairThreshold = 0.01;
// Used in both directions: boxes that may hold ink grow by it and boxes that must stay blank
// shrink by it. At 150 dpi it comes to 12 job dots.
constexpr int margin = 3; // pixels

using drvtest::Printer;
using drvtest::printers;

// Falls back when the variable is unset, empty or not wholly a decimal number: "24" gives 24,
// while "24x" leaves end on the x and gives the fallback.
std::uint64_t environmentNumber(const char* name, std::uint64_t fallback)
{
    const char* v = std::getenv(name);
    if (!v || !*v)
        return fallback;
    char* end = nullptr;
    const unsigned long long n = std::strtoull(v, &end, 10);
    return end && *end == 0 ? n : fallback;
}

/// The page at a third of its resolution, each pixel the mean of its block.
GreyPage reduced(const GreyPage& page, int factor)
{
    // The division drops columns and rows that don't fill a whole block, which keeps every read
    // below inside the page. A page 1240 pixels wide reduced by 3 becomes 413 wide, and its last
    // column is ignored.
    GreyPage out(page.width() / factor, page.height() / factor);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            int sum = 0;
            for (int dy = 0; dy < factor; ++dy)
                for (int dx = 0; dx < factor; ++dx)
                    sum += page.at(x * factor + dx, y * factor + dy);
            out.set(x, y, static_cast<std::uint8_t>(sum / (factor * factor)));
        }
    return out;
}

/// The page read as the job drew it: a sheet fed the other way is turned,
/// a reversed one turned back.
GreyPage upright(GreyPage page, int orientation)
{
    // The sheet's shape tells whether the printer already fed it sideways, so the same orientation
    // can need different turns from one printer to the next. A square page counts as not portrait.
    const bool portraitSheet = page.width() < page.height();
    const auto half = [](const GreyPage& p) { return p.turnedClockwise().turnedClockwise(); };
    switch (orientation) {
    case 90:
        return portraitSheet ? page.turnedClockwise() : page;
    case 180:
        return half(page);
    case 270:
        // A portrait sheet needs three clockwise quarter turns, made here of a half turn and one
        // more. A sheet that is already wide only needs the half turn.
        return portraitSheet ? half(page).turnedClockwise() : half(page);
    default:
        return page;
    }
}

// Turns a box in job dots into pixels. Left and top round down and right and bottom round up, so a
// pixel the box only partly covers still belongs to it. With origin and grow 0, an edge at 10 dots
// lies at 2.5 pixels and becomes 2 as a left edge, 3 as a right edge. A negative grow shrinks the
// box.
PixelBox pixels(const drvtest::JobBox& b, int origin, int grow)
{
    const auto px = [origin](int dots, bool up) {
        const long scaled = static_cast<long>(dots + origin) * dpi;
        return static_cast<int>(up ? (scaled + 599) / 600 : scaled / 600);
    };
    return {px(b.left, false) - grow, px(b.top, false) - grow, px(b.right, true) + grow, px(b.bottom, true) + grow};
}

/// Where the first stray ink lies, in job coordinates.
std::string firstInkOutside(const GreyPage& page, const std::vector<PixelBox>& boxes, int origin)
{
    // Rows are the outer loop, so the ink reported is the topmost, and the leftmost within that
    // row. Boxes are half open: their right and bottom edges lie outside.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            if (!page.ink(x, y))
                continue;
            if (std::none_of(boxes.begin(), boxes.end(), [x, y](const PixelBox& b) {
                    return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
                }))
                return "at " + std::to_string(x * 600 / dpi - origin) + "," + std::to_string(y * 600 / dpi - origin);
        }
    // Reached only when every inked pixel falls inside some box.
    return "?";
}

// What one printer made of the job: how the run went and the pages its output rendered to.
struct Played {
    jobtext::JobResult result;
    PageInterpreter::Rendering rendering;
};

// The job environment is static, opened once before the first test of the suite and closed after
// the last, so all seeds play in the same one.
class GeneratedJobs : public ::testing::Test {
protected:
    static void SetUpTestSuite() { jobs_.open("generated-state"); }
    static void TearDownTestSuite() { jobs_.close(); }

    static drvtest::SuiteJobEnvironment jobs_;
};
drvtest::SuiteJobEnvironment GeneratedJobs::jobs_;

/// Plays one job everywhere and says what is wrong (empty when nothing).
std::vector<std::string> playAndCheck(jobtext::JobEnvironment& environment, const GeneratedJob& job,
                                      const std::string& folder, std::string& notes)
{
    // Faults are gathered rather than stopping at the first, so one run reports everything wrong
    // with a seed on all printers.
    std::vector<std::string> faults;
    const auto fault = [&faults](const std::string& s) { faults.push_back(s); };
    // This array, renders and lettersOf are all indexed like printers, so their size of 3 must
    // follow if a printer is added.
    std::array<Played, 3> played;
    std::array<std::future<PageInterpreter::Rendering>, 3> renders;
    // The jobs themselves run one after another in the shared environment; only the rendering of
    // each finished output file goes to its own thread.
    for (std::size_t i = 0; i < printers.size(); ++i) {
        jobtext::JobOptions options;
        options.outputPath = folder + "/" + printers[i].profile + ".prn";
        options.baseDirectory = folder;
        // Each printer at its own resolution, unless the job asks for one.
        played[i].result = environment.run("printer " + std::string(printers[i].profile) + "\n" + job.text, options);
        const Language language = printers[i].language;
        const std::string file = options.outputPath;
        // Language and file name are captured by value, because options and the other locals of
        // this pass are gone before the thread need finish.
        renders[i] = std::async(std::launch::async, [language, file] { return PageInterpreter::render(language, file, dpi); });
    }
    // Waits for every rendering, since the checks below and the comparison between printers need
    // all the pages.
    for (std::size_t i = 0; i < printers.size(); ++i)
        played[i].rendering = renders[i].get();

    // Bitmap-font letters are realized in each printer's own pixels.
    std::array<drvtest::JobLetters, 3> lettersOf;
    for (std::size_t i = 0; i < printers.size(); ++i)
        lettersOf[i] = drvtest::lettersOfJob(
            job.text, folder, dpi, job.originDots,
            drvtest::jobPrinterDpi(job.text, printers[i].language == Language::pcl5e ? 300 : 600));
    // Only the first printer's skipped letters are noted. They go to notes and don't fail the
    // seed.
    for (const std::string& s : lettersOf[0].skipped)
        notes += "  letters not checked: " + s + "\n";
    // Two pages a sheet and booklets print across the sheet.
    const int sheetTurn = (job.orientation + (job.nUp == 2 || job.booklet ? 90 : 0)) % 360;
    const bool sideways = sheetTurn == 90 || sheetTurn == 270;
    // Paper sizes are in hundredths of an inch: a width of 850 gives 850 * 150 / 100 = 1275
    // pixels. Sideways sheets swap the two sides.
    const int wantWidth = (sideways ? job.paperHeight : job.paperWidth) * dpi / 100;
    const int wantHeight = (sideways ? job.paperWidth : job.paperHeight) * dpi / 100;

    for (std::size_t i = 0; i < printers.size(); ++i) {
        const std::string who = PageInterpreter::name(printers[i].language);
        Played& run = played[i];
        if (!run.result.failure.ok())
            fault(who + ": the job did not play: " + run.result.failure.text());
        for (const std::string& c : run.rendering.complaints)
            fault(who + ": the interpreter says: " + c);
        if (!run.rendering.error.empty())
            fault(who + ": " + run.rendering.error);
        const int rendered = static_cast<int>(run.rendering.pages.size());
        // A printedPages of 0 means the job states no sheet count, so none is checked here.
        if (job.printedPages && rendered != job.printedPages)
            fault(who + ": " + std::to_string(rendered) + " page(s), " + std::to_string(job.printedPages) + " expected");
        // Boxes and letters can be checked only if each rendered page can be matched to a page of
        // the job. That excludes filtered jobs, and jobs without a stated count whose rendered
        // pages differ in number from job.pages.
        const bool perPage = !job.filtered() && (job.printedPages == 0 ? rendered == job.pages : true);
        for (int n = 0; n < rendered; ++n) {
            GreyPage& page = run.rendering.pages[static_cast<std::size_t>(n)];
            // The turned page is stored back in the rendering, so the comparison between printers
            // further down also sees upright pages. That comparison must therefore stay after this
            // loop.
            page = upright(std::move(page), sheetTurn);
            const std::string where = who + " page " + std::to_string(n + 1);
            // One pixel either way is allowed for rounding. A page of any other size skips the
            // remaining checks, as its boxes would not line up.
            if (std::abs(page.width() - wantWidth) > 1 || std::abs(page.height() - wantHeight) > 1) {
                fault(where + ": " + std::to_string(page.width()) + "x" + std::to_string(page.height()) + " pixels, " +
                      job.paperName + " at " + std::to_string(job.orientation) + " degrees is " +
                      std::to_string(wantWidth) + "x" + std::to_string(wantHeight));
                continue;
            }
            if (!perPage)
                continue;
            // Repeated copies wrap round to the same expectations: with 2 job pages and 4 rendered
            // ones, the fourth (n = 3) is held against logical page 1.
            const std::size_t logical = static_cast<std::size_t>(n % job.pages);
            const drvtest::JobPageExpectation& e = job.expected[logical];
            std::vector<PixelBox> allowed;
            for (const drvtest::JobBox& b : e.mayInk)
                allowed.push_back(pixels(b, job.originDots, margin));
            if (const std::size_t outside = page.inkOutside(allowed); outside > 0)
                fault(where + ": " + std::to_string(outside) + " inked pixels where the job drew nothing, first " +
                      firstInkOutside(page, allowed, job.originDots));
            // These boxes get no margin, so ink just beside one doesn't count as having drawn it.
            for (const drvtest::JobBox& b : e.mustInk)
                if (!page.hasInkIn(pixels(b, job.originDots, 0)))
                    fault(where + ": no ink in the " + b.what + " at " + std::to_string(b.left) + "," +
                          std::to_string(b.top));
            // The negative margin takes 3 pixels off each side, so ink that spills slightly over
            // the edge of a blank area is tolerated.
            for (const drvtest::JobBox& b : e.blank)
                if (page.hasInkIn(pixels(b, job.originDots, -margin)))
                    fault(where + ": ink " + b.what + " at " + std::to_string(b.left) + "," + std::to_string(b.top));
            // The letter list can hold fewer pages than were rendered, and those beyond it get no
            // letter check.
            if (logical < lettersOf[i].pages.size())
                for (const drvtest::LetterRun& r : lettersOf[i].pages[logical]) {
                    const drvtest::LetterVerdict v = drvtest::checkLetters(page, r);
                    if (!v.error.empty())
                        fault(where + ": " + r.label + ": " + v.error);
                    else if (v.wrong)
                        fault(where + ": " + std::to_string(v.wrong) + " of " + std::to_string(v.glyphs) +
                              " letters wrong:\n" + v.report);
                }
        }
    }
    // Starting b after a compares each pair once: 0 with 1, 0 with 2 and 1 with 2. This also runs
    // for jobs whose pages could not be checked one by one.
    for (std::size_t a = 0; a < printers.size(); ++a)
        for (std::size_t b = a + 1; b < printers.size(); ++b) {
            const auto& pa = played[a].rendering.pages;
            const auto& pb = played[b].rendering.pages;
            const std::string pair =
                std::string(PageInterpreter::name(printers[a].language)) + "~" + PageInterpreter::name(printers[b].language);
            if (pa.size() != pb.size())
                fault(pair + ": " + std::to_string(pa.size()) + " and " + std::to_string(pb.size()) + " pages");
            // When the page counts differ, the pages both printers have are still compared.
            for (std::size_t n = 0; n < std::min(pa.size(), pb.size()); ++n) {
                // Averaging blocks of 3 by 3 pixels first softens small differences in edges and
                // grey patterns, which would otherwise weigh on the result.
                const GreyPage ra = reduced(pa[n], pairScale), rb = reduced(pb[n], pairScale);
                const double ink = GreyPage::inkDifference(ra, rb), tone = GreyPage::toneDifference(ra, rb);
                if (ink > pairThreshold || tone > pairThreshold)
                    fault(pair + " page " + std::to_string(n + 1) + ": pages differ (ink " + std::to_string(ink * 100) +
                          "%, tone " + std::to_string(tone * 100) + "%)");
            }
        }
    return faults;
}

TEST_F(GeneratedJobs, PrintWhatTheyDrew)
{
    ASSERT_TRUE(jobs_.get() && jobs_.get()->error().empty());
    for (const Printer& p : printers)
        DRV_REQUIRE_INTERPRETER(p.language);
    const std::uint64_t count = environmentNumber("QV_GENERATED_SEEDS", 24);
    const std::uint64_t first = environmentNumber("QV_GENERATED_FIRST_SEED", 1);
    const char* listed = std::getenv("QV_GENERATED_FEATURES");
    std::string error;
    // An empty variable counts as unset, so both give the default list.
    const JobFeatures features = JobFeatures::parse(listed && *listed ? listed : passingFeatures, error);
    ASSERT_TRUE(error.empty()) << "QV_GENERATED_FEATURES: " << error;
    const char* keep = std::getenv("QV_GENERATED_KEEP");
    std::cout << "generated jobs: seeds " << first << " to " << first + count - 1 << ", features "
              << features.names() << "\n";

    for (std::uint64_t seed = first; seed < first + count; ++seed) {
        const GeneratedJob job = drvtest::generateJob(seed, features);
        // Each seed gets a folder of its own, which must live until playAndCheck returns: the
        // job's files are read from it and the printer output is written to it.
        drvtest::TempDir folder("generated");
        ASSERT_FALSE(folder.path().empty());
        // Each stream is a temporary that closes at the end of its statement, so the bytes are on
        // file before the job runs. Binary mode keeps them free of newline translation.
        for (const auto& [name, bytes] : job.files)
            std::ofstream(folder / name, std::ios::binary) << bytes;
        std::string notes;
        const std::vector<std::string> faults = playAndCheck(*jobs_.get(), job, folder.path(), notes);
        std::cout << "seed " << seed << ":" << (faults.empty() ? " ok" : " FAILS") << " (" << job.pages
                  << " page(s);";
        for (const std::string& u : job.used)
            std::cout << ' ' << u;
        std::cout << ")\n" << notes;
        if (faults.empty())
            continue;
        std::string all;
        for (const std::string& f : faults)
            all += "  " + f + "\n";
        // Only failing seeds get here, because passing ones have already gone on to the next. If
        // the folder can't be made, the error is ignored and the failure below is still reported.
        if (keep && *keep) {
            const std::string dir = std::string(keep) + "/seed-" + std::to_string(seed);
            std::error_code ignored;
            std::filesystem::create_directories(dir, ignored);
            std::ofstream(dir + "/job.job", std::ios::binary) << job.text;
            for (const auto& [name, bytes] : job.files)
                std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
        }
        // This failure is not fatal, so the remaining seeds still play. The message carries the
        // settings that replay just this seed.
        ADD_FAILURE() << "seed " << seed << " (QV_GENERATED_FIRST_SEED=" << seed
                      << " QV_GENERATED_SEEDS=1 QV_GENERATED_FEATURES=" << features.names() << "):\n"
                      << all << "job text:\n"
                      << job.text;
    }
}

// The generator is a pure function of its seed and features: a failing
// seed reported once is the same job when played again.
TEST(JobGenerator, SameSeedSameJobAndOnlyTheFeaturesAsked)
{
    std::string error;
    const JobFeatures all = JobFeatures::parse("all", error);
    ASSERT_TRUE(error.empty());
    // Two separate calls must agree on both text and files, and the text must also be readable by
    // the job parser, with every feature switched on.
    for (std::uint64_t seed : {1u, 7u, 99u}) {
        const GeneratedJob a = drvtest::generateJob(seed, all), b = drvtest::generateJob(seed, all);
        EXPECT_EQ(a.text, b.text);
        EXPECT_EQ(a.files, b.files);
        const jobtext::JobText parsed = jobtext::readJobText(a.text);
        EXPECT_TRUE(parsed.error.empty()) << parsed.error << "\n" << a.text;
    }
    // Guards against a generator that ignores its seed, which would pass the equality checks
    // above.
    EXPECT_NE(drvtest::generateJob(1, all).text, drvtest::generateJob(2, all).text);

    // With one feature asked for, no seed may report using another. A job that reports none at all
    // also passes.
    const JobFeatures shapesOnly = JobFeatures::parse("shapes", error);
    for (std::uint64_t seed = 1; seed <= 20; ++seed)
        for (const std::string& used : drvtest::generateJob(seed, shapesOnly).used)
            EXPECT_EQ(used, "shapes") << "seed " << seed;

    // The error must name the unknown word even when it stands among valid entries.
    JobFeatures::parse("all,-scan,nonsense", error);
    EXPECT_NE(error.find("nonsense"), std::string::npos);
}

} // namespace
