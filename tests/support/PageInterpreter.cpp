/*
 * Runs an external interpreter over a printer-language file and collects what it drew and said.
 * Rendering finds the program, unwraps a PostScript job sent in the binary protocol, and runs a
 * shell command in a temporary folder that leaves one PGM per page and a log. The log is searched
 * for complaints, and the pages are loaded in order and, on request, kept as PNGs. A test can ask
 * beforehand whether the interpreter is there, which also settles whether its absence is a failure
 * or a recorded skip.
 */
#include "PageInterpreter.h"

#include "DscChecker.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>

namespace drvtest {

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Inside single quotes the shell takes everything literally except the quote itself, so that one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& s)
{
    std::string out = "'";
    for (const char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool containsNoCase(std::string_view line, std::string_view word)
{
    return std::search(line.begin(), line.end(), word.begin(), word.end(), [](char a, char b) {
               // The casts matter: std::tolower is undefined for a negative char, which bytes
               // above 127 can be.
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           }) != line.end();
}

bool ghostscriptInstalled()
{
    // Asked once per process, as each check starts a shell; later calls reuse the answer.
    static const bool installed = std::system("gs --version >/dev/null 2>&1") == 0;
    return installed;
}

} // namespace

const char* PageInterpreter::name(Language language)
{
    switch (language) {
    case Language::pclXl:
        return "pclxl";
    case Language::pcl5e:
        return "pcl5e";
    case Language::postScript:
        return "postscript";
    }
    return "?";
}

std::string PageInterpreter::program(Language language)
{
    if (language == Language::postScript)
        return ghostscriptInstalled() ? "gs" : "";
    // GPCL6 wins when it is set and not empty. If it names something that cannot be executed, the
    // result is empty and the default path is not tried.
    const char* env = std::getenv("GPCL6");
    const std::string path =
        env && *env ? std::string(env) : std::string(DRV_SOURCE_DIR) + "/../shared/oracles/gpcl6";
    return ::access(path.c_str(), X_OK) == 0 ? path : std::string();
}

std::string PageInterpreter::unavailable(Language language, bool& mustFail)
{
    // Set on every path, so the caller's old value never leaks through. An empty return means the
    // interpreter is there; otherwise the text says why not, and only CI set to exactly "true"
    // turns that into a failure. A required interpreter is not logged as a skip.
    mustFail = false;
    if (!program(language).empty())
        return {};
    const char* ci = std::getenv("CI");
    mustFail = ci && std::string(ci) == "true";
    const std::string why = language == Language::postScript
                                ? "Ghostscript (gs) is not installed"
                                : "gpcl6 is not there (set GPCL6 or provide ../shared/oracles/gpcl6)";
    if (mustFail)
        return why + ", and CI=true requires it";
    noteSkippedReadBack(why);
    return why;
}

void PageInterpreter::noteSkippedReadBack(const std::string& why)
{
    // One line per read-back skipped, appended whole: the run's report counts them.
    const char* log = std::getenv("DRV_READBACK_SKIPS");
    if (!log || !*log)
        return;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string line = (test ? std::string(test->test_suite_name()) + "." + test->name() : std::string("?")) +
                             ": " + why + "\n";
    // O_APPEND places each write at the current end of the file, so test processes sharing the log
    // do not overwrite each other's lines.
    const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    static_cast<void>(::write(fd, line.data(), line.size()));
    ::close(fd);
}

std::vector<std::string> PageInterpreter::complaintsIn(Language language, std::string_view output)
{
    std::vector<std::string> found;
    std::istringstream lines{std::string(output)};
    std::string line;
    while (std::getline(lines, line)) {
        // "error" and "warning" count in any letter case and for every language. The font
        // substitution words are matched exactly as spelled, and only for PostScript. A line is
        // listed once even when it matches several.
        bool complaint = containsNoCase(line, "error") || containsNoCase(line, "warning");
        if (language == Language::postScript)
            complaint = complaint || line.find("Substituting") != std::string::npos ||
                        line.find("substituted") != std::string::npos;
        if (complaint)
            found.push_back(line);
    }
    return found;
}

std::string PageInterpreter::pngDirectory()
{
    const std::string dir = std::string(DRV_BINARY_DIR) + "/fidelity-png";
    std::error_code ignored;
    fs::create_directories(dir, ignored);
    return dir;
}

PageInterpreter::Rendering PageInterpreter::render(Language language, const std::string& file, int dpi,
                                                   const std::string& pngStem)
{
    Rendering r;
    const std::string prog = program(language);
    if (prog.empty()) {
        r.error = std::string("no interpreter for ") + name(language);
        return r;
    }
    TempDir dir("render");
    if (dir.path().empty()) {
        r.error = "cannot make a temporary folder";
        return r;
    }
    std::string input = file;
    if (language == Language::postScript) {
        // A printer reads the bytes behind the binary protocol.
        const std::string bytes = readAll(file);
        // The search looks for the protocol's opening right before the "%!" of the PostScript,
        // anywhere in the file. A plain job is handed over as it is.
        if (bytes.find("\x01M%!") != std::string::npos) {
            input = dir / "decoded.ps";
            // The stream is a temporary, closed at the end of this statement, so the decoded file
            // is complete before the interpreter opens it.
            std::ofstream(input, std::ios::binary) << decodeTbcp(bytes);
        }
    }
    // The interpreter runs inside the temporary folder, so a relative `file` would be looked up
    // there: pass an absolute path. Both output streams go to one log, and input from /dev/null
    // keeps the interpreter from waiting on a terminal. It numbers the pages itself through %d.
    const std::string command = "cd " + shellQuoted(dir.path()) + " && " + shellQuoted(prog) +
                                " -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pgmraw -r" + std::to_string(dpi) +
                                " -sOutputFile=" + shellQuoted(dir / "p-%d.pgm") + " " + shellQuoted(input) + " >" +
                                shellQuoted(dir / "out") + " 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    // -1 means that the shell could not be run or did not exit normally. A non-zero code does not
    // end the work here: the log and any finished pages are still collected.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.output = readAll(dir / "out");
    r.complaints = complaintsIn(language, r.output);

    std::string dirForPng;
    if (!pngStem.empty()) {
        dirForPng = pngDirectory();
        // Pages of an earlier, longer run would mislead.
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(dirForPng, ignored)) {
            const std::string n = entry.path().filename().string();
            if (n.rfind(pngStem + "-", 0) == 0 && n.size() > 4 && n.substr(n.size() - 4) == ".png")
                fs::remove(entry.path(), ignored);
        }
    }
    for (int page = 1;; ++page) {
        const std::string path = dir / ("p-" + std::to_string(page) + ".pgm");
        // Pages are numbered from 1 without padding, so the first missing number ends the job. No
        // page at all leaves `pages` empty without setting `error`.
        if (!fs::exists(path))
            break;
        std::string why;
        GreyPage grey = GreyPage::fromPgm(readAll(path), why);
        // A page that cannot be read stops the loop, and the pages before it stay in the result.
        if (grey.empty()) {
            r.error = "page " + std::to_string(page) + ": " + why;
            break;
        }
        if (!dirForPng.empty()) {
            const std::string png = dirForPng + "/" + pngStem + "-" + std::to_string(page) + ".png";
            // A failed PNG leaves an empty string, so that pngPaths[i] still belongs to pages[i].
            r.pngPaths.push_back(grey.writePng(png) ? png : std::string());
        }
        r.pages.push_back(std::move(grey));
    }
    return r;
}

} // namespace drvtest
