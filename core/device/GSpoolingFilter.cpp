/*
 * Holds back the pages of a document and lets them out later as one output composite. Commands
 * enter through processSpooled, which sends single commands to dispatch, walks composites and
 * gives a whole document in a plain composite to takeApart. Both ways fill the page list of the
 * spool context; emitPage and closeOutput then fill the output composite, which dispatch puts in
 * place of the document end. When a page file fails, the filter deactivates and processSpooled
 * passes later commands unchanged.
 */
#include "GSpoolingFilter.h"

#include "GClassIds.h"
#include "GCommandComposite.h"
#include "GCommandCompositeOnDisk.h"
#include "GErrorCommand.h"
#include "GNoCommand.h"
#include "GObjectIterator.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "PageFilterSupport.h"

#include <memory>

GSpoolingFilter::GSpoolingFilter(const std::uint32_t& key, const char16_t* pageExtension,
                                 const char16_t* fontExtension)
    : GPeripheral(key), spool_(pageExtension, fontExtension)
{
}

GSpoolingFilter::GSpoolingFilter(const GSpoolingFilter& other)
    : GPeripheral(other), spool_(other.spool_.pageExtension().data(), other.spool_.fontExtension().data())
{
}

GSpoolingFilter::~GSpoolingFilter() = default;

void GSpoolingFilter::mergeState(GAttribute*) {}

void GSpoolingFilter::applyStateChanges(const std::uint32_t&) {}

int GSpoolingFilter::canReportPageScale() const
{
    return 1;
}

GScaleFactors GSpoolingFilter::pageScale(GAttributeComposite*, GAttributeComposite*, std::uint32_t,
                                         std::uint32_t*)
{
    return GScaleFactors(1.0f, 1.0f);
}

int GSpoolingFilter::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    return other && other->isA() == isA() && GPeripheral::equalTo(other) ? 1 : 0;
}

bool GSpoolingFilter::isRecorded(const GCommand* command)
{
    if (!command)
        return false;
    // Page data of every kind stays with its page; only the brackets of
    // documents and pages and the job's control commands visit the filter.
    switch (command->isA()) {
    case GClassId::GJobAbort:
    case GClassId::GErrorCommand:
    case GClassId::GNoCommand:
        return false;
    default:
        break;
    }
    // Tested by kind, not by exact class as above, so classes derived from the document and page
    // commands visit the filter too.
    return !command->isKindOf(GClassId::GDocumentCommand) && !command->isKindOf(GClassId::GPageCommand);
}

bool GSpoolingFilter::passesUnvisited(GCommandRef&, GCommandRef&)
{
    return false;
}

int GSpoolingFilter::prepareTakenPage(GPageStart*)
{
    return 0;
}

bool GSpoolingFilter::stopsAtEarlyPage() const
{
    return false;
}

GCommandRef GSpoolingFilter::dispatch(GCommandRef& command)
{
    GCommand* played = command.get();
    if (!played)
        return command;
    if (isRecorded(played)) {
        // With no page open a recorded command is not kept anywhere; while the filter is active it
        // still becomes a GNoCommand below.
        if (spool_.isRecording() && !spool_.record(played)) {
            deactivate();
            return GCommandRef(new GErrorCommand(GSpoolContext::spoolError, played, 0));
        }
    } else {
        GCommandRef passed;
        if (passesUnvisited(command, passed))
            return passed;
        GCommandRef visited = pagefilter::visitOrError(*this, command);
        if (visited.get() != played)
            return visited;
    }
    // Asked only after the visit, because the visit itself may deactivate the filter, and then the
    // command must go on as it is.
    if (!isActive())
        return command;
    const RWClassID id = played->isA();
    // takeOutput empties the context, so a second end command finds no output and becomes a
    // GNoCommand.
    if ((id == GClassId::GDocumentEnd || id == GClassId::GManualDuplexFirstHalf) && spool_.output())
        return spool_.takeOutput();
    return GCommandRef(new GNoCommand(0u));
}

GCommand* GSpoolingFilter::processSpooled(GCommand* command, const int& holdingFlag)
{
    if (!command || !isActive())
        return command;
    GCommandRef current(command);
    const RWClassID id = command->isA();
    // The class must match exactly: a GCommandCompositeOnDisk is not taken apart here but walked
    // by processComposite.
    if (holdingFlag == 0 && id == GClassId::GCommandComposite) {
        current = takeApart(current, holdingFlag);
    } else if (id == GClassId::GNoCommand || id == GClassId::GErrorCommand) {
        // passes as it is
    } else if (command->isComposite()) {
        current = processComposite(current);
    } else {
        current = dispatch(current);
    }
    // The pointer is read before the reference is emptied; current then has no hold on the command
    // when it goes out of scope.
    GCommand* result = current.get();
    (void)current.exchange(nullptr);
    return result;
}

