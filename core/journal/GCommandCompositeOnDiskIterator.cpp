#include "GCommandCompositeOnDiskIterator.h"

#include "GCommandCompositeOnDisk.h"
#include "GErrorCommand.h"
#include "GPageOverlay.h"
#include "GRenderSession.h"
#include "MAttachedCompositeIterator.h"
#include "MPersistentCompositeOnDisk.h"

namespace {

// The records of a page played once, through the page's overlay. It counts
// its own position: only stepping forward is followed, and anything else
// writes the overlay into the file first and leaves the records as they are.
class OverlaidRecords : public GObjectIterator {
public:
    using Use = GCommandCompositeOnDiskIterator::OverlayUse;

    OverlaidRecords(std::unique_ptr<GObjectIterator> records, GPageOverlay& overlay, Use use,
                    MPersistentCompositeOnDisk& page)
        : records_(std::move(records)), overlay_(&overlay), use_(use), page_(page)
    {
    }

    GObject* key() const override { return nullptr; }
    void replaceCurrent(GObject* object) override { replaceCurrent(GCountedPtr(object)); }
    int operator()() override
    {
        const int on = (*records_)();
        if (on && position_ == past)
            settle(); // moved on after the end (records added): the position is not known
        position_ = on ? position_ + 1 : past;
        return on;
    }
    void reset() override
    {
        records_->reset();
        position_ = -1;
    }
    GCountedPtr current() override
    {
        const Slot slot = slotWithRoom();
        if (!slot.overlay)
            return records_->current();
        if (use_ == Use::handOver) {
            if (GCountedPtr taken = slot.overlay->take(slot.position))
                return taken;
            return records_->current();
        }
        if (slot.overlay->kindAt(slot.position) != GPageOverlay::Kind::none) {
            settle(); // read again: as the file would give it
            return records_->current();
        }
        GCountedPtr read = records_->current();
        // A composite may change in place while it is played (its children
        // replaced) and still count as unchanged: the players after get
        // the stored one, as without the overlay. An image is read again
        // rather than held: a page of them would be held whole in memory.
        if (read && !read->isComposite() && !read->isKindOf(GClassId::GRasterGraphic))
            slot.overlay->keepRead(slot.position, read);
        return read;
    }
    RWClassID currentClassId() const override
    {
        const Slot slot = slotHere();
        if (slot.overlay && slot.overlay->kindAt(slot.position) == GPageOverlay::Kind::replaced)
            return slot.overlay->at(slot.position)->isA();
        return records_->currentClassId();
    }
    bool currentMayHold(RWClassID id) const override
    {
        const Slot slot = slotHere();
        if (slot.overlay && slot.overlay->kindAt(slot.position) == GPageOverlay::Kind::replaced)
            return true; // not known without a walk; "may" is enough
        return records_->currentMayHold(id);
    }
    void removeCurrent() override
    {
        settle();
        records_->removeCurrent();
    }
    void replaceCurrent(const GCountedPtr& object) override
    {
        if (const Slot slot = slotWithRoom(); slot.overlay && use_ == Use::keep && object) {
            slot.overlay->replace(slot.position, object);
            return;
        }
        settle();
        records_->replaceCurrent(object);
    }
    int previous() override
    {
        settle();
        return records_->previous();
    }

private:
    static constexpr std::int64_t past = -2;
    struct Slot {
        GPageOverlay* overlay = nullptr;
        std::uint32_t position = 0;
    };
    Slot slotHere() const noexcept
    {
        if (!overlay_ || position_ < 0)
            return {};
        return {overlay_, static_cast<std::uint32_t>(position_)};
    }
    // A page of very many records goes back to the file once the overlay
    // holds this many: memory stays bounded as it is without the overlay.
    static constexpr std::uint32_t maxHeld = 4096;
    Slot slotWithRoom()
    {
        if (overlay_ && use_ == Use::keep && overlay_->held() >= maxHeld)
            settle();
        return slotHere();
    }
    void settle()
    {
        if (overlay_)
            overlay_->writeInto(page_);
        overlay_ = nullptr;
    }

