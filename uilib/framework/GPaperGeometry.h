#pragma once
// What the paper rules share: a paper's size in inches as the printer's
// media describe it, the paper id with saved custom sizes named after a
// standard size counted as that size, string settings, and the rules'
// questions to the user.

#include "GConstraintRule.h"
#include "RWCString.h"

#include <cstdint>
#include <initializer_list>
#include <set>

class GSettingsSession;

namespace paperRules {

struct PaperGeometry {
    bool found = false; ///< false: no medium (unknown id, no resolution)
    double width = 0.0; ///< inches
    double height = 0.0;

    double smaller() const noexcept { return width < height ? width : height; }
    double larger() const noexcept { return width < height ? height : width; }
};

/// The paper's size from the medium of `paperId` at `orientation` and the
/// smaller resolution of the settings' group 249. Both sides are divided by
/// that resolution, the one the medium was found at.
PaperGeometry paperGeometry(GSettingsSession& session, std::int16_t paperId, std::int32_t orientation = 0);
/// The same at a resolution given by the caller.
PaperGeometry paperGeometryAt(GSettingsSession& session, std::int16_t paperId, std::int32_t orientation,
                              std::int32_t resolution);
/// Saved custom sizes named "Executive (JIS)", "8K", "16K", "Double Post
/// Card" or "B5 ISO" become 42, 44, 43, 41 or 56; every other id stays.
std::int16_t normalisedPaperId(GSettingsSession& session, std::int16_t paperId);
/// The paper the job prints on: 272 while the output-paper switch 270 is
/// on, else 260; not normalised.
std::int16_t selectedPaper(GSettingsSession& session);

/// The string `key` of the document settings; empty when absent.
RWCString settingString(GSettingsSession& session, std::uint32_t key);
bool isOneOf(const RWCString& text, std::initializer_list<const char*> names);
bool isOneOf(std::int16_t value, std::initializer_list<int> values);

/// Setting `key` := `value` (an absent setting is left absent).
void setSetting(GSettingsSession& session, std::uint32_t key, std::int16_t value);

/// The questions of one rule. A question the user declined is not asked
/// again in the same evaluation (forget() at every reset): it then counts
/// as declined, without reverting again.
class Questions {
public:
    explicit Questions(GConstraintRule& rule) : rule_(rule) {}

    /// Asks with OK and Cancel; Cancel reverts the current change. True for OK.
    bool ask(std::uint16_t messageId);
    /// Shows a notice (OK only), then reverts the current change.
    void notify(std::uint16_t messageId);
    void forget() { declined_.clear(); }

private:
    std::int32_t show(std::uint16_t messageId, std::uint32_t style);

    GConstraintRule& rule_;
    std::set<std::uint16_t> declined_;
};

} // namespace paperRules
