/*
 * Plays a script of acts against the property sheet of a printer driver, with winshim in place of
 * the window system, and hands back the DEVMODE that results. The driver is entered by play(), and
 * when it raises its sheet, winshim calls back into playSheet(), which passes acts on to playAct()
 * and playOne(). Dialog blocks, message box answers and chooser files are queued ahead of the act
 * that needs them, so checkEnd() belongs after the run, to find entries nothing used. The methods
 * share error_, which keeps the first failure and stops further acts. Pictures and sheet.txt are
 * written while the sheet is still open, and only when an output folder was given.
 */
#include "SheetPlayer.h"

#include "GPageCatalogue.h"
#include "GResourceModule.h"
#include "OutputFile.h"
#include "Utf8.h"

#include "winshim/control.h"
#include "winshim/dialogdriver.h"
#include "winshim/gdi.h"
#include "winshim/snapshot.h"
#include "winshim/spooler.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <utility>

extern "C" {
LONG DrvDocumentProperties(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD) noexcept;
BOOL PrinterProperties(HWND, HANDLE) noexcept;
}

namespace uisheet {
namespace {

// Bits that play() combines: 2 asks for a DEVMODE in the output buffer, 8 says one is passed in,
// and 4 raises the sheet.
constexpr DWORD DM_OUT_BUFFER = 2, DM_IN_PROMPT = 4, DM_IN_BUFFER = 8;

/// ASCII of a wide text, '?' for the rest: the log's plain form.
std::string narrow(const std::u16string& s)
{
    std::string out;
    // Works on UTF-16 units, so a character outside the basic plane, held as a surrogate pair,
    // comes out as two question marks.
    for (char16_t c : s)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// Right for ASCII alone, as each byte becomes one UTF-16 unit with no decoding. The caller here
// passes decimal digits.
std::u16string toU16(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

} // namespace

// Keeps the order of the catalogue. Order matters in a list given to SheetPlayer, because
// pageIndex() takes a template's position there as the index of its page in the sheet.
std::vector<std::uint16_t> pageTemplates(bool device, bool postScript)
{
    std::vector<std::uint16_t> templates;
    const auto language = postScript ? GPageCatalogue::Language::postScript : GPageCatalogue::Language::other;
    for (const GPageCatalogue::Entry& entry : GPageCatalogue::pages())
        if (GPageCatalogue::isBuilt(entry, device ? 4u : 3u, language))
            templates.push_back(entry.templateId);
    return templates;
}

std::string utf8(const std::u16string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A high and a low surrogate are joined and the low one is skipped by the ++i: D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its partner becomes
        // U+FFFD, so the output stays valid UTF-8.
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        // CR is dropped and LF becomes a space, so a CR LF pair leaves one space and a quoted
        // message stays on one line.
        if (c == '\r')
            continue;
        if (c == '\n')
            c = ' ';
        appendUtf8(out, c);
    }
    return out;
}

// An empty `pages` turns off the pictures and sheet.txt. The templates must be in the order of the
// sheet's pages.
SheetPlayer::SheetPlayer(std::string pages, std::vector<std::uint16_t> templates)
    : pages_(std::move(pages)), templates_(std::move(templates))
{
}

// Opened::yes says that the driver's calls got as far as the sheet, not that the script succeeded;
// a failed act is found in error_. For a document, `result` ends as the driver's output after OK,
// or as the DEVMODE the sheet was opened with after any other answer.
SheetPlayer::Opened SheetPlayer::play(HANDLE handle, std::u16string& name, bool device,
                                      const std::vector<std::uint8_t>& start, const std::vector<Act>& acts,
                                      std::vector<std::uint8_t>& result)
{
    winshim::ui::reset();
    winshim::ui::setModalLeftOpen(winshim::ui::LeftOpen::Record);
    // The desktop's screen fonts, which the watermark faces are chosen from.
    winshim::ui::setFontFamilies({{u"Arial", TRUETYPE_FONTTYPE, 0},
                                  {u"Courier New", TRUETYPE_FONTTYPE, 0},
                                  {u"Times New Roman", TRUETYPE_FONTTYPE, 0}});
    // The hook refers to the caller's `acts` and to this object, so both must stay alive for as
    // long as the driver can raise a sheet.
    winshim::ui::onSheet([&](winshim::PropertySheet& sheet) { playSheet(sheet, acts); });
    // With no buffers and mode 0 the call returns the byte size of the driver's DEVMODE, private
    // part included. The buffers below are allocated from it, so zero or a negative value ends the
    // run here.
    const LONG size = DrvDocumentProperties(nullptr, handle, name.data(), nullptr, nullptr, 0);
    if (size <= 0)
        return Opened::noDevModeSize;
    if (device) {
        // The sheet's answer follows the script's last act; the acts decide the status.
        static_cast<void>(PrinterProperties(nullptr, handle));
        // The DEVMODE is asked for after the device sheet has closed, so it shows what the driver
        // gives once the acts have been played.
        result.assign(static_cast<std::size_t>(size), 0);
        if (DrvDocumentProperties(nullptr, handle, name.data(), reinterpret_cast<DEVMODEW*>(result.data()), nullptr,
                                  DM_OUT_BUFFER) != IDOK)
            return Opened::noDevMode;
        return Opened::yes;
    }
    std::vector<std::uint8_t> opened(static_cast<std::size_t>(size), 0);
    // A copy, because `start` is const and the call takes a plain DEVMODEW pointer. If it is empty
    // the mode is 2 and the driver supplies its defaults; otherwise it is 8 | 2 = 10 and the
    // driver takes `start` as input.
    std::vector<std::uint8_t> in = start;
    const DWORD mode = in.empty() ? DM_OUT_BUFFER : DM_IN_BUFFER | DM_OUT_BUFFER;
    if (DrvDocumentProperties(nullptr, handle, name.data(), reinterpret_cast<DEVMODEW*>(opened.data()),
                              in.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(in.data()), mode) != IDOK)
        return in.empty() ? Opened::noDevMode : Opened::startRefused;
    result = opened;
    const LONG answer =
        DrvDocumentProperties(nullptr, handle, name.data(), reinterpret_cast<DEVMODEW*>(result.data()),
                              reinterpret_cast<DEVMODEW*>(opened.data()), DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
    // The driver may have written to `result` before the sheet was cancelled or the call failed,
    // so the opening DEVMODE is put back.
    if (answer != IDOK)
        result = opened;
    return Opened::yes;
}

// Runs inside the driver's call, from the onSheet hook. sheet_ is set only for the length of this
// method, as the sheet belongs to winshim; whereIs() tests it for null. Page, ok and cancel acts
// are handled here because they concern the whole sheet, while other acts go to the page in front.
void SheetPlayer::playSheet(winshim::PropertySheet& sheet, const std::vector<Act>& acts)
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
            // The index is -1 for a template that is not in templates_, and it can reach
            // pageCount() when the sheet has fewer pages than the list.
            if (index < 0 || index >= sheet.pageCount())
                fail(act.line, "the sheet has no page " + std::to_string(act.id));
            else if (!sheet.show(index))
                fail(act.line, "page " + std::to_string(act.id) + " cannot be shown");
            break;
        }
        case Act::Kind::ok:
        case Act::Kind::cancel:
            // Written before the sheet is closed, since the pictures need its windows. Message
            // boxes that OK itself brings up therefore come too late for sheet.txt.
            writePages(sheet);
            if (act.kind == Act::Kind::cancel)
                sheet.cancel();
            else if (!sheet.ok())
                fail(act.line, "a page refused OK");
            break;
        default: {
            // Taken afresh for each act, so that it belongs to the page in front at that moment.
            winshim::DialogDriver page = sheet.page(sheet.current());
            playAct(act, page);
        }
        }
    }
    // A failed script still shows the sheet as it stood, ids and all.
    if (!error_.empty() && !pagesWritten_ && sheet.open())
        writePages(sheet);
    // Still open when the script had no ok or cancel, when a page refused OK, or when an act
    // failed. Closing it lets the driver's call return.
    if (sheet.open())
        sheet.cancel();
    sheet_ = nullptr;
}

