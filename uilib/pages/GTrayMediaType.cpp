/*
 * Lets the user give each input tray a form and a media type, kept in the form-to-tray database of
 * the document settings. The control fills its three combo boxes once in init, and a forced load
 * then selects the entries that belong to the current tray. A selection change either switches the
 * current tray and loads again, or makes form and media type agree and stores the pair through the
 * binding. Each write goes to a copy of the database, which then replaces the stored one.
 */
#include "GTrayMediaType.h"

#include "GMediaType.h"
#include "GPaperSize.h"
#include "GPaperSource.h"
#include "GResourceModule.h"
#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"
#include "GUiHelpers.h"

#include "GFormToTrayDatabase.h"
#include "GTray.h"

#include "winshim/user.h"

#include <memory>

namespace {

constexpr std::int16_t kFirstStandardType = 11101;
constexpr std::int16_t kLastStandardType = 11112;
constexpr std::int16_t kFirstUserType = 11133;

// The signature must match what enumerateAllPaperSizes calls, because paperSizes passes this
// function through a cast to void* and the compiler cannot catch a mismatch. `user` is the vector
// that paperSizes returns.
std::int32_t collectPaperSize(std::int32_t, std::int16_t paperId, const std::u16string& name, void* user)
{
    static_cast<std::vector<std::pair<std::int16_t, RWWString>>*>(user)->emplace_back(paperId,
                                                                                     RWWString(std::u16string(name)));
    return 1;
}

} // namespace

// ---- GTrayMediaTypeBinding ------------------------------------------------------------------

void GTrayMediaTypeBinding::listTrays(std::vector<std::int16_t>& ids, std::vector<RWWString>& names)
{
    ids.clear();
    names.clear();
    for (const GInstalledTray& entry : installedTrays(session())) {
        ids.push_back(entry.tray->id());
        names.push_back(entry.name);
    }
}

// Looked up on each call and not kept, since change() replaces the attribute and a stored pointer
// could dangle. Null without document settings, without the attribute or when it has another type.
GFormToTrayDatabase* GTrayMediaTypeBinding::database()
{
    GAttributeComposite* settings = session().documentSettings();
    return settings != nullptr
               ? dynamic_cast<GFormToTrayDatabase*>(settings->findByKey(SettingKey::formToTray))
               : nullptr;
}

// Without a database the tray reads as unassigned, with form 0 and media type 11913. These are the
// data of the first entries in the form and media boxes, so load can still select them.
void GTrayMediaTypeBinding::assignment(std::int16_t tray, std::int16_t& form, std::int16_t& mediaType)
{
    form = noForm;
    mediaType = defaultMediaType;
    if (const GFormToTrayDatabase* db = database()) {
        form = db->formForTray(tray);
        mediaType = db->mediaTypeForTray(tray);
    }
}

// Does nothing when the settings hold no such database. The copy is owned here and freed on
// return, so `apply` must not keep a pointer into it.
template <typename Change> void GTrayMediaTypeBinding::change(Change apply)
{
    GSettingsAccessor settings = session().settingsAccessor();
    std::unique_ptr<GAttribute> copy(settings.copyAttribute(SettingKey::formToTray));
    auto* db = dynamic_cast<GFormToTrayDatabase*>(copy.get());
    if (db == nullptr)
        return;
    apply(*db);
    // Recorded, so that the rules see the assignment when it is made (the
    // printer then picks the tray from the form at once) and Cancel undoes it.
    if (GAttribute* before = settings.findAttribute(SettingKey::formToTray, db->isA()))
        settings.recordChange(before);
    settings.replaceAttribute(SettingKey::formToTray, db);
}

void GTrayMediaTypeBinding::assign(std::int16_t tray, std::int16_t form, std::int16_t mediaType)
{
    change([&](GFormToTrayDatabase& db) { db.assign(tray, form, mediaType); });
}

void GTrayMediaTypeBinding::clear()
{
    change([](GFormToTrayDatabase& db) { db.clear(); });
}

std::vector<std::pair<std::int16_t, RWWString>> GTrayMediaTypeBinding::paperSizes()
{
    std::vector<std::pair<std::int16_t, RWWString>> sizes;
    session().enumerateAllPaperSizes(reinterpret_cast<void*>(&collectPaperSize), &sizes);
    return sizes;
}

std::int16_t GTrayMediaTypeBinding::defaultPaperSize()
{
    return session().defaultPaperSize();
}

// Needs resetUserNames first. The index moves only on success, so a call after the last name asks
// for the same index again.
bool GTrayMediaTypeBinding::nextUserName(RWCString& name)
{
    if (!userMediaTypeName(session(), userIndex_, name))
        return false;
    ++userIndex_;
    return true;
}

// ---- GTrayMediaTypeControl ------------------------------------------------------------------

const GControlTableEntry GTrayMediaTypeControl::table12000[] = {
    {12003, 701}, {12006, 702}, {12008, 703}, {12009, 704}, {0, 0}};

GTrayMediaTypeControl::GTrayMediaTypeControl(GSettingsSession& session, const GControlTableEntry* table)
    : GOptionControl(new GTrayMediaTypeBinding(session), table)
{
}

void GTrayMediaTypeControl::init()
{
    trays_.attach(window(), controlId(0));
    forms_.attach(window(), controlId(1));
    media_.attach(window(), controlId(2));
    fillTrays();
    fillForms();
    fillMedia();
}

