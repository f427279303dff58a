#pragma once
// The paper size of the paper page: the size list with its dimension text,
// the output-paper fallback for sizes the printer cannot take, and the
// saved custom sizes with the one being edited (kept in the UI state so
// every control of the custom-size dialog sees the same one).

#include "GListControls.h"
#include "GOptionBinding.h"
#include "GOptionControl.h"

#include "GCustomMediaSize.h"
#include "RWCString.h"
#include "RWWString.h"

#include <cstdint>
#include <memory>
#include <string>

class GAttributeComposite;
class GMedia;
struct HCURSOR__;

/// The first character of win.ini [intl] "sDecimal" ('.' when absent or empty).
char localeDecimalSeparator();
/// win.ini [intl] "iMeasure": 1 US measures (inches), 0 metric; 1 when absent.
int localeMeasure();

class GPaperSizeBinding : public GValueBinding {
public:
    /// (running number, paper id, name, user data); anything but 1 stops.
    using PaperCallback = std::int32_t (*)(std::int32_t number, std::int16_t paperId, const std::u16string& name,
                                           void* user);

    explicit GPaperSizeBinding(GSettingsSession& session);

    /// 2 (hidden) when a section other than the first is shown.
    std::int16_t state() override;
    /// Outside the printer's limits: asks before resetting the layout
    /// settings that need the paper, and prints on an output paper. The
    /// booklet is always turned off. False when the user cancelled.
    bool setValue(std::int16_t paperId) override;
    bool isChanged() override;

    /// 285: inches become millimetres and anything else inches.
    void toggleUnit();
    /// "8.50 x 11.00 in" in the locale's decimal separator; empty when the
    /// printer has no medium for the paper.
    void describe(RWWString& text, bool useOutputPaper);
    /// The paper sizes the host offers with the current settings.
    std::int32_t enumeratePaperSizes(PaperCallback callback, void* user);
    /// Whether the paper (0: the current one) is larger than the largest or
    /// smaller than the smallest custom size; a paper without a medium is not.
    bool isOutsideLimits(std::int16_t paperId);

private:
    std::int16_t outputPaperFor(std::int16_t paperId);
    bool layoutCapability();
};

class GCustomPaperSizeBinding : public GValueBinding {
public:
    static constexpr std::uint32_t savedEntryKey = GCustomMediaSize::listEntryKey;

    explicit GCustomPaperSizeBinding(GSettingsSession& session);
    ~GCustomPaperSizeBinding() override;

    /// 2 (hidden) in the other-pages and back-cover sections.
    std::int16_t state() override;
    bool isChanged() override;

    /// The saved sizes (276), or null.
    GAttributeComposite* customSizeList();
    void resetIterator();
    /// The next saved size's name and id; false after the last.
    bool nextSize(RWCString& name, std::int16_t& id);
    /// Saved sizes, as stored (their own unit).
    GCustomMediaSize* findByName(const RWCString& name);
    GCustomMediaSize* findById(std::int16_t id);

    /// The edited size (null before selectSize), as stored in the UI state.
    GCustomMediaSize* editedSize();
    std::int16_t editedId();
    RWCString editedName();
    /// In the current unit.
    std::uint32_t editedWidth();
    std::uint32_t editedHeight();
    void setEditedId(std::int16_t id);
    void setEditedName(const RWCString& name);
    void setEditedWidth(std::uint32_t width);
    void setEditedHeight(std::uint32_t height);

    /// The printer's limits in the current unit.
    std::uint32_t minWidth();
    std::uint32_t maxWidth();
    std::uint32_t minHeight();
    std::uint32_t maxHeight();

    /// 0 (1/100 inch) or 3 (micrometres), from 285 or the locale; applied
    /// with setUnit, so 285 is written when it was 0.
    std::int32_t unit();
    /// Converts the edited size and writes 285. Saved sizes keep their own
    /// unit: converting them back and forth would move them.
    void setUnit(std::int32_t unit);

    /// Starts editing the paper's size: a copy of a saved custom size, else
    /// an unnamed size of the paper's medium.
    void selectSize(std::int16_t paperId);
    /// Saves the edited size (height the larger); the host's answer. A size
    /// the host refuses stays the edited one.
    std::int32_t saveEdited();
    /// Deletes the saved size of the edited name; the paper sizes that used
    /// it go back to the default.
    void deleteEdited();
    /// Saves the edited size in place of the saved size named `from` (a
    /// rename), in one change of the host's forms; the paper sizes that
    /// used it take the new one. The host's answer: 0 leaves the saved
    /// sizes as they were and the size the edited one.
    std::int32_t renameEdited(const RWCString& from);
    bool isEditedSaved();
    bool isListChanged();
    bool customButtonAllowed();

    /// 285 resolved without writing it.
    std::int32_t currentUnit();

private:
    /// The edited size taken out of the UI state with the change recorded;
    /// the caller puts it back.
    GCustomMediaSize* takeEdited();
    void putEdited(GCustomMediaSize* size);
    GCustomMediaSize limitSize(std::int16_t paperId);

    /// The paper (260) and output paper (272) before a change of the saved
    /// sizes, and the names of those that are saved sizes other than the
    /// one changed: the host may renumber the forms, so these are found
    /// again by name afterwards.
    struct SizeUsers {
        std::int16_t paper = 0;
        std::int16_t output = 0;
        RWCString paperName;
        RWCString outputName;
    };
    SizeUsers usersBefore(std::int16_t changedId);
    void findUsersAgain(const SizeUsers& users);

    int iterator_ = -1;
    GCustomMediaSize minSize_;
    GCustomMediaSize maxSize_;
};

class GPaperSizeControl : public GOptionControl {
public:
    static constexpr std::uint16_t cursorId = 11270;

    GPaperSizeControl(GSettingsSession& session, const GControlTableEntry* table);
    ~GPaperSizeControl() override;

    void init() override;
    void load(bool force) override;
    void store() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void updateState() override;

    void fill();
    GPaperSizeBinding& paperBinding() const { return *static_cast<GPaperSizeBinding*>(binding()); }

private:
    std::unique_ptr<GCustomPaperSizeBinding> custom_;
    GComboBox combo_;
    HCURSOR__* cursor_ = nullptr;
};
