#pragma once
// The per-printer object under both sessions and the printer-interface
// module's UI object (the sessions inherit it virtually). It holds the
// printer's names, the printer peripheral restored from the driver data
// file, the three Windows-code mapping lists and the printer settings, and
// answers what the printer offers: paper sizes, input bins, media types,
// resolutions, colour, presets and custom paper sizes.
//
// Layout it reads (keys of attributes and composites, found with findByKey):
//   printer child 76         the model peripheral; its configuration is
//                            "the configuration" below
//   model child 101          peripheral receiving installed-option values
//   configuration 189 / 195  standard / alternate media list (GMediaPool)
//   configuration 228        installed-option group, holding list 90 of
//                            paper-handling devices
//   configuration 192        page-size command table keyed by GValueAttribute
//                            paper codes (key 0)
//   configuration 206        resolutions: entries with 323 (x) and 324 (y)
//   configuration 339        colour capability (16-bit)
//   configuration 369        presets: entries with 370 (name), 360 (settings)
//   configuration 401        resource library name
//   settings 711 / 713       alternate media list / centred media list
//   settings 276 / 701       user custom paper sizes / user media-type names
//   settings 365             device configuration (see applyDeviceConfiguration)
//
// Everything here comes from the driver data file or stored settings, so
// every item is looked up and checked before use: a missing or mistyped
// item reads as absent.

#include "GSettingKeys.h"
#include "RWWString.h"

#include <cstdint>

class GAttribute;
class GAttributeComposite;
class GConfiguration;
class GCustomMediaSize;
class GDeviceFontListComposite;
class GInterfaceSession;
class GMedia;
class GMediaPool;
class GObject;
class GPaperHandlingDevice;
class GPeripheral;
class GPrinterKey;
class GRenderSession;
class GResourceMapping;
class GResourceMappingList;
class GTray;

class GDriverInstance {
public:
    /// Paper-size enumeration callback: 1 goes on, anything else stops; 1 in
    /// `hitOut` reports a hit. `mapping` is null unless mapped-only.
    using PaperSizeCallback = int (*)(GMedia* medium, GResourceMapping* mapping, std::int32_t index,
                                      void* user, std::int32_t* hitOut);
    /// Input-bin enumeration callback, as above with trays.
    using InputBinCallback = int (*)(GTray* tray, GResourceMapping* mapping, std::int32_t index, void* user,
                                     std::int32_t* hitOut);
    /// Media-type enumeration callback: `mapping` and `name` may be null.
    using MediaTypeCallback = int (*)(GResourceMapping* mapping, std::int32_t index, void* user,
                                      std::int32_t* hitOut, GAttribute* name);

    /// The first Windows code and driver id given to the user's media types.
    static constexpr std::uint16_t firstUserMediaTypeCode = 16690;
    static constexpr std::int16_t firstUserMediaTypeId = 50;
    /// What queryInstalledOptions answers without a query or configuration.
    static constexpr std::uint16_t noInstalledOptionsQuery = 603;

    GDriverInstance();
    GDriverInstance(const GDriverInstance&) = delete;
    GDriverInstance& operator=(const GDriverInstance&) = delete;
    /// Deletes the printer, the three mapping lists, the printer settings and
    /// the centred media list.
    virtual ~GDriverInstance();

    // ---- Virtual operations ------------------------------------------------------

