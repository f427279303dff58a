/*
 * Turns a document into a booklet by holding back its pages until the end is known, since the last
 * page shares a sheet with the first. The document start rewrites the settings for two-up,
 * two-sided printing and keeps a copy of them; page starts and ends then fill the spool. The
 * document end, or the first half of a manual-duplex job, leads to emit, which pads, reorders and
 * replays the pages and runs the output through the private two-up filter. That filter serves one
 * document and is dropped between documents. The scale and duplex queries use the same settings
 * and the same kind of filter, so that their answers match the sheets.
 */
#include "GBookletFilter.h"

#include "GAttributeComposite.h"
#include "GCommandComposite.h"
#include "GConfiguration.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GErrorCommand.h"
#include "GManualDuplexFirstHalf.h"
#include "GMedia.h"
#include "GNupFilter.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GRenderSession.h"
#include "GSettingKeys.h"
#include "GState.h"
#include "GStoredFields.h"
#include "GValueAttribute.h"
#include "PageFilterSupport.h"
#include "RWByteOrder.h"

GOBJECT_DEFINE(GBookletFilter)

namespace {

using pagefilter::mediumAt;
using pagefilter::valueAt;

// The booklet's sheet medium: the 281 medium in the document's orientation.
GMedia* sheetMedium(const GMedia& sheet, const GMedia& job, std::int32_t orientation)
{
    GMedia* result = nullptr;
    if (sheet.orientation() == orientation) {
        result = new GMedia(sheet);
    } else {
        // Only a quarter turn swaps the axes: a sheet at 90 in a document at 0 differs by 90, so a
        // size of (300, 200) becomes (200, 300). A difference of 180 leaves the points as they
        // are.
        const bool across = normalizeDegrees(sheet.orientation() - orientation) % 180 != 0;
        const auto turn = [across](const GPoint& p) { return across ? GPoint(p.y(), p.x()) : p; };
        result =
            new GMedia("", turn(sheet.size()), turn(sheet.printableSize()), turn(sheet.printableOrigin()),
                       sheet.orientation(), sheet.sizeCode(), sheet.xResolution(), sheet.yResolution(), 0u);
    }
    // The booklet sheet supplies the measurements, but the media type stays the one chosen for the
    // job.
    result->setMediaTypeName(job.mediaTypeName().data());
    // The medium has to be found where the job's medium was, and neither branch above gives it
    // that key.
    result->setKey(SettingKey::medium);
    return result;
}

} // namespace

GBookletFilter::GBookletFilter() : GBookletFilter(0u) {}

GBookletFilter::GBookletFilter(const std::uint32_t& key) : GSpoolingFilter(key, u".pg", u".fnt") {}

GBookletFilter::GBookletFilter(const GBookletFilter& other) : GSpoolingFilter(other) {}

GBookletFilter::~GBookletFilter() = default;

std::uint32_t GBookletFilter::binaryStoreSize() const
{
    // Counting starts from the peripheral's part, as saveParts does, so nothing of the spool is
    // stored; the 4 bytes are the version word.
    return GPeripheral::binaryStoreSize() + 4;
}

