#pragma once
// The reverse-order page filter. When the document start's state asks for
// reverse page order (710 = 1), the filter swallows the document start,
// every page and everything drawn on it, spools each page to a temporary
// page file with its font state (GSpoolContext), and at document end emits
// one composite holding the document start, the pages from the last to the
// first, and the document end. Its own pages in it are marked for one
// playing, so the chain plays that composite one page at a time through the
// peripherals after the filter (see GPeripheralComposite). Otherwise the
// filter stays out of the chain for the document.
//
// A manual-duplex first half (GManualDuplexFirstHalf) ends the first
// composite the same way, with the first-half command in place of the
// document end; the pages spooled after it go out reversed with the
// document end, which passes alone when no page followed.
//
// A whole document arriving as one GCommandComposite (from an earlier
// filter) before the filter engaged is taken apart and reversed the same
// way. A job abort discards every spooled page.
//
// Stored form (after the GPeripheral part): u32 version (1); no settings.

#include "GClassRegistration.h"
#include "GSpoolingFilter.h"

#include <cstdint>

class GReverseFilter : public GSpoolingFilter {
    GOBJECT_DECLARE(GReverseFilter)
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0 (or the given key); nothing spooled, not engaged.
    GReverseFilter();
    explicit GReverseFilter(const std::uint32_t& key);
    /// The peripheral part copied; nothing spooled, not engaged.
    GReverseFilter(const GReverseFilter& other);
    /// Releases every listed page.
    ~GReverseFilter() override;

    /// The GPeripheral part's + 4.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM

    /// Null or inactive: unchanged. Not yet engaged and a plain
    /// GCommandComposite: taken apart. Otherwise GNoCommand and
    /// GErrorCommand pass, composites are walked, other commands dispatched.
    GCommand* process(GCommand* command) override;
    /// 4 once the filter has engaged in a document (also after it ended).
    std::uint32_t effectFlags() const override;

    std::int16_t visitDocumentStart(GDocumentStart* command) override;
    std::int16_t visitDocumentEnd(GDocumentEnd* command) override;
    std::int16_t visitManualDuplexFirstHalf(GManualDuplexFirstHalf* command) override;
    std::int16_t visitPageStart(GPageStart* command) override;
    std::int16_t visitPageEnd(GPageEnd* command) override;
    std::int16_t visitJobAbort(GJobAbort* command) override;

protected:
    bool passesUnvisited(GCommandRef& command, GCommandRef& result) override;

private:
    /// Appends the listed pages, last first, and `end` to the output
    /// composite and drops the list.
    void emitReversed(GCommand* end);

    std::int32_t engaged_ = 0;
    std::int32_t afterFirstHalf_ = 0;
};
