/*
 * Walks a media pool by index and stops only on media that pass the orientation, resolution and
 * size tests in advance. The index starts before the first child, and checkPosition guards both
 * medium and replaceCurrent, so advance must have returned 1 before either is used. Children are
 * looked up in the pool at each call, with nothing cached here.
 */
#include "GMediaPoolIterator.h"

#include "GCountedPtr.h"
#include "GMedia.h"
#include "GMediaPool.h"
#include "RWBoundsErr.h"

#include <string>

GMediaPoolIterator::GMediaPoolIterator(const GMediaPool& pool, std::int32_t orientation,
                                       std::uint16_t xResolution, std::uint16_t yResolution,
                                       const GPoint& minSize, const GPoint& maxSize) noexcept
    : pool_(const_cast<GMediaPool*>(&pool)), orientation_(orientation), xResolution_(xResolution),
      yResolution_(yResolution), minSize_(minSize), maxSize_(maxSize)
{
}

GMediaPoolIterator::~GMediaPoolIterator() = default;

void GMediaPoolIterator::checkPosition() const
{
    if (index_ < 0 || index_ >= pool_->entries())
        throw RWBoundsErr("GMediaPoolIterator: no current medium at index " + std::to_string(index_));
}

GObject* GMediaPoolIterator::key() const
{
    return medium();
}

GMedia* GMediaPoolIterator::medium() const
{
    checkPosition();
    auto* medium = dynamic_cast<GMedia*>(pool_->at(static_cast<std::uint32_t>(index_)));
    if (!medium)
        throw RWBoundsErr("GMediaPoolIterator: the current child is no medium");
    return medium;
}

void GMediaPoolIterator::replaceCurrent(GObject* object)
{
    checkPosition();
    // Turning away the pool itself keeps it from becoming its own child.
    if (!object || object == pool_)
        return;
    auto* medium = dynamic_cast<GMedia*>(object);
    if (!medium) {
        GCountedPtr refused(object);
        return;
    }
    pool_->replaceAt(static_cast<std::size_t>(index_), medium);
}

int GMediaPoolIterator::advance()
{
    const int count = pool_->entries();
    // The increment comes first: from -1 the walk starts at child 0, and from a match at 3 it goes
    // on with 4.
    for (++index_; index_ >= 0 && index_ < count; ++index_) {
        // A pool only holds media; the test stays for pools changed behind its back.
        const auto* m = dynamic_cast<const GMedia*>(pool_->at(static_cast<std::uint32_t>(index_)));
        if (!m || m->orientation() != orientation_ || m->xResolution() != xResolution_ ||
            m->yResolution() != yResolution_)
            continue;
        const GPoint& size = m->size();
        if (size.x() < minSize_.x() || size.x() > maxSize_.x() || size.y() < minSize_.y() ||
            size.y() > maxSize_.y())
            continue;
        return 1;
    }
    index_ = -1;
    return 0;
}

void GMediaPoolIterator::reset()
{
    index_ = -1;
}