template <typename Out> void GBookletFilter::saveParts(Out& out) const
{
    GPeripheral::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GBookletFilter::restoreParts(In& in)
{
    GPeripheral::restoreGuts(in);
    (void)acceptVersion(in, version(), OnFailedRead::refuse);
}

GSTORED_FORM_DEFINE(GBookletFilter)

void GBookletFilter::reset()
{
    GPeripheral::reset();
    nupFilter_.reset();
}

std::uint32_t GBookletFilter::effectFlags() const
{
    return effect_;
}

GNupFilter* GBookletFilter::nupFilter()
{
    // The spool's session is handed over at the moment of creation, so a filter made for an
    // earlier document must be dropped before this is called for a new one.
    if (!nupFilter_)
        nupFilter_ = std::make_unique<GNupFilter>("Booklet::NupFilter", new GState(), new GConfiguration(),
                                                  GClassId::GNupFilter, spool().session());
    return nupFilter_.get();
}

GScaleFactors GBookletFilter::pageScale(GAttributeComposite*, GAttributeComposite* pageState,
                                        std::uint32_t pageNumber, std::uint32_t* word)
{
    if ((word && *word == pageScaleAnswered) || !documentState_)
        return GScaleFactors(0.0f, 0.0f);
    // The kept document state is passed on instead of the caller's settings, because it holds the
    // two-up values.
    const GScaleFactors scale = nupFilter()->pageScale(documentState_.get(), pageState, pageNumber, word);
    // Marked only after the call, since the private filter gets the same word and must still see
    // the original request.
    if (word)
        *word = pageScaleAnswered;
    return scale;
}

bool GBookletFilter::passesUnvisited(GCommandRef& command, GCommandRef& result)
{
    // Follows the job through its commands: a document start clears the flag and a first half sets
    // it. A document end after a first half is handed back unchanged with true, so the booklet is
    // not put out twice; in the other cases false leaves the result untouched.
    switch (command->isA()) {
    case GClassId::GDocumentStart:
        afterFirstHalf_ = 0;
        return false;
    case GClassId::GManualDuplexFirstHalf:
        afterFirstHalf_ = 1;
        return false;
    case GClassId::GDocumentEnd:
        if (afterFirstHalf_ != 1)
            return false;
        // The booklet went out at the first half.
        result = command;
        return true;
    default:
        return false;
    }
}

std::int16_t GBookletFilter::visitDocumentStart(GDocumentStart* command)
{
    GRenderSession* session = command ? command->session() : nullptr;
    GObject* state = command ? command->state() : nullptr;
    if (!state)
        return 0;
    const GValueAttribute* booklet = valueAt(state, SettingKey::booklet);
    if (!booklet || booklet->value() == 0 || (session && session->layoutFiltersDisabled())) {
        deactivate();
        return 0;
    }
    binding_ = booklet->value();
    if (binding_ > 0)
        effect_ = 62;
    const GValueAttribute* variant = valueAt(state, SettingKey::bookletOrder);
    orderVariant_ = variant ? variant->value() : 0;
    activate();
    // What an earlier document left behind goes before the new one is spooled.
    firstPageState_ = GCountedPtr();
    nupFilter_.reset();
    spool().startDocument(command);

    // This rewrites the command's own state in place. The copy is taken afterwards so that
    // pageScale works with the booklet's settings and not the job's.
    bookletSettings(*state);
    documentState_.reset(dynamic_cast<GState*>(state->deepCopy()));
    return 0;
}

void GBookletFilter::bookletSettings(GObject& state)
{
    // The job's own pages-per-sheet group is replaced as a whole, so none of its choices for order
    // or borders is left beside these.
    auto* group = new GAttributeComposite(SettingKey::pagesPerSheetGroup);
    group->append(new GValueAttribute(2, SettingKey::pagesPerSheet));
    group->append(new GValueAttribute(0, SettingKey::pageOrder));
    group->append(new GValueAttribute(0, SettingKey::pageBorders));
    if (GObject* old = state.removeByKey(SettingKey::pagesPerSheetGroup))
        GCountedPtr dropped(old);
    state.append(group);
    if (GObject* old = state.removeByKey(SettingKey::duplex))
        GCountedPtr dropped(old);
    state.append(new GValueAttribute(2, SettingKey::duplex));
    const GMedia* job = mediumAt(&state, SettingKey::medium);
    const GMedia* sheet = mediumAt(&state, SettingKey::bookletSheetMedium);
    if (job && sheet) {
        const GValueAttribute* orientation = valueAt(&state, SettingKey::orientation);
        // Built before the old medium is removed, because it reads the media type from that
        // medium. If either medium is absent, the job's stays in place.
        GMedia* medium = sheetMedium(*sheet, *job, orientation ? orientation->value() : 0);
        if (GObject* old = state.removeByKey(SettingKey::medium))
            GCountedPtr dropped(old);
        state.append(medium);
    }
}

std::optional<std::int16_t> GBookletFilter::sheetDuplex(GAttributeComposite* documentSettings,
                                                        GRenderSession* session, std::optional<std::int16_t> duplex)
{
    const GValueAttribute* booklet =
        documentSettings ? valueAt(documentSettings, SettingKey::booklet) : nullptr;
    if (!booklet || booklet->value() == 0 || (session && session->layoutFiltersDisabled()))
        return duplex;
    // The sheets are two-sided, turned as the private two-up pass will
    // turn them.
    const GCountedPtr settings(static_cast<GObject*>(documentSettings->deepCopy()));
    // The settings are rewritten in a deep copy, so asking the question does not change the
    // caller's document.
    auto* composite = dynamic_cast<GAttributeComposite*>(settings.get());
    if (!composite)
        return duplex;
    bookletSettings(*composite);
    // A temporary filter answers, which leaves the private one of a running document undisturbed
    // and works before any document has started.
    GNupFilter probe("Booklet::NupFilter", new GState(), new GConfiguration(), GClassId::GNupFilter, session);
    return probe.sheetDuplex(composite, session, std::int16_t{2});
}

std::int16_t GBookletFilter::visitPageStart(GPageStart* command)
{
    // Taken before the counter moves, so that counting the page and keeping the first page's state
    // both happen under the lock.
    spool().pageLock().take();
    const std::uint32_t page = spool().countPage();
    // A deep copy, because it is needed again for the blank pages at the end of the document, long
    // after this command has passed.
    if (page == 1)
        firstPageState_ = GCountedPtr(command->state() ? command->state()->deepCopy() : nullptr);
    return spoolPageStart(command, page);
}

std::int16_t GBookletFilter::visitPageEnd(GPageEnd* command)
{
    return spoolPageEnd(command);
}

// Lists two pages per side and two sides per sheet. For n = 8 with the outer sheet first the order
// is 8 1, 2 7, 6 3, 4 5; binding 2 gives 1 8, 7 2, 3 6, 5 4. With n = 0 the list is empty. A
// number that is not a multiple of 4 would lose pages in variant 1: for 6, pages 1 and 6 would be
// left out.
std::vector<std::uint32_t> GBookletFilter::sheetOrder(std::uint32_t n, std::int16_t variant,
                                                      std::int16_t binding)
{
    std::vector<std::uint32_t> order;
    const bool mirrored = binding == 2;
    if (variant == 1) {
        // Works outwards from the middle, one sheet a round. For n = 8 the first round has a = 5,
        // b = 4, c = 6, d = 3 and gives 6 3, 4 5; the second gives 8 1, 2 7. These are the sheets
        // of the other variant in reverse order.
        for (std::uint32_t k = 0; k < n / 4; ++k) {
            const std::uint32_t a = n / 2 + 1 + 2 * k, b = n / 2 - 2 * k, c = n / 2 + 2 + 2 * k,
                                d = n / 2 - 1 - 2 * k;
            const std::uint32_t side[4] = {c, d, b, a};
            const std::uint32_t mirror[4] = {d, c, a, b};
            for (std::uint32_t p : mirrored ? mirror : side)
                order.push_back(p);
        }
    } else {
        for (std::uint32_t i = 0; i < n / 2; ++i) {
            const std::uint32_t f = i + 1, l = n - i;
            // Front and back alternate: the higher page comes first on even sides and second on
            // odd ones, so that pages 1 and 2 lie back to back. Mirroring flips both.
            const bool lastFirst = (i % 2 == 0) != mirrored;
            order.push_back(lastFirst ? l : f);
            order.push_back(lastFirst ? f : l);
        }
    }
    return order;
}

std::int16_t GBookletFilter::emit(GCommand* end)
{
    if (!spool().output())
        return 0;
    // The listed pages decide: a page that never ended is not among them.
    auto count = rwbytes::clampTo<std::uint32_t>(spool().pages().size());
    if (count > 0) {
        // 5 pages become 8 with three blanks, which take the first page's state. An empty document
        // gets none.
        while (count % 4 != 0) {
            (void)spool().listBlankPage(firstPageState_.get());
            ++count;
        }
    }
    spool().setPageCount(count);
    firstPageState_ = GCountedPtr();
    const auto& pages = spool().pages();
    // The size is read again after padding so that the blanks are included. The order counts from
    // 1 and the list from 0.
    for (std::uint32_t page :
         sheetOrder(rwbytes::clampTo<std::uint32_t>(pages.size()), orderVariant_, binding_))
        emitPage(pages[page - 1]);
    GCommandComposite* out = spool().output();
    // The end command has to be in the output before the two-up pass, which is given the document
    // as a whole.
    out->append(end);

    // Keeps the output alive during the pass and for the search for its document start afterwards.
    GCommandRef held(out);
    GCommandRef result(nupFilter()->process(held.get()));
    nupFilter_.reset();
    // After an error the output is dropped along with the spooled pages, so no half-made booklet
    // goes on, and the error's code becomes the result of the visit.
    if (auto* error = dynamic_cast<GErrorCommand*>(result.get())) {
        spool().forgetSession();
        spool().dropPages();
        spool().dropOutput();
        return static_cast<std::int16_t>(error->errorCode());
    }
    // The pages now lie two to a sheet, so the setting is taken out of the output's document
    // start, where a later reader could apply it a second time. It has to stay until the pass is
    // over, which depends on it.
    if (GObject* start = out->findByClassId(GClassId::GDocumentStart)) {
        if (GObject* state = static_cast<GCommand*>(start)->state())
            if (GObject* group = state->removeByKey(SettingKey::pagesPerSheetGroup))
                GCountedPtr dropped(group);
    }
    // Unlike on the error path, the output is kept, since it holds the finished booklet.
    spool().forgetSession();
    spool().dropPages();
    return 0;
}

std::int16_t GBookletFilter::visitDocumentEnd(GDocumentEnd* command)
{
    return emit(command);
}

std::int16_t GBookletFilter::visitManualDuplexFirstHalf(GManualDuplexFirstHalf* command)
{
    return emit(command);
}

std::int16_t GBookletFilter::visitJobAbort(GJobAbort*)
{
    discardPages();
    firstPageState_ = GCountedPtr();
    nupFilter_.reset();
    // Without this state pageScale answers (0, 0) until the next document start.
    documentState_.reset();
    return 0;
}
