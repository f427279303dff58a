// PNG files of surfaces, the reader's limits, and bitmaps of resource
// libraries.
#include "GdiSupport.h"

#include "TempDir.h"
#include "winshim/kernel.h"

#include <filesystem>

using namespace winshim::gdi;

namespace {

class GdiPng : public winshimtest::GdiTest {};

// Red is x * 37 (0 to 222) and green is y * 51 (0 to 204), so no two of the 35 pixels are equal
// and a swapped row or column shows in a comparison. Blue reaches 6 * 4 * 13 = 312 in the last
// corner, which the mask cuts to 56.
Surface sample()
{
    Surface s = Surface::make(7, 5, PixelFormat::Rgb32, 0);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            s.at(x, y) = RGB(x * 37, y * 51, (x * y * 13) & 0xFF);
    return s;
}

TEST_F(GdiPng, WrittenReadAndWrittenAgainIsByteIdentical)
{
    const Surface s = sample();
    const auto first = encodePng(s);
    ASSERT_FALSE(first.empty());
    const auto read = decodePng(first);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, s);
    // Byte equality needs both halves: a reader that loses no pixel and an encoder that gives the
    // same bytes for the same pixels.
    EXPECT_EQ(encodePng(*read), first);

    // Through a file, and a monochrome surface as grey 0/255.
    drvtest::TempDir dir("gdi-png");
    Surface mono = Surface::make(3, 2, PixelFormat::Mono1, 0);
    // The surface starts filled with 0, black, so this one white pixel is the '.' in the picture
    // below.
    mono.at(1, 0) = 1;
    ASSERT_TRUE(writePng(mono, dir / "mono.png"));
    const auto back = readPng(dir / "mono.png");
    ASSERT_TRUE(back);
    EXPECT_EQ(winshimtest::picture(*back, winshimtest::basicColours()), "#.#\n###");
    EXPECT_TRUE(encodePng(Surface{}).empty());
}

TEST_F(GdiPng, ReaderRefusesWhatIsNotAWholePngWithinTheLimits)
{
    const auto good = encodePng(sample());
    auto truncated = good;
    // A PNG ends with a 12-byte IEND chunk, so dropping 20 bytes removes it and cuts 8 bytes into
    // the chunk before it.
    truncated.resize(good.size() - 20);
    auto badCrc = good;
    // The signature (8 bytes) and the IHDR chunk (25) end at offset 33, so offset 40 lies in the
    // next chunk. The XOR changes the byte whatever it was and keeps the length.
    badCrc[40] ^= 0x55; // inside IDAT
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        // Bytes, width, height and pixels, in that order. Each of the last three rows sets one
        // bound just below what the 7 by 5 sample needs: width 6, 34 pixels against 35, or one
        // byte less than its size.
        PngLimits limits;
    } cases[] = {
        {"empty", {}, {}},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, {}},
        {"truncated", truncated, {}},
        {"damaged data", badCrc, {}},
        {"wider than allowed", good, PngLimits{1u << 20, 6, 4096, 1u << 20}},
        {"more pixels than allowed", good, PngLimits{1u << 20, 4096, 4096, 34}},
        {"more bytes than allowed", good, PngLimits{good.size() - 1, 4096, 4096, 1u << 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decodePng(c.bytes, c.limits));
    }
    // Limits equal to the sample's own measures are accepted, so the bounds are inclusive.
    EXPECT_TRUE(decodePng(good, PngLimits{good.size(), 7, 5, 35}));
}

