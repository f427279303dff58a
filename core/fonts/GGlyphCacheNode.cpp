/*
 * Holds the bytes of one cached glyph as up to two heap blocks and moves them in and out of stored
 * form. Blocks come in through the two-buffer constructor, merge or a restore, and both the
 * destructor and a restore free them through freeBlocks. A null pointer goes with length 0
 * throughout, so an absent block and an empty one are the same thing. The block accessors hand out
 * borrowed views, which must not be used once this node has freed its bytes.
 */
#include "GGlyphCacheNode.h"

#include "GDataBuffer.h"
#include "GStoredFields.h"

#include <cstring>
#include <new>
#include <utility>

GOBJECT_DEFINE(GGlyphCacheNode)

namespace {

// Takes the bytes out of `buffer` and deletes it; a block that cannot be
// taken stays absent.
std::uint8_t* takeBytes(GDataBuffer* buffer, std::uint32_t& length)
{
    length = 0;
    if (!buffer)
        return nullptr;
    // An empty buffer is not asked for its bytes, so a zero-length block ends up null with length
    // 0, just like a missing buffer.
    std::uint8_t* bytes = buffer->length() ? buffer->release() : nullptr;
    if (bytes)
        length = buffer->length();
    delete buffer;
    return bytes;
}

} // namespace

GGlyphCacheNode::GGlyphCacheNode() noexcept = default;

GGlyphCacheNode::GGlyphCacheNode(GDataBuffer* first, GDataBuffer* second)
{
    first_ = takeBytes(first, firstLength_);
    second_ = takeBytes(second, secondLength_);
}

GGlyphCacheNode::GGlyphCacheNode(const GGlyphCacheNode& other) noexcept : GObject(other) {}

GGlyphCacheNode::~GGlyphCacheNode()
{
    freeBlocks();
}

void GGlyphCacheNode::freeBlocks() noexcept
{
    delete[] first_;
    delete[] second_;
    first_ = second_ = nullptr;
    firstLength_ = secondLength_ = 0;
}

void GGlyphCacheNode::merge(GGlyphCacheNode* other)
{
    if (!other || other == this)
        return;
    // A block already here wins. If this node has only a first block and `other` has both, the
    // second moves over and the first of `other` is deleted with it. The exchange nulls the moved
    // pointer so that the destructor of `other` does not free it.
    if (!first_ && other->first_) {
        first_ = std::exchange(other->first_, nullptr);
        firstLength_ = std::exchange(other->firstLength_, 0u);
    }
    if (!second_ && other->second_) {
        second_ = std::exchange(other->second_, nullptr);
        secondLength_ = std::exchange(other->secondLength_, 0u);
    }
    delete other;
}

GDataBuffer* GGlyphCacheNode::firstBlock() const
{
    return first_ ? new GDataBuffer(first_, firstLength_, GDataBuffer::Ownership::borrowed) : nullptr;
}

std::uint32_t GGlyphCacheNode::firstLength() const
{
    return firstLength_;
}

GDataBuffer* GGlyphCacheNode::secondBlock() const
{
    return second_ ? new GDataBuffer(second_, secondLength_, GDataBuffer::Ownership::borrowed) : nullptr;
}

std::uint32_t GGlyphCacheNode::secondLength() const
{
    return secondLength_;
}

std::uint32_t GGlyphCacheNode::binaryStoreSize() const
{
    // The 12 is the version and the two lengths, 4 bytes each. Blocks of 10 and 0 bytes add 22 to
    // the GObject part. This must match what saveParts writes.
    return GObject::binaryStoreSize() + 12 + firstLength_ + secondLength_;
}

template <typename Out> void GGlyphCacheNode::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, firstLength_);
    gstored::putBytes(out, first_, firstLength_);
    gstored::put(out, secondLength_);
    gstored::putBytes(out, second_, secondLength_);
}

namespace {

template <typename In> std::uint8_t* readBlock(In& in, std::uint32_t& length)
{
    std::uint32_t n = 0;
    length = 0;
    if (!gstored::get(in, n))
        return nullptr;
    // Length 0 is a valid absent block: null is returned and the input stays good.
    if (n == 0)
        return nullptr;
    // The length comes from the input, so it is checked against the cap and the remaining data
    // before anything that large is allocated.
    if (n > GGlyphCacheNode::maxBlockLength || !gstored::fits(in, n, 1)) {
        gstored::fail(in);
        return nullptr;
    }
    auto* bytes = new (std::nothrow) std::uint8_t[n];
    if (!bytes) {
        gstored::fail(in);
        return nullptr;
    }
    if (!gstored::getBytes(in, bytes, n)) {
        delete[] bytes;
        return nullptr;
    }
    length = n;
    return bytes;
}

} // namespace

template <typename In> void GGlyphCacheNode::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // The old blocks go only after the version is accepted; a refused version leaves them in
    // place.
    freeBlocks();
    first_ = readBlock(in, firstLength_);
    if (!gstored::good(in))
        return;
    second_ = readBlock(in, secondLength_);
}

GSTORED_FORM_DEFINE(GGlyphCacheNode)

int GGlyphCacheNode::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || !GObject::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GGlyphCacheNode*>(other);
    if (!o || o->firstLength_ != firstLength_)
        return 0;
    // With the lengths equal, this also covers both blocks being absent, and the test after it
    // keeps null away from memcmp.
    if (first_ == o->first_)
        return 1;
    if (!first_ || !o->first_)
        return 0;
    return std::memcmp(first_, o->first_, firstLength_) == 0 ? 1 : 0;
}
