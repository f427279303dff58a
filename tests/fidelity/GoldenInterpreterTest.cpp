// Every committed golden job goes through its printer's interpreter: it
// must be taken without a complaint and render the pages the job holds.
// Synthetic protocol fragments are named *.fragment.* and left out.

#include "DscChecker.h"
#include "PageInterpreter.h"
#include "Pcl5eChecker.h"
#include "PclXlChecker.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <map>
#include <span>

namespace {

namespace fs = std::filesystem;
using drvtest::PageInterpreter;
using Language = PageInterpreter::Language;

// Goldens the interpreter does not take today, by back-end faults still
// open; each with what the interpreter says. Clearing one is deleting its line.
const std::map<std::string, std::string> pendingGoldens = {
    // gpcl6 renders no page and says nothing: the page has no media size
    // and no marks.
    {"core/pclxl/tests/golden/job.minimal.pxl", "no page rendered"},
};

// The path is relative to the source root and uses forward slashes. It is the key looked up in
// pendingGoldens, so an entry there must be spelled the same way.
struct Golden {
    std::string relative;
    Language language;
};

// Binary mode keeps escape bytes and line ends as they are in the file. A file that cannot be
// opened reads as an empty string.
std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Looks at each folder's own entries, not at its subfolders, and throws if a folder is not there.
std::vector<Golden> goldens()
{
    struct Folder {
        const char* path;
        const char* extension;
        Language language;
    };
    const Folder folders[] = {{"core/pclxl/tests/golden", ".pxl", Language::pclXl},
                              {"core/pcl5e/tests/golden", ".prn", Language::pcl5e},
                              {"core/postscript/tests/golden", ".ps", Language::postScript},
                              {"core/device/tests/golden", ".prn", Language::pcl5e}};
    std::vector<Golden> found;
    const fs::path root(DRV_SOURCE_DIR);
    for (const Folder& folder : folders)
        for (const auto& entry : fs::directory_iterator(root / folder.path)) {
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() != folder.extension || name.find(".fragment.") != std::string::npos)
                continue;
            // The folder gives only the default. core/device holds jobs of several languages under
            // one extension, so the bytes have the last word.
            Language language = folder.language;
            // The job's PJL names its language.
            const std::string bytes = readAll(entry.path());
            if (bytes.find("ENTER LANGUAGE=PCLXL") != std::string::npos)
                language = Language::pclXl;
            else if (bytes.find("ENTER LANGUAGE=POSTSCRIPT") != std::string::npos)
                language = Language::postScript;
            found.push_back({std::string(folder.path) + "/" + name, language});
        }
    // Directory order is unspecified; sorting keeps the launch order and the printed report the
    // same from run to run.
    std::sort(found.begin(), found.end(), [](const Golden& a, const Golden& b) { return a.relative < b.relative; });
    return found;
}

// The pages the job holds, as our own checkers count them.
int pagesOf(Language language, const std::string& bytes)
{
    // A view of the caller's bytes, not a copy.
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    switch (language) {
    case Language::pclXl:
        return drvtest::pclxl::checkPclXl(data).pages;
    case Language::pcl5e: {
        drvtest::pcl5e::Options options;
        // rfind with position 0 is a starts-with test: the job counts as framed only when the
        // escape sequence is its very first bytes.
        options.framed = bytes.rfind("\x1B%-12345X", 0) == 0;
        // The interpreter renders every copy.
        const drvtest::pcl5e::Report report = drvtest::pcl5e::checkPcl5e(data, options);
        // A count below one still stands for one page: copies of 2, 1 and 0 add up to 2 + 1 + 1 =
        // 4.
        int pages = 0;
        for (const int copies : report.copies)
            pages += std::max(copies, 1);
        return std::max(pages, report.pages);
    }
    case Language::postScript: {
        // The marker shows a TBCP stream, in which control characters are quoted, so it is decoded
        // before any text is searched.
        const std::string printed = bytes.find("\x01M%!") != std::string::npos ? drvtest::decodeTbcp(bytes) : bytes;
        if (printed.find("%!PS-Adobe") != std::string::npos || printed.find("%%Trailer") != std::string::npos) {
            // The interpreter renders every copy the job's page device asks for.
            int copies = 1;
            // 11 is the length of the searched text, which puts atoi on the number itself. The
            // first setting found holds for the whole job: 3 pages with 2 copies make 6.
            if (const std::size_t at = printed.find("/NumCopies "); at != std::string::npos)
                copies = std::max(1, std::atoi(printed.c_str() + at + 11));
            return drvtest::checkDsc(printed).pages * copies;
        }
        // Raw PostScript: a page per showpage.
        int pages = 0;
        for (std::size_t at = printed.find("showpage"); at != std::string::npos;
             at = printed.find("showpage", at + 1))
            ++pages;
        return pages;
    }
    }
    // No rendering has -1 pages, so a language outside the switch would show up as a page
    // mismatch.
    return -1;
}

