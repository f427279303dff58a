/*
 * Holds the earlier attribute and its optional key path for as long as the record lives.
 */
#include "GChangeRecord.h"

#include "GAttribute.h"

GChangeRecord::GChangeRecord(GAttribute* previous, std::unique_ptr<GKeyPath> keyPath)
    : previous_(previous), keyPath_(std::move(keyPath))
{
}

GChangeRecord::~GChangeRecord() = default;

std::uint32_t GChangeRecord::key() const noexcept
{
    return previous_ ? previous_->key() : 0;
}

bool GChangeRecord::isEqual(const GChangeRecord& other) const
{
    return previous_.get() == other.previous_.get() && keyPathsEqual(keyPath_.get(), other.keyPath_.get());
}

bool GChangeRecord::keyPathsEqual(const GKeyPath* a, const GKeyPath* b) noexcept
{
    if (a == nullptr || b == nullptr)
        return a == nullptr && b == nullptr;
    // The empty test must precede front(), which is undefined on an empty vector. Keys after the
    // first are not compared.
    return !a->empty() && a->size() == b->size() && a->front() == b->front();
}
