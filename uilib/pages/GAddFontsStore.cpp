/*
 * Puts chosen fonts into a free DIMM location of the printer, either by copying finished image
 * files or by building one image from metrics files. addFiles() scans the directory again, keeps
 * the entries whose names were selected, and calls installImageFile() per image or convertFiles()
 * once for the metrics files. The location is cached in nextLocation_ and goes stale once an image
 * is enabled, so both paths refresh it after a success. Failures land in the result lists, and
 * newly written files are noted in created_.
 */
#include "GAddFontsStore.h"

#include "GDirectoryScan.h"
#include "GFontImageFile.h"
#include "GFontMetricsFile.h"
#include "GInterfaceSession.h"
#include "GMassStorage.h"
#include "GMassStorageDirectory.h"
#include "GOSFactory.h"
#include "GSettingsSession.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

constexpr std::int32_t firstDimm = 6;
constexpr std::int32_t lastDimm = 9;
constexpr std::int32_t noLocation = 10;
/// Image files must be shorter than this.
constexpr std::uintmax_t imageSizeLimit = 64535;

bool readImage(GOSFactory& factory, const RWWString& path, std::vector<char>& bytes)
{
    std::error_code error;
    const std::string host = factory.hostPath(path);
    const std::uintmax_t size = std::filesystem::file_size(host, error);
    // Below 3 bytes the reads at size - 3 would fall before the start. The largest size taken is
    // 64534.
    if (error || size >= imageSizeLimit || size < 3)
        return false;
    std::ifstream in(host, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The count is compared again because the file can change between the size query and the read.
    // The last three bytes must spell QVD.
    return bytes.size() == size && bytes[size - 3] == 'Q' && bytes[size - 2] == 'V' && bytes[size - 1] == 'D';
}

/// Whether the installer could list the image: a head the mass-storage
/// reader takes, with its title inside the head block.
bool listableImage(const std::vector<char>& bytes)
{
    gmassstorage::MemorySource source(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const std::vector<std::uint8_t> head = gmassstorage::readHead(source);
    // Tested before the two reads below, which reach as far as byte 17 of the head.
    if (head.size() < gmassstorage::minimumFileSize)
        return false;
    // Builds a little-endian number: the bytes 10 02 00 00 in hex give 0x210, or 528. The casts
    // come before the shifts so that a high top byte is not shifted into the sign of an int.
    const auto dword = [&head](std::size_t at) {
        return static_cast<std::uint32_t>(head[at]) | static_cast<std::uint32_t>(head[at + 1]) << 8 |
               static_cast<std::uint32_t>(head[at + 2]) << 16 | static_cast<std::uint32_t>(head[at + 3]) << 24;
    };
    return dword(14) < dword(4);
}

RWWString upper(const RWWString& text)
{
    RWWString out(text);
    out.toUpper();
    return out;
}

} // namespace

void GAddFontsResults::clearResults()
{
    unreadable_.clear();
    unusable_.clear();
    withoutScreenFont_.clear();
}

GAddFontsStore::GAddFontsStore(GSettingsSession& session) : GOptionBinding(session)
{
    refreshFreeLocation();
}

GAddFontsStore::~GAddFontsStore() = default;

GInterfaceSession* GAddFontsStore::printer() const
{
    // Can be null, so refreshFreeLocation(), convertFiles() and installImageFile() each test it
    // and treat null as having no location or printer.
    return session().host();
}

std::int32_t GAddFontsStore::nextFreeLocation()
{
    if (nextLocation_ == noLocation)
        refreshFreeLocation();
    return nextLocation_;
}

void GAddFontsStore::refreshFreeLocation()
{
    GDriverInstance* p = printer();
    nextLocation_ = p ? findFreeMassStorageDevice(p, firstDimm, lastDimm) : noLocation;
    // An answer outside 6 to 9 becomes 10, which leaves the callers a single value to test for.
    if (nextLocation_ < firstDimm || nextLocation_ > lastDimm)
        nextLocation_ = noLocation;
}

void GAddFontsStore::addSelectedName(const RWWString& name)
{
    // isSelected() upper-cases its argument as well, so a.pfm and A.PFM match whichever way the
    // scan spells the name. A name added twice is kept and counted twice.
    selected_.push_back(upper(name));
}

bool GAddFontsStore::isSelected(const RWWString& name) const
{
    const RWWString wanted = upper(name);
    for (const RWWString& s : selected_)
        if (s == wanted)
            return true;
    return false;
}

void GAddFontsStore::clearAll()
{
    selected_.clear();
    clearResults();
}

std::int32_t GAddFontsStore::addFiles(const RWWString& directory, const RWWString& pattern)
{
    GDirectoryScan scan(directory, pattern);
    scan.scan();
    // Images take a location apiece: with two free and three chosen, two can be installed, the
    // third is reported, and the result is still 1.
    if (pattern.contains(u"*.qvd", RWWString::ignoreCase)) {
        std::int32_t used = 0;
        for (std::size_t i = 0; i < scan.count(); ++i) {
            if (!isSelected(scan.nameAt(i)))
                continue;
            // Without a free location the file is reported rather than dropped.
            if (nextFreeLocation() == noLocation)
                addUnreadable(scan.pathAt(i));
            else if (installImageFile(scan.pathAt(i), scan.nameAt(i)) == 1)
                ++used;
        }
        return used > 0 ? 1 : 0;
    }
    return convertFiles(scan, pattern.contains(u"*.pcm")) > 0 ? 1 : 0;
}

std::int32_t GAddFontsStore::convertFiles(const GDirectoryScan& scan, bool cartridges)
{
    GInterfaceSession* host = printer();
    // Metrics files share one image and so one location, which is why this is settled once, before
    // the loop that reads them.
    const std::int32_t location = nextFreeLocation();
    if (!host || location == noLocation) {
        for (std::size_t i = 0; i < scan.count(); ++i)
            if (isSelected(scan.nameAt(i)))
                addUnreadable(scan.pathAt(i));
        return 0;
    }
    auto image = std::make_unique<GFontImageFile>(location, host);
    std::uint32_t key = 0;
    image->readHeader(key);
    image->setTitle(title_);

    std::vector<RWWString> used;
    for (std::size_t i = 0; i < scan.count(); ++i) {
        if (!isSelected(scan.nameAt(i)))
            continue;
        const RWWString path = scan.pathAt(i);
        if (cartridges) {
            // GPcmFile is given this store and can report by itself. A total of 2 both before and
            // after a failed read means it said nothing, so the path is added; a total of 3 means
            // the failure is already listed.
            const std::size_t reported = unreadableCount() + unusableCount() + withoutScreenFontCount();
            GPcmFile pcm(path, image.get(), this, host);
            if (pcm.read()) {
                used.push_back(path);
                title_ = pcm.cartridgeTitle();
            } else if (unreadableCount() + unusableCount() + withoutScreenFontCount() == reported) {
                addUnreadable(path); // nothing of it was reported yet
            }
            continue;
        }
        GPfmFile pfm(path, host);
        if (!pfm.read()) {
            // A failed file whose face name was still read counts as unusable, one that did not
            // get that far as unreadable.
            if (pfm.nameRead())
                addUnusable(pfm.displayText());
            else
                addUnreadable(pfm.displayText());
            continue;
        }
        // A face the image already has is refused there and not counted.
        if (!image->addFont(pfm.faceName(), pfm.selectionString(), pfm.record(), pfm.recordSize())) {
            addUnusable(pfm.faceName() + u"  (" + path + u")");
            continue;
        }
        used.push_back(path);
        if (!pfm.hasScreenFont())
            addWithoutScreenFont(pfm.displayText());
    }
    // Leaving here skips the save and the enabling, so a choice without a usable font does not
    // take the location.
    if (used.empty())
        return 0;

    GOSFactory* factory = GOSFactory::instance();
    const RWWString imagePath = image->imagePath();
    // Has to be asked before the save, which may create the file. The answer decides whether a
    // failed write removes it and whether a good one is recorded in created_.
    const bool existed = factory && factory->fileExists(imagePath) != 0;
    image->saveIfDirty();
    if (image->writeFailed()) {
        // Nothing was installed: the location stays as it was and every
        // file used is reported; a partly written new file goes.
        if (factory && !existed) {
            std::error_code ignored;
            std::filesystem::remove(factory->hostPath(imagePath), ignored);
        }
        for (const RWWString& path : used)
            addUnreadable(path);
        return 0;
    }
    if (!existed)
        created_.push_back(imagePath);
    // The cached location is taken from here on. Without the refresh after it, the next image
    // would be aimed at the same one.
    enableMassStorageDevice(host, location, 1);
    refreshFreeLocation();
    return static_cast<std::int32_t>(used.size());
}

std::int32_t GAddFontsStore::installImageFile(const RWWString& path, const RWWString&)
{
    GOSFactory* factory = GOSFactory::instance();
    GDriverInstance* p = printer();
    const std::int32_t location = nextFreeLocation();
    std::vector<char> bytes;
    // The order counts: factory is tested before it is dereferenced, and bytes is filled before
    // listableImage() reads it. No copy exists yet, so a failure here has nothing to remove.
    if (!p || !factory || location == noLocation || !readImage(*factory, path, bytes) || !listableImage(bytes)) {
        addUnreadable(path);
        return 0;
    }
    // A fresh name, created here: an existing image or driver file of the
    // same name is never written over.
    const RWWString copy = factory->uniqueTempName(factory->driverDirectory(),
                                                   RWWString(gfontimage::nameTemplate(location)),
                                                   GOSFactory::TempName::create);
    if (copy.isNull()) {
        addUnreadable(path);
        return 0;
    }
    const std::string host = factory->hostPath(copy);
    bool written = false;
    // r+b opens the file uniqueTempName() has just created and does not make one itself.
    if (std::FILE* file = std::fopen(host.c_str(), "r+b")) {
        written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // Closing flushes the last bytes and can fail too. It stands left of && so that the file
        // is closed even after a short write.
        written = std::fclose(file) == 0 && written;
    }
    // The location is pointed at the copy once that is complete. If this is refused, the copy has
    // no user and is removed.
    if (!written || setMassStorageFontPath(p, location, copy) != 1) {
        std::error_code ignored;
        std::filesystem::remove(host, ignored);
        addUnreadable(path);
        return 0;
    }
    created_.push_back(copy);
    enableMassStorageDevice(p, location, 1);
    refreshFreeLocation();
    return 1;
}
