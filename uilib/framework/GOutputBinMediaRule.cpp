/*
 * Keeps the output bin in line with the accessory, the media type and the paper size. A check
 * first repairs settings silently, then looks for one conflict in a fixed order, asking the user
 * where a bin is refused. Because Cancel reverts the current change, settings are read again after
 * a question before the conflict is judged. A conflict that remains moves the job to bin 1, unless
 * it already uses bin 1 or 2, and leaves a UI state and a message.
 */
#include "GOutputBinMediaRule.h"

#include "GRuleSupport.h"
#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"

using namespace ruleSupport;
using namespace paperRules;

namespace {

bool isSpecialMedia(const RWCString& mediaType)
{
    return isOneOf(mediaType, {"Transparency", "Labels", "Card Stock"});
}

bool isOwnBin(std::int16_t bin)
{
    return bin == 1 || bin == 2;
}

} // namespace

GOutputBinMediaRule::GOutputBinMediaRule(GSettingsSession& session) : GConstraintRule(session), questions_(*this)
{
    // Read once for the life of the rule; the member's initial 0 stands for a capability that is
    // not there.
    session.capabilitiesAccessor().getValue(611, capability611_);
}

void GOutputBinMediaRule::reset()
{
    resetMessage(session(), SettingKey::binMediaRuleMessage);
    clearUIState(SettingKey::binMediaRuleState);
    // Without this, a question declined in one evaluation would stay unasked in the next.
    questions_.forget();
}

bool GOutputBinMediaRule::refusesMedia(std::int16_t bin, const RWCString& mediaType)
{
    // Bins 0 to 2 take any media here, although 0 is not an own bin: "Labels" is accepted for bin
    // 0 and refused for bin 4.
    return (bin < 0 || bin > 2) && isSpecialMedia(mediaType);
}

bool GOutputBinMediaRule::fitsWindow(GSettingsSession& session, std::int16_t paperId, std::int32_t orientation,
                                     Window window)
{
    // The size is taken at orientation 0; the requested orientation only decides which side counts
    // as cross. The limits are inclusive: 8.5 x 11 fits window C at 0, but at 90 it has cross 11
    // and feed 8.5, which is under the 11.0 minimum.
    const PaperGeometry size = paperGeometry(session, paperId);
    if (!size.found)
        return false;
    const bool crossIsWidth = window == Window::A ? (orientation == 0 || orientation == 180) : orientation == 0;
    const double cross = crossIsWidth ? size.width : size.height;
    const double feed = crossIsWidth ? size.height : size.width;
    switch (window) {
    case Window::A:
        return cross >= 5.8 && cross <= 11.7 && feed >= 7.5 && feed <= 17.7;
    case Window::B:
        return cross >= 7.25 && cross <= 11.7 && feed >= 7.87 && feed <= 17.0;
    case Window::C:
        return cross >= 8.5 && cross <= 11.0 && feed >= 11.0 && feed <= 17.0;
    }
    return false;
}

bool GOutputBinMediaRule::refusesPaper(GSettingsSession& session, std::int16_t bin, std::int16_t paperId)
{
    if (bin >= 0 && bin <= 2)
        return false;
    // Explicit id lists decide first and the size windows judge only what is left, so the order of
    // the tests matters. With "TRV-60", id 39 is accepted by the mailbox test, while id 17 reaches
    // the next list and is refused because the accessory is neither large nor medium.
    const std::int16_t id = normalisedPaperId(session, paperId);
    const RWCString accessory = settingString(session, SettingKey::outputAccessory);
    const bool large = isOneOf(accessory, {"R6218", "R6219", "R6211"});
    const bool medium = isOneOf(accessory, {"R6217", "R6215"});
    const bool mailbox = accessory == RWCString("TRV-60");
    if (isOneOf(id, {1, 6, 23}))
        return false;
    if (isOneOf(id, {8, 13, 14, 15, 16, 41}))
        return true;
    if (isOneOf(id, {21, 22, 39}) && mailbox)
        return false;
    if (isOneOf(id, {21, 22, 39, 17, 27, 40}))
        return !(large || medium);
    if (isOneOf(id, {42, 43, 44}))
        return !large;
    const std::int32_t orientation = settingValue(session, 265);
    if (large && fitsWindow(session, id, orientation, Window::A))
        return false;
    if (medium && fitsWindow(session, id, orientation, Window::B))
        return false;
    if (mailbox)
        return !fitsWindow(session, id, orientation, Window::C);
    // Reached when a large or medium accessory's window does not fit, or the accessory is in none
    // of the three groups, such as "R6213".
    return true;
}

