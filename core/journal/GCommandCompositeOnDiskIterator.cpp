#include "GCommandCompositeOnDiskIterator.h"

#include "GCommandCompositeOnDisk.h"
#include "GErrorCommand.h"
#include "GRenderSession.h"
#include "MAttachedCompositeIterator.h"
#include "MPersistentCompositeOnDisk.h"

GCommandCompositeOnDiskIterator::GCommandCompositeOnDiskIterator(const MPersistentCompositeOnDisk& handle,
                                                                 MPersistentCompositeOnDisk* owner,
                                                                 GRenderSession* session)
    : records_(std::make_unique<MAttachedCompositeIterator>(handle)), owner_(owner), session_(session)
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
    if (owner_)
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
