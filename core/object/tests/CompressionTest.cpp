// The whole-stream coder, as the DEVMODE's settings blob uses it: fixed
// memory blocks on both sides, failure whenever the result would not be
// whole.

#include "GBinaryData.h"
#include "GInputStreamHolder.h"
#include "GLocaleInfo.h"
#include "GOutputStreamHolder.h"
#include "GPMDVersionInfo.h"
#include "GPMLDescriptor.h"
#include "GPersistableLong.h"
#include "GPersistableULong.h"
#include "GSelectionString.h"
#include "GStreamCompressor.h"
#include "MPersistentComposite.h"
#include "RWSpanIStream.h"
#include "RWSpanOStream.h"
#include "RWbistream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Prefill for the output blocks, so that a byte the coder never touched can be told from one it
// wrote.
constexpr std::uint8_t sentinel = 0xEE;

// Deterministic bytes that do not compress.
Bytes noise(std::size_t n)
{
    // The top byte of a 32-bit linear congruential generator. The seed is fixed, so a failure
    // repeats, and noise(10) is the start of noise(4000). The unsigned multiplication wraps by
    // definition.
    Bytes out(n);
    std::uint32_t x = 0x12345678;
    for (auto& b : out) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return out;
}

// The reference coder: zlib's one-shot call at its default level. KeptStreamsCodeAsFreshOnes
// compares the coder's output with this byte for byte, so another level here would break that
// test.
Bytes zlibOf(const Bytes& in)
{
    // compressBound gives the worst-case length, so compress cannot run out of room. n goes in as
    // the capacity and comes back as the length used, which is what the resize needs.
    uLongf n = compressBound(static_cast<uLong>(in.size()));
    Bytes out(n);
    EXPECT_EQ(compress(out.data(), &n, in.data(), static_cast<uLong>(in.size())), Z_OK);
    out.resize(n);
    return out;
}

struct Coded {
    int result;
    Bytes block;         ///< the whole output block
    std::size_t written; ///< bytes the coder wrote into it
};

// Runs the coder over a block of exactly `room` bytes. The stream writes straight into c.block, so
// the vector must keep its size until the coder is done; callers trim it to `written` afterwards.
Coded compressInto(const Bytes& input, std::size_t room)
{
    Coded c{0, Bytes(room, sentinel), 0};
    RWSpanIStream in(input.data(), input.size());
    RWSpanOStream out(c.block.data(), c.block.size());
    c.result = GStreamCompressor().compressStream(in, out);
    // The coder probes the room by seeking to the end, which the block's
    // high-water mark counts; the write position tells what was written.
    std::streamoff end = out.tellp();
    // tellp gives -1 on a failed stream, which counts as 0 here. A zero therefore does not prove
    // an untouched block, and the failure cases check the sentinel bytes as well.
    c.written = end < 0 ? 0 : static_cast<std::size_t>(end);
    return c;
}

Coded uncompressInto(const Bytes& input, std::size_t room)
{
    Coded c{0, Bytes(room, sentinel), 0};
    RWSpanIStream in(input.data(), input.size());
    RWSpanOStream out(c.block.data(), c.block.size());
    c.result = GStreamCompressor().uncompressStream(in, out);
    // Here the high-water mark is the count wanted. It still tells how far the output got when the
    // result is 0, as in the case with 15,999 bytes of room.
    c.written = out.written();
    return c;
}

