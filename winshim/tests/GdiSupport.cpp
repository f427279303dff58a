/*
 * Turns surfaces into text and compares them with stored PNG files, so that drawing tests can
 * state what they expect. Small expectations go through picture and a colour legend. Larger ones
 * go through matchesGolden, which takes the folders from build definitions and the switch from the
 * environment and hands them to compareWithGolden. There the golden is either rewritten or read
 * and compared, and on a difference two PNG files are written before the failure is returned.
 */
#include "GdiSupport.h"

#include <cstdlib>
#include <filesystem>

namespace winshimtest {

using winshim::gdi::Surface;

std::string picture(const Surface& s, const std::map<COLORREF, char>& legend, RECT region)
{
    std::string out;
    for (LONG y = region.top; y < region.bottom; ++y) {
        // The newline goes before each row but the first, so the text has no trailing one and can
        // be compared with a plain literal.
        if (y != region.top)
            out += '\n';
        for (LONG x = region.left; x < region.right; ++x) {
            // A region may reach past the surface; those places become spaces, which keeps the
            // columns aligned.
            if (!s.contains(x, y)) {
                out += ' ';
                continue;
            }
            const auto it = legend.find(s.colour(x, y));
            out += it == legend.end() ? '?' : it->second;
        }
    }
    return out;
}

std::string picture(const Surface& s, const std::map<COLORREF, char>& legend)
{
    return picture(s, legend, RECT{0, 0, s.width, s.height});
}

const std::map<COLORREF, char>& basicColours()
{
    static const std::map<COLORREF, char> legend{
        {RGB(255, 255, 255), '.'}, {RGB(0, 0, 0), '#'},       {RGB(255, 0, 0), 'r'},
        {RGB(0, 255, 0), 'g'},     {RGB(0, 0, 255), 'b'},     {RGB(255, 255, 0), 'y'},
        {RGB(0, 255, 255), 'c'},   {RGB(255, 0, 255), 'm'},   {RGB(128, 128, 128), 'o'}};
    return legend;
}

::testing::AssertionResult matchesGolden(const Surface& s, const std::string& name)
{
    // The result is null when the variable is unset, hence the test before the string is built.
    // Any value but exactly "1" means compare.
    const char* update = std::getenv("UPDATE_GOLDEN");
    return compareWithGolden(s, std::string(DRV_SOURCE_DIR) + "/winshim/tests/golden",
                             std::string(DRV_BINARY_DIR) + "/winshim-gdi-output", name,
                             update && std::string(update) == "1" ? UpdateGolden::Yes : UpdateGolden::No);
}

::testing::AssertionResult compareWithGolden(const Surface& s, const std::string& goldenDir,
                                             const std::string& outputDir, const std::string& name,
                                             UpdateGolden update)
{
    namespace fs = std::filesystem;
    const fs::path golden = fs::path(goldenDir) / (name + ".png");
    if (update == UpdateGolden::Yes) {
        if (!winshim::gdi::writePng(s, golden.string()))
            return ::testing::AssertionFailure() << "cannot write " << golden;
        return ::testing::AssertionSuccess();
    }
    const auto expected = winshim::gdi::readPng(golden.string());
    if (!expected)
        return ::testing::AssertionFailure() << "missing golden " << golden << " (run with UPDATE_GOLDEN=1)";
    Surface actual = s;
    // The reader gives monochrome pictures back as grey 0 and 255, so the 0 and 1 pixels of the
    // copy are widened the same way before comparing.
    if (actual.format == winshim::gdi::PixelFormat::Mono1) {
        actual.format = winshim::gdi::PixelFormat::Rgb32;
        for (auto& p : actual.pixels)
            p = p ? 0xFFFFFFu : 0u;
    }
    std::size_t differing = 0;
    // The larger of each measure is used, so a size difference counts as differing pixels: 7 by 5
    // against 6 by 5 gives 5 of them.
    Surface diff = Surface::make(std::max(actual.width, expected->width), std::max(actual.height, expected->height),
                                 winshim::gdi::PixelFormat::Rgb32, 0xFFFFFF);
    for (int y = 0; y < diff.height; ++y)
        for (int x = 0; x < diff.width; ++x) {
            // The contains checks must come first, because at is then reached only for coordinates
            // inside both pictures.
            const bool same = actual.contains(x, y) && expected->contains(x, y)
                              && actual.at(x, y) == expected->at(x, y);
            if (!same)
                ++differing;
            diff.at(x, y) = same ? RGB(255, 255, 255) : RGB(255, 0, 0);
        }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    const fs::path out = outputDir;
    fs::create_directories(out);
    winshim::gdi::writePng(actual, (out / (name + ".actual.png")).string());
    winshim::gdi::writePng(diff, (out / (name + ".diff.png")).string());
    return ::testing::AssertionFailure() << differing << " pixels differ from " << golden << " (" << actual.width
                                         << "x" << actual.height << " against " << expected->width << "x"
                                         << expected->height << "); see " << out;
}

} // namespace winshimtest
