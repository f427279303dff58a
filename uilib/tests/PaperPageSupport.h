#pragma once
// What the paper page tests share: a printer with papers beyond the custom
// limits, a host that lists paper sizes and records the forms it is asked
// to add or delete (and can refuse), the locale's [intl] values, and the
// resource library loaded for a test's lifetime.

#include "GDialogPage.h"
#include "GSettingsSession.h"
#include "PrinterFixture.h"
#include "TempDir.h"
#include "UiTestHost.h"

#include "GCustomMediaSize.h"
#include "RWCString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "winshim/dialogdriver.h"
#include "winshim/gdi.h"

#include <gtest/gtest.h>

namespace papertest {

/// The mono PCL XL profile with five papers larger than its largest custom
/// size (8.5 x 14 in): 21, 22, 24, 39 and 44.
drvtest::PrinterDescription paperPrinter();

/// Job settings at 600 dpi with the keys the paper page reads (260 and
/// 265 go to their own places).
drvtest::JobSettingsDescription paperJob(std::vector<std::pair<std::uint32_t, std::int16_t>> values = {});

/// The fixture printer's session answering the paper-size list and the
/// custom-size forms as the printer interface module does.
class PaperHost : public drvtest::UiTestInterfaceSession {
public:
    PaperHost(const drvtest::PrinterDescription& printer, const drvtest::JobSettingsDescription& job)
        : UiTestInterfaceSession(printer, job), printer_(printer)
    {
    }

    std::int32_t enumerateSupportedForms(void* callback, void* user, void* limits, void* settings) override;
    std::int32_t addCustomPaperSize(GCustomMediaSize* size, GObject* list, std::uint32_t reserved) override;
    std::int32_t removeCustomPaperSize(GCustomMediaSize* size, GObject* list, std::uint32_t reserved) override;
    std::int32_t replaceCustomPaperSize(GCustomMediaSize* old, GCustomMediaSize* size, GObject* list) override;

    int refuseAdds = 0; ///< adds refused before the host answers again
    /// Deleting renumbers the later custom sizes down by one, as the
    /// spooler's form list does.
    bool renumberOnDelete = false;
    /// "add <name>" / "delete <name>" / "rename <old> to <new>", one a change
    std::vector<std::string> forms;
    std::intptr_t lastLimits = -1;

private:
    drvtest::PrinterDescription printer_;
};

class PaperTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// A session over the printer and job (earlier ones closed first).
    GSettingsSession& open(const drvtest::PrinterDescription& printer = paperPrinter(),
                           const drvtest::JobSettingsDescription& job = paperJob());
    void setLocale(const char* decimal, const char* measure);

    std::int16_t value(std::uint32_t key);
    std::string text(std::uint32_t key);
    /// The saved list's entries as "name id unit width height".
    std::vector<std::string> savedSizes();

    drvtest::TempDir state_{"paperpage"};
    std::unique_ptr<drvtest::UiTestHost> host;
    std::unique_ptr<PaperHost> paper;
    std::unique_ptr<GSettingsSession> session;
    bool resources = false;
};

/// Compares with uilib/tests/golden/<name>.png (UPDATE_GOLDEN=1 rewrites).
::testing::AssertionResult matchesPaperGolden(const winshim::gdi::Surface& picture, const std::string& name);

} // namespace papertest