// Looks for queued entries the run did not use. As fail() keeps the first error, a failure during
// play wins over these, and then blocks come before answers and answers before files.
void SheetPlayer::checkEnd(const std::vector<winshim::ui::MessageBoxCall>& boxes)
{
    const std::vector<std::string> incidents = winshim::ui::incidents();
    for (const Block& b : blocks_) {
        if (b.opened)
            continue;
        // Must match the incident text winshim records, the same wording noteUnscriptedDialog()
        // looks for.
        const std::string unexpected = "unexpected modal " + std::to_string(b.act->id);
        const bool early = std::find(incidents.begin(), incidents.end(), unexpected) != incidents.end();
        fail(b.act->line, "dialog " + std::to_string(b.act->id) +
                              (early ? " opened before this block: give the block before the act that opens it"
                                     : " was never opened after this block"));
    }
    // Answers are used in the order queued, so the count of boxes that took one is the index of
    // the first left over: with three answers and two taken, answers_[2] is the line to report.
    // Chooser files are matched the same way below.
    std::size_t taken = 0;
    for (const winshim::ui::MessageBoxCall& box : boxes)
        taken += box.defaulted ? 0 : 1;
    if (taken < answers_.size())
        fail(answers_[taken], "no message box took this answer");
    const std::size_t chooserCount = winshim::ui::openFileRequests().size();
    if (chooserCount < files_.size())
        fail(files_[chooserCount], "no file chooser took this file");
}

