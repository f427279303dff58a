#pragma once
// The walk the persistable composites' iterators share over a list of
// counted children (MPersistentComposite, GAttributeComposite); each
// composite's own iterator decides how a child is replaced. It holds no
// reference to the list, which must outlive it and must not change
// meanwhile except through replaceCurrent.
//
// operator() wraps: after it returned 0 at the end, the next call starts
// again at the first child. Loops stop at the first 0.

#include "GCountedPtr.h"
#include "GObjectIterator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class GChildListIterator : public GObjectIterator {
public:
    ~GChildListIterator() override;

    /// The current child, owned by the composite. Raises RWBoundsErr when the
    /// iterator stands on no child.
    GObject* key() const override;
    /// Moves to the next child: 1 while there is one; at the end goes back
    /// before the first child and returns 0.
    int operator()() override;
    /// Back before the first child.
    void reset() override;

protected:
    /// Positioned before the first of `children`; `owner` names the
    /// iterator in its bounds errors.
    GChildListIterator(std::vector<GCountedPtr>& children, const char* owner) noexcept
        : children_(&children), owner_(owner)
    {
    }
    GChildListIterator(const GChildListIterator&) = default;
    GChildListIterator& operator=(const GChildListIterator&) = default;

    /// The current child's index. Raises RWBoundsErr when the iterator
    /// stands on no child.
    std::size_t currentIndex() const;

private:
    std::vector<GCountedPtr>* children_;
    const char* owner_;
    std::int32_t index_ = -1;
};
