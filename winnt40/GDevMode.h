#pragma once
// The DEVMODE object: the UI object's own 1,172-byte DEVMODE (the public
// part and this driver's private area, see GDevModePrivate.h), kept in step
// with the document settings tree in both directions, and the merge and
// validation of DEVMODEs that applications and the spooler hand over.
//
// The private data holds the whole settings tree, compressed. It arrives
// from anyone who can hand the driver a DEVMODE, so it is restored only
// through a class filter (attribute classes that settings hold, nothing
// that opens files, loads libraries or talks to devices), within the
// 4,096-byte block and the 902-byte field, and a printer-command text
// (setting 240) survives only when the printer's own configuration offers
// exactly that text.

#include "GDevModePrivate.h"
#include "GDevModeView.h"

#include "RWWString.h"

#include "winshim/records.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GAttributeComposite;
class GDriverInstance;
class GObject;
class GPrinterUI;

/// The class filter (RWCollectable::ClassFilter) for restoring settings
/// from outside: attribute classes only, no peripheral.
int settingsClassFilter(std::uint16_t id, void* user);

class GOSFactory;

/// The settings group that `length` stored bytes at `data` hold (stream
/// `format` as GOSFactory::openInputStream takes it), made with only the
/// classes settingsClassFilter allows; null when they hold none.
GAttributeComposite* restoreSettingsGroup(GOSFactory& factory, const std::uint8_t* data, std::size_t length,
                                          int format);

/// The abstract DEVMODE object: the UI object it serves and the buffer it owns.
class GDevMode {
public:
    explicit GDevMode(GDriverInstance* instance);
    GDevMode(const GDevMode& other);
    GDevMode& operator=(const GDevMode&) = delete;
    virtual ~GDevMode();

    virtual std::int32_t kindFlag() const = 0;
    virtual std::uint16_t specVersion() const = 0;

    GDriverInstance* instance() const noexcept { return instance_; }
    std::uint8_t* buffer() noexcept { return buffer_.get(); }
    const std::uint8_t* buffer() const noexcept { return buffer_.get(); }
    std::size_t bufferSize() const noexcept { return bufferSize_; }

protected:
    GDriverInstance* instance_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::int32_t ownsBuffer_ = 1;
    std::size_t bufferSize_ = devmode::totalSize;
    std::int32_t adopted_ = 0;
};

/// The mappings, defaults, merge rules and validation.
class GDriverDevMode : public GDevMode {
public:
    // dmFields bits.
    static constexpr std::uint32_t DM_ORIENTATION = 0x1, DM_PAPERSIZE = 0x2, DM_PAPERLENGTH = 0x4,
                                   DM_PAPERWIDTH = 0x8, DM_COPIES = 0x100, DM_DEFAULTSOURCE = 0x200,
                                   DM_PRINTQUALITY = 0x400, DM_COLOR = 0x800, DM_DUPLEX = 0x1000,
                                   DM_YRESOLUTION = 0x2000, DM_COLLATE = 0x8000, DM_FORMNAME = 0x10000,
                                   DM_ICMMETHOD = 0x2000000, DM_ICMINTENT = 0x4000000;
    /// The largest serialised settings tree.
    static constexpr std::size_t streamBlockSize = 4096;

    /// Moves a resolution group (249) standing at the top of a settings tree
    /// into its document part (362), where a sheet changes it and a job
    /// reads it; one the document part holds already wins and the other is
    /// dropped (two would hide one another from a look-up by key). Trees
    /// without a document part are left alone.
    static void keepResolutionInDocumentPart(GAttributeComposite& tree);

    explicit GDriverDevMode(GDriverInstance* instance);
    GDriverDevMode(const GDriverDevMode& other) = default;
    ~GDriverDevMode() override;

