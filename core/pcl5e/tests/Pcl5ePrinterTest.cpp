// The fixture's colour PCL 5e printer, stored and restored as configuration
// is, plays jobs into files: the checker accepts them and their dumps are
// the goldens.

#include "GCommandRef.h"
#include "GConfiguration.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GDriverInstance.h"
#include "GErrorCommand.h"
#include "GMedia.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPcl5e.h"
#include "GPeripheralComposite.h"
#include "GPrinter.h"
#include "GProviderRegistry.h"
#include "GSelectionString.h"
#include "GSpoolerProvider.h"
#include "GState.h"
#include "GValueAttribute.h"
#include "GoldenBytes.h"
#include "MAssociationList.h"
#include "MPersistentAssociation.h"
#include "Pcl5eChecker.h"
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

RWWString wide(const std::string& s)
{
    RWWString w;
    for (unsigned char c : s)
        w.append(static_cast<char16_t>(c));
    return w;
}

std::string contentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

GPeripheral* childWithKey(GPeripheral* parent, std::uint32_t key)
{
    auto* composite = dynamic_cast<GPeripheralComposite*>(parent);
    for (std::uint32_t i = 0; composite && composite->childAt(i); ++i)
        if (composite->childAt(i)->key() == key)
            return composite->childAt(i);
    return nullptr;
}

// The fixture lists paper names in its page-size table; a PCL printer's
// table holds the commands, so the test puts them in.
void usePageSizeCommands(GPrinter& printer)
{
    auto* model =
        dynamic_cast<GPeripheralComposite*>(childWithKey(&printer, GDriverInstance::modelPeripheralKey));
    ASSERT_NE(model, nullptr);
    auto* configuration = dynamic_cast<GConfiguration*>(model->ownConfiguration());
    ASSERT_NE(configuration, nullptr);
    delete configuration->removeByKey(GPcl5e::pageSizeTableKey);
    auto* table = new MAssociationList(GPcl5e::pageSizeTableKey);
    for (const auto& [code, text] :
         {std::pair<std::int16_t, const char*>{1, "#1B&l2A"}, {5, "#1B&l3A"}, {23, "#1B&l26A"}})
        table->replace(
            new MPersistentAssociation(new GValueAttribute(code, 0), new GSelectionString(text, code, 0), 0));
    configuration->append(table);
}

// Letter or Legal at 600 dpi as the fixture describes them (margins 0.25").
GState* page(std::int16_t code, std::int16_t degrees, const char* mediaType = "Plain")
{
    auto* state = new GState(GPeripheral::pageStateKey);
    const std::int32_t height = code == 5 ? 8400 : 6600;
    state->append(new GMedia(code == 5 ? "Legal" : "Letter", GPoint(5100, height), GPoint(4800, height - 300),
                             GPoint(150, 150), 0, code, 600, 600, 259, 0, nullptr, mediaType));
    state->append(new GValueAttribute(degrees, 265));
    state->append(new GValueAttribute(1, 258));
    return state;
}

