// uisheet: opens a property sheet of a fixture printer through the printer
// interface module, as an application or the printers folder would, plays a
// script of the user's acts on it (SheetScript.h, SheetPlayer.h) and writes
// what came out.
//
//   uisheet [--state DIR] [--printer PROFILE] [--device] [--devmode FILE]
//           [-o FILE] [--pages DIR] SCRIPT   (SCRIPT - : standard input)
//
// DIR is the Windows stand-in's state folder (kept, so quick sets and the
// printer's stored DEVMODE carry over to the next run; a private folder
// removed at the end when not given). PROFILE is one of the job tool's
// printers (mono-pclxl, the default, colour-pcl5e, postscript). --device
// opens the printer's device sheet instead of the document sheet.
// --devmode starts the document sheet from a DEVMODE file
// (include/GDevModeFileHeader.h); -o writes the DEVMODE the sheet leaves
// (for a cancelled sheet the one it started from) as such a file, for
// `qvjob run --devmode FILE` or a job text's `devmode FILE` line. --pages
// writes, just before the sheet closes, one PNG a page (page-<template>.png)
// and sheet.txt: each page as text, the message boxes and the incidents.
//
// Exit status: one code per kind of failure, the same as qvjob's
// (tools/common/ToolRun.h, listed by --help).

#include "DevModeFileReader.h"
#include "FileWrite.h"
#include "GDevModeFileHeader.h"
#include "GPrinterUI.h"
#include "GSemaphoreLock.h"
#include "OutputFile.h"
#include "PrinterProfiles.h"
#include "SheetPlayer.h"
#include "SheetScript.h"
#include "SpoolerPrinter.h"
#include "ToolRun.h"

#include "winshim/control.h"
#include "winshim/spooler.h"
#include "winshim/uicontrol.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* usageText =
    "usage: uisheet [--state DIR] [--printer PROFILE] [--device] [--devmode FILE] [-o FILE] [--pages DIR] SCRIPT\n"
    "       uisheet --help | --version\n";

struct Options {
    std::string state;
    std::string profile{qvplatform::PrinterProfiles::defaultProfile().name};
    bool device = false;
    std::string devModeIn;
    std::string devModeOut;
    std::string pages;
    std::string script;
};

/// All of `in`, at most `limit` bytes; nothing when unreadable or larger.
std::optional<std::vector<std::uint8_t>> readBounded(std::istream& in, std::size_t limit)
{
    std::vector<std::uint8_t> bytes(limit + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.bad() || static_cast<std::size_t>(in.gcount()) > limit)
        return std::nullopt;
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

/// A whole file of at most `limit` bytes ("-": standard input); nothing when
/// unreadable or larger. A pipe reads as a file; a folder or device does not.
std::optional<std::vector<std::uint8_t>> readBounded(const std::string& path, std::size_t limit)
{
    if (path == "-")
        return readBounded(std::cin, limit);
    std::error_code ec;
    const std::filesystem::file_type type = std::filesystem::status(path, ec).type();
    if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::fifo)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return readBounded(in, limit);
}

