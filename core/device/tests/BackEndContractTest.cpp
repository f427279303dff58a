// What every printer-language back-end keeps to, whatever its language: a
// pattern that did not go out is never selected (the pen or brush paints
// nothing), a failed write is reported once, a drawing left out for want
// of memory gives outOfMemory, and an image covers the rows it was drawn
// on. Each back-end is the one its printer restores from the driver data;
// the jobs are read back by the printer's interpreter.

#include "CaptureChannel.h"
#include "GBitmap.h"
#include "GBrush.h"
#include "GColorPaint.h"
#include "GCommandRef.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GErrorCommand.h"
#include "GGrayColor.h"
#include "GMedia.h"
#include "GNoPen.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPcl5e.h"
#include "GPostScript.h"
#include "GRasterGraphic.h"
#include "GRasterPaint.h"
#include "GRectangleGraphic.h"
#include "GSettingKeys.h"
#include "GState.h"
#include "GTransformAttribute.h"
#include "GValueAttribute.h"
#include "GZephrin.h"
#include "PageInterpreter.h"
#include "Pcl5eChecker.h"
#include "PclXlChecker.h"
#include "PrinterChainTest.h"
#include "PrinterFixture.h"
#include "TempDir.h"
#include "TestPlatformFactory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using drvtest::PageInterpreter;

template <class BackEnd> struct Language;

template <> struct Language<GZephrin> {
    static drvtest::PrinterDescription printer() { return drvtest::PrinterFixture::monochromePclXl(); }
    static constexpr PageInterpreter::Language reader = PageInterpreter::Language::pclXl;
    /// The selections of a pattern id no pattern was defined under.
    static std::vector<std::string> undefinedPatterns(const Bytes& bytes)
    {
        std::vector<std::string> found;
        std::set<std::string> defined;
        std::istringstream dump(drvtest::pclxl::dumpPclXl(bytes));
        std::string line, id;
        const std::string define = "  PatternDefineID sint16 ", select = "  PatternSelectID sint16 ";
        while (std::getline(dump, line)) {
            if (line.starts_with(define))
                id = line.substr(define.size());
            else if (line == "BeginRastPattern")
                defined.insert(id);
            else if (line.starts_with(select) && !defined.count(line.substr(select.size())))
                found.push_back(line);
        }
        return found;
    }
};

template <> struct Language<GPcl5e> {
    static drvtest::PrinterDescription printer() { return drvtest::PrinterFixture::colourPcl5e(); }
    static constexpr PageInterpreter::Language reader = PageInterpreter::Language::pcl5e;
    /// The checker's complaints of a user-defined pattern selected (in PCL
    /// or QV-GL/2) before its definition.
    static std::vector<std::string> undefinedPatterns(const Bytes& bytes)
    {
        std::vector<std::string> found;
        for (const drvtest::pcl5e::Issue& issue : drvtest::pcl5e::checkPcl5e(bytes).errors)
            if (issue.rule == "pattern")
                found.push_back(issue.message);
        return found;
    }
};

template <> struct Language<GPostScript> {
    static drvtest::PrinterDescription printer() { return drvtest::PrinterFixture::postScript(); }
    static constexpr PageInterpreter::Language reader = PageInterpreter::Language::postScript;
    /// No pattern ids: a pattern painted before any was defined is an
    /// error of the interpreter, which the read-back reports.
    static std::vector<std::string> undefinedPatterns(const Bytes&) { return {}; }
};

// A bitmap of 24-bit pixels, all black.
GBitmap blackBitmap(std::int16_t width, std::int16_t height)
{
    GBitmapDescription d;
    d.byteSize = 3u * static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height);
    d.ownsBits = 1;
    d.bits = new std::uint8_t[d.byteSize]();
    d.rowAlignment = 1;
    d.bounds = GRect(0, 0, width, height);
    d.bitsPerPixel = 24;
    d.channelOrder = 1;
    return GBitmap(d);
}

// The row buffers of the raster writers come from the platform allocator.
class NoMemory : public drvtest::TestPlatformFactory {
public:
    void* allocate(std::size_t) override { return nullptr; }
};

