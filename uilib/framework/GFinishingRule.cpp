/*
 * Brings the output accessory, stapling, the staple option and the output bin into agreement with
 * each other and with the paper and medium. check first identifies the accessory by its name, then
 * lets size and medium turn stapling off, then matches the bin, and derives the message and the
 * mailbox's command from what is left. Those steps read values that earlier ones may have written,
 * so their order matters. The static tests take the session as an argument and need no rule
 * object.
 */
#include "GFinishingRule.h"

#include "GOutputBinMediaRule.h"
#include "GRuleSupport.h"
#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"
#include "GUiHelpers.h"

using namespace ruleSupport;
using namespace paperRules;

namespace {

constexpr std::int16_t kNoStapleOption = 7;

bool isStaplingMedia(const RWCString& mediaType)
{
    return !isOneOf(mediaType, {"Transparency", "Card Stock", "Labels"});
}

std::int16_t pagesPerSheet(GSettingsSession& session)
{
    GSettingsAccessor group = session.settingsAccessor();
    std::int16_t value = 0;
    // If the group cannot be entered the result is 0, which stapleOptionAllowed treats like any
    // count other than 2 or 6.
    if (group.enterGroup(329))
        group.getValue(266, value);
    return value;
}

} // namespace

void GFinishingRule::reset()
{
    clearUIState(SettingKey::finishingRuleState);
    resetMessage(session(), SettingKey::finishingRuleMessage);
    questions_.forget();
}

bool GFinishingRule::staplerRefuses(GSettingsSession& session, std::int16_t paperId)
{
    const std::int16_t id = normalisedPaperId(session, paperId);
    // Refused ids first, then those accepted outright; any other size is measured against window A
    // for the present value of 265.
    if (isRestrictedPaperSize(id) || id == 41)
        return true;
    if (isOneOf(id, {1, 6, 17, 21, 22, 23, 27, 39, 40, 42, 43, 44}))
        return false;
    return !GOutputBinMediaRule::fitsWindow(session, id, settingValue(session, 265), GOutputBinMediaRule::Window::A);
}

bool GFinishingRule::mailboxRefuses(GSettingsSession& session, std::int16_t paperId)
{
    const std::int16_t id = normalisedPaperId(session, paperId);
    if (isRestrictedPaperSize(id) || isOneOf(id, {17, 27, 40, 41, 42, 43, 44}))
        return true;
    if (isOneOf(id, {6, 21, 22, 39}))
        return false;
    if (id == 1 || id == 23) {
        // These two ids are refused only when 260 itself holds 1 or 23 and booklet printing is off
        // or uses the same paper. With 260 at 1 and 279 at 0 the paper is refused; with 279 at 1
        // and 280 at 23 it is accepted.
        const std::int16_t paper = settingValue(session, 260);
        const std::int16_t bookletPaper = settingValue(session, 280);
        const bool booklet = settingValue(session, 279) != 0;
        return (paper == 1 && (bookletPaper == 1 || !booklet)) || (paper == 23 && (bookletPaper == 23 || !booklet));
    }
    return !GOutputBinMediaRule::fitsWindow(session, id, settingValue(session, 265), GOutputBinMediaRule::Window::C);
}

bool GFinishingRule::stapleOptionAllowed(GSettingsSession& session)
{
    // With 270 at 1 the paper comes from 272, otherwise from 260.
    const std::int16_t q =
        normalisedPaperId(session, settingValue(session, settingValue(session, 270) == 1 ? 272 : 260));
    const bool standard = q == 1 || q == 23;
    std::int32_t o = settingValue(session, 265);
    const std::int16_t pages = pagesPerSheet(session);
    // Two or six pages per sheet swap the direction: 0 becomes 90 and anything else becomes 0.
    // Paper 1 with 265 at 0 is allowed with one page, but with two pages it counts as 90 and is
    // refused.
    if (pages == 2 || pages == 6)
        o = o == 0 ? 90 : 0;
    if (isOneOf(q, {6, 17, 27, 40, 42, 43}))
        return false;
    return (o == 0 && standard) || ((o == 90 || o == 270) && !standard);
}

