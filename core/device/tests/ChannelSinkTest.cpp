// The back-ends' shared output path: sticky first failure, pass-through
// results and the status cadence, which goes on after a failure.

#include "GChannelSink.h"

#include "GOutputChannel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Takes every byte until told to fail; counts the status queries.
class CountingChannel : public GOutputChannel {
public:
    CountingChannel() : GOutputChannel(RWWString()) {}
    std::uint16_t write(const std::uint8_t*, std::uint32_t length, std::uint32_t& written) override
    {
        written = failing ? 0 : length;
        addToByteCount(written);
        return failing ? 1 : 0;
    }
    std::uint16_t status() override
    {
        ++queries;
        return 0;
    }
    std::int32_t isOpen() override { return 1; }

    bool failing = false;
    int queries = 0;
};

const std::vector<std::uint8_t> load(40000, 0x55);

} // namespace

TEST(ChannelSink, TheFirstFailureIsKeptOnceAndStopsOutputButNotTheStatusQueries)
{
    CountingChannel channel;
    GChannelSink sink;
    sink.keep(GChannelSink::outOfMemory); // a back-end's own failure does not stop output
    EXPECT_EQ(sink.write(channel, load.data(), 10), 0);
    EXPECT_EQ(channel.byteCount(), 10u);
    EXPECT_EQ(sink.takeError(), GChannelSink::outOfMemory);

    channel.failing = true;
    EXPECT_EQ(sink.write(channel, load.data(), 10), 1);
    channel.failing = false;
    EXPECT_EQ(sink.write(channel, load.data(), 10), 0); // dropped: it would follow a hole
    sink.keep(GChannelSink::outOfMemory);
    EXPECT_EQ(channel.byteCount(), 10u);
    EXPECT_EQ(sink.usable(), 0);
    EXPECT_EQ(channel.queries, 3);
    EXPECT_EQ(sink.takeError(), 1);
    EXPECT_EQ(sink.takeError(), 0);

    sink.restart();
    EXPECT_EQ(sink.usable(), 1);
    EXPECT_EQ(sink.write(channel, load.data(), 10), 0);
    EXPECT_EQ(channel.byteCount(), 20u);
}

TEST(ChannelSink, PassThroughFailureIsTheCallersResultOnly)
{
    CountingChannel channel;
    GChannelSink sink;
    EXPECT_EQ(sink.writeDirect(channel, load.data(), 5), 0);
    channel.failing = true;
    EXPECT_EQ(sink.writeDirect(channel, load.data(), 5), 1);
    EXPECT_EQ(sink.error(), 0);
    EXPECT_EQ(sink.usable(), 0);
    channel.failing = false;
    EXPECT_EQ(sink.writeDirect(channel, load.data(), 5), 0);
    EXPECT_EQ(channel.byteCount(), 5u);
    EXPECT_EQ(channel.queries, 0);
}

TEST(ChannelSink, StatusIsQueriedOnEveryWriteBelowTheStepThenOncePerStep)
{
    CountingChannel channel;
    GChannelSink sink;
    std::vector<int> queriedAt;
    for (int i = 1; i <= 12; ++i) {
        const int before = channel.queries;
        (void)sink.write(channel, load.data(), static_cast<std::uint32_t>(load.size()));
        if (channel.queries != before)
            queriedAt.push_back(i);
    }
    // 40,000 bytes a write: 40k and 80k are below the step; after that
    // only more than 100,000 beyond the last query: 200k, 320k, 440k.
    EXPECT_EQ(queriedAt, (std::vector<int>{1, 2, 5, 8, 11}));
    EXPECT_EQ(sink.lastStatusCount(), 440000u);
}
