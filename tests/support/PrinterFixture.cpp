/*
 * Builds the trace printer's description and plays a minimal job through a printer for tests. The
 * job routine registers a temporary spooler provider, sends document start, page start, page end
 * and document end through the printer's process call in that order, then returns the contents of
 * the output file and deletes it.
 */
#include "PrinterFixture.h"

#include "GCommandRef.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GErrorCommand.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPrinter.h"
#include "GProviderRegistry.h"
#include "GSettingKeys.h"
#include "GSpoolerProvider.h"
#include "GState.h"
#include "TestLanguage.h"
#include "TestPlatformFactory.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace drvtest {

PrinterDescription PrinterFixture::trace()
{
    PrinterDescription d;
    d.name = "Trace Printer";
    d.language = PrinterDescription::Language::supplied;
    d.suppliedLanguage = std::make_shared<TestLanguage>("TRACE", SettingKey::printerLanguage);
    d.languageName = "TRACE";
    d.colorCapability = 1;
    d.resolutions = {300};
    PaperDescription letter;
    letter.name = "Letter";
    letter.driverCode = 1;
    letter.systemCode = 1;
    letter.width = 850;
    letter.height = 1100;
    d.papers = {letter};
    d.devices = {{"Tray", false, false, true, {{"Tray", 1, 1}}, {1}}};
    d.filters = pageFilters();
    return d;
}

std::string printOnePageJob(GPeripheral& printer, GState* state, const std::u16string& documentName,
                            const std::string& directory, bool& ok)
{
    ok = true;
    GSpoolerProvider provider;
    // The provider lives on this stack frame, so its name must leave the registry before the
    // function returns. The flag keeps a refused registration from removing somebody else's entry.
    const bool registered = GProviderRegistry::instance().registerProvider(&provider, "one-page-job") == 0;
    const std::string path = directory + "/one-page-job.prn";
    for (GCommand* command : std::vector<GCommand*>{
             new GDocumentStart(RWWString(documentName), TestPlatformFactory::systemPath(path), nullptr, state, 0),
             new GPageStart(), new GPageEnd(), new GDocumentEnd()}) {
        GCommandRef in(command);
        GCommandRef out(printer.process(in.get()));
        // A failed command comes back as an error command. The loop still sends the remaining
        // ones, so the document end is played even after a failure.
        if (dynamic_cast<GErrorCommand*>(out.get()) != nullptr)
            ok = false;
    }
    if (registered)
        GProviderRegistry::instance().unregisterProvider("one-page-job");
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    file.close();
    std::filesystem::remove(path);
    return bytes.str();
}

} // namespace drvtest
