#pragma once
// The filtered walk over a media pool that every pool search uses: it
// stops only on media of exactly the wanted orientation and resolutions
// whose size lies in the wanted range (signed 16-bit, inclusive at both
// ends). There is no tolerance, and ties go to pool order.
//
// It holds no reference to the pool, which must outlive it and must not
// change meanwhile except through replaceCurrent. After advance returned 0
// at the end, the next advance starts again at the first medium.

#include "GObjectIterator.h"
#include "GPoint.h"

#include <cstdint>

class GMedia;
class GMediaPool;

class GMediaPoolIterator : public GObjectIterator {
public:
    /// Positioned before the first medium of `pool`.
    GMediaPoolIterator(const GMediaPool& pool, std::int32_t orientation, std::uint16_t xResolution,
                       std::uint16_t yResolution, const GPoint& minSize, const GPoint& maxSize) noexcept;
    /// Every field copied; the pool is shared.
    GMediaPoolIterator(const GMediaPoolIterator&) = default;
    GMediaPoolIterator& operator=(const GMediaPoolIterator&) = default;
    ~GMediaPoolIterator() override;

    /// The current medium, owned by the pool. Raises RWBoundsErr before the
    /// first advance and after advance returned 0.
    GObject* key() const override;
    /// The current medium as such (the same checks as key).
    GMedia* medium() const;
    /// Puts `object` in the current medium's place; the pool adopts it. An
    /// object that is not a medium is let go (deleted unless a counted
    /// holder has it) and changes nothing; null changes nothing. Raises
    /// RWBoundsErr when the iterator stands on no medium; `object` then
    /// stays with the caller.
    void replaceCurrent(GObject* object) override;
    using GObjectIterator::replaceCurrent;
    /// Moves to the next matching medium: 1 when it stands on one; at the end
    /// goes back before the first child and returns 0.
    int advance();
    int operator()() override { return advance(); }
    /// Back before the first child.
    void reset() override;

private:
    void checkPosition() const;

    GMediaPool* pool_;
    std::int32_t index_ = -1;
    std::int32_t orientation_;
    std::uint16_t xResolution_;
    std::uint16_t yResolution_;
    GPoint minSize_;
    GPoint maxSize_;
};
