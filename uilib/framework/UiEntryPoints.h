#pragma once
// The named exports of the user-interface library: the UI_* interface the
// printer-interface module calls for each property sheet and for each
// mapping of installed options. None of them throws.

#include "UiContext.h"

#include <cstdint>

#define DRVUILIB_EXPORT extern "C" __attribute__((visibility("default")))

/// The interface version: 2.
DRVUILIB_EXPORT std::uint32_t UI_INTERFACEVERSION() noexcept;
/// Without a page array: the number of pages this library builds for the
/// context's page kinds. With one: builds them into entries firstPage on,
/// with the settings session (recorded in the context) and, when there is
/// a page, its rules, and answers their number. 0, building nothing, when
/// the page array has no room for them at firstPage (or firstPage is
/// negative) or when the resource library does not load.
DRVUILIB_EXPORT std::int16_t UI_INITIALIZE(UI_CONTEXT* context, std::int16_t firstPage) noexcept;
/// Deletes the pages and the session this library built for the context,
/// clears them from the records and ends its use of the resource library.
/// Nothing when it built nothing for the context (a counting call, or a
/// second call). 0.
DRVUILIB_EXPORT std::int16_t UI_DESTROY(UI_CONTEXT* context) noexcept;
/// Copies the installed options the printer reported (configuration item
/// 228) into the device group 365 of the context's settings. Changes
/// nothing when an item it needs is missing or of another kind. 0.
DRVUILIB_EXPORT std::int16_t UI_CONFIGTOSETTINGS(UI_CONTEXT* context) noexcept;
/// Nothing. 0.
DRVUILIB_EXPORT std::int16_t UI_SETTINGSTOCONFIG(UI_CONTEXT* context) noexcept;
