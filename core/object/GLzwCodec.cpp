/*
 * Packs a byte stream into LZW codes and unpacks it again, one banked table serving both
 * directions in different ways. The encoder finds a slot by hashing a prefix code and a byte,
 * while the decoder uses the code itself as the index. Each run first allocates the banks anew and
 * resets the dictionary; the banks then stay until the next run or the destructor frees them.
 */
#include "GLzwCodec.h"

#include "GBitStream.h"

#include <algorithm>
#include <new>

GLzwCodec::GLzwCodec()
    : banks_(new (std::nothrow) Entry*[bankCount]()), stack_(new (std::nothrow) char[tableSize]())
{
}

GLzwCodec::~GLzwCodec()
{
    freeBanks();
}

bool GLzwCodec::allocateBanks()
{
    if (!banks_ || !stack_)
        return false;
    freeBanks();
    for (std::uint32_t b = 0; b < bankCount; ++b) {
        banks_[b] = new (std::nothrow) Entry[bankSize]();
        if (!banks_[b]) {
            freeBanks();
            return false;
        }
    }
    return true;
}

void GLzwCodec::freeBanks() noexcept
{
    if (!banks_)
        return;
    // Banks are filled from index 0 up, so the first null ends the held ones, after a partial
    // allocation too.
    for (std::uint32_t b = 0; b < bankCount && banks_[b]; ++b) {
        delete[] banks_[b];
        banks_[b] = nullptr;
    }
}

bool GLzwCodec::reset() noexcept
{
    // The last bank is allocated last, so its presence proves that the others are there.
    if (!banks_ || !banks_[bankCount - 1])
        return false;
    for (std::uint32_t i = 0; i < tableSize; ++i)
        entry(i).code = -1;
    nextCode_ = firstStringCode;
    width_ = minWidth;
    largestCode_ = 511;
    return true;
}

std::uint32_t GLzwCodec::lookup(std::uint32_t prefix, std::uint8_t c) noexcept
{
    // Open addressing over a prime-sized table: every slot is visited, and
    // the table never fills (at most 0x7FFF - 258 strings per dictionary).
    std::uint32_t h = prefix ^ (static_cast<std::uint32_t>(c) << 7);
    // The step lies between 1 and tableSize - 1, so it shares no factor with the prime size.
    // Prefix 65 with byte 66 starts at 65 ^ 8448 = 8513 with step 26510; a collision there leads
    // to 8513 + 35023 - 26510 = 17026.
    const std::uint32_t step = h == 0 ? 1 : tableSize - h;
    for (;;) {
        const Entry& e = entry(h);
        if (e.code == -1 || (e.prefix == prefix && e.suffix == c))
            return h;
        h = step > h ? h + tableSize - step : h - step;
    }
}

int GLzwCodec::compress(std::istream& in, std::ostream& out)
{
    if (!allocateBanks() || !reset())
        return 0;
    GBitStream bits(out);

    std::istream::int_type first = in.get();
    // Empty input makes the end code the prefix, so the end code goes out twice.
    std::uint32_t prefix = first == std::istream::traits_type::eof() ? endCode : static_cast<std::uint8_t>(first);
    for (;;) {
        std::istream::int_type next = in.get();
        if (next == std::istream::traits_type::eof()) {
            if (in.bad())
                return 0;
            if (!bits.writeBits(prefix, width_) || !bits.writeBits(endCode, width_))
                return 0;
            return bits.flush();
        }
        const auto c = static_cast<std::uint8_t>(next);
        Entry& e = entry(lookup(prefix, c));
        if (e.code != -1) {
            prefix = static_cast<std::uint32_t>(e.code);
            continue;
        }
        e.code = static_cast<std::int32_t>(nextCode_++);
        e.prefix = prefix;
        e.suffix = c;
        if (!bits.writeBits(prefix, width_))
            return 0;
        // Tested before widening: at 15 bits largestCode_ equals maxCode, so a reset comes instead
        // of a sixteenth bit. Below that, defining 511 makes nextCode_ 512, which sends widenCode
        // in 9 bits and goes on with 10 bits and a limit of 1023.
        if (nextCode_ > maxCode) {
            if (!bits.writeBits(resetCode, width_))
                return 0;
            reset();
        } else if (nextCode_ > largestCode_) {
            if (!bits.writeBits(widenCode, width_))
                return 0;
            ++width_;
            largestCode_ = 2 * largestCode_ + 1;
        }
        prefix = c;
    }
}

int GLzwCodec::expand(std::istream& in, std::ostream& out)
{
    if (!allocateBanks())
        return 0;
    GBitStream bits(in);
    char* const stack = stack_.get();

    for (;;) {
        // A fresh dictionary: the first code is a byte or the end.
        reset();
        std::uint32_t code = 0;
        if (!bits.readBits(code, width_))
            return 0;
        if (code == endCode)
            return 1;
        if (code > 0xFF)
            return 0;
        std::uint8_t first = static_cast<std::uint8_t>(code);
        if (!out.put(static_cast<char>(first)))
            return 0;
        std::uint32_t prev = code;

        for (;;) {
            if (!bits.readBits(code, width_))
                return 0;
            if (code == endCode)
                return 1;
            if (code == resetCode)
                break;
            if (code == widenCode) {
                if (width_ >= maxWidth)
                    return 0;
                ++width_;
                continue;
            }
            // Only defined strings, or the one being defined, may follow;
            // and the dictionary never grows past the largest code.
            if (code > nextCode_ || nextCode_ > maxCode)
                return 0;

            // Unwind the string onto the stack, last byte first. Every
            // prefix is below its own code, so the walk ends; the checks
            // keep that true whatever the stack and table hold.
            std::uint32_t sp = 0;
            std::uint32_t walk = code;
            // The encoder can send a string right after defining it, one step before it is known
            // here. AAA arrives as 65, 259, 256: 259 is still undefined, so it must be the
            // previous string plus that string's own first byte, AA.
            if (code == nextCode_) {
                stack[sp++] = static_cast<char>(first);
                walk = prev;
            }
            while (walk > 0xFF) {
                if (sp >= tableSize - 1 || walk >= nextCode_)
                    return 0;
                const Entry& e = entry(walk);
                stack[sp++] = static_cast<char>(e.suffix);
                if (e.prefix >= walk)
                    return 0;
                walk = e.prefix;
            }
            stack[sp++] = static_cast<char>(walk);
            // The walk ends at the string's first byte, which also completes the entry added
            // below.
            first = static_cast<std::uint8_t>(stack[sp - 1]);

            std::reverse(stack, stack + sp);
            if (!out.write(stack, sp))
                return 0;

            Entry& added = entry(nextCode_++);
            added.prefix = prev;
            added.suffix = first;
            prev = code;
        }
    }
}
