// The fixture's PCL XL printer, stored and restored as configuration is,
// plays jobs into files: the checker accepts them, their dumps are the
// goldens and a second run gives the same bytes.

#include "GCommandRef.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GDriverInstance.h"
#include "GErrorCommand.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPeripheralComposite.h"
#include "GPrinter.h"
#include "GProviderRegistry.h"
#include "GSpoolerProvider.h"
#include "GState.h"
#include "GValueAttribute.h"
#include "GZephrin.h"
#include "GoldenBytes.h"
#include "PclXlChecker.h"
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

class ZephrinPrinter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(GProviderRegistry::instance().registerProvider(&provider_, "pclxl-test"), 0);
        directory_ = drvtest::makeTempDir("pclxl");
        GPeripheralComposite chain;
        chain.append(drvtest::PrinterFixture::buildPrinter(drvtest::PrinterFixture::monochromePclXl()));
        bool ok = false;
        restored_.reset(drvtest::restoreRecord(drvtest::storeRecord(&chain), RWStreamFormat::binary, &ok));
        ASSERT_TRUE(ok);
        chain_ = dynamic_cast<GPeripheralComposite*>(restored_.get());
        ASSERT_NE(chain_, nullptr);
        auto* model = childWithKey(chain_->childAt(0), GDriverInstance::modelPeripheralKey);
        ASSERT_NE(dynamic_cast<GZephrin*>(childWithKey(model, GPrinter::languageKey)), nullptr);
    }
    void TearDown() override
    {
        restored_.reset();
        GProviderRegistry::instance().unregisterProvider("pclxl-test");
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
    drvtest::Bytes job(const std::string& name, const std::function<void()>& pages)
    {
        const std::string path = directory_ + "/" + name + ".pxl";
        EXPECT_EQ(play(new GDocumentStart(wide(name), wide(path), nullptr, new GState(246), 0)), 0);
        pages();
        EXPECT_EQ(play(new GDocumentEnd()), 0);
        return drvtest::toBytes(contentsOf(path));
    }

    void expectGolden(const std::string& name, const drvtest::Bytes& data)
    {
        EXPECT_TRUE(drvtest::pclxl::passesPclXlChecker(data));
        const auto dumper = [](std::span<const std::uint8_t> b) { return drvtest::pclxl::dumpPclXl(b); };
        EXPECT_TRUE(drvtest::matchesGoldenFile("core/pclxl/tests/golden/" + name + ".pxl", data, dumper));
        EXPECT_TRUE(drvtest::matchesGoldenFile("core/pclxl/tests/golden/" + name + ".dump.txt",
                                               drvtest::toBytes(dumper(data))));
    }

    drvtest::TestPlatformFactory platform_;
    GSpoolerProvider provider_;
    std::string directory_;
    std::unique_ptr<RWCollectable> restored_;
    GPeripheralComposite* chain_ = nullptr;
};

GState* page(std::int16_t degrees)
{
    auto* state = new GState(GPeripheral::pageStateKey);
    state->append(new GValueAttribute(degrees, 265));
    return state;
}

} // namespace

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
