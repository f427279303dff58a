#pragma once
// Small services every page uses: strings of the resource module, message
// boxes, item texts that change only when they differ.

#include "RWWString.h"

#include <cstdint>

struct HWND__;

/// String `id` of the resource module into `text` (empty when missing); its length.
int loadResourceString(std::uint16_t id, RWWString& text);
/// A MessageBoxW; the button chosen.
std::int32_t showMessageBox(HWND__* owner, const char16_t* text, const char16_t* caption, std::uint32_t style);
/// Sets the item's text only when it differs, so unchanged items do not flicker.
void setItemTextIfChanged(HWND__* dialog, int itemId, const RWWString& text);
