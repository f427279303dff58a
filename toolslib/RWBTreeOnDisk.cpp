/*
 * Keeps a B-tree of fixed-length keys with 32-bit values in blocks of a file manager's file. An
 * operation checks the state, copies the key into key_ and goes down from the root through a small
 * cache of decoded nodes. Apart from one quick insert, changes are made on copies, which then go
 * to the file, or wait in the cache for flush() under write-behind. Each change steps changes_,
 * which makes positions remembered from earlier look-ups and inserts lapse. Even a look-up alters
 * the cache and shared buffers, so two threads must not use one tree at once.
 */
#include "RWBTreeOnDisk.h"

#include "RWByteOrder.h"
#include "RWFileManager.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>

namespace {

constexpr std::uint32_t treeMagic = 0x45525442u; // "BTRE"
constexpr std::uint32_t nodeMagic = 0x444E5442u; // "BTND"
constexpr std::uint16_t treeVersion = 1;

/// Tree header, in its own block at baseLocation().
struct BTreeHeader {
    Le32 magic;     ///< "BTRE"
    Le16 version;   ///< 1
    Le16 keyLength; ///< bytes of every key
    Le16 halfOrder; ///< h: a node holds at most 2h keys
    Le16 minFill;   ///< keys a node other than the root keeps at least (1 .. h)
    Le16 flags;     ///< bit 0: ignoreNull (keys are all keyLength bytes)
    Le16 height;    ///< levels of nodes, 0 when empty
    Le32 root;      ///< root node offset, 0xFFFFFFFF when empty
    Le32 entries;   ///< keys held
    Le32 nodeSize;  ///< bytes of a node, as keyLength and halfOrder give it
    Le32 reserved;  ///< 0
};
// The header is copied to and from a block as raw bytes, so the struct itself is the file format:
// padding or a moved field would make existing trees unreadable.
static_assert(sizeof(BTreeHeader) == 32);

/// Start of every node block; the key, value and child arrays follow.
struct BTreeNodeHeader {
    Le32 magic; ///< "BTND"
    Le16 count; ///< keys in use, 1 .. 2h
    Le16 level; ///< 0 for a leaf; a child is exactly one level below its parent
};
static_assert(sizeof(BTreeNodeHeader) == 8);

// Marks "no node" in root_ and Node::self and stands for RWNIL in stored values, so no real offset
// may equal it.
constexpr std::uint32_t nil32 = 0xFFFFFFFFu;
constexpr unsigned maxKeyLength = 512;
// A full node then has 510 keys, which the 16-bit count field can hold.
constexpr unsigned maxHalfOrder = 255;
// A fanout of at least 2 and at most 2^32 keys need fewer levels than this.
constexpr unsigned maxHeight = 48;

// Sizes a node for its full 2h slots however few are in use, so every node of a tree has the same
// size. With keys of 16 bytes and h = 10 there are 20 slots: 8 + 320 + 80 + 84 = 492 bytes. At
// both limits the sum is 265212, far from overflowing 32 bits.
constexpr std::uint32_t nodeBytes(unsigned keyLength, unsigned halfOrder) noexcept
{
    std::uint32_t slots = 2 * halfOrder;
    return static_cast<std::uint32_t>(sizeof(BTreeNodeHeader)) + slots * keyLength + slots * 4 +
           (slots + 1) * 4;
}

// Copying instead of casting the pointer keeps this valid for a buffer of any alignment.
template <typename T> T fromBytes(const std::uint8_t* in) noexcept
{
    T v;
    std::memcpy(&v, in, sizeof(T));
    return v;
}

template <typename T> void toBytes(const T& v, std::uint8_t* out) noexcept
{
    std::memcpy(out, &v, sizeof(T));
}

// Checked before a value enters the tree: an offset equal to nil32 would read back as RWNIL, and a
// larger one would lose its upper bits.
bool storable(RWoffset v) noexcept
{
    return v == RWNIL || (v >= 0 && v < static_cast<RWoffset>(nil32));
}

RWoffset fromStored(std::uint32_t v) noexcept
{
    return v == nil32 ? RWNIL : static_cast<RWoffset>(v);
}

std::uint32_t toStored(RWoffset v) noexcept
{
    return v == RWNIL ? nil32 : static_cast<std::uint32_t>(v);
}

} // namespace

// A node decoded from its block. The number of values is the key count, so keys, values and kids
// must be changed together to keep count × keyLength bytes, count values and count + 1 kids.
struct RWBTreeOnDisk::Node {
    std::uint32_t self = nil32;
    unsigned level = 0;
    std::vector<char> keys; // count × keyLength
    std::vector<std::uint32_t> values;
    std::vector<std::uint32_t> kids; // count + 1 for inner nodes, empty for leaves

    std::size_t count() const noexcept { return values.size(); }
    bool leaf() const noexcept { return level == 0; }
};

struct RWBTreeOnDisk::Step {
    Node node;
    std::size_t index = 0; // the key found, or the child taken
    bool dirty = false;    // to be written when the operation succeeds
};

// A stack of steps whose nodes keep their storage when popped, so a path
// reuses the vectors of the previous operation.
struct RWBTreeOnDisk::Steps {
    std::vector<Step> items;
    std::size_t used = 0;

    void clear() noexcept { used = 0; }
    // Growing items may move every step, so a reference to an earlier step of the same stack does
    // not outlive a push. The node handed out still holds what its last user left; the caller has
    // to set all of its fields.
    Step& push()
    {
        if (used == items.size())
            items.emplace_back();
        Step& s = items[used++];
        s.index = 0;
        s.dirty = false;
        return s;
    }
    std::size_t size() const noexcept { return used; }
    bool empty() const noexcept { return used == 0; }
    Step& operator[](std::size_t i) noexcept { return items[i]; }
    Step& front() noexcept { return items[0]; }
    Step& back() noexcept { return items[used - 1]; }
};

// A slot whose node.self is nil32 is free; its lastUse of 0 makes it the first to be reused.
struct RWBTreeOnDisk::CacheSlot {
    Node node;
    std::uint64_t lastUse = 0;
    bool dirty = false; // changed and not yet written (write-behind)
};

namespace {

using Keys = std::vector<char>;

// The key must not point into `keys` itself, since the insertion may move that storage while it is
// being read.
void insertKey(Keys& keys, std::size_t at, const char* key, unsigned kl)
{
    keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(at * kl), key, key + kl);
}

void eraseKey(Keys& keys, std::size_t at, unsigned kl)
{
    auto first = keys.begin() + static_cast<std::ptrdiff_t>(at * kl);
    keys.erase(first, first + kl);
}

void setKey(Keys& keys, std::size_t at, const char* key, unsigned kl)
{
    std::memcpy(keys.data() + at * kl, key, kl);
}

} // namespace

