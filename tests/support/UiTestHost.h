#pragma once
// The host side of the UI_* interface for tests of the user-interface
// library: a UI_CONTEXT over a fixture printer, its interface session and
// document settings made of the printer settings and the job settings of
// PrinterFixture::addJobSettings.
//
// The host owns its platform services (a UiTestPlatform, installed as the
// instance), the interface session, the names and the context's settings:
// when a library replaces the settings, the host deletes the replacement.
// The context's page hook records every call; `request` points at the host.

#include "GInterfaceSession.h"
#include "PrinterFixture.h"
#include "TestPlatformFactory.h"
#include "UiContext.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class GOSVersion;

namespace drvtest {

/// Platform services with a driver directory and an operating system a test
/// can choose.
class UiTestPlatform : public TestPlatformFactory {
public:
    /// What driverDirectory answers in place of the factory's own.
    void setDriverDirectory(const RWWString& directory) { driverDirectory_ = directory; }
    /// The platform kind getOSVersion reports (6, NT workstation, unless set).
    void setPlatformKind(std::int32_t kind) noexcept { platformKind_ = kind; }

    RWWString driverDirectory() override;
    GOSVersion& getOSVersion(GOSVersion& version) override;

private:
    std::optional<RWWString> driverDirectory_;
    std::int32_t platformKind_ = 6;
};

/// The fixture printer's interface session, answering as the printer
/// interface module's UI object does and counting what it is asked.
class UiTestInterfaceSession : public GInterfaceSession {
public:
    UiTestInterfaceSession(const PrinterDescription& printer, const JobSettingsDescription& job);

    void loadApplicationFlags() override {}
    /// The printer settings with the job settings added, new each time.
    GAttributeComposite* createDefaultSettings() override;
    GAttributeComposite* loadPrinterSettings() override;
    GPrinterKey* makeKey() override { return nullptr; }
    GAttributeComposite* currentDocumentSettings() override { return printerSettings(); }
    /// Counts the call and answers installedOptionsAnswer.
    std::uint16_t queryInstalledOptions(std::uint32_t reserved) override;
    std::int32_t applyDeviceConfiguration(GAttributeComposite* settings) override;
    /// paperAnswer when set, else the driver instance's answer.
    std::int32_t mediaSupportStatusForSettings(GAttributeComposite* settings, std::int16_t paperSizeCode) override;

    std::uint16_t installedOptionsAnswer = 1;
    std::optional<std::int32_t> paperAnswer;
    int defaultSettingsMade = 0;
    std::vector<std::uint32_t> installedOptionQueries;
    std::vector<GAttributeComposite*> configurationsApplied;

private:
    PrinterDescription printer_;
    JobSettingsDescription job_;
};

class UiTestHost {
public:
    struct HookCall {
        HWND__* window;
        std::uint32_t message;
        std::uintptr_t wParam;
        std::intptr_t lParam;
    };

    explicit UiTestHost(const PrinterDescription& printer = PrinterFixture::monochromePclXl(),
                        const JobSettingsDescription& job = {});
    ~UiTestHost();
    UiTestHost(const UiTestHost&) = delete;
    UiTestHost& operator=(const UiTestHost&) = delete;

    UI_CONTEXT& context() noexcept { return context_; }
    UiTestInterfaceSession& host() noexcept { return *host_; }
    UiTestPlatform& platform() noexcept { return *platform_; }
    GAttributeComposite* settings() const noexcept { return context_.settings; }
    /// The configuration of the printer (the capabilities).
    GObject* capabilities() const;

    /// The port and printer names the context carries.
    void setNames(const RWWString& printer, const RWWString& port);
    /// What the hook answers.
    void setHookAnswer(std::intptr_t answer) noexcept { hookAnswer_ = answer; }
    const std::vector<HookCall>& hookCalls() const noexcept { return hookCalls_; }

private:
    static std::intptr_t pageHook(HWND__* window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                                  UI_CONTEXT* context);

    std::unique_ptr<UiTestPlatform> platform_;
    std::unique_ptr<UiTestInterfaceSession> host_;
    UI_CONTEXT context_{};
    std::u16string driverName_;
    std::u16string printerName_;
    std::u16string portName_;
    std::vector<HookCall> hookCalls_;
    std::intptr_t hookAnswer_ = 0;
};

} // namespace drvtest
