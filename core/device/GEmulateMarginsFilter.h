#pragma once
// The page filter that prints pages laid out for one medium on the medium
// the device really uses for that paper size: its description in the
// configuration's media list (the physical medium). Key 711 = 1 of the
// document state (mode 0) also shrinks each page so that its printable
// area fits inside the physical medium's margins, made symmetric; key
// 713 = 1 (mode 1) only swaps in the physical medium. A custom paper size
// takes the margins of the list's custom-size template (size code 17384).
//
// A page without a medium, or one without printable width or height in
// mode 0, is left as it is. States shared with other holders are copied
// before they change.
//
// Stored form: the peripheral's, then u32 version (1). A restore resets the
// mode, the transform and both media; a version word other than 1 stops
// after the peripheral part.

#include "GClassRegistration.h"
#include "GMedia.h"
#include "GPeripheral.h"
#include "GTransformAttribute.h"

#include <cstdint>

class GRenderSession;

class GEmulateMarginsFilter : public GPeripheral {
    GOBJECT_DECLARE(GEmulateMarginsFilter)
public:
    static constexpr std::uint32_t version() noexcept { return 1; }
    /// Size code of the media-list entry whose margins custom sizes take.
    static constexpr std::int16_t customTemplateSizeCode = 17384;
    /// Size codes from here on are custom sizes.
    static constexpr std::int16_t firstCustomSizeCode = 0x4000;
    static constexpr std::uint32_t effect = 42;
    /// Modes.
    enum : std::int32_t { scaleIntoMargins = 0, physicalMediumOnly = 1 };

    GEmulateMarginsFilter();
    /// The peripheral's full part with add-on list key 0, proxy kind 6 and
    /// proxy mode 2. Adopts the state and configuration.
    GEmulateMarginsFilter(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                          const std::uint32_t& key);
    /// The peripheral part and every field.
    GEmulateMarginsFilter(const GEmulateMarginsFilter& other) = default;
    GEmulateMarginsFilter& operator=(const GEmulateMarginsFilter& other) = default;
    ~GEmulateMarginsFilter() override;

    /// The peripheral's + 4.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM

    /// Document start: startDocument; page start: the page step; any other
    /// command: in mode 0 the filter's transform is composed into the
    /// command's, in mode 1 it passes untouched. The command comes out.
    GCommandRef dispatch(GCommandRef& command) override;
    void mergeState(GAttribute* state) override;
    void applyStateChanges(const std::uint32_t& key) override;
    int canReportPageScale() const override;
    /// (0, 0) for request kind 3; with key 711 = 1 in `documentSettings`, the
    /// scale computeTransform gives the page state's medium; else (1.0, 1.0).
    GScaleFactors pageScale(GAttributeComposite* documentSettings, GAttributeComposite* pageState,
                            std::uint32_t pageNumber, std::uint32_t* word) override;
    /// 42.
    std::uint32_t effectFlags() const override;

    void startDocument(GCommand* command);
    void emulatePage(GCommand* pageStart);
    /// Updates the source medium, the physical medium and (mode 0) the
    /// transform for a page medium; nothing when `medium` is the source
    /// medium already. False when the transform cannot be computed (no
    /// printable width or height); the physical medium is then `medium`.
    bool computeTransform(const GMedia& medium);

    std::int32_t mode() const noexcept { return mode_; }
    const GTransformAttribute& transform() const noexcept { return transform_; }
    const GMedia& sourceMedium() const noexcept { return sourceMedium_; }
    const GMedia& physicalMedium() const noexcept { return physicalMedium_; }
    std::int32_t symmetricMargins() const noexcept { return symmetricMargins_; }
    GRenderSession* session() const noexcept { return session_; }
    void setSession(GRenderSession* session) noexcept { session_ = session; }

protected:
    void clearEmbeddedSerials() override;

private:
    /// The device's own description of `medium`, owned by the caller, or null.
    GMedia* findPhysicalMedium(const GMedia& medium) const;
    void resetJob();

    std::int32_t mode_ = scaleIntoMargins;
    GTransformAttribute transform_;
    GMedia sourceMedium_;
    GMedia physicalMedium_;
    std::int32_t symmetricMargins_ = 0;
    GRenderSession* session_ = nullptr;
    // The last computation found no printable area to scale.
    bool unusable_ = false;
};