// Maps the zero-based position of an answer in the queue to its script line, or to 0 when there is
// no such answer.
std::uint32_t SheetPlayer::answerLine(std::size_t scripted) const
{
    return scripted < answers_.size() ? answers_[scripted] : 0;
}

// The ids are compared as int, so a negative one or one above 65535 matches nothing and gives -1.
int SheetPlayer::pageIndex(std::int32_t templateId) const
{
    for (std::size_t i = 0; i < templates_.size(); ++i)
        if (templates_[i] == templateId)
            return static_cast<int>(i);
    return -1;
}

void SheetPlayer::fail(std::uint32_t line, const std::string& why)
{
    if (error_.empty())
        error_ = {line, why};
}

/// Why the stand-in refused the last act (its newest incident).
std::string SheetPlayer::reason()
{
    const std::vector<std::string> incidents = winshim::ui::incidents();
    return incidents.empty() ? std::string() : " (" + incidents.back() + ")";
}

// The incident count is taken first so that only incidents from this act are looked at. This
// method is re-entered when an act opens a dialog whose block plays its own acts; the inner act
// then reports first, and its error stands. An unscripted dialog is checked before notices for the
// same reason.
void SheetPlayer::playAct(const Act& act, winshim::DialogDriver& d)
{
    const std::size_t before = winshim::ui::incidents().size();
    playOne(act, d);
    noteUnscriptedDialog(act, before);
    noteUnansweredNotice(act);
}

/// A notice (a message box with OK alone) the act brought up and no
/// `answer` of the script expected: the sheet did not do what the act
/// asked (a quick set it cannot store, a choice it put back).
void SheetPlayer::noteUnansweredNotice(const Act& act)
{
    // Each box once, by the innermost act that brought it up; a box takes
    // the oldest answer still queued (a box with OK alone is never
    // marked as defaulted, so the queue tells).
    const std::vector<winshim::ui::MessageBoxCall> boxes = winshim::ui::messageBoxes();
    // boxesSeen_ and answersTaken_ carry over from act to act. With one answer queued and two new
    // boxes, the first box uses the answer and the second is tested as a notice.
    for (; boxesSeen_ < boxes.size(); ++boxesSeen_) {
        if (answersTaken_ < answers_.size()) {
            ++answersTaken_;
            continue;
        }
        const winshim::ui::MessageBoxCall& box = boxes[boxesSeen_];
        // The mask strips icon and default-button bits, so MB_OK | MB_ICONWARNING (0x30) still
        // counts as OK alone. Boxes with a choice of buttons are not reported here.
        if ((box.style & MB_TYPEMASK) == MB_OK)
            fail(act.line, std::string(uisheet::actName(act.kind)) + " " + std::to_string(act.id) +
                               ": the sheet said \"" + utf8(box.text) +
                               "\" (an `answer ok` before the act expects it)");
    }
}

