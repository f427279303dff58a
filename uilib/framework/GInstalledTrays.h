#pragma once
// The trays the installed input devices offer, each with the name a person
// sees: what the paper source list and its rule, and the tray assignments,
// all choose from.

#include "RWWString.h"

#include <vector>

class GSettingsSession;
class GTray;

/// A tray of an installed input device, with the name it shows: its display
/// string, else the string of its paper-source mapping, else its own name.
struct GInstalledTray {
    const GTray* tray;
    RWWString name;
};

/// The trays of the installed input devices' selected variants, in order.
std::vector<GInstalledTray> installedTrays(GSettingsSession& session);
