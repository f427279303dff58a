#pragma once
// The booklet page filter: sheets printed on both sides with two pages per
// side which, folded in the middle and stacked, give the pages in reading
// order. When the document start's state asks for a booklet (279 non-zero;
// its value is the binding, 2 mirrors each side), the filter spools every
// page, pads the document with blank pages to a multiple of 4, puts the
// pages into sheet order (288 = 1: inner sheet first, else outer sheet
// first) and at document end plays the whole document through a private
// N-up filter set to two pages per sheet, on the booklet's sheet medium
// (281), two-sided. The result replaces the document end (or the first
// half of a manual-duplex job, after which the document end passes).
//
// Stored form (after the GPeripheral part): u32 version (1).

#include "GClassRegistration.h"
#include "GCountedPtr.h"
#include "GSpoolingFilter.h"

#include <cstdint>
#include <memory>
#include <vector>

class GNupFilter;
class GState;

class GBookletFilter : public GSpoolingFilter {
    GOBJECT_DECLARE(GBookletFilter)
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0 (or the given key); nothing spooled.
    GBookletFilter();
    explicit GBookletFilter(const std::uint32_t& key);
    /// The peripheral part copied; the rest starts empty.
    GBookletFilter(const GBookletFilter& other);
    /// Deletes the private N-up filter and the document state copy.
    ~GBookletFilter() override;

    /// The GPeripheral part's + 4.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM

    /// GPeripheral::reset, then the private N-up filter goes.
    void reset() override;
    /// The private N-up filter's scale for the rewritten document state
    /// (the request kind becomes 3); (0, 0) for kind 3 or before a document.
    GScaleFactors pageScale(GAttributeComposite* documentSettings, GAttributeComposite* pageState,
                            std::uint32_t pageNumber, std::uint32_t* word) override;
    /// 62 from a document start with a positive binding on, else 0.
    std::uint32_t effectFlags() const override;
    /// With booklet printing on: the two-sided value the private two-up
    /// pass leaves on the sheets (2, turned with the sheet).
    std::optional<std::int16_t> sheetDuplex(GAttributeComposite* documentSettings, GRenderSession* session,
                                           std::optional<std::int16_t> duplex) override;

    std::int16_t visitDocumentStart(GDocumentStart* command) override;
    std::int16_t visitDocumentEnd(GDocumentEnd* command) override;
    std::int16_t visitManualDuplexFirstHalf(GManualDuplexFirstHalf* command) override;
    std::int16_t visitPageStart(GPageStart* command) override;
    std::int16_t visitPageEnd(GPageEnd* command) override;
    std::int16_t visitJobAbort(GJobAbort* command) override;

    /// The private N-up filter, made on first use.
    GNupFilter* nupFilter();

    /// The page numbers (from 1) of `n` pages, n a multiple of 4, in sheet
    /// order: inner sheet first for variant 1, else outer sheet first;
    /// binding 2 mirrors every side.
    static std::vector<std::uint32_t> sheetOrder(std::uint32_t n, std::int16_t variant, std::int16_t binding);

protected:
    bool passesUnvisited(GCommandRef& command, GCommandRef& result) override;

private:
    std::int16_t emit(GCommand* end);
    /// The document settings of a booklet: two pages a sheet, two-sided,
    /// on the booklet's sheet medium.
    static void bookletSettings(GObject& state);

    GCountedPtr firstPageState_;
    std::int32_t afterFirstHalf_ = 0;
    std::int16_t binding_ = 0;
    std::int16_t orderVariant_ = 0;
    std::unique_ptr<GNupFilter> nupFilter_;
    std::unique_ptr<GState> documentState_;
    std::uint32_t effect_ = 0;
};
