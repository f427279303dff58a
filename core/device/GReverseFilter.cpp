/*
 * Holds a document's pages on disk and sends them on in reverse when the document, or its
 * manual-duplex first half, ends. visitDocumentStart decides from the state whether the filter
 * takes part and opens the spool; the page visits fill it, and emitReversed moves the page list
 * into the output composite. afterFirstHalf_ remembers that a first half has been emitted, so that
 * the document end can open a second composite for the remaining pages.
 */
#include "GReverseFilter.h"

#include "GClassIds.h"
#include "GCommandComposite.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GManualDuplexFirstHalf.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GSettingKeys.h"
#include "GState.h"
#include "GStoredFields.h"
#include "GValueAttribute.h"

GOBJECT_DEFINE(GReverseFilter)

GReverseFilter::GReverseFilter() : GReverseFilter(0u) {}

GReverseFilter::GReverseFilter(const std::uint32_t& key) : GSpoolingFilter(key, u".rpg", u".rft") {}

GReverseFilter::GReverseFilter(const GReverseFilter& other) : GSpoolingFilter(other) {}

GReverseFilter::~GReverseFilter() = default;

std::uint32_t GReverseFilter::binaryStoreSize() const
{
    // The 4 bytes are the version word saveParts writes after the peripheral part; the two must
    // change together.
    return GPeripheral::binaryStoreSize() + 4;
}

template <typename Out> void GReverseFilter::saveParts(Out& out) const
{
    GPeripheral::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GReverseFilter::restoreParts(In& in)
{
    GPeripheral::restoreGuts(in);
    (void)acceptVersion(in, version(), OnFailedRead::refuse);
}

GSTORED_FORM_DEFINE(GReverseFilter)

GCommand* GReverseFilter::process(GCommand* command)
{
    return processSpooled(command, engaged_);
}

std::uint32_t GReverseFilter::effectFlags() const
{
    return engaged_ != 0 ? 4u : 0u;
}

std::int16_t GReverseFilter::visitDocumentStart(GDocumentStart* command)
{
    GObject* state = command ? command->state() : nullptr;
    if (!state)
        return 0;
    const auto* reverse = dynamic_cast<const GValueAttribute*>(state->findByKey(SettingKey::reverseOrder));
    // Cleared before the choice below, so a document that stopped after its first half cannot make
    // this one's end open an extra composite.
    afterFirstHalf_ = 0;
    if (reverse && reverse->value() == 1) {
        activate();
        engaged_ = 1;
        spool().startDocument(command);
    } else {
        deactivate();
    }
    return 0;
}

// With pages 1, 2 and 3 listed, the output receives 3, 2, 1 and then `end`. Marking has to come
// before dropPages, because it finds the spooled pages through that list.
void GReverseFilter::emitReversed(GCommand* end)
{
    const auto& pages = spool().pages();
    for (auto page = pages.rbegin(); page != pages.rend(); ++page)
        emitPage(*page);
    if (GCommandComposite* out = spool().output())
        out->append(end);
    // The output composite holds the pages from here on, for their one playing.
    spool().markSpooledPagesPlayedOnce();
    spool().dropPages();
}

bool GReverseFilter::passesUnvisited(GCommandRef& command, GCommandRef& result)
{
    // Nothing spooled since the first half: the document end goes on alone.
    if (command->isA() != GClassId::GDocumentEnd || afterFirstHalf_ == 0 || spool().output() ||
        !spool().pages().empty())
        return false;
    afterFirstHalf_ = 0;
    spool().forgetSession();
    result = command;
    return true;
}

std::int16_t GReverseFilter::visitDocumentEnd(GDocumentEnd* command)
{
    // The pages after a first half go out with the document end, in a
    // composite of their own.
    if (!spool().output() && afterFirstHalf_ != 0)
        (void)spool().newOutput();
    afterFirstHalf_ = 0;
    // Still no output means that no spooling is under way, for instance after a failed page
    // discarded everything, so there is nothing to emit.
    if (!spool().output())
        return 0;
    emitReversed(command);
    spool().forgetSession();
    engaged_ = 1;
    return 0;
}

std::int16_t GReverseFilter::visitManualDuplexFirstHalf(GManualDuplexFirstHalf* command)
{
    if (!spool().output())
        return 0;
    // The second half is still to come: the session stays, so its pages
    // keep their font state.
    emitReversed(command);
    // Lets visitDocumentEnd open a new output for the second half, which then carries no document
    // start.
    afterFirstHalf_ = 1;
    engaged_ = 1;
    return 0;
}

std::int16_t GReverseFilter::visitPageStart(GPageStart* command)
{
    // Taken for the whole page: the spool's endPage releases it, and so does its discard when a
    // page fails.
    spool().pageLock().take();
    return spoolPageStart(command, spool().countPage());
}

std::int16_t GReverseFilter::visitPageEnd(GPageEnd* command)
{
    return spoolPageEnd(command);
}

std::int16_t GReverseFilter::visitJobAbort(GJobAbort*)
{
    discardPages();
    // With the flag down, a document end that follows the abort opens no composite.
    afterFirstHalf_ = 0;
    engaged_ = 1;
    return 0;
}
