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
    for (std::size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i].first.view() != other.fonts_[i].first.view() || fonts_[i].second != other.fonts_[i].second)
            return false;
    return true;
}

void GFontLocationEntry::addFont(const RWWString& faceName, std::int32_t enabled)
{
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
            removed_.push_back(std::move(*it));
            current_.erase(it);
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
        if (!reader.headerFromFile() || header.size() < 36 || dword(14) >= dword(4))
            continue;
        GFontLocationEntry entry(reader.title(), reader.imagePath(), location);
        for (auto it = fonts.rbegin(); it != fonts.rend(); ++it)
            entry.addFont(it->faceName, it->enabled() ? 1 : 0);
        entry.setChanged(false);
        addLocation(entry);
    }
}

void GFontInstallerStore::commit()
{
    snapshot_.clear();
    GDriverInstance* p = printer();
    GOSFactory* factory = GOSFactory::instance();
    if (!removed_.empty() && factory && p) {
        GDeviceFontListComposite empty;
        factory->storeObject(p, RWWString(u"AddedFonts"), &empty);
    }
    // Once committed, a removal is no longer undone by a later Cancel.
    removed_.clear();
    created_.clear();
    for (GFontLocationEntry& entry : current_) {
        snapshot_.push_back(entry.title());
        if (!p || !entry.changed())
            continue;
        GFontImageFile image(entry.location(), p);
        for (std::size_t i = 0; i < entry.fontCount(); ++i) {
            RWWString name;
            const std::int32_t enabled = entry.fontAt(i, name);
            image.setFontEnabled(name, enabled);
        }
        image.saveIfDirty();
        entry.setChanged(false);
    }
}

void GFontInstallerStore::revert()
{
    GDriverInstance* p = printer();
    for (const GFontLocationEntry& entry : current_) {
        const bool known = std::any_of(snapshot_.begin(), snapshot_.end(),
                                       [&](const RWWString& t) { return t.view() == entry.title().view(); });
        // An image added under a title already listed is still this run's:
        // its file goes below, so its location must not stay in use.
        const bool written = std::any_of(created_.begin(), created_.end(),
                                         [&](const RWWString& c) { return c.view() == entry.path().view(); });
        if ((!known || written) && p)
            enableMassStorageDevice(p, entry.location(), 0);
    }
    // Files written since the last commit are orphans once their locations
    // are off; files that were there before are left alone.
    if (GOSFactory* factory = GOSFactory::instance()) {
        for (const RWWString& path : created_) {
            std::error_code ignored;
            std::filesystem::remove(factory->hostPath(path), ignored);
        }
    }
    created_.clear();
    current_.clear();
    for (const GFontLocationEntry& entry : removed_) {
        if (!p)
            break;
        setMassStorageFontPath(p, entry.location(), entry.path());
        enableMassStorageDevice(p, entry.location(), 1);
    }
    removed_.clear();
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
        const RWWString path = massStorageFontPath(p, location);
        if (path.isNull())
            continue;
        const auto* name = reinterpret_cast<LPCWSTR>(path.data());
        const DWORD attributes = GetFileAttributesW(name);
        if (attributes == INVALID_FILE_ATTRIBUTES)
            continue;
        SetFileAttributesW(name, hide ? (attributes | fileAttributeHidden) : (attributes & ~fileAttributeHidden));
    }
}
