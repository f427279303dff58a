// The settings of the document sheets whose page shows them, changed as a
// user would on each printer that offers them: the sheet opened again from
// the DEVMODE shows the change, and the page the interpreter renders from
// the job shows what the setting does (moved, mirrored, negative, or the
// same page where only the job's form changes). The settings whose job
// alone shows them are read by SheetControls; the options a printer does
// not offer are hidden.
#include "SheetToolSupport.h"

#include "GreyPage.h"
#include "PageInterpreter.h"
#include "PrintedJobCheck.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace uisheet {
namespace {

using Language = drvtest::PageInterpreter::Language;

/// What the page printed with the change shows next to the starting one's.
enum class Page {
    unchecked, ///< not rendered
    same,      ///< the same page
    differs,   ///< another page
    mirrored,  ///< the ink flipped left to right on the sheet
    negative,  ///< white on black
    outwards,  ///< the drawing moved 0.15 in up and left, to the device margins
};

struct Case {
    const char* name;
    const char* printer;
    const char* from;    ///< the case whose DEVMODE the sheet starts from; null: an untouched sheet's
    const char* script;  ///< the acts before OK
    int item;            ///< the control that shows the change when the sheet opens again
    const char* shown;   ///< in its line of sheet.txt then (null: nothing asked)
    int checked;         ///< 1 or 0: it is (not) checked then; -1 not asked
    const char* printed; ///< in the job printed with the change, not in the starting one's (null: none)
    const char* dropped; ///< in the starting job, not in the changed one (null: none)
    Page page;
};

// The quality details of each printer's sheet, and the PostScript page's
// advanced options, run as dialogs from their buttons.
#define PCL_DETAILS(acts) "page 3000\ndialog 9000\n" acts "ok\nend\nclick 3034\n"
#define PS_DETAILS(acts) "page 3000\ndialog 13000\n" acts "ok\nend\nclick 3034\n"
#define PS_ADVANCED(acts) "page 6500\ndialog 6700\n" acts "ok\nend\nclick 6530\n"

const Case cases[] = {
    // Quality details: fill patterns scaled with the resolution, printing to
    // the edges, the resolutions.
    {"mono patterns unscaled", "mono-pclxl", nullptr, PCL_DETAILS("uncheck 9016\n"), 9016, nullptr, 0,
     "DestinationSize uint16_xy 128 128", "DestinationSize uint16_xy 512 512", Page::differs},
    {"mono edge to edge", "mono-pclxl", nullptr, PCL_DETAILS("check 9035\n"), 9035, nullptr, 1,
     "@PJL SET EDGETOEDGE=YES", "@PJL SET EDGETOEDGE=NO", Page::outwards},
    {"mono 1200 dpi", "mono-pclxl", nullptr, PCL_DETAILS("choose 9009 \"1200 dpi\"\n"), 9009, "\"1200 dpi\"",
     -1, "UnitsPerMeasure uint16_xy 1200 1200", "@PJL SET RESOLUTION=600", Page::same},
    {"colour grey", "colour-pcl5e", nullptr, "page 3000\nclick 3043\n", 3043, nullptr, 1, nullptr, nullptr,
     Page::unchecked},
    {"colour patterns unscaled", "colour-pcl5e", "colour grey", PCL_DETAILS("uncheck 9016\n"), 9016, nullptr,
     0, nullptr, nullptr, Page::differs},
    {"colour 600 dpi enhanced", "colour-pcl5e", nullptr, PCL_DETAILS("choose 9009 \"600 dpi, enhanced\"\n"),
     9009, "\"600 dpi, enhanced\"", -1, "@PJL SET RESOLUTION=600", "@PJL SET RESOLUTION=300", Page::same},
    {"postscript patterns unscaled", "postscript", nullptr, PS_DETAILS("uncheck 9016\n"), 9016, nullptr, 0,
     "128 128 g AM", "512 512 g AM", Page::differs},
    {"postscript edge to edge", "postscript", nullptr, PS_DETAILS("check 9035\n"), 9035, nullptr, 1,
     "/ExtendedPrintArea true", "/ExtendedPrintArea false", Page::outwards},

    // The PostScript page and its advanced options.
    {"postscript type 42", "postscript", nullptr, "page 6500\nchoose 6514 \"Standard\"\n", 6514,
     "\"Standard\"", -1, "/sfnts", "eexec", Page::same},
    {"postscript binary", "postscript", nullptr, "page 6500\nchoose 6523 \"Binary\"\n", 6523, "\"Binary\"",
     -1, "\x01M%!PS-Adobe-3.0", nullptr, Page::same},
    {"postscript mirror", "postscript", nullptr, "page 6500\ncheck 6531\n", 6531, nullptr, 1,
     "[-1 0 0 1 612 0] concat", nullptr, Page::mirrored},
    {"postscript negative", "postscript", nullptr, "page 6500\ncheck 6532\n", 6532, nullptr, 1,
     "{1 exch sub} settransfer erasepage", nullptr, Page::negative},
    {"postscript ascii85", "postscript", nullptr, PS_ADVANCED("check 6701\n"), 6701, nullptr, 1, "<~",
     nullptr, Page::same},
    {"postscript error handler", "postscript", nullptr, PS_ADVANCED("check 6702\n"), 6702, nullptr, 1,
     "%%BeginResource: file QV_PS_ErrorHandler 1.0 0", nullptr, Page::same},
    {"postscript no pjl", "postscript", nullptr, PS_ADVANCED("uncheck 6706\n"), 6706, nullptr, 0, nullptr,
     "@PJL", Page::same},
};

/// The sheet's pages opened again, each dialog the cases act in too.
std::string lookScript(const std::string& printer)
{
    if (printer == "postscript")
        return "page 3000\ndialog 13000\ncancel\nend\nclick 3034\n"
               "page 6500\ndialog 6700\ncancel\nend\nclick 6530\ncancel\n";
    return "page 3000\ndialog 9000\ncancel\nend\nclick 3034\ncancel\n";
}

Language languageOf(const std::string& printer)
{
    return printer == "mono-pclxl"     ? Language::pclXl
           : printer == "colour-pcl5e" ? Language::pcl5e
                                       : Language::postScript;
}

// A filled bar, a scaled 1-bit image, a pattern brush and TrueType text:
// something for each setting to change.
std::string richJob()
{
    const std::string jobs = std::string(DRV_SOURCE_DIR) + "/tests/fidelity/jobs/";
    return "document \"Settings\"\n"
           "page\n"
           "  nopen ; brush rgb 0 0 0 ; rect 300 300 1500 900\n"
           "  image pbm \"" +
           jobs +
           "checks.pbm\" src 0 0 8 8 dst 600 1200 1800 2400\n"
           "  brush pattern \"" +
           jobs +
           "diagonals.pbm\"\n"
           "  rect 2400 1200 4200 3000\n"
           "  font ttf \"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\" 24\n"
           "  text enc 4 at 600 3600 \"Settings reach the job\"\n"
           "endpage\n"
           "enddocument\n";
}

/// One run of a case: the DEVMODE, the sheet opened again, the job.
struct SheetRun {
    int sheet = -1, look = -1, job = -1;
    std::string said, dump, printed;
};

SheetRun play(const std::string& folder, const std::string& name, const std::string& printer,
              const std::string& from, const std::string& script)
{
    SheetRun r;
    const std::string at = folder + "/" + name;
    writeFile(at + ".sheet", script + "ok\n");
    writeFile(at + "-look.sheet", lookScript(printer));
    const std::string start = from.empty() ? std::string() : " --devmode " + folder + "/" + from + ".dm";
    std::string said;
    r.sheet =
        runProgram(UISHEET_PATH, "--printer " + printer + start + " -o " + at + ".dm " + at + ".sheet", said);
    r.said += said;
    r.look = runProgram(UISHEET_PATH,
                        "--printer " + printer + " --devmode " + at + ".dm --pages " + at + "-look " + at +
                            "-look.sheet",
                        said);
    r.said += said;
    r.job = runProgram(QVJOB_PATH,
                       "run --printer " + printer + " --devmode " + at + ".dm -o " + at + ".prn " + folder +
                           "/job.txt",
                       said);
    r.said += said;
    r.dump = readFile(at + "-look/sheet.txt");
    r.printed = readFile(at + ".prn");
    return r;
}

std::string fileName(const char* name)
{
    std::string out(name);
    for (char& c : out)
        if (c == ' ')
            c = '-';
    return out;
}

/// The line of `dump` (sheet.txt) that starts with the item's id.
std::string itemLine(const std::string& dump, int id)
{
    const std::string start = "\n  " + std::to_string(id) + " ";
    const std::size_t at = dump.find(start);
    if (at == std::string::npos)
        return {};
    return dump.substr(at + 1, dump.find('\n', at + 1) - at - 1);
}

bool holds(const std::string& printed, const std::string& dump, const char* text)
{
    return printed.find(text) != std::string::npos || dump.find(text) != std::string::npos;
}

/// The box of a page's ink, at the rendering's resolution.
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
};

