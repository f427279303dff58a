/*
 * Keeps paper source, size and media type settings consistent through two rules. The first notes
 * in reset whether form-to-tray assignments exist; while active, its check makes the sources
 * automatic and then, on a relevant change or a forced pass, replaces an unassigned paper size and
 * clears media types that do not fit it. The second needs no database and resolves conflicts
 * between a source and its media type.
 */
#include "GFormToTrayMediaRule.h"

#include "GClassIds.h"
#include "GFormToTrayDatabase.h"
#include "GMediaTypeNames.h"
#include "GPaperGeometry.h"
#include "GRuleSupport.h"
#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"

using namespace ruleSupport;
using namespace paperRules;

namespace {

constexpr std::int16_t kAnyMediaType = 11101;

} // namespace

GFormToTrayDatabase* GFormToTrayMediaRule::database() const
{
    return dynamic_cast<GFormToTrayDatabase*>(
        session().settingsAccessor().findAttribute(SettingKey::formToTray, GClassId::GFormToTrayDatabase));
}

void GFormToTrayMediaRule::reset()
{
    const GFormToTrayDatabase* db = database();
    active_ = db != nullptr && db->hasAssignments();
}

void GFormToTrayMediaRule::check(const GKeyList& changedKeys, bool force)
{
    if (!active_)
        return;
    GSettingsSession& s = session();
    // Looked up again because active_ only records what reset found.
    const GFormToTrayDatabase* db = database();
    if (db == nullptr)
        return;
    // These writes come before the changed-key test, so another source in 258 is set back to 19
    // even when none of the listed keys changed.
    setSetting(s, 258, automaticSource);
    if (settingValue(s, 264) != 0)
        setSetting(s, 263, automaticSource);
    raiseUIState(SettingKey::paperSourceRuleState, 1);

    // A new assignment is judged as it is made, not at a later forced pass:
    // the paper it leaves is what jobs print on.
    if (!force && !changed(changedKeys, 261) && !changed(changedKeys, 262) && !changed(changedKeys, 260) &&
        !changed(changedKeys, 270) && !changed(changedKeys, 272) && !changed(changedKeys, 264) &&
        !changed(changedKeys, SettingKey::formToTray))
        return;

    std::int16_t paper = selectedPaper(s);
    if (!db->isFormAssigned(paper)) {
        const std::int16_t form = db->firstAssignedForm();
        if (settingValue(s, 270) != 0)
            setSetting(s, 270, 0);
        setSetting(s, 260, form);
        // The media types are judged against the form now chosen: the old
        // size has no assignment and would clear every one of them.
        paper = form;
    }
    for (const std::uint32_t key : {261u, 262u}) {
        // 263 and 262 take part only while 264 is nonzero; 262 is last in the list, so leaving the
        // loop just skips it.
        if (key == 262 && settingValue(s, 264) == 0)
            break;
        const std::int16_t type = mediaTypeId(settingString(s, key));
        if (type != kAnyMediaType && !db->isFormAndTypeAssigned(paper, type))
            s.settingsAccessor().setString(key, RWCString());
    }
}

void GAutoSourceRule::check(const GKeyList&, bool)
{
    GSettingsSession& s = session();
    GSettingsAccessor settings = s.settingsAccessor();
    const std::pair<std::uint32_t, std::uint32_t> pairs[] = {{258, 261}, {263, 262}};
    for (const auto& [sourceKey, mediaKey] : pairs) {
        if (settingValue(s, sourceKey) == 19 || settingString(s, mediaKey).isNull())
            continue;
        // Here the two conflict, and the side not marked changed gives way: with 258 newly set to
        // 3 and 261 still holding an earlier type, 258 stays and 261 is emptied.
        if (!settings.isChanged(sourceKey))
            setSetting(s, sourceKey, 19);
        if (!settings.isChanged(mediaKey))
            settings.setString(mediaKey, RWCString());
    }
}
