/*
 * Keeps the paper source in line with the installed trays, the media type and the paper size, in
 * that order. Each step reads the source again, since an earlier step or a reverted change may
 * have replaced it. If the source itself was changed, a notice takes that change back; otherwise
 * the user is asked, and OK lets the rule replace the source. A replacement for media or paper
 * also raises the UI state.
 */
#include "GPaperSourceRule.h"

#include "GInstalledTrays.h"
#include "GObject.h"
#include "GRuleSupport.h"
#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"

#include "GTray.h"

#include <algorithm>
#include <vector>

using namespace ruleSupport;
using namespace paperRules;

namespace {

bool fitsSizeWindow(GSettingsSession& session, std::int16_t paperId)
{
    // Measured at orientation 0 with inclusive limits: 5.83 x 8.27 fits, while 5.5 x 8.5 fails on
    // its width.
    const PaperGeometry size = paperGeometry(session, paperId);
    return size.found && size.height >= 8.27 && size.height <= 17.0 && size.width >= 5.83 && size.width <= 11.7;
}

bool takesLikeSource3(GSettingsSession& session, std::int16_t paperId)
{
    // The listed ids are accepted without a media lookup; only other ids need a size, and one
    // without a medium is refused.
    return isOneOf(paperId, {1, 6, 17, 21, 22, 23, 27, 39, 40, 42, 43, 44}) || fitsSizeWindow(session, paperId);
}

} // namespace

GPaperSourceRule::GPaperSourceRule(GSettingsSession& session)
    : GConstraintRule(session), questions_(*this)
{
}

void GPaperSourceRule::reset()
{
    clearUIState(SettingKey::paperSourceRuleState);
    questions_.forget();
}

bool GPaperSourceRule::refusesMedia(std::int16_t source, const RWCString& mediaType)
{
    // These three sources take any media type, and refusesPaper likewise accepts every paper for
    // them.
    if (isOneOf(source, {6, 18, 19}))
        return false;
    return isOneOf(mediaType, {"Transparency", "Labels"});
}

bool GPaperSourceRule::refusesPaper(GSettingsSession& session, std::int16_t source, std::int16_t paperId)
{
    // Saved custom sizes must become their standard ids first, because the lists below compare ids
    // alone.
    const std::int16_t id = normalisedPaperId(session, paperId);
    const RWCString accessory = settingString(session, 315);
    switch (source) {
    case 1:
        return !isOneOf(id, {1, 6, 23, 39});
    case 3:
        return !takesLikeSource3(session, id);
    case 5:
        return !isOneOf(id, {8, 13, 14, 15, 16, 41});
    case 6:
    case 18:
    case 19:
        return false;
    default:
        break;
    }
    // From here the answer depends on the accessory in setting 315. Source 13 takes id 22 with
    // "R6103" but refuses it with "R6102". A source that no test names is not restricted.
    if (source == 13 && accessory == RWCString("R6103"))
        return !isOneOf(id, {1, 6, 21, 22, 23, 39});
    if (source == 13 && accessory == RWCString("R6102"))
        return !isOneOf(id, {1, 6, 23, 39});
    if (source == 20 && accessory == RWCString("R6102"))
        return !takesLikeSource3(session, id);
    // Applies to every source not settled above, so id 39 is refused here although source 1 takes
    // it.
    if (isOneOf(accessory, {"KELDRAN 4-BIN", "KELDRAN 6-BIN"}))
        return !isOneOf(id, {1, 6, 21, 22, 23});
    return false;
}

void GPaperSourceRule::check(const GKeyList& changedKeys, bool force)
{
    GSettingsSession& s = session();

    // Step 1: a source the installed devices offer. Without a device list
    // nothing can be said.
    if (force || changed(changedKeys, 315) || changed(changedKeys, SettingKey::paperSource) ||
        changed(changedKeys, 263) || changed(changedKeys, 275)) {
        GObject* capabilities = s.capabilities();
        // An absent device list must not be taken for an empty one, which would push every source
        // to automatic.
        if (capabilities != nullptr && capabilities->findByKey(SettingKey::paperHandlingDevices) != nullptr) {
            std::vector<std::int16_t> ids;
            for (const GInstalledTray& tray : installedTrays(s))
                ids.push_back(tray.tray->id());
            if (std::find(ids.begin(), ids.end(), settingValue(s, SettingKey::paperSource)) == ids.end())
                setSetting(s, SettingKey::paperSource, automaticSource);
        }
    }

    // Step 2: the media type against the source.
    std::int16_t source = 0;
    // Records whether source was read below, because 0 alone could not be told from a real
    // setting.
    bool sourceRead = false;
    if (force || changed(changedKeys, 261) || changed(changedKeys, SettingKey::paperSource)) {
        source = settingValue(s, SettingKey::paperSource);
        sourceRead = true;
        // The fallback source is exempt from the question, as it is what the rule would switch to
        // anyway.
        if (source != fallbackSource && refusesMedia(source, settingString(s, 261))) {
            if (s.settingsAccessor().isChanged(SettingKey::paperSource)) {
                // The notice takes the user's choice back: judge the source
                // that is restored.
                questions_.notify(5105);
                source = settingValue(s, SettingKey::paperSource);
            } else
                questions_.ask(5103);
        }
    }
    // Without the test above the source is the current one, not 0.
    if (!sourceRead)
        source = settingValue(s, SettingKey::paperSource);
    // The media type is read again: after Cancel the restored type may suit the source, and then
    // nothing is replaced. After OK the conflict remains and the fallback is set.
    if (refusesMedia(source, settingString(s, 261))) {
        setSetting(s, SettingKey::paperSource, fallbackSource);
        raiseUIState(SettingKey::paperSourceRuleState, 1);
    }

    // Step 3: the paper size against the source.
    if (force || changed(changedKeys, 260) || changed(changedKeys, SettingKey::paperSource) ||
        changed(changedKeys, 270) || changed(changedKeys, 272)) {
        // Step 2 may have set the fallback source, so the value held from there can be out of
        // date.
        source = settingValue(s, SettingKey::paperSource);
        if (source != fallbackSource && refusesPaper(s, source, selectedPaper(s))) {
            if (s.settingsAccessor().isChanged(SettingKey::paperSource)) {
                questions_.notify(5106);
                // The notice has reverted the change, so the paper test below must judge the
                // restored source.
                source = settingValue(s, SettingKey::paperSource);
            } else
                questions_.ask(5104);
        }
        // Repeated for the same reason as in step 2: it fails only if the answer left the conflict
        // in place. The paper is read afresh too, since a revert can change it as well.
        if (refusesPaper(s, source, selectedPaper(s))) {
            setSetting(s, SettingKey::paperSource, sourceFor(s, selectedPaper(s)));
            raiseUIState(SettingKey::paperSourceRuleState, 1);
        }
    }
}

std::int16_t GPaperSourceRule::sourceFor(GSettingsSession& session, std::int16_t paperId)
{
    // An envelope goes to the envelope feeder when the printer has it
    // installed; anything else to the slot that feeds every paper.
    if (refusesPaper(session, envelopeSource, paperId) || refusesMedia(envelopeSource, settingString(session, 261)))
        return fallbackSource;
    for (const GInstalledTray& tray : installedTrays(session))
        if (tray.tray->id() == envelopeSource)
            return envelopeSource;
    return fallbackSource;
}
