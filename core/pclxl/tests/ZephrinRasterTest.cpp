// The PCL XL back-end's images and raster patterns: block cutting, colour
// spaces and palettes, compression, pattern scaling and LZW-packed bitmaps.
// The checker decodes every block; the rows must equal the pipeline's.

#include "GBitmap.h"
#include "GBrush.h"
#include "GClipToSingleRectangle.h"
#include "GGrayColor.h"
#include "GPackBitsStage.h"
#include "GPaletteTable.h"
#include "GRGBColor.h"
#include "GRasterPaint.h"
#include "GRasterPipeline.h"
#include "GUncompressedStage.h"
#include "TestBitmaps.h"
#include "TestPlatformFactory.h"
#include "ZephrinJob.h"

#include <gtest/gtest.h>

using namespace xltest;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A bitmap of `width` x `height` at `bpp` bits per pixel, rows of one byte
// alignment, each byte a pattern of its row and column.
GBitmap bitmap(std::int16_t width, std::int16_t height, std::uint8_t bpp, GPaletteTable* palette = nullptr,
               std::int32_t compression = 0, Bytes* packed = nullptr)
{
    // Rounds the row up to whole bytes: 8 pixels take 4 bytes at 4 bits and 1 byte at 1 bit.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * bpp + 7) / 8;
    Bytes bits(rowBytes * static_cast<std::uint32_t>(height));
    // Seven neighbouring bytes share a value and each row adds 13, so rows differ while still
    // holding runs. At 4 bits the mask 0x11 leaves each half of the byte 0 or 1, which keeps every
    // pixel an index inside the three-colour palettes used below.
    for (std::uint32_t y = 0; y < static_cast<std::uint32_t>(height); ++y)
        for (std::uint32_t x = 0; x < rowBytes; ++x)
            bits[y * rowBytes + x] = static_cast<std::uint8_t>((x / 7 + y * 13) & (bpp == 4 ? 0x11 : 0xFF));
    GBitmapDescription d;
    // With `packed` set only the bytes are wanted: they are copied out and an empty bitmap is
    // returned before anything is allocated, so `palette` and `compression` play no part.
    if (packed) {
        *packed = bits;
        return GBitmap();
    }
    // The pixels are a fresh array handed over through `ownsBits`, because the local vector is
    // gone when the function returns. rampImage in the shape tests lends its caller's vector
    // instead.
    d.ownsBits = 1;
    d.bits = new std::uint8_t[bits.size()];
    std::copy(bits.begin(), bits.end(), d.bits);
    d.byteSize = static_cast<std::uint32_t>(bits.size());
    // Alignment 1 makes the stride equal to rowBytes, the spacing the fill loop used.
    d.rowAlignment = 1;
    d.bounds = GRect(0, 0, width, height);
    d.bitsPerPixel = bpp;
    d.channelOrder = 1;
    d.compression = compression;
    d.palette = palette;
    return GBitmap(d);
}

// The same pixels LZW-packed behind a 4-byte size (`declared`, or the real
// size when 0), rows aligned to 4 bytes.
GBitmap packedBitmap(std::int16_t width, std::int16_t height, std::uint32_t declared = 0)
{
    Bytes rows;
    (void)bitmap(width, height, 8, nullptr, 0, &rows);
    // At 8 bits a pixel the row is `width` bytes. A width of 10 gives a stride of 12, so six rows
    // take 72 bytes, and the two bytes after each row stay zero.
    const std::uint32_t rowBytes = static_cast<std::uint32_t>(width);
    const std::uint32_t stride = (rowBytes + 3) / 4 * 4;
    Bytes plain(stride * static_cast<std::uint32_t>(height), 0);
    for (std::int16_t y = 0; y < height; ++y)
        std::copy_n(rows.begin() + y * rowBytes, rowBytes, plain.begin() + y * stride);
    // Only the size in front depends on `declared`; the packed stream behind it is the same either
    // way, so a test can make the two disagree.
    return drvtest::lzwPackedBitmap(declared ? declared : static_cast<std::uint32_t>(plain.size()),
                                    drvtest::lzwStream(plain), GRect(0, 0, width, height), 8);
}

