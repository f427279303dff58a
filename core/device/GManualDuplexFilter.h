#pragma once
// The manual duplex page filter: prints a two-sided document on a printer
// that cannot turn the paper. When the document asks for two-sided
// printing (253 non-zero), the printer has no duplex unit (configuration
// 204 is 0) and manual duplex is on (configuration 245 non-zero), the
// filter spools every page, clears 253 so the printer prints one-sided,
// and emits the pages in two halves: the first half in place of the
// GManualDuplexFirstHalf the recording side sends after the last page, the
// second half in place of the GDocumentEnd. The orders of the halves
// follow from the input tray and the face on which the output bin
// delivers; first-half pages are turned by 180 degrees unless the duplex
// value is 1, and second-half pages are fed from the second-half tray.
//
// Page order types, for n pages: 0 odd pages forward, 1 odd pages
// backward, 2 even pages forward, 3 even pages backward.
//
// An odd page count gets a blank page (the first page's state as it was
// before the filter changed it) so every sheet has two sides; when it
// belongs to the second half it is fed from the second-half tray like the
// others.
//
// Stored form (after the GPeripheral part): u32 version (1), i16 feed tray.

#include "GClassRegistration.h"
#include "GCountedPtr.h"
#include "GSpoolingFilter.h"

#include <cstdint>

class GManualDuplexFilter : public GSpoolingFilter {
    GOBJECT_DECLARE(GManualDuplexFilter)
public:
    static constexpr std::uint32_t version() noexcept { return 1; }
    /// The panel message asking the user to turn the stack: put on the
    /// first-half command (when no feed tray is set), where the PJL stage
    /// writes it between the halves.
    static constexpr const char* panelText = "test";

    /// Feed tray 0 (the first page's tray), key 0.
    GManualDuplexFilter();
    /// `tray` is the tray the second half is fed from (0: the tray of the
    /// document's first page).
    GManualDuplexFilter(std::int16_t tray, const std::uint32_t& key);
    /// The peripheral part and the feed tray; nothing spooled.
    GManualDuplexFilter(const GManualDuplexFilter& other);
    ~GManualDuplexFilter() override;

    /// The GPeripheral part's + 6.
    std::uint32_t binaryStoreSize() const override;
    /// Reads the feed tray only after version word 1.
    GSTORED_FORM

    /// As the reverse-order filter's, with spooling in place of engaged.
    GCommand* process(GCommand* command) override;
    /// 4 while spooling, else 0.
    std::uint32_t effectFlags() const override;

    std::int16_t visitDocumentStart(GDocumentStart* command) override;
    std::int16_t visitDocumentEnd(GDocumentEnd* command) override;
    std::int16_t visitManualDuplexFirstHalf(GManualDuplexFirstHalf* command) override;
    std::int16_t visitPageStart(GPageStart* command) override;
    std::int16_t visitPageEnd(GPageEnd* command) override;
    std::int16_t visitJobAbort(GJobAbort* command) override;

    std::int16_t feedTray() const noexcept { return feedTray_; }
    std::int32_t firstHalfOrder() const noexcept { return firstHalfOrder_; }
    std::int32_t secondHalfOrder() const noexcept { return secondHalfOrder_; }
    std::int16_t secondHalfTray() const noexcept { return secondHalfTray_; }

protected:
    int prepareTakenPage(GPageStart* start) override;
    bool stopsAtEarlyPage() const override;

private:
    /// Counts the page and changes its state for its half.
    void preparePage(GPageStart* start);
    void chooseOrders();
    bool inSecondHalf(std::uint32_t page) const noexcept;
    /// Appends the pages of order `type` to the output composite.
    void emitHalf(std::int32_t type);

    std::int16_t feedTray_ = 0;
    GCountedPtr firstPageState_;
    std::int16_t outputBin_ = 0;
    std::int16_t secondHalfTray_ = 0;
    std::int16_t duplexValue_ = 0;
    std::int32_t mode_ = 0;
    std::int32_t firstHalfOrder_ = 0;
    std::int32_t secondHalfOrder_ = 0;
    std::int32_t spooling_ = 0;
    std::int32_t trayCapacity_ = -1;
    std::int16_t firstPageTray_ = 0;
    bool firstHalfEmitted_ = false;
};
