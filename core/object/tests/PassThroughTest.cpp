// Pass-through streams and their holder, the printer value store and the
// interface session.

#include "GInterfaceSession.h"
#include "GPassThroughStream.h"
#include "GPassThroughStreamHolder.h"
#include "GPrinterDataStore.h"
#include "GValueAttribute.h"
#include "TestDriverInstance.h"
#include "TestInterfaceSession.h"
#include "TestPlatformFactory.h"
#include "TestRenderSession.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A session that keeps every block a stream sends instead of playing it.
class SinkSession : public drvtest::TestRenderSession {
public:
    // One recorded call. The block is kept as a copy because sendPassThrough gets a bare pointer,
    // and a test looks at the bytes after the stream may have reused or released that memory.
    struct Sent {
        std::uint16_t classId;
        std::uint32_t length;
        std::uint32_t withState;
        std::int32_t hold;
        std::int32_t direct;
        std::vector<std::uint8_t> bytes;
    };

    // Records first and answers afterwards, so a block refused with a non-zero answer still counts
    // in sent. The tests for failed flushes rely on that count.
    std::uint16_t sendPassThrough(const std::uint8_t* data, std::uint16_t length, std::uint16_t classId,
                                  std::uint32_t withState, std::int32_t hold, std::int32_t direct) override
    {
        // The braces fill Sent in its field order, class id before length, which is not the order
        // of the parameters.
        sent.push_back(
            {classId, length, withState, hold, direct, std::vector<std::uint8_t>(data, data + length)});
        return answer;
    }

    std::vector<std::pair<std::uint16_t, std::uint32_t>> classesAndLengths() const
    {
        std::vector<std::pair<std::uint16_t, std::uint32_t>> out;
        for (const Sent& s : sent)
            out.emplace_back(s.classId, s.length);
        return out;
    }

    std::vector<Sent> sent;
    // Status handed back for each block: 0 means accepted, and a test sets another number to make
    // the stream see a refusal.
    std::uint16_t answer = 0;
};

// Bytes that step by 7 modulo 256. Because 7 is odd, 256 bytes pass before the sequence repeats,
// so a shifted or lost piece shows up; pattern(3, 1) gives 1, 8, 15.
std::vector<std::uint8_t> pattern(std::size_t length, std::uint8_t seed = 0)
{
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + seed) & 0xFF);
    return bytes;
}

struct Write {
    // Wider than the 16-bit length of sendPassThrough, so a case can describe a write that needs
    // several blocks.
    std::uint32_t length;
    std::uint16_t classId;
};

struct BufferCase {
    const char* label;
    std::vector<Write> writes;
    bool flushAtEnd;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> sent; // class id, length
    // Bytes still waiting in the stream after the writes and the optional flush.
    std::int32_t fillAfter;
};

class BufferedStreamCases : public ::testing::TestWithParam<BufferCase> {};

TEST_P(BufferedStreamCases, SendsBlocksInOrderOfArrival)
{
    const BufferCase& c = GetParam();
    SinkSession sink;
    GBufferedPassThroughStream stream;
    // The stream has no holder here, only a sink. The sink is declared first and therefore
    // outlives the stream.
    stream.setOwner(nullptr, &sink);
    std::vector<std::uint8_t> expected;
    std::uint8_t seed = 0;
    for (const Write& w : c.writes) {
        // A new seed for each write makes two blocks of equal length differ, so swapped blocks
        // would fail the final comparison.
        const std::vector<std::uint8_t> bytes = pattern(w.length, seed++);
        expected.insert(expected.end(), bytes.begin(), bytes.end());
        EXPECT_EQ(stream.write(bytes.data(), w.length, w.classId, 0), 0);
    }
    if (c.flushAtEnd) {
        EXPECT_EQ(stream.flush(), 0);
    }
    EXPECT_EQ(sink.classesAndLengths(), c.sent);
    EXPECT_EQ(stream.fill(), c.fillAfter);
    EXPECT_EQ(stream.hasPendingData(), c.fillAfter != 0 ? 1 : 0);
    // Whatever went out went out whole, in order, always held and never direct.
    std::vector<std::uint8_t> got;
    for (const SinkSession::Sent& s : sink.sent) {
        got.insert(got.end(), s.bytes.begin(), s.bytes.end());
        EXPECT_EQ(s.hold, 1);
        EXPECT_EQ(s.direct, 0);
    }
    // Bytes still pending are the tail of what was written, so the expectation is cut to what went
    // out. In OneOverFullFlushesFirst 11265 bytes were written and 5634 sent, which leaves the
    // last 5631 out of the comparison.
    expected.resize(got.size());
    EXPECT_EQ(got, expected);
}