/// Writes the DEVMODE file whole or not at all; "" or why not.
std::string writeDevModeFile(const std::string& path, const std::vector<std::uint8_t>& devMode)
{
    const std::vector<std::uint8_t> file =
        devModeFileBytes(devMode.data(), static_cast<std::uint32_t>(devMode.size()));
    return toolrun::OutputFile::write(
        path, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
}


/// The state folder: the one given, or a private one removed at the end.
class StateFolder {
public:
    explicit StateFolder(const std::string& given)
    {
        int error = 0;
        if (!given.empty()) {
            path_ = given;
            error = qvplatform::makeFolders(path_);
        } else {
            // The run's own folder (RunGuard points TMPDIR at it).
            const char* tmp = std::getenv("TMPDIR");
            std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/uisheet-XXXXXX";
            if (::mkdtemp(pattern.data()))
                path_ = pattern, owned_ = true;
            else
                error = errno;
        }
        usable_ = !path_.empty() && error == 0;
        if (!usable_)
            problem_ = std::strerror(error);
        struct stat st {};
        if (usable_ && ::stat(path_.c_str(), &st) == 0)
            identity_ = {st.st_dev, st.st_ino};
    }
    ~StateFolder()
    {
        if (owned_) {
            std::error_code ec;
            std::filesystem::remove_all(path_, ec);
        }
    }
    const std::string& path() const noexcept { return path_; }
    bool usable() const noexcept { return usable_; }
    /// Why it is not usable: the system's reason.
    const std::string& problem() const noexcept { return problem_; }
    /// Whether the private folder is still the one made (a sweep of a
    /// shared temporary folder, or a cleaner, may have removed it, and with
    /// it the printer the sheet stored into).
    bool stillThere() const
    {
        struct stat st {};
        return !owned_ || (::stat(path_.c_str(), &st) == 0 && std::pair{st.st_dev, st.st_ino} == identity_);
    }

private:
    std::string path_;
    std::string problem_;
    std::pair<dev_t, ino_t> identity_{};
    bool owned_ = false;
    bool usable_ = false;
};


std::string answerName(INT answer)
{
    switch (answer) {
    case IDOK:
        return "ok";
    case IDCANCEL:
        return "cancel";
    case IDYES:
        return "yes";
    case IDNO:
        return "no";
    default:
        return std::to_string(answer);
    }
}

int setupFailure(const std::string& why)
{
    std::cerr << "uisheet: " << why << '\n';
    return toolrun::exitPrinterFailure;
}

int fileProblem(const std::string& why)
{
    std::cerr << "uisheet: " << why << '\n';
    return toolrun::exitFileProblem;
}

/// A failure to lock or install the printer: the state folder's when it
/// cannot be written (the cause named), else the printer's.
int stateFailure(const std::string& why, const std::string& folder)
{
    if (why.find(": the state folder ") != std::string::npos)
        return fileProblem(why);
    const std::string cause = qvprinter::stateFolderProblem(folder);
    return cause.empty() ? setupFailure(why) : fileProblem(why + cause);
}

/// Why a file given to read (at most `limit` bytes) is not read, with the
/// system's reason.
std::string whyUnreadable(const std::string& path, std::size_t limit)
{
    struct stat st {};
    if (path != "-" && ::stat(path.c_str(), &st) != 0)
        return std::strerror(errno);
    if (path != "-" && !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode))
        return "not a file";
    return "unreadable, or larger than " + std::to_string(limit) + " bytes";
}

/// The script and the starting DEVMODE, read, and the pages folder made;
/// 0, or the exit status after saying why not.
int readInputs(const Options& options, uisheet::Script& script, std::vector<std::uint8_t>& startDevMode)
{
    const std::optional<std::vector<std::uint8_t>> scriptBytes = readBounded(options.script, uisheet::maxBytes);
    if (!scriptBytes) {
        std::cerr << "uisheet: cannot read " << options.script << ": "
                  << whyUnreadable(options.script, uisheet::maxBytes) << '\n';
        return toolrun::exitFileProblem;
    }
    script =
        uisheet::readScript(std::string_view(reinterpret_cast<const char*>(scriptBytes->data()), scriptBytes->size()));
    if (!script.error.empty()) {
        std::cerr << "uisheet: " << script.error.at(options.script) << '\n';
        return toolrun::exitRefusedInput;
    }
    if (!options.devModeIn.empty()) {
        const qvjob::DevModeFileRead file = qvjob::readDevModeFileBytes(options.devModeIn);
        if (!file.error.empty()) {
            std::cerr << "uisheet: --devmode " << options.devModeIn << ": " << file.error << '\n';
            return file.fileProblem ? toolrun::exitFileProblem : toolrun::exitRefusedInput;
        }
        startDevMode.assign(file.bytes.begin() + sizeof(GDevModeFileHeader), file.bytes.end());
    }
    if (!options.pages.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.pages, ec);
        if (!std::filesystem::is_directory(options.pages, ec))
            return fileProblem("cannot make the folder " + options.pages + (ec ? ": " + ec.message() : ""));
    }
    return 0;
}


/// Says on standard error every message box the sheet showed and the answer it took.
void reportMessageBoxes(const Options& options, const uisheet::SheetPlayer& player,
                        const std::vector<winshim::ui::MessageBoxCall>& boxes)
{
    std::size_t scripted = 0;
    for (const winshim::ui::MessageBoxCall& box : boxes) {
        std::cerr << "uisheet: message box \"" << uisheet::utf8(box.caption) << "\": \"" << uisheet::utf8(box.text) << "\", answered "
                  << answerName(box.answer);
        if (box.defaulted)
            std::cerr << " (no answer in the script)\n";
        else
            std::cerr << " (" << options.script << ":" << player.answerLine(scripted++) << ")\n";
    }
}