GPaletteTable* palette(std::initializer_list<GRGBColor> colours)
{
    // The list takes pointers to colours that can be changed, which an initializer_list does not
    // give, hence the copy. `held` must not grow once the list points into it.
    std::vector<GRGBColor> held(colours);
    RWTPtrOrderedVector<GColor> list;
    for (GRGBColor& c : held)
        list.append(&c);
    return new GPaletteTable(list);
}

// The rows a pipeline of the same description delivers, without padding.
std::vector<Bytes> pipelineRows(const GBitmap& b, std::uint32_t rowBytes)
{
    // Describes an unclipped, unscaled grey conversion with no compression. Tests that compare
    // against it therefore send their images at full size, and mostly at 1200 dpi, where grey is
    // not dithered.
    GRasterPipelineDescription d;
    d.sourceRectangle = b.bounds();
    d.bitmap = b;
    d.scalingPolicy = GScalingPolicy::whenShrinking;
    d.conversionMode = GRasterConversion::grey;
    d.finalStage.reset(new GUncompressedStage(4, GRasterEncoderStage::Invert::No));
    GRasterPipeline pipeline(std::move(d));
    std::vector<Bytes> rows;
    Bytes row(pipeline.maxRowBytes());
    // The result of readRow is ignored: a row count of 0 is the one sign of the end, so `count` is
    // set to 0 again before each call.
    for (;;) {
        std::int16_t number = 0;
        std::uint32_t count = 0;
        std::uint8_t repeat = 1, covered = 1;
        (void)pipeline.readRow(row.data(), number, count, repeat, covered);
        if (count == 0)
            break;
        // Keeps the first `rowBytes` bytes and drops what follows them in the buffer; `rowBytes`
        // must not exceed maxRowBytes().
        rows.emplace_back(row.begin(), row.begin() + rowBytes);
    }
    return rows;
}

// Counts plain substring matches, so callers end the text with a newline. Without it "BlockHeight
// uint16 1" would also match a height of 12.
std::size_t lines(const std::string& dump, const std::string& line)
{
    std::size_t n = 0;
    for (std::size_t at = dump.find(line); at != std::string::npos; at = dump.find(line, at + 1))
        ++n;
    return n;
}

// One image through writeRaster in a page of a job; the checked report.
drvtest::pclxl::Report image(Job& job, const GBitmap& b, const Settings& settings = {},
                             std::optional<std::int16_t> resolution = std::nullopt,
                             GRasterSent expected = GRasterSent::written)
{
    // These are EXPECT checks because gtest's ASSERT macros return without a value and so cannot
    // stand in a function that returns a report.
    EXPECT_EQ(job.start(settings, resolution), 0);
    job.page();
    // The same rectangle serves as source and destination, so the image goes out at one to one.
    const GRect bounds = b.bounds();
    EXPECT_EQ(job.lang().writeRaster(b, nullptr, bounds, bounds, 0, 0), expected);
    job.endPage();
    // The job is ended before its bytes are checked. The check also runs when the image was
    // expected to be skipped: leaving an image out must still give a valid job.
    EXPECT_EQ(job.end(), 0);
    auto report = drvtest::pclxl::checkPclXl(job.bytes());
    EXPECT_TRUE(report.ok()) << report.summary();
    return report;
}

} // namespace

