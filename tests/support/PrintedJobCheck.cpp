#include "PrintedJobCheck.h"

#include "DscChecker.h"
#include "Pcl5eChecker.h"
#include "PclXlChecker.h"

#include <cstdint>
#include <vector>

namespace drvtest {

PrintedJobCheck checkPrintedJob(PageInterpreter::Language language, std::string_view printed)
{
    PrintedJobCheck check;
    const std::vector<std::uint8_t> bytes(printed.begin(), printed.end());
    switch (language) {
    case PageInterpreter::Language::pclXl: {
        const auto report = pclxl::checkPclXl(bytes);
        check.ok = report.ok();
        check.complaint = report.summary();
        check.dump = report.dump;
        break;
    }
    case PageInterpreter::Language::pcl5e: {
        const auto report = pcl5e::checkPcl5e(bytes);
        check.ok = report.ok();
        check.complaint = report.summary();
        check.dump = report.dump;
        break;
    }
    case PageInterpreter::Language::postScript: {
        check.dump = decodeTbcp(printed);
        const auto report = checkDsc(check.dump);
        check.ok = report.ok();
        check.complaint = report.text();
        break;
    }
    }
    return check;
}

} // namespace drvtest
