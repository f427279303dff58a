#pragma once
// A fixture base for tests that play jobs through a printer as the driver
// data file restores it: the printer stored and restored in a chain of its
// own, a spooler provider registered for the test, and the jobs' files in a
// temporary folder removed when the test ends.

#include "GCommandRef.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GDriverInstance.h"
#include "GErrorCommand.h"
#include "GPeripheralComposite.h"
#include "GPrinter.h"
#include "GProviderRegistry.h"
#include "GSettingKeys.h"
#include "GSpoolerProvider.h"
#include "GState.h"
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

namespace drvtest {

/// The child of `parent` (a peripheral composite) with `key`; null when none.
inline GPeripheral* peripheralChildWithKey(GPeripheral* parent, std::uint32_t key)
{
    auto* composite = dynamic_cast<GPeripheralComposite*>(parent);
    for (std::uint32_t i = 0; composite && composite->childAt(i); ++i)
        if (composite->childAt(i)->key() == key)
            return composite->childAt(i);
    return nullptr;
}

/// `s` byte for byte as a wide string.
inline RWWString widened(const std::string& s)
{
    RWWString w;
    for (unsigned char c : s)
        w.append(static_cast<char16_t>(c));
    return w;
}

/// The whole file's bytes; empty when it cannot be read.
inline std::string fileContents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class PrinterChainTest : public ::testing::Test {
protected:
    /// Registers the spooler provider as `providerName` and makes the
    /// temporary folder (tagged `folderTag`).
    void startJobs(const std::string& providerName, const std::string& folderTag)
    {
        ASSERT_EQ(GProviderRegistry::instance().registerProvider(&provider_, providerName.c_str()), 0);
        providerName_ = providerName;
        directory_ = makeTempDir(folderTag);
    }

    /// Stores `printer` (adopted) in a chain of its own and restores that
    /// chain in place of any before; `language` is the model's language.
    void restoreChain(GPrinter* printer, GPeripheral*& language)
    {
        language = nullptr;
        chain_ = nullptr;
        restored_.reset();
        GPeripheralComposite chain;
        chain.append(printer);
        bool ok = false;
        restored_.reset(restoreRecord(storeRecord(&chain), RWStreamFormat::binary, &ok));
        ASSERT_TRUE(ok);
        chain_ = dynamic_cast<GPeripheralComposite*>(restored_.get());
        ASSERT_NE(chain_, nullptr);
        GPeripheral* model = peripheralChildWithKey(chain_->childAt(0), SettingKey::modelPeripheral);
        language = peripheralChildWithKey(model, SettingKey::printerLanguage);
    }

    void TearDown() override
    {
        restored_.reset();
        if (!providerName_.empty())
            GProviderRegistry::instance().unregisterProvider(providerName_.c_str());
        if (!directory_.empty())
            std::filesystem::remove_all(directory_);
    }

    /// Plays `command` (adopted) through the chain: the error code it gives, or 0.
    std::uint16_t play(GCommand* command)
    {
        GCommandRef in(command);
        GCommandRef out(chain_->process(in.get()));
        auto* error = dynamic_cast<GErrorCommand*>(out.get());
        return error ? error->errorCode() : 0;
    }

    /// Plays a job into the file `name` + `extension`; `pages` plays the
    /// pages. The file's bytes.
    std::string playJobToFile(const std::string& name, const std::string& extension,
                              const std::function<void()>& pages)
    {
        const std::string path = directory_ + "/" + name + extension;
        EXPECT_EQ(play(new GDocumentStart(widened(name), widened(path), nullptr, new GState(246), 0)), 0);
        pages();
        EXPECT_EQ(play(new GDocumentEnd()), 0);
        return fileContents(path);
    }

    TestPlatformFactory platform_;
    GSpoolerProvider provider_;
    std::string providerName_;
    std::string directory_;
    std::unique_ptr<RWCollectable> restored_;
    GPeripheralComposite* chain_ = nullptr;
};

} // namespace drvtest