int run(const Options& options)
{
    uisheet::Script script;
    std::vector<std::uint8_t> startDevMode;
    if (const int status = readInputs(options, script, startDevMode); status != 0)
        return status;

    StateFolder state(options.state);
    if (!state.usable())
        return fileProblem("cannot make the state folder " + (options.state.empty() ? state.path() : options.state) +
                           ": " + state.problem());
    winshim::setStateDir(state.path());
    // The job tool's printer, installed as the job tool installs it. Its
    // lock from here to the DEVMODE file: other runs on this state wait, so
    // none reads what this one is writing.
    const winshim::PrinterSetup setup = qvprinter::printerSetup(options.profile);
    const GPrinterDataLock printerLock{RWWString(setup.name)};
    if (!printerLock.held())
        return stateFailure("cannot lock the printer in " + state.path(), state.path());
    std::string driverFolder;
    if (const std::string why = qvprinter::installPrinter(options.profile, setup, driverFolder); !why.empty())
        // Every "cannot ..." of the installer is a file or folder it could
        // not make or write, named with the reason (as the job tool says it).
        return why.starts_with("cannot ") ? fileProblem(why) : stateFailure(why, state.path());
    const qvplatform::PrinterDescription printer = qvplatform::PrinterProfiles::installed(options.profile);

    std::u16string name = setup.name;
    HANDLE handle = nullptr;
    PRINTER_DEFAULTSW admin{nullptr, nullptr, GPrinterUI::adminAccess};
    if (!OpenPrinterW(name.data(), &handle, options.device ? &admin : nullptr) || !handle)
        return setupFailure("cannot open the printer");

    uisheet::SheetPlayer player(options.pages,
                                uisheet::pageTemplates(options.device, printer.language ==
                                                                           qvplatform::PrinterDescription::Language::postScript));
    std::vector<std::uint8_t> result;
    const uisheet::SheetPlayer::Opened opened =
        player.play(handle, name, options.device, startDevMode, script.acts, result);
    const std::string log = uisheet::SheetPlayer::log();
    const std::vector<winshim::ui::MessageBoxCall> boxes = winshim::ui::messageBoxes();
    player.checkEnd(boxes);
    reportMessageBoxes(options, player, boxes);
    winshim::ui::reset();
    ClosePrinter(handle);
    winshim::setStateDir("");
    // What the sheet stored (quick sets, device settings, watermarks) and
    // the stand-in could not write: the run did not do what it was asked.
    const std::vector<winshim::StateWriteFailure> unsaved = winshim::takeStateWriteFailures();

    switch (opened) {
    case uisheet::SheetPlayer::Opened::yes:
        break;
    case uisheet::SheetPlayer::Opened::noDevModeSize:
        return setupFailure("the printer answers no DEVMODE size");
    case uisheet::SheetPlayer::Opened::noDevMode:
        return setupFailure("the printer gives no DEVMODE");
    case uisheet::SheetPlayer::Opened::startRefused:
        std::cerr << "uisheet: --devmode " << options.devModeIn << ": the printer refuses the DEVMODE\n";
        return toolrun::exitRefusedInput;
    }
    if (!player.fileError().empty())
        return fileProblem(player.fileError());
    if (!player.ok()) {
        std::cerr << "uisheet: " << player.error().at(options.script) << '\n' << log;
        return toolrun::exitActRefused;
    }
    if (!state.stillThere())
        return setupFailure("the printer's private state folder " + state.path() +
                            " was removed while the sheet was open: what it stored there is lost");
    if (!unsaved.empty())
        return fileProblem("the sheet's changes could not be saved: cannot write " + unsaved.front().path + ": " +
                           std::strerror(unsaved.front().error));
    if (!options.devModeOut.empty())
        if (const std::string why = writeDevModeFile(options.devModeOut, result); !why.empty())
            return fileProblem(why);
    return toolrun::exitDone;
}

} // namespace

int badCommandLine(const std::string& why)
{
    std::cerr << "uisheet: " << why << "\n" << usageText << "(uisheet --help says more)\n";
    return toolrun::exitBadCommandLine;
}