RWBTreeOnDisk::RWBTreeOnDisk(RWFileManager& file, unsigned nbuf, createMode mode, unsigned keyLength,
                             RWBoolean ignoreNull, RWoffset start, int /*style*/, unsigned halfOrder,
                             unsigned minFill)
    : file_(file), cacheSize_(std::max(nbuf, 1u)), path_(std::make_unique<Steps>()),
      spare_(std::make_unique<Steps>())
{
    if (!file_.isValid() || file_.Error()) {
        status_ = Status::badFile;
        return;
    }
    if (keyLength == 0 || keyLength > maxKeyLength || halfOrder == 0 || halfOrder > maxHalfOrder) {
        status_ = Status::badHeader;
        return;
    }
    keyLength_ = keyLength;
    halfOrder_ = halfOrder;
    // A minimum above h would be broken by every split, which leaves h keys on each side; a
    // minimum of 0 would let empty nodes stay in the tree.
    minFill_ = std::clamp(minFill, 1u, halfOrder);
    flags_ = ignoreNull ? 1u : 0u;
    nodeSize_ = nodeBytes(keyLength_, halfOrder_);
    key_.assign(keyLength_, 0);

    // Without a given offset the file's start is taken as the tree's header. When that is RWNIL
    // too there is nothing to open, and a tree is made whatever the mode.
    RWoffset at = start != RWNIL ? start : file_.start();
    if (mode == alwaysCreate || at == RWNIL)
        createTree(start);
    else
        openTree(at, ignoreNull);
}

RWBTreeOnDisk::~RWBTreeOnDisk()
{
    // Without write-behind each change has already gone to the file, so nothing is waiting here.
    if (writeBehind_)
        (void)flush();
    if (file_.isValid() && !file_.Error())
        file_.Flush();
}

void RWBTreeOnDisk::setWriteBehind(bool on)
{
    // What was held back is written before the mode changes, because later write-through changes
    // write only the nodes they touch.
    if (!on)
        (void)flush();
    writeBehind_ = on;
}

RWBoolean RWBTreeOnDisk::flush()
{
    bool ok = true;
    for (CacheSlot& slot : cache_) {
        if (!slot.dirty)
            continue;
        slot.dirty = false;
        // The write stands left of `&& ok` so that it is still tried for the remaining nodes after
        // one has failed.
        ok = encodeNode(slot.node) && ok;
    }
    // Written after the nodes, so that the root it names is already in the file.
    if (headerDirty_) {
        headerDirty_ = false;
        ok = writeHeaderNow() && ok;
    }
    return ok ? 1 : 0;
}

const char* RWBTreeOnDisk::statusText(Status s) noexcept
{
    switch (s) {
    case Status::ok:
        return "ok";
    case Status::badFile:
        return "file not usable";
    case Status::badHeader:
        return "no tree of these parameters";
    case Status::badNode:
        return "damaged tree node";
    case Status::noSpace:
        return "no space for a node";
    }
    return "unknown";
}

// Gives back false so that a caller can set the status and leave in one expression, as in `return
// fail(...)` or `write || fail(...)`; where the caller returns a number this becomes 0.
bool RWBTreeOnDisk::fail(Status s) noexcept
{
    status_ = s;
    return false;
}

// A bad header or node is a lasting state and blocks further operations, though clear() can still
// lift a bad node. A full or failing file is judged afresh each time, so an operation may succeed
// after an earlier noSpace.
bool RWBTreeOnDisk::usable() noexcept
{
    if (status_ == Status::badHeader || status_ == Status::badNode)
        return false;
    if (!file_.isValid() || file_.Error())
        return fail(Status::badFile);
    status_ = Status::ok;
    return true;
}

std::uint64_t RWBTreeOnDisk::nodeBudget() const noexcept
{
    // No file can hold more distinct nodes than this.
    return static_cast<std::uint64_t>(file_.endData()) / (nodeSize_ + 8u) + 1;
}

// Setting one order switches off the others, and a null function leaves plain memcmp. The header
// does not record the order, so a tree must be given the same one each time it is opened, before
// keys are looked up or inserted. changes_ is stepped because remembered positions were found
// under the old order.
void RWBTreeOnDisk::setComparison(RWdiskTreeCompareFunction fn) noexcept
{
    ++changes_;
    textCompare_ = fn;
    byteCompare_ = nullptr;
    textOrder_ = false;
}

void RWBTreeOnDisk::setComparison(RWdiskTreeByteCompareFunction fn) noexcept
{
    ++changes_;
    byteCompare_ = fn;
    textCompare_ = nullptr;
    textOrder_ = false;
}

void RWBTreeOnDisk::setTextOrder() noexcept
{
    ++changes_;
    textCompare_ = nullptr;
    byteCompare_ = nullptr;
    textOrder_ = true;
}

namespace {

// strncmp over n bytes, eight at a time on a little-endian host: the first
// byte that differs, or that ends the text in `a`, decides. A search makes
// thousands of these per page, and a call into the C library for each cost
// more than the compare.
int compareText(const char* a, const char* b, std::size_t n) noexcept
{
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t x = 0;
            std::uint64_t y = 0;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            // Sets the top bit of exactly those bytes of x that are 0. A byte of 0 gives 0x7F
            // after the addition and so 0x80 after the inversion; a byte of 1 gives 0x80 and so 0.
            // The masked sum is at most 0xFE, so no carry reaches the next byte.
            const std::uint64_t zeroInX = ~(((x & low7) + low7) | x | low7);
            if (const std::uint64_t stop = (x ^ y) | zeroInX) {
                // On a little-endian host the lowest set bit lies in the first byte in memory that
                // matters. For "ab" against "abc" that is byte 2, and the result is 0 - 0x63 =
                // -99; if both texts end there the difference is 0.
                const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(stop) / 8);
                return static_cast<unsigned char>(a[at]) - static_cast<unsigned char>(b[at]);
            }
        }
    }
    // Takes the last n % 8 bytes, or all of them on a host of the other byte order.
    for (; i < n; ++i) {
        const int d = static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
        if (d != 0 || a[i] == 0)
            return d;
    }
    return 0;
}

} // namespace

int RWBTreeOnDisk::compare(const char* a, const char* b) const noexcept
{
    if (textOrder_)
        return compareText(a, b, keyLength_);
    if (textCompare_)
        return textCompare_(a, b, keyLength_);
    if (byteCompare_)
        return byteCompare_(a, b, keyLength_);
    return std::memcmp(a, b, keyLength_);
}