void GTrayMediaTypeControl::fillTrays()
{
    std::vector<std::int16_t> ids;
    std::vector<RWWString> names;
    trayBinding().listTrays(ids, names);
    trays_.resetContent();
    // `first` stays -1 until a tray is listed. With tray_ at 6, ids 18, 3, 4 change it to 3, while
    // ids 18, 6, 7 leave it at 6.
    bool hasCurrent = false;
    std::int16_t first = -1;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == 18 || ids[i] == 19)
            continue;
        trays_.addItem(names[i], ids[i]);
        hasCurrent = hasCurrent || ids[i] == tray_;
        if (first == -1)
            first = ids[i];
    }
    // Without tray 6 the page would store nothing: the first tray instead.
    if (!hasCurrent && first != -1)
        tray_ = first;
}

void GTrayMediaTypeControl::addForm(const RWWString& name, std::int16_t id)
{
    forms_.addItem(name, id);
}

void GTrayMediaTypeControl::fillForms()
{
    forms_.resetContent();
    RWWString text;
    loadResourceString(static_cast<std::uint16_t>(GTrayMediaTypeBinding::defaultMediaType), text);
    forms_.addItem(text, GTrayMediaTypeBinding::noForm);
    for (const auto& [id, name] : trayBinding().paperSizes())
        addForm(name, id);
}

void GTrayMediaTypeControl::fillMedia()
{
    media_.resetContent();
    RWWString text;
    loadResourceString(static_cast<std::uint16_t>(GTrayMediaTypeBinding::defaultMediaType), text);
    media_.addItem(text, GTrayMediaTypeBinding::defaultMediaType);
    for (std::int16_t id = kFirstStandardType; id <= kLastStandardType; ++id) {
        RWWString name;
        loadResourceString(static_cast<std::uint16_t>(id), name);
        media_.addItem(name, id);
    }
    trayBinding().resetUserNames();
    RWCString name;
    // Held in 32 bits so that it can pass 0x7FFF and end the loop; a 16-bit id could never exceed
    // that bound.
    std::int32_t id = kFirstUserType;
    // The id advances for skipped names too, so it equals 11133 plus the name's index: if the
    // second of three names is a standard one, the third still gets 11135.
    for (; id <= 0x7FFF && trayBinding().nextUserName(name); ++id)
        // A user type named as a standard one is that one, listed already.
        if (mediaTypeId(name) == firstUserMediaType)
            media_.addItem(RWWString(name.data(), RWWString::multiByte), id);
}

// Runs only when forced, because the binding's isChanged is constantly false. The tray comes from
// tray_ and not from the box, so tray_ must be set before the call.
void GTrayMediaTypeControl::load(bool force)
{
    if (!force && !trayBinding().isChanged())
        return;
    std::int16_t form = 0;
    std::int16_t mediaType = 0;
    trayBinding().assignment(tray_, form, mediaType);
    trays_.selectByData(tray_);
    forms_.selectByData(form);
    media_.selectByData(mediaType);
}

void GTrayMediaTypeControl::store()
{
    if (trays_.selectedIndex() < 0 || forms_.selectedIndex() < 0 || media_.selectedIndex() < 0)
        return;
    trayBinding().assign(static_cast<std::int16_t>(trays_.selectedData()),
                         static_cast<std::int16_t>(forms_.selectedData()),
                         static_cast<std::int16_t>(media_.selectedData()));
}

void GTrayMediaTypeControl::updateState()
{
    setState(trayBinding().state());
}

int GTrayMediaTypeControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if ((trayBinding().accessFlags() & 1u) != 0 || message != WM_COMMAND)
        return GOptionControl::onMessage(message, wParam, lParam);
    const std::uint16_t id = LOWORD(wParam);
    const std::uint16_t code = HIWORD(wParam);
    if (id == controlId(3)) {
        if (code != BN_CLICKED)
            return 0;
        trayBinding().clear();
        load(true);
        return 1;
    }
    if (id != controlId(0) && id != controlId(1) && id != controlId(2))
        return GOptionControl::onMessage(message, wParam, lParam);
    if (code != CBN_SELCHANGE)
        return 0;
    // Switching trays must load and not store: the other two boxes still show the previous tray's
    // values, and a store here would assign them to the new tray.
    if (id == controlId(0)) {
        tray_ = static_cast<std::int16_t>(trays_.selectedData());
        load(true);
        return 1;
    }
    const std::int16_t form = static_cast<std::int16_t>(forms_.selectedData());
    const std::int16_t mediaType = static_cast<std::int16_t>(media_.selectedData());
    // The box the user just changed wins. Choosing no form puts the media type back to 11913, and
    // choosing media type 11101 while no form is set selects the default paper size. store reads
    // the boxes again, so it writes the adjusted pair.
    if (id == controlId(1)) {
        if (form == GTrayMediaTypeBinding::noForm && mediaType != GTrayMediaTypeBinding::defaultMediaType)
            media_.selectByData(GTrayMediaTypeBinding::defaultMediaType);
    } else if (mediaType != GTrayMediaTypeBinding::defaultMediaType && form == GTrayMediaTypeBinding::noForm) {
        forms_.selectByData(trayBinding().defaultPaperSize());
    }
    store();
    return 1;
}
