/*
 * Runs a printed job through its page language's checker and reduces the differing reports to one
 * verdict, complaint and searchable text.
 */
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
    // The two PCL checkers answer alike.
    const auto take = [&check](const auto& report) {
        check.ok = report.ok();
        // Filled even on success: a PCL XL summary can list warnings while ok is true.
        check.complaint = report.summary();
        check.dump = report.dump;
    };
    switch (language) {
    case PageInterpreter::Language::pclXl:
        // Default options expect a whole framed job, and an unknown font name only warns.
        take(pclxl::checkPclXl(bytes));
        break;
    case PageInterpreter::Language::pcl5e:
        take(pcl5e::checkPcl5e(bytes));
        break;
    case PageInterpreter::Language::postScript: {
        // Decoded before the check, so checker and caller read the same text.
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
