// Outline reads that run out of memory: the failure reaches the caller and
// nothing read before it is leaked (LeakSanitizer checks at exit).

#include "FailingAllocator.h"
#include "GDataBuffer.h"
#include "SfntBuilder.h"
#include "SfntMemoryReader.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

namespace {

TEST(TrueTypeReaderMemory, GlyphDataKeepsNothingWhenItsBufferCannotBeMade)
{
    const auto tables = sfnt::fontTables({sfnt::Bytes{}, sfnt::simpleGlyph(3)}, {{'A', 1}});
    renderer::SfntMemoryReader reader(1, std::make_shared<const std::vector<std::uint8_t>>(sfnt::build(tables)));
    GDataBuffer* raw = nullptr;
    const std::uint32_t length = reader.glyphData(0, 0, 1, raw);
    delete raw;
    ASSERT_NE(length, 0u);
    ASSERT_NE(length, sizeof(GDataBuffer)) << "the failure must hit the buffer object alone";

    objtest::failAllocationsOfSize(sizeof(GDataBuffer), -1);
    raw = nullptr;
    EXPECT_THROW(reader.glyphData(0, 0, 1, raw), std::bad_alloc);
    objtest::failAllocations(0);
    EXPECT_EQ(raw, nullptr);
}

} // namespace
