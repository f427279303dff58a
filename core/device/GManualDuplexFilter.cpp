/*
 * Holds back the pages of a two-sided document and sends them on as two one-sided runs. The
 * document start decides whether the filter engages, keeps the duplex value and clears it in the
 * state. Page 1 then settles the second-half tray and both orders, which later pages rely on to
 * pick a tray or a half turn before they are spooled. The first-half command emits one run and the
 * document end the other, so the orders must be known before either arrives.
 */
#include "GManualDuplexFilter.h"

#include "GBin.h"
#include "GCommandComposite.h"
#include "GCommandCompositeOnDisk.h"
#include "GConfiguration.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GManualDuplexFirstHalf.h"
#include "GObjectIterator.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPaperHandlingDevice.h"
#include "GPaperUnit.h"
#include "GRenderSession.h"
#include "GSettingKeys.h"
#include "GState.h"
#include "GStoredFields.h"
#include "GStringAttribute.h"
#include "GValueAttribute.h"
#include "PageFilterSupport.h"
#include "RWByteOrder.h"

#include <algorithm>
#include <memory>

GOBJECT_DEFINE(GManualDuplexFilter)

namespace {

using pagefilter::valueAt;
using pagefilter::valueToChange;

// Sets the tray of a page start's state when the state names one.
void setTray(GPageStart* start, std::int16_t tray)
{
    if (GValueAttribute* value = valueToChange(start ? start->state() : nullptr, SettingKey::paperSource))
        value->setValue(tray);
}

// Gives the first page start of `page` the tray; true when one was found.
bool setPageTray(GCommand* page, std::int16_t tray)
{
    // Null also stands for an iterated member that is not a command, since the recursive call
    // below passes the result of a cast.
    if (!page)
        return false;
    if (auto* start = dynamic_cast<GPageStart*>(page)) {
        setTray(start, tray);
        return true;
    }
    // A page on disk yields a fetched page start, so the changed tray has to be stored back or it
    // would be lost. The result of storing is ignored: true means that a page start was found.
    if (page->isA() == GClassId::GCommandCompositeOnDisk) {
        GCountedPtr stored = page->fetchByClassId(GClassId::GPageStart);
        auto* start = dynamic_cast<GPageStart*>(stored.get());
        if (!start)
            return false;
        setTray(start, tray);
        (void)page->replaceStoredByClassId(GClassId::GPageStart, start);
        return true;
    }
    if (page->isA() != GClassId::GCommandComposite)
        return false;
    std::unique_ptr<GObjectIterator> it(page->newIterator());
    // Searches depth first through nested composites and stops at the first page start, so later
    // ones in the same page keep their tray.
    while (it && (*it)())
        if (setPageTray(dynamic_cast<GCommand*>(it->key()), tray))
            return true;
    return false;
}

// Walks the installed paper-handling devices of one type and calls `visit`
// with each tray or bin until it answers true.
template <typename Visit> void forEachUnit(GRenderSession* session, std::int32_t type, Visit visit)
{
    // Type 0 stands for trays and 1 for bins, as chooseOrders uses it. Without a session or a
    // device list nothing is visited, and the caller's defaults stand.
    GObject* devices = session ? session->paperHandlingDevices() : nullptr;
    if (!devices)
        return;
    std::unique_ptr<GObjectIterator> it(devices->newIterator());
    while (it && (*it)()) {
        auto* device = dynamic_cast<GPaperHandlingDevice*>(it->key());
        if (!device || !device->isInstalled() || device->type() != type)
            continue;
        std::unique_ptr<GObjectIterator> units(device->newIterator());
        // Returning here leaves both loops, so no further device is looked at once `visit` has
        // accepted a unit.
        while (units && (*units)())
            if (auto* unit = dynamic_cast<GPaperUnit*>(units->key()); unit && visit(*unit))
                return;
    }
}

} // namespace

GManualDuplexFilter::GManualDuplexFilter() : GManualDuplexFilter(0, 0u) {}

GManualDuplexFilter::GManualDuplexFilter(std::int16_t tray, const std::uint32_t& key)
    : GSpoolingFilter(key, u".dpg", u".dft"), feedTray_(tray)
{
}

// Orders, page state and the spooling flag start from their initial values, so a copy made in the
// middle of a document has spooling_ 0.
GManualDuplexFilter::GManualDuplexFilter(const GManualDuplexFilter& other)
    : GSpoolingFilter(other), feedTray_(other.feedTray_)
{
}

GManualDuplexFilter::~GManualDuplexFilter() = default;

std::uint32_t GManualDuplexFilter::binaryStoreSize() const
{
    // 4 bytes for the version word and 2 for the feed tray; this must stay in step with saveParts.
    return GPeripheral::binaryStoreSize() + 6;
}

template <typename Out> void GManualDuplexFilter::saveParts(Out& out) const
{
    GPeripheral::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, feedTray_);
}

template <typename In> void GManualDuplexFilter::restoreParts(In& in)
{
    GPeripheral::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // Read into a local first, so that a failed read leaves the present feed tray alone.
    std::int16_t tray = 0;
    if (gstored::get(in, tray))
        feedTray_ = tray;
}