// Copies the caller's key into key_ in the form in which keys are stored, so that searches compare
// like with like. A null key is refused.
bool RWBTreeOnDisk::normalise(const char* key) noexcept
{
    if (!key)
        return false;
    if (flags_ & 1u) {
        // With ignoreNull a zero byte is ordinary data, so the caller must supply all keyLength_
        // bytes.
        std::memcpy(key_.data(), key, keyLength_);
    } else {
        // Text ends at its first zero byte or at keyLength_, and the rest is cleared: "ab" in a
        // tree of 4-byte keys becomes 61 62 00 00. Without the clearing, bytes left from an
        // earlier key would make equal texts differ under memcmp.
        std::size_t n = strnlen(key, keyLength_);
        std::memcpy(key_.data(), key, n);
        std::fill(key_.begin() + static_cast<std::ptrdiff_t>(n), key_.end(), 0);
    }
    return true;
}

bool RWBTreeOnDisk::createTree(RWoffset start)
{
    RWoffset at = file_.allocate(sizeof(BTreeHeader));
    if (at == RWNIL)
        return fail(Status::noSpace);
    base_ = at;
    root_ = nil32;
    height_ = 0;
    entries_ = 0;
    if (!writeHeader())
        return false;
    // Only a tree made without a given offset becomes the file's start. Otherwise the start stays
    // as it is, and the new tree lies where the file allocated it, not at the offset given.
    if (start == RWNIL && !file_.setStart(base_))
        return fail(Status::badFile);
    return true;
}

bool RWBTreeOnDisk::openTree(RWoffset at, RWBoolean ignoreNull)
{
    std::uint8_t raw[sizeof(BTreeHeader)];
    if (!file_.readBlock(at, raw))
        return fail(file_.Error() ? Status::badFile : Status::badHeader);
    auto h = fromBytes<BTreeHeader>(raw);
    unsigned half = h.halfOrder.get();
    unsigned fill = h.minFill.get();
    unsigned height = h.height.get();
    std::uint32_t root = h.root.get();
    // Key length and ignoreNull must match what the caller asked for, while half order and minimum
    // fill are taken from the file and replace the constructor's. The node size is worked out
    // again rather than believed, and a root must be present exactly when the height is not 0.
    if (h.magic.get() != treeMagic || h.version.get() != treeVersion || h.keyLength.get() != keyLength_ ||
        (h.flags.get() & 1u) != (ignoreNull ? 1u : 0u) || half == 0 || half > maxHalfOrder || fill == 0 ||
        fill > half || h.nodeSize.get() != nodeBytes(keyLength_, half) || height > maxHeight ||
        (root == nil32) != (height == 0))
        return fail(Status::badHeader);
    base_ = at;
    halfOrder_ = half;
    minFill_ = fill;
    nodeSize_ = h.nodeSize.get();
    height_ = height;
    root_ = root;
    entries_ = h.entries.get();
    // Reading the root now reports a damaged tree on opening. base_ is already set by then, so
    // clear() can still empty such a tree.
    if (root_ != nil32) {
        Node root;
        if (!readNode(root_, height_ - 1, root))
            return false;
    }
    return true;
}

bool RWBTreeOnDisk::writeHeader()
{
    // Under write-behind a run of changes only marks the header, and flush() writes it once with
    // the final values.
    if (writeBehind_) {
        headerDirty_ = true;
        return true;
    }
    return writeHeaderNow();
}

bool RWBTreeOnDisk::writeHeaderNow()
{
    BTreeHeader h{};
    h.magic.set(treeMagic);
    h.version.set(treeVersion);
    h.keyLength.set(static_cast<std::uint16_t>(keyLength_));
    h.halfOrder.set(static_cast<std::uint16_t>(halfOrder_));
    h.minFill.set(static_cast<std::uint16_t>(minFill_));
    h.flags.set(static_cast<std::uint16_t>(flags_));
    h.height.set(static_cast<std::uint16_t>(height_));
    h.root.set(root_);
    h.entries.set(entries_);
    h.nodeSize.set(nodeSize_);
    h.reserved.set(0);
    std::uint8_t raw[sizeof h];
    toBytes(h, raw);
    return file_.writeBlock(base_, raw) || fail(Status::badFile);
}

bool RWBTreeOnDisk::remember(const Node& n, bool dirty)
{
    // With `take` false the node is only copied from, so casting the const away changes nothing in
    // it.
    return remember(const_cast<Node&>(n), false, dirty);
}

// Puts a node into the cache, replacing its older copy if there is one, else in a new slot while
// there is room, else in the slot unused for longest. With `take` the storage is swapped instead
// of copied, and the caller's node is left with the slot's old contents.
bool RWBTreeOnDisk::remember(Node& n, bool take, bool dirty)
{
    CacheSlot* victim = nullptr;
    for (CacheSlot& slot : cache_) {
        if (slot.node.self == n.self) {
            victim = &slot;
            break;
        }
        if (!victim || slot.lastUse < victim->lastUse)
            victim = &slot;
    }
    // A node must have one slot at most, so a new one is added only when the search did not find
    // this offset. Adding may move the slots, which ends the use of pointers to them.
    if (cache_.size() < cacheSize_ && (!victim || victim->node.self != n.self))
        victim = &cache_.emplace_back();
    bool ok = true;
    if (victim->node.self != n.self) {
        // Another node leaves the cache: what it kept back goes first.
        if (victim->dirty)
            ok = encodeNode(victim->node);
        victim->dirty = false;
    }
    if (take)
        std::swap(victim->node, n);
    else
        victim->node = n;
    // A node still waiting to be written keeps its mark even when it is remembered again as
    // unchanged.
    victim->dirty = victim->dirty || dirty;
    victim->lastUse = ++useCounter_;
    return ok;
}

void RWBTreeOnDisk::forget(std::uint32_t offset) noexcept
{
    for (CacheSlot& slot : cache_)
        if (slot.node.self == offset) {
            slot.node.self = nil32;
            slot.lastUse = 0;
            slot.dirty = false; // its block is freed: nothing may land there
        }
}

