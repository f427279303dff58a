/*
 * Tests whether two-sided printing (value 253) can stand with the present paper and medium, and
 * asks before setting it to 0. The tests run in a fixed order, value 308, size, medium, then
 * capability 611 with value 579, and the first that objects decides the message. reset must come
 * before the first check of an evaluation, because sizeMessage_ carries the size verdict from one
 * pass to the next.
 */
#include "GDuplexRule.h"

#include "GRuleSupport.h"
#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"
#include "GUiHelpers.h"

using namespace ruleSupport;
using namespace paperRules;

namespace {

bool forbidsDuplex(const RWCString& mediaType)
{
    return isOneOf(mediaType, {"Transparency", "Labels"});
}

} // namespace

GDuplexRule::GDuplexRule(GSettingsSession& session) : GConstraintRule(session), questions_(*this)
{
    session.capabilitiesAccessor().getValue(611, capability611_);
}

void GDuplexRule::reset()
{
    resetMessage(session(), SettingKey::duplexRuleMessage);
    clearUIState(SettingKey::duplexRuleState);
    sizeMessage_ = 0;
    questions_.forget();
}

bool GDuplexRule::isDuplexable(GSettingsSession& session, std::int16_t paperId)
{
    const std::int16_t id = normalisedPaperId(session, paperId);
    // Refused sizes come first, then the ids accepted outright; only ids with availability 2 are
    // measured. A 5.0 by 7.5 paper just passes, while 4.9 by 8.0 fails.
    if (isRestrictedPaperSize(id))
        return false;
    if (isOneOf(id, {1, 6, 17, 21, 22, 23, 27, 39, 40, 42, 43, 44}))
        return true;
    if (session.paperAvailability(id) != 2)
        return false;
    const PaperGeometry size = paperGeometry(session, id);
    return size.found && size.smaller() >= 5.0 && size.larger() >= 7.5;
}

void GDuplexRule::check(const GKeyList& changedKeys, bool force)
{
    GSettingsSession& s = session();
    std::int16_t message = 0;
    if (settingValue(s, 308) == 0) {
        raiseUIState(SettingKey::duplexRuleState, 2);
        writeMessage(s, SettingKey::duplexRuleMessage, 0);
        return;
    }
    if (force || changed(changedKeys, 253) || changed(changedKeys, 260) || changed(changedKeys, 258) ||
        changed(changedKeys, 270) || changed(changedKeys, 272)) {
        if (settingValue(s, 253) != 0 && !isDuplexable(s, selectedPaper(s)))
            if (questions_.ask(5102))
                setSetting(s, 253, 0);
        sizeMessage_ = 0;
        // Judged whatever 253 now holds, so the state and message remain after the question has
        // turned it off.
        if (!isDuplexable(s, selectedPaper(s))) {
            raiseUIState(SettingKey::duplexRuleState, 1);
            sizeMessage_ = 5111;
        }
    }
    // A pass that skips the size test keeps what the test found earlier in
    // this evaluation.
    if (sizeMessage_ != 0) {
        writeMessage(s, SettingKey::duplexRuleMessage, sizeMessage_);
        return;
    }
    if (force || changed(changedKeys, 253) || changed(changedKeys, 261)) {
        if (settingValue(s, 253) != 0 && forbidsDuplex(settingString(s, 261)))
            if (questions_.ask(5101))
                setSetting(s, 253, 0);
    }
    // Not tied to the changed keys, so each pass that gets here writes the message afresh.
    if (forbidsDuplex(settingString(s, 261))) {
        raiseUIState(SettingKey::duplexRuleState, 1);
        message = 5112;
    } else if (capability611_ != 0 && settingValue(s, 579) == 0) {
        raiseUIState(SettingKey::duplexRuleState, 1);
        message = 5154;
    }
    writeMessage(s, SettingKey::duplexRuleMessage, message);
}
