#pragma once
// The tests' fixture printers: the platform's printer descriptions and
// builder under the names the tests use, and the trace printer, whose
// back-end is the recording TestLanguage.

#include "PrinterBuilder.h"
#include "PrinterProfiles.h"

#include <string>

class GPeripheral;
class GState;

namespace drvtest {

using qvplatform::CustomSizeDescription;
using qvplatform::DeviceFontDescription;
using qvplatform::JobSettingsDescription;
using qvplatform::MediaTypeDescription;
using qvplatform::PaperDescription;
using qvplatform::PaperDeviceDescription;
using qvplatform::PaperSlotDescription;
using qvplatform::PresetDescription;
using qvplatform::PrinterDescription;
using qvplatform::WatermarkDescription;

class PrinterFixture : public qvplatform::PrinterBuilder {
public:
    static PrinterDescription monochromePclXl() { return qvplatform::PrinterProfiles::monochromePclXl(); }
    static PrinterDescription colourPcl5e() { return qvplatform::PrinterProfiles::colourPcl5e(); }
    static PrinterDescription postScript() { return qvplatform::PrinterProfiles::postScript(); }
    static PrinterDescription traceLog() { return qvplatform::PrinterProfiles::traceLog(); }
    /// Trace printer: 300 dpi, one tray, the recording TestLanguage. Restoring
    /// it needs a TestLanguageRegistration alive.
    static PrinterDescription trace();
};

/// Plays a one-page job named `documentName` through `printer` with the
/// document settings `state` (adopted) into a file under `directory`, and
/// returns the file's bytes; `ok` false when a command failed.
std::string printOnePageJob(GPeripheral& printer, GState* state, const std::u16string& documentName,
                            const std::string& directory, bool& ok);

} // namespace drvtest
