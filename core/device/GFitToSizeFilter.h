#pragma once
// The page filter that prints every page of a job on one chosen target
// medium. At the document start it reads fit-to-size (key 270 = 1), the
// target medium (key 273) and the fit mode (key 271: non-zero scales the
// page's printable area into the target's, 0 only centres the page), and
// puts the target medium in the document state. Each page start whose
// medium differs from the target gets the target medium, turned to the
// page's orientation (key 265), and a transform that places the page on
// it; every later command's transform is composed with that transform.
//
// A page without a medium, or one whose printable width or height is 0
// when scaling, is left as it is (no transform can be computed for it).
// States shared with other holders are copied before they change.
//
// Stored form: the peripheral's, u32 version (1), then the target medium
// as one polymorphic record. A restore resets the transform and the source
// medium; a version word other than 1 stops after the peripheral part.

#include "GClassRegistration.h"
#include "GMedia.h"
#include "GPeripheral.h"
#include "GTransformAttribute.h"

#include <cstdint>

class GRenderSession;

class GFitToSizeFilter : public GPeripheral {
    GOBJECT_DECLARE(GFitToSizeFilter)
public:
    static constexpr std::uint32_t version() noexcept { return 1; }
    /// effectFlags while pages are scaled to fit.
    static constexpr std::uint32_t scalingEffect = 10;

    /// The peripheral's default part; identity transform, default media.
    GFitToSizeFilter();
    /// The peripheral's full part with add-on list key 0, proxy kind 6 and
    /// proxy mode 2. Adopts the state and configuration.
    GFitToSizeFilter(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                     const std::uint32_t& key);
    /// The peripheral part and every field.
    GFitToSizeFilter(const GFitToSizeFilter& other) = default;
    GFitToSizeFilter& operator=(const GFitToSizeFilter& other) = default;
    ~GFitToSizeFilter() override;

    // ---- Collectable protocol ------------------------------------------------

    /// The peripheral's + 4 + the target medium's record size.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM

    // ---- Peripheral --------------------------------------------------------------

    /// Document start: startDocument; page start: fitPage; anything else:
    /// composeCommand. The command itself comes out.
    GCommandRef dispatch(GCommandRef& command) override;
    void mergeState(GAttribute* state) override;
    void applyStateChanges(const std::uint32_t& key) override;
    int canReportPageScale() const override;
    /// (0, 0) for request kind 3 (the word `word` points at); the fit scale
    /// of a page whose medium differs from the target of `documentSettings`;
    /// else (1.0, 1.0).
    GScaleFactors pageScale(GAttributeComposite* documentSettings, GAttributeComposite* pageState,
                            std::uint32_t pageNumber, std::uint32_t* word) override;
    /// 10 while scaling to fit, else 0.
    std::uint32_t effectFlags() const override;

    // ---- Own operations ----------------------------------------------------------

    /// Reads the settings of a document start and activates or deactivates
    /// the filter.
    void startDocument(GCommand* command);
    /// Gives a page start the target medium and the fit transform.
    void fitPage(GCommand* command);
    /// Composes the filter's transform into the command's transform.
    void composeCommand(GCommand* command);
    /// The transform that maps a page laid out for `source` onto `target`.
    /// When scaling to fit and `source` has no printable width or height,
    /// `ok` (when given) is set false and the identity comes back.
    GTransformAttribute computeTransform(const GMedia& target, const GMedia& source,
                                         bool* ok = nullptr) const;
    /// (x, y) becomes (y, x).
    static GPoint swapPoint(const GPoint& point) noexcept { return GPoint(point.y(), point.x()); }

    const GTransformAttribute& transform() const noexcept { return transform_; }
    const GMedia& sourceMedium() const noexcept { return sourceMedium_; }
    const GMedia& targetMedium() const noexcept { return targetMedium_; }
    std::int32_t scaleToFit() const noexcept { return scaleToFit_; }
    void setScaleToFit(std::int32_t on) noexcept { scaleToFit_ = on; }
    GRenderSession* session() const noexcept { return session_; }

protected:
    void clearEmbeddedSerials() override;

private:
    GTransformAttribute transform_;
    GMedia sourceMedium_;
    GMedia targetMedium_;
    std::int32_t scaleToFit_ = 0;
    GRenderSession* session_ = nullptr;
};
