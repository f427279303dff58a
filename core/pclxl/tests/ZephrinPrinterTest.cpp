// The fixture's PCL XL printer, stored and restored as configuration is,
// plays jobs into files: the checker accepts them, their dumps are the
// goldens and a second run gives the same bytes.

#include "GBitmap.h"
#include "GBrush.h"
#include "GColorPaint.h"
#include "GCommandRef.h"
#include "GDashedPen.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GDriverInstance.h"
#include "GEllipseGraphic.h"
#include "GEndScanLine.h"
#include "GErrorCommand.h"
#include "GGraphicBundle.h"
#include "GGrayColor.h"
#include "GMedia.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPathGraphic.h"
#include "GPen.h"
#include "GPeripheralComposite.h"
#include "GPolyLineGraphic.h"
#include "GPolygonGraphic.h"
#include "GPrinter.h"
#include "GProviderRegistry.h"
#include "GRasterGraphic.h"
#include "GRasterOperation.h"
#include "GRasterPaint.h"
#include "GRectangleGraphic.h"
#include "GScanLineGraphic.h"
#include "GSettingKeys.h"
#include "GSpoolerProvider.h"
#include "GStartScanLine.h"
#include "GState.h"
#include "GValueAttribute.h"
#include "GZephrin.h"
#include "GoldenBytes.h"
#include "PclXlChecker.h"
#include "PrinterChainTest.h"
#include "PrinterFixture.h"
#include "StoredForms.h"
#include "TempDir.h"
#include "TestPlatformFactory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Holds a printer chain with the PCL XL language in it. `SetUp` prepares the job output once,
// while `buildChain` can be called again in a test to go on with a freshly restored printer. Tests
// play a job into bytes with `job` and hand them to `expectGolden`.
class ZephrinPrinter : public drvtest::PrinterChainTest {
protected:
    void SetUp() override
    {
        startJobs("pclxl-test", "pclxl");
        buildChain();
    }
    // The printer as the driver data file restores it, in a chain of its own.
    void buildChain()
    {
        GPeripheral* language = nullptr;
        restoreChain(drvtest::PrinterFixture::buildPrinter(drvtest::PrinterFixture::monochromePclXl()), language);
        // `restoreChain` hands the language back through its reference argument. The cast proves
        // that the stored form came back as this class and not merely as some peripheral.
        ASSERT_NE(dynamic_cast<GZephrin*>(language), nullptr);
    }

    // Plays a job into a file; `pages` plays the pages. The file's bytes.
    drvtest::Bytes job(const std::string& name, const std::function<void()>& pages)
    {
        return drvtest::toBytes(playJobToFile(name, ".pxl", pages));
    }

    // Runs the checker, then compares the raw bytes and their text dump with two golden files of
    // the same base name. A change in the output may need both files renewed. All three are EXPECT
    // checks, so one run shows every mismatch.
    void expectGolden(const std::string& name, const drvtest::Bytes& data)
    {
        EXPECT_TRUE(drvtest::pclxl::passesPclXlChecker(data));
        const auto dumper = [](std::span<const std::uint8_t> b) { return drvtest::pclxl::dumpPclXl(b); };
        EXPECT_TRUE(drvtest::matchesGoldenFile("core/pclxl/tests/golden/" + name + ".pxl", data, dumper));
        EXPECT_TRUE(drvtest::matchesGoldenFile("core/pclxl/tests/golden/" + name + ".dump.txt",
                                               drvtest::toBytes(dumper(data))));
    }

};

// Builds the state for a page start. Without `letter` it holds the orientation alone, so the page
// names no medium and no paper source. With it, a margin of 0.25 inch is 150 dots at 600 dpi, and
// the printable width is 5100 - 2 * 150 = 4800.
GState* page(std::int16_t degrees, bool letter = false)
{
    auto* state = new GState(SettingKey::pageState);
    state->append(new GValueAttribute(degrees, 265));
    if (letter) {
        // Letter at 600 dpi as the fixture describes it (margins 0.25").
        state->append(new GMedia("Letter", GPoint(5100, 6600), GPoint(4800, 6300), GPoint(150, 150), 0, 1,
                                 600, 600, 259, 0, nullptr, "Plain"));
        state->append(new GValueAttribute(1, 258));
    }
    return state;
}

using Points = GPointListGraphic::Points;

// Copies the points into a heap object that the returned pointer owns. Callers dereference it
// inside a longer expression, so the points are gone when that statement ends; a graphic that is
// played later must have taken what it needs by then.
std::unique_ptr<Points> owning(std::initializer_list<GPoint> points)
{
    const std::vector<GPoint> v(points);
    return std::unique_ptr<Points>(Points::copyOf(v.data(), static_cast<std::uint32_t>(v.size())));
}

// Each call makes a new paint with a new colour, so no pen or brush in these jobs shares one with
// another.
GColorPaint* grey(std::uint8_t level)
{
    return new GColorPaint(new GGrayColor(level, 0));
}

