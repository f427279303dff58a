// The raster sources, the scaler, the clip stage, the palette expander and
// the pipeline builder: chain shapes, row and column sequences, clipping,
// and an image through dithering into PackBits checked byte for byte.

#include "BitmapTestSupport.h"
#include "GAreaScalingStage.h"
#include "GBitmapSourceStage.h"
#include "GClipStage.h"
#include "GClipToSingleRectangle.h"
#include "GDitherMatrix.h"
#include "GDitherStage.h"
#include "GPackBitsStage.h"
#include "GPaletteExpandStage.h"
#include "GPassThroughStage.h"
#include "GRasterPipeline.h"
#include "GScalingStage.h"
#include "GoldenBytes.h"
#include "PackBitsReader.h"
#include "RasterTestUtil.h"
#include "RowSourceStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

using bitmaptest::Format;
using rastertest::Bytes;
using rastertest::hex;
using rastertest::readOne;

namespace {

// A top-down 24-bit bitmap whose pixel (x, y) is grey(x, y) on all channels.
template <typename Grey> GBitmap greyBitmap24(std::int16_t w, std::int16_t h, Grey grey)
{
    Format f;
    f.bitsPerPixel = 24;
    f.width = w;
    f.height = h;
    // The rows are packed without padding and hold three equal bytes per pixel, so a 4 x 3 bitmap
    // needs 36 bytes. Equal channels mean that neither the channel order nor a conversion to grey
    // can change the value a test looks for.
    Bytes bits;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bits.insert(bits.end(), 3, grey(x, y));
    return bitmaptest::makeBitmap(f, bits);
}

// The sum must stay within a byte to remain a plain ramp: the largest bitmap built here, 100 x
// 100, reaches 99 + 99 = 198.
GBitmap plainBitmap24(std::int16_t w, std::int16_t h)
{
    return greyBitmap24(w, h, [](int x, int y) { return static_cast<std::uint8_t>(x + y); });
}

// Stage classes from the last stage back to the source, as short names.
std::string chainShape(const GRasterPipeline& p)
{
    std::vector<std::string> names;
    // The pipeline's source() is its last stage, and a stage's source() is the one that feeds it.
    // Inserting each name at the front turns this backward walk into data order, so the string
    // starts with "source". A class not tested for here shows up as "?", which fails the
    // comparison instead of passing unnoticed.
    for (GRasterStage* s = p.source(); s; s = s->source()) {
        if (dynamic_cast<GBitmapSourceStage*>(s))
            names.insert(names.begin(), "source");
        else if (dynamic_cast<GScalingStage*>(s))
            names.insert(names.begin(), "scale");
        else if (dynamic_cast<GAreaScalingStage*>(s))
            names.insert(names.begin(), "area");
        else if (dynamic_cast<GPassThroughStage*>(s))
            names.insert(names.begin(), "pass");
        else if (dynamic_cast<GClipStage*>(s))
            names.insert(names.begin(), "clip");
        else if (auto* dither = dynamic_cast<GDitherStage*>(s))
            names.insert(names.begin(), dither->diffuses() ? "diffuse" : "dither");
        else if (dynamic_cast<GPackBitsStage*>(s))
            names.insert(names.begin(), "packbits");
        else
            names.insert(names.begin(), "?");
    }
    std::string out;
    // The separator goes in only once something has been written, so there is no leading space to
    // upset the exact string comparison.
    for (const std::string& n : names)
        out += (out.empty() ? "" : " ") + n;
    return out;
}

// Two rows of two cells. The end-to-end test looks them up as (y % 2) * 2 + x % 2, so even rows
// compare against 64 and 192 and odd rows against 255 and 128.
const std::uint8_t kThresholds[4] = {64, 192, 255, 128};

// Rows of 1 byte (the row's index) from an 8-bit source of the given height.
RowSourceStage* indexRows(std::int16_t width, std::int16_t height, std::uint8_t bpp = 8)
{
    // Rounds up to whole bytes: 10 pixels of 1 bit give (10 + 7) / 8 = 2 bytes, 6 pixels of 8 bits
    // give 6.
    const std::uint32_t bytes = (static_cast<std::uint32_t>(width) * bpp + 7) / 8;
    // The caller must take ownership of the returned stage. Some tests wrap it in a unique_ptr,
    // others hand it to a GRasterPipeline.
    auto* s = new RowSourceStage(GRect(0, 0, width, height), bpp, bytes);
    // All bytes of a row hold the row's index, so a delivered byte tells which source row it came
    // from, whatever columns were picked. The index would wrap from row 256 on; the tests stay at
    // 10 rows or fewer.
    for (int r = 0; r < height; ++r)
        s->add(Bytes(bytes, static_cast<std::uint8_t>(r)));
    return s;
}

// ---- The builder ----

// A chain the builder makes: what it was asked and what it must build.
struct ChainCase {
    const char* name;
    std::int32_t mode;
    GRect source;
    GRect destination;
    // Left empty, the builder gets a null clip pointer, which is a different case from a clip that
    // covers everything.
    std::optional<GRect> clip;
    // A plain integer that the test casts to GScalingPolicy, which lets the table carry the value
    // 7 for the unknown policy.
    std::int32_t policy;
    std::int32_t force;
    bool withMatrix;
    const char* shape;
    // The builder writes the cut destination back through the pointer it is given; this is the
    // rectangle expected there after construction.
    GRect destinationAfter;
    // Null selects the 100 x 100 grey bitmap of the test. Otherwise it points at the caller's
    // bitmap, which must outlive the table.
    const GBitmap* bitmap = nullptr;
};

// `wide` is a 1-bit bitmap of 32767 x 1400 pixels.
std::vector<ChainCase> chainCases(const GBitmap& wide)
{
    const GRect full(0, 0, 100, 100);
    // A clip that covers the destination adds no stage. One that cuts it adds a clip stage and
    // leaves the overlap as the destination: (0, 0, 200, 200) under (0, 0, 40, 40) ends as (0, 0,
    // 40, 40). The unknown policy builds neither a scaler nor a clip stage, so there the
    // destination stays whole although a clip is set.
    return {
        // Shrinking averages under every policy (a picked pixel would lose the tone)...
        {"shrink under policy 0", 0, full, GRect(0, 0, 50, 50), {}, 0, 0, false,
         "source area packbits", GRect(0, 0, 50, 50)},
        // ...but for inverted bytes, which are no colours to average.
        {"shrink inverted", 4, full, GRect(0, 0, 50, 50), {}, 0, 0, false,
         "source scale packbits", GRect(0, 0, 50, 50)},
        {"enlarge under policy 0", 0, full, GRect(0, 0, 200, 200), {}, 0, 0, false,
         "source packbits", GRect(0, 0, 200, 200)},
        {"enlarge forced", 0, full, GRect(0, 0, 200, 200), {}, 0, 1, false,
         "source scale packbits", GRect(0, 0, 200, 200)},
        {"same size forced", 0, full, GRect(10, 10, 110, 110), {}, 0, 1, false,
         "source pass packbits", GRect(10, 10, 110, 110)},
        {"same size forced with clip", 0, full, GRect(0, 0, 100, 100), GRect(20, 30, 60, 70), 0, 1, false,
         "source scale clip packbits", GRect(20, 30, 60, 70)},
        {"clip covering the destination", 0, full, GRect(0, 0, 50, 50), GRect(-10, -10, 500, 500), 0, 0,
         false, "source area packbits", GRect(0, 0, 50, 50)},
        {"clip cutting an enlargement", 0, full, GRect(0, 0, 200, 200), GRect(0, 0, 40, 40), 0, 0, false,
         "source scale clip packbits", GRect(0, 0, 40, 40)},
        {"policy 1 same size", 0, full, full, {}, 1, 0, true, "source pass dither packbits", full},
        {"policy 1 same size with clip", 0, full, full, GRect(0, 10, 100, 90), 1, 0, true,
         "source pass clip dither packbits", GRect(0, 10, 100, 90)},
        // Shrinking before a dither averages (a picked pixel would lose the tone).
        {"policy 1 shrinking", 0, full, GRect(0, 0, 30, 30), {}, 1, 0, true,
         "source area dither packbits", GRect(0, 0, 30, 30)},
        {"policy 2 grey shrunk and clipped", 0, full, GRect(0, 0, 50, 50), GRect(0, 10, 50, 40), 2, 0, true,
         "source area clip dither packbits", GRect(0, 10, 50, 40)},
        // A 1-bit picture is a halftone already: averaged, it is diffused.
        {"policy 1 shrinking 1 bit", 1, GRect(0, 0, 64, 64), GRect(0, 0, 32, 32), {}, 1, 0, true,
         "source area diffuse packbits", GRect(0, 0, 32, 32), &wide},
        {"policy 1 without a matrix", 0, full, GRect(0, 0, 30, 30), {}, 1, 0, false,
         "source scale packbits", GRect(0, 0, 30, 30)},
        {"policy 1 at 24 bits drops the dither", 2, full, GRect(0, 0, 30, 30), {}, 1, 0, true,
         "source area packbits", GRect(0, 0, 30, 30)},
        {"policy 2 grey enlarged twice", 0, full, GRect(0, 0, 200, 200), {}, 2, 0, true,
         "source scale dither packbits", GRect(0, 0, 200, 200)},
        {"policy 2 grey enlarged four times", 0, full, GRect(0, 0, 400, 400), {}, 2, 0, true,
         "source packbits", GRect(0, 0, 400, 400)},
        {"unknown policy", 0, full, GRect(0, 0, 50, 50), GRect(0, 0, 10, 10), 7, 1, true,
         "source packbits", GRect(0, 0, 50, 50)},
        // 32767 x 1400 x 100 wraps in 32 bits and would say "no scaling".
        {"area past 32 bits", 0, GRect(0, 0, 32767, 1400), GRect(0, 0, 20000, 1000), {}, 0, 0, false,
         "source area diffuse packbits", GRect(0, 0, 20000, 1000), &wide},
    };
}

} // namespace