GSTORED_FORM_DEFINE(GManualDuplexFilter)

GCommand* GManualDuplexFilter::process(GCommand* command)
{
    return processSpooled(command, spooling_);
}

std::uint32_t GManualDuplexFilter::effectFlags() const
{
    return spooling_ != 0 ? 4u : 0u;
}

bool GManualDuplexFilter::stopsAtEarlyPage() const
{
    return true;
}

// A taken page goes through the same preparation as one arriving at visitPageStart, so it is
// counted and given its half in the same way. The page lock is not taken here.
int GManualDuplexFilter::prepareTakenPage(GPageStart* start)
{
    preparePage(start);
    return 1;
}

std::int16_t GManualDuplexFilter::visitDocumentStart(GDocumentStart* command)
{
    GObject* state = command ? command->state() : nullptr;
    if (!state)
        return 0;
    GRenderSession* session = command->session();
    GConfiguration* configuration = session ? session->configuration() : nullptr;
    const GValueAttribute* unit = valueAt(configuration, SettingKey::duplexUnit);
    const GValueAttribute* mode = valueAt(configuration, SettingKey::manualDuplex);
    // A missing entry counts as a duplex unit being present, and a missing manual duplex entry
    // counts as off, so an incomplete configuration leaves the filter inactive.
    const std::int32_t hasDuplexUnit = unit ? unit->value() : 1;
    mode_ = mode ? mode->value() : 0;
    GValueAttribute* duplex = valueToChange(state, SettingKey::duplex);
    if (hasDuplexUnit != 0 || mode_ == 0 || !duplex || duplex->value() == 0) {
        deactivate();
        return 0;
    }
    // Kept before it is cleared, because preparePage still needs to know whether it was 1 when it
    // decides about turning first-half pages.
    duplexValue_ = duplex->value();
    duplex->setValue(0);
    activate();
    spooling_ = 1;
    firstHalfEmitted_ = false;
    firstPageState_ = GCountedPtr();
    // -1 means that no matching tray has been found; only a capacity of exactly 1 changes how the
    // second half is fed.
    trayCapacity_ = -1;
    spool().startDocument(command);
    if (const GValueAttribute* bin = valueAt(state, SettingKey::outputBin))
        outputBin_ = bin->value();
    return 0;
}

bool GManualDuplexFilter::inSecondHalf(std::uint32_t page) const noexcept
{
    // Bit 1 of an order is 0 for odd pages and 1 for even ones. With order 3, page 2 compares 1
    // with 0 and is in the second half, while page 1 compares 1 with 1 and is not.
    return static_cast<std::uint32_t>(secondHalfOrder_ >> 1) != (page & 1u);
}

// Derives both orders from the tray and the bin found by id, so secondHalfTray_, outputBin_ and
// mode_ must be set before the call. A tray that is not found leaves trayFace 0, and a bin that is
// not found leaves binFace 0.
void GManualDuplexFilter::chooseOrders()
{
    GRenderSession* session = spool().session();
    std::int32_t trayFace = 0;
    forEachUnit(session, 0, [&](GPaperUnit& tray) {
        if (tray.id() != secondHalfTray_)
            return false;
        trayFace = 1;
        trayCapacity_ = tray.capacity();
        return true;
    });
    std::int32_t binFace = 0;
    forEachUnit(session, 1, [&](GPaperUnit& unit) {
        auto* bin = dynamic_cast<GBin*>(&unit);
        if (!bin || bin->id() != outputBin_)
            return false;
        binFace = bin->faceCode() == 1 ? 1 : 2;
        return true;
    });
    // Mode 3 adopts the bin's face, which makes the next test true and so gives the odd pages to
    // the second half.
    if (mode_ == 3)
        mode_ = binFace;
    if (mode_ == binFace)
        secondHalfOrder_ = binFace == 1 ? 1 : 0;
    else
        secondHalfOrder_ = binFace == 1 ? 2 : 3;
    // XOR with 2 swaps odd and even but keeps the direction; XOR with 3 swaps both. For mode 1,
    // binFace 2 and trayFace 1, the second half is 3 and the first is 3 ^ 3 = 0: four pages come
    // out as 1, 3 and then 4, 2.
    firstHalfOrder_ = trayFace == binFace ? (secondHalfOrder_ ^ 2) : (secondHalfOrder_ ^ 3);
}

void GManualDuplexFilter::preparePage(GPageStart* start)
{
    // Counting advances the page number, so this method must run once for each page.
    const std::uint32_t page = spool().countPage();
    GObject* state = start ? start->state() : nullptr;
    if (page == 1) {
        // Copied before the tray or orientation is touched, since the blank page that may be added
        // later starts from this state.
        firstPageState_ = GCountedPtr(state ? state->deepCopy() : nullptr);
        if (const GValueAttribute* tray = valueAt(firstPageState_.get(), SettingKey::paperSource))
            firstPageTray_ = tray->value();
        // The tray has to be chosen before chooseOrders, which looks it up by id among the
        // installed trays.
        secondHalfTray_ = feedTray_ != 0 ? feedTray_ : firstPageTray_;
        chooseOrders();
    }
    if (inSecondHalf(page)) {
        setTray(start, secondHalfTray_);
    } else if (duplexValue_ != 1) {
        // Adds a half turn within 0 to 359: 0 and 180 change places, as do 90 and 270. Other
        // values stay as they are.
        if (GValueAttribute* orientation = valueToChange(state, SettingKey::orientation)) {
            switch (orientation->value()) {
            case 0:
                orientation->setValue(180);
                break;
            case 90:
                orientation->setValue(270);
                break;
            case 180:
                orientation->setValue(0);
                break;
            case 270:
                orientation->setValue(90);
                break;
            default:
                break;
            }
        }
    }
}

