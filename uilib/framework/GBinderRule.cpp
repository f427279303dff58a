/*
 * Keeps the binding setting, the output bin and the binder's presence in step with the installed
 * accessory. Without "R6219" a check withdraws the binder and binding and stops there. With it,
 * the check first reconciles bin and binding, then puts the duplex question, and then looks for
 * the first reason against binding. That reason is reported as a conflict; without one the pass
 * ends with the final note or a cleared state. The order matters, because later steps read
 * settings that earlier steps may have written.
 */
#include "GBinderRule.h"

#include "GMedia.h"
#include "GRuleSupport.h"
#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"
#include "GUiHelpers.h"

using namespace ruleSupport;
using namespace paperRules;

namespace {

constexpr std::int16_t kBindingBin = 3;

bool refusesMedia(const RWCString& mediaType)
{
    return isOneOf(mediaType, {"Transparency", "Card Stock", "Prepunched", "Labels"});
}

} // namespace

void GBinderRule::reset()
{
    clearUIState(SettingKey::binderRuleState);
    resetMessage(session(), SettingKey::binderRuleMessage);
    questions_.forget();
}

// The tests run from specific to general: the refused ids, then the accepted ids, whose size is
// not measured, and last availability and dimensions. A paper that reaches the last test at 12 by
// 18 is refused because 12 exceeds 11.69, while 8 by 10 passes. A paper without known geometry is
// refused.
bool GBinderRule::binderRefuses(GSettingsSession& session, std::int16_t paperId)
{
    const std::int16_t id = normalisedPaperId(session, paperId);
    if (isRestrictedPaperSize(id) || id == 41)
        return true;
    if (isOneOf(id, {1, 6, 17, 21, 22, 23, 27, 39, 40, 42, 43, 44, 16425, 16426, 16427, 16430, 16454}))
        return false;
    if (session.paperAvailability(id) != 2)
        return true;
    const PaperGeometry size = paperGeometry(session, id);
    if (!size.found)
        return true;
    return !(size.smaller() >= 5.83 && size.smaller() <= 11.69 && size.larger() >= 7.48 && size.larger() <= 18.11);
}

bool GBinderRule::isLongPaper(GSettingsSession& session, bool& known)
{
    // `known` separates "not long" from "cannot tell", since both return false; callers must test
    // it before relying on the result.
    known = false;
    const std::int32_t r = session.deviceResolution();
    // Differing resolutions by axis give no meaningful threshold.
    if (r <= 0 || r >= GSettingsSession::noSquareResolution)
        return false;
    const GMedia* medium = session.capabilitiesAccessor().findMediaAt(settingValue(session, 260),
                                                                      settingValue(session, 265),
                                                                      static_cast<std::uint16_t>(r));
    if (medium == nullptr)
        return false;
    known = true;
    // The threshold is in device dots: at 600 it is 6 * 1170 = 7020, which is 11.7 inches. An 11
    // by 17 sheet has a side of 10200 dots and is long; 8.5 by 11 reaches only 6600 and is not.
    const std::int32_t threshold = (r / 100) * 1170;
    return medium->size().x() >= threshold || medium->size().y() >= threshold;
}

