#pragma once
// A driver instance for tests: neither session, with names a test sets and
// printer settings it supplies. loadPrinterSettings hands out a copy of the
// stored settings given with setStoredSettings (null when none) and counts
// the calls.

#include "GDriverInstance.h"

#include <cstdint>
#include <memory>

namespace drvtest {

class TestDriverInstance : public GDriverInstance {
public:
    TestDriverInstance();
    ~TestDriverInstance() override;

    void setNames(const RWWString& printer, const RWWString& driver, const RWWString& port);
    /// What loadPrinterSettings answers a copy of (adopted; null for none).
    void setStoredSettings(GAttributeComposite* settings);
    int settingsLoads() const noexcept { return settingsLoads_; }
    /// What isRemotePrinter answers.
    void setRemote(bool remote) noexcept { remote_ = remote; }

    void loadApplicationFlags() override {}
    GRenderSession* renderSession() override { return nullptr; }
    GInterfaceSession* interfaceSession() override { return nullptr; }
    GAttributeComposite* createDefaultSettings() override;
    GAttributeComposite* loadPrinterSettings() override;
    void onRelease() override {}
    GPrinterKey* makeKey() override { return nullptr; }
    GAttributeComposite* currentDocumentSettings() override { return printerSettings(); }
    std::int32_t isRemotePrinter() override { return remote_ ? 1 : 0; }

private:
    std::unique_ptr<GAttributeComposite> stored_;
    int settingsLoads_ = 0;
    bool remote_ = false;
};

} // namespace drvtest
