// uisheet: opens a property sheet of a fixture printer through the printer
// interface module, as an application or the printers folder would, plays a
// script of the user's acts on it (SheetScript.h) and writes what came out.
//
//   uisheet [--state DIR] [--printer PROFILE] [--device] [--devmode FILE]
//           [-o FILE] [--pages DIR] SCRIPT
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
// Exit status: 0 when every act went through; 1 when an act was refused
// (the sheet is cancelled; the line is printed); 125 when the printer or
// the outputs could not be set up; 126 for a refused script or DEVMODE
// file; 127 for a bad command line.

#include "GDevModeFileHeader.h"
#include "GPageCatalogue.h"
#include "GPrinterUI.h"
#include "GSemaphoreLock.h"
#include "JobRunner.h"
#include "PrinterFixture.h"
#include "SheetScript.h"

#include "winshim/control.h"
#include "winshim/dialogdriver.h"
#include "winshim/gdi.h"
#include "winshim/snapshot.h"
#include "winshim/spooler.h"
#include "winshim/uicontrol.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

extern "C" {
LONG DrvDocumentProperties(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD) noexcept;
BOOL PrinterProperties(HWND, HANDLE) noexcept;
}

namespace {

using uisheet::Act;

constexpr const char16_t* driverFolder = u"C:\\WINNT\\system32\\spool\\drivers\\w32x86\\2";
constexpr DWORD DM_OUT_BUFFER = 2, DM_IN_PROMPT = 4, DM_IN_BUFFER = 8;

constexpr const char* usageText =
    "usage: uisheet [--state DIR] [--printer PROFILE] [--device] [--devmode FILE] [-o FILE] [--pages DIR] SCRIPT\n"
    "       uisheet --help\n";

struct Options {
    std::string state;
    std::string profile = "mono-pclxl";
    bool device = false;
    std::string devModeIn;
    std::string devModeOut;
    std::string pages;
    std::string script;
};

std::u16string widen(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

/// A whole file of at most `limit` bytes; nothing when unreadable or larger.
std::optional<std::vector<std::uint8_t>> readBounded(const std::string& path, std::size_t limit)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(limit + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.bad() || static_cast<std::size_t>(in.gcount()) > limit)
        return std::nullopt;
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

/// The DEVMODE of a DEVMODE file, checked against its header.
bool devModeOfFile(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& devMode, std::string& error)
{
    if (const char* fault = devModeFileFault(file.data(), file.size())) {
        error = fault;
        return false;
    }
    devMode.assign(file.begin() + sizeof(GDevModeFileHeader), file.end());
    return true;
}

bool writeDevModeFile(const std::string& path, const std::vector<std::uint8_t>& devMode)
{
    const std::vector<std::uint8_t> file =
        devModeFileBytes(devMode.data(), static_cast<std::uint32_t>(devMode.size()));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out.flush());
}

/// The sheet's pages by template, in the order the library adds them.
std::vector<std::uint16_t> pageTemplates(bool device, bool postScript)
{
    std::vector<std::uint16_t> templates;
    const auto language = postScript ? GPageCatalogue::Language::postScript : GPageCatalogue::Language::other;
    for (const GPageCatalogue::Entry& entry : GPageCatalogue::pages())
        if (GPageCatalogue::isBuilt(entry, device ? 4u : 3u, language))
            templates.push_back(entry.templateId);
    return templates;
}

/// Plays the script on the open sheet.
class Player {
public:
    Player(const Options& options, std::vector<std::uint16_t> templates)
        : options_(options), templates_(std::move(templates))
    {
    }

