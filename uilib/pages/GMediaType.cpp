/*
 * Lets the user pick the media type for the paper page and stores the pick by name, separately for
 * first and later pages. GMediaTypeBinding reads and writes the settings, and GMediaTypeControl
 * shows them in a combo box. Loading refills the box and then selects the current name; a
 * selection change goes through store to setMediaType. The paper section in the UI state decides
 * which of the two names is read or written. When the form-to-tray database holds assignments,
 * they narrow the list to the types assigned to the current paper.
 */
#include "GMediaType.h"

#include "GPaperSource.h"
#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"
#include "GUiHelpers.h"

#include "GFormToTrayDatabase.h"
#include "GObjectIterator.h"
#include "GStringAttribute.h"

#include "winshim/user.h"

#include <memory>

namespace {

constexpr std::int16_t kAny = firstStandardMediaType;
constexpr std::int16_t kLastStandard = lastStandardMediaType;

// A key that cannot be read answers 0, so callers cannot tell it from a stored 0.
std::int16_t read(GSettingsSession& session, std::uint32_t key)
{
    std::int16_t value = 0;
    return session.settingsAccessor().getValue(key, value) ? value : std::int16_t{0};
}

} // namespace

// ---- GMediaTypeBinding ----------------------------------------------------------------------

std::int16_t GMediaTypeBinding::section()
{
    std::int16_t value = 0;
    session().uiStateAccessor().getValue(SettingKey::paperSectionState, value);
    return value;
}

std::int16_t GMediaTypeBinding::state()
{
    // Asking for the state can also write. An imposed id from kAny to 11132 is turned into a name
    // and stored through setMediaType, into the section selected at that moment. For example,
    // 11108 stores "Bond", while 11106 has no case and stores "Plain".
    const std::int16_t imposed = read(session(), SettingKey::lastSourceChoice);
    if (imposed >= kAny && imposed <= 11132) {
        const char* name = "Plain";
        switch (imposed) {
        case 11105:
            name = "Transparency";
            break;
        case 11107:
            name = "Labels";
            break;
        case 11108:
            name = "Bond";
            break;
        case 11111:
            name = "Card Stock";
            break;
        case 11112:
            name = "Rough";
            break;
        default:
            break;
        }
        setMediaType(RWCString(name), mediaTypeId(RWCString(name)));
        return 1;
    }
    // Sections 0 and 1 enable the option; any other section answers 2.
    const std::int16_t s = section();
    return s == 0 || s == 1 ? 0 : 2;
}

RWCString GMediaTypeBinding::currentName()
{
    RWCString name;
    session().settingsAccessor().getString(
        section() != 0 ? SettingKey::laterPagesMediaType : SettingKey::firstPagesMediaType, name);
    // Standard types are stored in English, so their id is used to load the text the list shows. A
    // name outside the standard range, such as a user type, is returned as stored. Either way the
    // result has to match a list entry, because load selects by text.
    const std::int16_t id = mediaTypeId(name);
    if (id >= kAny && id <= kLastStandard) {
        RWWString shown;
        loadResourceString(static_cast<std::uint16_t>(id), shown);
        return shown.toMultiByte();
    }
    return name;
}

void GMediaTypeBinding::setMediaType(const RWCString& text, std::int16_t id)
{
    // The shown text may be localised, so it is converted to the stored name before it is written.
    const RWCString name = mediaTypeStoredName(id, text);
    GSettingsAccessor settings = session().settingsAccessor();
    if (section() == 0) {
        settings.setString(SettingKey::firstPagesMediaType, name);
        // While no separate later source is in use, later pages follow the first ones, so both
        // keys get the same name. Otherwise the later name is left as it was.
        if (read(session(), SettingKey::useLaterPaperSource) == 0)
            settings.setString(SettingKey::laterPagesMediaType, name);
    } else {
        settings.setString(SettingKey::laterPagesMediaType, name);
    }
}

bool GMediaTypeBinding::needsReload()
{
    GSettingsSession& s = session();
    if (s.wasChanged(SettingKey::paperSectionState, nullptr) ||
        s.wasChanged(SettingKey::firstPagesMediaType, nullptr) ||
        s.wasChanged(SettingKey::laterPagesMediaType, nullptr) ||
        s.wasChanged(SettingKey::useLaterPaperSource, nullptr) ||
        s.wasChanged(SettingKey::userMediaTypes, nullptr))
        return true;
    // The paper in 260 affects the list only through assignments, so without them a change to it
    // needs no refill.
    return hasAssignments() && s.wasChanged(260, nullptr);
}