// Works in two passes: the first starts every render, the second waits for each and judges it, so
// the renders overlap while the report keeps the sorted order.
TEST(GoldenJobs, EveryCompleteGoldenIsTakenByItsInterpreter)
{
    const std::vector<Golden> all = goldens();
    // Keeps the test from passing on nothing when the folders hold few or no jobs.
    ASSERT_GE(all.size(), 10u);
    // Declared before runs, so it is destroyed after them. A future from std::async waits in its
    // destructor, so no render is still reading its input when the folder object goes.
    drvtest::TempDir dir("golden-render");
    struct Run {
        Golden golden;
        int expected = 0;
        std::future<PageInterpreter::Rendering> rendering;
    };
    std::vector<Run> runs;
    std::vector<std::string> skipped;
    for (const Golden& g : all) {
        // unavailable sets this when a missing interpreter has to count as a failure; otherwise
        // the job is only listed as skipped.
        bool mustFail = false;
        const std::string why = PageInterpreter::unavailable(g.language, mustFail);
        if (!why.empty()) {
            EXPECT_FALSE(mustFail) << why;
            skipped.push_back(g.relative + ": " + why);
            continue;
        }
        std::string bytes = readAll(fs::path(DRV_SOURCE_DIR) / g.relative);
        // Counted on the committed bytes, before the PJL line below is put in front.
        const int expected = pagesOf(g.language, bytes);
        // A bare PCL XL stream does not name its language to the printer.
        if (g.language == Language::pclXl && bytes.find("ENTER LANGUAGE") == std::string::npos)
            bytes = "\x1B%-12345X@PJL ENTER LANGUAGE = PCLXL\r\n" + bytes;
        // All inputs share one folder, so the path is folded into the name: files of the same name
        // from two golden folders stay apart.
        std::string name = g.relative;
        std::replace(name.begin(), name.end(), '/', '_');
        const std::string input = dir / name;
        // The temporary stream is closed at the end of this statement, so the input is complete
        // before its render starts.
        std::ofstream(input, std::ios::binary) << bytes;
        const Language language = g.language;
        runs.push_back({g, expected, std::async(std::launch::async, [language, input, name] {
                            return PageInterpreter::render(language, input, 20, "golden." + name);
                        })});
    }
    for (Run& run : runs) {
        // Waits for this render; an exception thrown in its thread comes out here.
        const PageInterpreter::Rendering r = run.rendering.get();
        const auto pending = pendingGoldens.find(run.golden.relative);
        // A pending golden is still rendered and printed, but its faults do not fail the test.
        const bool enforced = pending == pendingGoldens.end();
        std::string faults;
        for (const std::string& c : r.complaints)
            faults += "\n    interpreter says: " + c;
        if (!r.error.empty())
            faults += "\n    " + r.error;
        if (static_cast<int>(r.pages.size()) != run.expected)
            faults += "\n    " + std::to_string(r.pages.size()) + " page(s) rendered, the job holds " +
                      std::to_string(run.expected);
        std::cout << "[golden " << run.golden.relative << "] " << PageInterpreter::name(run.golden.language)
                  << (enforced ? "" : " (pending: " + pending->second + ")") << ", " << r.pages.size()
                  << " page(s)" << (faults.empty() ? ", clean" : faults) << "\n";
        if (!enforced && faults.empty())
            std::cout << "    taken cleanly now: drop it from the pending goldens\n";
        if (enforced && !faults.empty())
            ADD_FAILURE() << run.golden.relative << ":" << faults;
    }
    for (const std::string& why : skipped)
        std::cout << "skipped " << why << "\n";
    // The test reports itself as skipped only when not one job ran; with a single interpreter
    // present the result stands on the jobs it took.
    if (runs.empty() && !skipped.empty())
        GTEST_SKIP() << skipped.front();
}

} // namespace