bool GOutputBinMediaRule::mailboxConflict()
{
    GSettingsSession& s = session();
    if (settingString(s, SettingKey::outputAccessory) != RWCString("TRV-60") ||
        isOwnBin(settingValue(s, SettingKey::outputBin)))
        return false;
    const std::int16_t paper = settingValue(s, 260);
    const std::int16_t bookletPaper = settingValue(s, 280);
    const bool booklet = settingValue(s, 279) != 0;
    // Booklet paper counts only while 279 is on. Paper 1 without booklet conflicts, paper 1 with
    // booklet paper 23 does not.
    return (paper == 1 && (bookletPaper == 1 || !booklet)) || (paper == 23 && (bookletPaper == 23 || !booklet));
}

void GOutputBinMediaRule::check(const GKeyList& changedKeys, bool force)
{
    GSettingsSession& s = session();

    // The large-capacity tray and no accessory take only the own bins.
    if (force || changed(changedKeys, SettingKey::outputAccessory) ||
        changed(changedKeys, SettingKey::outputBin)) {
        const RWCString accessory = settingString(s, SettingKey::outputAccessory);
        if ((accessory.isNull() || accessory == RWCString("GRANDBIN OUTPUT UNIT")) &&
            !isOwnBin(settingValue(s, SettingKey::outputBin)))
            setSetting(s, SettingKey::outputBin, 1);
    }
    if (force || changed(changedKeys, 239) || changed(changedKeys, 287))
        if (settingValue(s, 520) == 0)
            setSetting(s, 287, 0);

    const RWCString accessory = settingString(s, SettingKey::outputAccessory);
    // Past this point the tests concern only these accessories, or devices with capability 611
    // when 579 changed or bin 2 is selected.
    const bool gate = isOneOf(accessory, {"R6217", "R6213", "R6215", "TRV-60", "R6218", "R6219", "R6211"}) ||
                      (capability611_ != 0 &&
                       (changed(changedKeys, 579) || settingValue(s, SettingKey::outputBin) == 2));
    if (!gate)
        return;

    // Holds the first conflict found; once it is non-zero the later tests are skipped.
    std::int16_t message = 0;
    if (capability611_ != 0 && settingValue(s, 579) != 1 && settingValue(s, SettingKey::outputBin) != 1) {
        // OK settles the conflict at once. After Cancel the message stays 0 and the media and size
        // tests judge the reverted settings.
        if (questions_.ask(5154)) {
            setSetting(s, SettingKey::outputBin, 1);
            message = 5154;
        }
    }
    if (message == 0) {
        if (force || changed(changedKeys, 261) || changed(changedKeys, SettingKey::outputBin)) {
            const std::int16_t bin = settingValue(s, SettingKey::outputBin);
            // The answer is not needed: Cancel may have restored another media type, which the
            // next test reads afresh.
            if (!isOwnBin(bin) && refusesMedia(bin, settingString(s, 261)))
                questions_.ask(5141);
        }
        if (isSpecialMedia(settingString(s, 261)))
            message = 5143;
    }
    if (message == 0) {
        bool sizeConflict = false;
        if (force || changed(changedKeys, 260) || changed(changedKeys, SettingKey::outputBin) ||
            changed(changedKeys, 270) || changed(changedKeys, 272)) {
            const std::int16_t bin = settingValue(s, SettingKey::outputBin);
            if (!isOwnBin(bin) && refusesPaper(s, bin, selectedPaper(s)))
                questions_.ask(5140);
            // Judged against the mailbox-sized bin 4, whatever bin was chosen.
            sizeConflict = refusesPaper(s, 4, selectedPaper(s));
        }
        if (!sizeConflict) {
            if (mailboxConflict())
                questions_.ask(5140);
            // Evaluated a second time because Cancel may have taken the conflicting change back;
            // after OK it is still true and leads to 5142.
            sizeConflict = mailboxConflict();
        }
        if (sizeConflict)
            message = 5142;
    }
    if (message == 0)
        return;
    // Special media raises 5143 for an own bin too, so bin 2 stays selected here while the state
    // and message are still set.
    if (!isOwnBin(settingValue(s, SettingKey::outputBin)))
        setSetting(s, SettingKey::outputBin, 1);
    raiseUIState(SettingKey::binMediaRuleState, 1);
    writeMessage(s, SettingKey::binMediaRuleMessage, message);
    if (message == 5142)
        setSetting(s, 278, 0);
}