void GBinderRule::check(const GKeyList& changedKeys, bool force)
{
    GSettingsSession& s = session();
    if (settingString(s, SettingKey::outputAccessory) != RWCString("R6219")) {
        if (settingValue(s, SettingKey::binderPresent) != 0)
            setSetting(s, SettingKey::binderPresent, 0);
        raiseUIState(SettingKey::binderRuleState, 2);
        setSetting(s, SettingKey::binding, 0);
        // Bin 3 is also the stapler's bin: only without one is it no bin.
        const RWCString accessory = settingString(s, SettingKey::outputAccessory);
        if (settingValue(s, SettingKey::outputBin) == 3 && !(accessory == RWCString("R6217")) &&
            !(accessory == RWCString("R6218")))
            setSetting(s, SettingKey::outputBin, 1);
        return;
    }

    if (settingValue(s, SettingKey::binderPresent) != 1)
        setSetting(s, SettingKey::binderPresent, 1);
    // An unforced pass in which none of these keys changed leaves the previous state and message
    // standing.
    if (!force) {
        bool any = false;
        for (const std::uint32_t key : {613u, 612u, 261u, 262u, 260u, 270u, 248u, 308u, 253u, 279u, 316u, 265u, 272u,
                                        280u, 376u})
            any = any || changed(changedKeys, key);
        if (!any)
            return;
    }

    // Binding and the binding bin go together.
    if (changed(changedKeys, SettingKey::outputBin)) {
        const std::int16_t bin = settingValue(s, SettingKey::outputBin);
        if (settingValue(s, SettingKey::binding) == 1 && bin != kBindingBin)
            setSetting(s, SettingKey::binding, 0);
        else if (settingValue(s, SettingKey::binding) != 1 && bin == kBindingBin)
            setSetting(s, SettingKey::binding, 1);
    } else if (settingValue(s, SettingKey::binding) == 1) {
        if (settingValue(s, SettingKey::outputBin) != kBindingBin)
            setSetting(s, SettingKey::outputBin, kBindingBin);
    } else if (settingValue(s, SettingKey::outputBin) == kBindingBin) {
        setSetting(s, SettingKey::outputBin, 1);
    }

    if (changed(changedKeys, SettingKey::duplex) || changed(changedKeys, SettingKey::binding) ||
        changed(changedKeys, 260)) {
        const std::int16_t duplex = settingValue(s, SettingKey::duplex);
        if (duplex != 0 && settingValue(s, SettingKey::binding) == 1) {
            bool known = false;
            const bool isLong = isLongPaper(s, known);
            // Duplex 2 on long paper and duplex 1 on shorter paper raise the question; an unknown
            // length raises none. The check itself changes no setting here.
            if (known && ((duplex == 2 && isLong) || (duplex == 1 && !isLong)))
                questions_.ask(5407);
        }
    }

    // The first reason found is kept and the later tests are skipped. A nonzero 279 therefore
    // hides paper, media and duplex-unit conflicts, and it leaves binding as it is.
    std::int16_t message = 0;
    if (settingValue(s, 279) != 0)
        message = 5115;
    // The paper and media tests keep their message on the passes after the
    // one that turned binding off.
    if (message == 0) {
        // The question has to come before binding is set to 0, because it is put only while
        // binding is still 1.
        if (settingValue(s, SettingKey::binding) == 1 && binderRefuses(s, selectedPaper(s)))
            questions_.ask(5402);
        if (binderRefuses(s, selectedPaper(s))) {
            setSetting(s, SettingKey::binding, 0);
            message = 5116;
        }
    }
    if (message == 0) {
        for (const std::uint32_t key : {261u, 262u}) {
            if (settingValue(s, SettingKey::binding) == 1 && refusesMedia(settingString(s, key)))
                questions_.ask(5403);
            if (refusesMedia(settingString(s, key))) {
                setSetting(s, SettingKey::binding, 0);
                message = 5145;
            }
        }
    }
    if (message == 0 && settingValue(s, 308) == 0) {
        if (settingValue(s, SettingKey::binding) == 1) {
            questions_.notify(5405);
            setSetting(s, SettingKey::binding, 0);
        }
        message = 5405;
    }

    if (message != 0) {
        reportConflict(*this, SettingKey::binderRuleState, SettingKey::binderRuleMessage, message);
        return;
    }
    // Read before bin 4 can change binding to 3, so the note below depends on the value from
    // before that write.
    const std::int16_t binding = settingValue(s, SettingKey::binding);
    if (settingValue(s, SettingKey::outputBin) == 4)
        setSetting(s, SettingKey::binding, 3);
    // One write of the final note: writing 5304 and then 0 in one pass
    // queued the key again on every pass.
    if (binding == 1) {
        writeMessage(s, SettingKey::binderRuleMessage, 5304);
    } else {
        clearUIState(SettingKey::binderRuleState);
        writeMessage(s, SettingKey::binderRuleMessage, 0);
    }
}
