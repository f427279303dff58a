/*
 * Reads and writes the printer values that describe mass-storage fonts, and turns a device's
 * directory file into font descriptions. The free functions reach the values through GOSFactory
 * and fall back to an empty or neutral result when there is no factory. A device object fetches
 * its path once, at construction. After that open must succeed before a head can be read, and the
 * list and callback walks load the head themselves if it is not there yet. The file, its byte
 * source and the head are kept in the device between calls.
 */
#include "GMassStorage.h"

#include "GOSFactory.h"
#include "RWFile.h"

#include <string_view>

namespace gmassstorage {

const char16_t* pathValueName(std::int32_t device) noexcept
{
    // The position in this table is the device number, so its order must match fontListKeys and
    // locations, which are indexed the same way.
    static constexpr const char16_t* names[deviceCount] = {
        u"ROMAddOnFonts1", u"ROMAddOnFonts2", u"DiskFonts1", u"DiskFonts2", u"FlashFonts1",
        u"FlashFonts2",    u"DIMMFonts1",     u"DIMMFonts2", u"DIMMFonts3", u"DIMMFonts4"};
    return device >= 0 && device < deviceCount ? names[device] : nullptr;
}

} // namespace gmassstorage

namespace {

// Despite its name, this value stores a set bit for an enabled device; disabledMask and
// setDisabledMask invert it on the way in and out.
constexpr const char16_t* disabledValue = u"DisabledMSDs";
constexpr const char16_t* flagValue = u"MassStorageFonts";
// The device bits of the disabled mask.
constexpr std::uint32_t deviceBits = (1u << gmassstorage::deviceCount) - 1;

bool validDevice(std::int32_t device) noexcept
{
    return device >= 0 && device < gmassstorage::deviceCount;
}

// The driver directory with one separator at its end; empty when unknown.
std::u16string directoryPrefix(GOSFactory& factory)
{
    std::u16string dir = factory.driverDirectory().str();
    if (!dir.empty() && dir.back() != factory.pathSeparator())
        dir.push_back(factory.pathSeparator());
    return dir;
}

// Whether `path` names a file inside the driver directory, with no step up.
bool insideDriverDirectory(GOSFactory& factory, const RWWString& path)
{
    // The prefix ends in a separator, so with "/drv/" a sibling such as "/drvx/a" does not match.
    // The directory itself is refused too, since the path must be longer than the prefix.
    const std::u16string prefix = directoryPrefix(factory);
    const std::u16string_view p = path.view();
    if (prefix.empty() || p.size() <= prefix.size() || p.substr(0, prefix.size()) != prefix)
        return false;
    const char16_t sep = factory.pathSeparator();
    std::u16string_view rest = p.substr(prefix.size());
    while (!rest.empty()) {
        std::size_t end = 0;
        // Both slash forms end a part, whatever the platform's separator is. "/drv/a/../b" gives
        // the parts "a", ".." and is refused, while a name such as "a..b" is one part and passes.
        while (end < rest.size() && rest[end] != sep && rest[end] != u'/' && rest[end] != u'\\')
            ++end;
        const std::u16string_view part = rest.substr(0, end);
        if (part == u"..")
            return false;
        rest = end < rest.size() ? rest.substr(end + 1) : std::u16string_view{};
    }
    return true;
}

class FileSource : public gmassstorage::ByteSource {
public:
    explicit FileSource(RWFile& file) noexcept : file_(file) {}
    std::uint64_t size() override { return static_cast<std::uint64_t>(file_.size()); }
    bool readAt(std::uint64_t offset, std::uint8_t* out, std::size_t n) override
    {
        // The offset is tested first so that the unsigned subtraction cannot wrap. With 100 bytes,
        // offset 90 and n 20, only 10 remain and the read is refused.
        if (offset > size() || n > size() - offset)
            return false;
        // File errors are sticky, so an earlier failed read would otherwise make this one report
        // failure as well.
        file_.ClearErr();
        if (!file_.SeekTo(static_cast<RWoffset>(offset)))
            return false;
        return n == 0 || (file_.Read(out, n) && !file_.Error());
    }

private:
    RWFile& file_;
};

} // namespace

