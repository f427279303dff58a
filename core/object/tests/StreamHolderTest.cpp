// The stream holders: format codes, the host byte order of format 2,
// memory blocks that never grow, and files named by wide strings.

#include "GInputStreamHolder.h"
#include "GOutputStreamHolder.h"
#include "GPersistableLong.h"
#include "GStringConversion.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

using drvtest::storeRecord;

namespace {

// A code outside 0 to 2 leaves the holder with no stream at all, so callers must check stream()
// for null before using it. The null checks here are ASSERTs because the next line dereferences
// the pointer.
TEST(StreamHolder, FormatCodes)
{
    struct Case {
        int code;
        bool hasStream;
        RWStreamFormat format;
    } cases[] = {
        {0, true, RWStreamFormat::portable},
        {1, true, RWStreamFormat::binary},
        {2, true, RWStreamFormat::endianNeutral},
        {3, false, {}},
        {-1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        char block[64] = {};
        GOutputStreamHolder out(block, sizeof block, c.code);
        ASSERT_EQ(out.stream() != nullptr, c.hasStream);
        if (c.hasStream) {
            EXPECT_EQ(out.stream()->format(), c.format);
        }
        // An input holder over a valid record of its own format.
        std::string bytes = c.hasStream ? storeRecord(nullptr, c.format) : std::string("x");
        // A stored null pointer is the shortest valid input for each format. The lone "x" goes
        // with codes that get no stream, so nothing ever parses it.
        GInputStreamHolder in(bytes.data(), bytes.size(), c.code);
        ASSERT_EQ(in.stream() != nullptr, c.hasStream);
        if (c.hasStream) {
            EXPECT_EQ(in.stream()->format(), c.format);
        }
    }
}

// The block takes a four-byte header, then the value: 'E', 'N', 1 and an order byte, 0 on a
// little-endian host and 1 on a big-endian one. So 0x01020304 lands as 4, 3, 2, 1 or as 1, 2, 3,
// 4, and the position is 4 + 4 = 8.
TEST(StreamHolder, EndianNeutralWritesInHostOrder)
{
    std::array<std::uint8_t, 8> block{};
    {
        GOutputStreamHolder out(block.data(), block.size(), 2);
        *out.stream() << std::uint32_t{0x01020304};
        EXPECT_TRUE(out.stream()->good());
        EXPECT_EQ(out.position(), 8);
    }
    const bool little = std::endian::native == std::endian::little;
    std::array<std::uint8_t, 8> expected = {'E', 'N', 1, 0, 4, 3, 2, 1};
    if (!little)
        expected = {'E', 'N', 1, 1, 1, 2, 3, 4};
    EXPECT_EQ(block, expected);

    GInputStreamHolder in(block.data(), block.size(), 2);
    std::uint32_t v = 0;
    *in.stream() >> v;
    EXPECT_EQ(v, 0x01020304u);
}

TEST(StreamHolder, MemoryBlockFailsWhenFullAndNeverGrows)
{
    // A record of 28 bytes into a block of 16, with a guard behind the block.
    std::array<std::uint8_t, 32> memory;
    // The pattern is laid down once, before the loop, so bytes 16 to 31 must survive the writes of
    // all three formats, not just the last.
    memory.fill(0xEE);
    GPersistableLong record(5);
    for (int format : {0, 1, 2}) {
        SCOPED_TRACE(format);
        GOutputStreamHolder out(memory.data(), 16, format);
        *out.stream() << static_cast<const RWCollectable*>(&record);
        EXPECT_FALSE(out.stream()->good());
        for (std::size_t i = 16; i < memory.size(); ++i)
            ASSERT_EQ(memory[i], 0xEE) << "written past the block at " << i;
    }
    // Exactly the record's size fits.
    std::string expected = storeRecord(&record);
    // Filling the last byte is not an error; only a write past it is. Code 1 matches the default
    // format of storeRecord, so the sizes and bytes can be compared directly.
    std::vector<char> exact(expected.size());
    GOutputStreamHolder out(exact.data(), exact.size(), 1);
    *out.stream() << static_cast<const RWCollectable*>(&record);
    EXPECT_TRUE(out.stream()->good());
    EXPECT_EQ(std::string(exact.begin(), exact.end()), expected);
}

TEST(StreamHolder, FilesByWideName)
{
    std::string dir = drvtest::makeTempDir("object-holder");
    RWWString name;
    toWideString(RWCString((dir + "/record.bin").c_str()), name);
    GPersistableLong record(-9);
    record.setKey(3);
    {
        // The inner scope ends the holder, and so closes the file, before the bytes are read back
        // by other means. The binary form has no stream header, which is why the position equals
        // the size of the record alone.
        GOutputStreamHolder out(name, 1);
        *out.stream() << static_cast<const RWCollectable*>(&record);
        out.stream()->flush();
        EXPECT_TRUE(out.stream()->good());
        EXPECT_EQ(out.position(), static_cast<std::int64_t>(record.recursiveStoreSize()));
    }
    std::ifstream file(dir + "/record.bin", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, storeRecord(&record));

    GInputStreamHolder in(name, 1);
    RWCollectable* back = nullptr;
    *in.stream() >> back;
    // Ownership is taken before the assertion, which returns from the test when it fails and would
    // otherwise leak the object.
    std::unique_ptr<RWCollectable> owned(back);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<GObject*>(back)->equalTo(&record), 1);

    // Opening for output truncates.
    {
        // The file still holds the longer record at this point, so a size of 4 shows that the old
        // tail is gone.
        GOutputStreamHolder again(name, 1);
        *again.stream() << std::uint32_t{1};
    }
    EXPECT_EQ(std::filesystem::file_size(dir + "/record.bin"), 4u);
}

// The parent directories are missing too, so creating the file fails just as reading it does.
// Construction still yields a usable stream pointer; the failure shows in the stream's state after
// the first read or write, and the input position is -1.
TEST(StreamHolder, FilesThatCannotBeOpenedFailOnUse)
{
    std::string dir = drvtest::makeTempDir("object-holder");
    RWWString missing;
    toWideString(RWCString((dir + "/no/such/file").c_str()), missing);

    GInputStreamHolder in(missing, 1);
    RWCollectable* back = nullptr;
    *in.stream() >> back;
    EXPECT_EQ(back, nullptr);
    EXPECT_FALSE(in.stream()->good());
    EXPECT_EQ(in.position(), -1);

    GOutputStreamHolder out(missing, 1);
    *out.stream() << std::uint32_t{1};
    EXPECT_FALSE(out.stream()->good());
}

} // namespace
