#pragma once
// A B-tree from fixed-length keys to offsets (32-bit values), kept in blocks
// of an RWFileManager, so it survives closing and reopening the file.
//
// Keys. With ignoreNull 0 a key is text: it ends at its first NUL or after
// keyLength bytes, and is kept zero-padded to keyLength, so a caller may
// pass a shorter C string. With ignoreNull 1 a key is exactly keyLength
// bytes, zero bytes included, and the caller must pass that many. Keys are
// ordered by the comparison function over keyLength bytes (unsigned byte
// order until setComparison says otherwise).
//
// File layout, all fields little-endian, in blocks of the file manager:
//   tree header (32 bytes): magic "BTRE", version 1, key length, half order,
//     minimum fill, flags (bit 0 ignoreNull), height, root node, entries,
//     node size, reserved. Its block is baseLocation(); a tree opened with
//     start RWNIL keeps it in the manager's root slot.
//   node: magic "BTND", u16 key count, u16 level (0 = leaf), then 2h key
//     slots of keyLength bytes, 2h u32 values and 2h + 1 u32 child offsets
//     (h = half order; only the first count keys and values, and for inner
//     nodes count + 1 children, are meaningful).
// A node other than the root keeps at least minFill keys (at most h).
//
// The file is untrusted. Every node read is checked: it must be an allocated
// block of the node size with the node magic, 1 to 2h keys, and exactly the
// level below its parent, so a descent cannot loop or run deeper than the
// height; a walk visits at most as many nodes as the file can hold. Damage
// makes the operation fail and sets status() to badNode, never a crash.
// Changes are written through at once (unless setWriteBehind says
// otherwise); the node cache (nbuf nodes) then saves reads only. A change
// is prepared fully in memory (blocks allocated first) before anything is
// written, so a refused or damaged operation leaves the file as it was.
// badHeader and badNode are sticky: every operation but clear() (which
// recovers from badNode) is then refused. badFile and noSpace last as long
// as the file reports an error.

#include "RWDefs.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class RWFileManager;

/// Comparison of two keys over a length, with the signature of strncmp.
using RWdiskTreeCompareFunction = int (*)(const char*, const char*, std::size_t);
/// Comparison of two keys over a length, with the signature of memcmp.
using RWdiskTreeByteCompareFunction = int (*)(const void*, const void*, std::size_t);
/// Callback of applyToKeyAndValue: `key` is keyLength bytes followed by a
/// NUL (valid during the call only).
using RWdiskTreeApplyFunction = void (*)(const char* key, RWoffset value, void* user);

class RWBTreeOnDisk {
public:
    /// What the constructor does when no tree is found.
    enum createMode {
        autoCreate = 0,  ///< open the tree there, or create one when the file has none
        alwaysCreate = 1 ///< always start a new, empty tree
    };
    enum class Status : std::uint8_t {
        ok = 0,
        badFile,   ///< the file manager is not valid or its file has failed
        badHeader, ///< no tree header at the start offset, or one made for other parameters
        badNode,   ///< a damaged node was met (bad block, magic, count, level, or a loop)
        noSpace    ///< a block could not be allocated
    };

    /// Opens the tree whose header is at `start`, or at the manager's root
    /// slot when `start` is RWNIL; with autoCreate and an empty root slot (or
    /// alwaysCreate) creates a new tree and, when `start` is RWNIL, records
    /// it in the root slot. `keyLength` (1 to 512), `ignoreNull`, `halfOrder`
    /// (1 to 255) and `minFill` (clamped to 1 .. halfOrder) apply to a new
    /// tree; an existing tree must have the same key length and ignoreNull
    /// flag, and keeps its own order. `nbuf` is the number of nodes cached
    /// (at least 1). `style` is accepted for compatibility; there is one
    /// layout. The manager must outlive the tree. On failure isValid() is 0.
    explicit RWBTreeOnDisk(RWFileManager& file, unsigned nbuf = 10, createMode mode = autoCreate,
                           unsigned keyLength = 16, RWBoolean ignoreNull = 0, RWoffset start = RWNIL,
                           int style = 0, unsigned halfOrder = 10, unsigned minFill = 10);
    ~RWBTreeOnDisk();
    RWBTreeOnDisk(const RWBTreeOnDisk&) = delete;
    RWBTreeOnDisk& operator=(const RWBTreeOnDisk&) = delete;

