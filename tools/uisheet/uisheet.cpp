// uisheet: opens a property sheet of a fixture printer through the printer
// interface module, as an application or the printers folder would, plays a
// script of the user's acts on it (SheetScript.h) and writes what came out.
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
// (renderer/ToolRun.h, listed by --help).

#include "DevModeFileReader.h"
#include "FileWrite.h"
#include "GDevModeFileHeader.h"
#include "Utf8.h"
#include "GPageCatalogue.h"
#include "GResourceModule.h"
#include "GPrinterUI.h"
#include "GSemaphoreLock.h"
#include "JobRunner.h"
#include "OutputFile.h"
#include "PrinterProfiles.h"
#include "SheetScript.h"
#include "SpoolerPrinter.h"
#include "ToolRun.h"

#include "winshim/control.h"
#include "winshim/dialogdriver.h"
#include "winshim/gdi.h"
#include "winshim/snapshot.h"
#include "winshim/spooler.h"
#include "winshim/uicontrol.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

constexpr DWORD DM_OUT_BUFFER = 2, DM_IN_PROMPT = 4, DM_IN_BUFFER = 8;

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
    return renderer::OutputFile::write(
        path, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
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

std::string utf8(const std::u16string& s);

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
            error_ = {0, "the sheet has no pages"};
            sheet.cancel();
            return;
        }
        sheet_ = &sheet;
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
        // A failed script still shows the sheet as it stood, ids and all.
        if (!error_.empty() && !pagesWritten_ && sheet.open())
            writePages(sheet);
        if (sheet.open())
            sheet.cancel();
        sheet_ = nullptr;
    }

    /// The script's faults found once the sheet closed: dialog blocks no
    /// dialog ran, answers no message box took.
    void checkEnd(const std::vector<winshim::ui::MessageBoxCall>& boxes)
    {
        const std::vector<std::string> incidents = winshim::ui::incidents();
        for (const Block& b : blocks_) {
            if (b.opened)
                continue;
            const std::string unexpected = "unexpected modal " + std::to_string(b.act->id);
            const bool early = std::find(incidents.begin(), incidents.end(), unexpected) != incidents.end();
            fail(b.act->line, "dialog " + std::to_string(b.act->id) +
                                  (early ? " opened before this block: give the block before the act that opens it"
                                         : " was never opened after this block"));
        }
        std::size_t taken = 0;
        for (const winshim::ui::MessageBoxCall& box : boxes)
            taken += box.defaulted ? 0 : 1;
        if (taken < answers_.size())
            fail(answers_[taken], "no message box took this answer");
        const std::size_t chooserCount = winshim::ui::openFileRequests().size();
        if (chooserCount < files_.size())
            fail(files_[chooserCount], "no file chooser took this file");
    }

    /// The script line of the answer the message box took, 0 when it took the default.
    std::uint32_t answerLine(std::size_t scripted) const
    {
        return scripted < answers_.size() ? answers_[scripted] : 0;
    }

    const renderer::Refusal& error() const noexcept { return error_; }
    bool ok() const noexcept { return error_.empty(); }
    /// A file of --pages that could not be written, with the reason; empty when none.
    const std::string& fileError() const noexcept { return fileError_; }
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
            error_ = {line, why};
    }

    /// Why the stand-in refused the last act (its newest incident).
    static std::string reason()
    {
        const std::vector<std::string> incidents = winshim::ui::incidents();
        return incidents.empty() ? std::string() : " (" + incidents.back() + ")";
    }

    void playAct(const Act& act, winshim::DialogDriver& d)
    {
        const std::size_t before = winshim::ui::incidents().size();
        playOne(act, d);
        noteUnscriptedDialog(act, before);
        noteUnansweredNotice(act);
    }

    /// A notice (a message box with OK alone) the act brought up and no
    /// `answer` of the script expected: the sheet did not do what the act
    /// asked (a quick set it cannot store, a choice it put back).
    void noteUnansweredNotice(const Act& act)
    {
        // Each box once, by the innermost act that brought it up; a box takes
        // the oldest answer still queued (a box with OK alone is never
        // marked as defaulted, so the queue tells).
        const std::vector<winshim::ui::MessageBoxCall> boxes = winshim::ui::messageBoxes();
        for (; boxesSeen_ < boxes.size(); ++boxesSeen_) {
            if (answersTaken_ < answers_.size()) {
                ++answersTaken_;
                continue;
            }
            const winshim::ui::MessageBoxCall& box = boxes[boxesSeen_];
            if ((box.style & MB_TYPEMASK) == MB_OK)
                fail(act.line, std::string(uisheet::actName(act.kind)) + " " + std::to_string(act.id) +
                                   ": the sheet said \"" + utf8(box.text) +
                                   "\" (an `answer ok` before the act expects it)");
        }
    }

    /// A modal dialog the act opened with no block queued for it.
    void noteUnscriptedDialog(const Act& act, std::size_t incidentsBefore)
    {
        const std::vector<std::string> incidents = winshim::ui::incidents();
        const std::string prefix = "unexpected modal ";
        for (std::size_t i = incidentsBefore; i < incidents.size(); ++i)
            if (incidents[i].starts_with(prefix)) {
                const std::string id = incidents[i].substr(prefix.size());
                fail(act.line, std::string(uisheet::actName(act.kind)) + " " + std::to_string(act.id) +
                                   " opened dialog " + id + ", which no `dialog " + id +
                                   "` block before this act plays (it was cancelled)");
                return;
            }
    }

    /// "; page N holds it ..." when the item is not in `d` but in the
    /// template of another page of the sheet; empty otherwise.
    std::string whereIs(std::int32_t id, winshim::DialogDriver& d) const
    {
        HINSTANCE__* resources = GResourceModule::instance();
        if (resources == nullptr || sheet_ == nullptr || d.exists(id))
            return {};
        const bool inPage = sheet_->current() >= 0 && d.window() == sheet_->page(sheet_->current()).window();
        for (const std::uint16_t templateId : templates_) {
            const auto items = winshim::ui::templateItems(resources, templateId);
            if (items && std::any_of(items->begin(), items->end(),
                                     [id](const winshim::ui::TemplateItem& item) { return item.id == id; })) {
                const std::string page = std::to_string(templateId);
                return "; page " + page + " holds it: give `page " + page + "` before this act" +
                       (inPage ? "" : ", outside the dialog block");
            }
        }
        return {};
    }

    /// The host file the act names, placed in the state folder for the
    /// file chooser, whose folders are the stand-in's.
    bool queueFile(const Act& act)
    {
        const std::string hostPath = utf8(act.text);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(hostPath, ec)) {
            fail(act.line, "file: no such file " + hostPath);
            return false;
        }
        const std::u16string leaf = std::filesystem::path(hostPath).filename().u16string();
        const std::u16string folder = u"C:\\uisheet\\files\\" + toU16(std::to_string(files_.size() + 1));
        const std::optional<std::string> target = winshim::mapPath(folder + u"\\" + leaf);
        if (target)
            std::filesystem::create_directories(std::filesystem::path(*target).parent_path(), ec);
        if (!target || ec) {
            fail(act.line, "file: cannot place " + hostPath + " where the file chooser finds it");
            return false;
        }
        if (!std::filesystem::copy_file(hostPath, *target, std::filesystem::copy_options::overwrite_existing, ec)) {
            fail(act.line, "file: cannot copy " + hostPath + " (" + ec.message() + ")");
            return false;
        }
        winshim::ui::answerNextOpenFile({folder, {leaf}, 1});
        files_.push_back(act.line);
        return true;
    }

    static std::u16string toU16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

    void playOne(const Act& act, winshim::DialogDriver& d)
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
                fail(act.line, what + ": no such item" + whereIs(act.id, d));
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
            // Held down, an arrow steps once per repeat.
            for (std::int32_t n = 0; done && n < std::abs(act.number); ++n)
                done = d.spin(act.id, act.number > 0 ? 1 : -1);
            break;
        case Act::Kind::file:
            queueFile(act);
            return;
        case Act::Kind::dialog: {
            if (HINSTANCE__* resources = GResourceModule::instance();
                resources && !winshim::ui::templateItems(resources, static_cast<WORD>(act.id))) {
                fail(act.line, "the driver has no dialog template " + std::to_string(act.id));
                return;
            }
            const Act* block = &act;
            const std::size_t index = blocks_.size();
            blocks_.push_back({&act, false});
            winshim::ui::onModal(static_cast<WORD>(act.id), [this, block, index](winshim::DialogDriver& dialog) {
                blocks_[index].opened = true;
                bool pictured = false;
                for (const Act& inner : block->acts) {
                    if (!error_.empty() || !dialog.open())
                        break;
                    // Pictured as it stands before it is closed.
                    if (!pictured && (inner.kind == Act::Kind::ok || inner.kind == Act::Kind::cancel)) {
                        writeDialog(dialog, block->id);
                        pictured = true;
                    }
                    playAct(inner, dialog);
                }
                if (!pictured && dialog.open())
                    writeDialog(dialog, block->id);
            });
            break;
        }
        case Act::Kind::answer:
            answers_.push_back(act.line);
            winshim::ui::answerNextMessageBox(act.number);
            break;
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
            fail(act.line, what + " was refused" + reason() + whereIs(act.id, d));
    }

    /// A modal dialog the script acted in, as --pages writes a page: its
    /// picture (dialog-<template>.png) and its items, for sheet.txt.
    void writeDialog(winshim::DialogDriver& dialog, std::int32_t templateId)
    {
        if (options_.pages.empty())
            return;
        const std::string name = std::to_string(templateId);
        if (!writePicture(winshim::ui::snapshot(dialog.window()), options_.pages + "/dialog-" + name + ".png"))
            return;
        dialogText_ += dialog.dump();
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
            if (!writePicture(winshim::ui::snapshot(page.window()), options_.pages + "/page-" + name + ".png"))
                return;
            text += page.dump();
        }
        if (shown >= 0 && !sheet.show(shown)) {
            fail(0, "the page shown before the pictures cannot be shown again");
            return;
        }
        text += dialogText_;
        text += log();
        if (const std::string why = renderer::OutputFile::write(options_.pages + "/sheet.txt", text,
                                                                 renderer::OutputFile::Last::no);
            !why.empty()) {
            failFile(why);
            return;
        }
        pagesWritten_ = true;
    }

    /// Writes a picture of the sheet whole or not at all; false (the run
    /// failing) when it cannot be.
    bool writePicture(const std::optional<winshim::gdi::Surface>& picture, const std::string& path)
    {
        if (!picture) {
            fail(0, "cannot picture " + path);
            return false;
        }
        const std::vector<BYTE> png = winshim::gdi::encodePng(*picture);
        if (png.empty()) {
            fail(0, "cannot picture " + path);
            return false;
        }
        const std::string why = renderer::OutputFile::write(
            path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), renderer::OutputFile::Last::no);
        if (!why.empty())
            failFile(why);
        return why.empty();
    }

    /// A file the run writes could not be: said with the system's reason,
    /// and nothing more is played.
    void failFile(const std::string& why)
    {
        if (fileError_.empty())
            fileError_ = why;
        fail(0, why);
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
    struct Block {
        const Act* act;
        bool opened;
    };
    const Options& options_;
    std::vector<std::uint16_t> templates_;
    renderer::Refusal error_;
    std::string fileError_;
    bool pagesWritten_ = false;
    std::vector<Block> blocks_;
    std::vector<std::uint32_t> answers_;
    std::size_t boxesSeen_ = 0;    ///< message boxes noteUnansweredNotice looked at
    std::size_t answersTaken_ = 0; ///< of answers_, those a box took
    std::vector<std::uint32_t> files_;
    std::string dialogText_;
    winshim::PropertySheet* sheet_ = nullptr;
};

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