// Gives the caller its own copy of a node, from the cache or else from the file. The level is the
// one the caller's position in the tree demands; a block with another level is refused, so a
// damaged child offset cannot lead a descent round in circles.
bool RWBTreeOnDisk::readNode(std::uint32_t offset, unsigned level, Node& out)
{
    if (offset == nil32)
        return fail(Status::badNode);
    for (CacheSlot& slot : cache_) {
        if (slot.node.self == offset) {
            if (slot.node.level != level)
                return fail(Status::badNode);
            // Being a copy, it can be changed without touching the cached node, so an operation
            // that fails half-way leaves the tree as it was.
            out = slot.node;
            slot.lastUse = ++useCounter_;
            return true;
        }
    }
    io_.resize(nodeSize_);
    if (!file_.readBlock(offset, io_))
        return fail(file_.Error() ? Status::badFile : Status::badNode);
    auto h = fromBytes<BTreeNodeHeader>(io_.data());
    std::size_t count = h.count.get();
    std::size_t slots = 2 * halfOrder_;
    // A count of 0 is damage: a removal frees a node that runs empty and does not write it.
    if (h.magic.get() != nodeMagic || count == 0 || count > slots || h.level.get() != level)
        return fail(Status::badNode);

    out.self = offset;
    out.level = level;
    const std::size_t keysAt = sizeof(BTreeNodeHeader);
    const std::size_t valuesAt = keysAt + slots * keyLength_;
    const std::size_t kidsAt = valuesAt + slots * 4;
    out.keys.resize(count * keyLength_);
    std::memcpy(out.keys.data(), io_.data() + keysAt, count * keyLength_);
    out.values.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        out.values[i] = rwbytes::le32(io_, valuesAt + 4 * i);
    out.kids.clear();
    if (level > 0) {
        out.kids.resize(count + 1);
        for (std::size_t i = 0; i <= count; ++i)
            out.kids[i] = rwbytes::le32(io_, kidsAt + 4 * i);
    }
    // Has to come after the decoding: putting the node into the cache may push out a changed one,
    // and writing that one overwrites io_.
    return remember(out) || fail(Status::badFile);
}

// Like readNode, but hands out the cached node itself to save the copy. The pointer holds only
// until the next node is fetched, which may reuse the slot or lookup_.
const RWBTreeOnDisk::Node* RWBTreeOnDisk::peekNode(std::uint32_t offset, unsigned level)
{
    for (CacheSlot& slot : cache_) {
        if (slot.node.self == offset && offset != nil32) {
            if (slot.node.level != level) {
                fail(Status::badNode);
                return nullptr;
            }
            slot.lastUse = ++useCounter_;
            return &slot.node;
        }
    }
    if (!lookup_)
        lookup_ = std::make_unique<Node>();
    return readNode(offset, level, *lookup_) ? lookup_.get() : nullptr;
}

bool RWBTreeOnDisk::encodeNode(const Node& n)
{
    // Cleared first so that unused slots are written as zeros and not as remains of the block
    // handled before. The three arrays start at places fixed by 2h, not by the current count.
    io_.assign(nodeSize_, 0);
    std::size_t slots = 2 * halfOrder_;
    BTreeNodeHeader h;
    h.magic.set(nodeMagic);
    h.count.set(static_cast<std::uint16_t>(n.count()));
    h.level.set(static_cast<std::uint16_t>(n.level));
    toBytes(h, io_.data());
    const std::size_t keysAt = sizeof(BTreeNodeHeader);
    const std::size_t valuesAt = keysAt + slots * keyLength_;
    const std::size_t kidsAt = valuesAt + slots * 4;
    std::memcpy(io_.data() + keysAt, n.keys.data(), n.keys.size());
    for (std::size_t i = 0; i < n.count(); ++i)
        rwbytes::putLe32(io_, valuesAt + 4 * i, n.values[i]);
    for (std::size_t i = 0; i < n.kids.size(); ++i)
        rwbytes::putLe32(io_, kidsAt + 4 * i, n.kids[i]);
    return file_.writeBlock(n.self, io_) || fail(Status::badFile);
}

bool RWBTreeOnDisk::writeNode(const Node& n)
{
    // Under write-behind the file is touched here only if another changed node has to leave the
    // cache to make room.
    if (writeBehind_)
        return remember(n, true) || fail(Status::badFile);
    if (!encodeNode(n))
        return false;
    return remember(n) || fail(Status::badFile);
}

// For nodes the caller is finished with: after this call `n` holds some other node's contents and
// must not be read as the one written.
bool RWBTreeOnDisk::writeNodeTaking(Node& n)
{
    if (!writeBehind_ && !encodeNode(n))
        return false;
    // The cache takes the node's storage; the slot's old node is left behind.
    return remember(n, true, writeBehind_) || fail(Status::badFile);
}