    /// 1 when the tree was opened or created and its last operation did not fail.
    RWBoolean isValid() const noexcept { return status_ == Status::ok; }
    Status status() const noexcept { return status_; }
    static const char* statusText(Status s) noexcept;

    /// Orders keys with a strncmp-like or a memcmp-like function (null
    /// restores unsigned byte order). It must be a consistent total order
    /// and the same every time the file is opened.
    void setComparison(RWdiskTreeCompareFunction fn) noexcept;
    void setComparison(RWdiskTreeByteCompareFunction fn) noexcept;
    /// Orders keys as strncmp over keyLength bytes does (the same order as
    /// setComparison(strncmp)), compared in place without a call per key.
    void setTextOrder() noexcept;

    /// Adds `key` with `value` (RWNIL or 0 .. 0xFFFFFFFE). Returns 1 when
    /// added, 0 when the key is already there (nothing changes), for a null
    /// key or a value out of range, or on a failure (see status()).
    int insertKeyAndValue(const char* key, RWoffset value);
    /// 1 with the value (and, when `foundKey` is not null, the stored key:
    /// keyLength bytes, no terminator added) when `key` is present; 0 otherwise.
    RWBoolean findKeyAndValue(const char* key, char* foundKey, RWoffset& value);
    /// The value of `key`, or RWNIL when absent.
    RWoffset findValue(const char* key);
    /// Removes `key` and gives its value; 0 when absent or on a failure.
    RWBoolean removeKeyAndValue(const char* key, RWoffset& value);
    /// Gives `key` a new value in place; 0 when absent or on a failure.
    RWBoolean replaceValue(const char* key, RWoffset value);
    /// Removes every key and frees every node block; the header stays. Also
    /// recovers a tree that met damage (unreachable blocks stay allocated).
    /// Returns 0 when the file has failed.
    RWBoolean clear();
    /// Number of keys held.
    std::uint32_t entries() const noexcept { return entries_; }
    /// Calls `fn` for every key in ascending order. `fn` must not change the
    /// tree. Returns 0 when damage stopped the walk part-way.
    RWBoolean applyToKeyAndValue(RWdiskTreeApplyFunction fn, void* user);

    /// With `on`, changed nodes stay in the cache and the header in memory
    /// until flush() (or the cache needs the slot, or the tree ends): for a
    /// file that is this process's scratch and is itself written back only
    /// when flushed. Turning it off flushes. Off by default.
    void setWriteBehind(bool on);
    /// Writes what setWriteBehind kept back; 0 when a write failed.
    RWBoolean flush();

    /// Offset of the tree header: pass it as `start` to open this tree again.
    RWoffset baseLocation() const noexcept { return base_; }
    unsigned keyLength() const noexcept { return keyLength_; }
    /// Levels of nodes; 0 for an empty tree.
    unsigned height() const noexcept { return height_; }

private:
    struct Node;
    struct Step;
    struct Steps;
    struct CacheSlot;
    struct BlockList;