    void playSheet(winshim::PropertySheet& sheet, const std::vector<Act>& acts)
    {
        if (sheet.pageCount() == 0) {
            error_ = "the sheet has no pages";
            sheet.cancel();
            return;
        }
        if (!sheet.show(0))
            fail(0, "the first page cannot be shown");
        for (const Act& act : acts) {
            if (!error_.empty())
                break;
            switch (act.kind) {
            case Act::Kind::page: {
                const int index = pageIndex(act.id);
                if (index < 0 || index >= sheet.pageCount())
                    fail(act.line, "the sheet has no page " + std::to_string(act.id));
                else if (!sheet.show(index))
                    fail(act.line, "page " + std::to_string(act.id) + " cannot be shown");
                break;
            }
            case Act::Kind::ok:
            case Act::Kind::cancel:
                writePages(sheet);
                if (act.kind == Act::Kind::cancel)
                    sheet.cancel();
                else if (!sheet.ok())
                    fail(act.line, "a page refused OK");
                break;
            default: {
                winshim::DialogDriver page = sheet.page(sheet.current());
                playAct(act, page);
            }
            }
        }
        if (sheet.open())
            sheet.cancel();
    }

    const std::string& error() const noexcept { return error_; }
    bool ok() const noexcept { return error_.empty(); }
    bool pagesWritten() const noexcept { return pagesWritten_; }

private:
    int pageIndex(std::int32_t templateId) const
    {
        for (std::size_t i = 0; i < templates_.size(); ++i)
            if (templates_[i] == templateId)
                return static_cast<int>(i);
        return -1;
    }

    void fail(std::uint32_t line, const std::string& why)
    {
        if (error_.empty())
            error_ = line != 0 ? "line " + std::to_string(line) + ": " + why : why;
    }

    /// Why the stand-in refused the last act (its newest incident).
    static std::string reason()
    {
        const std::vector<std::string> incidents = winshim::ui::incidents();
        return incidents.empty() ? std::string() : " (" + incidents.back() + ")";
    }