TEST_F(GdiPng, EveryKindOfPngWidensToColour)
{
    // The fuzz seeds: palette with a transparent entry, 1-bit grey, RGBA.
    const std::string corpus = std::string(DRV_SOURCE_DIR) + "/winshim/fuzz/corpus/Png/";
    struct Case {
        const char* file;
        const char* expected; // '.' white (and transparent), '#' black
    } cases[] = {
        {"palette-2x2.png", ".b\n.b"},
        {"grey1-9x2.png", ".#.#.#.#.\n.#.#.#.#."}, // bit 1 is white
        {"rgba-3x2.png", "r?.\nr?."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto s = readPng(corpus + c.file);
        ASSERT_TRUE(s);
        // A '?' in the expected text is a colour outside the basic legend, not a failed read.
        EXPECT_EQ(winshimtest::picture(*s, winshimtest::basicColours()), c.expected);
    }
    EXPECT_FALSE(readPng(corpus + "huge-header.png"));
}

TEST_F(GdiPng, GoldenMismatchLeavesTheActualAndADifferencePicture)
{
    drvtest::TempDir dir("gdi-golden");
    Surface s = sample();
    using winshimtest::UpdateGolden;
    // The first call stores case.png in the temporary folder, which then serves as the golden for
    // the calls after it.
    ASSERT_TRUE(winshimtest::compareWithGolden(s, dir, dir / "out", "case", UpdateGolden::Yes));
    EXPECT_TRUE(winshimtest::compareWithGolden(s, dir, dir / "out", "case", UpdateGolden::No));
    // The output folder is made on a mismatch, so neither the update nor the matching comparison
    // may leave one.
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    // The last pixel of the last row changes, which also shows that the comparison runs to both
    // edges.
    s.at(6, 4) = RGB(1, 2, 3);
    EXPECT_FALSE(winshimtest::compareWithGolden(s, dir, dir / "out", "case", UpdateGolden::No));
    EXPECT_EQ(readPng(dir / "out/case.actual.png"), s);
    const auto diff = readPng(dir / "out/case.diff.png");
    ASSERT_TRUE(diff);
    EXPECT_EQ(winshimtest::picture(*diff, winshimtest::basicColours()), ".......\n.......\n.......\n.......\n......r");
    // A missing golden is a failure and is not created from the surface at hand.
    EXPECT_FALSE(winshimtest::compareWithGolden(s, dir, dir / "out", "missing", UpdateGolden::No));
}

TEST_F(GdiPng, LoadBitmapReadsRegisteredPngs)
{
    const auto module = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x10000));
    registerBitmapResource(module, 2100, encodePng(sample()));
    // Four bytes of a PNG signature and nothing more; the error is expected from LoadBitmapW in
    // the last row of failures.
    registerBitmapResource(module, 2101, {0x89, 'P', 'N', 'G'});
    HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(2100));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<INT>(sizeof info));
    EXPECT_EQ(info.bmWidth, 7);
    EXPECT_EQ(info.bmHeight, 5);
    EXPECT_EQ(info.bmBitsPixel, 32);
    EXPECT_EQ(bitmapPixels(bitmap), sample());
    DeleteObject(bitmap);

    struct Case {
        const char* name;
        HINSTANCE module;
        UINT id;
        DWORD error;
    } failures[] = {
        {"missing id", module, 2102, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"other module", nullptr, 2100, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"damaged PNG", module, 2101, ERROR_INVALID_DATA},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        // Cleared first, so that the code read below cannot be left over from the row before.
        SetLastError(0);
        EXPECT_EQ(LoadBitmapW(c.module, MAKEINTRESOURCEW(c.id)), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }

    // A provider (the resource libraries) answers first.
    Surface one = Surface::make(1, 1, PixelFormat::Rgb32, RGB(1, 2, 3));
    // Id 2100 is also registered with the 7 by 5 sample, so getting the 1 by 1 surface back shows
    // which source was asked first.
    setBitmapProvider([&](HINSTANCE, UINT id) -> std::optional<std::vector<BYTE>> {
        if (id == 2100)
            return encodePng(one);
        return std::nullopt;
    });
    bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(2100));
    EXPECT_EQ(bitmapPixels(bitmap), one);
    DeleteObject(bitmap);
    // Both loaded bitmaps were deleted, so anything still counted would have been left by a failed
    // load.
    EXPECT_EQ(liveObjects(), 0u);
}

} // namespace
