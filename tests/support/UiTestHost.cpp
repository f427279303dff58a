/*
 * Builds a working UI_CONTEXT over a fixture printer and records what a user-interface library
 * asks of it. The platform is made first, then the interface session, then the settings the
 * context points at; teardown runs the other way. Calls on the session are counted or listed and
 * answered from fields a test can set, or passed to the base class. Calls of the page hook find
 * their way back to the host through the context's request pointer.
 */
#include "UiTestHost.h"

#include "GAttributeComposite.h"
#include "GConfiguration.h"
#include "GDriverInstance.h"
#include "GOSVersion.h"

#include <stdexcept>

namespace drvtest {

RWWString UiTestPlatform::driverDirectory()
{
    return driverDirectory_ ? *driverDirectory_ : TestPlatformFactory::driverDirectory();
}

GOSVersion& UiTestPlatform::getOSVersion(GOSVersion& version)
{
    // A test chooses the platform kind alone; the other numbers are fixed.
    version = GOSVersion(platformKind_, 4, 0, 0, 1381);
    return version;
}

UiTestInterfaceSession::UiTestInterfaceSession(const PrinterDescription& printer, const JobSettingsDescription& job)
    : printer_(printer), job_(job)
{
    printerName_ = RWWString(printer.name.c_str(), RWWString::multiByte);
    driverName_ = RWWString(u"QV Test Driver");
    portName_ = RWWString(u"LPT1:");
}

// Each call builds a new tree that the caller must delete, as the host does with the one in its
// context.
GAttributeComposite* UiTestInterfaceSession::createDefaultSettings()
{
    ++defaultSettingsMade;
    GAttributeComposite* settings = PrinterFixture::buildPrinterSettings(printer_);
    PrinterFixture::addJobSettings(*settings, job_);
    return settings;
}

GAttributeComposite* UiTestInterfaceSession::loadPrinterSettings()
{
    return PrinterFixture::buildPrinterSettings(printer_);
}

std::uint16_t UiTestInterfaceSession::queryInstalledOptions(std::uint32_t reserved)
{
    installedOptionQueries.push_back(reserved);
    return installedOptionsAnswer;
}

std::int32_t UiTestInterfaceSession::applyDeviceConfiguration(GAttributeComposite* settings)
{
    // Listed before the base class runs, so a refused call shows too. The pointers are not owned:
    // compare them, but don't follow them once the settings may be gone.
    configurationsApplied.push_back(settings);
    return GInterfaceSession::applyDeviceConfiguration(settings);
}

std::int32_t UiTestInterfaceSession::mediaSupportStatusForSettings(GAttributeComposite* settings,
                                                                 std::int16_t paperSizeCode)
{
    // Tests whether an answer was set, not its value, so a set 0 is returned as well.
    if (paperAnswer)
        return *paperAnswer;
    return GInterfaceSession::mediaSupportStatusForSettings(settings, paperSizeCode);
}

UiTestHost::UiTestHost(const PrinterDescription& printer, const JobSettingsDescription& job)
    : platform_(std::make_unique<UiTestPlatform>()),
      host_(std::make_unique<UiTestInterfaceSession>(printer, job))
{
    // Comes before the settings are made: a throw here skips the destructor, and the members free
    // themselves.
    if (!PrinterFixture::install(printer, *host_))
        throw std::runtime_error("the fixture printer could not be installed");
    driverName_ = u"QV Test Driver";
    printerName_ = std::u16string(host_->printerName().data(), host_->printerName().length());
    portName_ = u"LPT1:";
    context_.host = host_.get();
    context_.settings = host_->createDefaultSettings();
    // The call just above was the host's own; counting starts again so that a test sees the
    // library's calls alone.
    host_->defaultSettingsMade = 0;
    context_.printer = host_->printer();
    context_.pageKinds = 3;
    context_.pageHook = &UiTestHost::pageHook;
    // Ties the context to this object's address, one reason the host cannot be copied.
    context_.request = this;
    context_.driverName = driverName_.c_str();
    context_.printerName = printerName_.c_str();
    context_.portName = portName_.c_str();
}

UiTestHost::~UiTestHost()
{
    // The context holds a plain pointer, so whatever settings it has now are deleted by hand,
    // while the session and platform they came from still exist.
    delete context_.settings;
    context_.settings = nullptr;
    host_.reset();
    platform_.reset();
}

GObject* UiTestHost::capabilities() const
{
    return host_->configuration();
}

// Changes the names in the context only; the session keeps the printer name it was built with.
void UiTestHost::setNames(const RWWString& printer, const RWWString& port)
{
    printerName_ = std::u16string(printer.data(), printer.length());
    portName_ = std::u16string(port.data(), port.length());
    // Assigning the strings may move their text, so the context's pointers must be taken again.
    context_.printerName = printerName_.c_str();
    context_.portName = portName_.c_str();
}

std::intptr_t UiTestHost::pageHook(HWND__* window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                                   UI_CONTEXT* context)
{
    // A static function has no object of its own, so a test that fires the hook must leave request
    // pointing at the host.
    auto* self = static_cast<UiTestHost*>(context->request);
    self->hookCalls_.push_back({window, message, wParam, lParam});
    return self->hookAnswer_;
}

} // namespace drvtest