namespace {

// Finds the first key not less than the one sought. If that is not an equal key, its index is both
// the place to insert at and the child to go down to. In b, d, f a search for e goes right of d,
// stops at f and gives 2, and kids[2] covers the keys between d and f.
template <class Compare>
std::size_t searchKeys(const char* keys, std::size_t count, std::size_t keyLength, const char* key,
                       bool& found, Compare&& compare) noexcept
{
    std::size_t lo = 0, hi = count;
    while (lo < hi) {
        std::size_t mid = lo + (hi - lo) / 2;
        if (compare(keys + mid * keyLength, key) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    found = lo < count && compare(keys + lo * keyLength, key) == 0;
    return lo;
}

} // namespace

std::size_t RWBTreeOnDisk::search(const Node& n, const char* key, bool& found) const noexcept
{
    // Text order, the page files' own, is compared inline.
    if (textOrder_)
        return searchKeys(
            n.keys.data(), n.count(), keyLength_, key, found,
            [length = keyLength_](const char* a, const char* b) { return compareText(a, b, length); });
    return searchKeys(n.keys.data(), n.count(), keyLength_, key, found,
                      [this](const char* a, const char* b) { return compare(a, b); });
}

// Copies the nodes on the way down into `path` for an operation that will change them. It stops at
// the node holding the key, which may be an inner one, or at a leaf. An empty tree gives true with
// an empty path and `found` false.
bool RWBTreeOnDisk::descend(const char* key, Steps& path, bool& found)
{
    path.clear();
    found = false;
    if (root_ == nil32)
        return true;
    std::uint32_t offset = root_;
    // Levels fall by one at each step, so this ends after height_ nodes.
    for (unsigned level = height_ - 1;; --level) {
        Step& s = path.push();
        if (!readNode(offset, level, s.node))
            return false;
        s.index = search(s.node, key, found);
        if (found || level == 0)
            return true;
        offset = s.node.kids[s.index];
    }
}

// The same way down as descend() but without copies; the visitor sees each node and must copy what
// it wants to keep. The tree must not be empty, since height_ - 1 would wrap round.
template <class Visit>
RWBTreeOnDisk::Reached RWBTreeOnDisk::peekDown(const char* key, Visit&& visit)
{
    std::uint32_t offset = root_;
    // Levels fall by one at each step, so this ends after height_ nodes.
    for (unsigned level = height_ - 1;; --level) {
        const Node* n = peekNode(offset, level);
        if (!n)
            return Reached::failed;
        bool found = false;
        const std::size_t index = search(*n, key, found);
        visit(*n, offset, index);
        if (found)
            return Reached::key;
        if (level == 0)
            return Reached::leaf;
        offset = n->kids[index];
    }
}

// Finds a node only if it is cached and does not read the file. lastSlot_ is just a guess that is
// checked on every call, so it may be out of date after slots have moved or gone.
RWBTreeOnDisk::CacheSlot* RWBTreeOnDisk::cachedSlot(std::uint32_t offset) noexcept
{
    if (offset == nil32)
        return nullptr;
    // Hints ask for the same node again and again.
    if (lastSlot_ >= cache_.size() || cache_[lastSlot_].node.self != offset) {
        lastSlot_ = 0;
        while (lastSlot_ < cache_.size() && cache_[lastSlot_].node.self != offset)
            ++lastSlot_;
        if (lastSlot_ == cache_.size())
            return nullptr;
    }
    CacheSlot& slot = cache_[lastSlot_];
    slot.lastUse = ++useCounter_;
    return &slot;
}

// Returns the leaf that can take the key right after the last insertion, or null when the normal
// way down is needed. If 20 was put last into 10, 20, 30, then 25 fits and 35 does not. A full
// leaf is turned down because it would have to split.
RWBTreeOnDisk::CacheSlot* RWBTreeOnDisk::followsLastInsert(const char* key) noexcept
{
    // Between the key inserted last and the next key of the tree, which is
    // the next in its leaf or else the bound, no key is stored: one in that
    // gap is new and goes right there.
    CacheSlot* slot = cachedSlot(insertNode_);
    const Node* leaf = slot ? &slot->node : nullptr;
    if (!leaf || !leaf->leaf() || leaf->count() >= 2 * halfOrder_ || insertIndex_ >= leaf->count())
        return nullptr;
    const char* keys = leaf->keys.data();
    if (compare(keys + insertIndex_ * keyLength_, key) >= 0)
        return nullptr;
    if (insertIndex_ + 1 < leaf->count())
        return compare(key, keys + (insertIndex_ + 1) * keyLength_) < 0 ? slot : nullptr;
    return !insertBounded_ || compare(key, insertBound_.data()) < 0 ? slot : nullptr;
}

// Node blocks of one change: at most one per level and one for a new root.
struct RWBTreeOnDisk::BlockList {
    std::uint32_t offsets[maxHeight + 1];
    std::size_t count = 0;
    std::uint32_t take() noexcept { return offsets[--count]; }
};

// Adds a new key and returns 0 for one already held, whose value stays as it was. The way down is
// recorded first, then the blocks for splits are allocated, then copies of the affected nodes are
// changed, and only then is anything written.
int RWBTreeOnDisk::insertKeyAndValue(const char* key, RWoffset value)
{
    // Compared before changes_ is stepped. It holds only if the last change was an insertion that
    // left a hint, and stepping at once makes the hint lapse if this call fails.
    const bool afterLast = insertChanges_ == changes_;
    ++changes_;
    if (!storable(value) || !usable() || !normalise(key))
        return 0;
    // The way down is found in the cached nodes where they are; only the
    // nodes the insertion changes are copied.
    std::uint32_t offsets[maxHeight];
    std::size_t indexes[maxHeight];
    std::size_t counts[maxHeight];
    std::size_t levels = 0;
    CacheSlot* hinted = root_ != nil32 && afterLast ? followsLastInsert(key_.data()) : nullptr;
    if (hinted) {
        // Only the leaf changes: the levels above it are not looked at.
        if (writeBehind_ && entries_ != nil32)
            return insertInCachedLeaf(*hinted, value);
        // Only the leaf's entries are filled in. That is enough: this leaf has room, so there is
        // no split and the loops below do not look at higher levels.
        levels = height_;
        offsets[levels - 1] = insertNode_;
        indexes[levels - 1] = insertIndex_ + 1;
        counts[levels - 1] = hinted->node.count();
    } else if (root_ != nil32) {
        insertBound_.resize(keyLength_);
        insertBounded_ = false;
        const Reached reached = peekDown(key_.data(), [&](const Node& n, std::uint32_t offset, std::size_t index) {
            offsets[levels] = offset;
            indexes[levels] = index;
            counts[levels] = n.count();
            ++levels;
            // The key right of the child taken is the upper limit of everything below it. Deeper
            // nodes give tighter limits, so the last one copied is the key that follows the leaf;
            // on the right edge of the tree there is none.
            if (!n.leaf() && index < n.count()) {
                std::memcpy(insertBound_.data(), n.keys.data() + index * keyLength_, keyLength_);
                insertBounded_ = true;
            }
        });
        if (reached != Reached::leaf)
            return 0;
    }
    // entries_ is a 32-bit count in the header, and one more key would wrap it to 0.
    if (entries_ == nil32)
        return fail(Status::noSpace);

    const std::size_t maxKeys = 2 * halfOrder_;
    std::size_t splits = 0;
    // Counts the full nodes from the leaf upwards, since each of them will split. With h = 2 and
    // counts of 3, 4, 4 from the root down there are 2 splits and the root takes a key. With 4, 4,
    // 4 there are 3 and a new root is needed, 4 blocks in all. In an empty tree 0 equals 0 levels,
    // which asks for the first root.
    while (splits < levels && counts[levels - 1 - splits] >= maxKeys)
        ++splits;
    const bool newRoot = splits == levels;
    if (newRoot && height_ >= maxHeight)
        return fail(Status::noSpace);
    Steps& path = *path_;
    path.clear();
    // Copies just the nodes that will change: those that split and the one above them that takes
    // the last risen key.
    for (std::size_t i = newRoot ? 0 : levels - 1 - splits; i < levels; ++i) {
        Step& s = path.push();
        if (!readNode(offsets[i], height_ - 1 - static_cast<unsigned>(i), s.node))
            return 0;
        s.index = indexes[i];
    }

    // Every block the insertion needs is allocated before anything changes.
    BlockList blocks;
    if (!allocateBlocks(blocks, splits + (newRoot ? 1 : 0)))
        return fail(Status::noSpace);
    Steps& made = *spare_;
    splitUpwards(path, made, toStored(value), blocks, newRoot);
    ++entries_;

    // The path's nodes are not needed after this: the cache takes them.
    for (std::size_t i = 0; i < path.size(); ++i)
        if (path[i].dirty && !writeNodeTaking(path[i].node))
            return 0;
    for (std::size_t i = 0; i < made.size(); ++i)
        if (!writeNodeTaking(made[i].node))
            return 0;
    if (!writeHeader())
        return 0;
    // After a split the key may sit in another node or at another index, so a hint is left only
    // when the leaf took it directly.
    if (splits == 0 && !newRoot) {
        insertChanges_ = changes_;
        insertNode_ = offsets[levels - 1];
        insertIndex_ = indexes[levels - 1];
    }
    return 1;
}

int RWBTreeOnDisk::insertInCachedLeaf(CacheSlot& slot, RWoffset value)
{
    // Nothing is written before the flush: the cached leaf takes the key in
    // place, as it would take a changed copy.
    Node& leaf = slot.node;
    // The new key goes right after the previous one and becomes the position for the next call, so
    // a run of ascending keys stays on this path until the leaf is full or the upper bound is
    // reached. The caller has checked both.
    ++insertIndex_;
    insertKey(leaf.keys, insertIndex_, key_.data(), keyLength_);
    leaf.values.insert(leaf.values.begin() + static_cast<std::ptrdiff_t>(insertIndex_), toStored(value));
    slot.dirty = true;
    ++entries_;
    headerDirty_ = true;
    insertChanges_ = changes_;
    return 1;
}

// Takes all the blocks or none: if one cannot be had, those already taken are given back and the
// tree has not changed.
bool RWBTreeOnDisk::allocateBlocks(BlockList& blocks, std::size_t needed)
{
    for (blocks.count = 0; blocks.count < needed; ++blocks.count) {
        const RWoffset b = file_.allocate(nodeSize_);
        if (b == RWNIL) {
            while (blocks.count > 0)
                (void)file_.deallocate(blocks.take());
            return false;
        }
        blocks.offsets[blocks.count] = static_cast<std::uint32_t>(b);
    }
    return true;
}

void RWBTreeOnDisk::splitUpwards(Steps& path, Steps& made, std::uint32_t value, BlockList& blocks, bool newRoot)
{
    // Insert at the leaf; a node that overflows splits and the middle key
    // rises into its parent.
    const std::size_t maxKeys = 2 * halfOrder_;
    made.clear();
    std::vector<char>& carry = key_; // the argument key is not needed again
    std::uint32_t carryValue = value;
    std::uint32_t carryRight = nil32;
    // Each round puts the carried key into one node. With h = 2, adding 25 to 10, 20, 30, 40 makes
    // five keys: 10 and 20 stay, 25 rises, and 30 and 40 move to a new node on the right. The
    // first node that does not overflow ends the work.
    for (std::size_t i = path.size(); i-- > 0;) {
        Node& n = path[i].node;
        const std::size_t at = path[i].index;
        insertKey(n.keys, at, carry.data(), keyLength_);
        n.values.insert(n.values.begin() + static_cast<std::ptrdiff_t>(at), carryValue);
        // The new right half belongs just after the child that was split. carryRight is still
        // nil32 in the first round, but that round is at a leaf, which has no children.
        if (!n.leaf())
            n.kids.insert(n.kids.begin() + static_cast<std::ptrdiff_t>(at) + 1, carryRight);
        path[i].dirty = true;
        if (n.count() <= maxKeys)
            break;
        // 2h + 1 keys: h stay, the middle one rises, h move right.
        const std::size_t h = halfOrder_;
        Node& r = made.push().node;
        r.self = blocks.take();
        r.level = n.level;
        r.keys.assign(n.keys.begin() + static_cast<std::ptrdiff_t>((h + 1) * keyLength_), n.keys.end());
        r.values.assign(n.values.begin() + static_cast<std::ptrdiff_t>(h + 1), n.values.end());
        r.kids.clear();
        // An inner node of 2h + 1 keys has 2h + 2 children, so h + 1 go with each half.
        if (!n.leaf())
            r.kids.assign(n.kids.begin() + static_cast<std::ptrdiff_t>(h + 1), n.kids.end());
        // Saved before the node is cut down to h keys, which drops this one.
        std::memcpy(carry.data(), n.keys.data() + h * keyLength_, keyLength_);
        carryValue = n.values[h];
        carryRight = r.self;
        n.keys.resize(h * keyLength_);
        n.values.resize(h);
        if (!n.leaf())
            n.kids.resize(h + 1);
    }
    if (!newRoot)
        return;
    Node& top = made.push().node;
    top.self = blocks.take();
    top.keys.assign(carry.begin(), carry.end());
    top.values.assign(1, carryValue);
    top.kids.clear();
    top.level = 0;
    // The old root keeps its block as the left half and the new node becomes the right one, so the
    // tree grows by a level at the top and all leaves stay at the same depth. With an empty path
    // this is the tree's first node, a leaf with one key.
    if (!path.empty()) {
        top.level = path.front().node.level + 1;
        top.kids = {path.front().node.self, carryRight};
    }
    root_ = top.self;
    ++height_;
}

// The remembered position counts only while nothing has changed since it was taken and its node is
// still cached; otherwise the look-up goes down from the root.
const RWBTreeOnDisk::Node* RWBTreeOnDisk::hintedNode() noexcept
{
    const CacheSlot* slot = hintChanges_ == changes_ ? cachedSlot(hintNode_) : nullptr;
    return slot ? &slot->node : nullptr;
}

// The return value tells whether the key is there; `value` alone does not, as a key may be stored
// with RWNIL. On success the position is kept as a hint for the next look-up.
RWBoolean RWBTreeOnDisk::findKeyAndValue(const char* key, char* foundKey, RWoffset& value)
{
    value = RWNIL;
    if (!usable() || !normalise(key) || root_ == nil32)
        return 0;
    // A look-up changes nothing: it searches the cached nodes where they
    // are. A key in a node of the tree is that key's one place, so the key
    // after the one found last (or that one again) needs no way down.
    const Node* at = nullptr;
    std::size_t where = 0;
    // The following key is tried first, which suits look-ups in ascending order: after index 3,
    // index 4 is compared and then 3 again.
    if (const Node* n = hintedNode()) {
        for (const std::size_t i : {hintIndex_ + 1, hintIndex_}) {
            if (i < n->count() && compare(n->keys.data() + i * keyLength_, key_.data()) == 0) {
                at = n;
                where = i;
                break;
            }
        }
    }
    // The visitor overwrites the position at each level, so it ends at the last node seen, which
    // is the holder only if the key was reached.
    if (!at && peekDown(key_.data(), [&](const Node& n, std::uint32_t, std::size_t index) {
            at = &n;
            where = index;
        }) != Reached::key)
        return 0;
    hintChanges_ = changes_;
    hintNode_ = at->self;
    hintIndex_ = where;
    value = fromStored(at->values[where]);
    // foundKey needs room for keyLength_ bytes and gets no terminating zero beyond them.
    if (foundKey)
        std::memcpy(foundKey, at->keys.data() + where * keyLength_, keyLength_);
    return 1;
}

// RWNIL stands for an absent key, a stored RWNIL and a failure alike; findKeyAndValue() or the
// status tells them apart.
RWoffset RWBTreeOnDisk::findValue(const char* key)
{
    RWoffset value = RWNIL;
    findKeyAndValue(key, nullptr, value);
    return value;
}

// Changes the value of a key already held and does not add a missing one. Only the holding node is
// written, since neither the root nor the key count changes.
RWBoolean RWBTreeOnDisk::replaceValue(const char* key, RWoffset value)
{
    ++changes_;
    if (!storable(value) || !usable() || !normalise(key))
        return 0;
    Steps& path = *path_;
    bool found = false;
    if (!descend(key_.data(), path, found) || !found)
        return 0;
    Step& s = path.back();
    s.node.values[s.index] = toStored(value);
    return writeNode(s.node);
}

// Takes the key out of a leaf, refills short nodes on the way up, drops an emptied root, then
// writes and finally frees blocks. `value` is set only when all of that has succeeded, and is
// RWNIL otherwise.
RWBoolean RWBTreeOnDisk::removeKeyAndValue(const char* key, RWoffset& value)
{
    ++changes_;
    value = RWNIL;
    if (!usable() || !normalise(key))
        return 0;
    Steps& path = *path_;
    bool found = false;
    if (!descend(key_.data(), path, found) || !found)
        return 0;
    const Step& holder = path.back();
    // Read now because takeOutKey() erases or replaces this value, and its pushes may move the
    // step `holder` refers to.
    const RWoffset removed = fromStored(holder.node.values[holder.index]);
    if (!takeOutKey(path))
        return 0;

    // Refill nodes that fell below the minimum, from the leaf upwards. Only
    // the siblings marked dirty are written.
    Steps& siblings = *spare_;
    siblings.clear();
    BlockList freed; // blocks the tree no longer needs
    // The root is left out, as it may hold fewer keys than the minimum. Everything up to the end
    // of this loop works on copies, so a sibling that cannot be read stops the removal before the
    // tree is touched.
    for (std::size_t i = path.size() - 1; i > 0 && path[i].node.count() < minFill_; --i) {
        const Refill refilled = refill(path, i, siblings, freed);
        if (refilled == Refill::failed)
            return fail(Status::badNode);
        // A loan leaves the parent's key count as it was, so no node further up can have become
        // short. A merge takes a key from the parent, which is why the loop then goes on.
        if (refilled == Refill::lent)
            break;
    }
    Node& top = path.front().node;
    // An empty root is either a leaf that lost the tree's last key or an inner node whose last two
    // children were merged. In the second case the remaining child becomes the root and the tree
    // loses a level.
    if (top.count() == 0) {
        root_ = top.leaf() ? nil32 : top.kids.front();
        --height_;
        freed.offsets[freed.count++] = top.self;
        // Its block is about to be freed, so the copy must not be written.
        path.front().dirty = false;
    }
    // The count comes from the header and is not compared with the nodes on opening, so it is kept
    // from wrapping below 0.
    if (entries_ > 0)
        --entries_;

    for (std::size_t i = 0; i < path.size(); ++i)
        if (path[i].dirty && !writeNode(path[i].node))
            return 0;
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].dirty && !writeNode(siblings[i].node))
            return 0;
    if (!writeHeader())
        return 0;
    // Freed only once the tree no longer refers to them.
    for (std::size_t i = 0; i < freed.count; ++i) {
        // The cached copy goes too, or it would be served in place of a new node that later gets
        // the same block.
        forget(freed.offsets[i]);
        (void)file_.deallocate(freed.offsets[i]);
    }
    value = removed;
    return 1;
}