    virtual void loadApplicationFlags() = 0;
    virtual GRenderSession* renderSession() = 0;
    virtual GInterfaceSession* interfaceSession() = 0;
    /// New default document settings, owned by the caller.
    virtual GAttributeComposite* createDefaultSettings() = 0;
    /// New printer settings read from the printer's stored data, owned by the
    /// caller; null when there are none.
    virtual GAttributeComposite* loadPrinterSettings() = 0;
    /// Runs the installed-options query of the registry's query provider on
    /// the configuration; 603 without a query or a configuration.
    virtual std::uint16_t queryInstalledOptions(std::uint32_t reserved);
    /// Copies the device configuration of `settings` (or of the printer
    /// settings) into the installed-option group; 1 when done, 0 without
    /// settings. Steps whose group or peripheral is missing are skipped.
    virtual std::int32_t applyDeviceConfiguration(GAttributeComposite* settings);
    /// The same for settings (or a device group) only read: 1.
    std::int32_t applyDeviceConfigurationOf(const GObject& source);
    /// Invalidates the caches and deletes the centred media list and the
    /// printer settings (they are the previous printer's; the next use loads
    /// the new printer's).
    virtual void rebind(const GPrinterKey* key);
    virtual void onRelease() = 0;
    /// Frees nothing; 0.
    virtual std::uint32_t releaseMemory();
    /// Item 339 of the configuration, sign-extended, cached until rebind.
    virtual std::int32_t colorCapability();
    virtual std::int32_t isPaperAvailable(std::int32_t orientation, std::uint16_t resolution,
                                          std::int32_t checkLimits, std::uint16_t systemPaperCode);
    virtual std::int32_t isRemotePrinter();
    virtual std::int32_t hasInputBin(std::uint16_t systemBinCode);
    virtual std::int32_t isResolutionSupported(std::int16_t x, std::int16_t y);
    virtual std::int32_t driverPaperCode(std::uint16_t systemPaperCode, std::int16_t& codeOut);
    virtual std::int32_t systemPaperCode(std::int16_t driverPaperCode, std::uint16_t& codeOut);
    /// 1 (letter) for the locale's country codes 0-2, 50-59 and 500-599, or
    /// without a locale; else 23.
    virtual std::int16_t defaultPaperSize();
    /// Adopts `size` into `list` under the smallest free id of 16385-17383,
    /// replacing an entry of the same name; 0 (nothing changed, the size
    /// stays the caller's) when every id is taken or there is no list.
    virtual std::int32_t addCustomPaperSize(GCustomMediaSize* size, GObject* list, std::uint32_t reserved);
    /// Removes and deletes `size` from `list`; 1 when it was there.
    virtual std::int32_t removeCustomPaperSize(GCustomMediaSize* size, GObject* list, std::uint32_t reserved);
    /// Puts `size` in place of `old` (a rename): removes `old`, then adopts
    /// `size` as `addCustomPaperSize` does, as one change. 1 when done; 0
    /// leaves the list as it was and `size` the caller's. `old` must not be
    /// used afterwards either way.
    virtual std::int32_t replaceCustomPaperSize(GCustomMediaSize* old, GCustomMediaSize* size, GObject* list);
    virtual std::int32_t enumerateSupportedForms(void* a, void* b, void* c, void* d);
    virtual std::int32_t enumerateForms(void* a, void* b, void* c);
    virtual std::int32_t mediaSupportStatusForSettings(GAttributeComposite* settings,
                                                       std::int16_t paperSizeCode);
    /// 2 for custom codes; 1 without table 192 or when it has the code; else 2.
    virtual std::int32_t mediaSupportStatus(GAttributeComposite* settings, std::int16_t paperSizeCode,
                                            std::int32_t orientation, std::int16_t x, std::int16_t y);
    virtual RWWString resourceLibraryName();
    /// A new key for this printer, owned by the caller.
    virtual GPrinterKey* makeKey() = 0;
    /// Merges the settings of the first preset named `name` into `settings`; 1 on a match.
    virtual std::int32_t applyPreset(const RWWString& name, GAttributeComposite* settings);
    virtual GAttributeComposite* currentDocumentSettings() = 0;

    // ---- Fields --------------------------------------------------------------------

    const RWWString& printerName() const noexcept { return printerName_; }
    const RWWString& driverName() const noexcept { return driverName_; }
    const RWWString& portName() const noexcept { return portName_; }
    GPeripheral* printer() const noexcept { return printer_; }
    GResourceMappingList* paperSizeMappings() const noexcept { return paperSizeMappings_; }
    GResourceMappingList* mediaTypeMappings() const noexcept { return mediaTypeMappings_; }
    GResourceMappingList* inputBinMappings() const noexcept { return inputBinMappings_; }
    std::uint32_t applicationFlags() const noexcept { return applicationFlags_; }
    GAttributeComposite* printerSettings() const noexcept { return printerSettings_; }
    std::int32_t printerUsed() const noexcept { return printerUsed_; }
    void setPrinterUsed(std::int32_t flag) noexcept { printerUsed_ = flag; }