// The edges lie at 11264 bytes of buffer and 5632 bytes of block. 5000 + 633 + 5631 is exactly
// 11264 and stays pending; one byte more makes the stream send the first 5634 and keep the new
// 5631. A block of 5632 is sent at once, after the 10 pending bytes, although 5642 would fit. The
// long write has 135536 bytes: twice 65535 and a rest of 4466.
INSTANTIATE_TEST_SUITE_P(
    Edges, BufferedStreamCases,
    ::testing::Values(
        BufferCase{"SmallBlocksWaitForFlush", {{100, 767}, {100, 767}}, true, {{767, 200}}, 0},
        BufferCase{"SmallBlocksUnflushedStayPending", {{100, 767}, {100, 767}}, false, {}, 200},
        BufferCase{"OtherClassSendsPendingFirst", {{100, 767}, {50, 768}}, false, {{767, 100}}, 50},
        BufferCase{"LargeBlockAfterPending", {{10, 767}, {5632, 767}}, false, {{767, 10}, {767, 5632}}, 0},
        BufferCase{"ExactlyFullIsAppended", {{5000, 767}, {633, 767}, {5631, 767}}, false, {}, 11264},
        BufferCase{
            "OneOverFullFlushesFirst", {{5000, 767}, {634, 767}, {5631, 767}}, false, {{767, 5634}}, 5631},
        BufferCase{"FlushOfEmptySendsNothing", {}, true, {}, 0},
        // A command carries 16 bits of length: longer blocks go out in chunks.
        BufferCase{"BlockAbove16BitsIsChunked",
                   {{3, 767}, {65536 + 70000, 767}},
                   false,
                   {{767, 3}, {767, 65535}, {767, 65535}, {767, 4466}},
                   0}),
    [](const ::testing::TestParamInfo<BufferCase>& info) { return std::string(info.param.label); });

TEST(BufferedStream, StateFlagChangeFlushesAndAFailedFlushLosesOnlyThePendingBytes)
{
    SinkSession sink;
    GBufferedPassThroughStream stream;
    stream.setOwner(nullptr, &sink);
    const auto bytes = pattern(100);
    ASSERT_EQ(stream.write(bytes.data(), 100, 767, 0), 0);
    // Same class, other state flag: the 100 pending bytes go out under their old flag 0, and these
    // 40 stay behind as pending under flag 1.
    ASSERT_EQ(stream.write(bytes.data(), 40, 767, 1), 0);
    ASSERT_EQ(sink.sent.size(), 1u);
    EXPECT_EQ(sink.sent[0].withState, 0u);

    // The sink refuses: the status comes back, the new block is not taken and
    // the pending bytes are dropped rather than resent later.
    sink.answer = 9;
    EXPECT_EQ(stream.write(bytes.data(), 10, 768, 1), 9);
    EXPECT_EQ(stream.fill(), 0);
    sink.answer = 0;
    // Nothing is left to send, so the count stays at two blocks: the 100 accepted bytes and the 40
    // refused ones.
    EXPECT_EQ(stream.flush(), 0);
    EXPECT_EQ(sink.sent.size(), 2u);

    // A failing large block reports its status too.
    sink.answer = 5;
    const auto large = pattern(6000);
    // 6000 bytes are too many for buffering, so the sink's status comes straight out of write
    // without a flush.
    EXPECT_EQ(stream.write(large.data(), 6000, 767, 0), 5);
    EXPECT_EQ(stream.control(1), GPassThroughStream::notSupported);
}

TEST(PassThroughHolder, WithoutAStreamEveryStreamOperationAnswers501OrNothing)
{
    GPassThroughStreamHolder holder;
    const std::uint8_t byte = 1;
    EXPECT_EQ(holder.control(0), 501);
    EXPECT_EQ(holder.write(&byte, 1, 767, 0), 501);
    // Flushing without a stream counts as success, unlike control and write, because there is
    // nothing that could be lost.
    EXPECT_EQ(holder.flush(), 0);
    EXPECT_EQ(holder.streamFor(608), nullptr);
    EXPECT_EQ(holder.checkAccepts(608), 2);
    EXPECT_EQ(holder.beforePlay(nullptr), 0);
}

TEST(PassThroughHolder, CheckAcceptsDropsAStreamForAnotherClassAfterFlushingIt)
{
    SinkSession sink;
    auto& holder = sink.passThroughHolder();
    // The holder takes over the stream created here; the test never deletes it.
    holder.attach(new GBufferedPassThroughStream, &sink);
    ASSERT_NE(holder.stream(), nullptr);
    EXPECT_EQ(holder.stream()->owner(), &holder);
    EXPECT_EQ(holder.stream()->sink(), &sink);
    EXPECT_EQ(holder.checkAccepts(608), 1);
    EXPECT_EQ(holder.streamFor(608), holder.stream());
    // Asking for the stream of another class gives null but leaves the stream attached, as the
    // write below shows. It is checkAccepts that drops it.
    EXPECT_EQ(holder.streamFor(715), nullptr);

    const auto bytes = pattern(30);
    ASSERT_EQ(holder.write(bytes.data(), 30, 767, 0), 0);
    // The answer 2 means that no stream is left for this class. The 30 pending bytes must be sent
    // before the stream goes, or they would be lost with it.
    EXPECT_EQ(holder.checkAccepts(715), 2);
    EXPECT_EQ(holder.stream(), nullptr);
    ASSERT_EQ(sink.sent.size(), 1u);
    EXPECT_EQ(sink.sent[0].length, 30u);
    EXPECT_EQ(holder.checkAccepts(715), 2);
}

