// Output channels: the job life cycle, PJL job framing and the file channel.

#include "CaptureChannel.h"
#include "GFileChannel.h"
#include "GPJLText.h"
#include "GoldenBytes.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using drvtest::CaptureChannel;

namespace {

const std::string uel = "\x1b%-12345X";

std::string contentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

RWWString wide(const std::string& path)
{
    return RWWString(path.c_str(), RWWString::multiByte);
}

std::uint16_t writeText(GOutputChannel& channel, const std::string& text)
{
    std::uint32_t written = 0;
    return channel.writeString(RWCString(text.c_str()), written);
}

std::string textOf(const CaptureChannel& channel)
{
    return std::string(channel.bytes().begin(), channel.bytes().end());
}

} // namespace

// A wrapped job in a file is the PJL job line, the job's bytes as written
// and the trailer, and nothing else.
TEST(FileChannel, WrappedJobMatchesGoldenBytes)
{
    std::string path = drvtest::makeTempDir("channel") + "/job.prn";
    GFileChannel channel(wide(path));
    EXPECT_EQ(channel.isOpen(), 1);
    EXPECT_FALSE(std::filesystem::exists(path)); // created only by startJob

    ASSERT_EQ(channel.startJob(u"Quarterly report", 1), 0);
    const std::uint8_t raster[] = {0x1B, '*', 'r', '1', 'A', 0x00, 0x80, 0xFF};
    std::uint32_t written = 0;
    EXPECT_EQ(channel.write(raster, sizeof raster, written), 0);
    EXPECT_EQ(written, sizeof raster);
    EXPECT_EQ(writeText(channel, "\x1b*rC\x0c"), 0);
    EXPECT_EQ(channel.endJob(), 0);
    EXPECT_FALSE(channel.isJobOpen());

    std::string file = contentsOf(path);
    EXPECT_EQ(channel.byteCount(), file.size());
    EXPECT_TRUE(
        drvtest::matchesGoldenFile("core/device/tests/golden/job.wrapped.fragment.prn", drvtest::toBytes(file)));
}

TEST(FileChannel, UnwrappedJobHoldsExactlyTheBytesWritten)
{
    std::string path = drvtest::makeTempDir("channel") + "/plain.prn";
    GFileChannel channel(wide(path));
    ASSERT_EQ(channel.startJob(u"plain", 0), 0);
    EXPECT_EQ(writeText(channel, "abc"), 0);
    EXPECT_EQ(channel.endJob(), 0);
    EXPECT_EQ(contentsOf(path), "abc");

    // A second job truncates the file and counts from 0 again.
    ASSERT_EQ(channel.startJob(u"again", 0), 0);
    EXPECT_EQ(channel.byteCount(), 0u);
    EXPECT_EQ(writeText(channel, "xy"), 0);
    EXPECT_EQ(channel.byteCount(), 2u);
    EXPECT_EQ(channel.endJob(), 0);
    EXPECT_EQ(contentsOf(path), "xy");
}

TEST(FileChannel, UnopenableFileReportsOneAndStaysIdle)
{
    std::string dir = drvtest::makeTempDir("channel");
    GFileChannel channel(wide(dir + "/missing/dir/job.prn"));
    EXPECT_EQ(channel.startJob(u"job", 1), 1);
    EXPECT_FALSE(channel.isJobOpen());
    EXPECT_EQ(channel.isOpen(), 0);
    EXPECT_EQ(channel.byteCount(), 0u);
    std::uint32_t written = 7;
    EXPECT_EQ(writeText(channel, "x"), 1);
    EXPECT_EQ(channel.write(reinterpret_cast<const std::uint8_t*>("x"), 1, written), 1);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(channel.endJob(), 1);
}

// An open job's file is never truncated by a second startJob.
TEST(FileChannel, StartJobWhileOpenKeepsTheJobAndItsFile)
{
    std::string path = drvtest::makeTempDir("channel") + "/busy.prn";
    GFileChannel channel(wide(path));
    ASSERT_EQ(channel.startJob(u"first", 0), 0);
    EXPECT_EQ(writeText(channel, "kept"), 0);
    EXPECT_EQ(channel.startJob(u"second", 1), 1);
    EXPECT_EQ(channel.jobName(), RWCString("first"));
    EXPECT_EQ(channel.isWrapped(), 0);
    EXPECT_EQ(channel.byteCount(), 4u);
    EXPECT_EQ(channel.endJob(), 0);
    EXPECT_EQ(contentsOf(path), "kept");
}

TEST(FileChannel, AbortClosesWithoutTrailerForGood)
{
    std::string path = drvtest::makeTempDir("channel") + "/aborted.prn";
    GFileChannel channel(wide(path));
    ASSERT_EQ(channel.startJob(u"job", 1), 0);
    EXPECT_EQ(writeText(channel, "data"), 0);
    EXPECT_EQ(channel.abort(), 0);
    EXPECT_EQ(contentsOf(path), uel + "@PJL JOB NAME=\"job\"\r\n" + "data");
    EXPECT_EQ(channel.status(), 1);
    EXPECT_EQ(channel.startJob(u"job", 0), 1);
    EXPECT_EQ(channel.endJob(), 1);
}