    // ---- Operations, in slot order ------------------------------------------------
    virtual std::int32_t bind(GDriverInstance* instance);
    virtual std::int32_t copyTo(DEVMODEW* out);
    virtual std::int32_t copyFrom(const DEVMODEW* in);
    virtual void assign(const GDriverDevMode& other);
    virtual std::int32_t storeSettings(GAttributeComposite* settings);
    virtual std::int32_t writePublicFields(GAttributeComposite* settings, std::uint8_t* devMode);
    virtual std::int32_t readPublicFields(const std::uint8_t* devMode, GAttributeComposite* settings);
    virtual RWWString deviceName() const;
    virtual RWWString modelName() const;
    std::int32_t kindFlag() const override = 0;
    virtual void setPrintQuality(std::int16_t value);
    virtual void setPrintQualityCode(std::int16_t value);
    virtual DEVMODEW* devMode();
    /// The settings tree of the private data (the caller owns it), or null.
    virtual GAttributeComposite* restoreSettings();
    virtual std::size_t totalSize() const { return devmode::totalSize; }
    virtual std::size_t publicSize() const { return devmode::publicSize; }
    virtual std::size_t privateHeaderSize() const { return devmode::headerSize; }
    virtual std::size_t privateDataSize() const { return devmode::dataPartSize; }
    /// Forwards to totalSize (1,172); never the dmDriverExtra value.
    virtual std::size_t driverExtraSize() const { return totalSize(); }
    virtual std::int32_t isAdopted() const { return adopted_; }
    virtual std::int16_t printQuality() const;
    virtual std::int16_t xResolution();
    virtual std::int32_t copyBytesOut(void* to, const void* from, std::size_t length);
    virtual std::int32_t copyBytesIn(void* to, const void* from, std::size_t length);
    /// The compressed tree's length written into `out`, 0 on any failure
    /// (nothing written then).
    virtual std::size_t serializeSettings(std::uint8_t* out, std::size_t capacity, const GObject* tree);
    /// The tree of `length` compressed bytes, or null.
    virtual GAttributeComposite* deserializeSettings(const std::uint8_t* data, std::size_t length);
    virtual std::int32_t copyPublicTo(void* out);
    virtual std::int32_t mergePublicFields(const DEVMODEW* in, std::uint32_t& total);
    virtual std::int32_t copyPublicFrom(const void* in);
    virtual void applyColorAppFlag();
    virtual void adjustCollate();
    std::uint16_t specVersion() const override = 0;
    virtual std::uint16_t driverVersion() const { return devmode::driverVersion; }
    virtual std::int32_t validate(std::int32_t unused, const DEVMODEW* in, std::int32_t checkAll, std::uint32_t& mask);
    virtual void setDefaults();
    virtual std::int32_t mergeOrientation(const GDevModeView& in, GObject* config);
    virtual std::int32_t mergePrintQuality(const GDevModeView& in, GObject* config);
    virtual std::int32_t mergePaperSize(const GDevModeView& in, GObject* config);
    virtual std::int32_t mergeDefaultSource(const GDevModeView& in, GObject* config);
    virtual std::int32_t mergeCopies(const GDevModeView& in, GObject* config);
    virtual std::int32_t mergeColorMatching(const GDevModeView& in, GObject* config);
    virtual std::int32_t mergeColor(const GDevModeView& in, GObject* config);
    virtual std::int32_t mergeDuplex(const GDevModeView& in, GObject* config);
    virtual std::int32_t mergeCollate(const GDevModeView& in, GObject* config);
    virtual std::int32_t mergeFormName(const GDevModeView& in, GObject* config);
    virtual std::int32_t resolveQuality(std::int16_t code, std::int16_t& x, std::int16_t& y, std::int16_t& index);
    virtual std::int32_t findQualityCode(std::int16_t x, std::int16_t& code);
    virtual std::int32_t checkFormName(const std::u16string& name, std::int16_t& code, std::int16_t x,
                                       std::int16_t y, std::int32_t angle);
    virtual std::int32_t reservedCheck();
    virtual std::int32_t findNamedSource(GObject* config, std::int16_t code, RWCString& name);
    virtual std::int32_t findSourceByName(GObject* config, const RWCString& name, std::int16_t& code);