    bool createTree(RWoffset start);
    bool openTree(RWoffset at, RWBoolean ignoreNull);
    /// The header, or with write-behind a note that it changed.
    bool writeHeader();
    bool writeHeaderNow();
    bool readNode(std::uint32_t offset, unsigned level, Node& out);
    /// The node at `offset`, read-only and valid until the next node is
    /// read or written: a cached one in place, else read into lookup_.
    const Node* peekNode(std::uint32_t offset, unsigned level);
    bool encodeNode(const Node& n);
    bool writeNode(const Node& n);
    /// writeNode, the cache taking `n`'s storage (left unspecified).
    bool writeNodeTaking(Node& n);
    bool remember(const Node& n, bool dirty = false);
    bool remember(Node& n, bool take, bool dirty);
    void forget(std::uint32_t offset) noexcept;
    bool normalise(const char* key) noexcept;
    int compare(const char* a, const char* b) const noexcept;
    std::size_t search(const Node& n, const char* key, bool& found) const noexcept;
    bool descend(const char* key, Steps& path, bool& found);
    enum class Reached : std::uint8_t { failed, key, leaf };
    /// Walks the cached nodes in place from the root towards `key`, calling
    /// visit(node, offset, index) at each; ends at the key or at a leaf.
    template <class Visit>
    Reached peekDown(const char* key, Visit&& visit);
    bool walk(std::uint32_t offset, unsigned level, std::uint64_t& budget, RWdiskTreeApplyFunction fn,
              void* user, std::vector<std::uint32_t>* nodes);
    bool usable() noexcept;
    bool fail(Status s) noexcept;
    std::uint64_t nodeBudget() const noexcept;
    /// The slot of the node at `offset` when the cache holds it; null otherwise.
    CacheSlot* cachedSlot(std::uint32_t offset) noexcept;
    /// The cached node of the key found last, while nothing changed since.
    const Node* hintedNode() noexcept;
    /// The cached slot of the leaf of the key inserted last when `key`
    /// (normalised) goes right after that key, with room there: no way
    /// down is needed. Null otherwise.
    CacheSlot* followsLastInsert(const char* key) noexcept;
    /// The insertion of the normalised key_ right after the key inserted
    /// last, in its cached leaf (write-behind only).
    int insertInCachedLeaf(CacheSlot& slot, RWoffset value);
    /// `needed` node blocks, or none (and false) when one cannot be had.
    bool allocateBlocks(BlockList& blocks, std::size_t needed);
    /// Puts key_ and `value` (stored form) into the path's leaf; each node
    /// that overflows splits into a new node of `blocks` (put in `made`),
    /// up to a new root when `newRoot`.
    void splitUpwards(Steps& path, Steps& made, std::uint32_t value, BlockList& blocks, bool newRoot);
    /// Removes the key the path ends at: from its leaf, or an inner key
    /// replaced by its predecessor (the path then runs down to that leaf).
    bool takeOutKey(Steps& path);
    enum class Refill : std::uint8_t { failed, lent, merged };
    /// Refills node `i` of the path, below the minimum, from a sibling
    /// that can lend a key, else by merging with one (its block in `freed`).
    Refill refill(Steps& path, std::size_t i, Steps& siblings, BlockList& freed);

    RWFileManager& file_;
    Status status_ = Status::ok;
    RWoffset base_ = RWNIL;
    unsigned keyLength_ = 16;
    unsigned halfOrder_ = 10;
    unsigned minFill_ = 10;
    unsigned flags_ = 0;
    unsigned height_ = 0;
    std::uint32_t root_ = 0xFFFFFFFFu;
    std::uint32_t entries_ = 0;
    std::uint32_t nodeSize_ = 0;
    RWdiskTreeCompareFunction textCompare_ = nullptr;
    RWdiskTreeByteCompareFunction byteCompare_ = nullptr;
    bool textOrder_ = false;
    std::vector<char> key_;        // the normalised argument key
    std::vector<CacheSlot> cache_; // up to cacheSize_ nodes
    std::uint64_t useCounter_ = 0; // for least-recently-used eviction
    std::size_t lastSlot_ = 0;     // the slot cachedSlot found last, tried first
    unsigned cacheSize_ = 10;
    bool writeBehind_ = false;
    bool headerDirty_ = false;
    // Working storage kept between operations so steady use allocates nothing.
    std::unique_ptr<Steps> path_;
    std::unique_ptr<Steps> spare_;
    std::unique_ptr<Node> lookup_; // a node peekNode read from the file
    std::vector<std::uint8_t> io_;
    // Keys are mostly looked up in their order: where the key found last
    // is, so the next one is tried beside it before a way down. Every
    // change of the tree or its order counts in changes_ and voids it.
    std::uint64_t changes_ = 0;
    std::uint64_t hintChanges_ = ~std::uint64_t{0};
    std::uint32_t hintNode_ = 0xFFFFFFFFu;
    std::size_t hintIndex_ = 0;
    // Keys mostly arrive in their order too: the leaf and place of the key
    // inserted last, and the least key above that leaf in its ancestors
    // (none: the leaf is the last), valid while nothing else changed.
    std::uint64_t insertChanges_ = ~std::uint64_t{0};
    std::uint32_t insertNode_ = 0xFFFFFFFFu;
    std::size_t insertIndex_ = 0;
    std::vector<char> insertBound_;
    bool insertBounded_ = false;
};
