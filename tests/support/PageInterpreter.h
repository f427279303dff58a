#pragma once
// The printer's side of our output: an outside interpreter renders a
// printer-language file to grey pages, and what it prints is read for
// complaints (it often exits 0 on errors).
//
//   PCL XL, PCL 5e   gpcl6: $GPCL6, else <source root>/../shared/oracles/gpcl6.
//   PostScript       gs on the PATH.
// Tests skip without their interpreter unless CI=true, where they fail. A
// skipped read-back is noted in $DRV_READBACK_SKIPS (CTest sets it), so the
// run says at its end how many it skipped.

#include "GreyPage.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace drvtest {

class PageInterpreter {
public:
    enum class Language { pclXl, pcl5e, postScript };

    /// "pclxl", "pcl5e", "postscript".
    static const char* name(Language language);
    /// The interpreter program for the language; empty when it is missing.
    static std::string program(Language language);
    /// Why the language's interpreter cannot run (empty when it can);
    /// `mustFail` tells a missing interpreter that the rules require (any,
    /// when CI=true). A read-back it lets the test skip is noted.
    static std::string unavailable(Language language, bool& mustFail);
    /// Notes one read-back skipped, and why, for the run's count.
    static void noteSkippedReadBack(const std::string& why);

    struct Rendering {
        std::vector<GreyPage> pages;
        /// Lines of the interpreter's output that report a fault.
        std::vector<std::string> complaints;
        /// The PNG kept of each page (empty when none was asked for).
        std::vector<std::string> pngPaths;
        int exitCode = -1;
        /// Everything the interpreter printed.
        std::string output;
        /// Why no pages could be read (empty when they could).
        std::string error;
    };

    /// Renders `file` at `dpi` into one raw grey map per page (in a
    /// temporary folder) and reads them. PostScript in the binary protocol
    /// is decoded first. With a `pngStem`, each page is also kept as
    /// `pngDirectory()/<pngStem>-<page>.png`.
    static Rendering render(Language language, const std::string& file, int dpi,
                            const std::string& pngStem = {});

    /// The lines of `output` that report a fault: any holding "error" or
    /// "warning" in any case, and for Ghostscript its font substitutions.
    static std::vector<std::string> complaintsIn(Language language, std::string_view output);

    /// Where rendered pages are kept for people: the build tree's
    /// fidelity-png folder (made when missing).
    static std::string pngDirectory();
};

/// One of the three printers and the language it prints.
struct Printer {
    PageInterpreter::Language language;
    const char* profile;
};
inline constexpr std::array<Printer, 3> printers = {{
    {PageInterpreter::Language::pclXl, "mono-pclxl"},
    {PageInterpreter::Language::pcl5e, "colour-pcl5e"},
    {PageInterpreter::Language::postScript, "postscript"},
}};

} // namespace drvtest

/// Skips the test when the interpreter is missing; fails instead where the
/// rules require it (CI=true).
#define DRV_REQUIRE_INTERPRETER(language)                                                                  \
    do {                                                                                                   \
        bool drvMustFail_ = false;                                                                         \
        const std::string drvWhy_ = ::drvtest::PageInterpreter::unavailable((language), drvMustFail_);     \
        if (!drvWhy_.empty()) {                                                                            \
            if (drvMustFail_)                                                                              \
                FAIL() << drvWhy_;                                                                         \
            GTEST_SKIP() << drvWhy_;                                                                       \
        }                                                                                                  \
    } while (0)
