#pragma once
// Trees restored from stored bytes, kept by those bytes. A DEVMODE request
// restores the same settings bytes (the printer's own DEVMODE, its stored
// groups) again and again; a copy of a kept tree costs a fraction of a
// restore. A copy is what restoring the same bytes again gives: the same
// objects, and a fresh serial wherever the restore draws one (a stored
// serial of 0), the stored serial elsewhere.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

class GObject;

class GKeptTrees {
public:
    /// Restores the tree from the bytes; null when they hold none.
    using Restore = std::function<GObject*()>;

    /// Keeps at most `capacity` trees, the least recently used dropped first.
    explicit GKeptTrees(std::size_t capacity);
    ~GKeptTrees();
    GKeptTrees(const GKeptTrees&) = delete;
    GKeptTrees& operator=(const GKeptTrees&) = delete;

    /// The tree `restore` makes of `bytes`, owned by the caller: a copy of
    /// the kept one when these bytes were kept. Bytes are kept the second
    /// time they are seen, so bytes seen once (a caller's own DEVMODE) cost
    /// one restore and nothing is kept for them.
    GObject* restore(std::span<const std::uint8_t> bytes, const Restore& restore);

    /// Drops every kept tree.
    void clear();

    /// Number of trees kept.
    std::size_t size();

private:
    struct Entry {
        std::vector<std::uint8_t> bytes;
        std::unique_ptr<GObject> tree;
        /// Per node in pre-order: the stored serial, or 0 where the
        /// restore draws a fresh one.
        std::vector<std::uint32_t> serials;
    };

    GObject* copyOf(const Entry& entry) const;
    bool seenBefore(std::uint64_t hash);

    std::size_t capacity_;
    std::mutex mutex_;
    std::vector<Entry> entries_; // most recently used first
    std::array<std::uint64_t, 16> seen_{};
    mutable std::vector<GObject*> copyNodes_; ///< copyOf's pre-order list, under mutex_
    std::size_t nextSeen_ = 0;
};
