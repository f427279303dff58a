// Raster output of the PCL 5e back-end: images in black and white (method
// 2) and colour (method 5), their start commands, palettes, user-defined
// patterns, transfers cut to the published byte count, and LZW bitmaps.
// The checker decodes every row, and the rows must be the pipeline's.

#include "GBitmap.h"
#include "GClipToSingleRectangle.h"
#include "GPaletteTable.h"
#include "GRGBColor.h"
#include "GRasterPaint.h"
#include "GRasterPipeline.h"
#include "GTransformAttribute.h"
#include "GUncompressedStage.h"
#include "Pcl5eChecker.h"
#include "Pcl5eTestJob.h"
#include "TestBitmaps.h"
#include "TestPlatformFactory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>

using namespace pcl5etest;
using drvtest::pcl5e::Options;

namespace {

GBitmap makeBitmap(std::int16_t w, std::int16_t h, std::uint8_t bpp, std::uint32_t seed)
{
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(w) * bpp + 7) / 8;
    GBitmapDescription d;
    d.ownsBits = 1;
    d.byteSize = rowBytes * static_cast<std::uint32_t>(h);
    d.bits = new std::uint8_t[d.byteSize];
    std::uint32_t x = seed;
    for (std::uint32_t i = 0; i < d.byteSize; ++i) {
        x = x * 1103515245u + 12345u;
        d.bits[i] = static_cast<std::uint8_t>(x >> 16);
    }
    d.bounds = GRect(0, 0, w, h);
    d.bitsPerPixel = bpp;
    d.channelOrder = 1;
    return GBitmap(d);
}

// The bitmap with the palette a 1-bit image without one prints with: the
// platform's 0 black, 1 white.
GBitmap withPlatformPalette(const GBitmap& bitmap)
{
    GBitmapDescription d;
    d.ownsBits = 1;
    d.byteSize = bitmap.bitsSize();
    d.bits = new std::uint8_t[d.byteSize];
    std::copy(bitmap.bits(), bitmap.bits() + d.byteSize, d.bits);
    d.bounds = bitmap.bounds();
    d.bitsPerPixel = 1;
    d.channelOrder = 1;
    RWTPtrOrderedVector<GColor> colours;
    colours.append(new GRGBColor(0, 0, 0, 0));
    colours.append(new GRGBColor(255, 255, 255, 0));
    d.palette = new GPaletteTable(colours);
    colours.clearAndDestroy();
    return GBitmap(d);
}

// The rows the back-end's pipeline delivers, uncompressed.
std::vector<std::vector<std::uint8_t>> pipelineRows(const GBitmap& bitmap, const GRect& source,
                                                    GRect destination, const GClip* clip,
                                                    std::int32_t conversion, std::int32_t policy,
                                                    std::int32_t force, const GDitherMatrix* matrix = nullptr)
{
    GRasterPipelineDescription d;
    d.sourceRectangle = source;
    d.destinationRectangle = &destination;
    d.clip = clip;
    d.bitmap = bitmap;
    d.conversionMode = static_cast<GRasterConversion>(conversion);
    d.scalingPolicy = static_cast<GScalingPolicy>(policy);
    d.ditherMatrix = matrix;
    d.finalStage.reset(new GUncompressedStage(1, GRasterEncoderStage::Invert::No));
    d.forceScaling = static_cast<GForceScaling>(force);
    GRasterPipeline pipeline(std::move(d));
    std::vector<std::vector<std::uint8_t>> rows;
    std::vector<std::uint8_t> row(pipeline.maxRowBytes());
    const auto height = static_cast<std::size_t>(pipeline.bounds().height());
    while (rows.size() < height) {
        std::int16_t number = 0;
        std::uint32_t length = 0;
        std::uint8_t repeat = 1, covered = 1;
        (void)pipeline.readRow(row.data(), number, length, repeat, covered);
        if (length == 0)
            break;
        for (int i = 0; i < repeat; ++i)
            rows.emplace_back(row.begin(), row.begin() + length);
    }
    return rows;
}

GPaletteTable* paletteOf(std::initializer_list<std::array<std::uint8_t, 3>> colours)
{
    RWTPtrOrderedVector<GColor> list;
    for (const auto& c : colours)
        list.append(new GRGBColor(c[0], c[1], c[2], 0));
    auto* table = new GPaletteTable(list);
    list.clearAndDestroy();
    return table;
}