    // ---- Own buffer fields -----------------------------------------------------------
    std::int16_t field16(std::size_t offset) const;
    void setField16(std::size_t offset, std::int16_t value);
    std::uint32_t field32(std::size_t offset) const;
    void setField32(std::size_t offset, std::uint32_t value);
    std::uint32_t fields() const { return field32(GDevModeView::offFields); }
    void setFields(std::uint32_t bits) { setField32(GDevModeView::offFields, bits); }
    void setBits(std::uint32_t bits, bool on);
    std::u16string name(std::size_t offset) const;
    /// Copies at most 31 characters and a NUL.
    void setName(std::size_t offset, const std::u16string& name);
    devmode::PrivateArea& privateArea();
    const devmode::PrivateArea& privateArea() const;
    GDevModeView view() const { return GDevModeView(buffer(), bufferSize()); }

    /// The printer configuration (the model peripheral's), or null.
    GObject* configuration() const;

protected:
    /// The ICM and colour fields of the defaults, shared with readback.
    std::int32_t paperTest(std::int32_t angle, std::int16_t x, std::uint16_t code, GObject* config);
    std::int32_t sourceTest(std::int16_t source, GObject* config);
    void refreshModelName();
};

/// The DEVMODE of the Windows NT 4.0 spooler: form names and the printer's
/// stored DEVMODE.
class GNT40DevMode : public GDriverDevMode {
public:
    /// With a printer handle the printer's stored DEVMODE is adopted when it
    /// is this driver's; otherwise the defaults are written.
    GNT40DevMode(GPrinterUI* ui, HANDLE printer);
    GNT40DevMode(const GNT40DevMode& other) = default;
    ~GNT40DevMode() override;

    std::int32_t bind(GDriverInstance* instance) override;
    std::int32_t copyTo(DEVMODEW* out) override;
    std::int32_t writePublicFields(GAttributeComposite* settings, std::uint8_t* devMode) override;
    std::int32_t readPublicFields(const std::uint8_t* devMode, GAttributeComposite* settings) override;
    std::int32_t kindFlag() const override { return 1; }
    std::uint16_t specVersion() const override { return devmode::specVersion; }
    std::int32_t mergeFormName(const GDevModeView& in, GObject* config) override;
    /// A usable spooler form of that name (findForm at the input's angle).
    std::int32_t checkFormName(const std::u16string& name, std::int16_t& code, std::int16_t x, std::int16_t y,
                               std::int32_t angle) override;

    /// Takes the printer's stored DEVMODE whole when it is this driver's
    /// and its settings read. Otherwise nothing is taken (0), and what the
    /// stored DEVMODE has of a public part is kept for storedPublicPart; a
    /// stored DEVMODE of this driver whose settings do not read is told to
    /// the stand-in as damaged.
    virtual std::int32_t adoptPrinterDevMode(HANDLE printer);
    /// 1 when `devMode` is this driver's own kind, declared whole.
    virtual std::int32_t isOwnDevMode(const DEVMODEW* devMode) const;
    virtual std::int32_t findForm(const std::u16string& name, std::int16_t& code, std::int16_t x, std::int16_t y,
                                  std::int32_t angle, std::int32_t checkLimits);
    virtual std::int32_t findFormPaperCode(const std::u16string& name, std::int16_t& code, std::int32_t checkLimits);

    /// The public part of a printer's stored DEVMODE that was not adopted
    /// (dmDriverExtra 0), to merge over the defaults as a caller's DEVMODE
    /// is merged; null when there was none.
    const DEVMODEW* storedPublicPart() const noexcept;

private:
    /// Keeps what `stored` (the spooler's, `dmSize + dmDriverExtra` bytes)
    /// has of a public part.
    void keepPublicPart(const DEVMODEW* stored);

    GPrinterUI* ui_;
    std::vector<std::uint8_t> storedPublic_;
};
