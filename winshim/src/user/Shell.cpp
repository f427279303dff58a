// Help, program start, the file-open dialog and the screen's font
// families: all recorded or scripted, none reaches the host.
#include "Desktop.h"

#include "WinText.h"
#include "winshim/comdlg.h"

#include <algorithm>
#include <cstring>

using namespace winshim;
using namespace winshim::ui::detail;

namespace winshim::ui {

// Answers wait in a queue: GetOpenFileNameW takes the front one on a call that passes its
// structure and owner checks, so they are used up in the order given here.
void answerNextOpenFile(OpenFileChoice choice)
{
    desktop().openFileChoices.push_back(std::move(choice));
}

void setWinExecResult(UINT result)
{
    desktop().winExecResult = result;
}

void setFontFamilies(std::vector<FontFamily> families)
{
    desktop().fonts = std::move(families);
}

std::vector<FontFamily> fontFamilies()
{
    return desktop().fonts;
}

std::vector<HelpCall> helpCalls()
{
    return desktop().help;
}

std::vector<ProgramStart> programStarts()
{
    return desktop().programs;
}

std::vector<OpenFileRequest> openFileRequests()
{
    return desktop().openFiles;
}

} // namespace winshim::ui

BOOL WinHelpA(HWND window, LPCSTR file, UINT command, ULONG_PTR data)
{
    if (window && !live(window, "WinHelpA"))
        return FALSE;
    winshim::ui::HelpCall call{window, file ? std::string(file) : std::string(), command, 0, {}};
    if (command == HELP_CONTEXT) {
        call.context = data;
    } else if ((command == HELP_WM_HELP || command == HELP_CONTEXTMENU) && data) {
        // Here data is the address of DWORD pairs ended by a zero first member: {5, 50, 7, 70, 0}
        // is recorded as (5, 50) and (7, 70). The bound of 1024 pairs stops the walk if no zero
        // turns up.
        const auto* ids = reinterpret_cast<const DWORD*>(data);
        for (std::size_t i = 0; i < 1024 && ids[2 * i] != 0; ++i)
            call.pairs.emplace_back(ids[2 * i], ids[2 * i + 1]);
    } else {
        call.context = data;
    }
    desktop().help.push_back(std::move(call));
    return TRUE;
}

UINT WinExec(LPCSTR commandLine, UINT show)
{
    Desktop& d = desktop();
    d.programs.push_back({commandLine ? std::string(commandLine) : std::string(), show});
    return d.winExecResult;
}

namespace {

// Copies at most the first 4096 units, so a very long caller's string can't swell the record.
std::u16string bounded(LPCWSTR text)
{
    const std::u16string_view v = wideView(text);
    return std::u16string(v.substr(0, std::min<std::size_t>(v.size(), 4096)));
}

} // namespace

BOOL GetOpenFileNameW(OPENFILENAMEW* request)
{
    Desktop& d = desktop();
    // Cleared before the checks, so a cancelled dialog leaves 0 and the caller can tell it from a
    // failure.
    d.commDlgError = 0;
    if (!request || request->lStructSize < sizeof(OPENFILENAMEW)) {
        d.commDlgError = 1; // the structure's size is wrong
        return FALSE;
    }
    if (request->hwndOwner && !live(request->hwndOwner, "GetOpenFileNameW"))
        return FALSE;
    winshim::ui::OpenFileRequest asked;
    asked.owner = request->hwndOwner;
    asked.filterIndex = request->nFilterIndex;
    asked.bufferSize = request->nMaxFile;
    asked.initialDir = bounded(request->lpstrInitialDir);
    asked.title = bounded(request->lpstrTitle);
    asked.defaultExtension = bounded(request->lpstrDefExt);
    asked.flags = request->Flags;
    asked.answer = FALSE;
    // The filter is name and pattern strings back to back, closed by an empty one. The pointer
    // moves by the full length, not the bounded copy's. An empty pattern ends the walk, since its
    // null may be the last of the list.
    for (const WCHAR* p = request->lpstrFilter; p && *p && asked.filters.size() < 64;) {
        const std::u16string name = bounded(p);
        p += wideView(p).size() + 1;
        const std::u16string pattern = bounded(p);
        p += wideView(p).size() + 1;
        asked.filters.emplace_back(name, pattern);
        if (pattern.empty())
            break;
    }
    // With no answer queued the call acts as a cancel: it is recorded, returns FALSE and leaves
    // the error at 0.
    if (d.openFileChoices.empty()) {
        d.openFiles.push_back(std::move(asked));
        return FALSE;
    }
    // The answer is taken before the buffer is measured, so a call that fails for size has still
    // used it up.
    winshim::ui::OpenFileChoice choice = std::move(d.openFileChoices.front());
    d.openFileChoices.pop_front();
    const bool multi = (request->Flags & OFN_ALLOWMULTISELECT) && (request->Flags & OFN_EXPLORER);
    if (!multi && choice.names.size() > 1) {
        recordIncident("several files chosen in a single-file dialog");
        choice.names.resize(1);
    }
    std::u16string out;
    WORD offset = 0;
    WORD extension = 0;
    if (choice.names.size() == 1) {
        out = choice.folder;
        if (!out.empty() && out.back() != u'\\')
            out += u'\\';
        // Folder "C:\Data" with "a.txt" gives offset 8 and extension 10, the places of "a" and "t"
        // in the joined path.
        offset = static_cast<WORD>(std::min<std::size_t>(out.size(), 0xFFFF));
        out += choice.names[0];
        const auto dot = choice.names[0].rfind(u'.');
        if (dot != std::u16string::npos)
            extension = static_cast<WORD>(std::min<std::size_t>(offset + dot + 1, 0xFFFF));
        out += u'\0';
        if (multi)
            out += u'\0';
    } else {
        // Folder "C:\D" with "a" and "b" becomes C:, \D, null, a, null, b, null, null: 10 units,
        // offset 5, and the extension stays 0.
        out = choice.folder;
        out += u'\0';
        offset = static_cast<WORD>(std::min<std::size_t>(out.size(), 0xFFFF));
        for (const auto& name : choice.names) {
            out += name;
            out += u'\0';
        }
        out += u'\0';
    }
    // The terminating nulls are already in out, so this compares the whole space needed.
    if (!request->lpstrFile || out.size() > request->nMaxFile) {
        // The size needed goes in the first character, as the dialog does.
        if (request->lpstrFile && request->nMaxFile >= 1)
            request->lpstrFile[0] = static_cast<WCHAR>(std::min<std::size_t>(out.size(), 0xFFFF));
        d.commDlgError = FNERR_BUFFERTOOSMALL;
        d.openFiles.push_back(std::move(asked));
        return FALSE;
    }
    std::copy(out.begin(), out.end(), request->lpstrFile);
    request->nFileOffset = offset;
    request->nFileExtension = extension;
    request->nFilterIndex = choice.filterIndex;
    asked.answer = TRUE;
    d.openFiles.push_back(std::move(asked));
    return TRUE;
}

DWORD CommDlgExtendedError()
{
    return desktop().commDlgError;
}