// A job in its first page, in the colour mode of document key 296.
struct RasterPage {
    Job job;
    std::size_t mark = 0;

    explicit RasterPage(std::optional<std::int16_t> colourMode = std::nullopt,
                        std::optional<std::int16_t> resolution = std::nullopt, bool rememberImages = true)
        : job(Backend().dither(4))
    {
        GPcl5e::Options options = job.lang().options();
        options.rememberImages = rememberImages;
        job.lang().setOptions(options);
        job.lang().setColorCapability(1);
        std::vector<std::pair<std::uint32_t, std::int16_t>> settings;
        if (colourMode)
            settings.push_back({296, *colourMode});
        job.start(settings, resolution);
        job.page();
        mark = job.flushed().size();
    }
    std::string next()
    {
        const std::string out = job.flushed().substr(mark);
        mark = job.bytes().size();
        return out;
    }
    drvtest::pcl5e::Report finish()
    {
        job.endPage();
        job.end();
        return drvtest::pcl5e::checkPcl5e(job.channel().bytes(), Options::bare());
    }
};

} // namespace

namespace {

// A 16 x 8 1-bit image of 0 bits, without a palette.
GBitmap zeroBitsImage()
{
    GBitmapDescription d;
    d.ownsBits = 1;
    d.byteSize = 2 * 8;
    d.bits = new std::uint8_t[d.byteSize]();
    d.bounds = GRect(0, 0, 16, 8);
    d.bitsPerPixel = 1;
    d.channelOrder = 1;
    return GBitmap(d);
}

} // namespace

// A 1-bit image without a palette has 0 black: an all-zero bitmap prints
// every dot (printer rows of 1 bits), where read as printer bits it printed
// nothing.
TEST(Pcl5eRaster, OneBitImageWithoutPaletteHasZeroBlack)
{
    const GBitmap black = zeroBitsImage();
    RasterPage page;
    page.job.lang().writeRaster(black, nullptr, GRect(0, 0, 16, 8), GRect(0, 0, 16, 8), 0, 0, 0);
    const auto report = page.finish();
    EXPECT_TRUE(report.ok()) << report.summary();
    ASSERT_EQ(report.rasters.size(), 1u);
    ASSERT_EQ(report.rasters[0].rows.size(), 8u);
    for (const auto& row : report.rasters[0].rows)
        EXPECT_EQ(row, (std::vector<std::uint8_t>{0xFF, 0xFF}));
}

// The row buffers come from the platform allocator: without them the image
// is left out whole (no raster start) and the next visit reports it.
TEST(Pcl5eRaster, AnImageWithoutMemoryForItsRowsIsLeftOutAndReported)
{
    const GBitmap black = zeroBitsImage();
    RasterPage page;
    {
        class NoMemory : public drvtest::TestPlatformFactory {
        public:
            void* allocate(std::size_t) override { return nullptr; }
        } platform;
        page.job.lang().writeRaster(black, nullptr, GRect(0, 0, 16, 8), GRect(0, 0, 16, 8), 0, 0, 0);
    }
    EXPECT_EQ(page.next(), "");
    EXPECT_EQ(page.job.lang().takeWriteError(), GPcl5e::outOfMemory);
    const auto report = page.finish();
    EXPECT_TRUE(report.ok()) << report.summary();
    EXPECT_TRUE(report.rasters.empty());
}

TEST(Pcl5eRaster, BlackAndWhiteImageIsOneRunLengthTransferPerRow)
{
    RasterPage page;
    const GBitmap bitmap = makeBitmap(100, 50, 1, 7);
    const GRect source(0, 0, 100, 50), destination(300, 400, 400, 450);
    page.job.lang().writeRaster(bitmap, nullptr, source, destination, 0, 0, 0);
    const std::string out = page.next();
    // The picture frame's anchor, 75 dots down at the printable origin, is
    // the images' origin as it is the shapes'.
    const std::string start = ESC + "*p300x475Y" + ESC + "*r0F" + ESC + "*r100s1A" + ESC + "*b2M";
    EXPECT_EQ(out.substr(0, start.size()), start);
    EXPECT_EQ(count(out, ESC + "*b"), 51u); // the method and 50 rows
    EXPECT_EQ(count(out, ESC + "*rC"), 0u);
    // The first image of the back-end's life sets the presentation; later ones do not.
    page.job.lang().writeRaster(bitmap, nullptr, source, destination, 0, 0, 0);
    EXPECT_EQ(count(page.next(), ESC + "*r0F"), 0u);

    const auto report = page.finish();
    EXPECT_TRUE(report.ok()) << report.summary();
    ASSERT_EQ(report.rasters.size(), 2u);
    const auto expected = pipelineRows(withPlatformPalette(bitmap), source, destination, nullptr, 1, 1, 1,
                                       page.job.lang().ditherMatrix());
    ASSERT_EQ(expected.size(), 50u);
    EXPECT_EQ(report.rasters[0].rows, expected);
    EXPECT_EQ(report.rasters[1].rows, expected);
}

