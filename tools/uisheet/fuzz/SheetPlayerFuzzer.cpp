// Plays arbitrary bytes as a sheet script on a printer's sheet, as the sheet
// tool does: leading comment lines "# printer PROFILE" and "# device" choose
// the printer (mono-pclxl by default) and its device sheet. A script the
// reader takes plays act by act on the sheet through the printer interface
// module; whatever the acts, nothing faults, and the DEVMODE the sheet
// leaves is one both tools take. The printers are installed once, in a state
// folder of the process; what an input stores there is held in memory and
// dropped at its end, so every input starts from the same printers.
#include "DevModeFileReader.h"
#include "PrinterProfiles.h"
#include "SheetPlayer.h"
#include "SheetScript.h"
#include "SpoolerPrinter.h"

#include "GSemaphoreLock.h"

#include "winshim/control.h"
#include "winshim/spooler.h"
#include "winshim/uicontrol.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* profiles[] = {"mono-pclxl", "colour-pcl5e", "postscript"};

/// The three printers, installed in a state folder of the process.
struct Fixture {
    Fixture()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "sheet-player-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        state = pattern;
        winshim::setStateDir(state);
        for (const char* profile : profiles) {
            const winshim::PrinterSetup setup = qvprinter::printerSetup(profile);
            const GPrinterDataLock lock{RWWString(setup.name)};
            std::string driverFolder;
            if (!lock.held() || !qvprinter::installPrinter(profile, setup, driverFolder).empty())
                std::abort();
        }
    }
    ~Fixture()
    {
        winshim::setStateDir("");
        std::error_code ignored;
        std::filesystem::remove_all(state, ignored);
    }
    std::string state;
};

/// The printer and sheet the script's leading comment lines choose.
void chooseSheet(std::string_view script, std::string& profile, bool& device)
{
    while (script.starts_with("#")) {
        const std::string_view line = script.substr(0, script.find('\n'));
        if (line == "# device")
            device = true;
        for (const char* p : profiles)
            if (line == std::string("# printer ") + p)
                profile = p;
        script.remove_prefix(std::min(script.size(), line.size() + 1));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fixture fixture;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const uisheet::Script script = uisheet::readScript(text);
    if (!script.error.empty())
        return 0;
    std::string profile = profiles[0];
    bool device = false;
    chooseSheet(text, profile, device);

    winshim::StateHold scratch;
    const winshim::PrinterSetup setup = qvprinter::printerSetup(profile);
    std::u16string name = setup.name;
    HANDLE handle = nullptr;
    PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!scratch.held() || !OpenPrinterW(name.data(), &handle, device ? &admin : nullptr) || !handle)
        std::abort();
    const bool postScript =
        qvplatform::PrinterProfiles::installed(profile).language == qvplatform::PrinterDescription::Language::postScript;
    uisheet::SheetPlayer player({}, uisheet::pageTemplates(device, postScript));
    std::vector<std::uint8_t> result;
    const uisheet::SheetPlayer::Opened opened = player.play(handle, name, device, {}, script.acts, result);
    player.checkEnd(winshim::ui::messageBoxes());
    winshim::ui::reset();
    ClosePrinter(handle);
    if (opened != uisheet::SheetPlayer::Opened::yes)
        std::abort();
    if (!qvjob::devModeFault(result.data(), result.size()).empty())
        std::abort();
    scratch.discard();
    return 0;
}
