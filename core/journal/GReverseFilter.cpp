/*
 * Spools the pages of a document and sends them out last to first. visitDocumentStart turns this
 * on when the document's state asks for it, the page visits fill the spool, and the document end
 * or the end of a manual duplex first half empties it through emit. The spool and engaged_ are
 * shared by these steps.
 */
#include "GReverseFilter.h"

#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GManualDuplexFirstHalf.h"
#include "GPageEnd.h"
#include "GPageStart.h"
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
    return GPeripheral::binaryStoreSize() + 4;
}

void GReverseFilter::saveGuts(RWvostream& s) const
{
    // Calls GPeripheral directly and adds only a version word, so no spool data is written here.
    GPeripheral::saveGuts(s);
    gstored::put(s, version());
}

void GReverseFilter::saveGuts(RWFile& f) const
{
    GPeripheral::saveGuts(f);
    gstored::put(f, version());
}

template <typename In> void GReverseFilter::restoreParts(In& in)
{
    GPeripheral::restoreGuts(in);
    (void)acceptVersion(in, version(), OnFailedRead::refuse);
}

void GReverseFilter::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void GReverseFilter::restoreGuts(RWFile& f)
{
    restoreParts(f);
}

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
    // A missing attribute, or one of another class, counts as no reverse order.
    const auto* reverse = dynamic_cast<const GValueAttribute*>(state->findByKey(reverseOrderKey));
    if (reverse && reverse->value() == 1) {
        activate();
        engaged_ = 1;
        spool().startDocument(command);
    } else {
        deactivate();
    }
    return 0;
}

std::int16_t GReverseFilter::emit(GCommand* end)
{
    // Without spool output there is nothing to replay, and the end command is not passed to
    // closeOutput.
    if (!spool().output())
        return 0;
    const auto& pages = spool().pages();
    // Pages spooled as 1, 2, 3 go out as 3, 2, 1; the output is closed only after the last of
    // them.
    for (auto page = pages.rbegin(); page != pages.rend(); ++page)
        emitPage(*page);
    closeOutput(end);
    engaged_ = 1;
    return 0;
}

std::int16_t GReverseFilter::visitDocumentEnd(GDocumentEnd* command)
{
    return emit(command);
}

std::int16_t GReverseFilter::visitManualDuplexFirstHalf(GManualDuplexFirstHalf* command)
{
    return emit(command);
}

std::int16_t GReverseFilter::visitPageStart(GPageStart* command)
{
    // Taken before countPage, so the page number is obtained under the lock.
    spool().pageLock().take();
    return spoolPageStart(command, spool().countPage());
}

std::int16_t GReverseFilter::visitPageEnd(GPageEnd* command)
{
    return spoolPageEnd(command);
}

std::int16_t GReverseFilter::visitJobAbort(GJobAbort*)
{
    // An abort drops the spooled pages instead of emitting them.
    discardPages();
    engaged_ = 1;
    return 0;
}
