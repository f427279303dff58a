#pragma once
// The colour-treatment filter: gives every drawing command a halftone and a
// colour map chosen by the kind of object it draws (text, vector graphics,
// raster images), from the job's colour-treatment settings (the
// GTintavoAttribute under key 295 of the document state). A command whose
// graphic state already carries a halftone or a colour map keeps it. The
// filter works for printers of colour capability 0 and 1 only; on others
// it is inactive. Missing settings give the value -1.
//
// Stored form: the peripheral's, u32 version (3), then the enabled flag as
// an i16. A restore with another version word reads no flag.

#include "GClassRegistration.h"
#include "GCountedPtr.h"
#include "GPeripheral.h"

#include <cstdint>

class GRenderSession;

class GTintavoFilter : public GPeripheral {
    GOBJECT_DECLARE(GTintavoFilter)
public:
    static constexpr std::uint32_t version() noexcept { return 3; }
    /// Object kinds of drawing commands.
    enum class ObjectKind : std::uint8_t { none, text, graphics, raster };

    /// The peripheral's default part; no session, disabled.
    GTintavoFilter();
    /// The peripheral's full part with add-on list key 0, proxy kind 6 and
    /// proxy mode 2, and the enabled flag. Adopts the state and configuration.
    GTintavoFilter(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                   const std::uint32_t& key, const std::int32_t& enabled);
    /// The peripheral part; the filter's own fields as the default constructor.
    GTintavoFilter(const GTintavoFilter& other);
    GTintavoFilter& operator=(const GTintavoFilter&) = delete;
    ~GTintavoFilter() override;

    /// The peripheral's + 6.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM

    /// Document start and end (and the manual-duplex first half and job
    /// abort) go to the visits below; a non-zero answer becomes a
    /// GErrorCommand. Drawing commands get the halftone and colour map of
    /// their kind while the filter is enabled. Anything else passes.
    GCommandRef dispatch(GCommandRef& command) override;
    void mergeState(GAttribute* state) override;
    void applyStateChanges(const std::uint32_t& key) override;
    /// No effect flags; page scale as the peripheral's.
    std::uint32_t effectFlags() const override;

    /// Reads the settings of a job; deactivates the filter when it is not
    /// enabled. 0.
    std::int16_t visitDocumentStart(GDocumentStart* command) override;
    /// clearSettings; 0.
    std::int16_t visitDocumentEnd(GDocumentEnd* command) override;
    std::int16_t visitManualDuplexFirstHalf(GManualDuplexFirstHalf* command) override;
    std::int16_t visitJobAbort(GJobAbort* command) override;

    /// Reads the six values from `documentState` once per job, when the
    /// printer's colour capability is 0 or 1. 0.
    virtual std::int32_t readSettings(GObject* documentState);
    /// The next document start reads the settings again. 0.
    virtual std::int32_t clearSettings();

    /// The object kind of a command class.
    static ObjectKind kindOf(RWClassID id) noexcept;

    GRenderSession* session() const noexcept { return session_; }
    std::int32_t enabled() const noexcept { return enabled_; }
    std::int32_t settingsRead() const noexcept { return settingsRead_; }
    std::int32_t textHalftone() const noexcept { return textHalftone_; }
    std::int32_t graphicsHalftone() const noexcept { return graphicsHalftone_; }
    std::int32_t rasterHalftone() const noexcept { return rasterHalftone_; }
    std::int32_t textColorMap() const noexcept { return textColorMap_; }
    std::int32_t graphicsColorMap() const noexcept { return graphicsColorMap_; }
    std::int32_t rasterColorMap() const noexcept { return rasterColorMap_; }

private:
    void addAttributes(GCommand* command, ObjectKind kind);
    /// The attribute of this class and value last handed out, or a new one
    /// when the value differs: commands share it, as they share the
    /// attributes they are drawn with, and their stored states stay alike.
    GObject* sharedSetting(GCountedPtr& kept, RWClassID id, std::int32_t value);

    GRenderSession* session_ = nullptr;
    std::int32_t enabled_ = 0;
    std::int32_t settingsRead_ = 0;
    std::int32_t textHalftone_ = -1;
    std::int32_t graphicsHalftone_ = -1;
    std::int32_t rasterHalftone_ = -1;
    std::int32_t textColorMap_ = -1;
    std::int32_t graphicsColorMap_ = -1;
    std::int32_t rasterColorMap_ = -1;
    GCountedPtr halftone_;
    GCountedPtr colorMap_;
};