/// A modal dialog the act opened with no block queued for it.
void SheetPlayer::noteUnscriptedDialog(const Act& act, std::size_t incidentsBefore)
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
std::string SheetPlayer::whereIs(std::int32_t id, winshim::DialogDriver& d) const
{
    HINSTANCE__* resources = GResourceModule::instance();
    if (resources == nullptr || sheet_ == nullptr || d.exists(id))
        return {};
    // False when `d` is a modal dialog. The hint then adds that the page act must stand outside
    // the block, since page acts do nothing within one.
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
bool SheetPlayer::queueFile(const Act& act)
{
    const std::string hostPath = utf8(act.text);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(hostPath, ec)) {
        fail(act.line, "file: no such file " + hostPath);
        return false;
    }
    const std::u16string leaf = std::filesystem::path(hostPath).filename().u16string();
    // Each file gets a numbered folder, 1 for the first, so two host files with the same name do
    // not overwrite each other.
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
    // Queued only after the copy has succeeded. The act's line joins files_ in the same order,
    // which lets checkEnd() name the first file not used.
    winshim::ui::answerNextOpenFile({folder, {leaf}, 1});
    files_.push_back(act.line);
    return true;
}

// Cases that need their own message call fail() and return; the others leave the outcome in
// `done`, and a refusal is reported once at the end.
void SheetPlayer::playOne(const Act& act, winshim::DialogDriver& d)
{
    const std::string what = std::string(uisheet::actName(act.kind)) + " " + std::to_string(act.id);
    bool done = true;
    switch (act.kind) {
    case Act::Kind::click:
        // A click on a strip of tabs lands on no tab in particular.
        if (const HWND item = d.item(act.id);
            item != nullptr && SendMessageW(item, TCM_GETITEMCOUNT, 0, 0) > 0) {
            fail(act.line, what + ": a strip of tabs: choose its tab by the label (choose " +
                               std::to_string(act.id) + " \"...\") or its position (select " +
                               std::to_string(act.id) + " N)");
            return;
        }
        done = d.click(act.id);
        break;
    case Act::Kind::check:
    case Act::Kind::uncheck: {
        if (!d.exists(act.id)) {
            fail(act.line, what + ": no such item" + whereIs(act.id, d));
            return;
        }
        // A click toggles, so it is sent only when the state differs. Anything but BST_CHECKED
        // counts as unchecked, so an indeterminate box satisfies uncheck without a click.
        const bool want = act.kind == Act::Kind::check;
        if ((d.checked(act.id) == BST_CHECKED) != want)
            done = d.click(act.id);
        // Read again because an accepted click need not change the item: a radio button already on
        // stays on, and the sheet may put a choice back.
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
    // The sign gives the direction and the size the number of steps: -3 sends three steps of -1,
    // stopping at the first refusal, and 0 does nothing and succeeds.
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
        // An index and not a reference, as blocks nested in this one are added to blocks_ while it
        // plays and may move its elements.
        const std::size_t index = blocks_.size();
        // Only queues the block; its acts run when the driver opens the dialog during a later act.
        // The pointer to the act is used then and again in checkEnd(), so the script must not be
        // moved or freed before that.
        blocks_.push_back({&act, false});
        winshim::ui::onModal(static_cast<WORD>(act.id), [this, block, index](winshim::DialogDriver& dialog) {
            blocks_[index].opened = true;
            bool pictured = false;
            for (const Act& inner : block->acts) {
                // An inner act may have closed the dialog, and the acts after it would have no
                // window to work on.
                if (!error_.empty() || !dialog.open())
                    break;
                // Pictured as it stands before it is closed.
                if (!pictured && (inner.kind == Act::Kind::ok || inner.kind == Act::Kind::cancel)) {
                    writeDialog(dialog, block->id);
                    pictured = true;
                }
                playAct(inner, dialog);
            }
            // Reached without a picture when the block has no ok or cancel, or an error stopped it
            // first. The dialog is then shown as its last act left it.
            if (!pictured && dialog.open())
                writeDialog(dialog, block->id);
        });
        break;
    }
    case Act::Kind::answer:
        // Kept in step with winshim's own queue, so that a position in answers_ leads back to the
        // script line.
        answers_.push_back(act.line);
        winshim::ui::answerNextMessageBox(act.number);
        break;
    case Act::Kind::ok:
    case Act::Kind::cancel: {
        // A dialog may lack a button with this id. It is then sent the WM_COMMAND that Enter or
        // Escape would cause, and `done` stays true.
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
void SheetPlayer::writeDialog(winshim::DialogDriver& dialog, std::int32_t templateId)
{
    // The text is gathered in dialogText_ because sheet.txt is written in one go by writePages().
    // A template played twice uses the same picture path, but both dumps are kept.
    if (pages_.empty())
        return;
    const std::string name = std::to_string(templateId);
    if (!writePicture(winshim::ui::snapshot(dialog.window()), pages_ + "/dialog-" + name + ".png"))
        return;
    dialogText_ += dialog.dump();
}

void SheetPlayer::writePages(winshim::PropertySheet& sheet)
{
    if (pages_.empty())
        return;
    // Remembered so that the page the script left in front can be shown again before the sheet is
    // closed.
    const int shown = sheet.current();
    std::string text;
    for (int i = 0; i < sheet.pageCount(); ++i) {
        winshim::DialogDriver page = sheet.page(i);
        // Pages beyond the template list are named by position: with four templates, the fifth
        // page is written as page-index4.png.
        const std::string name = i < static_cast<int>(templates_.size()) ? std::to_string(templates_[i])
                                                                       : "index" + std::to_string(i);
        if (!writePicture(winshim::ui::snapshot(page.window()), pages_ + "/page-" + name + ".png"))
            return;
        text += page.dump();
    }
    if (shown >= 0 && !sheet.show(shown)) {
        fail(0, "the page shown before the pictures cannot be shown again");
        return;
    }
    text += dialogText_;
    text += log();
    if (const std::string why = toolrun::OutputFile::write(pages_ + "/sheet.txt", text,
                                                             toolrun::OutputFile::Last::no);
        !why.empty()) {
        failFile(why);
        return;
    }
    // Set only once the pictures and sheet.txt are all written, as playSheet() reads it to decide
    // whether a failed script still needs them.
    pagesWritten_ = true;
}

/// Writes a picture of the sheet whole or not at all; false (the run
/// failing) when it cannot be.
bool SheetPlayer::writePicture(const std::optional<winshim::gdi::Surface>& picture, const std::string& path)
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
    const std::string why = toolrun::OutputFile::write(
        path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), toolrun::OutputFile::Last::no);
    if (!why.empty())
        failFile(why);
    return why.empty();
}

/// A file the run writes could not be: said with the system's reason,
/// and nothing more is played.
void SheetPlayer::failFile(const std::string& why)
{
    // Kept apart from error_, so a file failure is recorded even when an earlier script error
    // already fills error_.
    if (fileError_.empty())
        fileError_ = why;
    fail(0, why);
}

// Holds what winshim has recorded up to this call. Unlike utf8(), narrow() keeps line breaks, so
// one box can span several lines.
std::string SheetPlayer::log()
{
    std::string text;
    for (const winshim::ui::MessageBoxCall& box : winshim::ui::messageBoxes())
        text += "message box \"" + narrow(box.caption) + "\" \"" + narrow(box.text) + "\" style " +
                std::to_string(box.style) + " answer " + std::to_string(box.answer) + "\n";
    for (const std::string& incident : winshim::ui::incidents())
        text += "incident " + incident + "\n";
    return text;
}

} // namespace uisheet