// An 8-bit grey bitmap whose bytes count up from `first`.
GBitmap greyBitmap(std::int16_t width, std::int16_t height, std::uint8_t bpp, std::uint8_t first)
{
    GBitmapDescription d;
    // Rounds the bits of a row up to whole bytes: 16 pixels of 8 bits take 16 bytes, 8 pixels of 1
    // bit take 1.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * bpp + 7) / 8;
    d.byteSize = rowBytes * static_cast<std::uint32_t>(height);
    // The array is handed over with the description. This function neither keeps the pointer nor
    // deletes it.
    d.ownsBits = 1;
    d.bits = new std::uint8_t[d.byteSize];
    // The step is 7 and the cast wraps at 256: starting from 3, byte 36 is 255 and byte 37 is 6.
    for (std::uint32_t i = 0; i < d.byteSize; ++i)
        d.bits[i] = static_cast<std::uint8_t>(first + i * 7);
    // An alignment of 1 means rows without padding, which agrees with the way `byteSize` was
    // computed above.
    d.rowAlignment = 1;
    d.bounds = GRect(0, 0, width, height);
    d.bitsPerPixel = bpp;
    d.channelOrder = 1;
    return GBitmap(d);
}

} // namespace

// Plays one page without medium or drawing, twice on the same printer. Equal bytes show that the
// first job leaves nothing behind that changes the second.
TEST_F(ZephrinPrinter, MinimalJob)
{
    const auto minimal = [&] {
        EXPECT_EQ(play(new GPageStart(page(0), 0)), 0);
        EXPECT_EQ(play(new GPageEnd()), 0);
    };
    const drvtest::Bytes bytes = job("minimal", minimal);
    const auto report = drvtest::pclxl::checkPclXl(bytes);
    EXPECT_EQ(report.pages, 1);
    EXPECT_EQ(report.protocolClass, 2);
    expectGolden("job.minimal", bytes);
    EXPECT_EQ(job("minimal", minimal), bytes);
}

// Two pages of drawing: shapes with pens and brushes, a path, scan lines,
// an image and a pattern brush, then a transparent raster operation.
TEST_F(ZephrinPrinter, DrawingJob)
{
    // The commands are created inside the lambda, so each run plays a new set and the same drawing
    // can be sent to two printers.
    const auto drawing = [&] {
        EXPECT_EQ(play(new GPageStart(page(0, true), 0)), 0);
        auto* framed = new GGraphicBundle(SettingKey::graphicState);
        framed->setPen(new GPen(4, grey(0), 0));
        framed->setBrush(new GBrush(grey(128), 0));
        EXPECT_EQ(play(new GRectangleGraphic(GRect(300, 300, 1200, 900), framed, 0)), 0);
        auto* dashed = new GGraphicBundle(SettingKey::graphicState);
        dashed->setPen(new GDashedPen(new std::int16_t[2]{30, 10}, 2, 2, grey(0), 0, 0));
        EXPECT_EQ(play(new GPolyLineGraphic(
                      *owning({GPoint(300, 1000), GPoint(340, 1010), GPoint(700, 1020), GPoint(720, 1300)}),
                      dashed, 0)),
                  0);
        // The ellipse and the polygon are collected in the path and not played on their own. The
        // path is closed before the single `play` sends it.
        auto* path = new GPathGraphic(nullptr, 0);
        path->append(new GEllipseGraphic(GRect(1500, 300, 2100, 700), 2, nullptr, 0));
        path->append(new GPolygonGraphic(*owning({GPoint(1500, 800), GPoint(2100, 800), GPoint(1800, 1200)}),
                                         nullptr, 0));
        path->close();
        EXPECT_EQ(play(path), 0);
        // The scan line graphic has to stand between this start command and its matching end.
        EXPECT_EQ(play(new GStartScanLine(nullptr, 0)), 0);
        EXPECT_EQ(play(new GScanLineGraphic(*owning({GPoint(0, 1400), GPoint(300, 400), GPoint(420, 900)}),
                                            nullptr, 0)),
                  0);
        EXPECT_EQ(play(new GEndScanLine(nullptr, 0)), 0);
        // The source of 16 by 6 pixels is drawn into 64 by 24 dots, four times as large in both
        // directions.
        EXPECT_EQ(play(new GRasterGraphic(greyBitmap(16, 6, 8, 3), nullptr, GRect(0, 0, 16, 6),
                                          GRect(2400, 300, 2464, 324), GBitmap())),
                  0);
        auto* patterned = new GGraphicBundle(SettingKey::graphicState);
        patterned->setBrush(new GBrush(new GRasterPaint(greyBitmap(8, 8, 1, 0x55), 1, 0), 0));
        EXPECT_EQ(play(new GRectangleGraphic(GRect(300, 1600, 900, 2000), patterned, 0)), 0);
        EXPECT_EQ(play(new GPageEnd()), 0);

        EXPECT_EQ(play(new GPageStart(page(90, true), 0)), 0);
        auto* transparent = new GGraphicBundle(SettingKey::graphicState);
        transparent->setRasterOperation(new GRasterOperation(0xA0CA, 1, 0));
        transparent->setBrush(new GBrush(grey(0), 0));
        EXPECT_EQ(play(new GRectangleGraphic(GRect(100, 100, 200, 200), transparent, 0)), 0);
        EXPECT_EQ(play(new GPageEnd()), 0);
    };
    const drvtest::Bytes bytes = job("drawing", drawing);
    const auto report = drvtest::pclxl::checkPclXl(bytes);
    EXPECT_TRUE(report.ok()) << report.summary();
    EXPECT_EQ(report.pages, 2);
    // The job builds two bitmaps, one for the raster graphic and one for the pattern brush.
    EXPECT_EQ(report.images.size(), 2u);
    EXPECT_EQ(report.scanLines.size(), 1u);
    expectGolden("job.drawing", bytes);
    // A printer restored afresh writes the same bytes.
    buildChain();
    // Unlike the minimal job, the second run uses a newly restored printer, so the output can't
    // rest on anything the first one gathered while printing.
    EXPECT_EQ(job("drawing", drawing), bytes);
}