TEST(Pcl5eRaster, ColourImageStartsScaledByThePrinterUnlessAClipCutsIt)
{
    struct Case {
        const char* name;
        GRect destination;
        std::optional<GRect> clip;
        std::string start;
        std::int32_t force;
    };
    const Case cases[] = {
        // 40 x 20 source on 80 x 40 dots at 600 dpi: 96 x 48 decipoints.
        {"twice the size, no clip", GRect(100, 100, 180, 140), std::nullopt,
         ESC + "*t96.0h48.0V" + ESC + "*r40s20t3A" + ESC + "*b5M", 0},
        {"a clip that cuts", GRect(100, 100, 180, 140), GRect(120, 100, 180, 140),
         ESC + "*r60s40t1A" + ESC + "*b5M", 1},
        {"a clip around it", GRect(100, 100, 180, 140), GRect(0, 0, 500, 500),
         ESC + "*t96.0h48.0V" + ESC + "*r40s20t3A" + ESC + "*b5M", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterPage page(0);
        const GBitmap bitmap = makeBitmap(40, 20, 24, 3);
        std::optional<GClipToSingleRectangle> clip;
        if (c.clip)
            clip.emplace(*c.clip, 0, 1, 0);
        page.job.lang().writeRaster(bitmap, clip ? &*clip : nullptr, GRect(0, 0, 40, 20), c.destination, 0, 0,
                                    0);
        const std::string out = page.next();
        EXPECT_NE(out.find(ESC + "&p3S"), std::string::npos);
        EXPECT_NE(out.find(c.start), std::string::npos)
            << drvtest::pcl5e::dumpPcl5e(page.job.channel().bytes());
        EXPECT_EQ(out.substr(out.size() - 4), ESC + "*rC");
        const auto report = page.finish();
        EXPECT_TRUE(report.ok()) << report.summary();
        ASSERT_EQ(report.rasters.size(), 1u);
        EXPECT_EQ(report.rasters[0].rows, pipelineRows(bitmap, GRect(0, 0, 40, 20), c.destination,
                                                       clip ? &*clip : nullptr, 3, 0, c.force));
    }
}

TEST(Pcl5eRaster, PaletteIsPaddedWithBlackAndSentOnce)
{
    for (const std::int16_t mode : {0, 1}) {
        SCOPED_TRACE(mode == 0 ? "colour" : "grey");
        RasterPage page(mode);
        std::unique_ptr<GPaletteTable> palette(
            paletteOf({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}, {10, 20, 30}}));
        page.job.lang().setRasterPalette(4, 5, palette.get());
        const std::string out = page.next();
        std::string expected = ESC + "&p5S";
        const std::array<std::uint8_t, 3> colours[] = {{255, 0, 0},     {0, 255, 0}, {0, 0, 255},
                                                       {255, 255, 255}, {0, 0, 0},   {10, 20, 30}};
        for (int j = 0; j < 16; ++j) {
            std::array<std::uint8_t, 3> c = j < 6 ? colours[j] : std::array<std::uint8_t, 3>{0, 0, 0};
            if (mode == 1) {
                const auto g = greyLevel(c[0], c[1], c[2]);
                c = {g, g, g};
            }
            expected += ESC + "*v" + std::to_string(c[0]) + "a" + std::to_string(c[1]) + "b" +
                        std::to_string(c[2]) + "c" + std::to_string(j) + "I";
        }
        EXPECT_EQ(out, expected);
        page.job.lang().setRasterPalette(4, 5, palette.get());
        EXPECT_EQ(page.next(), "");
        // The same colours for another render value are sent again.
        page.job.lang().setRasterPalette(4, 8, palette.get());
        EXPECT_EQ(count(page.next(), ESC + "*v"), 16u);
    }
}

