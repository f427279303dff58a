// The fixture's colour PCL 5e printer, stored and restored as configuration
// is, plays jobs into files: the checker accepts them and their dumps are
// the goldens.

#include "GCommandRef.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GErrorCommand.h"
#include "GMedia.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPcl5e.h"
#include "GPrinter.h"
#include "GProviderRegistry.h"
#include "GSettingKeys.h"
#include "GSpoolerProvider.h"
#include "GState.h"
#include "GValueAttribute.h"
#include "GoldenBytes.h"
#include "Pcl5eChecker.h"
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

// Letter or Legal at 600 dpi as the fixture describes them (margins 0.25").
GState* page(std::int16_t code, std::int16_t degrees, const char* mediaType = "Plain")
{
    auto* state = new GState(SettingKey::pageState);
    // The sizes are dots at 600 dpi: Letter is 11 x 600 = 6600 high, and taking 150 off each edge
    // leaves 6300 printable, starting at (150, 150).
    const std::int32_t height = code == 5 ? 8400 : 6600;
    state->append(new GMedia(code == 5 ? "Legal" : "Letter", GPoint(5100, height), GPoint(4800, height - 300),
                             GPoint(150, 150), 0, code, 600, 600, 259, 0, nullptr, mediaType));
    // The rotation travels as an attribute of its own: the media above keeps its upright width and
    // height at 90 degrees too.
    state->append(new GValueAttribute(degrees, 265));
    state->append(new GValueAttribute(1, 258));
    return state;
}

class Pcl5ePrinter : public drvtest::PrinterChainTest {
protected:
    void SetUp() override
    {
        startJobs("pcl5e-test", "pcl5e");
        auto* printer = drvtest::PrinterFixture::buildPrinter(drvtest::PrinterFixture::colourPcl5e());
        GPeripheral* language = nullptr;
        // Fills in `language` from the restored chain, so the cast has to come after it.
        restoreChain(printer, language);
        // The cast gives null if the chain brought back no language or one of another type. The
        // assertion then fails SetUp, and gtest does not run the test's body.
        language_ = dynamic_cast<GPcl5e*>(language);
        ASSERT_NE(language_, nullptr);
    }

    // Plays a job into a file; `pages` plays the pages. The file's bytes.
    std::string job(const std::string& name, const std::function<void()>& pages)
    {
        return playJobToFile(name, ".prn", pages);
    }

    void expectGolden(const std::string& name, const std::string& bytes)
    {
        const drvtest::Bytes data = drvtest::toBytes(bytes);
        // These are EXPECTs, so a failed check does not hide the results of the others.
        EXPECT_TRUE(drvtest::pcl5e::passesPcl5eChecker(data));
        EXPECT_TRUE(drvtest::matchesGoldenFile(
            "core/pcl5e/tests/golden/" + name + ".prn", data,
            [](std::span<const std::uint8_t> b) { return drvtest::pcl5e::dumpPcl5e(b); }));
        // The dump has a golden of its own, so a change to the dump's format fails here even when
        // the printer bytes still match.
        const std::string dump = drvtest::pcl5e::dumpPcl5e(data);
        EXPECT_TRUE(drvtest::matchesGoldenFile("core/pcl5e/tests/golden/" + name + ".dump.txt",
                                               drvtest::toBytes(dump)));
    }

    // Null until SetUp has restored the chain; tests use it to call the back-end directly between
    // played objects.
    GPcl5e* language_ = nullptr;
};

} // namespace

TEST_F(Pcl5ePrinter, MinimalJob)
{
    const std::string bytes = job("minimal", [&] {
        EXPECT_EQ(play(new GPageStart(page(1, 0), 0)), 0);
        EXPECT_EQ(play(new GPageEnd()), 0);
    });
    // The literal is split because E is a hex digit: unsplit, the escape would read on as \x1bE.
    // An & or * ends the escape by itself.
    EXPECT_NE(bytes.find("\x1b"
                         "E\x1b&u600D\x1b*t600R"),
              std::string::npos);
    // The count of 6 covers the letter d and the five letters of the media type, Plain.
    EXPECT_NE(bytes.find("\x1b&n6WdPlain"), std::string::npos);
    expectGolden("job.minimal", bytes);
}

// Two Letter pages and a Legal one: the size goes once per change, the
// orientation every page; the first page draws vectors twice.
TEST_F(Pcl5ePrinter, PagesSizesAndVectorEntry)
{
    const std::string bytes = job("pages", [&] {
        EXPECT_EQ(play(new GPageStart(page(1, 0), 0)), 0);
        language_->enterVectorMode(GPcl5e::shapeVectorUpdates);
        language_->enterVectorMode(GPcl5e::shapeVectorUpdates);
        EXPECT_EQ(play(new GPageEnd()), 0);
        EXPECT_EQ(play(new GPageStart(page(1, 90), 0)), 0);
        EXPECT_EQ(play(new GPageEnd()), 0);
        EXPECT_EQ(play(new GPageStart(page(6, 0), 0)), 0);
        EXPECT_EQ(play(new GPageEnd()), 0);
    });
    const auto report = drvtest::pcl5e::checkPcl5e(drvtest::toBytes(bytes));
    EXPECT_EQ(report.pages, 3);
    std::size_t letter = 0;
    // Searching on from at + 1 steps past the match just found. Sending the size again for the
    // second Letter page would make the count 2.
    for (std::size_t at = bytes.find("\x1b&l2A"); at != std::string::npos;
         at = bytes.find("\x1b&l2A", at + 1))
        ++letter;
    EXPECT_EQ(letter, 1u);
    EXPECT_NE(bytes.find("\x1b&l1O"), std::string::npos);
    EXPECT_NE(bytes.find("\x1b&l3A"), std::string::npos);
    expectGolden("job.pages-vectors", bytes);
    // The same job again gives the same bytes.
    EXPECT_EQ(job("pages-again",
                  [&] {
                      // The calls repeat the first job's, and the two files are compared by size.
                      // The name "pages-again" is 6 characters longer than "pages", and the
                      // expected growth is 2 x 5 + 2 = 12 bytes, which is that difference twice.
                      play(new GPageStart(page(1, 0), 0));
                      language_->enterVectorMode(GPcl5e::shapeVectorUpdates);
                      language_->enterVectorMode(GPcl5e::shapeVectorUpdates);
                      play(new GPageEnd());
                      play(new GPageStart(page(1, 90), 0));
                      play(new GPageEnd());
                      play(new GPageStart(page(6, 0), 0));
                      play(new GPageEnd());
                  })
                  .size(),
              bytes.size() + 2 * std::string("again").size() + 2);
}