GFormToTrayDatabase* GMediaTypeBinding::database()
{
    GAttributeComposite* settings = session().documentSettings();
    // The cast gives null when 510 is missing or of another class, and the callers treat that as
    // having no assignments. The settings keep the object; callers only borrow it.
    return settings != nullptr ? dynamic_cast<GFormToTrayDatabase*>(settings->findByKey(510)) : nullptr;
}

bool GMediaTypeBinding::hasAssignments()
{
    const GFormToTrayDatabase* db = database();
    return db != nullptr && db->hasAssignments();
}

bool GMediaTypeBinding::isAssigned(std::int16_t id)
{
    const GFormToTrayDatabase* db = database();
    if (db == nullptr)
        return false;
    // Assignments are looked up per paper: 272 supplies it when 270 is non-zero, otherwise 260
    // does.
    const std::int16_t paper = read(session(), 270) != 0 ? read(session(), 272) : read(session(), 260);
    return db->isFormAndTypeAssigned(paper, id);
}

void GMediaTypeBinding::resetUserNames()
{
    userIndex_ = 0;
}

bool userMediaTypeName(GSettingsSession& session, int index, RWCString& name)
{
    GAttribute* list = session.settingsChild701();
    if (list == nullptr || list->isComposite() == nullptr || index < 0)
        return false;
    std::unique_ptr<GObjectIterator> it(list->newIterator());
    while (it && (*it)()) {
        const auto* entry = dynamic_cast<const GStringAttribute*>(it->key());
        if (entry == nullptr)
            continue;
        // Only string entries count towards the index. With entries "A", a non-string and "B",
        // index 1 drops to 0 at "A", skips the second entry and returns "B". When the list ends
        // first, name is left untouched.
        if (index-- == 0) {
            name = entry->value();
            return true;
        }
    }
    return false;
}

bool GMediaTypeBinding::nextUserName(RWCString& name)
{
    // The position moves only on success, so calls past the end keep failing until resetUserNames.
    if (!userMediaTypeName(session(), userIndex_, name))
        return false;
    ++userIndex_;
    return true;
}

// ---- GMediaTypeControl ----------------------------------------------------------------------

GMediaTypeControl::GMediaTypeControl(GSettingsSession& session, const GControlTableEntry* table)
    : GOptionControl(new GMediaTypeBinding(session), table)
{
}

GMediaTypeControl::~GMediaTypeControl() = default;

void GMediaTypeControl::init()
{
    // The box must be attached before the forced load, which fills it.
    combo_.attach(window(), controlId(0));
    load(true);
}

void GMediaTypeControl::fill()
{
    GMediaTypeBinding& b = mediaBinding();
    combo_.resetContent();
    const bool assigned = b.hasAssignments();
    for (std::int16_t id = kAny; id <= kLastStandard; ++id) {
        RWWString text;
        if (loadResourceString(static_cast<std::uint16_t>(id), text) <= 0)
            continue;
        // The kAny entry stays listed even when assignments exclude every other type.
        if (!assigned || id == kAny || b.isAssigned(id))
            combo_.addItem(text, id);
    }
    b.resetUserNames();
    RWCString name;
    std::int16_t id = GMediaTypeBinding::firstUserId;
    // The id advances with the position even when a name is skipped, so it stays tied to the place
    // in the user list. The third name has id 11135 whether or not the first two were added.
    for (int n = 0; n < GMediaTypeBinding::userTypesOffered && b.nextUserName(name); ++n, ++id)
        // A user type named as a standard one is that one, listed already.
        if ((!assigned || b.isAssigned(id)) && mediaTypeId(name) == firstUserMediaType)
            combo_.addItem(RWWString(name.data(), RWWString::multiByte), id);
}

void GMediaTypeControl::load(bool force)
{
    if (!force && !mediaBinding().needsReload())
        return;
    // Filling empties the box, so the selection must be made afterwards.
    fill();
    combo_.selectByText(mediaBinding().currentName());
}

void GMediaTypeControl::store()
{
    RWCString text;
    combo_.selectedText(text);
    mediaBinding().setMediaType(text, static_cast<std::int16_t>(combo_.selectedData()));
}

void GMediaTypeControl::updateState()
{
    setState(mediaBinding().state());
}

int GMediaTypeControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == controlId(0)) {
        // Other notifications from this box are answered with 0 here and do not reach the base
        // class.
        if (HIWORD(wParam) != CBN_SELCHANGE)
            return 0;
        store();
        return 1;
    }
    return GOptionControl::onMessage(message, wParam, lParam);
}