TEST(ZephrinRaster, BlocksHoldRowsUpTo16KiB)
{
    struct Case {
        const char* name;
        std::int16_t width;
        std::int16_t compression;
        std::size_t blocks;
        std::vector<std::string> heights;
        const char* compressMode;
    };
    // 16 KiB is 16,384 bytes. Five rows of 3,000 make 15,000 and a sixth would pass the limit, so
    // 12 rows split into 5, 5 and 2. A row of 20,000 is over the limit by itself and goes alone,
    // which gives 12 blocks.
    const std::vector<Case> cases = {
        {"3,000-byte rows: five per block",
         3000,
         2,
         3,
         {"BlockHeight uint16 5\n", "BlockHeight uint16 5\n", "BlockHeight uint16 2\n"},
         "CompressMode ubyte 0\n"},
        {"20,000-byte rows: one per block",
         20000,
         3,
         12,
         {"BlockHeight uint16 1\n"},
         "CompressMode ubyte 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GBitmap b = bitmap(c.width, 12, 8);
        Job job;
        // Setting 297 picks the compression: 2 comes out as CompressMode 0 and 3 as CompressMode
        // 1. The resolution of 1200 keeps the grey undithered, so the rows can be compared byte
        // for byte.
        const auto report = image(job, b, {{297, c.compression}}, 1200);
        EXPECT_EQ(lines(report.dump, "ReadImage\n"), c.blocks);
        // Each height is searched for separately. Together with the block count and the 12 decoded
        // rows this fixes the split: a 5 and a 2 among three blocks leave 5 for the third.
        for (const std::string& h : c.heights)
            EXPECT_NE(report.dump.find("  " + h), std::string::npos);
        // The mode is written with every block, so it must occur as often as ReadImage.
        EXPECT_EQ(lines(report.dump, c.compressMode), c.blocks);
        ASSERT_EQ(report.images.size(), 1u);
        EXPECT_EQ(report.images[0].colorDepth, 2);
        EXPECT_EQ(report.images[0].rows, pipelineRows(b, static_cast<std::uint32_t>(c.width)));
    }
}

TEST(ZephrinRaster, GreyIsDitheredExceptAt1200)
{
    Backend setup;
    // One threshold for each cell of the 4 x 4 matrix. The matrix is entered for 600, the
    // resolution of the first job.
    const Bytes thresholds(16, 128);
    setup.matrices = {new GDitherMatrix(4, 4, thresholds.data(), 600, 0)};
    const GBitmap b = bitmap(16, 8, 8);
    Job at600(setup);
    const auto dithered = image(at600, b);
    ASSERT_EQ(dithered.images.size(), 1u);
    EXPECT_EQ(dithered.images[0].colorDepth, 0);
    // A dithered image has one bit a pixel, so it needs a grey palette of two entries: 0 stands
    // for black and 1 for white.
    EXPECT_NE(dithered.dump.find("  ColorSpace ubyte 1\n  PaletteDepth ubyte 2\n  PaletteData ubyte_array[2] "
                                 "0 255\nSetColorSpace\n"),
              std::string::npos)
        << dithered.dump;
    // The same setup, matrix included, so the resolution alone accounts for the different depth.
    Job at1200(setup);
    const auto plain = image(at1200, b, {}, 1200);
    ASSERT_EQ(plain.images.size(), 1u);
    EXPECT_EQ(plain.images[0].colorDepth, 2);
}

TEST(ZephrinRaster, PalettesArePaddedOrRefused)
{
    // Three colours at 4 bits: 16 RGB entries, the last 13 zero.
    Job colour;
    // With setting 296 at 0 the palette goes out as RGB, three bytes an entry; the grey job below
    // leaves the setting alone.
    const auto report = image(
        colour,
        bitmap(8, 4, 4, palette({GRGBColor(255, 0, 0, 0), GRGBColor(0, 255, 0, 0), GRGBColor(0, 0, 255, 0)})),
        {{296, 0}});
    // The palette must fill all 16 indexes of a 4-bit pixel: 16 x 3 = 48 bytes, of which the three
    // colours give 9 and the loop below adds the other 39 as zeros.
    std::string data = "  PaletteData ubyte_array[48] 255 0 0 0 255 0 0 0 255";
    for (int i = 0; i < 39; ++i)
        data += " 0";
    EXPECT_NE(report.dump.find(data + "\nSetColorSpace\n"), std::string::npos) << report.dump;
    ASSERT_EQ(report.images.size(), 1u);
    // Mapping 1 means the pixels are palette indexes, and depth 1 means 4 bits each: the image is
    // sent as it is and not expanded to colours.
    EXPECT_EQ(report.images[0].colorMapping, 1);
    EXPECT_EQ(report.images[0].colorDepth, 1);

    // The same in grey: one byte per entry.
    Job grey;
    const auto greyReport = image(
        grey,
        bitmap(8, 4, 4, palette({GRGBColor(255, 0, 0, 0), GRGBColor(0, 255, 0, 0), GRGBColor(0, 0, 255, 0)})),
        {}, 1200);
    // Red, green and blue at 255 become 76, 150 and 28, which is 255 times 0.30, 0.59 and 0.11
    // with the fraction dropped.
    EXPECT_NE(greyReport.dump.find("  PaletteData ubyte_array[16] 76 150 28 0 0 0 0 0 0 0 0 0 0 0 0 0\n"),
              std::string::npos)
        << greyReport.dump;

    // More than 256 colours cannot be indexed: nothing is sent.
    RWTPtrOrderedVector<GColor> many;
    // The cast wraps at 256, so entries 256 to 299 repeat the greys 0 to 43. The limit is thus on
    // the number of entries, not on how many colours differ. Pointers are taken only when the
    // vector is full, since growth would move the greys.
    std::vector<GGrayColor> greys;
    greys.reserve(300);
    for (int i = 0; i < 300; ++i)
        greys.emplace_back(static_cast<std::uint8_t>(i), 0);
    for (GGrayColor& g : greys)
        many.append(&g);
    Job tooMany;
    const auto refused =
        image(tooMany, bitmap(8, 4, 8, new GPaletteTable(many)), {{296, 0}}, std::nullopt, GRasterSent::skipped);
    EXPECT_TRUE(refused.images.empty());
    // No SetCursor either: the palette is refused before anything of the image has been written.
    EXPECT_EQ(refused.dump.find("SetCursor"), std::string::npos);
}

TEST(ZephrinRaster, PatternsAreScaledSquares)
{
    struct Case {
        const char* name;
        std::int16_t width, height;
        std::int32_t firstFlag, secondFlag;
        std::int16_t resolution;
        Settings settings;
        const char* destination;
        std::int32_t brushKind;
    };
    // Scaling multiplies the side by resolution / 150: 8 x 4 = 32 at 600 and 8 x 2 = 16 at 300,
    // the same size on paper. The kind does not follow the scaling: in these cases it is 1 when
    // either flag is set and 2 when both are 0.
    const std::vector<Case> cases = {
        {"8 x 8 with the first flag at 600: factor 4", 8, 8, 1, 0, 600, {}, "32 32", 1},
        {"16 x 8 without flags: a square of the smaller side", 16, 8, 0, 0, 300, {}, "16 16", 2},
        {"flags without the first one are not scaled", 8, 8, 0, 2, 600, {}, "8 8", 1},
        {"scaling switched off", 8, 8, 0, 0, 600, {{277, 0}}, "8 8", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        ASSERT_EQ(job.start(c.settings, c.resolution), 0);
        job.page();
        // The brush is visited directly, without a drawing command around it, so the pattern and
        // its selection are all that is looked at.
        GBrush brush(new GRasterPaint(bitmap(c.width, c.height, 1), c.firstFlag, c.secondFlag), 0);
        EXPECT_EQ(job.lang().visitBrush(&brush), 0);
        EXPECT_EQ(job.lang().brushSourceKind(), c.brushKind);
        job.endPage();
        job.end();
        const auto report = drvtest::pclxl::checkPclXl(job.bytes());
        EXPECT_TRUE(report.ok()) << report.summary();
        // Every case has a job of its own, so the pattern number starts at 1 each time. One search
        // covers the size, number and persistence, which must stand together directly before
        // BeginRastPattern.
        EXPECT_NE(report.dump.find(
                      std::string("  DestinationSize uint16_xy ") + c.destination +
                      "\n  PatternDefineID sint16 1\n  PatternPersistence ubyte 0\nBeginRastPattern\n"),
                  std::string::npos)
            << report.dump;
        EXPECT_NE(report.dump.find("  CompressMode ubyte 0\nReadRastPattern\n"), std::string::npos);
        // The selection must name the number the pattern was defined under.
        EXPECT_NE(report.dump.find("  PatternSelectID sint16 1\nSetBrushSource\n"), std::string::npos);
    }
    // A paint without a bitmap selects no source.
    Job job;
    ASSERT_EQ(job.start(), 0);
    job.page();
    GBrush empty(new GRasterPaint(GBitmap(), 0, 0), 0);
    job.lang().visitBrush(&empty);
    job.endPage();
    job.end();
    const std::string d = drvtest::pclxl::dumpPclXl(job.bytes());
    EXPECT_EQ(d.find("BeginRastPattern"), std::string::npos);
    EXPECT_NE(d.find("  NullBrush ubyte 0\nSetBrushSource\n"), std::string::npos);
}

TEST(ZephrinRaster, APatternThatCannotBeSentIsNeverSelected)
{
    // Each bitmap is skipped by the raster writer: the brush falls back to
    // no source instead of selecting a pattern the printer never got.
    RWTPtrOrderedVector<GColor> many;
    // 300 entries again, made as in the palette test, with the pointers taken after the vector is
    // full.
    std::vector<GGrayColor> greys;
    greys.reserve(300);
    for (int i = 0; i < 300; ++i)
        greys.emplace_back(static_cast<std::uint8_t>(i), 0);
    for (GGrayColor& g : greys)
        many.append(&g);
    struct Case {
        const char* name;
        GBitmap bits;
        Settings settings;
    };
    // The first bitmap declares 1,073,741,824 bytes for rows that need 72; the second has more
    // entries than an 8-bit index can reach.
    const Case cases[] = {
        {"packed bits that do not unpack", packedBitmap(10, 6, 1u << 30), {}},
        {"a palette of more than 256 colours", bitmap(8, 4, 8, new GPaletteTable(many)), {{296, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        ASSERT_EQ(job.start(c.settings, 600), 0);
        job.page();
        // A pattern sent earlier on the page must not stand in either.
        GBrush good(new GRasterPaint(bitmap(8, 8, 1), 0, 0), 0);
        // This pattern gets number 1 and is selected, so the brush source is not already empty
        // when the bad one arrives.
        job.lang().visitBrush(&good);
        GBrush bad(new GRasterPaint(c.bits, 0, 0), 0);
        job.lang().visitBrush(&bad);
        job.endPage();
        EXPECT_EQ(job.end(), 0);
        const auto report = drvtest::pclxl::checkPclXl(job.bytes());
        EXPECT_TRUE(report.ok()) << report.summary();
        // One definition and one selection in all: both belong to the good pattern.
        EXPECT_EQ(lines(report.dump, "BeginRastPattern\n"), 1u) << report.dump;
        EXPECT_EQ(lines(report.dump, "  PatternSelectID sint16 1\nSetBrushSource\n"), 1u) << report.dump;
        const std::size_t last = report.dump.rfind("SetBrushSource\n");
        ASSERT_NE(last, std::string::npos);
        EXPECT_NE(report.dump.rfind("  NullBrush ubyte 0\nSetBrushSource\n"), std::string::npos);
        // `last` is where the final SetBrushSource starts. The NullBrush line in front is 20
        // characters long, so the combined text must start exactly 20 earlier; an older NullBrush
        // elsewhere would give another position.
        EXPECT_EQ(report.dump.rfind("  NullBrush ubyte 0\nSetBrushSource\n"),
                  last - std::string("  NullBrush ubyte 0\n").size())
            << "the last brush source is no source";
    }
}

// The row buffers come from the platform allocator: without them the image
// is left out whole (no image frame) and the job hears of it.
TEST(ZephrinRaster, AnImageWithoutMemoryForItsRowsIsLeftOutAndReported)
{
    Job job;
    ASSERT_EQ(job.start(), 0);
    job.page();
    const GBitmap b = bitmap(8, 4, 8);
    const GRect bounds = b.bounds();
    {
        // The object is passed to nobody and works by being alive, so the braces limit the failing
        // allocator to this one writeRaster. Starting and ending the job still get memory.
        class NoMemory : public drvtest::TestPlatformFactory {
        public:
            void* allocate(std::size_t) override { return nullptr; }
        } platform;
        EXPECT_EQ(job.lang().writeRaster(b, nullptr, bounds, bounds, 0, 0), GRasterSent::skipped);
    }
    // The error is collected here, and the job can then still be ended with 0.
    EXPECT_EQ(job.lang().takeWriteError(), GZephrin::outOfMemory);
    job.endPage();
    EXPECT_EQ(job.end(), 0);
    const auto report = drvtest::pclxl::checkPclXl(job.bytes());
    EXPECT_TRUE(report.ok()) << report.summary();
    EXPECT_EQ(lines(report.dump, "BeginImage\n"), 0u) << report.dump;
}

TEST(ZephrinRaster, LzwPackedBitmaps)
{
    // Unpacked, the image is the plain one.
    Job plainJob;
    // At 1200 neither job dithers, so the decoded rows are the bitmap's own bytes. The packed rows
    // are 12 bytes apart and the plain ones 10; the comparison holds only if the two extra bytes
    // are dropped.
    const auto plain = image(plainJob, bitmap(10, 6, 8), {}, 1200);
    Job packedJob;
    const auto packed = image(packedJob, packedBitmap(10, 6), {}, 1200);
    ASSERT_EQ(packed.images.size(), 1u);
    EXPECT_EQ(packed.images[0].rows, plain.images[0].rows);

    // A declared size beyond what 10 x 6 pixels need is not believed.
    Job lying;
    // 1 << 30 against the 72 bytes the rows take: the image must be skipped, not sent in part.
    const auto refused = image(lying, packedBitmap(10, 6, 1u << 30), {}, 1200, GRasterSent::skipped);
    EXPECT_TRUE(refused.images.empty());
}

// The blocks of an image made as the last one was are sent again; any
// change to the bitmap (in place too), its placing or its clip makes the
// rows anew. Every image must decode to its own bitmap's rows.
TEST(ZephrinRaster, AnImageMadeAsTheLastOneSendsTheSameRows)
{
    Job job;
    ASSERT_EQ(job.start(), 0);
    job.page();
    GBitmap b = bitmap(40, 12, 8);
    const GRect bounds = b.bounds();
    const GClipToSingleRectangle topHalf(GRect(0, 0, 40, 6), 0, 1, 1);
    const auto send = [&](const GBitmap& image, const GClipToSingleRectangle* clip, const GRect& destination) {
        EXPECT_EQ(job.lang().writeRaster(image, clip, bounds, destination, 0, 0), GRasterSent::written);
    };
    send(b, nullptr, bounds);
    send(b, nullptr, bounds); // sent again
    // Taken before the change below, because pipelineRows reads the bitmap's bits as they are when
    // it is called.
    const std::vector<Bytes> before = pipelineRows(b, 40);
    // Row 5, column 3 of the 40-byte rows. The value there is 3 / 7 + 5 * 13 = 65, and flipping
    // all its bits gives 190. Row 5 also lies in the top half, so the clipped image below must
    // show the change too.
    b.imp()->bits()[5 * 40 + 3] ^= 0xFF; // the same bitmap changed in place
    send(b, nullptr, bounds);
    const std::vector<Bytes> after = pipelineRows(b, 40);
    send(b, &topHalf, bounds);
    // The same numbers as the clip but used as the destination: all 12 rows are squeezed into 6,
    // where the clip cut the last 6 off. Only the row count is checked for this one.
    send(b, nullptr, GRect(0, 0, 40, 6)); // shrunk to half its height
    job.endPage();
    EXPECT_EQ(job.end(), 0);
    const auto report = drvtest::pclxl::checkPclXl(job.bytes());
    ASSERT_TRUE(report.ok()) << report.summary();
    ASSERT_EQ(report.images.size(), 5u);
    EXPECT_EQ(report.images[0].rows, before);
    EXPECT_EQ(report.images[1].rows, before);
    // Makes sure the changed byte shows in the rows at all; otherwise the check of the third image
    // could pass with the old rows.
    ASSERT_NE(before, after);
    EXPECT_EQ(report.images[2].rows, after);
    EXPECT_EQ(report.images[3].rows, std::vector<Bytes>(after.begin(), after.begin() + 6));
    EXPECT_EQ(report.images[4].rows.size(), 6u);
    // Sent again is the very same bytes: the page's blocks repeat.
    const std::string dump = report.dump;
    // Each piece runs from one BeginImage to the next, so what is written between the two images
    // is compared as well. The five images asserted above guarantee that a third start exists.
    const std::size_t first = dump.find("BeginImage\n"), second = dump.find("BeginImage\n", first + 1),
                      third = dump.find("BeginImage\n", second + 1);
    EXPECT_EQ(dump.substr(first, second - first), dump.substr(second, third - second));
}