Box inkBox(const drvtest::GreyPage& page)
{
    Box b{page.width(), page.height(), -1, -1};
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.ink(x, y)) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

double inkShare(const drvtest::GreyPage& page)
{
    long ink = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            ink += page.ink(x, y) ? 1 : 0;
    return static_cast<double>(ink) / (static_cast<double>(page.width()) * page.height());
}

constexpr int dpi = 50;

void checkPage(Page expected, const drvtest::GreyPage& before, const drvtest::GreyPage& after)
{
    const Box a = inkBox(before), b = inkBox(after);
    switch (expected) {
    case Page::unchecked:
        break;
    case Page::same:
        EXPECT_LT(drvtest::GreyPage::inkDifference(before, after), 0.002);
        break;
    case Page::differs:
        EXPECT_GT(drvtest::GreyPage::inkDifference(before, after), 0.002);
        break;
    case Page::mirrored:
        EXPECT_NEAR(b.left, before.width() - 1 - a.right, 1);
        EXPECT_NEAR(b.right, before.width() - 1 - a.left, 1);
        EXPECT_NEAR(b.top, a.top, 1);
        break;
    case Page::negative:
        EXPECT_LT(inkShare(before), 0.2);
        EXPECT_GT(inkShare(after), 0.8);
        break;
    case Page::outwards: {
        // From the paper's margins of 0.25 in to the device's of 0.1 in.
        const double moved = 0.15 * dpi;
        EXPECT_NEAR(a.left - b.left, moved, 1.0);
        EXPECT_NEAR(a.top - b.top, moved, 1.0);
        break;
    }
    }
}