// Bytes that cannot reach the disk when the file is closed make the job fail.
TEST(FileChannel, FailureWhenClosingIsReported)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    GFileChannel channel(u"/dev/full");
    ASSERT_EQ(channel.startJob(u"job", 0), 0);
    (void)writeText(channel, "buffered");
    EXPECT_EQ(channel.endJob(), 1);
    EXPECT_EQ(channel.isOpen(), 0);
}

TEST(OutputChannel, JobLifeCycle)
{
    CaptureChannel channel(u"port");
    EXPECT_EQ(channel.targetName(), RWWString(u"port"));
    EXPECT_EQ(channel.status(), 1);
    EXPECT_EQ(channel.endJob(), 1); // idle: nothing to end, nothing written
    EXPECT_EQ(writeText(channel, "lost"), 1);
    EXPECT_TRUE(channel.bytes().empty());

    ASSERT_EQ(channel.startJob(u"first", 1), 0);
    EXPECT_EQ(channel.status(), 0);
    EXPECT_EQ(channel.startJob(u"second", 0), 1); // keeps the first job
    EXPECT_EQ(channel.jobName(), RWCString("first"));
    EXPECT_EQ(channel.isWrapped(), 1);
    EXPECT_EQ(channel.endJob(), 0);
    EXPECT_EQ(channel.status(), 1);
    EXPECT_EQ(textOf(channel),
              uel + "@PJL JOB NAME=\"first\"\r\n" + uel + "@PJL EOJ NAME=\"first\"\r\n" + uel);

    // The base abort ends a wrapped job with its trailer, then for good.
    CaptureChannel aborted;
    ASSERT_EQ(aborted.startJob(u"j", 1), 0);
    EXPECT_EQ(aborted.abort(), 0);
    EXPECT_EQ(textOf(aborted), uel + "@PJL JOB NAME=\"j\"\r\n" + uel + "@PJL EOJ NAME=\"j\"\r\n" + uel);
    EXPECT_EQ(aborted.startJob(u"j", 0), 1);
    EXPECT_EQ(aborted.status(), 1);
}

TEST(OutputChannel, ShortWritesOfTheFramingFail)
{
    CaptureChannel shortLine;
    shortLine.acceptOnly(5);
    EXPECT_EQ(shortLine.startJob(u"job", 1), 1);
    EXPECT_TRUE(shortLine.isJobOpen()); // the job stays open
    EXPECT_EQ(shortLine.byteCount(), 5u);

    CaptureChannel shortTrailer;
    ASSERT_EQ(shortTrailer.startJob(u"job", 1), 0);
    shortTrailer.acceptOnly(3);
    EXPECT_EQ(shortTrailer.endJob(), 1);
    EXPECT_FALSE(shortTrailer.isJobOpen());
}

// Text from the document cannot end the quoted string or start a command
// of its own: a quote becomes an apostrophe, control bytes go, the rest stays.
TEST(OutputChannel, JobNamesKeepAllButWhatPJLCannotCarry)
{
    struct Case {
        const char16_t* name;
        const char* written;
    };
    const Case cases[] = {
        {u"Plain name", "Plain name"},
        {u"tab\there", "tab\there"},
        {u"say \"hi\"", "say 'hi'"},
        {u"a\x1b%-12345X@PJL RESET", "a%-12345X@PJL RESET"},
        {u"line\r\nbreak", "linebreak"},
        {u"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        CaptureChannel channel;
        ASSERT_EQ(channel.startJob(c.name, 1), 0);
        EXPECT_EQ(channel.endJob(), 0);
        std::string expected = uel + "@PJL JOB NAME=\"" + c.written + "\"\r\n" + uel + "@PJL EOJ NAME=\"" +
                               c.written + "\"\r\n" + uel;
        EXPECT_EQ(textOf(channel), expected);
    }
    EXPECT_TRUE(GPJLText::isAcceptable("\xC3\xA9t\xC3\xA9"));
    EXPECT_FALSE(GPJLText::isAcceptable(std::string_view("nul\0", 4)));
}

// A name outside ASCII goes into the job line and the trailer in the
// locale's multibyte form, its bytes from 128 up kept as they are.
TEST(OutputChannel, NonAsciiJobNameIsWrittenInTheLocaleForm)
{
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        GTEST_SKIP() << "no C.UTF-8 locale";
    CaptureChannel channel;
    const std::uint16_t started = channel.startJob(u"Relev\u00e9 \u20ac", 1);
    const std::uint16_t ended = channel.endJob();
    std::setlocale(LC_CTYPE, before.c_str());
    EXPECT_EQ(started, 0);
    EXPECT_EQ(ended, 0);
    const std::string name = "Relev\xC3\xA9 \xE2\x82\xAC";
    EXPECT_EQ(channel.jobName(), RWCString(name.c_str()));
    EXPECT_EQ(textOf(channel), uel + "@PJL JOB NAME=\"" + name + "\"\r\n" + uel + "@PJL EOJ NAME=\"" + name +
                                   "\"\r\n" + uel);
}