// Expects the path to end at the node holding the key. In the end a leaf has lost a key, since
// taking one out of an inner node would leave two children with no key between them. The path is
// extended down to that leaf so that refilling can start there.
bool RWBTreeOnDisk::takeOutKey(Steps& path)
{
    const std::size_t kl = keyLength_;
    const std::size_t holder = path.size() - 1;
    const std::size_t at = path[holder].index;
    if (path[holder].node.leaf()) {
        Node& n = path[holder].node;
        eraseKey(n.keys, at, keyLength_);
        n.values.erase(n.values.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
        // An inner key is replaced by its predecessor, the last key of the
        // rightmost leaf of its left subtree.
        std::uint32_t offset = path[holder].node.kids[at];
        for (unsigned level = path[holder].node.level - 1;; --level) {
            Step& s = path.push();
            if (!readNode(offset, level, s.node))
                return false;
            // The index past the last key is the rightmost child; refill() later reads it as the
            // place where the next node of the path hangs.
            s.index = s.node.count();
            if (level == 0)
                break;
            offset = s.node.kids[s.index];
        }
        Node& leaf = path.back().node;
        std::size_t last = leaf.count() - 1;
        // With keys 20 and 40 in the inner node and 25 and 30 in the leaf left of 40, removing 40
        // puts 30 in its place and leaves 25. All keys on the left stay smaller and all on the
        // right larger.
        setKey(path[holder].node.keys, at, leaf.keys.data() + last * kl, keyLength_);
        path[holder].node.values[at] = leaf.values[last];
        path[holder].dirty = true;
        leaf.keys.resize(last * kl);
        leaf.values.pop_back();
    }
    path.back().dirty = true;
    return true;
}

// Brings path[i] back to the minimum through its parent. It first tries to borrow one key from the
// left and then from the right sibling, and merges only if neither can spare one. Blocks emptied
// by a merge are put on `freed` and not given back here.
RWBTreeOnDisk::Refill RWBTreeOnDisk::refill(Steps& path, std::size_t i, Steps& siblings, BlockList& freed)
{
    const std::size_t kl = keyLength_;
    Node& n = path[i].node;
    Node& parent = path[i - 1].node;
    const std::size_t ci = path[i - 1].index;
    path[i - 1].dirty = true;
    // Indices, not pointers: a push may move the steps.
    constexpr std::size_t none = ~std::size_t{0};
    std::size_t left = none, right = none;
    if (ci > 0) {
        left = siblings.size();
        Node& l = siblings.push().node;
        // Two neighbouring entries with the same block mean a damaged parent; borrowing or merging
        // would then mix a node with itself.
        if (!readNode(parent.kids[ci - 1], n.level, l) || l.self == n.self)
            return Refill::failed;
        // The key moves round through the parent to keep the order. With a minimum of 2, left 10,
        // 20, 30, parent key 40 and this node 50 become 10, 20, then 30, then 40, 50. In inner
        // nodes the left one's last child comes along.
        if (l.count() > minFill_) {
            insertKey(n.keys, 0, parent.keys.data() + (ci - 1) * kl, keyLength_);
            n.values.insert(n.values.begin(), parent.values[ci - 1]);
            if (!n.leaf()) {
                n.kids.insert(n.kids.begin(), l.kids.back());
                l.kids.pop_back();
            }
            std::size_t last = l.count() - 1;
            setKey(parent.keys, ci - 1, l.keys.data() + last * kl, keyLength_);
            parent.values[ci - 1] = l.values[last];
            l.keys.resize(last * kl);
            l.values.pop_back();
            siblings[left].dirty = true;
            return Refill::lent;
        }
    }
    if (ci < parent.count()) {
        right = siblings.size();
        Node& r = siblings.push().node;
        if (!readNode(parent.kids[ci + 1], n.level, r) || r.self == n.self)
            return Refill::failed;
        // The mirror image: the parent's key is appended here, and the right sibling's first key
        // takes its place, with its first child moving over.
        if (r.count() > minFill_) {
            n.keys.insert(n.keys.end(), parent.keys.begin() + static_cast<std::ptrdiff_t>(ci * kl),
                          parent.keys.begin() + static_cast<std::ptrdiff_t>((ci + 1) * kl));
            n.values.push_back(parent.values[ci]);
            if (!n.leaf()) {
                n.kids.push_back(r.kids.front());
                r.kids.erase(r.kids.begin());
            }
            setKey(parent.keys, ci, r.keys.data(), keyLength_);
            parent.values[ci] = r.values.front();
            eraseKey(r.keys, 0, keyLength_);
            r.values.erase(r.values.begin());
            siblings[right].dirty = true;
            return Refill::lent;
        }
    }
    // Neither sibling can lend: merge with one of them. Both hold at most
    // minFill keys and this node fewer, so the result fits in 2h.
    if (left != none) {
        // The parent's key between the two comes down as well, because nothing is left for it to
        // separate. With a minimum of 2, left 10, 20, key 30 and this node 40 become 10, 20, 30,
        // 40.
        Node& l = siblings[left].node;
        l.keys.insert(l.keys.end(), parent.keys.begin() + static_cast<std::ptrdiff_t>((ci - 1) * kl),
                      parent.keys.begin() + static_cast<std::ptrdiff_t>(ci * kl));
        l.values.push_back(parent.values[ci - 1]);
        l.keys.insert(l.keys.end(), n.keys.begin(), n.keys.end());
        l.values.insert(l.values.end(), n.values.begin(), n.values.end());
        l.kids.insert(l.kids.end(), n.kids.begin(), n.kids.end());
        eraseKey(parent.keys, ci - 1, keyLength_);
        parent.values.erase(parent.values.begin() + static_cast<std::ptrdiff_t>(ci - 1));
        // The entry to drop is this node's own, one past the key taken out.
        parent.kids.erase(parent.kids.begin() + static_cast<std::ptrdiff_t>(ci));
        freed.offsets[freed.count++] = n.self;
        path[i].dirty = false;
        siblings[left].dirty = true;
        return Refill::merged;
    }
    if (right != none) {
        // Reached only by a leftmost child. This node takes in the right one and is already marked
        // for writing, having just lost a key itself or through a merge below it.
        Node& r = siblings[right].node;
        n.keys.insert(n.keys.end(), parent.keys.begin() + static_cast<std::ptrdiff_t>(ci * kl),
                      parent.keys.begin() + static_cast<std::ptrdiff_t>((ci + 1) * kl));
        n.values.push_back(parent.values[ci]);
        n.keys.insert(n.keys.end(), r.keys.begin(), r.keys.end());
        n.values.insert(n.values.end(), r.values.begin(), r.values.end());
        n.kids.insert(n.kids.end(), r.kids.begin(), r.kids.end());
        eraseKey(parent.keys, ci, keyLength_);
        parent.values.erase(parent.values.begin() + static_cast<std::ptrdiff_t>(ci));
        parent.kids.erase(parent.kids.begin() + static_cast<std::ptrdiff_t>(ci) + 1);
        freed.offsets[freed.count++] = r.self;
        return Refill::merged;
    }
    return Refill::failed;
}

// Visits child i before key i, and the last child after the last key, which gives ascending order.
// With `nodes` it collects block offsets, and without `fn` it does nothing else. It stops at the
// first bad node, so `fn` may already have seen the keys before it.
bool RWBTreeOnDisk::walk(std::uint32_t offset, unsigned level, std::uint64_t& budget,
                         RWdiskTreeApplyFunction fn, void* user, std::vector<std::uint32_t>* nodes)
{
    // The level check rules out loops; the budget rules out a node shared by
    // many parents, which would otherwise multiply the work.
    if (budget == 0)
        return fail(Status::badNode);
    --budget;
    // Each level holds its own copy, because reading the children may push this node out of the
    // cache.
    Node n;
    if (!readNode(offset, level, n))
        return false;
    if (nodes)
        nodes->push_back(offset);
    // One byte longer than a key, so the callback gets terminated text even when a key fills its
    // whole length.
    std::vector<char> key(keyLength_ + 1, 0);
    for (std::size_t i = 0; i <= n.count(); ++i) {
        if (!n.leaf() && !walk(n.kids[i], level - 1, budget, fn, user, nodes))
            return false;
        if (fn && i < n.count()) {
            std::memcpy(key.data(), n.keys.data() + i * keyLength_, keyLength_);
            fn(key.data(), fromStored(n.values[i]), user);
        }
    }
    return true;
}

// An empty tree counts as success without a call of `fn`; on failure the status tells why.
RWBoolean RWBTreeOnDisk::applyToKeyAndValue(RWdiskTreeApplyFunction fn, void* user)
{
    if (!usable())
        return 0;
    if (root_ == nil32)
        return 1;
    std::uint64_t budget = nodeBudget();
    return walk(root_, height_ - 1, budget, fn, user, nullptr);
}

RWBoolean RWBTreeOnDisk::clear()
{
    ++changes_;
    // Does not go through usable(), because emptying is the way out of a damaged node. After a bad
    // header there is no tree whose blocks could be named.
    if (status_ == Status::badHeader || base_ == RWNIL)
        return 0;
    if (!file_.isValid() || file_.Error())
        return fail(Status::badFile);
    // Collect what can be reached safely; on damage the rest stays allocated.
    std::vector<std::uint32_t> nodes;
    if (root_ != nil32) {
        std::uint64_t budget = nodeBudget();
        // The result is left aside and the status reset below, since a partial list is enough
        // here. The cache must still be in place: under write-behind a node may exist only there.
        walk(root_, height_ - 1, budget, nullptr, nullptr, &nodes);
    }
    status_ = Status::ok;
    root_ = nil32;
    height_ = 0;
    entries_ = 0;
    // Changed nodes are dropped unwritten, as their blocks are about to be freed and might be
    // given to something else.
    cache_.clear();
    // Comes before the blocks are freed; if it fails they stay allocated, since the header in the
    // file may still lead to them.
    if (!writeHeader())
        return 0;
    for (std::uint32_t b : nodes)
        (void)file_.deallocate(b);
    return 1;
}