    std::unique_ptr<GObjectIterator> records_;
    GPageOverlay* overlay_;
    Use use_;
    MPersistentCompositeOnDisk& page_;
    std::int64_t position_ = -1; // -1 before the first record, past after the last
};

std::unique_ptr<GObjectIterator> recordsOf(const MPersistentCompositeOnDisk& handle,
                                           MPersistentCompositeOnDisk* owner, GPageOverlay* overlay,
                                           GCommandCompositeOnDiskIterator::OverlayUse use)
{
    auto records = std::make_unique<MAttachedCompositeIterator>(handle);
    if (!overlay || !owner)
        return records;
    return std::make_unique<OverlaidRecords>(std::move(records), *overlay, use, *owner);
}

} // namespace

GCommandCompositeOnDiskIterator::GCommandCompositeOnDiskIterator(const MPersistentCompositeOnDisk& handle,
                                                                 MPersistentCompositeOnDisk* owner,
                                                                 GRenderSession* session, GPageOverlay* overlay,
                                                                 OverlayUse use)
    : records_(recordsOf(handle, owner, overlay, use)), owner_(owner), session_(session)
{
}

GCommandCompositeOnDiskIterator::GCommandCompositeOnDiskIterator(std::uint16_t errorCode,
                                                                 MPersistentCompositeOnDisk* owner)
    : owner_(owner), errorCode_(errorCode)
{
}

GCommandCompositeOnDiskIterator::GCommandCompositeOnDiskIterator(
    GCommandCompositeOnDiskIterator& other) noexcept
    : records_(std::move(other.records_)), owner_(other.owner_), session_(other.session_),
      errorCode_(other.errorCode_), errorPosition_(other.errorPosition_)
{
    other.owner_ = nullptr;
    other.errorCode_ = 0;
}

GCommandCompositeOnDiskIterator&
GCommandCompositeOnDiskIterator::operator=(GCommandCompositeOnDiskIterator& other) noexcept
{
    if (this != &other) {
        release();
        records_ = std::move(other.records_);
        owner_ = other.owner_;
        session_ = other.session_;
        errorCode_ = other.errorCode_;
        errorPosition_ = other.errorPosition_;
        other.owner_ = nullptr;
        other.errorCode_ = 0;
    }
    return *this;
}

GCommandCompositeOnDiskIterator::~GCommandCompositeOnDiskIterator()
{
    release();
}

void GCommandCompositeOnDiskIterator::release() noexcept
{
    records_.reset();
    if (owner_ && !keepsOwnerAttached_)
        owner_->detach();
    owner_ = nullptr;
}

GObject* GCommandCompositeOnDiskIterator::key() const
{
    return nullptr;
}

void GCommandCompositeOnDiskIterator::replaceCurrent(GObject* object)
{
    if (records_)
        records_->replaceCurrent(object);
    else
        GCountedPtr dropped(object); // handed over by the caller
}

int GCommandCompositeOnDiskIterator::operator()()
{
    if (records_)
        return (*records_)();
    if (errorCode_ == 0 || errorPosition_ >= 0) {
        errorPosition_ = 1;
        return 0;
    }
    errorPosition_ = 0;
    return 1;
}

void GCommandCompositeOnDiskIterator::reset()
{
    if (records_)
        records_->reset();
    errorPosition_ = -1;
}

RWClassID GCommandCompositeOnDiskIterator::currentClassId() const
{
    return records_ ? records_->currentClassId() : noClassId;
}

bool GCommandCompositeOnDiskIterator::currentMayHold(RWClassID id) const
{
    return records_ ? records_->currentMayHold(id) : true;
}

GCountedPtr GCommandCompositeOnDiskIterator::current()
{
    if (records_) {
        GCountedPtr read = records_->current();
        if (read || !owner_ || records_->currentClassId() == noClassId || owner_->errorState() == 0)
            return read;
        // Damaged since it was written: the page fails rather than print
        // without the record (and, the file failed, all after it).
        if (session_)
            session_->noteFailure("a spooled page could not be read back: " + owner_->errorCause());
        return GCountedPtr(new GErrorCommand(GCommandCompositeOnDisk::readBackError, nullptr, 0));
    }
    if (errorCode_ != 0 && errorPosition_ == 0)
        return GCountedPtr(new GErrorCommand(errorCode_, nullptr, 0));
    return {};
}

void GCommandCompositeOnDiskIterator::removeCurrent()
{
    if (records_)
        records_->removeCurrent();
}

void GCommandCompositeOnDiskIterator::replaceCurrent(const GCountedPtr& object)
{
    if (records_)
        records_->replaceCurrent(object);
}

int GCommandCompositeOnDiskIterator::previous()
{
    return records_ ? records_->previous() : 0;
}