TEST(Pcl5eRaster, RasterColoursChooseThePaletteOrDirectRenderValue)
{
    RasterPage page(0);
    GPcl5e& lang = page.job.lang();
    std::unique_ptr<GPaletteTable> two(paletteOf({{0, 0, 0}, {255, 255, 255}}));
    EXPECT_EQ(lang.setRasterColours(two.get(), 1, 0), 1);
    EXPECT_EQ(lang.renderMode(), 4);
    EXPECT_EQ(lang.setRasterColours(two.get(), 1, 1), 1);
    EXPECT_EQ(lang.renderMode(), 7);
    // 8 bits without a palette: a grey ramp of 256 entries.
    page.next();
    EXPECT_EQ(lang.setRasterColours(nullptr, 8, 0), 1);
    const std::string ramp = page.next();
    EXPECT_EQ(count(ramp, ESC + "*v"), 256u);
    EXPECT_NE(ramp.find(ESC + "*v200a200b200c200I"), std::string::npos);
    EXPECT_EQ(lang.setRasterColours(nullptr, 24, 0), 0);
    EXPECT_EQ(lang.renderMode(), 3);
    EXPECT_EQ(lang.setRasterColours(nullptr, 24, 1), 0);
    EXPECT_EQ(lang.renderMode(), 2);
}

TEST(Pcl5eRaster, FlaggedBrushPatternIsScaledToTheResolution)
{
    RasterPage page;
    GBitmapDescription d;
    d.ownsBits = 1;
    d.bits = new std::uint8_t[8]{0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
    d.byteSize = 8;
    d.bounds = GRect(0, 0, 8, 8);
    d.bitsPerPixel = 1;
    GRasterPaint paint(GBitmap(d), 1, 0);
    std::uint8_t renderValue = 0;
    EXPECT_EQ(page.job.lang().downloadPattern(&paint, 5, renderValue), 1);
    const std::string out = page.next();
    // 600 dpi / 150 in black and white: 32 x 32, 4 bytes a row.
    const std::string header =
        ESC + "*c5G" + ESC + "*c140W" + std::string("\x14\x00\x01\x00\x00\x20\x00\x20\x02\x58\x02\x58", 12);
    ASSERT_EQ(out.size(), header.size() + 128);
    EXPECT_EQ(out.substr(0, header.size()), header);
    GRasterPaint empty;
    EXPECT_EQ(page.job.lang().downloadPattern(&empty, 6, renderValue), 0);
    EXPECT_TRUE(page.finish().ok());
}

// At 1,200 dpi a 64 x 64 pattern enlarged 8 times would not fit one
// definition: it goes out enlarged 4 times at 600 dpi (256 x 256, 8,204
// bytes), the same size on paper.
TEST(Pcl5eRaster, APatternTooLargeEnlargedNamesALowerResolution)
{
    RasterPage page(std::nullopt, 1200);
    GBitmapDescription d;
    d.ownsBits = 1;
    d.byteSize = 8 * 64;
    d.bits = new std::uint8_t[d.byteSize];
    std::fill(d.bits, d.bits + d.byteSize, 0x3C);
    d.bounds = GRect(0, 0, 64, 64);
    d.bitsPerPixel = 1;
    GRasterPaint paint(GBitmap(d), 1, 0);
    std::uint8_t renderValue = 0;
    EXPECT_EQ(page.job.lang().downloadPattern(&paint, 3, renderValue), 1);
    const std::string out = page.next();
    EXPECT_EQ(out.substr(0, 25), ESC + "*c3G" + ESC + "*c8204W" + std::string("\x14\x00\x01\x00\x01\x00\x01\x00\x02\x58\x02\x58", 12));
    EXPECT_EQ(out.size(), 13u + 8204u);
    EXPECT_TRUE(page.finish().ok());
}

// A page shrunk into a cell shrinks its brush tiles with it, as the page
// scale does on the other printers: the definition is in printer pixels.
TEST(Pcl5eRaster, APatternOnAScaledPageIsDefinedAtThatScale)
{
    struct Case {
        std::int16_t resolution, side;
        float scale;
        int definedSide, definedResolution;
    } cases[] = {
        {600, 8, 1.0f, 32, 600},
        {600, 8, 0.5f, 16, 600},
        {600, 8, 0.635f, 20, 600},
        {600, 8, 2.0f, 64, 600},
        // Enlarged 8 times and halved it fits one definition; enlarged 8
        // times and half again it does not: 4 times at 600 dpi, then scaled.
        {1200, 64, 0.5f, 256, 1200},
        {1200, 64, 1.5f, 384, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.resolution) + " dpi, scale " + std::to_string(c.scale));
        RasterPage page(std::nullopt, c.resolution);
        GTransformAttribute transform(0, GPoint(0, 0), GScaleFactors(c.scale, c.scale));
        EXPECT_EQ(page.job.lang().visitTransformAttribute(&transform), 0);
        const std::string frame = page.next();
        // Tiles start at the page's own origin once the page is scaled.
        EXPECT_EQ(frame.find("AC0,0") != std::string::npos, c.scale != 1.0f);
        GBitmapDescription d;
        d.ownsBits = 1;
        d.byteSize = static_cast<std::uint32_t>(c.side / 8 * c.side);
        d.bits = new std::uint8_t[d.byteSize];
        std::fill(d.bits, d.bits + d.byteSize, 0x3C);
        d.bounds = GRect(0, 0, c.side, c.side);
        d.bitsPerPixel = 1;
        GRasterPaint paint(GBitmap(d), 1, 0);
        std::uint8_t renderValue = 0;
        EXPECT_EQ(page.job.lang().downloadPattern(&paint, 2, renderValue), 1);
        const std::string out = page.next();
        const std::size_t start = out.find('W');
        ASSERT_NE(start, std::string::npos);
        const auto word = [&](std::size_t at) {
            return static_cast<std::uint8_t>(out[start + 1 + at]) << 8 | static_cast<std::uint8_t>(out[start + 2 + at]);
        };
        EXPECT_EQ(word(4), c.definedSide);
        EXPECT_EQ(word(6), c.definedSide);
        EXPECT_EQ(word(8), c.definedResolution);
        EXPECT_EQ(out.size(), start + 1 + 12 + static_cast<std::size_t>((c.definedSide + 7) / 8 * c.definedSide));
        EXPECT_TRUE(page.finish().ok());
    }
}