void GFinishingRule::check(const GKeyList& changedKeys, bool)
{
    GSettingsSession& s = session();
    const RWCString n = settingString(s, SettingKey::outputAccessory);
    const bool stapler = n == RWCString("R6218");
    const bool small = n == RWCString("R6217");
    const bool mailbox = n == RWCString("TRV-60");

    if (!stapler && !small && !mailbox) {
        // The staple option is reset only on the pass that finds the accessory gone; stapling and
        // bin 3 are put right on every pass.
        if (settingValue(s, SettingKey::accessoryPresent) != 0) {
            setSetting(s, SettingKey::accessoryPresent, 0);
            setSetting(s, SettingKey::stapleOption, kNoStapleOption);
        }
        raiseUIState(SettingKey::finishingRuleState, 2);
        setSetting(s, SettingKey::stapling, 0);
        if (settingValue(s, SettingKey::outputBin) == 3)
            setSetting(s, SettingKey::outputBin, 1);
        // Only the mailbox takes the command.
        s.settingsAccessor().setString(SettingKey::pjlText, RWCString());
        return;
    }

    if (settingValue(s, SettingKey::accessoryPresent) != 1)
        setSetting(s, SettingKey::accessoryPresent, 1);
    if (stapler) {
        // Option 7 means no staple, so it must not stand while stapling is on, and it is the only
        // option while stapling is off.
        if (settingValue(s, SettingKey::stapling) == 1) {
            if (settingValue(s, SettingKey::stapleOption) == kNoStapleOption)
                setSetting(s, SettingKey::stapleOption, 1);
        } else {
            setSetting(s, SettingKey::stapleOption, kNoStapleOption);
        }
        // Written directly and not through raiseUIState, which never lowers a value: the option
        // may become allowed again in a later pass.
        GSettingsAccessor uiState = s.uiStateAccessor();
        if (stapleOptionAllowed(s)) {
            uiState.setValue(SettingKey::finishingOptionState, 0);
            uiState.setValue(SettingKey::finishingOptionMessage, 0);
        } else {
            uiState.setValue(SettingKey::finishingOptionState, 1);
            uiState.setValue(SettingKey::finishingOptionMessage, 5118);
            if (settingValue(s, SettingKey::stapleOption) == 2)
                setSetting(s, SettingKey::stapleOption, 1);
        }
    } else {
        setSetting(s, SettingKey::stapleOption, kNoStapleOption);
    }

    // Size and media first: a test that turns stapling off leaves the bin
    // where the bin rule put it, so that the user is not asked about the
    // bin again for the stapling that is already off.
    auto sizeConflict = [&]() {
        // Reads the paper on each call, so that the call after the question judges the settings as
        // they then are. The small accessory takes only papers 1 and 23.
        const std::int16_t p = normalisedPaperId(s, selectedPaper(s));
        return (small && p != 1 && p != 23) || (stapler && staplerRefuses(s, p)) || (mailbox && mailboxRefuses(s, p));
    };
    bool sizeRefused = false;
    if (sizeConflict()) {
        // Nothing to ask when stapling is already off, but the refusal is still noted so that the
        // message stays.
        if (settingValue(s, SettingKey::stapling) != 1) {
            setSetting(s, SettingKey::stapling, 0);
            sizeRefused = true;
        } else {
            // The answer itself is not used; whether the conflict still exists afterwards decides.
            questions_.ask(5118);
            if (sizeConflict()) {
                setSetting(s, SettingKey::stapling, 0);
                sizeRefused = true;
            }
        }
    }

    bool mediaRefused = false;
    for (const std::uint32_t key : {261u, 262u}) {
        // If 261 has already turned stapling off, 262 raises no second question.
        if (settingValue(s, SettingKey::stapling) == 1 && !isStaplingMedia(settingString(s, key)))
            questions_.ask(5138);
        // Judged whatever stapling is, so that the pass after the one that
        // turned stapling off keeps the reason.
        if (!isStaplingMedia(settingString(s, key))) {
            setSetting(s, SettingKey::stapling, 0);
            mediaRefused = true;
        }
    }

    // Stapling and the stapling bin go together.
    const std::int16_t staplingBin = mailbox ? 4 : 3;
    // Whichever side was changed wins. Choosing bin 1 while the stapler is stapling turns stapling
    // off, and choosing bin 3 turns it on; when the bin was not changed, stapling moves the bin
    // instead. The mailbox's bin 4 alone never turns stapling on.
    if (changed(changedKeys, SettingKey::outputBin)) {
        const std::int16_t bin = settingValue(s, SettingKey::outputBin);
        if (settingValue(s, SettingKey::stapling) == 1 && bin != staplingBin)
            setSetting(s, SettingKey::stapling, 0);
        else if (settingValue(s, SettingKey::stapling) != 1 && bin == 3)
            setSetting(s, SettingKey::stapling, 1);
    } else {
        if (settingValue(s, SettingKey::stapling) == 1) {
            if (settingValue(s, SettingKey::outputBin) != staplingBin)
                setSetting(s, SettingKey::outputBin, staplingBin);
        } else if (settingValue(s, SettingKey::outputBin) == 3) {
            setSetting(s, SettingKey::outputBin, 1);
        }
    }

    if (changed(changedKeys, 253) || changed(changedKeys, SettingKey::stapling) ||
        changed(changedKeys, 260) || changed(changedKeys, SettingKey::stapleOption)) {
        const std::int16_t duplex = settingValue(s, 253);
        const std::int16_t paper = settingValue(s, 260);
        const bool standard = paper == 1 || paper == 23;
        // For example, duplex 1 on paper 1 with option 3 asks, while duplex 2 on the same paper
        // does not. The answer changes nothing here.
        if (stapler && duplex != 0 && settingValue(s, SettingKey::stapling) == 1 &&
            isOneOf(settingValue(s, SettingKey::stapleOption), {3, 4, 5, 6}) &&
            ((duplex == 2 && !standard) || (duplex == 1 && standard)))
            questions_.ask(5152);
    }

    // The mailbox has no conflict with booklet printing.
    const bool bookletConflict = settingValue(s, 279) != 0 && (stapler || small);

    std::int16_t message = 0;
    // Only one message can be shown: the medium outranks the size, and the size outranks the
    // booklet.
    if (mediaRefused)
        message = 5145;
    else if (sizeRefused)
        message = 5118;
    else if (bookletConflict)
        message = 5115;

    // Read only now, because the bin step above may have switched stapling on or off.
    const bool stapling = settingValue(s, SettingKey::stapling) == 1;
    // The mailbox's command follows the final stapling on every path; no
    // other accessory takes it.
    s.settingsAccessor().setString(SettingKey::pjlText,
                                   RWCString(mailbox && stapling ? outputBinProcessing : ""));
    if (message != 0) {
        reportConflict(*this, SettingKey::finishingRuleState, SettingKey::finishingRuleMessage, message);
        return;
    }
    // Reached only without a conflict. An active stapler or small accessory gets its own message
    // and leaves the state alone; every other case, the mailbox included, clears both.
    if (stapling && small)
        writeMessage(s, SettingKey::finishingRuleMessage, 5302);
    else if (stapling && stapler)
        writeMessage(s, SettingKey::finishingRuleMessage, 5303);
    else {
        clearUIState(SettingKey::finishingRuleState);
        writeMessage(s, SettingKey::finishingRuleMessage, 0);
    }
}
