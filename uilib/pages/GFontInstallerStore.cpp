/*
 * Keeps an editable copy of the fonts in DIMM locations 6 to 9 and carries the edits to the image
 * files or takes them back. load() fills the entries from the image files, edits mark an entry as
 * changed, and commit() writes only marked entries. commit() ends by recording the printer's path
 * values and disabled mask, and revert() restores exactly that record, so a commit() has to come
 * before the first revert(). Removing an image disables its location straight away, while the
 * entry and its location bit wait for the commit.
 */
#include "GFontInstallerStore.h"

#include "GDeviceFontListComposite.h"
#include "GFontImageFile.h"
#include "GInterfaceSession.h"
#include "GMassStorage.h"
#include "GOSFactory.h"
#include "GSettingsSession.h"

#include "winshim/kernel.h"

#include <algorithm>
#include <filesystem>

namespace {

constexpr std::int32_t firstDimm = 6;
constexpr std::int32_t lastDimm = 9;
constexpr DWORD fileAttributeHidden = 0x2;

} // namespace

// ---- GFontLocationEntry -------------------------------------------------------------

bool GFontLocationEntry::operator==(const GFontLocationEntry& other) const
{
    if (title_.view() != other.title_.view() || path_.view() != other.path_.view() || changed_ != other.changed_ ||
        location_ != other.location_ || fonts_.size() != other.fonts_.size())
        return false;
    // Order counts: the same fonts in another order make two entries unequal.
    for (std::size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i].first.view() != other.fonts_[i].first.view() || fonts_[i].second != other.fonts_[i].second)
            return false;
    return true;
}

void GFontLocationEntry::addFont(const RWWString& faceName, std::int32_t enabled)
{
    // A face that is already listed keeps its old flag, and the entry does not become changed.
    if (containsFont(faceName))
        return;
    fonts_.insert(fonts_.begin(), {faceName, enabled});
    changed_ = true;
}

bool GFontLocationEntry::setFontEnabled(const RWWString& faceName, std::int32_t enabled)
{
    for (auto& font : fonts_) {
        if (font.first.view() == faceName.view()) {
            font.second = enabled;
            // Set even when the flag already had this value, so commit() goes over the image in
            // that case too.
            changed_ = true;
            return true;
        }
    }
    return false;
}

std::int32_t GFontLocationEntry::fontEnabled(const RWWString& faceName) const
{
    for (const auto& font : fonts_)
        if (font.first.view() == faceName.view())
            return font.second;
    return 1;
}

std::int32_t GFontLocationEntry::fontAt(std::size_t i, RWWString& name) const
{
    // The 0 returned here looks the same as a disabled font and `name` stays untouched, so callers
    // keep `i` below fontCount().
    if (i >= fonts_.size())
        return 0;
    name = fonts_[i].first;
    return fonts_[i].second;
}

bool GFontLocationEntry::containsFont(const RWWString& faceName) const
{
    return std::any_of(fonts_.begin(), fonts_.end(),
                       [&](const auto& font) { return font.first.view() == faceName.view(); });
}

// ---- GFontInstallerStore ------------------------------------------------------------

GFontInstallerStore::GFontInstallerStore(GSettingsSession& session) : GOptionBinding(session) {}

GFontInstallerStore::~GFontInstallerStore() = default;

GDriverInstance* GFontInstallerStore::printer()
{
    return session().host();
}

void GFontInstallerStore::addLocation(const GFontLocationEntry& entry)
{
    current_.push_back(entry);
}

bool GFontInstallerStore::removeLocation(const RWWString& title)
{
    for (auto it = current_.begin(); it != current_.end(); ++it) {
        if (it->title().view() == title.view()) {
            enableMassStorageDevice(printer(), it->location(), 0);
            // One bit per location: removing location 7 sets 1 << 7 = 128. The bit reaches
            // removedLocations_ only through commit(); revert() drops it.
            if (it->location() >= firstDimm && it->location() <= lastDimm)
                pendingRemovals_ |= 1u << it->location();
            removed_.push_back(std::move(*it));
            current_.erase(it);
            // erase() has made the iterator invalid, so the search must end here; a second image
            // with the same title stays listed.
            return true;
        }
    }
    return false;
}

