#pragma once
// The base of the page filters that hold back every page of a document and
// emit the pages later in another order (reverse order, booklet, manual
// duplex). It owns the spool context (GSpoolContext) and plays what the
// three share:
//
// dispatch (a command held by a counted reference):
//   1. Every command that is no document, page, abort, error or no-command
//      (drawing commands, null commands, pass-through data, downloads) is
//      recorded in the page being spooled; nothing is recorded while no
//      page is open. A page file that fails discards every spooled page,
//      deactivates the filter and gives GErrorCommand(2, command).
//   2. Any other command visits the filter; a non-zero result is returned
//      as GErrorCommand(result, command).
//   3. Then, while the filter is active, a GDocumentEnd or a
//      GManualDuplexFirstHalf is replaced by the output composite when
//      there is one, and every other command by a new GNoCommand.
//
// takeApart plays a whole document arriving as one GCommandComposite (from
// an earlier filter) element by element: whole pages and pages split over several elements
// are listed as they are, the document start is dispatched, and the
// document end, first half or job abort gives the command that replaces
// the whole composite.
//
// The filter keeps no state of the commands: mergeState and
// applyStateChanges do nothing. Two filters are equal when they are of the
// same class with equal peripheral parts (the spooled pages do not count).

#include "GPeripheral.h"
#include "GSpoolContext.h"

#include <cstdint>

class GCommandComposite;
class GPageEnd;
class GPageStart;

class GSpoolingFilter : public GPeripheral {
public:
    ~GSpoolingFilter() override;

    GCommandRef dispatch(GCommandRef& command) override;
    /// Nothing: the filter keeps no state of its own from the commands.
    void mergeState(GAttribute* state) override;
    void applyStateChanges(const std::uint32_t& key) override;
    /// 1.
    int canReportPageScale() const override;
    /// (1, 1): the pages keep their size.
    GScaleFactors pageScale(GAttributeComposite* documentSettings, GAttributeComposite* pageState,
                            std::uint32_t pageNumber, std::uint32_t* word) override;
    /// Same class id and equal GPeripheral parts.
    int equalTo(const GObject* other) const override;

    /// The spool context, for the filters and tests.
    GSpoolContext& spool() noexcept { return spool_; }
    const GSpoolContext& spool() const noexcept { return spool_; }

    /// True for the commands an open page records.
    static bool isRecorded(const GCommand* command);

protected:
    GSpoolingFilter(const std::uint32_t& key, const char16_t* pageExtension, const char16_t* fontExtension);
    /// The peripheral part copied; the spool context starts empty.
    GSpoolingFilter(const GSpoolingFilter& other);

    /// Called before a command that is not recorded visits the filter. A
    /// filter that answers true has put the command's result in `result`,
    /// and the command neither visits nor is replaced.
    virtual bool passesUnvisited(GCommandRef& command, GCommandRef& result);
    /// Called for every page start taken from an incoming composite, before
    /// the page is listed (manual duplex prepares it); 1 when it changed
    /// the page start.
    virtual int prepareTakenPage(GPageStart* start);
    /// True when a composite element met before the document start ends
    /// the taking apart (manual duplex).
    virtual bool stopsAtEarlyPage() const;

    /// The process of a filter that takes apart a whole document arriving
    /// as one composite: null or inactive, `command` unchanged; while
    /// `holdingFlag` is 0 a plain GCommandComposite is taken apart;
    /// otherwise GNoCommand and GErrorCommand pass, composites are walked
    /// and other commands dispatched.
    GCommand* processSpooled(GCommand* command, const int& holdingFlag);
    /// Plays `composite` (a plain GCommandComposite) element by element as
    /// described above; the command that takes its place.
    GCommandRef takeApart(GCommandRef& composite, const int& engagedFlag);
    /// The page start of the spool protocol for page `number`; deactivates
    /// the filter when the page file fails. 0 or 2.
    std::int16_t spoolPageStart(GPageStart* start, std::uint32_t number);
    /// The page end of the spool protocol; deactivates on a page-file
    /// failure. 0 or 2.
    std::int16_t spoolPageEnd(GPageEnd* end);
    /// Discards every spooled page and deactivates the filter.
    void discardPages();
    /// Appends `page` to the output composite.
    void emitPage(const GCommandRef& page);
    /// Appends `end` to the output composite, forgets the session and drops
    /// the listed pages: the document has gone out.
    void closeOutput(GCommand* end);

private:
    GSpoolContext spool_;
};