// ---- Printer values -------------------------------------------------------------------

RWWString massStorageFontPath(GDriverInstance* printer, std::int32_t device)
{
    GOSFactory* factory = GOSFactory::instance();
    if (!factory || !validDevice(device))
        return RWWString();
    RWWString value = factory->printerString(printer, gmassstorage::pathValueName(device), RWWString());
    // Only a bare name is joined: with the driver directory "/drv", "fonts.dir" becomes
    // "/drv/fonts.dir". A value that contains the platform's separator is returned as stored.
    if (value.isNull() || value.first(factory->pathSeparator()) != RW_NPOS)
        return value;
    const std::u16string prefix = directoryPrefix(*factory);
    if (prefix.empty())
        return value;
    return RWWString(prefix + value.str());
}

std::int32_t setMassStorageFontPath(GDriverInstance* printer, std::int32_t device, const RWWString& path)
{
    GOSFactory* factory = GOSFactory::instance();
    if (!factory || !validDevice(device))
        return 0;
    // Only a path that starts with the driver directory is made relative.
    const std::u16string prefix = directoryPrefix(*factory);
    RWWString stored = path;
    if (!prefix.empty() && path.view().size() > prefix.size() &&
        path.view().substr(0, prefix.size()) == prefix)
        stored = RWWString(path.str().substr(prefix.size()));
    return factory->setPrinterString(printer, gmassstorage::pathValueName(device), stored);
}

std::uint32_t disabledMask(GDriverInstance* printer)
{
    GOSFactory* factory = GOSFactory::instance();
    std::uint32_t stored = factory ? factory->printerDword(printer, disabledValue, 0) : 0;
    // Both a missing value (read as 0) and all ones come out as every device disabled. A stored 5
    // means devices 0 and 2 are enabled and gives the mask 0xFFFFFFFA.
    if (stored == 0xFFFFFFFFu)
        stored = 0;
    return ~stored;
}

std::int32_t setDisabledMask(GDriverInstance* printer, std::uint32_t mask)
{
    GOSFactory* factory = GOSFactory::instance();
    // Mask 0 is stored as 0x3FF and reads back with bits 0 to 9 clear. Without deviceBits it would
    // be stored as all ones, which disabledMask takes for no value.
    return factory ? factory->setPrinterDword(printer, disabledValue, ~mask & deviceBits) : 0;
}

std::int32_t enableMassStorageDevice(GDriverInstance* printer, std::int32_t device, std::int32_t enable)
{
    // When nothing is stored yet the mask starts with every device disabled, so enabling device 3
    // stores 8 and leaves the others disabled.
    std::uint32_t mask = disabledMask(printer);
    if (validDevice(device)) {
        if (enable == 1)
            mask &= ~(1u << device);
        else if (enable == 0)
            mask |= 1u << device;
    }
    return setDisabledMask(printer, mask);
}

std::int32_t isMassStorageDeviceDisabled(GDriverInstance* printer, std::int32_t device)
{
    if (!validDevice(device))
        return 1;
    return (disabledMask(printer) >> device) & 1u ? 1 : 0;
}

std::int32_t findFreeMassStorageDevice(GDriverInstance* printer, std::int32_t first, std::int32_t last)
{
    // The range is clamped to real devices: -1 to 20 becomes 0 to 9. If it is empty after that,
    // both loops are skipped and noDevice is returned.
    first = std::max(first, 0);
    last = std::min(last, gmassstorage::deviceCount - 1);
    for (std::int32_t d = first; d <= last; ++d)
        if (massStorageFontPath(printer, d).isNull())
            return d;
    // A second pass, so that a device without a path anywhere in the range is preferred to a
    // disabled one whose path would be given up.
    for (std::int32_t d = first; d <= last; ++d)
        if (isMassStorageDeviceDisabled(printer, d))
            return d;
    return gmassstorage::noDevice;
}