void GFontInstallerStore::load()
{
    current_.clear();
    GDriverInstance* p = printer();
    if (!p)
        return;
    for (std::int32_t location = firstDimm; location <= lastDimm; ++location) {
        if (isMassStorageDeviceDisabled(p, location) != 0)
            continue;
        // The image class reads through the core's device; a location
        // without a readable header is not listed.
        GFontImageFile reader(location, p);
        const auto& fonts = reader.fonts();
        const std::vector<std::uint8_t>& header = reader.imageHeader();
        const auto dword = [&](std::size_t at) {
            return static_cast<std::uint32_t>(header[at]) | static_cast<std::uint32_t>(header[at + 1]) << 8 |
                   static_cast<std::uint32_t>(header[at + 2]) << 16 | static_cast<std::uint32_t>(header[at + 3]) << 24;
        };
        // The size test comes before the two dword() calls because they index the header
        // unchecked, up to byte 17. The value at byte 14 must also lie below the one at byte 4, or
        // the location is skipped.
        if (!reader.headerFromFile() || header.size() < 36 || dword(14) >= dword(4))
            continue;
        GFontLocationEntry entry(reader.title(), reader.imagePath(), location);
        // addFont() puts each font at the front, so going from last to first leaves the entry in
        // the order of the file: for A, B, C it adds C, B, A.
        for (auto it = fonts.rbegin(); it != fonts.rend(); ++it)
            entry.addFont(it->faceName, it->enabled() ? 1 : 0);
        // addFont() has marked the entry as changed; without this reset the next commit() would
        // process every image just loaded.
        entry.setChanged(false);
        addLocation(entry);
    }
}

namespace {

constexpr const char16_t* disabledMaskName = u"DisabledMSDs";

// The stored mask value as it is, telling a missing value from any stored one.
std::optional<std::uint32_t> storedDisabledMask(GOSFactory& factory, GDriverInstance* p)
{
    const RWWString name(disabledMaskName);
    // Two reads with different defaults tell the cases apart. A stored 5 comes back from the first
    // read. A stored 0 gives 0 both times, while a missing value gives 0 and then the default 1,
    // which becomes nullopt.
    const std::uint32_t a = factory.printerDword(p, name, 0);
    if (a != 0)
        return a;
    return factory.printerDword(p, name, 1) == 0 ? std::optional<std::uint32_t>(0) : std::nullopt;
}

} // namespace

void GFontInstallerStore::takeDimmSnapshot()
{
    dimms_.clear();
    storedMask_.reset();
    GDriverInstance* p = printer();
    GOSFactory* factory = GOSFactory::instance();
    if (!p || !factory)
        return;
    storedMask_ = storedDisabledMask(*factory, p);
    // Every location gets an element, disabled or not, because revert() works out the location
    // from the index: element 0 is location 6, element 3 is location 9.
    for (std::int32_t location = firstDimm; location <= lastDimm; ++location) {
        DimmValues values;
        values.storedPath = factory->printerString(p, gmassstorage::pathValueName(location), RWWString());
        values.path = massStorageFontPath(p, location);
        dimms_.push_back(values);
    }
}

void GFontInstallerStore::commit()
{
    snapshot_.clear();
    failedWrites_.clear();
    GDriverInstance* p = printer();
    GOSFactory* factory = GOSFactory::instance();
    // Has to be tested before removed_ is cleared below: any removal in this run replaces the
    // stored "AddedFonts" object with an empty list.
    if (!removed_.empty() && factory && p) {
        GDeviceFontListComposite empty;
        factory->storeObject(p, RWWString(u"AddedFonts"), &empty);
    }
    // Once committed, a removal is no longer undone by a later Cancel.
    removed_.clear();
    created_.clear();
    // The pending bits are merged first and the loop then clears the bit of each location still in
    // use. If location 7 was removed and then filled again, 128 is set here and cleared below, so
    // it does not count as removed.
    removedLocations_ |= pendingRemovals_;
    pendingRemovals_ = 0;
    for (GFontLocationEntry& entry : current_) {
        snapshot_.push_back(entry.title());
        if (entry.location() >= firstDimm && entry.location() <= lastDimm)
            removedLocations_ &= ~(1u << entry.location());
        if (!p || !entry.changed())
            continue;
        GFontImageFile image(entry.location(), p);
        for (std::size_t i = 0; i < entry.fontCount(); ++i) {
            RWWString name;
            const std::int32_t enabled = entry.fontAt(i, name);
            image.setFontEnabled(name, enabled);
        }
        image.saveIfDirty();
        // A failed entry keeps its changed flag, so the next commit() tries it again.
        if (image.writeFailed())
            failedWrites_.push_back(entry.title());
        else
            entry.setChanged(false);
    }
    // Comes last, so the state a later revert() returns to is the one after this commit's writes.
    takeDimmSnapshot();
}

