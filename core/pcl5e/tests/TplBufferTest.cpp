// The output buffer: lazy flushing in whole loads, the sticky error and
// creation failures.

#include "TplBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps the length of each flush apart from the joined bytes, so a test can check where the loads
// were cut as well as what they held.
struct Recorder : TplFlushCallback {
    std::vector<std::int32_t> lengths;
    std::vector<std::uint8_t> bytes;
    void flushBuffer(TplBuffer*, std::uint32_t, const std::uint8_t* data, std::int32_t length) override
    {
        lengths.push_back(length);
        bytes.insert(bytes.end(), data, data + length);
    }
};

struct BufferCase {
    const char* name;
    std::vector<std::int32_t> writes; // byte counts, written with tplWriteBytes
    std::vector<std::int32_t> flushes;
    std::int32_t left;
};

} // namespace

TEST(TplBuffer, FlushesWholeLoadsOnlyWhenAWriteFindsItFull)
{
    // A buffer of 8,192 bytes that is just full is not flushed yet; the next byte triggers it.
    // 20,000 bytes at once make two loads, and 20,000 - 2 * 8,192 = 3,616 stay behind.
    const std::vector<BufferCase> cases = {
        {"exactly full", {8192}, {}, 8192},
        {"one byte more", {8192, 1}, {8192}, 1},
        {"20,000 at once", {20000}, {8192, 8192}, 3616},
        {"small writes", {100, 8092, 5}, {8192}, 5},
    };
    for (const BufferCase& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        TplBuffer* buffer = tplCreateBuffer(tplBufferSize, &recorder, 0);
        ASSERT_NE(buffer, nullptr);
        std::int64_t written = 0;
        // Counts on across the writes and wraps at 256, so byte i of the whole stream is i modulo
        // 256 and a byte lost or repeated at a load's edge shows.
        std::uint8_t next = 0;
        for (std::int32_t n : c.writes) {
            std::vector<std::uint8_t> data(static_cast<std::size_t>(n));
            for (auto& b : data)
                b = next++;
            tplWriteBytes(buffer, data.data(), n);
            written += n;
        }
        EXPECT_EQ(recorder.lengths, c.flushes);
        EXPECT_EQ(buffer->size - buffer->room, c.left);
        for (std::size_t i = 0; i < recorder.bytes.size(); ++i)
            ASSERT_EQ(recorder.bytes[i], static_cast<std::uint8_t>(i));
        // The total counts the bytes still in the buffer, which are not written out.
        EXPECT_EQ(tplDeleteBuffer(buffer), written);
        // Deleting does not flush: a caller who wants the rest has to flush first.
        EXPECT_EQ(recorder.lengths, c.flushes);
    }
}

TEST(TplBuffer, ExplicitFlushSingleBytesAndTheStickyError)
{
    Recorder recorder;
    TplBuffer* buffer = tplCreateBuffer(4, &recorder, 7);
    ASSERT_NE(buffer, nullptr);
    tplFlushBuffer(buffer); // empty: the callback still hears of it
    EXPECT_EQ(recorder.lengths, (std::vector<std::int32_t>{0}));
    for (std::uint8_t b = 1; b <= 5; ++b)
        tplWriteByte(buffer, b);
    EXPECT_EQ(recorder.lengths, (std::vector<std::int32_t>{0, 4}));
    buffer->error = tplErrorOutOfMemory;
    tplWriteByte(buffer, 9);
    const std::uint8_t more[] = {1, 2, 3};
    tplWriteData(buffer, more, 3);
    EXPECT_EQ(buffer->total, 5);
    // The error stops new bytes only. The fifth byte, accepted before it, is still delivered,
    // while 9 and the three after it are neither stored nor counted.
    tplFlushBuffer(buffer);
    EXPECT_EQ(recorder.bytes, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(tplDeleteBuffer(buffer), 5);
}

TEST(TplBuffer, CreationFailuresGiveNoBufferAndTheirCode)
{
    Recorder recorder;
    std::int16_t error = 0;
    EXPECT_EQ(tplCreateBuffer(0, &recorder, 0, &error), nullptr);
    EXPECT_EQ(error, tplErrorBufferSize);
    EXPECT_EQ(tplCreateBuffer(-3, &recorder, 0, &error), nullptr);
    EXPECT_EQ(error, tplErrorBufferSize);
    // The size is valid here, so only the missing callback can cause the failure.
    EXPECT_EQ(tplCreateBuffer(16, nullptr, 0, &error), nullptr);
    EXPECT_EQ(error, tplErrorNoCallback);
    EXPECT_EQ(tplDeleteBuffer(nullptr), 0);
}
