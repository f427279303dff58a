#pragma once
// The watermark selection as the document settings store it: the selected
// definition's name (383) and the mode (382) in group 379 of the job group,
// and the definitions (380, named by 384) in list 378. The watermark page
// edits them; the quick sets check that a stored selection still names a
// definition.

#include "RWCString.h"

#include <cstdint>

class GAttributeComposite;
class GSettingsSession;

namespace GWatermarkSelection {

/// The selected name; empty when none is stored.
RWCString selectedName(GSettingsSession& session);
/// The mode (0 when absent).
std::int16_t mode(GSettingsSession& session);
/// The definition of that name in the list, or null.
GAttributeComposite* definitionNamed(GSettingsSession& session, const RWCString& name);
/// Writes the mode (when `setMode`) and the name, the session recording
/// both; missing attributes are added to the selection group first.
void store(GSettingsSession& session, bool setMode, std::int16_t mode, const RWCString& name);

} // namespace GWatermarkSelection