std::int32_t hasMassStorageFonts(GDriverInstance* printer)
{
    GOSFactory* factory = GOSFactory::instance();
    return factory && factory->printerDword(printer, flagValue, 0) == 1 ? 1 : 0;
}

std::int32_t setHasMassStorageFonts(std::int32_t value, GDriverInstance* printer)
{
    GOSFactory* factory = GOSFactory::instance();
    return factory ? factory->setPrinterDword(printer, flagValue, value == 1 ? 1u : 0u) : 0;
}

std::int32_t updateMassStorageFontsFlag(GDriverInstance* printer)
{
    GOSFactory* factory = GOSFactory::instance();
    if (!factory)
        return 0;
    const std::uint32_t stored = factory->printerDword(printer, flagValue, 0);
    std::uint32_t flag = 0;
    // Devices 0 to 5 count by their path alone; the DIMMs, 6 to 9, must also be enabled. Both
    // loops stop at the first device that counts.
    for (std::int32_t d = 0; d < 6 && !flag; ++d)
        if (!massStorageFontPath(printer, d).isNull())
            flag = 1;
    for (std::int32_t d = 6; d < gmassstorage::deviceCount && !flag; ++d)
        if (!massStorageFontPath(printer, d).isNull() && !isMassStorageDeviceDisabled(printer, d))
            flag = 1;
    // The value is written only when it differs. A stored number other than 0 or 1 always differs
    // and is normalized here.
    if (flag == stored)
        return 0;
    factory->setPrinterDword(printer, flagValue, flag);
    return 1;
}

// ---- Devices ------------------------------------------------------------------------------

GMassStorageDevice::GMassStorageDevice(std::int32_t device, GDriverInstance* printer)
    : path_(massStorageFontPath(printer, device)), device_(device)
{
}

GMassStorageDevice::~GMassStorageDevice()
{
    // Inside a destructor this virtual call reaches the close of this class, not an override in a
    // derived one.
    close();
}

RWFile* GMassStorageDevice::open(std::uint32_t& key)
{
    // The key is set before anything can fail, so the caller has it even when the result is null.
    key = validDevice(device_) ? gmassstorage::fontListKeys[device_] : 0;
    close();
    GOSFactory* factory = GOSFactory::instance();
    if (!factory || path_.isNull() || !insideDriverDirectory(*factory, path_))
        return nullptr;
    const std::string host = factory->hostPath(path_);
    if (!RWFile::Exists(host.c_str()))
        return nullptr;
    // The file stays in a local until it proves valid, so a failed open leaves the device with
    // neither file nor source.
    auto file = std::make_unique<RWFile>(host.c_str(), "rb");
    if (!file->isValid())
        return nullptr;
    file_ = std::move(file);
    source_ = std::make_unique<FileSource>(*file_);
    return file_.get();
}

const std::uint8_t* GMassStorageDevice::readHeader(std::uint32_t& key)
{
    header_.clear();
    key = 0;
    if (!source_)
        return nullptr;
    header_ = gmassstorage::readHead(*source_);
    if (header_.empty())
        return nullptr;
    // No range test is needed: a device outside 0 to 9 has an empty path, so open never gave it a
    // source.
    key = gmassstorage::fontListKeys[device_];
    return header_.data();
}

void GMassStorageDevice::close()
{
    // The source holds a reference to the file and must go first. The head is kept, so version and
    // headerSize still answer after closing.
    source_.reset();
    file_.reset();
}

std::uint32_t GMassStorageDevice::version() const
{
    return gmassstorage::headVersion(header_);
}

GMassStorageFontDevice::GMassStorageFontDevice(std::int32_t device, GDriverInstance* printer)
    : GMassStorageDevice(device, printer)
{
}

GMassStorageFontDevice::~GMassStorageFontDevice() = default;