TEST(StreamCompressor, CompressNeedsRoomAndShrinkage)
{
    const Bytes equal1000(1000, 'x');
    struct Case {
        const char* name;
        Bytes input;
        std::size_t room;
        // The expected result is 1 only if the packed form fits the room and is smaller than the
        // input. The 4,000 random bytes get room for 8,000, so it is the missing shrinkage that
        // refuses them, not the room.
        int result;
    } cases[] = {
        {"1,000 equal bytes into room for 20", equal1000, 20, 1},
        {"1,000 equal bytes into room for 5", equal1000, 5, 0},
        {"10 random bytes do not shrink", noise(10), 100, 0},
        {"4,000 random bytes do not shrink", noise(4000), 8000, 0},
        {"empty input", {}, 100, 0},
        {"one byte cannot shrink", Bytes(1, 'x'), 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Coded out = compressInto(c.input, c.room);
        EXPECT_EQ(out.result, c.result);
        if (!c.result) {
            EXPECT_EQ(out.written, 0u);
            // A refused input must leave the whole block as it was, not just report nothing
            // written.
            EXPECT_TRUE(
                std::all_of(out.block.begin(), out.block.end(), [](auto b) { return b == sentinel; }));
            continue;
        }
        // The compressed form sits at the start and expands to the input.
        Bytes packed(out.block.begin(), out.block.begin() + static_cast<std::ptrdiff_t>(out.written));
        // The room is exactly the input's size, so comparing whole blocks also shows that no byte
        // was left unwritten.
        Coded back = uncompressInto(packed, c.input.size());
        EXPECT_EQ(back.result, 1);
        EXPECT_EQ(back.block, c.input);
    }
}

TEST(StreamCompressor, RoundTripSizes)
{
    struct Case {
        const char* name;
        std::size_t size;
    } cases[] = {{"run boundary 127", 127},
                 {"run boundary 128", 128},
                 {"run boundary 129", 129},
                 {"largest expansion", GStreamCompressor::maxExpandedSize}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes input(c.size);
        // The index stays within 0 to 7 and never reaches the literal's terminating null. Size 127
        // ends on 'g' (126 % 8 = 6), size 129 on 's' (128 % 8 = 0).
        for (std::size_t i = 0; i < input.size(); ++i)
            input[i] = static_cast<std::uint8_t>("settings"[i % 8]);
        Coded packed = compressInto(input, input.size());
        ASSERT_EQ(packed.result, 1);
        // Cuts off the sentinel tail, so that the expansion is given the compressed stream and
        // nothing after it.
        packed.block.resize(packed.written);
        Coded back = uncompressInto(packed.block, c.size);
        EXPECT_EQ(back.result, 1);
        EXPECT_EQ(back.block, input);
    }
}

TEST(StreamCompressor, UncompressReportsEveryFailure)
{
    // This pair lies on either side of the expansion limit. The 16,001-byte one is later given
    // room for 20,000, so only the limit can refuse it.
    const Bytes exact = zlibOf(Bytes(16000, 'a'));
    const Bytes oneMore = zlibOf(Bytes(16001, 'a'));
    Bytes truncated = zlibOf(Bytes(500, 'b'));
    truncated.resize(truncated.size() / 2);
    Bytes damaged = zlibOf(Bytes(500, 'b'));
    // The last byte belongs to the Adler-32 trailer. All 500 bytes still inflate correctly, and
    // only the final check can notice the damage.
    damaged[damaged.size() - 1] ^= 0xFF; // the checksum no longer matches
    struct Case {
        const char* name;
        Bytes input;
        std::size_t room;
        int result;
        // What reaches the block on failure differs: nothing for damaged data or an expansion over
        // the limit, but 15,999 bytes when the block is one too small. Callers have to go by the
        // result, not by the count.
        std::size_t written;
    } cases[] = {
        {"expands to exactly 16,000 bytes", exact, 16000, 1, 16000},
        {"expands to 16,001 bytes", oneMore, 20000, 0, 0},
        {"output one byte too small", exact, 15999, 0, 15999},
        {"truncated stream", truncated, 1000, 0, 0},
        {"damaged checksum", damaged, 1000, 0, 0},
        {"not zlib at all", noise(64), 1000, 0, 0},
        {"empty input", {}, 1000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Coded out = uncompressInto(c.input, c.room);
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.written, c.written);
    }
}

// The coder keeps its zlib streams from one blob to the next: after
// successes and failures of either kind, and on another thread, each blob
// must still code to exactly the bytes of a fresh zlib stream.
TEST(StreamCompressor, KeptStreamsCodeAsFreshOnes)
{
    Bytes text(3000);
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<std::uint8_t>("paper size 260 = 1;"[i % 19]);
    Bytes damaged = zlibOf(text);
    // Flips bits in the middle of the stream rather than in its trailer, unlike the checksum case
    // above.
    damaged[damaged.size() / 2] ^= 0x55;
    // Captures by reference, which holds on the second thread because it is joined before text and
    // damaged go away. A failing ASSERT leaves only this lambda, so the other run still takes
    // place.
    auto round = [&] {
        // Later passes meet the same sizes again with streams that have already been through the
        // failures below.
        for (int pass = 0; pass < 3; ++pass) {
            SCOPED_TRACE(pass);
            for (std::size_t size : {std::size_t{2}, std::size_t{100}, std::size_t{3000}, std::size_t{16000}}) {
                // Each size gets its own bytes, so leftovers of an earlier blob would show. For
                // size 2 the indexes are 2 and 9, giving "pe".
                Bytes input(size);
                for (std::size_t i = 0; i < size; ++i)
                    input[i] = text[(i * 7 + size) % text.size()];
                Coded packed = compressInto(input, size);
                const Bytes fresh = zlibOf(input);
                // The expectation comes from the fresh stream's length: with room for `size`
                // bytes, success means that it fits. Two bytes cannot, since zlib's header and
                // trailer alone take six.
                ASSERT_EQ(packed.result, fresh.size() <= size ? 1 : 0) << size;
                if (!packed.result)
                    continue;
                EXPECT_EQ(Bytes(packed.block.begin(), packed.block.begin() + static_cast<std::ptrdiff_t>(packed.written)),
                          fresh)
                    << size;
                // A stream left mid-way by a failure: no room, damaged data.
                EXPECT_EQ(compressInto(input, 3).result, 0);
                // The room is ample, so the damage itself must cause the failure.
                EXPECT_EQ(uncompressInto(damaged, 16000).result, 0);
                // One byte short, so the expansion stops just before its end. The good expansion
                // that follows must start over from that state.
                EXPECT_EQ(uncompressInto(fresh, size - 1).result, 0);
                Coded back = uncompressInto(fresh, size);
                EXPECT_EQ(back.result, 1);
                EXPECT_EQ(back.block, input);
            }
        }
    };
    round();
    // Runs after the first round, not beside it: this checks streams used from another thread, not
    // two threads coding at once.
    std::thread other(round);
    other.join();
}

// The settings blob of a DEVMODE: a stored composite of records, compressed
// into the 952-byte private area and expanded and restored again.
std::unique_ptr<MPersistentComposite> settingsTree()
{
    auto root = std::make_unique<MPersistentComposite>(1);
    root->append(new GPersistableLong(-5));
    root->append(new GPersistableULong(70000));
    // The hex escape ends at '&', which is no hex digit, so the string starts with the single byte
    // 0x1B.
    root->append(new GSelectionString("\x1b&l26A", 26, 2));
    root->append(new GLocaleInfo(3));
    auto* version = new GPMDVersionInfo(0x00040002, 0x00010008, 1, 4);
    version->addString("QV 4200");
    root->append(version);
    root->append(new GPMLDescriptor(RWWString(u"Tray 2"), 7, RWCString("letter")));
    auto* inner = new MPersistentComposite(5);
    inner->append(new GBinaryData(new std::uint8_t[4]{1, 2, 3, 4}, 4, 1, 6));
    root->append(inner);
    // Serials come from a running counter, so stored bytes would otherwise depend on which objects
    // were made before. This comes last, when the tree is complete.
    root->clearSerials();
    return root;
}

Bytes storeSettings(const GObject& tree, int format)
{
    std::vector<char> block(8192);
    // Writes into the fixed 8,192-byte block. A tree that outgrows it should show in the good()
    // check below rather than as a silently shortened blob.
    GOutputStreamHolder out(block.data(), block.size(), format);
    *out.stream() << static_cast<const RWCollectable*>(&tree);
    EXPECT_TRUE(out.stream()->good());
    return Bytes(block.begin(), block.begin() + out.position());
}

TEST(StreamCompressor, SettingsBlobThroughThePrivateArea)
{
    auto tree = settingsTree();
    for (int format : {0, 1, 2}) {
        SCOPED_TRACE(format);
        Bytes stored = storeSettings(*tree, format);
        Coded packed = compressInto(stored, 952);
        ASSERT_EQ(packed.result, 1);
        packed.block.resize(packed.written);
        // The block keeps its full maximum size here, so the restore below must be given `written`
        // as the length, not the block's size.
        Coded expanded = uncompressInto(packed.block, GStreamCompressor::maxExpandedSize);
        ASSERT_EQ(expanded.result, 1);
        ASSERT_EQ(expanded.written, stored.size());

        // The format must be the one the tree was stored with.
        GInputStreamHolder in(expanded.block.data(), expanded.written, format);
        RWCollectable* back = nullptr;
        *in.stream() >> back;
        // Takes ownership before the assertion, so an early return cannot leak the object.
        std::unique_ptr<RWCollectable> owned(back);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->isEqual(tree.get()));
    }
}