// Builds one pipeline per table entry and compares the chain's shape and the rewritten
// destination. One row is then read, so that the chain has to run and not merely be linked up.
TEST(RasterPipeline, ChainShapeFollowsPolicyForceFlagAndClip)
{
    GDitherMatrix matrix(2, 2, kThresholds, 300, 0);
    // A 1-bit bitmap without bits: its rows read as zeros.
    const GBitmap wide = bitmaptest::makeBitmap({.bitsPerPixel = 1, .width = 32767, .height = 1400}, {});
    const GBitmap bitmap = plainBitmap24(100, 100);
    for (const ChainCase& c : chainCases(wide)) {
        SCOPED_TRACE(c.name);
        // The description stores bare pointers to the clip and the destination. Both are declared
        // before the pipeline, so they are destroyed after it.
        std::optional<GClipToSingleRectangle> clip;
        if (c.clip)
            clip.emplace(*c.clip, 0, 0, 0);
        // A fresh copy, because the builder changes the rectangle and the table entry must stay as
        // it was asked.
        GRect destination = c.destination;
        GRasterPipelineDescription d;
        d.sourceRectangle = c.source;
        d.destinationRectangle = &destination;
        d.clip = clip ? &*clip : nullptr;
        d.bitmap = c.bitmap ? *c.bitmap : bitmap;
        d.conversionMode = static_cast<GRasterConversion>(c.mode);
        d.scalingPolicy = static_cast<GScalingPolicy>(c.policy);
        d.ditherMatrix = c.withMatrix ? &matrix : nullptr;
        d.finalStage.reset(new GPackBitsStage(1, GRasterEncoderStage::Invert::No));
        d.forceScaling = static_cast<GForceScaling>(c.force);
        // The description is moved in together with the final stage it owns, so d must not be used
        // after this point.
        GRasterPipeline pipeline(std::move(d));
        EXPECT_EQ(chainShape(pipeline), c.shape);
        EXPECT_EQ(destination, c.destinationAfter);
        EXPECT_EQ(pipeline.isReady(), 1);
        // Every chain delivers rows of its own declared size.
        std::vector<std::uint8_t> row(pipeline.maxRowBytes() + 1);
        // The four values are passed by reference and filled by readRow(). They have starting
        // values so that a chain which leaves one untouched still gives a defined result.
        std::int16_t number = 0;
        std::uint32_t count = 0;
        std::uint8_t repeat = 1, covered = 1;
        pipeline.readRow(row.data(), number, count, repeat, covered);
        // Only an upper bound can be checked here, since the length of a PackBits row depends on
        // its content.
        EXPECT_LE(count, pipeline.maxRowBytes());
    }
}

// The stages are passed in data order, and null places are allowed. A stage whose begin() fails is
// left out and its neighbours are joined, so here source, scaler and pass-through remain out of
// six arguments.
TEST(RasterPipeline, ExplicitConstructorDropsStagesThatCannotBegin)
{
    // The source and the scaler are kept as plain pointers because the checks below compare the
    // links of the finished chain with them. The pipeline takes them over, so the test must not
    // delete them.
    RowSourceStage* source = indexRows(4, 3);
    auto* broken = new GScalingStage(GRect(0, 0, 0, 5)); // no width: begin fails
    auto* scaler = new GScalingStage(GRect(0, 0, 4, 6));
    auto* noClip = new GClipStage(nullptr); // begin fails
    GRasterPipeline pipeline(source, broken, nullptr, scaler, noClip,
                             new GPassThroughStage(GRect(0, 0, 4, 6)));
    ASSERT_NE(dynamic_cast<GPassThroughStage*>(pipeline.source()), nullptr);
    // The clip stage without a clip stood between these two. The next check shows the same for the
    // scaler without a width and the null place after it.
    EXPECT_EQ(pipeline.source()->source(), scaler);
    EXPECT_EQ(scaler->source(), source);
    const auto first = readOne(pipeline);
    EXPECT_EQ(first.bytes, Bytes(4, 0));
    // Three source rows fill six destination rows, so the first row stands twice. The pass-through
    // stage has to hand the scaler's repeat count on unchanged.
    EXPECT_EQ(first.repeat, 2);

    // A final stage that cannot begin leaves the chain ending before it.
    GRasterPipeline shorter(indexRows(4, 3), nullptr, nullptr, nullptr, nullptr, new GClipStage(nullptr));
    // With the final stage dropped as well, the source is the whole chain, and readers are served
    // by it directly.
    EXPECT_NE(dynamic_cast<RowSourceStage*>(shorter.source()), nullptr);
}

