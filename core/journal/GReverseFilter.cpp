#include "GReverseFilter.h"

#include "GCommandComposite.h"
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

int GReverseFilter::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    return other && other->isA() == isA() && GPeripheral::equalTo(other) ? 1 : 0;
}

GCommand* GReverseFilter::process(GCommand* command)
{
    if (!command || !isActive())
        return command;
    GCommandRef current(command);
    const RWClassID id = command->isA();
    if (engaged_ == 0 && id == GClassId::GCommandComposite) {
        current = takeApart(current, engaged_);
    } else if (id == GClassId::GNoCommand || id == GClassId::GErrorCommand) {
        // passes as it is
    } else if (command->isComposite()) {
        current = processComposite(current);
    } else {
        current = dispatch(current);
    }
    GCommand* result = current.get();
    (void)current.exchange(nullptr);
    return result;
}

GScaleFactors GReverseFilter::pageScale(GAttributeComposite*, GAttributeComposite*, std::uint32_t,
                                        std::uint32_t*)
{
    return GScaleFactors(1.0f, 1.0f);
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
    GCommandComposite* out = spool().output();
    if (!out)
        return 0;
    const auto& pages = spool().pages();
    for (auto page = pages.rbegin(); page != pages.rend(); ++page)
        out->append(page->get());
    out->append(end);
    spool().forgetSession();
    spool().dropPages();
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
    engaged_ = 1;
    return 0;
}