// A job on the back-end the printer restores from the driver data, on a
// capturing channel; drawings are visited on the back-end itself.
template <class BackEnd> class Job {
public:
    Job()
    {
        GPeripheralComposite chain;
        chain.append(drvtest::PrinterFixture::buildPrinter(Language<BackEnd>::printer()));
        bool ok = false;
        root_.reset(drvtest::restoreRecord(drvtest::storeRecord(&chain), RWStreamFormat::binary, &ok));
        chain_ = dynamic_cast<GPeripheralComposite*>(root_.get());
        EXPECT_TRUE(ok && chain_);
        GPeripheral* model =
            chain_ ? drvtest::peripheralChildWithKey(chain_->childAt(0), SettingKey::modelPeripheral)
                   : nullptr;
        backEnd_ =
            dynamic_cast<BackEnd*>(drvtest::peripheralChildWithKey(model, SettingKey::printerLanguage));
        EXPECT_NE(backEnd_, nullptr);
    }

    BackEnd& backEnd() { return *backEnd_; }
    drvtest::CaptureChannel& channel() { return channel_; }
    bool ok() const { return backEnd_ != nullptr; }

    std::uint16_t play(GCommand* command)
    {
        GCommandRef in(command);
        GCommandRef out(chain_->process(in.get()));
        auto* error = dynamic_cast<GErrorCommand*>(out.get());
        return error ? error->errorCode() : 0;
    }

    /// The job and its first page (Letter at 600 dpi, drawn from the
    /// printable corner); 0 or the first error.
    std::uint16_t startPage()
    {
        (void)channel_.startJob(u"contract", 0);
        auto* start =
            new GDocumentStart(u"contract", u"", nullptr, new GState(SettingKey::documentState), 0);
        start->setOutputChannel(&channel_);
        GCommandRef held(start);
        const std::uint16_t started = play(start);
        (void)start->takeOutputChannel();
        auto* page = new GState(SettingKey::pageState);
        page->append(new GValueAttribute(0, 265));
        page->append(new GMedia("Letter", GPoint(5100, 6600), GPoint(4800, 6300), GPoint(150, 150), 0, 1, 600,
                                600, 259, 0, nullptr, "Plain"));
        page->append(new GTransformAttribute(0, GPoint(0, 0), GScaleFactors()));
        const std::uint16_t paged = play(new GPageStart(page, 0));
        return started != 0 ? started : paged;
    }

    /// Ends the page and the job; 0 or the first error.
    std::uint16_t end()
    {
        const std::uint16_t pageEnd = play(new GPageEnd());
        const std::uint16_t end = play(new GDocumentEnd());
        return pageEnd != 0 ? pageEnd : end;
    }

    /// The job's one page as its printer prints it at 600 dpi; empty (the
    /// test failed or skips the read-back) when it cannot be read.
    drvtest::GreyPage printed()
    {
        bool mustFail = false;
        if (const std::string why = PageInterpreter::unavailable(Language<BackEnd>::reader, mustFail);
            !why.empty()) {
            EXPECT_FALSE(mustFail) << why;
            return {};
        }
        drvtest::TempDir dir("contract");
        const std::string path = dir / "job.prn";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(channel_.bytes().data()),
                   static_cast<std::streamsize>(channel_.bytes().size()));
        const PageInterpreter::Rendering r = PageInterpreter::render(Language<BackEnd>::reader, path, 600);
        EXPECT_EQ(r.error, "");
        EXPECT_TRUE(r.complaints.empty()) << r.output;
        EXPECT_EQ(r.pages.size(), 1u);
        return r.pages.empty() ? drvtest::GreyPage() : r.pages[0];
    }

private:
    drvtest::CaptureChannel channel_;
    std::unique_ptr<RWCollectable> root_;
    GPeripheralComposite* chain_ = nullptr;
    BackEnd* backEnd_ = nullptr;
};

// The rows of the page holding ink.
int inkedRows(const drvtest::GreyPage& page)
{
    int rows = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.ink(x, y)) {
                ++rows;
                break;
            }
    return rows;
}

template <class BackEnd> class BackEndContract : public ::testing::Test {
};

using BackEnds = ::testing::Types<GZephrin, GPcl5e, GPostScript>;
TYPED_TEST_SUITE(BackEndContract, BackEnds);

