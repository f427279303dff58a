#pragma once
// The modal dialog that asks for a name (template 11511): a prompt text,
// an edit field and OK, which is enabled only while the field holds more
// than blanks.

#include "RWWString.h"

#include <cstdint>

struct HWND__;

class GNamePromptDialog {
public:
    static constexpr std::uint16_t templateId = 11511;
    static constexpr std::uint16_t promptItem = 11513;
    static constexpr std::uint16_t nameItem = 11514;

    GNamePromptDialog(HWND__* parent, std::uint16_t promptStringId) noexcept
        : parent_(parent), promptStringId_(promptStringId)
    {
    }
    virtual ~GNamePromptDialog();
    GNamePromptDialog(const GNamePromptDialog&) = delete;
    GNamePromptDialog& operator=(const GNamePromptDialog&) = delete;

    /// Every message answers 0.
    virtual std::intptr_t handleMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

    /// Shows the dialog modally over the parent; the dialog's result (IDOK,
    /// IDCANCEL, or -1 when it could not be shown).
    std::intptr_t run();
    /// The text the field held when the dialog ended.
    const RWWString& name() const noexcept { return name_; }
    HWND__* window() const noexcept { return dialog_; }

    static std::intptr_t dialogProcedure(HWND__* window, std::uint32_t message, std::uintptr_t wParam,
                                         std::intptr_t lParam);

private:
    HWND__* parent_;
    HWND__* dialog_ = nullptr;
    RWWString name_;
    std::uint16_t promptStringId_;
};

/// Whether the text holds anything but blanks (spaces and tabs).
bool hasNonBlank(const RWWString& text);