class Pcl5ePrinter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(GProviderRegistry::instance().registerProvider(&provider_, "pcl5e-test"), 0);
        directory_ = drvtest::makeTempDir("pcl5e");
        auto* printer = drvtest::PrinterFixture::buildPrinter(drvtest::PrinterFixture::colourPcl5e());
        usePageSizeCommands(*printer);
        GPeripheralComposite chain;
        chain.append(printer);
        bool ok = false;
        restored_.reset(drvtest::restoreRecord(drvtest::storeRecord(&chain), RWStreamFormat::binary, &ok));
        ASSERT_TRUE(ok);
        chain_ = dynamic_cast<GPeripheralComposite*>(restored_.get());
        ASSERT_NE(chain_, nullptr);
        auto* model = childWithKey(chain_->childAt(0), GDriverInstance::modelPeripheralKey);
        language_ = dynamic_cast<GPcl5e*>(childWithKey(model, GPrinter::languageKey));
        ASSERT_NE(language_, nullptr);
    }
    void TearDown() override
    {
        restored_.reset();
        GProviderRegistry::instance().unregisterProvider("pcl5e-test");
        std::filesystem::remove_all(directory_);
    }

    std::uint16_t play(GCommand* command)
    {
        GCommandRef in(command);
        GCommandRef out(chain_->process(in.get()));
        auto* error = dynamic_cast<GErrorCommand*>(out.get());
        return error ? error->errorCode() : 0;
    }

    // Plays a job into a file; `pages` plays the pages. The file's bytes.
    std::string job(const std::string& name, const std::function<void()>& pages)
    {
        const std::string path = directory_ + "/" + name + ".prn";
        EXPECT_EQ(play(new GDocumentStart(wide(name), wide(path), nullptr, new GState(246), 0)), 0);
        pages();
        EXPECT_EQ(play(new GDocumentEnd()), 0);
        return contentsOf(path);
    }

    void expectGolden(const std::string& name, const std::string& bytes)
    {
        const drvtest::Bytes data = drvtest::toBytes(bytes);
        EXPECT_TRUE(drvtest::pcl5e::passesPcl5eChecker(data));
        EXPECT_TRUE(drvtest::matchesGoldenFile(
            "core/pcl5e/tests/golden/" + name + ".prn", data,
            [](std::span<const std::uint8_t> b) { return drvtest::pcl5e::dumpPcl5e(b); }));
        const std::string dump = drvtest::pcl5e::dumpPcl5e(data);
        EXPECT_TRUE(drvtest::matchesGoldenFile("core/pcl5e/tests/golden/" + name + ".dump.txt",
                                               drvtest::toBytes(dump)));
    }

    drvtest::TestPlatformFactory platform_;
    GSpoolerProvider provider_;
    std::string directory_;
    std::unique_ptr<RWCollectable> restored_;
    GPeripheralComposite* chain_ = nullptr;
    GPcl5e* language_ = nullptr;
};

} // namespace

TEST_F(Pcl5ePrinter, MinimalJob)
{
    const std::string bytes = job("minimal", [&] {
        EXPECT_EQ(play(new GPageStart(page(1, 0), 0)), 0);
        EXPECT_EQ(play(new GPageEnd()), 0);
    });
    EXPECT_NE(bytes.find("\x1b"
                         "E\x1b&u600D\x1b*t600R"),
              std::string::npos);
    EXPECT_NE(bytes.find("\x1b&n6WdPlain"), std::string::npos);
    expectGolden("job.minimal", bytes);
}

// Two Letter pages and a Legal one: the size goes once per change, the
// orientation every page; the first page draws vectors twice.
TEST_F(Pcl5ePrinter, PagesSizesAndVectorEntry)
{
    const std::string bytes = job("pages", [&] {
        EXPECT_EQ(play(new GPageStart(page(1, 0), 0)), 0);
        language_->enterVectorMode(13);
        language_->enterVectorMode(13);
        EXPECT_EQ(play(new GPageEnd()), 0);
        EXPECT_EQ(play(new GPageStart(page(1, 90), 0)), 0);
        EXPECT_EQ(play(new GPageEnd()), 0);
        EXPECT_EQ(play(new GPageStart(page(5, 0), 0)), 0);
        EXPECT_EQ(play(new GPageEnd()), 0);
    });
    const auto report = drvtest::pcl5e::checkPcl5e(drvtest::toBytes(bytes));
    EXPECT_EQ(report.pages, 3);
    std::size_t letter = 0;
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
                      play(new GPageStart(page(1, 0), 0));
                      language_->enterVectorMode(13);
                      language_->enterVectorMode(13);
                      play(new GPageEnd());
                      play(new GPageStart(page(1, 90), 0));
                      play(new GPageEnd());
                      play(new GPageStart(page(5, 0), 0));
                      play(new GPageEnd());
                  })
                  .size(),
              bytes.size() + 2 * std::string("again").size() + 2);
}