    void playAct(const Act& act, winshim::DialogDriver& d)
    {
        const std::string what = std::string(uisheet::actName(act.kind)) + " " + std::to_string(act.id);
        bool done = true;
        switch (act.kind) {
        case Act::Kind::click:
            done = d.click(act.id);
            break;
        case Act::Kind::check:
        case Act::Kind::uncheck: {
            if (!d.exists(act.id)) {
                fail(act.line, what + ": no such item");
                return;
            }
            const bool want = act.kind == Act::Kind::check;
            if ((d.checked(act.id) == BST_CHECKED) != want)
                done = d.click(act.id);
            if (done && (d.checked(act.id) == BST_CHECKED) != want) {
                fail(act.line, what + ": the item did not change");
                return;
            }
            break;
        }
        case Act::Kind::select:
            done = d.select(act.id, act.number);
            break;
        case Act::Kind::choose:
            done = d.selectText(act.id, act.text);
            break;
        case Act::Kind::type:
            done = d.type(act.id, act.text);
            break;
        case Act::Kind::leave:
            done = d.leave(act.id);
            break;
        case Act::Kind::spin:
            done = d.spin(act.id, act.number);
            break;
        case Act::Kind::answer:
            winshim::ui::answerNextMessageBox(act.number);
            break;
        case Act::Kind::dialog: {
            const Act* block = &act;
            winshim::ui::onModal(static_cast<WORD>(act.id), [this, block](winshim::DialogDriver& dialog) {
                for (const Act& inner : block->acts) {
                    if (!error_.empty() || !dialog.open())
                        return;
                    playAct(inner, dialog);
                }
            });
            break;
        }
        case Act::Kind::ok:
        case Act::Kind::cancel: {
            const INT id = act.kind == Act::Kind::ok ? IDOK : IDCANCEL;
            if (d.exists(id))
                done = d.click(id);
            else
                SendMessageW(d.window(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
            break;
        }
        case Act::Kind::page:
            break;
        }
        if (!done)
            fail(act.line, what + " was refused" + reason());
    }

    void writePages(winshim::PropertySheet& sheet)
    {
        if (options_.pages.empty())
            return;
        const int shown = sheet.current();
        std::string text;
        for (int i = 0; i < sheet.pageCount(); ++i) {
            winshim::DialogDriver page = sheet.page(i);
            const std::string name = i < static_cast<int>(templates_.size()) ? std::to_string(templates_[i])
                                                                           : "index" + std::to_string(i);
            const std::optional<winshim::gdi::Surface> picture = winshim::ui::snapshot(page.window());
            if (!picture || !winshim::gdi::writePng(*picture, options_.pages + "/page-" + name + ".png")) {
                fail(0, "cannot write the picture of page " + name + " into " + options_.pages);
                return;
            }
            text += page.dump();
        }
        if (shown >= 0 && !sheet.show(shown)) {
            fail(0, "the page shown before the pictures cannot be shown again");
            return;
        }
        text += log();
        std::ofstream out(options_.pages + "/sheet.txt", std::ios::trunc);
        out << text;
        if (!out.flush()) {
            fail(0, "cannot write " + options_.pages + "/sheet.txt");
            return;
        }
        pagesWritten_ = true;
    }

    static std::string narrow(const std::u16string& s)
    {
        std::string out;
        for (char16_t c : s)
            out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        return out;
    }

public:
    /// The message boxes and incidents so far, as text.
    static std::string log()
    {
        std::string text;
        for (const winshim::ui::MessageBoxCall& box : winshim::ui::messageBoxes())
            text += "message box \"" + narrow(box.caption) + "\" \"" + narrow(box.text) + "\" style " +
                    std::to_string(box.style) + " answer " + std::to_string(box.answer) + "\n";
        for (const std::string& incident : winshim::ui::incidents())
            text += "incident " + incident + "\n";
        return text;
    }

private:
    const Options& options_;
    std::vector<std::uint16_t> templates_;
    std::string error_;
    bool pagesWritten_ = false;
};

/// The state folder: the one given, or a private one removed at the end.
class StateFolder {
public:
    explicit StateFolder(const std::string& given)
    {
        std::error_code ec;
        if (!given.empty()) {
            path_ = given;
        } else {
            const char* tmp = std::getenv("TMPDIR");
            std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/uisheet-XXXXXX";
            if (::mkdtemp(pattern.data()))
                path_ = pattern, owned_ = true;
        }
        if (!path_.empty())
            std::filesystem::create_directories(path_, ec);
        usable_ = !path_.empty() && std::filesystem::is_directory(path_, ec);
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

private:
    std::string path_;
    bool owned_ = false;
    bool usable_ = false;
};

/// Links (else copies) a loaded module's file into the driver's folder.
bool installModule(const char* soname, const std::string& folder)
{
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    link_map* map = nullptr;
    const bool found = ::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name;
    const std::string from = found ? map->l_name : "";
    ::dlclose(handle);
    if (from.empty())
        return false;
    const std::string to = folder + "/" + soname;
    std::error_code ec;
    if (std::filesystem::equivalent(from, to, ec))
        return true;
    std::filesystem::remove(to, ec);
    std::filesystem::create_hard_link(from, to, ec);
    if (ec) {
        ec.clear();
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    }
    return !ec;
}

/// Writes the driver data file beside its place and renames it there, so
/// a run reading it meanwhile finds the old file or the new one, whole.
bool installDriverData(const drvtest::PrinterDescription& printer, const std::string& hostFolder,
                       const std::u16string& dataFile)
{
    const std::u16string temporary = dataFile + u".new" + widen(std::to_string(::getpid()));
    const std::u16string windowsTemporary = std::u16string(driverFolder) + u"\\" + temporary;
    const std::string from = hostFolder + "/" + std::string(dataFile.begin(), dataFile.end()) + ".new" +
                             std::to_string(::getpid());
    std::error_code ec;
    std::filesystem::remove(from, ec);
    if (!drvtest::PrinterFixture::write(printer, RWWString(windowsTemporary))) {
        std::filesystem::remove(from, ec);
        return false;
    }
    std::filesystem::rename(from, hostFolder + "/" + std::string(dataFile.begin(), dataFile.end()), ec);
    if (ec)
        std::filesystem::remove(from, ec);
    return !ec;
}

int setupFailure(const std::string& why)
{
    std::cerr << "uisheet: " << why << '\n';
    return 125;
}

int run(const Options& options)
{
    const std::optional<std::vector<std::uint8_t>> scriptBytes = readBounded(options.script, uisheet::maxBytes);
    if (!scriptBytes) {
        std::cerr << "uisheet: cannot read " << options.script << " (a file of at most " << uisheet::maxBytes
                  << " bytes)\n";
        return 126;
    }
    const uisheet::Script script =
        uisheet::readScript(std::string_view(reinterpret_cast<const char*>(scriptBytes->data()), scriptBytes->size()));
    if (!script.error.empty()) {
        std::cerr << "uisheet: " << options.script << ": " << script.error << '\n';
        return 126;
    }
    std::vector<std::uint8_t> startDevMode;
    if (!options.devModeIn.empty()) {
        std::string error = "cannot read the file";
        const auto file = readBounded(options.devModeIn, sizeof(GDevModeFileHeader) + devModeFileMaxSize);
        if (!file || !devModeOfFile(*file, startDevMode, error)) {
            std::cerr << "uisheet: " << options.devModeIn << ": " << error << '\n';
            return 126;
        }
    }
    if (!options.pages.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.pages, ec);
        if (!std::filesystem::is_directory(options.pages, ec))
            return setupFailure("cannot make the folder " + options.pages);
    }

    StateFolder state(options.state);
    if (!state.usable())
        return setupFailure("cannot make the state folder " + options.state);
    winshim::setStateDir(state.path());
    const auto folder = winshim::mapPath(driverFolder);
    std::error_code ec;
    if (!folder || (std::filesystem::create_directories(*folder, ec), !std::filesystem::is_directory(*folder, ec)))
        return setupFailure("cannot make the driver's folder in " + state.path());

    // The driver's files as the spooler installs them: the modules (already
    // loaded, so loading them again by path finds the same ones).
    for (const char* module : {"libdrvui6.so", "libdrvuilib6.so", "libdrvuires.so"})
        if (!installModule(module, *folder))
            return setupFailure(std::string("cannot put ") + module + " into the driver's folder");

    // The job tool's printer, with this library and its resources.
    drvtest::PrinterDescription printer = renderer::jobPrinter(options.profile);
    printer.resourceLibrary = "drvuires.dll";
    printer.uiLibraries = {"drvuilib6.dll"};
    winshim::PrinterSetup setup;
    setup.name = u"QV " + widen(options.profile);
    setup.driverName = u"QV " + widen(options.profile) + u" Driver";
    setup.dataFile = u"qv-" + widen(options.profile) + u".dat";
    setup.userIsAdmin = true;
    setup.userCanWriteData = true;
    // The printer's lock from here to the DEVMODE file: other runs on this
    // state wait, so none reads what this one is writing.
    const GPrinterDataLock printerLock{RWWString(setup.name)};
    if (!printerLock.held())
        return setupFailure("cannot lock the printer in " + state.path());
    if (!installDriverData(printer, *folder, setup.dataFile) || !winshim::addPrinter(setup))
        return setupFailure("cannot install the printer " + options.profile);

    std::u16string name = setup.name;
    HANDLE handle = nullptr;
    PRINTER_DEFAULTSW admin{nullptr, nullptr, GPrinterUI::adminAccess};
    if (!OpenPrinterW(name.data(), &handle, options.device ? &admin : nullptr) || !handle)
        return setupFailure("cannot open the printer");

    winshim::ui::reset();
    winshim::ui::setModalLeftOpen(winshim::ui::LeftOpen::Record);
    Player player(options, pageTemplates(options.device, printer.language ==
                                                            drvtest::PrinterDescription::Language::postScript));
    winshim::ui::onSheet([&](winshim::PropertySheet& sheet) { player.playSheet(sheet, script.acts); });

    const LONG size = DrvDocumentProperties(nullptr, handle, name.data(), nullptr, nullptr, 0);
    std::vector<std::uint8_t> result;
    int status = 0;
    if (size <= 0) {
        status = setupFailure("the printer answers no DEVMODE size");
    } else if (options.device) {
        // The sheet's answer follows the script's last act; the acts decide the status.
        static_cast<void>(PrinterProperties(nullptr, handle));
        result.assign(static_cast<std::size_t>(size), 0);
        if (DrvDocumentProperties(nullptr, handle, name.data(), reinterpret_cast<DEVMODEW*>(result.data()), nullptr,
                                  DM_OUT_BUFFER) != IDOK)
            status = setupFailure("the printer gives no DEVMODE");
    } else {
        std::vector<std::uint8_t> start(static_cast<std::size_t>(size), 0);
        std::vector<std::uint8_t> in = startDevMode;
        const DWORD mode = in.empty() ? DM_OUT_BUFFER : DM_IN_BUFFER | DM_OUT_BUFFER;
        if (DrvDocumentProperties(nullptr, handle, name.data(), reinterpret_cast<DEVMODEW*>(start.data()),
                                  in.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(in.data()), mode) != IDOK) {
            status = setupFailure("the printer refuses the starting DEVMODE");
        } else {
            result = start;
            const LONG answer =
                DrvDocumentProperties(nullptr, handle, name.data(), reinterpret_cast<DEVMODEW*>(result.data()),
                                      reinterpret_cast<DEVMODEW*>(start.data()), DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
            if (answer != IDOK)
                result = start;
        }
    }
    const std::string log = Player::log();
    winshim::ui::reset();
    ClosePrinter(handle);
    winshim::setStateDir("");

    if (status != 0)
        return status;
    if (!player.ok()) {
        std::cerr << "uisheet: " << options.script << ": " << player.error() << '\n' << log;
        return 1;
    }
    if (!options.devModeOut.empty() && !writeDevModeFile(options.devModeOut, result))
        return setupFailure("cannot write " + options.devModeOut);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << usageText
                      << "\nOpens the document (or, with --device, the device) sheet of a fixture printer through\n"
                         "the printer interface module and plays the script's acts on it. Printers:";
            for (const char* profile : renderer::jobProfiles)
                if (std::string(profile) != "trace")
                    std::cout << ' ' << profile;
            std::cout << "\n\nScript acts, one a line ('#' starts a comment):\n"
                         "  page TEMPLATE   click ID   check ID   uncheck ID   select ID INDEX\n"
                         "  choose ID \"TEXT\"   type ID \"TEXT\"   leave ID   spin ID DELTA\n"
                         "  answer ok|cancel|yes|no\n"
                         "  dialog TEMPLATE ... end   ok   cancel\n";
            return 0;
        }
        if (arg == "--state" && i + 1 < argc)
            options.state = argv[++i];
        else if (arg == "--printer" && i + 1 < argc && renderer::isKnownProfile(argv[i + 1]) &&
                 std::string(argv[i + 1]) != "trace")
            options.profile = argv[++i];
        else if (arg == "--device")
            options.device = true;
        else if (arg == "--devmode" && i + 1 < argc)
            options.devModeIn = argv[++i];
        else if (arg == "-o" && i + 1 < argc)
            options.devModeOut = argv[++i];
        else if (arg == "--pages" && i + 1 < argc)
            options.pages = argv[++i];
        else if (arg[0] != '-' && options.script.empty())
            options.script = arg;
        else {
            std::cerr << usageText;
            return 127;
        }
    }
    if (options.script.empty() || (options.device && !options.devModeIn.empty())) {
        std::cerr << usageText;
        return 127;
    }
    return run(options);
}