void GFontInstallerStore::revert()
{
    GDriverInstance* p = printer();
    GOSFactory* factory = GOSFactory::instance();
    // Values as a whole, not undone step by step: one location may have
    // been removed, reused and removed again in one run.
    if (p && factory) {
        for (std::size_t i = 0; i < dimms_.size(); ++i) {
            const std::int32_t location = firstDimm + static_cast<std::int32_t>(i);
            const DimmValues& was = dimms_[i];
            const RWWString name(gmassstorage::pathValueName(location));
            if (factory->printerString(p, name, RWWString()).view() == was.storedPath.view())
                continue;
            if (was.storedPath.isNull())
                factory->deletePrinterValue(p, name);
            else
                factory->setPrinterString(p, name, was.storedPath);
        }
        // A value the printer did not have is taken away again, not left
        // behind holding what its absence meant.
        if (storedDisabledMask(*factory, p) != storedMask_) {
            // A recorded 0 is still a value and is written back; only an empty optional leads to
            // deletion.
            if (storedMask_)
                factory->setPrinterDword(p, RWWString(disabledMaskName), *storedMask_);
            else
                factory->deletePrinterValue(p, RWWString(disabledMaskName));
        }
    }
    // Files written since the last commit are orphans now, unless a copy
    // took the very name of a file a location still names.
    if (factory) {
        for (const RWWString& path : created_) {
            // dimms_ holds the restored paths, so a file that a location names again after the
            // revert is kept.
            const bool named = std::any_of(dimms_.begin(), dimms_.end(),
                                           [&](const DimmValues& d) { return d.path.view() == path.view(); });
            if (named)
                continue;
            std::error_code ignored;
            // The error code overload keeps a file that is missing or in use from throwing, and
            // the loop goes on to the next one.
            std::filesystem::remove(factory->hostPath(path), ignored);
        }
    }
    created_.clear();
    current_.clear();
    removed_.clear();
    // removedLocations_ is left alone, since its bits come from removals already committed. The
    // entries are gone now, so load() must run before the list is used again.
    pendingRemovals_ = 0;
}

std::int32_t GFontInstallerStore::freeLocation()
{
    GDriverInstance* p = printer();
    return p ? findFreeMassStorageDevice(p, firstDimm, lastDimm) : gmassstorage::noDevice;
}

void GFontInstallerStore::hideImageFiles(bool hide)
{
    GDriverInstance* p = printer();
    if (!p)
        return;
    for (std::int32_t location = firstDimm; location <= lastDimm; ++location) {
        if (isMassStorageDeviceDisabled(p, location) != 0)
            continue;
        // The path value is printer data: only an image file inside the
        // driver directory is ours to touch (the device checks that).
        GMassStorageDevice device(location, p);
        std::uint32_t key = 0;
        if (device.open(key) == nullptr)
            continue;
        // open() serves only as the test that the image is acceptable; the file is closed again
        // before its attributes are changed.
        device.close();
        const RWWString path = device.path();
        const auto* name = reinterpret_cast<LPCWSTR>(path.data());
        const DWORD attributes = GetFileAttributesW(name);
        if (attributes == INVALID_FILE_ATTRIBUTES)
            continue;
        // Changes the hidden bit alone: 0x20 becomes 0x22 when hiding and 0x20 again when showing.
        SetFileAttributesW(name, hide ? (attributes | fileAttributeHidden) : (attributes & ~fileAttributeHidden));
    }
}
