#pragma once
// The page filter that scales every page of a job by a percentage (key 269
// of the document state) around the page's own transform origin. Each page
// start comes out as [page start, GNullCommand whose graphic bundle carries
// the page's scaled transform], and every later command's transform is
// composed with the scale. 100 percent, or no percentage, leaves the filter
// inactive for the job. States shared with other holders are copied before
// they change.
//
// Stored form: the peripheral's, then u32 version (1). A restore resets the
// transform and the scale; a version word other than 1 stops after the
// peripheral part.

#include "GClassRegistration.h"
#include "GPeripheral.h"
#include "GTransformAttribute.h"

#include <cstdint>

class GScalePageFilter : public GPeripheral {
    GOBJECT_DECLARE(GScalePageFilter)
public:
    static constexpr std::uint32_t version() noexcept { return 1; }
    /// effectFlags once a job was scaled.
    static constexpr std::uint32_t scalingEffect = 10;

    /// The peripheral's default part; scale 1.0, identity transform.
    GScalePageFilter();
    /// The peripheral's full part with add-on list key 0, proxy kind 6 and
    /// proxy mode 2. Adopts the state and configuration.
    GScalePageFilter(const RWCString& name, GState* defaultState, GConfiguration* configuration,
                     const std::uint32_t& key);
    /// The peripheral part and every field.
    GScalePageFilter(const GScalePageFilter& other) = default;
    GScalePageFilter& operator=(const GScalePageFilter& other) = default;
    ~GScalePageFilter() override;

    /// The peripheral's + 4.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM

    /// Document start: startDocument (the command passes); page start: a
    /// new GCommandComposite [page start, GNullCommand with the page's
    /// transform]; anything else: composeCommand.
    GCommandRef dispatch(GCommandRef& command) override;
    void mergeState(GAttribute* state) override;
    void applyStateChanges(const std::uint32_t& key) override;
    int canReportPageScale() const override;
    /// (0, 0) for request kind 3; (p * 0.01, p * 0.01) when
    /// `documentSettings` holds the percentage p; else (1.0, 1.0).
    GScaleFactors pageScale(GAttributeComposite* documentSettings, GAttributeComposite* pageState,
                            std::uint32_t pageNumber, std::uint32_t* word) override;
    /// 10 once a job was scaled (never cleared), else 0.
    std::uint32_t effectFlags() const override;

    /// Reads the percentage and activates or deactivates the filter.
    void startDocument(GCommand* command);
    /// The composite that replaces a page start.
    GCommand* scalePage(GCommand* pageStart);
    /// Composes the command's transform with the filter's (the filter's inside).
    void composeCommand(GCommand* command);

    const GTransformAttribute& transform() const noexcept { return transform_; }
    float scale() const noexcept { return scale_; }
    std::int32_t scaling() const noexcept { return scaling_; }

protected:
    void clearEmbeddedSerials() override;

private:
    GTransformAttribute transform_;
    float scale_ = 1.0f;
    std::int32_t scaling_ = 0;
};