// A brush pattern whose definition would exceed one record even
// unenlarged goes out as the half-tone grey's dither pattern instead.
TEST(Pcl5eRaster, APatternTooLargeForOneRecordFallsBackToTheGreyPattern)
{
    struct Case {
        const char* name;
        std::optional<std::int16_t> colourMode;
        std::int16_t width, height;
        std::uint8_t bits;
        std::string definition; ///< the pattern header's "*c#W", empty for the grey
    } cases[] = {
        // Enlarged 4 times it would not fit: twice, at 300 dpi.
        {"1-bit 200 x 200", std::nullopt, 200, 200, 1, "*c20012W"},
        {"1-bit 520 x 600", std::nullopt, 520, 600, 1, ""},
        {"8-bit grey 180 x 180", 1, 180, 180, 8, "*c32408W"},
        {"8-bit grey 182 x 190", 1, 182, 190, 8, ""},
        {"24-bit colour 120 x 120, reduced to 8 bits", 0, 120, 120, 24, "*c14408W"},
        {"24-bit colour 190 x 190, reduced to 8 bits", 0, 190, 190, 24, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterPage page(c.colourMode);
        GRasterPaint paint(makeBitmap(c.width, c.height, c.bits, 7), 0, 0);
        page.job.lang().setBrushPattern(&paint);
        const std::string out = page.next();
        const std::int16_t id = page.job.lang().currentPatternId();
        const std::string header = ESC + "*c" + std::to_string(id) + "G" + ESC;
        ASSERT_NE(out.find(header), std::string::npos);
        if (!c.definition.empty()) {
            EXPECT_NE(out.find(header + c.definition), std::string::npos) << out.substr(0, 60);
        } else {
            // The dither matrix as a small format-20 pattern.
            const std::size_t at = out.find(header + "*c");
            ASSERT_NE(at, std::string::npos);
            const std::size_t w = out.find('W', at + header.size());
            ASSERT_NE(w, std::string::npos);
            EXPECT_LT(std::stoi(out.substr(at + header.size() + 2, w - at - header.size() - 2)), 100) << out.substr(0, 80);
            EXPECT_EQ(out.substr(w + 1, 4), std::string("\x14\x00\x01\x00", 4));
        }
        EXPECT_TRUE(page.finish().ok());
    }
}

// Rows of 24 bits at 1,200 dpi reach past one transfer: a row of 28,950
// bytes leaves no room for a second row in its transfer, and one of 42,000
// cannot be sent in one; both end, and decode to the source.
TEST(Pcl5eRaster, WideColourRowsFitTheirTransfers)
{
    struct Case {
        std::int16_t width;
        std::size_t images;
    };
    for (const Case c : {Case{9650, 1}, Case{14000, 2}}) {
        SCOPED_TRACE(c.width);
        RasterPage page(0, 1200);
        const GBitmap bitmap = makeBitmap(c.width, 3, 24, 11);
        const GRect box(0, 0, c.width, 3);
        page.job.lang().writeRaster(bitmap, nullptr, box, box, 0, 0, 0);
        const auto report = page.finish();
        EXPECT_TRUE(report.ok()) << report.summary();
        ASSERT_EQ(report.rasters.size(), c.images);
        std::vector<std::uint8_t> decoded;
        for (int row = 0; row < 3; ++row)
            for (const auto& raster : report.rasters) {
                ASSERT_EQ(raster.rows.size(), 3u);
                decoded.insert(decoded.end(), raster.rows[static_cast<std::size_t>(row)].begin(),
                               raster.rows[static_cast<std::size_t>(row)].end());
            }
        EXPECT_EQ(decoded, std::vector<std::uint8_t>(bitmap.bits(), bitmap.bits() + bitmap.bitsSize()));
    }
}

// An LZW bitmap goes out as its plain rows, read with its own row
// alignment; one whose packing does not hold (a size word beyond its rows,
// a stream that ends short) goes out as the packed bits stand, never as
// rows made up from part of the stream.
TEST(Pcl5eRaster, LzwBitmapIsExpandedOnlyWhenItsPackingHolds)
{
    const auto lzw = [](const GBitmap& plain, std::uint32_t declared, std::size_t streamBytes) {
        const std::size_t used = std::min<std::size_t>(plain.bitsSize(), streamBytes);
        const std::string packed = drvtest::lzwStream(std::span<const std::uint8_t>(plain.bits(), used));
        GBitmapDescription d;
        d.ownsBits = 1;
        d.byteSize = static_cast<std::uint32_t>(packed.size() + 4);
        d.bits = new std::uint8_t[d.byteSize];
        for (int i = 0; i < 4; ++i)
            d.bits[i] = static_cast<std::uint8_t>(declared >> (8 * i));
        std::copy(packed.begin(), packed.end(), d.bits + 4);
        d.bounds = plain.bounds();
        d.bitsPerPixel = 1;
        d.compression = 3;
        return GBitmap(d);
    };
    const GBitmap wide = makeBitmap(64, 16, 1, 5);
    // Rows of 3 bytes: read as 4-byte rows they would shear.
    const GBitmap narrow = makeBitmap(20, 16, 1, 7);
    struct Case {
        const char* what;
        GBitmap plain;
        GBitmap packed;
        bool expanded;
    } cases[] = {
        {"whole", wide, lzw(wide, wide.bitsSize(), SIZE_MAX), true},
        {"rows not aligned to 4", narrow, lzw(narrow, narrow.bitsSize(), SIZE_MAX), true},
        {"size word beyond the rows", wide, lzw(wide, 0xFFFFFFF0u, SIZE_MAX), false},
        {"stream shorter than its size word", wide, lzw(wide, wide.bitsSize(), wide.bitsSize() / 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GRect box = c.plain.bounds();
        RasterPage page;
        page.job.lang().writeRaster(c.packed, nullptr, box, box, 0, 0, 0);
        const auto report = page.finish();
        EXPECT_TRUE(report.ok()) << report.summary();
        ASSERT_EQ(report.rasters.size(), 1u);
        const GBitmap sent = c.expanded ? withPlatformPalette(c.plain) : c.packed;
        EXPECT_EQ(report.rasters[0].rows,
                  pipelineRows(sent, box, box, nullptr, 1, 1, 1, page.job.lang().ditherMatrix()));
    }
}

// An image made as the last one was (a figure on every page) goes out as
// the same bytes whether its rows are made anew or sent again from the
// last one's; a change to the bitmap (in place too), its placing, its
// clip or the page's colour mode makes them anew.
TEST(Pcl5eRaster, RememberedImagesAreTheBytesMadeAnew)
{
    struct Step {
        const char* what;
        int image; // 0 the figure, 1 the photo, 2 a copy of the photo
        GRect destination;
        int clip; // 0 none, 1 or 2 a box that cuts it
        bool changeFirst;
        bool newPage;
    };
    const GRect half(300, 400, 332, 416), other(300, 400, 364, 432), photoBox(100, 100, 140, 120);
    const Step steps[] = {
        {"a 1-bit figure shrunk to half", 0, half, 0, false, false},
        {"the same again", 0, half, 0, false, false},
        {"cut by a clip", 0, half, 1, false, false},
        {"cut by another", 0, half, 2, false, false},
        {"unclipped again", 0, half, 0, false, false},
        {"changed in place", 0, half, 0, true, false},
        {"placed elsewhere", 0, other, 0, false, false},
        {"on the next page", 0, other, 0, false, true},
        {"a colour photo", 1, photoBox, 0, false, false},
        {"another bitmap of the same content", 2, photoBox, 0, false, false},
        {"the figure after it", 0, other, 0, false, false},
    };
    for (const std::optional<std::int16_t> mode : {std::optional<std::int16_t>(0), std::optional<std::int16_t>(1),
                                                   std::optional<std::int16_t>(3)}) {
        SCOPED_TRACE(*mode);
        std::string bytes[2];
        for (const bool remember : {true, false}) {
            GBitmap figure = makeBitmap(64, 32, 1, 9);
            const GBitmap photo = makeBitmap(20, 10, 24, 4);
            const GBitmap photoCopy = makeBitmap(20, 10, 24, 4);
            const GClipToSingleRectangle cuts[] = {{GRect(300, 400, 320, 420), 0, 1, 0},
                                                   {GRect(300, 404, 332, 416), 0, 1, 0}};
            RasterPage page(mode, std::nullopt, remember);
            for (const Step& step : steps) {
                SCOPED_TRACE(step.what);
                if (step.changeFirst)
                    figure.imp()->bits()[37] ^= 0x5A;
                if (step.newPage) {
                    page.job.endPage();
                    page.job.page();
                }
                const GBitmap& image = step.image == 0 ? figure : step.image == 1 ? photo : photoCopy;
                EXPECT_EQ(page.job.lang().writeRaster(image, step.clip ? &cuts[step.clip - 1] : nullptr, image.bounds(),
                                                      step.destination, 0, 0, 0),
                          GRasterSent::written);
            }
            const auto report = page.finish();
            EXPECT_TRUE(report.ok()) << report.summary();
            EXPECT_EQ(report.rasters.size(), std::size(steps));
            bytes[remember ? 0 : 1] = page.job.bytes();
        }
        EXPECT_EQ(bytes[0], bytes[1]);
    }
}

// A repeated image is not made again: sent again with no memory for row
// buffers, it still goes out whole. The same bitmap changed in place is
// made anew, and without memory is left out.
TEST(Pcl5eRaster, ARepeatedImageNeedsNoRowsMadeAgain)
{
    class NoMemory : public drvtest::TestPlatformFactory {
    public:
        void* allocate(std::size_t) override { return nullptr; }
    };
    RasterPage page;
    GBitmap figure = makeBitmap(64, 32, 1, 9);
    const GRect box = figure.bounds(), destination(300, 400, 332, 416);
    ASSERT_EQ(page.job.lang().writeRaster(figure, nullptr, box, destination, 0, 0, 0), GRasterSent::written);
    {
        NoMemory platform;
        EXPECT_EQ(page.job.lang().writeRaster(figure, nullptr, box, destination, 0, 0, 0), GRasterSent::written);
        figure.imp()->bits()[3] ^= 0xFF;
        EXPECT_EQ(page.job.lang().writeRaster(figure, nullptr, box, destination, 0, 0, 0), GRasterSent::skipped);
    }
    EXPECT_EQ(page.job.lang().takeWriteError(), GPcl5e::outOfMemory);
    const auto report = page.finish();
    EXPECT_TRUE(report.ok()) << report.summary();
    ASSERT_EQ(report.rasters.size(), 2u);
    EXPECT_EQ(report.rasters[0].rows.size(), 16u);
    EXPECT_EQ(report.rasters[1].rows, report.rasters[0].rows);
}
