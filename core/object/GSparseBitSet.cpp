/*
 * Stores bits in a sorted linked list of 16-byte blocks. Setting, clearing and testing a bit each
 * walk the list from the head, so their cost grows with the number of blocks. The sorted order
 * lets searches stop early and makes forEachSet ascend.
 */
#include "GSparseBitSet.h"

GSparseBitSet::~GSparseBitSet()
{
    clear();
}

GSparseBitSet::Block* GSparseBitSet::findBlock(std::uint32_t n) const noexcept
{
    std::uint32_t base = blockBase(n);
    // Bases ascend, so the first larger base proves the block is absent.
    for (Block* b = head_; b && b->base <= base; b = b->next)
        if (b->base == base)
            return b;
    return nullptr;
}

int GSparseBitSet::setBit(std::uint32_t n)
{
    std::uint32_t base = blockBase(n);
    Block* previous = nullptr;
    Block* current = head_;
    while (current && current->base < base) {
        previous = current;
        current = current->next;
    }
    // With blocks 0 and 256, bit 130 has base 128: previous is block 0, current is block 256, and
    // the new block goes between them.
    if (!current || current->base != base) {
        // Insert in order, so the list stays sorted by base.
        Block* block = new Block;
        block->base = base;
        block->next = current;
        if (previous)
            previous->next = block;
        else
            head_ = block;
        current = block;
    }
    // Bit 300 has base 256, byte (300 >> 3) & 15 = 5 and mask 1 << 4.
    current->bits[byteIndex(n)] |= bitMask(n);
    return byteIndex(n);
}

void GSparseBitSet::clearBit(std::uint32_t n) noexcept
{
    if (Block* b = findBlock(n))
        b->bits[byteIndex(n)] &= static_cast<std::uint8_t>(~bitMask(n));
}

int GSparseBitSet::testBit(std::uint32_t n) const noexcept
{
    const Block* b = findBlock(n);
    return b && (b->bits[byteIndex(n)] & bitMask(n)) ? 1 : 0;
}

void GSparseBitSet::clear() noexcept
{
    // Iteratively: a recursive free could exhaust the stack on a long list.
    while (head_) {
        // The link must be read before the block holding it is deleted.
        Block* next = head_->next;
        delete head_;
        head_ = next;
    }
}

int GSparseBitSet::forEachSet(VisitFn fn, void* userData) const
{
    int result = 0;
    // The number is rebuilt from its position: 256 + 8 * 5 + 4 = 300. fn must not clear the set,
    // because the walk still reads the current block after the call.
    for (const Block* b = head_; b; b = b->next)
        for (std::uint32_t byte = 0; byte < 16; ++byte)
            for (std::uint32_t bit = 0; bit < 8; ++bit)
                if (b->bits[byte] & (1u << bit))
                    result = fn(b->base + 8 * byte + bit, userData);
    return result;
}

std::uint32_t GSparseBitSet::blockCount() const noexcept
{
    std::uint32_t count = 0;
    for (const Block* b = head_; b; b = b->next)
        ++count;
    return count;
}
