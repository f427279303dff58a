/*
 * Gives the paper rules their common reads, writes and dialogs. Sizes come from the medium that
 * matches the paper, orientation and resolution, turned from device dots into inches. Questions
 * remembers which messages were declined, so its owner has to call forget before a new evaluation.
 */
#include "GPaperGeometry.h"

#include "GMedia.h"
#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"
#include "GUiHelpers.h"
#include "RWWString.h"

namespace paperRules {

namespace {

constexpr std::uint32_t kCaption = 5100;
constexpr std::uint32_t kQuestionStyle = 65; // OK/Cancel, information icon
constexpr std::uint32_t kNoticeStyle = 64;   // OK, information icon
constexpr std::int32_t kCancel = 2;

std::int16_t value(GSettingsSession& session, std::uint32_t key)
{
    std::int16_t v = 0;
    return session.settingsAccessor().getValue(key, v) ? v : std::int16_t{0};
}

} // namespace

PaperGeometry paperGeometryAt(GSettingsSession& session, std::int16_t paperId, std::int32_t orientation,
                              std::int32_t resolution)
{
    PaperGeometry geometry;
    // No resolution, or one no medium is made for, finds nothing.
    if (resolution <= 0 || resolution >= 0x7FFF)
        return geometry;
    const GMedia* medium = session.capabilitiesAccessor().findMediaAt(paperId, orientation,
                                                                      static_cast<std::uint16_t>(resolution));
    if (medium == nullptr)
        return geometry;
    geometry.found = true;
    // Dots divided by dots per inch: 5100 x 6600 at 600 gives 8.5 x 11 inches. The guard above
    // also rules out a division by zero.
    geometry.width = static_cast<double>(medium->size().x()) / resolution;
    geometry.height = static_cast<double>(medium->size().y()) / resolution;
    return geometry;
}

PaperGeometry paperGeometry(GSettingsSession& session, std::int16_t paperId, std::int32_t orientation)
{
    GSettingsAccessor group = session.settingsAccessor();
    std::int16_t x = 0;
    std::int16_t y = 0;
    // Entering the group moves this accessor, so both values must be read through it. If the group
    // is missing, both stay 0 and the paper is reported as not found.
    if (group.enterGroup(SettingKey::resolution)) {
        group.getValue(SettingKey::resolutionX, x);
        group.getValue(SettingKey::resolutionY, y);
    }
    // At 600 x 1200 the medium is looked up at 600, and both sides are divided by 600.
    return paperGeometryAt(session, paperId, orientation, x < y ? x : y);
}

std::int16_t normalisedPaperId(GSettingsSession& session, std::int16_t paperId)
{
    // Rewrites its argument in place, here the local copy, so the caller's id is untouched.
    customFormToPaperId(paperId, session);
    return paperId;
}

std::int16_t selectedPaper(GSettingsSession& session)
{
    return value(session, value(session, SettingKey::outputPaperSwitch) != 0 ? SettingKey::outputPaperSize
                                                                             : SettingKey::paperSize);
}

RWCString settingString(GSettingsSession& session, std::uint32_t key)
{
    RWCString text;
    if (!session.settingsAccessor().getString(key, text))
        return RWCString();
    return text;
}

bool isOneOf(const RWCString& text, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (text == RWCString(name))
            return true;
    return false;
}

bool isOneOf(std::int16_t v, std::initializer_list<int> values)
{
    for (int candidate : values)
        if (v == candidate)
            return true;
    return false;
}

void setSetting(GSettingsSession& session, std::uint32_t key, std::int16_t v)
{
    session.settingsAccessor().setValue(key, v);
}

std::int32_t Questions::show(std::uint16_t messageId, std::uint32_t style)
{
    RWWString text;
    RWWString caption;
    loadResourceString(messageId, text);
    loadResourceString(kCaption, caption);
    GSettingsSession& session = rule_.session();
    return GConstraintRule::messageBox(session.ownerWindow(), text.data(), caption.data(), style);
}

bool Questions::ask(std::uint16_t messageId)
{
    // A declined question answers false without a dialog and without a second revert.
    if (declined_.count(messageId) != 0)
        return false;
    // Any answer other than Cancel counts as OK.
    if (show(messageId, kQuestionStyle) == kCancel) {
        declined_.insert(messageId);
        rule_.session().revertChanges();
        return false;
    }
    return true;
}

void Questions::notify(std::uint16_t messageId)
{
    // Nothing is remembered here, so the same notice can appear again within one evaluation.
    show(messageId, kNoticeStyle);
    rule_.session().revertChanges();
}

} // namespace paperRules
