#pragma once
// Fonts on a printer's mass-storage devices: two ROM add-ons, two disks,
// two flash memories and four DIMMs (devices 0 to 9; 10 means none). For
// each device the printer's values name the directory file that lists its
// fonts; further values hold the disabled devices and whether the printer
// has mass-storage fonts at all.
//
// A directory path is joined to the driver directory when it is a bare
// name, and only files inside the driver directory are opened: the path
// is a stored value and must not reach files the driver does not own.

#include "GDeviceFontList.h"
#include "GMassStorageDirectory.h"
#include "RWByteOrder.h"
#include "RWWString.h"

#include <cstdint>
#include <memory>
#include <vector>

class GDriverInstance;
class RWFile;

namespace gmassstorage {

inline constexpr std::int32_t deviceCount = 10;
/// The result that names no device.
inline constexpr std::int32_t noDevice = 10;
/// The device font-list keys, by device.
inline constexpr std::uint32_t fontListKeys[deviceCount] = {416, 417, 420, 421, 418, 419, 422, 423, 428, 429};
/// The location given to the fonts of each device.
inline constexpr std::int32_t locations[deviceCount] = {1, 1, 2, 2, 3, 3, 4, 4, 4, 4};
/// The printer value holding each device's directory path.
const char16_t* pathValueName(std::int32_t device) noexcept;

} // namespace gmassstorage

/// The device's directory path: a bare name (no separator) is joined to the
/// driver directory with the platform's separator; empty when none.
RWWString massStorageFontPath(GDriverInstance* printer, std::int32_t device);
/// Stores the path, relative to the driver directory when it lies inside
/// it; the platform's result (1 on success).
std::int32_t setMassStorageFontPath(GDriverInstance* printer, std::int32_t device, const RWWString& path);
/// Bit i set for a disabled device i; a missing value disables every device.
std::uint32_t disabledMask(GDriverInstance* printer);
/// Stores the complement of the mask over the ten device bits (so that an
/// all-enabled mask does not read back as all disabled); the platform's result.
std::int32_t setDisabledMask(GDriverInstance* printer, std::uint32_t mask);
/// enable 1 clears the device's bit, 0 sets it, anything else keeps it;
/// the mask is stored in every case and the store's result returned.
std::int32_t enableMassStorageDevice(GDriverInstance* printer, std::int32_t device, std::int32_t enable);
/// 1 when the device's bit is set (and for a device outside 0..9).
std::int32_t isMassStorageDeviceDisabled(GDriverInstance* printer, std::int32_t device);
/// The first device of first..last without a path, else the first disabled
/// one, else 10.
std::int32_t findFreeMassStorageDevice(GDriverInstance* printer, std::int32_t first, std::int32_t last);
/// 1 when "MassStorageFonts" reads 1.
std::int32_t hasMassStorageFonts(GDriverInstance* printer);
/// Stores "MassStorageFonts" as 1 when `value` is 1, else 0; the platform's result.
std::int32_t setHasMassStorageFonts(std::int32_t value, GDriverInstance* printer);
/// Recomputes "MassStorageFonts" (a path on devices 0-5, or on an enabled
/// DIMM); stores it and returns 1 when it changed, else 0.
std::int32_t updateMassStorageFontsFlag(GDriverInstance* printer);

/// One mass-storage device of one printer and its directory file.
class GMassStorageDevice {
public:
    GMassStorageDevice(std::int32_t device, GDriverInstance* printer);
    GMassStorageDevice(const GMassStorageDevice&) = delete;
    GMassStorageDevice& operator=(const GMassStorageDevice&) = delete;
    virtual ~GMassStorageDevice();

    /// Sets `key` to the device's font-list key and opens the directory
    /// file; null when there is no usable path or the file does not open.
    virtual RWFile* open(std::uint32_t& key);
    /// Loads the head of the open file: the head (owned by the device) and
    /// `key` set to the font-list key, or null and `key` 0.
    virtual const std::uint8_t* readHeader(std::uint32_t& key);
    virtual void close();
    /// The head's version stamp; 0 without a head.
    virtual std::uint32_t version() const;

    std::int32_t device() const noexcept { return device_; }
    const RWWString& path() const noexcept { return path_; }
    std::uint32_t headerSize() const noexcept { return rwbytes::clampTo<std::uint32_t>(header_.size()); }

protected:
    /// The open file as a byte source; null when none is open.
    gmassstorage::ByteSource* source() const noexcept { return source_.get(); }
    const std::vector<std::uint8_t>& header() const noexcept { return header_; }
    bool hasHeader() const noexcept { return !header_.empty(); }

private:
    RWWString path_;
    std::unique_ptr<RWFile> file_;
    std::unique_ptr<gmassstorage::ByteSource> source_;
    std::vector<std::uint8_t> header_;
    std::int32_t device_;
};

/// A device whose directory becomes a device-font list.
class GMassStorageFontDevice : public GMassStorageDevice {
public:
    /// face name, selection string, the entry's bytes (58), user value.
    using Callback = std::int32_t (*)(const char* faceName, const char* selectionString,
                                      const std::uint8_t* entry, std::uint32_t userValue);

    GMassStorageFontDevice(std::int32_t device, GDriverInstance* printer);
    ~GMassStorageFontDevice() override;

    /// A new list (owned by the caller) of the directory's visible fonts
    /// under the device's key, stamped with the head's version; null
    /// without a file or head.
    virtual GDeviceFontList* buildFontList();
    /// Calls `callback` for every entry, hidden ones included, and returns
    /// the sum of its results; 0 without a file or head.
    virtual std::int32_t forEachFont(Callback callback, std::uint32_t userValue);

    /// The description of one directory entry on device `device`.
    static GDeviceFontDescription describe(const gmassstorage::Entry& entry, std::int32_t device);
    /// The list of a head and source, as buildFontList makes it (for
    /// readers of directory bytes that are not a device's file).
    static GDeviceFontList* listOf(gmassstorage::ByteSource& source, const std::vector<std::uint8_t>& head,
                                   std::int32_t device);

private:
    Callback callback_ = nullptr;
    std::uint32_t userValue_ = 0;
    std::int32_t total_ = 0;
};
