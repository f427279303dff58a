#pragma once
// Shared by the drawing tests: a fixture that starts from a clean object
// table, pixel pictures as text, and the golden-picture check.

#include "winshim/gdi.h"
#include "winshim/gdilog.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace winshimtest {

class GdiTest : public ::testing::Test {
protected:
    void SetUp() override { winshim::gdi::reset(); }
    void TearDown() override { winshim::gdi::reset(); }
};

/// The surface's rows joined by '\n', one character per pixel from `legend`
/// ('?' for a colour not in it). Monochrome pixels read 0 black, 1 white.
std::string picture(const winshim::gdi::Surface& s, const std::map<COLORREF, char>& legend);
/// The same for a region of the surface.
std::string picture(const winshim::gdi::Surface& s, const std::map<COLORREF, char>& legend, RECT region);

/// The usual legend: '.' white, '#' black, 'r' red, 'g' green, 'b' blue,
/// 'y' yellow, 'c' cyan, 'm' magenta, 'o' grey 128.
const std::map<COLORREF, char>& basicColours();

/// Compares `s` pixel for pixel with winshim/tests/golden/<name>.png. On a
/// mismatch `<name>.actual.png` and `<name>.diff.png` (red where pixels
/// differ) go to <build>/winshim-gdi-output. UPDATE_GOLDEN=1 rewrites the
/// golden instead.
::testing::AssertionResult matchesGolden(const winshim::gdi::Surface& s, const std::string& name);

/// The check behind matchesGolden, with its folders and switch given.
enum class UpdateGolden { No, Yes };
::testing::AssertionResult compareWithGolden(const winshim::gdi::Surface& s, const std::string& goldenDir,
                                             const std::string& outputDir, const std::string& name,
                                             UpdateGolden update);

} // namespace winshimtest