std::string utf8(const std::u16string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        if (c == '\r')
            continue;
        if (c == '\n')
            c = ' ';
        appendUtf8(out, c);
    }
    return out;
}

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

/// Opens the sheet (the script plays on it) and gives the DEVMODE it leaves
/// in `result`; 0, or the exit status after saying why not.
int openSheet(const Options& options, HANDLE handle, std::u16string& name,
              const std::vector<std::uint8_t>& startDevMode, std::vector<std::uint8_t>& result)
{
    const LONG size = DrvDocumentProperties(nullptr, handle, name.data(), nullptr, nullptr, 0);
    if (size <= 0)
        return setupFailure("the printer answers no DEVMODE size");
    if (options.device) {
        // The sheet's answer follows the script's last act; the acts decide the status.
        static_cast<void>(PrinterProperties(nullptr, handle));
        result.assign(static_cast<std::size_t>(size), 0);
        if (DrvDocumentProperties(nullptr, handle, name.data(), reinterpret_cast<DEVMODEW*>(result.data()), nullptr,
                                  DM_OUT_BUFFER) != IDOK)
            return setupFailure("the printer gives no DEVMODE");
        return 0;
    }
    std::vector<std::uint8_t> start(static_cast<std::size_t>(size), 0);
    std::vector<std::uint8_t> in = startDevMode;
    const DWORD mode = in.empty() ? DM_OUT_BUFFER : DM_IN_BUFFER | DM_OUT_BUFFER;
    if (DrvDocumentProperties(nullptr, handle, name.data(), reinterpret_cast<DEVMODEW*>(start.data()),
                              in.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(in.data()), mode) != IDOK) {
        if (in.empty())
            return setupFailure("the printer gives no DEVMODE");
        std::cerr << "uisheet: --devmode " << options.devModeIn << ": the printer refuses the DEVMODE\n";
        return toolrun::exitRefusedInput;
    }
    result = start;
    const LONG answer =
        DrvDocumentProperties(nullptr, handle, name.data(), reinterpret_cast<DEVMODEW*>(result.data()),
                              reinterpret_cast<DEVMODEW*>(start.data()), DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
    if (answer != IDOK)
        result = start;
    return 0;
}

/// Says on standard error every message box the sheet showed and the answer it took.
void reportMessageBoxes(const Options& options, const Player& player,
                        const std::vector<winshim::ui::MessageBoxCall>& boxes)
{
    std::size_t scripted = 0;
    for (const winshim::ui::MessageBoxCall& box : boxes) {
        std::cerr << "uisheet: message box \"" << utf8(box.caption) << "\": \"" << utf8(box.text) << "\", answered "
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
    const qvplatform::PrinterDescription printer = renderer::jobPrinter(options.profile);

    std::u16string name = setup.name;
    HANDLE handle = nullptr;
    PRINTER_DEFAULTSW admin{nullptr, nullptr, GPrinterUI::adminAccess};
    if (!OpenPrinterW(name.data(), &handle, options.device ? &admin : nullptr) || !handle)
        return setupFailure("cannot open the printer");

    winshim::ui::reset();
    winshim::ui::setModalLeftOpen(winshim::ui::LeftOpen::Record);
    // The desktop's screen fonts, which the watermark faces are chosen from.
    winshim::ui::setFontFamilies({{u"Arial", TRUETYPE_FONTTYPE, 0},
                                  {u"Courier New", TRUETYPE_FONTTYPE, 0},
                                  {u"Times New Roman", TRUETYPE_FONTTYPE, 0}});
    Player player(options, pageTemplates(options.device, printer.language ==
                                                            qvplatform::PrinterDescription::Language::postScript));
    winshim::ui::onSheet([&](winshim::PropertySheet& sheet) { player.playSheet(sheet, script.acts); });
    std::vector<std::uint8_t> result;
    const int status = openSheet(options, handle, name, startDevMode, result);
    const std::string log = Player::log();
    const std::vector<winshim::ui::MessageBoxCall> boxes = winshim::ui::messageBoxes();
    player.checkEnd(boxes);
    reportMessageBoxes(options, player, boxes);
    winshim::ui::reset();
    ClosePrinter(handle);
    winshim::setStateDir("");

    if (status != 0)
        return status;
    if (!player.fileError().empty())
        return fileProblem(player.fileError());
    if (!player.ok()) {
        std::cerr << "uisheet: " << player.error().at(options.script) << '\n' << log;
        return toolrun::exitActRefused;
    }
    if (!state.stillThere())
        return setupFailure("the printer's private state folder " + state.path() +
                            " was removed while the sheet was open: what it stored there is lost");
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
                 "                     one it started from); nothing is written when an act fails;\n"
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
                 "  select ID INDEX        a combo or list box entry by position (0 first)\n"
                 "  choose ID \"TEXT\"       a combo or list box entry by its exact text\n"
                 "  type ID \"TEXT\"         text typed over an edit, in UTF-8 (\\\" and \\\\ escaped);\n"
                 "                         names (quick sets, watermarks) are stored in the\n"
                 "                         system's ANSI code page, UTF-8 unless system.ini's\n"
                 "                         [System] AnsiLocale names another: a character it\n"
                 "                         cannot hold is stored as '?'\n"
                 "  leave ID               the focus leaves the item (an edit takes what was typed)\n"
                 "  spin ID DELTA          an up-down arrow held for |DELTA| steps (up when positive)\n"
                 "  answer ok|cancel|yes|no   the answer of the next message box; every answer\n"
                 "                         must be taken by one, and a notice (OK alone) an act\n"
                 "                         brings up without one fails the act\n"                 "  file \"PATH\"            the next file chooser (the font installer's) answers\n"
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
