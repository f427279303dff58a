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
    std::u16string wideText(std::uint32_t key);
    /// Runs `page` modally with `script`; no incident may be left.
    void run(GSubDialog& page, const std::function<void(winshim::DialogDriver&)>& script);
};

} // namespace devicetest
