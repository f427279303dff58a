#pragma once
// What the persistable composites (MPersistentComposite,
// GAttributeComposite) do alike with their list of counted children.
//
// The find, remove and replace families walk depth first: over the list in
// order, a child is tested before its own children, and one child's
// subtree is searched before the next child. The composite itself is never
// tested.
//
// The list's stored form: u32 version, u32 child count, then each child as
// a polymorphic record.

#include "GCountedPtr.h"
#include "GObject.h"
#include "GStoredFields.h"
#include "RWByteOrder.h"
#include "RWCollectable.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace childlist {

/// The first child that `match` accepts, or else the first non-null
/// `recurse(child)` (the child's own search of its subtree); null when
/// neither finds anything. Owned by the tree.
template <typename Match, typename Recurse>
GObject* find(const std::vector<GCountedPtr>& children, Match match, Recurse recurse)
{
    for (const GCountedPtr& child : children) {
        if (match(child.get()))
            return child.get();
        if (GObject* found = recurse(child.get()))
            return found;
    }
    return nullptr;
}

/// find with a key test as `match` and findByKey as `recurse`.
inline GObject* findByKey(const std::vector<GCountedPtr>& children, const std::uint32_t& key)
{
    for (const GCountedPtr& child : children)
        if (GObject* found = child->selfOrFindByKey(key))
            return found;
    return nullptr;
}

/// For the first child that `match` accepts, `onMatch(index)`; otherwise
/// the first non-null (non-zero) `recurse(child)`; `Result{}` when neither
/// finds anything. Each child is held while its subtree changes, since that
/// change may drop the list's last use of it.
template <typename Result, typename Match, typename OnMatch, typename Recurse>
Result change(std::vector<GCountedPtr>& children, Match match, OnMatch onMatch, Recurse recurse)
{
    for (std::size_t i = 0; i < children.size(); ++i) {
        GObject* child = children[i].get();
        if (match(child))
            return onMatch(i);
        GCountedPtr hold = children[i];
        if (Result done = recurse(child))
            return done;
    }
    return Result{};
}

/// Takes the child at `index` out of `children` and hands it to the caller:
/// the child itself when no other holder remains, else a copy (see
/// GCountedPtr::release).
inline GObject* take(std::vector<GCountedPtr>& children, std::size_t index)
{
    GCountedPtr taken = std::move(children[index]);
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(index));
    return taken.release();
}

/// 1 when both lists have the same count and the children are pairwise
/// equal (equalTo) in order; else 0.
inline int equal(const std::vector<GCountedPtr>& a, const std::vector<GCountedPtr>& b)
{
    if (a.size() != b.size())
        return 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i]->notEqualTo(b[i].get()))
            return 0;
    return 1;
}

/// The bytes of the list's stored form in the binary encoding.
inline std::uint32_t storeSize(const std::vector<GCountedPtr>& children)
{
    std::uint32_t size = 8;
    for (const GCountedPtr& child : children)
        size += RWCollectable::recordStoreSize(child.get());
    return size;
}

/// Writes the list's stored form with `version` as its version word.
template <typename Out> void save(Out& out, std::uint32_t version, const std::vector<GCountedPtr>& children)
{
    gstored::put(out, version);
    gstored::put(out, rwbytes::clampTo<std::uint32_t>(children.size()));
    for (const GCountedPtr& child : children)
        out << static_cast<const RWCollectable*>(child.get());
}

} // namespace childlist
