#pragma once
// The sheet tool's player: opens a printer's document or device sheet
// through the printer interface module, as an application or the printers
// folder would, and plays a script's acts on it (SheetScript.h) as a user
// would, picturing its pages on request. The tool and the sheet-script
// fuzz target play scripts through it alike.

#include "Refusal.h"
#include "SheetScript.h"

#include "winshim/gdi.h"
#include "winshim/types.h"
#include "winshim/uicontrol.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace uisheet {

/// The sheet's pages by template, in the order the library adds them.
std::vector<std::uint16_t> pageTemplates(bool device, bool postScript);

/// UTF-8 of a wide text as one line (a line break becomes a space).
std::string utf8(const std::u16string& s);

class SheetPlayer {
public:
    /// How the sheet could be opened.
    enum class Opened : std::uint8_t {
        yes,
        noDevModeSize,   ///< the printer answers no DEVMODE size
        noDevMode,       ///< the printer gives no DEVMODE
        startRefused,    ///< the printer refuses the starting DEVMODE
    };

    /// `pages`: the folder --pages pictures the sheet in (empty: none);
    /// `templates`: pageTemplates of the sheet to be opened.
    SheetPlayer(std::string pages, std::vector<std::uint16_t> templates);

    /// Opens the document sheet (or, with `device`, the device sheet) of the
    /// open printer `handle` named `name`, the document sheet from the DEVMODE
    /// `start` (none when empty, else sized as it declares), plays `acts` on
    /// it and leaves in `result` the DEVMODE the sheet leaves (the starting
    /// one when it is cancelled). Sets up the stand-in's user interface for
    /// the run (message boxes, modal dialogs, screen fonts); call checkEnd
    /// after, and winshim::ui::reset when done with what it recorded.
    Opened play(HANDLE handle, std::u16string& name, bool device, const std::vector<std::uint8_t>& start,
                const std::vector<Act>& acts, std::vector<std::uint8_t>& result);

    /// The script's faults found once the sheet closed: dialog blocks no
    /// dialog ran, answers no message box took, files no chooser took.
    void checkEnd(const std::vector<winshim::ui::MessageBoxCall>& boxes);

    /// The script line of the answer the message box took, 0 when it took the default.
    std::uint32_t answerLine(std::size_t scripted) const;

    /// The first act refused, or the script's first fault; empty when none.
    const toolrun::Refusal& error() const noexcept { return error_; }
    bool ok() const noexcept { return error_.empty(); }
    /// A file of --pages that could not be written, with the reason; empty when none.
    const std::string& fileError() const noexcept { return fileError_; }

    /// The message boxes and incidents so far, as text.
    static std::string log();

private:
    struct Block {
        const Act* act;
        bool opened;
    };

    void playSheet(winshim::PropertySheet& sheet, const std::vector<Act>& acts);
    int pageIndex(std::int32_t templateId) const;
    void fail(std::uint32_t line, const std::string& why);
    static std::string reason();
    void playAct(const Act& act, winshim::DialogDriver& d);
    void noteUnansweredNotice(const Act& act);
    void noteUnscriptedDialog(const Act& act, std::size_t incidentsBefore);
    std::string whereIs(std::int32_t id, winshim::DialogDriver& d) const;
    bool queueFile(const Act& act);
    void playOne(const Act& act, winshim::DialogDriver& d);
    void writeDialog(winshim::DialogDriver& dialog, std::int32_t templateId);
    void writePages(winshim::PropertySheet& sheet);
    bool writePicture(const std::optional<winshim::gdi::Surface>& picture, const std::string& path);
    void failFile(const std::string& why);

    std::string pages_;
    std::vector<std::uint16_t> templates_;
    toolrun::Refusal error_;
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

} // namespace uisheet
