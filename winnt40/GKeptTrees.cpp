/*
 * Caches object trees by the exact bytes they were restored from and answers repeats with deep
 * copies. Bytes first pass a short memory of hashes; on a repeat they are restored twice, and
 * comparing the two trees node by node shows which serials are fixed. The lock covers the lists
 * and the copying, but not the calls to the restore function, which may therefore run in several
 * threads at once.
 */
#include "GKeptTrees.h"

#include "GChildWalk.h"
#include "GObject.h"
#include "GObjectIterator.h"

#include <algorithm>
#include <iterator>

namespace {

// Lists a parent before its children; the position in this list is what ties a node to its entry
// in `serials`.
void preOrder(GObject* node, std::vector<GObject*>& out)
{
    out.push_back(node);
    forEachCompositeChild(node, [&out](GObject* child) {
        if (child)
            preOrder(child, out);
        return true;
    });
}

// Used only to guess whether bytes were seen. A collision costs an early second restore, never a
// wrong tree, because kept entries are matched on their full bytes.
std::uint64_t hashOf(std::span<const std::uint8_t> bytes)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const std::uint8_t b : bytes)
        h = (h ^ b) * 0x100000001b3ull;
    return h ^ bytes.size();
}

} // namespace

// At least 1, so the eviction in restore never pops an empty list.
GKeptTrees::GKeptTrees(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

GKeptTrees::~GKeptTrees() = default;

GObject* GKeptTrees::restore(std::span<const std::uint8_t> bytes, const Restore& restore)
{
    bool again = false;
    {
        const std::lock_guard hold(mutex_);
        const auto same = [bytes](const Entry& e) { return std::equal(e.bytes.begin(), e.bytes.end(), bytes.begin(), bytes.end()); };
        if (auto it = std::find_if(entries_.begin(), entries_.end(), same); it != entries_.end()) {
            // Moves the hit to the front and keeps the order of the rest: A, B, C with a hit on C
            // becomes C, A, B.
            std::rotate(entries_.begin(), it, std::next(it));
            if (GObject* copy = copyOf(entries_.front()))
                return copy;
            // A tree that could not be copied is dropped, and the bytes go on as if not kept.
            entries_.erase(entries_.begin());
        }
        again = seenBefore(hashOf(bytes));
    }
    if (!again)
        return restore();
    // Restored twice: a serial the two restores agree on was stored, one
    // they differ in was drawn.
    std::unique_ptr<GObject> answer(restore());
    if (!answer)
        return nullptr;
    std::unique_ptr<GObject> kept(restore());
    if (!kept)
        return answer.release();
    std::vector<GObject*> a;
    std::vector<GObject*> b;
    preOrder(answer.get(), a);
    preOrder(kept.get(), b);
    if (a.size() != b.size())
        return answer.release();
    Entry entry{std::vector<std::uint8_t>(bytes.begin(), bytes.end()), std::move(kept), {}};
    entry.serials.reserve(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Serials can be paired only between matching nodes; on a mismatch the caller still gets
        // its tree, but nothing is kept.
        if (a[i]->isA() != b[i]->isA() || a[i]->key() != b[i]->key())
            return answer.release();
        // Serials 7 and 7 keep 7; 12 and 13 keep 0, which makes copyOf draw a new one.
        entry.serials.push_back(a[i]->serial() == b[i]->serial() ? a[i]->serial() : 0);
    }
    const std::lock_guard hold(mutex_);
    if (entries_.size() >= capacity_)
        entries_.pop_back();
    entries_.insert(entries_.begin(), std::move(entry));
    return answer.release();
}

GObject* GKeptTrees::copyOf(const Entry& entry) const
{
    std::unique_ptr<GObject> copy(entry.tree->deepCopy());
    if (!copy)
        return nullptr;
    // Under the lock: one list for every copy.
    std::vector<GObject*>& nodes = copyNodes_;
    nodes.clear();
    preOrder(copy.get(), nodes);
    // Checked before indexing, as each node takes the serial at its own position.
    if (nodes.size() != entry.serials.size())
        return nullptr;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (entry.serials[i] == 0)
            nodes[i]->assignSerial();
        else
            nodes[i]->setSerial(entry.serials[i]);
    }
    return copy.release();
}

bool GKeptTrees::seenBefore(std::uint64_t hash)
{
    if (std::find(seen_.begin(), seen_.end(), hash) != seen_.end())
        return true;
    // A ring of 16: the seventeenth new hash overwrites the first.
    seen_[nextSeen_] = hash;
    nextSeen_ = (nextSeen_ + 1) % seen_.size();
    return false;
}

void GKeptTrees::clear()
{
    const std::lock_guard hold(mutex_);
    entries_.clear();
    // Forgotten hashes mean bytes must be seen twice again before they are kept.
    seen_.fill(0);
}

std::size_t GKeptTrees::size()
{
    const std::lock_guard hold(mutex_);
    return entries_.size();
}