TEST(PassThroughHolder, AttachingASecondStreamSendsAndReleasesTheFirst)
{
    SinkSession sink;
    auto& holder = sink.passThroughHolder();
    holder.attach(new GBufferedPassThroughStream, &sink);
    const auto bytes = pattern(12);
    ASSERT_EQ(holder.write(bytes.data(), 12, 767, 0), 0);
    auto* second = new GBufferedPassThroughStream;
    // The first stream's 12 bytes have to reach the sink during this call, since nothing else
    // could flush them once the second stream is in place.
    holder.attach(second, &sink);
    EXPECT_EQ(holder.stream(), second);
    ASSERT_EQ(sink.sent.size(), 1u);
    EXPECT_EQ(sink.sent[0].bytes, bytes);
    // Attaching the same stream again keeps it (and its owner).
    holder.attach(second, &sink);
    EXPECT_EQ(holder.stream(), second);
}

TEST(PassThroughHolder, AHeldCommandSuspendsFlushingUntilItIsPlayed)
{
    SinkSession sink;
    auto& holder = sink.passThroughHolder();
    holder.attach(new GBufferedPassThroughStream, &sink);
    const auto bytes = pattern(8);
    ASSERT_EQ(holder.write(bytes.data(), 8, 767, 0), 0);

    // These casts only produce two distinct addresses. The holder compares them with the held
    // command and must not follow them.
    GCommand* const held = reinterpret_cast<GCommand*>(&sink); // identity only
    GCommand* const other = reinterpret_cast<GCommand*>(&holder);
    EXPECT_EQ(holder.holdCommand(held), held);
    EXPECT_EQ(holder.beforePlay(other), 0);
    EXPECT_EQ(holder.heldCommand(), held);
    EXPECT_TRUE(sink.sent.empty());
    // Playing the held command ends the hold but does not flush yet; the 8 bytes stay pending
    // until the command after it.
    EXPECT_EQ(holder.beforePlay(held), 0);
    EXPECT_EQ(holder.heldCommand(), nullptr);
    EXPECT_TRUE(sink.sent.empty());
    // No hold any more: the next command flushes the pending bytes first.
    sink.answer = 4;
    // The flush's status becomes the answer of beforePlay, so a caller learns of the failure
    // before playing the command.
    EXPECT_EQ(holder.beforePlay(other), 4);
    EXPECT_EQ(sink.sent.size(), 1u);
}

TEST(PrinterDataStore, NumbersAndTheirDecimalNamesReachTheSameValue)
{
    drvtest::TestPlatformFactory platform;
    drvtest::TestDriverInstance instance;
    GPrinterDataStore store(&instance);

    const GValueAttribute value(5, 9);
    ASSERT_EQ(store.storeObject(7u, &value), 1);
    // A restored object belongs to the caller, hence the unique_ptr.
    std::unique_ptr<GObject> byName(store.restoreObject(RWWString(u"7")));
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->equalTo(&value), 1);
    // The largest 32-bit number: its name has to be read and written as unsigned for both ways to
    // meet.
    ASSERT_EQ(store.storeObject(RWWString(u"4294967295"), &value), 1);
    std::unique_ptr<GObject> byNumber(store.restoreObject(4294967295u));
    EXPECT_NE(byNumber, nullptr);
    EXPECT_EQ(store.restoreObject(8u), nullptr);
    EXPECT_EQ(GPrinterDataStore::numberName(42), RWWString(u"42"));
    EXPECT_EQ(GPrinterDataStore::numberName(0), RWWString(u"0"));

    // Plain values go to the platform's printer values of this instance.
    ASSERT_EQ(store.setDword(u"Count", 12), 1);
    EXPECT_EQ(platform.printerDword(&instance, u"Count", 0), 12u);
    // A missing name gives back the caller's default.
    EXPECT_EQ(store.dword(u"Missing", 3), 3u);
    ASSERT_EQ(store.setString(u"Name", u"abc"), 1);
    EXPECT_EQ(store.string(u"Name", u""), RWWString(u"abc"));
    const std::uint8_t block[3] = {1, 2, 3};
    ASSERT_EQ(store.setBinary(u"Block", block, 3), 1);
    std::uint8_t back[8] = {};
    std::uint32_t size = 0;
    // The buffer's capacity goes in and the stored size comes out through the last argument: 8
    // bytes offered, 3 filled.
    ASSERT_EQ(store.binary(u"Block", back, sizeof back, size), 1);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(back[2], 3);
}

using UiObject = drvtest::TestInterfaceSession;

TEST(InterfaceSession, IsTheInterfaceSideOfItsDriverInstance)
{
    UiObject ui;
    // Everything below goes through the base reference, so it checks what code that knows only the
    // driver instance gets to see.
    GDriverInstance& instance = ui;
    EXPECT_EQ(instance.renderSession(), nullptr);
    EXPECT_EQ(instance.interfaceSession(), &ui);
    instance.rebind(nullptr);
    instance.onRelease();
    EXPECT_EQ(instance.printerSettings(), nullptr);
}

} // namespace