// Hostile geometry never reads or writes outside a buffer: every stage that
// cannot work drops out, and each delivered row fits maxRowBytes().
TEST(RasterPipeline, HostileDescriptionsStayInBounds)
{
    GDitherMatrix matrix(2, 2, kThresholds, 300, 0);
    // Default constructed, as opposed to a null pointer: the builder is given a matrix, but one
    // without cells.
    GDitherMatrix empty;
    struct Case {
        const char* name;
        GRect source;
        GRect destination;
        std::int32_t policy;
        std::optional<GRect> clip;
        bool nullBitmap = false;
        bool nullFinal = false;
        // Null unless a case sets it, so most cases that ask for policy 1 have nothing to dither
        // with.
        const GDitherMatrix* matrix = nullptr;
    };
    // Several rectangles are chosen so that their 16-bit sizes go wrong. From -30000 to 30000 is
    // 60000, which reads as 60000 - 65536 = -5536, while (0, 0, 32767, 32767) has the largest size
    // that still fits.
    const Case cases[] = {
        {"source outside the bitmap", GRect(500, 500, 600, 600), GRect(0, 0, 50, 50), 1, {}},
        {"source straddling the bitmap", GRect(-50, -50, 50, 50), GRect(0, 0, 300, 300), 1,
         GRect(10, 10, 290, 20)},
        {"zero source", GRect(3, 3, 3, 9), GRect(0, 0, 50, 50), 1, {}},
        {"reversed source", GRect(9, 9, 3, 3), GRect(0, 0, 50, 50), 0, {}},
        {"zero destination", GRect(0, 0, 20, 20), GRect(5, 5, 5, 5), 1, {}},
        {"reversed destination", GRect(0, 0, 20, 20), GRect(50, 50, 0, 0), 2, {}},
        {"wrapped destination", GRect(0, 0, 20, 20), GRect(-30000, -30000, 30000, 30000), 1,
         GRect(0, 0, 5, 5)},
        {"largest destination", GRect(0, 0, 20, 20), GRect(0, 0, 32767, 32767), 1,
         GRect(100, 100, 32000, 32000)},
        {"one row to many", GRect(0, 0, 20, 1), GRect(0, 0, 20, 32000), 1, {}},
        {"empty matrix", GRect(0, 0, 20, 20), GRect(0, 0, 40, 40), 1, {}, false, false, &empty},
        {"empty bitmap", GRect(0, 0, 20, 20), GRect(0, 0, 40, 40), 1, GRect(1, 1, 30, 30), true},
        {"no final stage", GRect(0, 0, 20, 20), GRect(0, 0, 40, 40), 1, {}, false, true, &matrix},
    };
    // Small on purpose: with 20 x 20 pixels, a source rectangle such as (500, 500, 600, 600)
    // misses the bitmap altogether.
    const GBitmap bitmap = plainBitmap24(20, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<GClipToSingleRectangle> clip;
        if (c.clip)
            clip.emplace(*c.clip, 0, 0, 0);
        GRect destination = c.destination;
        GRasterPipelineDescription d;
        d.sourceRectangle = c.source;
        d.destinationRectangle = &destination;
        d.clip = clip ? &*clip : nullptr;
        d.bitmap = c.nullBitmap ? GBitmap() : bitmap;
        d.scalingPolicy = static_cast<GScalingPolicy>(c.policy);
        d.ditherMatrix = c.matrix;
        // In the "no final stage" case the pointer stays null, and the chain has to end at
        // whatever stage comes last.
        d.finalStage.reset(c.nullFinal ? nullptr : new GPackBitsStage(1, GRasterEncoderStage::Invert::No));
        GRasterPipeline pipeline(std::move(d));
        // Four reads go past the first row and, for short chains, past the end. An empty row
        // passes too, since its size is 0. The test asks only that the size stays within the
        // bound, not which stages or bytes come out.
        for (int i = 0; i < 4; ++i) {
            const auto r = readOne(pipeline);
            EXPECT_LE(r.bytes.size(), pipeline.maxRowBytes());
        }
    }
}

// With the pass-through forwarding skipRows, rows above the clip are skipped
// and the first delivered row is the clip's top row, numbered 0.
TEST(RasterPipeline, PassThroughBeforeAClipSkipsTheRowsAboveIt)
{
    // Row y is filled with 10 * y, so the clipped rows 2, 3 and 4 must arrive as 20, 30 and 40.
    const GBitmap bitmap = greyBitmap24(8, 6, [](int, int y) { return static_cast<std::uint8_t>(10 * y); });
    GClipToSingleRectangle clip(GRect(0, 2, 8, 5), 0, 0, 0);
    GRect destination(0, 0, 8, 6);
    GRasterPipelineDescription d;
    d.sourceRectangle = GRect(0, 0, 8, 6);
    d.destinationRectangle = &destination;
    d.clip = &clip;
    d.bitmap = bitmap;
    d.scalingPolicy = GScalingPolicy::alwaysDithered; // no matrix: the dither stage drops out
    // The final stage is given the destination as it stands here, because the builder cuts the
    // rectangle to the clip only afterwards.
    d.finalStage.reset(new GPassThroughStage(destination));
    GRasterPipeline pipeline(std::move(d));
    // Asserted first, since the rows below prove skipping through a pass-through stage only if one
    // really stands in front of the clip.
    ASSERT_EQ(chainShape(pipeline), "source pass clip pass");
    for (int i = 0; i < 3; ++i) {
        const auto r = readOne(pipeline);
        // Numbers count from the clip's top, not from the image's: the row numbered 0 carries the
        // bytes of source row 2.
        EXPECT_EQ(r.rowNumber, i);
        EXPECT_EQ(r.bytes, Bytes(8, static_cast<std::uint8_t>(10 * (i + 2))));
    }
}

namespace {

// What a back-end sends for one placed image: the pipeline's rows, each as
// often as its repeat count, until the placed destination's height (the
// consumer counts rows) or the pipeline runs dry.
struct Placed {
    std::string shape;
    // The rectangle after the builder has cut it to the bitmap and the clip, not the one that was
    // asked for.
    GRect destination;
    std::vector<Bytes> rows;
};

// The destination is taken by value, so the builder rewrites a local copy and the caller's
// rectangle can be shared between cases. The result reports that copy, which is why it is filled
// in only after the pipeline has been constructed.
Placed place(const GBitmap& bitmap, GRect source, GRect destination, const GClip* clip, std::int32_t force)
{
    GRasterPipelineDescription d;
    d.sourceRectangle = source;
    d.destinationRectangle = &destination;
    d.clip = clip;
    d.bitmap = bitmap;
    d.forceScaling = static_cast<GForceScaling>(force);
    d.finalStage.reset(new GPassThroughStage(destination));
    GRasterPipeline pipeline(std::move(d));
    Placed out{chainShape(pipeline), destination, {}};
    // An image cut away completely has height 0. The limit is still 1, so one read takes place and
    // a row that should not exist would turn up in the result.
    const int limit = std::max<int>(destination.height(), 1);
    // The second condition ends the loop after 64 reads whatever the pipeline does; the tests here
    // expect six rows at most.
    for (int reads = 0; static_cast<int>(out.rows.size()) < limit && reads < 64; ++reads) {
        const auto r = readOne(pipeline);
        // A byte count of 0 is how a chain says that it has run dry.
        if (r.bytes.empty())
            break;
        // A repeat count of 0 is taken as one row. The height is checked here too, so that a
        // repeat reaching past the bottom is cut and the result has no more rows than the
        // destination.
        for (int i = 0; i < std::max<int>(r.repeat, 1) && static_cast<int>(out.rows.size()) < limit; ++i)
            out.rows.push_back(r.bytes);
    }
    return out;
}

} // namespace