// The fuzz seeds are settings blobs of this tree, compressed and expanded;
// they must keep reaching the restore (regenerate them with UPDATE_GOLDEN=1).
TEST(StreamCompressor, FuzzSeedsAreSettingsBlobs)
{
    auto tree = settingsTree();
    // Indexed by the format number, so the order must match formats 0, 1 and 2.
    const char* names[] = {"settings.portable", "settings.binary", "settings.endian"};
    const std::string dir = std::string(DRV_SOURCE_DIR) + "/core/object/fuzz/corpus-settings/";
    const char* update = std::getenv("UPDATE_GOLDEN");
    auto write = [](const std::string& path, const Bytes& bytes) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the checks read it back.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    auto read = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        // A missing seed is reported here and then read as empty, so the expansion below fails
        // too.
        EXPECT_TRUE(file) << "missing seed " << path;
        return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    for (int format : {0, 1, 2}) {
        SCOPED_TRACE(names[format]);
        const std::string packedPath = dir + names[format] + ".zlib";
        const std::string rawPath = dir + names[format] + ".raw";
        // Only the exact value "1" rewrites the seeds. The checks below then run on the new files,
        // so an update run proves that they are consistent, not that they are unchanged.
        if (update && std::string(update) == "1") {
            Bytes stored = storeSettings(*tree, format);
            Coded packed = compressInto(stored, 952);
            ASSERT_EQ(packed.result, 1);
            packed.block.resize(packed.written);
            write(packedPath, packed.block);
            write(rawPath, stored);
        }
        Coded expanded = uncompressInto(read(packedPath), GStreamCompressor::maxExpandedSize);
        ASSERT_EQ(expanded.result, 1);
        // Trimmed to the bytes written, because the comparison, the second compression and the
        // restore all use the block's full size.
        expanded.block.resize(expanded.written);
        EXPECT_EQ(expanded.block, read(rawPath));
        // Stored DEVMODEs compare byte for byte: compressing must not drift.
        Coded again = compressInto(expanded.block, 952);
        ASSERT_EQ(again.result, 1);
        again.block.resize(again.written);
        EXPECT_EQ(again.block, read(packedPath));
        GInputStreamHolder in(expanded.block.data(), expanded.block.size(), format);
        RWCollectable* back = nullptr;
        *in.stream() >> back;
        std::unique_ptr<RWCollectable> owned(back);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->isEqual(tree.get()));
    }
}

} // namespace