    /// Each deletes the object held and takes the new one (null allowed).
    void setPrinter(GPeripheral* printer);
    void setPaperSizeMappings(GResourceMappingList* list);
    void setMediaTypeMappings(GResourceMappingList* list);
    void setInputBinMappings(GResourceMappingList* list);
    void setPrinterSettings(GAttributeComposite* settings);

    // ---- Lookups -------------------------------------------------------------------

    GPeripheral* modelPeripheral() const;
    GConfiguration* configuration() const;
    GPeripheral* printerLanguage() const;
    GMediaPool* standardMediaList() const;
    GObject* paperHandlingDevices() const;
    /// The media list in force (alternate, centred or standard); null
    /// without a configuration. The centred list is kept until rebind.
    GMediaPool* mediaList();

    std::int32_t enumeratePaperSizes(PaperSizeCallback callback, void* user, std::int32_t orientation,
                                     std::uint16_t resolution, std::int32_t mappedOnly,
                                     std::int32_t withinCustomLimits, std::int32_t& countOut);
    std::int32_t enumerateInputBins(InputBinCallback callback, void* user, std::int32_t mappedOnly,
                                    std::int32_t& countOut);
    std::int32_t enumerateMediaTypes(MediaTypeCallback callback, void* user, std::int32_t passEntries,
                                     std::int32_t& countOut);
    /// Adds one mapping per user media-type name to `list`; returns list 701
    /// of the printer settings (owned by them) or null.
    GObject* addCustomMediaTypeMappings(GResourceMappingList& list);
    std::int32_t isMediaTypeMapped(std::uint16_t systemCode);

    std::uint32_t handleSeed() const noexcept;
    /// A new object stored under `name` for this printer, or null.
    GObject* restoreNamedObject(const RWWString& name);
    std::int32_t storeNamedObject(const RWWString& name, const GObject* object);

    // ---- Fonts on mass storage -------------------------------------------------

    /// The printer's stored "AddedFonts" lists brought up to date with its
    /// mass-storage devices: a device that opens and is enabled gets its
    /// list added, or rebuilt when its directory's stamp is newer; a device
    /// that cannot be opened or is disabled loses its list (kept for a
    /// remote printer). Stored again when anything changed. A new object
    /// owned by the caller, or null when there are no lists.
    GDeviceFontListComposite* refreshAddedFonts();
    /// Brings the configuration's device-font lists (key 414) in line with
    /// `addedFonts` (null allowed): device lists the added lists lack are
    /// removed, the added ones merged in. 0 when the configuration has no
    /// such lists.
    std::int32_t mergeAddedFonts(const GDeviceFontListComposite* addedFonts);

protected:
    RWWString printerName_;
    RWWString driverName_;
    RWWString portName_;
    std::uint32_t applicationFlags_ = 0;

private:
    std::int32_t readSetting(std::uint32_t key) const;
    void customLimits(std::int32_t orientation, std::uint16_t resolution, std::int32_t& minX,
                      std::int32_t& minY, std::int32_t& maxX, std::int32_t& maxY);

    GPeripheral* printer_ = nullptr;
    std::int32_t printerUsed_ = 0;
    std::int32_t cacheInvalid_ = 1;
    std::int32_t colorCapability_ = 0;
    GResourceMappingList* paperSizeMappings_ = nullptr;
    GResourceMappingList* inputBinMappings_ = nullptr;
    GResourceMappingList* mediaTypeMappings_ = nullptr;
    GAttributeComposite* printerSettings_ = nullptr;
    GMediaPool* centredMediaList_ = nullptr;
};
