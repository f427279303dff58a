#pragma once
// The page filter that adds a back cover to a job: one blank page after the
// last page, fed from a chosen paper source. Document state keys: 920 mode
// (1 the source of the job's first page, 2 the source in key 921), 253
// duplex. In a duplex job with an odd number of pages a blank page comes
// first, so that the cover begins a sheet of its own. The extra pages carry
// copies of the last page's state; the cover's copy gets the cover source
// (key 258).
//
// A job without pages gets no cover; a first page without a source (mode
// 1) leaves the cover on the last page's own source; any mode other than 1
// and 2 is off.
//
// Stored form: the peripheral's, then u32 version (1), read and ignored.
// Nothing of a job is stored.

#include "GClassRegistration.h"
#include "GCountedPtr.h"
#include "GPeripheral.h"

#include <cstdint>

class GBackCoverFilter : public GPeripheral {
    GOBJECT_DECLARE(GBackCoverFilter)
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    GBackCoverFilter();
    /// The peripheral's keyed part; no job.
    explicit GBackCoverFilter(const std::uint32_t& key);
    /// The peripheral part; no job.
    GBackCoverFilter(const GBackCoverFilter& other);
    GBackCoverFilter& operator=(const GBackCoverFilter&) = delete;
    /// Releases the last page's state.
    ~GBackCoverFilter() override;

    /// The peripheral's + 4.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM
    /// Equal class ids and equal peripheral parts.
    int equalTo(const GObject* other) const override;

    /// Document start: its accept (reaching visitDocumentStart). While
    /// active: page starts are counted and their state kept; the document
    /// end comes out as a new GCommandComposite [blank page?, cover page,
    /// document end]; a job abort lets go of the kept state.
    GCommandRef dispatch(GCommandRef& command) override;
    void mergeState(GAttribute* state) override;
    void applyStateChanges(const std::uint32_t& key) override;
    /// 1; (1.0, 1.0) for every request; no effect flags.
    int canReportPageScale() const override;
    GScaleFactors pageScale(GAttributeComposite* documentSettings, GAttributeComposite* pageState,
                            std::uint32_t pageNumber, std::uint32_t* word) override;
    std::uint32_t effectFlags() const override;
    /// Reads the mode, the cover source and duplex; activates the filter
    /// when a cover is asked for. 0.
    std::int16_t visitDocumentStart(GDocumentStart* command) override;

    std::int32_t pageCount() const noexcept { return pageCount_; }
    std::int16_t mode() const noexcept { return mode_; }
    std::int16_t coverSource() const noexcept { return coverSource_; }
    std::int16_t duplex() const noexcept { return duplex_; }
    /// The state of the last page start seen (shared), or null.
    GObject* lastPageState() const noexcept { return lastPageState_.get(); }

private:
    void pageStarted(GCommand* pageStart);
    GCommandRef coverCommands(GCommandRef& documentEnd);

    GCountedPtr lastPageState_;
    std::int32_t pageCount_ = 0;
    std::int16_t mode_ = 0;
    std::int16_t coverSource_ = 0;
    std::int16_t duplex_ = 0;
    std::int16_t recordedSizeCode_ = 0;
    bool coverSourceKnown_ = false;
};