int help()
{
    std::cout << usageText
              << "\nOpens the document sheet (or, with --device, the device sheet) of a printer through\n"
                 "the printer interface module, plays the script's acts on it as a user would, and\n"
                 "writes the settings it leaves as a DEVMODE file (-o) for qvjob --devmode.\n"
                 "\nOptions:\n"
                 "  --printer PROFILE  "
              << qvplatform::PrinterProfiles::names(true) << " (the first is the default)\n"
              << "  --device           the device sheet (installed options) instead\n"
                 "  --devmode FILE     start the document sheet from a DEVMODE file\n"
                 "  -o FILE            write the DEVMODE the sheet leaves (a cancelled sheet: the\n"
                 "                     one it started from); nothing is written when an act fails\n"
                 "                     or the sheet's changes cannot be saved in the state folder;\n"
                 "                     - is standard output\n"
                 "  --pages DIR        write, as the sheet stands before it closes, page-<template>.png\n"
                 "                     for every page and dialog-<template>.png for every modal\n"
                 "                     dialog the script acted in, and sheet.txt: every page's and\n"
                 "                     dialog's items (ids, kinds, texts, states), the message\n"
                 "                     boxes and the incidents; also when an act fails. Run it\n"
                 "                     first to find the ids.\n"
                 "  --state DIR        the state folder: quick sets, watermark definitions,\n"
                 "                     installed options and the printer's stored DEVMODE\n"
                 "                     carry over between runs, and qvjob --state DIR prints\n"
                 "                     with them; without it a private folder, removed at the\n"
                 "                     end (a DEVMODE names a watermark, not its definition)\n"
                 "\nSCRIPT is a file, or - for standard input. Script acts, one a line, '#' starts\n"
                 "a comment; ID is a control id, TEMPLATE a page's or dialog's template id (both\n"
                 "as sheet.txt lists them):\n"
                 "  page TEMPLATE          show that page (the first page is shown at the start)\n"
                 "  click ID               a button, check box or radio button\n"
                 "  check ID | uncheck ID  a check box, clicked only when it is not so already\n"
                 "  select ID INDEX        a combo or list box entry, or a tab of a strip of\n"
                 "                         tabs (sheet.txt lists its tabs=[...]), by position\n"
                 "                         (0 first)\n"
                 "  choose ID \"TEXT\"       a combo or list box entry, or a tab, by its exact text\n"
                 "  type ID \"TEXT\"         text typed over an edit, in UTF-8 (\\\" and \\\\ escaped);\n"
                 "                         names (quick sets, watermarks) are stored in the\n"
                 "                         system's ANSI code page, UTF-8 unless system.ini's\n"
                 "                         [System] AnsiLocale names another: a character it\n"
                 "                         cannot hold is stored as '?'\n"
                 "  leave ID               the focus leaves the item (an edit takes what was typed)\n"
                 "  spin ID DELTA          an up-down arrow held for |DELTA| steps (up when positive)\n"
                 "  answer ok|cancel|yes|no   the answer of the next message box; every answer\n"
                 "                         must be taken by one, and a notice (OK alone) an act\n"
                 "                         brings up without one fails the act\n"
                 "  file \"PATH\"            the next file chooser (the font installer's) answers\n"
                 "                         with this file; every file must be taken by one\n"
                 "  dialog TEMPLATE        the acts up to the matching `end` run in the next modal\n"
                 "    ...                  dialog of that template; the block comes before the act\n"
                 "  end                    that opens the dialog, and that dialog must open\n"
                 "  ok | cancel            the last line: closes the sheet (inside a dialog block:\n"
                 "                         clicks the dialog's OK or Cancel)\n"
                 "\nEvery message box the sheet shows is written to standard error with its text\n"
                 "and the answer given. An act refused, or blocks and answers that did not match\n"
                 "what the sheet did, name the script's line and end with status 1.\n"
                 "\nPrinters:\n"
              << qvplatform::PrinterProfiles::summaries(true) << toolrun::exitCodeHelp();
    return 0;
}

namespace {

int playScript(int argc, char** argv, const toolrun::RunGuard& guard)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return help();
        if (arg == "--version") {
            std::cout << "uisheet " << toolrun::toolVersion << '\n';
            return toolrun::exitDone;
        }
        if (arg == "--device") {
            options.device = true;
        } else if (arg == "--state" || arg == "--printer" || arg == "--devmode" || arg == "-o" || arg == "--pages") {
            if (i + 1 >= argc)
                return badCommandLine(arg + " needs a value");
            const std::string value = argv[++i];
            if (arg == "--state")
                options.state = value;
            else if (arg == "--devmode")
                options.devModeIn = value;
            else if (arg == "-o")
                options.devModeOut = value;
            else if (arg == "--pages")
                options.pages = value;
            else if (const qvplatform::PrinterProfile* p = qvplatform::PrinterProfiles::find(value); !p || !p->spooled)
                return badCommandLine("unknown printer '" + value + "' (printers: " +
                                      qvplatform::PrinterProfiles::names(true) + ")");
            else
                options.profile = value;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return badCommandLine("unknown option '" + arg + "'");
        } else if (options.script.empty()) {
            options.script = arg;
        } else {
            return badCommandLine("one script only ('" + options.script + "', then '" + arg + "')");
        }
    }
    if (options.script.empty())
        return badCommandLine("no script");
    if (options.device && !options.devModeIn.empty())
        return badCommandLine("--devmode starts a document sheet: not with --device");
    // The private state folder lives in the run's folder.
    if (!guard.error().empty())
        return fileProblem(guard.error());
    return run(options);
}

} // namespace

int main(int argc, char** argv)
{
    const toolrun::RunGuard guard("uisheet");
    try {
        return playScript(argc, argv, guard);
    } catch (const std::bad_alloc&) {
        toolrun::endOutOfMemory();
    }
}
