#pragma once
// The custom paper sizes the user saved (list 276 of the document
// settings), found by id or name: the paper page edits them, and the
// helpers that map the sizes named like standard papers look them up.

#include "RWCString.h"

#include <cstdint>

class GAttributeComposite;
class GCustomMediaSize;
class GSettingsSession;

/// The saved sizes as the document settings carry them (an enumeration),
/// else as the printer settings do (a plain group); null without either.
GAttributeComposite* savedCustomSizeList(GSettingsSession& session);
/// Null when no saved size has that id or name.
GCustomMediaSize* savedCustomSizeById(GSettingsSession& session, std::int16_t id);
GCustomMediaSize* savedCustomSizeByName(GSettingsSession& session, const RWCString& name);