// A tile that did not go out leaves its brush the null source: no pattern
// selected that the printer never got (not even one sent earlier under the
// same id), nothing printed with it, and no memory reported as such.
TYPED_TEST(BackEndContract, ASkippedTileGivesTheNullSource)
{
    struct Case {
        const char* name;
        GBitmap tile;
        bool noMemory;
        std::uint16_t result;
    };
    const Case cases[] = {
        {"a paint without a bitmap", GBitmap(), false, 0},
        {"no memory for the tile's rows", blackBitmap(8, 8), true, GChannelSink::outOfMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job<TypeParam> job;
        ASSERT_TRUE(job.ok());
        ASSERT_EQ(job.startPage(), 0);
        GNoPen noPen;
        EXPECT_EQ(job.backEnd().visitNoPen(&noPen), 0);
        GBrush brush(new GRasterPaint(c.tile, 0, 0), 0);
        std::int16_t result = 0;
        if (c.noMemory) {
            NoMemory platform;
            result = job.backEnd().visitBrush(&brush);
        } else {
            result = job.backEnd().visitBrush(&brush);
        }
        EXPECT_EQ(result, c.result);
        GRectangleGraphic rectangle(GRect(600, 600, 1800, 1200), nullptr, 0);
        EXPECT_EQ(job.backEnd().visitRectangleGraphic(&rectangle), 0);
        EXPECT_EQ(job.end(), 0);
        EXPECT_EQ(Language<TypeParam>::undefinedPatterns(job.channel().bytes()), std::vector<std::string>());
        if (const drvtest::GreyPage page = job.printed(); !page.empty()) {
            EXPECT_EQ(inkedRows(page), 0) << "the null source printed";
        }
    }
}

// The channel fails part-way: the visit that meets the failure reports it,
// and nothing after it (drawings, page end, the back-end's end) again.
TYPED_TEST(BackEndContract, AFailedFlushIsReportedOnce)
{
    Job<TypeParam> job;
    ASSERT_TRUE(job.ok());
    ASSERT_EQ(job.startPage(), 0);
    job.channel().acceptOnly(0);
    GBrush black(new GColorPaint(new GGrayColor(0, 0)), 0);
    // The steps that reported a failure, and what they reported.
    int step = 0;
    std::vector<int> failures;
    std::vector<std::uint16_t> codes;
    const auto note = [&](std::uint16_t result) {
        ++step;
        if (result != 0) {
            failures.push_back(step);
            codes.push_back(result);
        }
    };
    note(job.backEnd().visitBrush(&black));
    for (int i = 0; i < 2000; ++i) {
        const auto x = static_cast<std::int16_t>(i % 1000), y = static_cast<std::int16_t>(i / 10);
        GRectangleGraphic rectangle(
            GRect(x, y, static_cast<std::int16_t>(x + 20), static_cast<std::int16_t>(y + 20)), nullptr, 0);
        note(job.backEnd().visitRectangleGraphic(&rectangle));
    }
    note(job.play(new GPageEnd()));
    // The back-end's own end: the printer's job control writes its trailer
    // after it, a write of its own that fails again.
    GCommandRef end(new GDocumentEnd());
    note(job.backEnd().visitDocumentEnd(static_cast<GDocumentEnd*>(end.get())));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_LT(failures[0], step - 1) << "reported by a drawing, not first by the end";
    EXPECT_NE(codes[0], GChannelSink::outOfMemory);
}

// An image without memory for its rows is left out and gives
// outOfMemory, once; the page prints without it.
TYPED_TEST(BackEndContract, NoMemoryForAnImageGivesOutOfMemoryOnce)
{
    Job<TypeParam> job;
    ASSERT_TRUE(job.ok());
    ASSERT_EQ(job.startPage(), 0);
    GRasterGraphic image(blackBitmap(64, 16), nullptr, GRect(0, 0, 64, 16), GRect(600, 600, 664, 616),
                         GBitmap());
    {
        NoMemory platform;
        EXPECT_EQ(job.backEnd().visitRasterGraphic(&image), GChannelSink::outOfMemory);
    }
    EXPECT_EQ(job.backEnd().takeWriteError(), 0);
    EXPECT_EQ(job.end(), 0);
    if (const drvtest::GreyPage page = job.printed(); !page.empty()) {
        EXPECT_EQ(inkedRows(page), 0) << "the image left out printed";
    }
}

// An image covers on paper the rows it was drawn on, stretched or not.
TYPED_TEST(BackEndContract, AnImagePrintsTheRowsItWasDrawnOn)
{
    struct Case {
        const char* name;
        std::int16_t sourceRows;
        std::int16_t rows;
    };
    const Case cases[] = {{"one dot a row", 23, 23}, {"stretched", 10, 37}, {"shrunk", 50, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job<TypeParam> job;
        ASSERT_TRUE(job.ok());
        ASSERT_EQ(job.startPage(), 0);
        GRasterGraphic image(blackBitmap(64, c.sourceRows), nullptr, GRect(0, 0, 64, c.sourceRows),
                             GRect(600, 600, 728, static_cast<std::int16_t>(600 + c.rows)), GBitmap());
        EXPECT_EQ(job.backEnd().visitRasterGraphic(&image), 0);
        EXPECT_EQ(job.end(), 0);
        if (const drvtest::GreyPage page = job.printed(); !page.empty()) {
            EXPECT_EQ(inkedRows(page), c.rows);
        }
    }
}

} // namespace