std::int16_t GManualDuplexFilter::visitPageStart(GPageStart* command)
{
    // Held over counting and spooling, so that the count passed to spoolPageStart is still the
    // number preparePage has just handled.
    spool().pageLock().take();
    preparePage(command);
    const std::int16_t result = spoolPageStart(command, spool().pageCount());
    spool().pageLock().release();
    return result;
}

std::int16_t GManualDuplexFilter::visitPageEnd(GPageEnd* command)
{
    spool().pageLock().take();
    return spoolPageEnd(command);
}

void GManualDuplexFilter::emitHalf(std::int32_t type)
{
    const auto& pages = spool().pages();
    const std::uint32_t n = rwbytes::clampTo<std::uint32_t>(pages.size());
    // Bit 1 of `type` picks the parity and bit 0 the direction. For six pages, type 3 collects 2,
    // 4, 6 and reverses them to 6, 4, 2.
    const std::uint32_t parity = type >> 1 ? 0u : 1u; // page numbers mod 2
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t page = 1; page <= n; ++page)
        if ((page & 1u) == parity)
            numbers.push_back(page);
    if (type & 1)
        std::reverse(numbers.begin(), numbers.end());
    bool first = true;
    for (std::uint32_t page : numbers) {
        const GCommandRef& listed = pages[page - 1];
        // Pages were given the second-half tray when they were spooled, so the ones after the
        // first must be rewritten here. With order 3 and four pages, page 4 is fed from the
        // single-sheet tray and page 2 from the first page's tray.
        if (trayCapacity_ == 1 && type == secondHalfOrder_) {
            // A single-sheet feed tray serves the first sheet only.
            if (!first)
                secondHalfTray_ = firstPageTray_;
            (void)setPageTray(listed.get(), secondHalfTray_);
        }
        first = false;
        emitPage(listed);
    }
}

std::int16_t GManualDuplexFilter::visitManualDuplexFirstHalf(GManualDuplexFirstHalf* command)
{
    if (!spool().output())
        spool().newOutput();
    // The listed pages decide: a page that never ended is not among them.
    const auto listed = rwbytes::clampTo<std::uint32_t>(spool().pages().size());
    // Five listed pages get a blank sixth. It must be listed before emitHalf runs, or the half it
    // belongs to would lack it. Without a kept first-page state no blank is added.
    if (listed % 2 == 1 && firstPageState_) {
        const std::uint32_t page = listed + 1;
        spool().setPageCount(page);
        GPageStart* start = spool().listBlankPage(firstPageState_.get());
        // The blank's state predates the tray change made to page 1, so it needs the second-half
        // tray set explicitly.
        if (inSecondHalf(page))
            setTray(start, secondHalfTray_);
    }
    firstPageState_ = GCountedPtr();
    emitHalf(firstHalfOrder_);
    if (feedTray_ == 0 && command) {
        // The user turns the stack when the first half is out: the printer
        // shows the message there (the PJL stage reads it off this command).
        if (!command->state())
            command->setState(new GState(SettingKey::documentState));
        if (GObject* state = command->state()) {
            state->append(new GValueAttribute(1, SettingKey::panelWait));
            state->append(new GStringAttribute(panelText, SettingKey::panelText));
        }
    }
    // Appended after the pages, so that the command, with its panel message if it has one, comes
    // behind the first half.
    spool().output()->append(command);
    spool().forgetSession();
    // Tells visitDocumentEnd that only the second half is left to emit.
    firstHalfEmitted_ = true;
    return 0;
}

std::int16_t GManualDuplexFilter::visitDocumentEnd(GDocumentEnd* command)
{
    if (!firstHalfEmitted_) {
        // Without the first-half command the first half would be lost: it
        // goes first, with a first-half command of its own.
        GManualDuplexFirstHalf* firstHalf = new GManualDuplexFirstHalf();
        // Keeps the new command referenced during the call, which also appends it to the output.
        GCommandRef hold(firstHalf);
        (void)visitManualDuplexFirstHalf(firstHalf);
    } else {
        spool().newOutput();
    }
    emitHalf(secondHalfOrder_);
    closeOutput(command);
    // Cleared only after the second half is emitted and the output closed; from here effectFlags
    // reports 0.
    spooling_ = 0;
    return 0;
}

// Drops the spooled pages without emitting either half, then ends spooling.
std::int16_t GManualDuplexFilter::visitJobAbort(GJobAbort*)
{
    discardPages();
    spooling_ = 0;
    return 0;
}