GDeviceFontDescription GMassStorageFontDevice::describe(const gmassstorage::Entry& entry, std::int32_t device)
{
    GSymbolSetVector sets;
    bool raw207 = false;
    // Codes are translated to symbol sets here, but 207 has to be noticed in its raw form because
    // the default below depends on it.
    for (std::uint16_t code : entry.codes) {
        sets.append(gmassstorage::encodingOfCode(code));
        raw207 = raw207 || code == 207;
    }
    // A single set is its own default, and a first set followed by 3 is the default as well: sets
    // 5 and 3 give 5. Sets 5 and 7 give 16, which is then appended. If code 207 was seen, 16 stays
    // the default but is not appended.
    std::int32_t defaultSet = 16;
    if (sets.entries() == 1) {
        defaultSet = sets(0);
    } else if (sets.entries() >= 2 && sets(1) == 3) {
        defaultSet = sets(0);
    } else if (!raw207) {
        // Two or more codes without Roman-8 second (and, our choice, an
        // entry without codes) default to 16, which the vector then holds.
        sets.append(16);
    }
    std::int32_t scalability = 0;
    switch (entry.kind) {
    case 2:
        scalability = 1;
        break;
    case 3:
        scalability = 2;
        break;
    case 4:
        scalability = 5;
        break;
    default:
        break;
    }
    // Bit 0 is the directory writer's variable-pitch bit; it is kept as the
    // fixedPitch value the stored lists have always carried.
    const bool scalableKind = entry.kind >= 2 && entry.kind <= 4;
    const std::int32_t fixedPitch = scalableKind ? (entry.pitchAndFamily & 1) : 1;
    // The high four bits carry the family, and values outside 0x10 to 0x50 become 0. For a
    // scalable kind, 0x21 gives family 0x20 and fixedPitch 1, while 0x70 gives 0 and 0.
    const std::int32_t familyBits = entry.pitchAndFamily & 0xF0;
    const std::int32_t family = familyBits >= 0x10 && familyBits <= 0x50 ? familyBits : 0;
    return GDeviceFontDescription(RWCString(entry.faceName.c_str()), RWCString(entry.selectionString.c_str()),
                                  defaultSet, sets, entry.weight, entry.italic, family, fixedPitch,
                                  scalability, entry.height, 0,
                                  validDevice(device) ? gmassstorage::locations[device] : 0);
}

GDeviceFontList* GMassStorageFontDevice::listOf(gmassstorage::ByteSource& source,
                                                const std::vector<std::uint8_t>& head, std::int32_t device)
{
    // Callers may pass bytes that belong to no device; an invalid number then gives key 0 here and
    // location 0 in describe.
    auto* list = new GDeviceFontList(validDevice(device) ? gmassstorage::fontListKeys[device] : 0);
    gmassstorage::forEachEntry(source, head, true,
                               [&](const gmassstorage::Entry& e) { list->add(describe(e, device)); });
    list->setVersion(gmassstorage::headVersion(head));
    return list;
}

GDeviceFontList* GMassStorageFontDevice::buildFontList()
{
    if (!source())
        return nullptr;
    std::uint32_t key = 0;
    // A head that is already loaded is used again. The key is needed only for the call, as listOf
    // derives it from the device number.
    if (!hasHeader() && !readHeader(key))
        return nullptr;
    return listOf(*source(), header(), device());
}

std::int32_t GMassStorageFontDevice::forEachFont(Callback callback, std::uint32_t userValue)
{
    // Stored before the checks, so a call that returns 0 early has still replaced the previous
    // callback and reset the total.
    callback_ = callback;
    userValue_ = userValue;
    total_ = 0;
    if (!source() || !callback)
        return 0;
    std::uint32_t key = 0;
    if (!hasHeader() && !readHeader(key))
        return 0;
    gmassstorage::forEachEntry(*source(), header(), false, [&](const gmassstorage::Entry& e) {
        const std::int32_t r = callback_(e.faceName.c_str(), e.selectionString.c_str(), e.record, userValue_);
        // The sum is made in unsigned arithmetic because signed overflow is undefined. Adding 1 to
        // 2147483647 wraps to -2147483648 instead.
        total_ =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(total_) + static_cast<std::uint32_t>(r));
    });
    return total_;
}
