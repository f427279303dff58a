// The process-wide converter: created once through the platform, published
// so that every thread sees the one converter, and asked for again while the
// platform gives none.

#include "GUnicodeConverter.h"
#include "TestCodePageConverter.h"
#include "TestPlatformFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using drvtest::TestCodePageConverter;
using drvtest::TestPlatformFactory;

namespace {

class GUnicodeConverterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GUnicodeConverter::destroyInstance();
        platform = std::make_unique<TestPlatformFactory>();
    }
    void TearDown() override
    {
        GUnicodeConverter::destroyInstance();
        platform.reset();
    }

    std::unique_ptr<TestPlatformFactory> platform;
};

TEST_F(GUnicodeConverterTest, CreatedOnceAndConverts)
{
    GUnicodeConverter* converter = GUnicodeConverter::instance();
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(GUnicodeConverter::instance(), converter);
    EXPECT_EQ(platform->converterRequests(), 1u);

    struct Case {
        const char* edge;
        std::uint16_t code;
        std::uint32_t selector;
        std::uint16_t toUnicode;
        std::uint16_t fromUnicode;
    } cases[] = {
        {"ASCII", 'A', 1, 'A', 'A'},
        {"euro sign: byte 0x80", 0x80, 1, 0x20AC, 0},
        {"Latin-1 range", 0xE9, 1, 0xE9, 0xE9},
        {"byte the code page leaves undefined", 0x81, 1, 0x81, 0x81},
        {"Unicode selector keeps every code", 0x20AC, TestCodePageConverter::unicode, 0x20AC, 0x20AC},
        {"no such byte", 0x1234, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        EXPECT_EQ(converter->toUnicode(c.code, c.selector), c.toUnicode);
        EXPECT_EQ(converter->fromUnicode(c.code, c.selector), c.fromUnicode);
    }
    EXPECT_EQ(converter->fromUnicode(0x20AC, 1), 0x80);
    EXPECT_EQ(converter->fromUnicode(0x0178, 1), 0x9F);
}

// Each code page an encoding id stands for, read from the C library's
// tables: a letter of its own both ways, every byte back to itself, and
// a character it lacks as 0.
TEST_F(GUnicodeConverterTest, EachCodePageConvertsBothWays)
{
    GUnicodeConverter* converter = GUnicodeConverter::instance();
    ASSERT_NE(converter, nullptr);
    const struct {
        std::uint32_t id;
        std::uint16_t codePage;
        std::uint8_t byte;
        std::uint16_t letter;
    } pages[] = {
        {4, 1252, 0x80, 0x20AC}, // euro
        {5, 1250, 0xA3, 0x0141}, // L with stroke
        {6, 1254, 0xD0, 0x011E}, // G with breve
        {7, 1253, 0xD3, 0x03A3}, // capital sigma
        {8, 1255, 0xE0, 0x05D0}, // alef
        {9, 1256, 0xC7, 0x0627}, // alef
        {12, 1257, 0xC0, 0x0104}, // A with ogonek
        {14, 1251, 0xC0, 0x0410}, // Cyrillic A
        {15, 874, 0xA1, 0x0E01},  // ko kai
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.codePage);
        EXPECT_EQ(TestCodePageConverter::codePageOf(p.id), p.codePage);
        EXPECT_EQ(converter->toUnicode(p.byte, p.id), p.letter);
        EXPECT_EQ(converter->fromUnicode(p.letter, p.id), p.byte);
        for (std::uint16_t b = 0; b <= 0xFF; ++b)
            EXPECT_EQ(converter->fromUnicode(converter->toUnicode(b, p.id), p.id), b) << b;
    }
    EXPECT_EQ(converter->fromUnicode(0x0416, 4), 0);  // no Cyrillic in Western European
    EXPECT_EQ(converter->fromUnicode(0x00E9, 14), 0); // no e acute in Cyrillic
    EXPECT_EQ(converter->fromUnicode(0x3A3, 4), 0);
    EXPECT_EQ(TestCodePageConverter::codePageOf(24), 0);
}

TEST_F(GUnicodeConverterTest, NullFromPlatformIsAskedForAgain)
{
    platform->setMakesConverter(false);
    EXPECT_EQ(GUnicodeConverter::instance(), nullptr);
    EXPECT_EQ(GUnicodeConverter::instance(), nullptr);
    EXPECT_EQ(platform->converterRequests(), 2u);
    platform->setMakesConverter(true);
    EXPECT_NE(GUnicodeConverter::instance(), nullptr);
}

TEST_F(GUnicodeConverterTest, NoPlatformGivesNull)
{
    platform.reset();
    EXPECT_EQ(GUnicodeConverter::instance(), nullptr);
}

TEST_F(GUnicodeConverterTest, ThreadsRacingForTheFirstCallShareOneConverter)
{
    constexpr int threads = 8;
    std::vector<GUnicodeConverter*> seen(threads, nullptr);
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            seen[i] = GUnicodeConverter::instance();
            // Use it at once: a converter seen before it was complete would
            // show here.
            static_cast<void>(seen[i]->toUnicode(0x80, 1));
        });
    }
    go = true;
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(platform->converterRequests(), 1u);
    for (GUnicodeConverter* c : seen)
        EXPECT_EQ(c, seen[0]);
}

} // namespace