std::int16_t GSpoolingFilter::spoolPageStart(GPageStart* start, std::uint32_t number)
{
    // On failure startPage has already discarded every page, so nothing is held back any more.
    const std::int16_t result = spool_.startPage(start, number);
    if (result != 0)
        deactivate();
    return result;
}

std::int16_t GSpoolingFilter::spoolPageEnd(GPageEnd* end)
{
    // Counted before endPage, because the count tells the two failures apart. With 3 pages listed,
    // a failed font-state save leaves 4 and the filter stays active; a failed page file leaves 0
    // and deactivates it.
    const std::size_t listed = spool_.pages().size();
    const bool recording = spool_.isRecording();
    const std::int16_t result = spool_.endPage(end);
    // A page file that failed took every page with it.
    if (result != 0 && recording && spool_.pages().size() <= listed)
        deactivate();
    return result;
}

void GSpoolingFilter::discardPages()
{
    spool_.discard();
    deactivate();
}

void GSpoolingFilter::emitPage(const GCommandRef& page)
{
    if (GCommandComposite* out = spool_.output())
        out->append(page.get());
}

void GSpoolingFilter::closeOutput(GCommand* end)
{
    if (GCommandComposite* out = spool_.output())
        out->append(end);
    // The output composite stays in the context, where dispatch picks it up; only the session and
    // the page list are let go.
    spool_.forgetSession();
    spool_.dropPages();
}

namespace {

struct PageParts {
    bool start = false;
    bool end = false;
};

// An element on disk gives its page start as a counted object that ends with this call, so
// startOut is null for it and takeApart fetches the start again. For an element in memory startOut
// points into the element.
PageParts partsOf(GCommand* element, GPageStart** startOut)
{
    PageParts parts;
    if (element->isA() == GClassId::GCommandCompositeOnDisk) {
        GCountedPtr start = element->fetchByClassId(GClassId::GPageStart);
        parts.start = static_cast<bool>(start);
        parts.end = static_cast<bool>(element->fetchByClassId(GClassId::GPageEnd));
        *startOut = nullptr;
    } else {
        GObject* start = element->findByClassId(GClassId::GPageStart);
        parts.start = start != nullptr;
        parts.end = element->findByClassId(GClassId::GPageEnd) != nullptr;
        *startOut = dynamic_cast<GPageStart*>(start);
    }
    return parts;
}

} // namespace

GCommandRef GSpoolingFilter::takeApart(GCommandRef& composite, const int& engagedFlag)
{
    // Collects a page split over several elements. For start, content and end in three elements,
    // the first opens it, the second is appended, and the third completes it and lists it as one
    // page.
    GCommandRef pending;
    std::unique_ptr<GObjectIterator> it(composite->newIterator());
    while (it && isActive() && (*it)()) {
        GCommandRef element(dynamic_cast<GCommand*>(it->key()));
        if (!element)
            continue;
        const RWClassID id = element->isA();
        if (id == GClassId::GCommandComposite || id == GClassId::GCommandCompositeOnDisk) {
            // engagedFlag is a reference, so this test sees a change made while an earlier element
            // was dispatched. processComposite gets the whole composite, not just the rest.
            if (engagedFlag == 0 && stopsAtEarlyPage())
                return processComposite(composite);
            GPageStart* start = nullptr;
            const PageParts parts = partsOf(element.get(), &start);
            if (parts.start) {
                if (id == GClassId::GCommandCompositeOnDisk) {
                    // The start fetched from disk is separate from the stored one, so a change
                    // must be written back; a start in memory is changed in place.
                    GCountedPtr stored = element->fetchByClassId(GClassId::GPageStart);
                    if (auto* s = dynamic_cast<GPageStart*>(stored.get()); s && prepareTakenPage(s))
                        (void)element->replaceStoredByClassId(GClassId::GPageStart, s);
                } else if (start) {
                    (void)prepareTakenPage(start);
                }
            }
            if (parts.start && parts.end) {
                spool_.listPage(element);
            } else if (parts.start) {
                auto* started = new GCommandComposite();
                started->append(element.get());
                pending = GCommandRef(started);
            } else if (pending) {
                pending->append(element.get());
                if (parts.end) {
                    spool_.listPage(pending);
                    pending.release();
                }
            }
        } else if (id == GClassId::GDocumentStart) {
            // The result is dropped, since a single command replaces the whole composite; the loop
            // condition notices if the visit deactivated the filter.
            GCommandRef dropped = dispatch(element);
        } else if (id == GClassId::GDocumentEnd || id == GClassId::GJobAbort ||
                   id == GClassId::GManualDuplexFirstHalf) {
            // Ends the walk: elements behind this one are not looked at.
            return dispatch(element);
        }
    }
    // Reached without an end command: the listed pages stay in the context for a later one.
    if (isActive())
        return GCommandRef(new GNoCommand(0u));
    return composite;
}