drvtest::GreyPage render(Language language, const std::string& file)
{
    const auto rendering = drvtest::PageInterpreter::render(language, file, dpi);
    EXPECT_TRUE(rendering.error.empty()) << rendering.error;
    EXPECT_TRUE(rendering.complaints.empty()) << rendering.output;
    EXPECT_EQ(rendering.pages.size(), 1u) << rendering.output;
    return rendering.pages.empty() ? drvtest::GreyPage() : rendering.pages.front();
}

TEST(SheetSettingsJob, EachSettingIsKeptShownAgainAndPrinted)
{
    drvtest::TempDir folder{"sheetjob"};
    const std::string f = folder.path();
    writeFile(f + "/job.txt", richJob());
    const char* printers[] = {"mono-pclxl", "colour-pcl5e", "postscript"};
    // Every run is a process of its own: the untouched sheets, then the cases
    // in two rounds (those that start from another case's DEVMODE second).
    std::vector<SheetRun> untouched(std::size(printers));
    std::vector<SheetRun> runs(std::size(cases));
    {
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < std::size(printers); ++i)
            threads.emplace_back([&, i] { untouched[i] = play(f, printers[i], printers[i], "", ""); });
        for (std::size_t i = 0; i < std::size(cases); ++i)
            if (!cases[i].from)
                threads.emplace_back([&, i] {
                    runs[i] = play(f, fileName(cases[i].name), cases[i].printer, "", cases[i].script);
                });
        for (std::thread& t : threads)
            t.join();
        threads.clear();
        for (std::size_t i = 0; i < std::size(cases); ++i)
            if (cases[i].from)
                threads.emplace_back([&, i] {
                    runs[i] = play(f, fileName(cases[i].name), cases[i].printer, fileName(cases[i].from),
                                   cases[i].script);
                });
        for (std::thread& t : threads)
            t.join();
    }

    // The options no printer language has a command for (smoothing, direct
    // print) are offered by none; edge-to-edge printing by the PCL 5e printer
    // neither, fonts besides the resident ones by the PostScript printer.
    for (std::size_t i = 0; i < std::size(printers); ++i) {
        SCOPED_TRACE(printers[i]);
        const SheetRun& u = untouched[i];
        ASSERT_EQ(u.sheet + u.look + u.job, 0) << u.said;
        EXPECT_NE(itemLine(u.dump, 9030).find(" hidden "), std::string::npos) << itemLine(u.dump, 9030);
        const int notOffered = std::string(printers[i]) != "postscript" ? 3021 : 6515;
        EXPECT_NE(itemLine(u.dump, notOffered).find(" hidden "), std::string::npos)
            << itemLine(u.dump, notOffered);
        const bool edge = std::string(printers[i]) != "colour-pcl5e";
        EXPECT_EQ(itemLine(u.dump, 9035).find(" hidden ") == std::string::npos, edge)
            << itemLine(u.dump, 9035);
        EXPECT_NE(itemLine(u.dump, 3031).find("checked"), std::string::npos)
            << "the defaults are the best quality";
    }

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const SheetRun& r = runs[i];
        ASSERT_EQ(r.sheet + r.look + r.job, 0) << r.said;
        const std::string line = itemLine(r.dump, c.item);
        if (c.shown) {
            EXPECT_NE(line.find(c.shown), std::string::npos) << line;
        }
        if (c.checked >= 0) {
            EXPECT_EQ(line.find("checked") != std::string::npos, c.checked == 1) << line;
        }

        // The starting job: the untouched sheet's, or the case's it started from.
        const Language language = languageOf(c.printer);
        std::string before;
        std::string beforeFile;
        for (std::size_t k = 0; k < std::size(cases); ++k)
            if (c.from && std::string(cases[k].name) == c.from) {
                before = runs[k].printed;
                beforeFile = f + "/" + fileName(cases[k].name) + ".prn";
            }
        for (std::size_t k = 0; !c.from && k < std::size(printers); ++k)
            if (std::string(printers[k]) == c.printer) {
                before = untouched[k].printed;
                beforeFile = f + "/" + printers[k] + ".prn";
            }
        const drvtest::PrintedJobCheck was = drvtest::checkPrintedJob(language, before);
        const drvtest::PrintedJobCheck is = drvtest::checkPrintedJob(language, r.printed);
        EXPECT_TRUE(is.ok) << is.complaint;
        EXPECT_TRUE(r.printed != before) << "the job prints the change";
        if (c.printed) {
            EXPECT_TRUE(holds(r.printed, is.dump, c.printed)) << c.printed;
            EXPECT_FALSE(holds(before, was.dump, c.printed)) << c.printed;
        }
        if (c.dropped) {
            EXPECT_TRUE(holds(before, was.dump, c.dropped)) << c.dropped;
            EXPECT_FALSE(holds(r.printed, is.dump, c.dropped)) << c.dropped;
        }
        if (c.page == Page::unchecked)
            continue;
        bool mustFail = false;
        if (const std::string why = drvtest::PageInterpreter::unavailable(language, mustFail); !why.empty()) {
            if (mustFail)
                ADD_FAILURE() << why;
            continue;
        }
        checkPage(c.page, render(language, beforeFile),
                  render(language, f + "/" + fileName(c.name) + ".prn"));
    }
}

} // namespace
} // namespace uisheet
