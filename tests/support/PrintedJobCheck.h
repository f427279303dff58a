#pragma once
// A printed job held against its language's checker, with the text a test
// searches for the settings it printed with.

#include "PageInterpreter.h"

#include <string>
#include <string_view>

namespace drvtest {

struct PrintedJobCheck {
    bool ok = false;
    std::string complaint; ///< the checker's report when not ok
    std::string dump;      ///< PCL: the checker's dump, PJL included; PostScript: the decoded text
};

PrintedJobCheck checkPrintedJob(PageInterpreter::Language language, std::string_view printed);

} // namespace drvtest
