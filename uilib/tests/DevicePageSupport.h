#pragma once
// What the device page tests share: printers with output devices and
// accessories, and settings strings the fixture job does not make.

#include "PaperPageSupport.h"

#include "GDialogPage.h"

#include <functional>
#include <string>
#include <vector>

namespace devicetest {

drvtest::PaperDeviceDescription outputDevice(const std::string& name, bool optional,
                                             std::vector<std::int16_t> bins, std::vector<std::uint16_t> modes = {1});

/// `printer` without the output devices of its profile.
drvtest::PrinterDescription withoutOutputDevices(drvtest::PrinterDescription printer);

class DevicePageTest : public papertest::PaperTest {
protected:
    /// Adds or replaces a string setting at the top of the settings.
    void setString(std::uint32_t key, const std::string& text);
    /// Removes the setting wherever the settings hold it.
    void removeSetting(std::uint32_t key);
    std::u16string wideText(std::uint32_t key);
    /// A session whose host is a TrayHost.
    GSettingsSession& openWithTrayHost(const drvtest::PrinterDescription& printer,
                                       const drvtest::JobSettingsDescription& job);
    /// Runs `page` modally with `script`; no incident may be left.
    void run(GSubDialog& page, const std::function<void(winshim::DialogDriver&)>& script);
};

} // namespace devicetest

namespace devicetest {

/// A host that also lists every form and names a default paper size.
class TrayHost : public papertest::PaperHost {
public:
    TrayHost(const drvtest::PrinterDescription& printer, const drvtest::JobSettingsDescription& job)
        : PaperHost(printer, job), papers_(printer.papers)
    {
    }
    /// (settings, callback, user data), as the settings session calls it.
    std::int32_t enumerateForms(void* callback, void* user, void* settings) override;
    std::int16_t defaultPaperSize() override { return defaultPaper; }

    std::int16_t defaultPaper = 1;

private:
    std::vector<drvtest::PaperDescription> papers_;
};

} // namespace devicetest
