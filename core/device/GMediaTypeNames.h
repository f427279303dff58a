#pragma once
// How the settings name media types: the standard ones by their English
// names, user types by their own names, "" for any. The user interface's
// rules and pages turn names into the display string ids 11101-11112 and
// back; a job finds the tray assigned its media type by the same ids.

#include "RWCString.h"

#include <cstdint>

/// The display string id of "any" and of the last standard media type.
inline constexpr std::int16_t firstStandardMediaType = 11101;
inline constexpr std::int16_t lastStandardMediaType = 11112;
/// The first id the user's own media types count from.
inline constexpr std::int16_t firstUserMediaType = 11133;

/// The name the settings store for a media type id: 11102-11112 their
/// English names, 11101 and other ids up to 11112 "", higher ids `shown`.
RWCString mediaTypeStoredName(std::int16_t id, const RWCString& shown);
/// 11101-11112 for an exact standard name ("" is 11101), else 11133.
std::int16_t mediaTypeId(const RWCString& name);