// A 4 x 3 grey image (pixel x, y is 0x10 * y + x) enlarged twice onto
// (100, 200, 108, 206). A clip that keeps the inside of its box cuts the
// image and the destination to the box; a clip that keeps the outside (or
// has no side set) leaves both whole for the device to clip.
TEST(RasterPipeline, ClipsKeepingInsideOrOutsideAgainstAHandTable)
{
    // The high digit of a byte is its row and the low digit its column, so 12 in a result means
    // row 1, column 2.
    const GBitmap bitmap =
        greyBitmap24(4, 3, [](int x, int y) { return static_cast<std::uint8_t>(0x10 * y + x); });
    const Bytes r0 = hex("00 00 01 01 02 02 03 03"), r1 = hex("10 10 11 11 12 12 13 13"),
                r2 = hex("20 20 21 21 22 22 23 23");
    // What the doubled image looks like uncut: three source rows, each standing twice, make the
    // six rows of the destination.
    const std::vector<Bytes> whole = {r0, r0, r1, r1, r2, r2};
    const GRect destination(100, 200, 108, 206);
    // insideBox starts 3 columns and 1 row into the destination and is 4 x 3 in size. Columns 3 to
    // 6 of 00 00 01 01 02 02 03 03 are 01 02 02 03, and rows 1 to 3 of the doubled image come from
    // source rows 0, 1 and 1.
    const GRect insideBox(103, 201, 107, 204), outsideBox(300, 300, 310, 310);
    struct Case {
        const char* name;
        GRect box;
        // 0 keeps the inside of the box, 1 keeps the outside, and 2 stands for a clip with no side
        // set.
        std::int32_t region;
        const char* shape;
        GRect destinationAfter;
        std::vector<Bytes> rows;
    };
    // When the box misses the image, an inside clip leaves an empty destination and no rows, and
    // the chain shrinks to source and final stage. With the outside kept, the same box changes
    // nothing.
    const Case cases[] = {
        {"keep inside, box inside the image",
         insideBox,
         0,
         "source scale clip pass",
         insideBox,
         {hex("01 02 02 03"), hex("11 12 12 13"), hex("11 12 12 13")}},
        {"keep inside, box over the top-left corner",
         GRect(90, 190, 102, 201),
         0,
         "source scale clip pass",
         GRect(100, 200, 102, 201),
         {hex("00 00")}},
        {"keep inside, box covering the image", GRect(-10, -10, 500, 500), 0, "source scale pass",
         destination, whole},
        {"keep inside, box outside the image", outsideBox, 0, "source pass", GRect(), {}},
        {"keep outside, box inside the image", insideBox, 1, "source scale pass", destination, whole},
        {"keep outside, box over the top-left corner", GRect(90, 190, 102, 201), 1, "source scale pass",
         destination, whole},
        {"keep outside, box outside the image", outsideBox, 1, "source scale pass", destination, whole},
        {"side not set, box inside the image", insideBox, 2, "source scale pass", destination, whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GClipToSingleRectangle clip(c.box, c.region, 0, 0);
        // Scaling is forced so that the enlargement happens in the chain and the rows can be
        // compared at device size.
        const Placed p = place(bitmap, GRect(0, 0, 4, 3), destination, &clip, 1);
        EXPECT_EQ(p.shape, c.shape);
        EXPECT_EQ(p.destination, c.destinationAfter);
        EXPECT_EQ(p.rows, c.rows);
    }
}

// Only the part of a source rectangle inside the bitmap is drawn, on the
// part of the destination it would have covered.
TEST(RasterPipeline, SourcePastTheBitmapIsDrawnAtItsPlace)
{
    const GBitmap bitmap =
        greyBitmap24(4, 3, [](int x, int y) { return static_cast<std::uint8_t>(0x10 * y + x); });
    // Overlaps the first case's remaining area (100, 200, 104, 206) in (102, 203, 104, 206), so
    // the clip is applied on top of the cut to the bitmap.
    const GClipToSingleRectangle keepInside(GRect(102, 203, 120, 220), 0, 0, 0);
    struct Case {
        const char* name;
        GRect source;
        GRect destination;
        const GClip* clip;
        std::int32_t force;
        GRect destinationAfter;
        std::vector<Bytes> rows;
    };
    // Columns 2 and 3, the two that a source rectangle starting at column 2 still finds in the
    // bitmap, each doubled.
    const Bytes twice0 = hex("02 02 03 03"), twice1 = hex("12 12 13 13"), twice2 = hex("22 22 23 23");
    // The cut is carried over at the rectangle's own scale. Source columns 2 to 6 map to 8 device
    // columns, and only 2 to 4 exist, so the destination keeps 4 columns, 100 to 104. Starting 2
    // columns and 1 row before the bitmap, unscaled, moves the destination's corner from (0, 0) to
    // (2, 1).
    const Case cases[] = {
        {"columns past the right edge, enlarged twice",
         GRect(2, 0, 6, 3),
         GRect(100, 200, 108, 206),
         nullptr,
         1,
         GRect(100, 200, 104, 206),
         {twice0, twice0, twice1, twice1, twice2, twice2}},
        {"rows and columns before the bitmap, unscaled",
         GRect(-2, -1, 2, 3),
         GRect(0, 0, 4, 4),
         nullptr,
         0,
         GRect(2, 1, 4, 4),
         {hex("00 01"), hex("10 11"), hex("20 21")}},
        {"past the right edge, then clipped",
         GRect(2, 0, 6, 3),
         GRect(100, 200, 108, 206),
         &keepInside,
         1,
         GRect(102, 203, 104, 206),
         {hex("13 13"), hex("23 23"), hex("23 23")}},
        {"wholly outside the bitmap", GRect(10, 10, 14, 13), GRect(0, 0, 8, 6), nullptr, 1, GRect(), {}},
        {"inside the bitmap",
         GRect(1, 1, 3, 3),
         GRect(0, 0, 2, 2),
         nullptr,
         0,
         GRect(0, 0, 2, 2),
         {hex("11 12"), hex("21 22")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Placed p = place(bitmap, c.source, c.destination, c.clip, c.force);
        EXPECT_EQ(p.destination, c.destinationAfter);
        EXPECT_EQ(p.rows, c.rows);
    }
}

// ---- The source stage ----

TEST(BitmapSourceStage, ModesPalettesAndTheBottom)
{
    // 1-bit, palette black then white.
    Format f1;
    f1.bitsPerPixel = 1;
    f1.width = 8;
    f1.height = 2;
    const GBitmap mono =
        bitmaptest::makeBitmap(f1, hex("A5 0F"), bitmaptest::makePalette({0x000000, 0xFFFFFF}));
    {
        // Mode 1 inverts an image with a palette through that palette: entry 0, black in the
        // bitmap, comes out white and entry 1 black, while the row bytes stay A5.
        GBitmapSourceStage s(1, GRect(0, 0, 8, 2), mono);
        ASSERT_NE(s.palette(), nullptr);
        ASSERT_EQ(s.palette()->entries(), 2);
        for (std::size_t i = 0; i < 2; ++i) {
            const GRGBColor c = s.palette()->at(i)->rgb();
            const int v = i == 0 ? 255 : 0;
            EXPECT_EQ(std::vector<int>({c.red(), c.green(), c.blue(), c.alpha()}),
                      std::vector<int>({v, v, v, 255}));
        }
        EXPECT_EQ(readOne(s).bytes, hex("A5")); // rows as they are
        EXPECT_EQ(s.bitsPerPixel(), 1);
    }
    {
        // Mode 4 does it the other way round. The palette is the bitmap's own, compared by
        // pointer, and the bits are turned over: A5 is 1010 0101 and becomes 0101 1010, which is
        // 5A.
        GBitmapSourceStage s(4, GRect(0, 0, 8, 2), mono);
        EXPECT_EQ(s.palette(), mono.palette());
        EXPECT_EQ(readOne(s).bytes, hex("5A"));
    }
    // 24-bit grey delivery, inverted in modes 1 and 4, colour in 2 and 3.
    Format f24;
    f24.bitsPerPixel = 24;
    f24.width = 2;
    f24.height = 1;
    // The first pixel has equal channels and gives a definite grey value. The second has three
    // different ones, so that the channel order can be seen.
    const GBitmap colour = bitmaptest::makeBitmap(f24, hex("10 10 10 01 02 03"));
    struct ModeCase {
        std::int32_t mode;
        std::uint8_t bpp;
        bool nullPalette;
        // Taken from pixel 0 for the 8-bit modes and from pixel 1, at byte 3, for the 24-bit ones.
        std::uint8_t firstByte;
    };
    for (const ModeCase& c :
         {ModeCase{0, 8, true, 0x10}, ModeCase{1, 8, true, 0xEF}, ModeCase{4, 8, true, 0xEF},
          ModeCase{2, 24, true, 0x01}, ModeCase{3, 24, true, 0x03}}) {
        SCOPED_TRACE(c.mode);
        GBitmapSourceStage s(c.mode, GRect(0, 0, 2, 1), colour);
        EXPECT_EQ(s.bitsPerPixel(), c.bpp);
        EXPECT_EQ(s.palette() == nullptr, c.nullPalette);
        const auto r = readOne(s);
        ASSERT_EQ(r.bytes.size(), c.bpp == 8 ? 2u : 6u);
        // Inverting 10 gives EF. Mode 2 delivers the second pixel in its stored order, starting
        // with 01, and mode 3 starts with 03.
        EXPECT_EQ(r.bytes[c.bpp == 8 ? 0 : 3], c.firstByte);
    }

    // Read to the bottom, it keeps answering byte count 0 with growing numbers.
    GBitmapSourceStage s(0, GRect(0, 1, 8, 2), mono);
    // The rectangle covers only the bottom row of the two, so one read of a single byte uses it
    // up.
    EXPECT_EQ(readOne(s).bytes.size(), 1u);
    for (int i = 1; i < 4; ++i) {
        const auto r = readOne(s);
        EXPECT_TRUE(r.bytes.empty());
        EXPECT_EQ(r.rowNumber, i);
        EXPECT_EQ(r.status, 0);
    }
}

// Every row holds exactly the pixels at the depth the stage announces, in
// every mode: a back-end sizes the image by bitsPerPixel().
TEST(BitmapSourceStage, RowsHoldTheAnnouncedDepth)
{
    // Three pixels per row leave unused bits at 1 and 4 bits per pixel, where a size that is not
    // rounded up would come out too small.
    const Format formats[] = {
        {.bitsPerPixel = 1, .width = 3},
        {.bitsPerPixel = 1, .planes = 3, .width = 3},
        {.bitsPerPixel = 4, .width = 3},
        {.bitsPerPixel = 8, .width = 3},
        {.bitsPerPixel = 8, .planes = 3, .width = 3},
        {.bitsPerPixel = 16, .width = 3},
        {.bitsPerPixel = 24, .width = 3},
        {.bitsPerPixel = 32, .width = 3},
    };
    for (const Format& f : formats) {
        // Bytes of one plane's row: 3 pixels take 1 byte at 1 bit, 2 bytes at 4 bits and 6 bytes
        // at 16 bits. A bitmap with three planes holds three such rows for its single line.
        const std::size_t rowBytes = (std::size_t{f.bitsPerPixel} * 3 + 7) / 8;
        Bytes bits(rowBytes * f.planes);
        // The values are mere filler, because the test compares sizes and not content.
        for (std::size_t i = 0; i < bits.size(); ++i)
            bits[i] = static_cast<std::uint8_t>(0x35 * (i + 1));
        const GBitmap bitmap = bitmaptest::makeBitmap(f, bits);
        for (std::int32_t mode = 0; mode <= 4; ++mode) {
            SCOPED_TRACE(std::to_string(f.bitsPerPixel) + " bits, " + std::to_string(f.planes) +
                         " planes, mode " + std::to_string(mode));
            GBitmapSourceStage s(mode, GRect(0, 0, 3, 1), bitmap);
            const auto r = readOne(s);
            // The expected size comes from the depth the stage announces, not from the bitmap's
            // format, since a mode may deliver another depth than the one stored.
            EXPECT_EQ(r.bytes.size(), (std::size_t{s.bitsPerPixel()} * 3 + 7) / 8);
        }
    }
}

TEST(BitmapSourceStage, RectanglesOutsideTheBitmapAreCut)
{
    const GBitmap bitmap =
        greyBitmap24(4, 3, [](int x, int y) { return static_cast<std::uint8_t>(16 * y + x); });
    struct Case {
        GRect asked;
        GRect delivered;
        std::size_t rows;
    };
    // The last rectangle is 65535 wide, which does not fit a signed 16-bit size, so it has to be
    // cut by comparing edges. A reversed rectangle delivers nothing and is not turned round.
    const Case cases[] = {
        {GRect(-5, -5, 300, 300), GRect(0, 0, 4, 3), 3},
        {GRect(2, 1, 30000, 2), GRect(2, 1, 4, 2), 1},
        {GRect(10, 10, 20, 20), GRect(), 0},
        {GRect(3, 2, 1, 0), GRect(), 0}, // reversed
        {GRect(-32768, -32768, 32767, 32767), GRect(0, 0, 4, 3), 3},
    };
    for (const Case& c : cases) {
        GBitmapSourceStage s(0, c.asked, bitmap);
        EXPECT_EQ(s.bounds(), c.delivered);
        std::size_t rows = 0;
        // Six reads are more than the three rows the bitmap has, so the end of the data is passed
        // in each case.
        for (int i = 0; i < 6; ++i) {
            const auto r = readOne(s);
            // Going on instead of stopping lets the final count catch rows that appear after an
            // empty one.
            if (r.bytes.empty())
                continue;
            ++rows;
            EXPECT_EQ(r.bytes.size(), static_cast<std::size_t>(c.delivered.width()));
            // Read i must give row top + i, starting at the left edge: for (2, 1, 4, 2) the first
            // byte is 16 * 1 + 2 = 18.
            EXPECT_EQ(r.bytes[0], 16 * (c.delivered.top() + i) + c.delivered.left());
        }
        EXPECT_EQ(rows, c.rows);
    }
    // An empty handle delivers nothing.
    GBitmapSourceStage empty(0, GRect(0, 0, 10, 10), GBitmap());
    EXPECT_TRUE(readOne(empty).bytes.empty());
}

// ---- The scaler ----

TEST(ScalingStage, RowSequencesAndRepeatCounts)
{
    struct Case {
        std::int16_t sourceHeight;
        std::int16_t destinationHeight;
        std::vector<int> rows;    // source row delivered each time
        std::vector<int> repeats; // repeat count each time
        std::vector<int> numbers; // row number each time
    };
    // Destination row n shows source row n * sourceHeight / destinationHeight, rounded down: 10 to
    // 4 gives 0, 2.5, 5 and 7.5, hence 0, 2, 5, 7. A row number is the sum of the repeats before
    // it. From 2 to 700, each source row covers 350 rows, split into 255 and 95, so the last piece
    // starts at 350 + 255 = 605.
    const Case cases[] = {
        {10, 4, {0, 2, 5, 7}, {1, 1, 1, 1}, {0, 1, 2, 3}},
        {3, 8, {0, 1, 2}, {3, 3, 2}, {0, 3, 6}},
        // More than 255 destination rows per source row: split, never wrapped.
        {1, 600, {0, 0, 0}, {255, 255, 90}, {0, 255, 510}},
        {2, 700, {0, 0, 1, 1}, {255, 95, 255, 95}, {0, 255, 350, 605}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destinationHeight);
        GScalingStage scaler(GRect(0, 0, 1, c.destinationHeight));
        // setSource() only links the stages, so the test keeps ownership of the source and must
        // hold it until the last read.
        std::unique_ptr<RowSourceStage> source(indexRows(1, c.sourceHeight));
        scaler.setSource(source.get());
        // begin() has to come after setSource(), because the scale follows from the size of the
        // source; without a source it fails.
        ASSERT_EQ(scaler.begin(), 1);
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const auto r = readOne(scaler);
            EXPECT_EQ(r.bytes, Bytes{static_cast<std::uint8_t>(c.rows[i])});
            EXPECT_EQ(r.repeat, c.repeats[i]);
            EXPECT_EQ(r.rowNumber, c.numbers[i]);
        }
    }
}

// Each column of the source holds its own index, so the output spells out which columns were
// picked.
TEST(ScalingStage, ColumnSequencesPerDepth)
{
    struct Case {
        std::uint8_t bpp;
        std::int16_t sw;
        std::int16_t dw;
        std::vector<int> columns;
    };
    // For the same widths the columns differ between 8 and 24 bits: 10 to 4 gives 0, 3, 5, 8 in
    // one and 0, 1, 3, 6 in the other. The lists pin down both sequences, and neither can be
    // derived from the other.
    const Case cases[] = {
        {8, 10, 4, {0, 3, 5, 8}},
        {8, 3, 8, {0, 0, 1, 1, 1, 2, 2, 2}},
        {24, 10, 4, {0, 1, 3, 6}},
        {24, 3, 8, {0, 0, 0, 1, 1, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.bpp) << " bits " << c.sw << " -> " << c.dw);
        const std::uint32_t px = c.bpp / 8;
        auto source = std::make_unique<RowSourceStage>(GRect(0, 0, c.sw, 1), c.bpp, px * c.sw);
        Bytes row;
        for (int x = 0; x < c.sw; ++x)
            row.insert(row.end(), px, static_cast<std::uint8_t>(x));
        source->add(row);
        GScalingStage scaler(GRect(0, 0, c.dw, 1));
        scaler.setSource(source.get());
        ASSERT_EQ(scaler.begin(), 1);
        Bytes expected;
        // Turns the column list into bytes: at 24 bits a picked column stands for three bytes,
        // which have to move together.
        for (int s : c.columns)
            expected.insert(expected.end(), px, static_cast<std::uint8_t>(s));
        EXPECT_EQ(readOne(scaler).bytes, expected);
    }

    // Sub-byte pixels: 1 bit (pixels 3 and 8 set, shrunk 10 -> 4 takes 0, 3,
    // 5, 8) and 4 bits (1, 2, 3 enlarged to 8, and to 7 with the odd last
    // nibble zero-padded).
    struct Packed {
        std::uint8_t bpp;
        std::int16_t sw;
        std::int16_t dw;
        Bytes in;
        Bytes out;
    };
    // In 10 80 the bits 3 and 8 are set. Columns 0, 3, 5 and 8 therefore give 0101, padded with
    // zeros to 50. The 1-bit and 4-bit enlargements from 3 to 8 repeat the columns 0 0 1 1 1 2 2 2
    // of the 8-bit case.
    for (const Packed& c : {Packed{1, 10, 4, hex("10 80"), hex("50")}, Packed{1, 3, 8, hex("40"), hex("38")},
                            Packed{4, 3, 8, hex("12 30"), hex("11 22 23 33")},
                            Packed{4, 3, 7, hex("12 30"), hex("11 22 33 30")}}) {
        auto source = std::make_unique<RowSourceStage>(GRect(0, 0, c.sw, 1), c.bpp,
                                                       static_cast<std::uint32_t>(c.in.size()));
        source->add(c.in);
        GScalingStage scaler(GRect(0, 0, c.dw, 1));
        scaler.setSource(source.get());
        ASSERT_EQ(scaler.begin(), 1);
        EXPECT_EQ(readOne(scaler).bytes, c.out) << int(c.bpp) << " bits " << c.sw << " -> " << c.dw;
    }
}

TEST(ScalingStage, HostileSizesRefuseToBeginAndADrySourceStillGivesRows)
{
    struct Case {
        GRect source;
        GRect destination;
        std::uint8_t bpp;
    };
    // Each entry spoils one thing: an empty width or height on either side, a reversed rectangle
    // on either side, or 2 bits per pixel, a depth the scaler does not take.
    for (const Case& c :
         {Case{GRect(0, 0, 0, 4), GRect(0, 0, 8, 8), 8}, Case{GRect(0, 0, 4, 0), GRect(0, 0, 8, 8), 8},
          Case{GRect(0, 0, 4, 4), GRect(0, 0, 0, 8), 8}, Case{GRect(0, 0, 4, 4), GRect(0, 0, 8, 0), 8},
          Case{GRect(5, 5, 1, 1), GRect(0, 0, 8, 8), 8}, Case{GRect(0, 0, 4, 4), GRect(9, 9, 1, 1), 8},
          Case{GRect(0, 0, 4, 4), GRect(0, 0, 8, 8), 2}}) {
        RowSourceStage source(c.source, c.bpp, 4);
        GScalingStage scaler(c.destination);
        scaler.setSource(&source);
        EXPECT_EQ(scaler.begin(), 0);
        // Reading after a refused begin() is allowed and gives an empty row.
        EXPECT_TRUE(readOne(scaler).bytes.empty());
    }
    GScalingStage orphan(GRect(0, 0, 4, 4));
    EXPECT_EQ(orphan.begin(), 0);

    // Two rows shrunk horizontally: past the source's end, zero rows of dw bytes.
    std::unique_ptr<RowSourceStage> source(indexRows(6, 2));
    GScalingStage scaler(GRect(0, 0, 3, 2));
    scaler.setSource(source.get());
    ASSERT_EQ(scaler.begin(), 1);
    EXPECT_EQ(readOne(scaler).bytes, Bytes(3, 0));
    EXPECT_EQ(readOne(scaler).bytes, Bytes(3, 1));
    // The row delivered before this one was filled with 1, so the zeros show that the scaler
    // cleared its output and did not hand out the last row again.
    EXPECT_EQ(readOne(scaler).bytes, Bytes(3, 0));
}

TEST(ScalingStage, SkipRowsMovesTheSourceByTheScale)
{
    struct Case {
        std::int16_t sh;
        std::int16_t dh;
        // Counted in destination rows; the scaler has to work out how far that moves the source.
        std::uint16_t skip;
        int nextRow;
    };
    // Shrinking 10 -> 4 (rows 0, 2, 5, 7): skipping 2 leaves row 5 next.
    // Enlarging 3 -> 8 (0 0 0 1 1 1 2 2): skipping 3 leaves row 1 next.
    for (const Case& c : {Case{10, 4, 2, 5}, Case{3, 8, 3, 1}, Case{4, 4, 2, 2}}) {
        std::unique_ptr<RowSourceStage> source(indexRows(1, c.sh));
        GScalingStage scaler(GRect(0, 0, 1, c.dh));
        scaler.setSource(source.get());
        ASSERT_EQ(scaler.begin(), 1);
        // Called after begin(), which fixes the scale, and before the first read, so the skipped
        // rows are the top ones.
        scaler.skipRows(c.skip);
        const auto r = readOne(scaler);
        EXPECT_EQ(r.bytes, Bytes{static_cast<std::uint8_t>(c.nextRow)}) << c.sh << " -> " << c.dh;
        // Skipped rows still count, so the first row delivered carries the number it would have
        // had without skipping.
        EXPECT_EQ(r.rowNumber, c.skip);
    }
}

// ---- The clip stage ----

TEST(ClipStage, ShiftsMasksSkipsAndCapsRepeats)
{
    // 1 bit per pixel, 16 wide; the clip keeps columns 3..12 and rows 1..2.
    RowSourceStage source(GRect(0, 0, 16, 4), 1, 2);
    source.add(hex("FF FF"));
    source.add(hex("16 CA"), 5);
    source.add(hex("FF FF"));
    source.add(hex("00 00"));
    // Right and bottom edges are exclusive: 3 to 13 keeps ten columns, 1 to 3 keeps two rows.
    GClipToSingleRectangle clip(GRect(3, 1, 13, 3), 0, 0, 0);
    GClipStage stage(&clip);
    stage.setSource(&source);
    ASSERT_EQ(stage.begin(), 1);
    // Ten pixels fill one byte and two bits of the next, so the mask for the last byte keeps its
    // top two bits, C0.
    EXPECT_EQ(stage.endMask(), 0xC0);
    // One byte more than the two that ten pixels fill.
    EXPECT_EQ(stage.maxRowBytes(), 3u);
    EXPECT_EQ(stage.bounds(), GRect(3, 1, 13, 3));

    auto r = readOne(stage);
    // The one row above the clip was passed over with skipRows() on the source, not read and
    // thrown away.
    EXPECT_EQ(source.skipped(), 1u);
    // 16 CA is 0001 0110 1100 1010, and its columns 3 to 12 are 1011 0110 01, which is B6 40.
    // Column 14 is set as well; without the mask it would show in the last byte, making it 50.
    EXPECT_EQ(r.bytes, hex("B6 40"));
    EXPECT_EQ(r.rowNumber, 0);
    EXPECT_EQ(r.repeat, 2); // 5 capped at the clipped height
    r = readOne(stage);
    EXPECT_EQ(r.bytes, hex("FF C0"));
    EXPECT_EQ(r.rowNumber, 1);
    r = readOne(stage); // below the clipped bottom: still delivered
    EXPECT_EQ(r.bytes, hex("00 00"));
    EXPECT_EQ(r.rowNumber, 2);
    // The source had four rows: one was skipped and three were delivered, so the clip stage now
    // passes on the end of the data.
    EXPECT_TRUE(readOne(stage).bytes.empty());

    // Whole-byte offsets at 8 bits, a row ending on a byte boundary: no mask.
    RowSourceStage grey(GRect(0, 0, 5, 1), 8, 5);
    grey.add(hex("01 02 03 04 05"));
    // Reaches beyond the single row above and below, so only the columns are cut, to 1, 2 and 3.
    GClipToSingleRectangle middle(GRect(1, -5, 4, 5), 0, 0, 0);
    GClipStage byteClip(&middle);
    byteClip.setSource(&grey);
    ASSERT_EQ(byteClip.begin(), 1);
    EXPECT_EQ(byteClip.endMask(), 0);
    EXPECT_EQ(readOne(byteClip).bytes, hex("02 03 04"));
}

// A refusal also covers clips with nothing to cut, not only impossible ones. The builder relies on
// begin() to decide whether a stage stays in the chain.
TEST(ClipStage, BeginRefusesWhatItCannotCut)
{
    struct Case {
        const char* name;
        std::optional<GRect> box;
        std::int32_t region;
        GRect source = GRect(0, 0, 8, 8);
    };
    // A box starting at column 8 shares only an edge with a source ending there, and as right
    // edges are exclusive the overlap is empty. In 16 bits, a width of 60000 reads as -5536 and
    // one of 58000 as -7536.
    const Case cases[] = {
        {"no clip", {}, 0},
        {"outside region", GRect(2, 2, 6, 6), 1},
        {"region not set", GRect(2, 2, 6, 6), 2},
        {"box misses", GRect(20, 20, 30, 30), 0},
        {"box touches only", GRect(8, 0, 12, 8), 0},
        {"box covers", GRect(-1, -1, 9, 9), 0},
        {"box equals", GRect(0, 0, 8, 8), 0},
        // Edges 60000 apart: the 16-bit widths wrap negative.
        {"wrapped source", GRect(-20000, 0, 20000, 4), 0, GRect(-30000, 0, 30000, 8)},
        {"wrapped cut", GRect(-29000, 0, 29000, 4), 0, GRect(-30000, 0, 30000, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowSourceStage source(c.source, 8, 8);
        std::optional<GClipToSingleRectangle> clip;
        if (c.box)
            clip.emplace(*c.box, c.region, 0, 0);
        GClipStage stage(clip ? &*clip : nullptr);
        stage.setSource(&source);
        EXPECT_EQ(stage.begin(), 0);
        // A stage that refused still reports the bounds of its source uncut.
        EXPECT_EQ(stage.bounds(), c.source);
        EXPECT_TRUE(readOne(stage).bytes.empty());
    }
}

// ---- The palette expander ----

TEST(PaletteExpandStage, ExpandsIndicesToBlueGreenRedRows)
{
    struct Case {
        std::uint8_t bpp;
        Bytes in;
        std::int16_t width;
        Bytes out;
    };
    // Palette: 0 red, 1 green, 2 blue (0xRRGGBB).
    const Case cases[] = {
        {1, hex("A0"), 3, hex("22 33 00  00 00 11  22 33 00")},
        {4, hex("21 00"), 3, hex("44 00 00  22 33 00  00 00 11")},
        {8, hex("02 00 07"), 3, hex("44 00 00  00 00 11  00 00 00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.bpp));
        std::unique_ptr<GPaletteTable> palette(bitmaptest::makePalette({0x110000, 0x003322, 0x000044}));
        // Adds to the plain row source the one thing the expander needs from its source, a
        // palette. The table stays with the unique_ptr above, which is declared first and so
        // outlives this object.
        struct PaletteSource : RowSourceStage {
            using RowSourceStage::RowSourceStage;
            GPaletteTable* table = nullptr;
            GPaletteTable* palette() const override { return table; }
        } source(GRect(0, 0, c.width, 1), c.bpp, static_cast<std::uint32_t>(c.in.size()));
        source.table = palette.get();
        // The repeat count of 2 is there to show how the expander passes on rows that stand more
        // than once.
        source.add(c.in, 2);
        GPaletteExpandStage stage(GRect(0, 0, c.width, 1));
        stage.setSource(&source);
        ASSERT_EQ(stage.begin(), 1);
        EXPECT_EQ(stage.bitsPerPixel(), 24);
        // The source's table has three entries, so this is a different palette, one that belongs
        // to the expanded rows.
        EXPECT_EQ(stage.palette()->entries(), 2);
        // A row standing twice comes as two rows.
        for (int i = 0; i < 2; ++i) {
            const auto r = readOne(stage);
            EXPECT_EQ(r.bytes, c.out);
            EXPECT_EQ(r.repeat, 1);
            EXPECT_EQ(r.rowNumber, i);
        }
        EXPECT_TRUE(readOne(stage).bytes.empty());
    }
    // No palette: grey levels stand as they are; 24 bits cannot be expanded.
    RowSourceStage grey(GRect(0, 0, 2, 1), 8, 2);
    grey.add(hex("07 F0"));
    GPaletteExpandStage stage(GRect(0, 0, 2, 1));
    stage.setSource(&grey);
    ASSERT_EQ(stage.begin(), 1);
    EXPECT_EQ(readOne(stage).bytes, hex("07 07 07 F0 F0 F0"));
    // The source needs no rows, because begin() already refuses its depth.
    RowSourceStage deep(GRect(0, 0, 2, 1), 24, 6);
    GPaletteExpandStage refused(GRect(0, 0, 2, 1));
    refused.setSource(&deep);
    EXPECT_EQ(refused.begin(), 0);
}

// ---- End to end ----

// A 24-bit grey ramp, enlarged twice, clipped, dithered with a 2 x 2 matrix
// and PackBits coded. The coded bytes match the golden file, and decoding
// them gives the thresholded image computed here from the bitmap itself.
TEST(RasterPipeline, DitheredImageIntoPackBitsMatchesGoldenAndDecodes)
{
    constexpr std::int16_t w = 24, h = 6;
    // The ramp runs past 255 and wraps: row 1 reaches 40 + 19 * 11 = 249 at column 19 and falls to
    // 4 at column 20. Light and dark thus meet within a row.
    const GBitmap bitmap =
        greyBitmap24(w, h, [](int x, int y) { return static_cast<std::uint8_t>(x * 11 + y * 40); });
    GDitherMatrix matrix(2, 2, kThresholds, 300, 0);
    GClipToSingleRectangle clip(GRect(4, 2, 44, 12), 0, 0, 0);
    GRect destination(0, 0, 2 * w, 2 * h);
    GRasterPipelineDescription d;
    d.sourceRectangle = GRect(0, 0, w, h);
    d.destinationRectangle = &destination;
    d.clip = &clip;
    d.bitmap = bitmap;
    d.scalingPolicy = GScalingPolicy::alwaysDithered;
    d.ditherMatrix = &matrix;
    d.finalStage.reset(new GPackBitsStage(1, GRasterEncoderStage::Invert::No));
    GRasterPipeline pipeline(std::move(d));
    // The checks below depend on this order: the dither must see rows that are already enlarged
    // and clipped for the matrix to start at the clipped corner.
    ASSERT_EQ(chainShape(pipeline), "source scale clip dither packbits");
    ASSERT_EQ(destination, GRect(4, 2, 44, 12));
    const int width = destination.width();
    // The clip keeps 40 of the 48 columns, which makes 5 bytes per row at 1 bit.
    const int rowBytes = (width + 7) / 8;

    Bytes coded;
    Bytes decoded;
    for (int y = 0; y < destination.height(); ++y) {
        const auto r = readOne(pipeline);
        // Enlarging alone could let a source row stand twice, but neighbouring device rows meet
        // different rows of the matrix, so they have to arrive one by one.
        EXPECT_EQ(r.repeat, 1);
        coded.insert(coded.end(), r.bytes.begin(), r.bytes.end());
        // Each row is decoded by itself and must give exactly one row of bytes, so no PackBits run
        // may reach from one row into the next.
        const auto row = drvtest::unpackBits(r.bytes);
        ASSERT_TRUE(row.has_value());
        ASSERT_EQ(row->size(), static_cast<std::size_t>(rowBytes));
        decoded.insert(decoded.end(), row->begin(), row->end());
    }
    EXPECT_TRUE(
        drvtest::matchesGoldenFile("core/attributes/tests/golden/pipeline.dither2x2.packbits.bin", coded));

    // Device pixel (X, Y) shows source pixel ((X) / 2, (Y) / 2); the matrix
    // is placed at the clipped destination's corner.
    Bytes expected(static_cast<std::size_t>(rowBytes * destination.height()), 0);
    for (int y = 0; y < destination.height(); ++y) {
        // Adds the clip's top edge, 2, before halving: clipped row 0 is device row 2 and shows
        // source row 1. The columns below do the same with the left edge, 4.
        const int sy = (y + 2) / 2;
        Bytes greyRow(static_cast<std::size_t>(w));
        bitmap.extractRow(greyRow.data(), 0, w, static_cast<std::int16_t>(sy), 0);
        for (int x = 0; x < width; ++x) {
            const int sx = (x + 4) / 2;
            // Uses the clipped coordinates, not the device ones. At (0, 0) source pixel (2, 1) is
            // 2 * 11 + 40 = 62, below 64, and the bit stays clear. At (2, 0) pixel (3, 1) is 73,
            // which reaches 64 and sets bit 0x80 >> 2 = 0x20.
            const std::uint8_t t = kThresholds[(y % 2) * 2 + (x % 2)];
            if (greyRow[static_cast<std::size_t>(sx)] >= t)
                expected[static_cast<std::size_t>(y * rowBytes + x / 8)] |=
                    static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
    // Compares against an image worked out without the pipeline, so an error that had also gone
    // into the golden file would still show here.
    EXPECT_TRUE(drvtest::sameBytes(expected, decoded));
}
