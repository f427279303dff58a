// Every control of both sheets on the three printers, as a user tries them:
// the pages and dialogs are walked and each visible, enabled item must be
// named by a table (a control, a button that opens a dialog, or an item
// that holds no setting). Each control is changed, the sheet closed with OK
// and opened again from the DEVMODE it left (or, on the device sheet, from
// the printer it configured): it must show the change, the DEVMODE (or the
// printer's stored data) must differ from an untouched sheet's, and a job
// printed with it must differ where the setting prints, as the control's
// row says: a PJL line, a text the job gains or loses, the language's
// commands, or the page the interpreter renders.
#include "SheetToolSupport.h"

#include "GDevModeFileHeader.h"
#include "GResourceModule.h"
#include "GPrinterUI.h"
#include "GSemaphoreLock.h"
#include "PageInterpreter.h"
#include "PrintedJobCheck.h"
#include "SpoolerPrinter.h"
#include "TempDir.h"

#include "winshim/control.h"
#include "winshim/dialogdriver.h"
#include "winshim/spooler.h"
#include "winshim/uicontrol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <semaphore>
#include <set>

extern "C" {
LONG DrvDocumentProperties(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD) noexcept;
BOOL PrinterProperties(HWND, HANDLE) noexcept;
}

namespace uisheet {
namespace {

using winshim::DialogDriver;

// ---- The tables ------------------------------------------------------------------------

/// A user's act on one item.
struct Act {
    enum class Kind : std::uint8_t { click, select, choose, type, spin, scroll };
    Kind kind = Kind::click;
    int id = 0;
    int number = 0;           ///< select: the entry; spin: the steps; scroll: the code
    std::u16string text = {}; ///< choose: the entry's text; type: what is typed (then the focus leaves)
};
Act click(int id) { return {Act::Kind::click, id}; }
Act select(int id, int entry) { return {Act::Kind::select, id, entry}; }
Act choose(int id, std::u16string text) { return {Act::Kind::choose, id, 0, std::move(text)}; }
Act type(int id, std::u16string text) { return {Act::Kind::type, id, 0, std::move(text)}; }
Act spin(int id, int steps) { return {Act::Kind::spin, id, steps}; }
Act scroll(int id, int code) { return {Act::Kind::scroll, id, code}; }

/// Where a setting shows in the printed job.
enum class Effect : std::uint8_t {
    pjl,     ///< the PJL header's line for the variable `what` differs
    command, ///< the language's part of the job differs
    adds,    ///< the job holds the text `what`, the untouched one does not
    drops,   ///< the untouched job holds the text `what`, the job does not
    page,    ///< a page the interpreter renders differs
    none,    ///< the job does not change; `what` says why
};

/// The printers: "x" mono-pclxl, "c" colour-pcl5e, "p" postscript.
struct Control {
    const char* printers;
    bool device;           ///< on the device sheet
    std::uint16_t page;    ///< the sheet's page (or the page whose button opens `dialog`)
    std::uint16_t dialog;  ///< 0, or the dialog the control sits in
    std::vector<Act> setup; ///< done first, on the page or in the dialog (the control's baseline keeps them)
    Act act;
    Effect effect;
    const char* what;
    int shown = 0; ///< the item that shows the setting, when not the one acted on (an up-down's edit)
    std::vector<Act> view = {}; ///< what the user looks at first each time, changing nothing (a tab)
};

// The setting each control writes and how the job shows it. A row whose
// printer lacks the control, or shows it hidden or disabled after its
// setup, fails: a control is offered where its row says. A control of
// another printer or page is a row like these, e.g. a PJL variable
//     {"xcp", false, 3000, 0, {}, click(3035), E::pjl, "ECONOMODE"},
// a command in a dialog, set up on its page first
//     {"p", false, 6500, 6700, {}, click(6701), E::command, "the error handler"},
// or no effect on the job, with why.
std::vector<Control> documentControls()
{
    using E = Effect;
    return {
        // Finishing (3000).
        {"xcp", false, 3000, 0, {}, click(3011), E::pjl, "DUPLEX"},
        {"xcp", false, 3000, 0, {click(3011)}, click(3012), E::command, "the binding edge of the two sides"},
        {"xcp", false, 3000, 0, {click(3011)}, select(3025, 1), E::page, "booklet: two pages a side, in booklet order"},
        {"xcp", false, 3000, 0, {}, type(3015, u"2"), E::page, "two pages on a sheet"},
        {"xcp", false, 3000, 0, {}, spin(3016, 1), E::page, "two pages on a sheet", 3015},
        {"xcp", false, 3000, 0, {type(3015, u"2")}, click(3019), E::page, "a border round each page"},
        {"xcp", false, 3000, 0, {type(3015, u"4")}, select(3041, 1), E::page, "the pages' order on the sheet"},
        {"cp", false, 3000, 0, {}, click(3043), E::command, "printing in greys"},
        {"xcp", false, 3000, 0, {}, click(3035), E::adds, "@PJL SET ECONOMODE=ON"},
        {"xcp", false, 3000, 0, {}, click(3032), E::adds, "@PJL SET RET=OFF"},
        {"xcp", false, 3000, 0, {click(3032)}, click(3031), E::adds, "@PJL SET RET=ON"},
        // The quality details (9000, 13000 on the PostScript printer).
        {"xc", false, 3000, 9000, {}, click(9015), E::adds, "@PJL SET RET=OFF"},
        {"xc", false, 3000, 9000, {click(9015)}, click(9014), E::adds, "@PJL SET RET=ON"},
        {"p", false, 3000, 13000, {}, click(9015), E::adds, "/PostRenderingEnhance false"},
        {"p", false, 3000, 13000, {click(9015)}, click(9014), E::adds, "/PostRenderingEnhance true"},
        {"x", false, 3000, 9000, {}, click(9016), E::adds, "DestinationSize uint16_xy 128 128"},
        {"c", false, 3000, 9000, {click(3043)}, click(9016), E::command, "the grey fill pattern's tiles"},
        {"p", false, 3000, 13000, {}, click(9016), E::adds, "128 128 g AM"},
        {"x", false, 3000, 9000, {}, click(9035), E::adds, "@PJL SET EDGETOEDGE=YES"},
        {"p", false, 3000, 13000, {}, click(9035), E::adds, "/ExtendedPrintArea true"},
        {"x", false, 3000, 9000, {}, choose(9009, u"1200 dpi"), E::adds, "@PJL SET RESOLUTION=1200"},
        {"c", false, 3000, 9000, {}, choose(9009, u"600 dpi, enhanced"), E::adds, "@PJL SET RESOLUTION=600"},
        // Effects (6000).
        {"xcp", false, 6000, 0, {}, choose(6011, u"Draft"), E::page, "the watermark DRAFT"},
        {"xcp", false, 6000, 0, {choose(6011, u"Draft")}, click(6012), E::page, "the watermark on page 1 only"},
        {"xcp", false, 6000, 0, {}, type(6021, u"50"), E::page, "the page at half its size"},
        {"xcp", false, 6000, 0, {}, scroll(6023, SB_PAGEUP), E::page, "the page at 90 per cent"},
        {"xcp", false, 6000, 0, {}, click(6024), E::none,
         "printing on another paper starts on the document's own paper: the same sheet"},
        {"xcp", false, 6000, 0, {click(6024)}, choose(6033, u"A4"), E::command, "the A4 paper size"},
        {"xcp", false, 6000, 0, {click(6024), choose(6033, u"A4")}, click(6034), E::page,
         "the page scaled to fit the A4 sheet"},
        // The watermark edit dialog (5000): the definitions are the printer's.
        {"xcp", false, 6000, 5000, {choose(6011, u"Draft")}, type(5006, u"PROOF"), E::page, "the watermark's text"},
        {"xcp", false, 6000, 5000, {choose(6011, u"Draft")}, type(5016, u"72"), E::page, "the watermark's size"},
        {"xcp", false, 6000, 5000, {choose(6011, u"Draft")}, select(5019, 0), E::none,
         "the rendering module draws every watermark in one weight of its bitmap face"},
        {"xcp", false, 6000, 5000, {choose(6011, u"Draft")}, select(5014, 0), E::page, "the watermark's shade"},
        {"xcp", false, 6000, 5000, {choose(6011, u"Draft")}, click(5008), E::page, "the watermark's angle"},
        {"cp", false, 6000, 5000, {choose(6011, u"Draft")}, select(5027, 1), E::page, "the watermark in red"},
        {"xcp", false, 6000, 5000, {choose(6011, u"Draft")}, click(5021), E::none,
         "the custom angle starts at the stored angle, 0 degrees: the same page"},
        {"xcp", false, 6000, 5000, {choose(6011, u"Draft")}, choose(5012, u"Courier New"), E::none,
         "the rendering module draws every watermark in its bitmap face"},
        {"xcp", false, 6000, 5000, {}, select(5002, 1), E::page, "the watermark the list selects"},
        // Paper (2000).
        {"xcp", false, 2000, 0, {}, choose(2015, u"A4"), E::command, "the A4 paper size"},
        {"xp", false, 2000, 0, {}, choose(2020, u"Tray 2"), E::command, "the second tray"},
        {"c", false, 2000, 0, {}, choose(2020, u"Manual feed"), E::command, "the manual feed"},
        {"xcp", false, 2000, 0, {}, choose(2018, u"Plain"), E::command, "the media type"},
        {"xcp", false, 2000, 0, {}, click(2022), E::none,
         "the other pages start from the first page's source: the same job until one is chosen (the next rows)"},
        {"xp", false, 2000, 0, {click(2022)}, choose(2020, u"Tray 2"), E::command, "the other pages from tray 2", 0,
         {choose(2010, u"Other pages")}},
        {"c", false, 2000, 0, {click(2022)}, choose(2020, u"Manual feed"), E::command,
         "the other pages from the manual feed", 0, {choose(2010, u"Other pages")}},
        // The custom paper size dialog (8000).
        {"xcp", false, 2000, 8000, {}, click(2052), E::none,
         "the units sizes are typed in; a size typed in millimetres prints at its size (SheetEndToEnd's "
         "ACustomSizeTypedInMillimetres)"},
        // Basics (1000).
        {"xcp", false, 1000, 0, {}, type(1021, u"3"), E::command, "three copies"},
        {"xcp", false, 1000, 0, {}, spin(1022, 1), E::command, "two copies", 1021},
        {"xcp", false, 1000, 0, {}, click(1032), E::page, "the page turned to landscape"},
        {"xcp", false, 1000, 0, {click(1032)}, click(1033), E::page, "the landscape page turned by 180 degrees"},
        // The PostScript page (6500) and its advanced options (6700).
        {"p", false, 6500, 0, {}, choose(6514, u"Standard"), E::adds, "/sfnts"},
        {"p", false, 6500, 0, {}, choose(6523, u"Binary"), E::adds, "\x01M%!PS-Adobe-3.0"},
        {"p", false, 6500, 0, {}, click(6531), E::adds, "[-1 0 0 1 612 0] concat"},
        {"p", false, 6500, 0, {}, click(6532), E::adds, "{1 exch sub} settransfer erasepage"},
        {"p", false, 6500, 6700, {}, click(6701), E::adds, "<~"},
        {"p", false, 6500, 6700, {}, click(6702), E::adds, "%%BeginResource: file QV_PS_ErrorHandler 1.0 0"},
        {"p", false, 6500, 6700, {}, click(6704), E::adds, "\x04%!PS-Adobe-3.0"},
        {"p", false, 6500, 6700, {}, click(6705), E::adds, "%%EOF\r\n\x04"},
        {"p", false, 6500, 6700, {}, click(6706), E::drops, "@PJL"},
    };
}

std::vector<Control> deviceControls()
{
    using E = Effect;
    return {
        // More options (7500) of the device sheet.
        {"xcp", true, 7000, 7500, {}, type(7041, u"20.00"), E::none,
         "the printer memory only budgets downloaded fonts, which this job's resident font needs none of"},
        {"xcp", true, 7000, 7500, {}, spin(7042, 1), E::none,
         "the printer memory only budgets downloaded fonts, which this job's resident font needs none of", 7041},
        {"xcp", true, 7000, 7500, {}, click(7046), E::none,
         "the printer can hold jobs: the Destination page offers job storage (SheetEndToEnd's hold test); "
         "a job is held only when its own settings ask"},
        {"xcp", true, 7000, 7500, {click(7046)}, click(7061), E::none,
         "job storage withdrawn from the Destination page"},
        {"xc", true, 7000, 7500, {}, click(7047), E::none,
         "DIMM fonts: the font images' faces, which this job's resident font does not use"},
        // Configure (7000).
        {"xcp", true, 7000, 0, {}, click(7023), E::none,
         "without the duplex unit two-sided printing is refused by the document sheet; a one-sided job "
         "prints the same"},
        {"x", true, 7000, 0, {}, click(7022), E::none,
         "the paper page offers the envelope feeder; envelopes from it print (SheetEndToEnd's "
         "EnvelopesFromTheEnvelopeFeeder)"},
        {"xcp", true, 7000, 0, {}, click(7039), E::none, "the storage cabinet is drawn in the printer's picture"},
        {"x", true, 7000, 0, {}, choose(7033, u"R6218 stapler"), E::none,
         "the finishing page offers stapling; a stapled job says so (SheetEndToEnd's "
         "EachStapleOptionPrintsWhatItsLabelSays)"},
        {"c", true, 7000, 0, {}, choose(7033, u"Stacker"), E::none,
         "the paper page offers the stacker's bins (SheetEndToEnd's TheStackerBinsAreTwoBinsByTheirNames)"},
        // Trays (12000): the paper and medium each tray holds.
        {"xcp", true, 12000, 0, {}, choose(12006, u"A4"), E::none,
         "the manual feed assigned A4: a Letter job still prints from its own tray"},
        {"xcp", true, 12000, 0, {}, choose(12008, u"Transparency"), E::none,
         "a job that asks for no medium never goes to a tray assigned one (SheetEndToEnd's "
         "APlainJobNeverGoesToATrayAssignedAMedium)"},
        {"xcp", true, 12000, 0, {choose(12008, u"Transparency")}, click(12009), E::none,
         "the assignments back to the printer's defaults, as the untouched printer's", 12008},
    };
}

const std::vector<Control>& controls()
{
    static const std::vector<Control> rows = [] {
        std::vector<Control> all = documentControls();
        for (Control& c : deviceControls())
            all.push_back(std::move(c));
        return all;
    }();
    return rows;
}

/// Items that hold no setting of their own, or whose setting a test of its
/// own drives end to end, with why.
const std::map<int, const char*>& elsewhere()
{
    static const std::map<int, const char*> rows = {
        {1011, "the quick sets apply stored settings (SheetEndToEnd's quick-set tests)"},
        {1012, "saves, renames or deletes a quick set (SheetEndToEnd's quick-set tests)"},
        {1050, "opens the about box"},
        {11525, "opens the about box"},
        {1070, "the finishing preview"},
        {2021, "the printer's picture, choosing the source the paper combo box chooses"},
        {6019, "a picture"},
        {3033, "the custom quality, chosen already: Best quality and Faster printing change it"},
        {3042, "colour, chosen already: Greyscale changes it"},
        {1031, "portrait, chosen already: Landscape changes it"},
        {5003, "starts a new definition: its text is typed into 5006"},
        {5004, "deletes a definition (WatermarkControlsTest)"},
        {5009, "horizontal, the stored angle mode already"},
        {5022, "the custom angle: its radio button 5021 makes it editable"},
        {5028, "steps the custom angle: its radio button 5021 makes it editable"},
        {5017, "steps the size typed into 5016"},
        {8, "the custom paper size dialog's Use"},
        {12003, "chooses the tray whose paper and medium 12006 and 12008 assign"},
        {7048, "opens the font installer (FontInstallerDialogTest and AddFontsDialogTest)"},
        {7052, "asks the printer for its options: the stand-in printer answers none"},
        {2016, "opens the custom paper size dialog"},
        {2050, "a custom paper size's name (SheetEndToEnd's custom size tests print one)"},
        {2051, "saves a custom paper size (SheetEndToEnd's custom size tests print one)"},
        {11411, "a custom paper size's width (SheetEndToEnd's custom size tests print one)"},
        {11412, "steps a custom paper size's width (SheetEndToEnd's custom size tests print one)"},
        {11421, "a custom paper size's height (SheetEndToEnd's custom size tests print one)"},
        {11422, "steps a custom paper size's height (SheetEndToEnd's custom size tests print one)"},
    };
    return rows;
}

/// Buttons that open a dialog: the dialog's controls are walked in turn.
struct Opener {
    std::uint16_t page;
    int button;
    std::uint16_t dialog;
};
const std::vector<Opener>& openers()
{
    static const std::vector<Opener> rows = {
        {3000, 3034, 9000}, {3000, 3034, 13000}, {3000, 3029, 3500}, {6000, 6013, 5000}, {2000, 2016, 8000},
        {4000, 4019, 11000}, {6500, 6530, 6700}, {7000, 7049, 7500},
    };
    return rows;
}

// ---- The printers ----------------------------------------------------------------------

const char* profileName(char printer)
{
    switch (printer) {
    case 'x':
        return "mono-pclxl";
    case 'c':
        return "colour-pcl5e";
    default:
        return "postscript";
    }
}

drvtest::PageInterpreter::Language languageOf(char printer)
{
    switch (printer) {
    case 'x':
        return drvtest::PageInterpreter::Language::pclXl;
    case 'c':
        return drvtest::PageInterpreter::Language::pcl5e;
    default:
        return drvtest::PageInterpreter::Language::postScript;
    }
}

using DevMode = std::vector<std::uint8_t>;

/// One printer of the sheet tool in a state folder of its own, its sheets
/// run in this process as the sheet tool runs them.
class SheetPrinter {
public:
    SheetPrinter(char printer, std::string state) : printer_(printer), state_(std::move(state))
    {
        setup_ = qvprinter::printerSetup(profileName(printer));
    }

    char printer() const { return printer_; }
    const std::string& state() const { return state_; }
    std::string profile() const { return profileName(printer_); }

    /// Runs the document sheet (or the device sheet) from `in` (empty: the
    /// printer's DEVMODE) with `script`; the DEVMODE it leaves.
    DevMode run(bool device, const DevMode& in, const std::function<void(winshim::PropertySheet&)>& script)
    {
        winshim::setStateDir(state_);
        DevMode result;
        {
            const GPrinterDataLock lock{RWWString(setup_.name)};
            std::string driverFolder;
            const std::string why = qvprinter::installPrinter(profile(), setup_, driverFolder);
            EXPECT_EQ(why, "");
            std::u16string name = setup_.name;
            HANDLE handle = nullptr;
            PRINTER_DEFAULTSW admin{nullptr, nullptr, GPrinterUI::adminAccess};
            EXPECT_TRUE(OpenPrinterW(name.data(), &handle, device ? &admin : nullptr));
            winshim::ui::reset();
            winshim::ui::setFontFamilies({{u"Arial", TRUETYPE_FONTTYPE, 0},
                                          {u"Courier New", TRUETYPE_FONTTYPE, 0},
                                          {u"Times New Roman", TRUETYPE_FONTTYPE, 0}});
            winshim::ui::onSheet(script);
            result = device ? runDevice(handle, name) : runDocument(handle, name, in);
            winshim::ui::reset();
            ClosePrinter(handle);
        }
        winshim::setStateDir("");
        return result;
    }

    /// The printer's stored data (device settings, watermark definitions).
    std::string printerData() const
    {
        // The spooler keeps printers by their names in lower case.
        std::string name(setup_.name.begin(), setup_.name.end());
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
        return readFile(state_ + "/spool/printers/" + name + "/data.txt");
    }

private:
    static DevMode runDocument(HANDLE handle, std::u16string& name, const DevMode& in)
    {
        constexpr DWORD outBuffer = 2, inPrompt = 4, inBuffer = 8;
        const LONG size = DrvDocumentProperties(nullptr, handle, name.data(), nullptr, nullptr, 0);
        DevMode start(static_cast<std::size_t>(std::max<LONG>(size, 0)), 0);
        DevMode given = in;
        DrvDocumentProperties(nullptr, handle, name.data(), reinterpret_cast<DEVMODEW*>(start.data()),
                              given.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(given.data()),
                              given.empty() ? outBuffer : inBuffer | outBuffer);
        DevMode result = start;
        if (DrvDocumentProperties(nullptr, handle, name.data(), reinterpret_cast<DEVMODEW*>(result.data()),
                                  reinterpret_cast<DEVMODEW*>(start.data()), inPrompt | inBuffer | outBuffer) != IDOK)
            result = start;
        return result;
    }

    static DevMode runDevice(HANDLE handle, std::u16string& name)
    {
        static_cast<void>(PrinterProperties(nullptr, handle));
        const LONG size = DrvDocumentProperties(nullptr, handle, name.data(), nullptr, nullptr, 0);
        DevMode result(static_cast<std::size_t>(std::max<LONG>(size, 0)), 0);
        DrvDocumentProperties(nullptr, handle, name.data(), reinterpret_cast<DEVMODEW*>(result.data()), nullptr, 2);
        return result;
    }

    char printer_;
    std::string state_;
    winshim::PrinterSetup setup_;
};

// ---- Walking a sheet ---------------------------------------------------------------------

/// The dump line of item `id` ("3011 autocheckbox ..."), without the focus
/// mark; empty when the dialog has no such item.
std::string itemState(const DialogDriver& d, int id)
{
    const std::string dump = "\n" + d.dump();
    const std::string start = "\n  " + std::to_string(id) + " ";
    const std::size_t at = dump.find(start);
    if (at == std::string::npos)
        return {};
    std::string line = dump.substr(at + 3, dump.find('\n', at + 1) - at - 3);
    if (const std::size_t focus = line.find(" focus"); focus != std::string::npos)
        line.erase(focus, 6);
    return line;
}

bool isEnabledItem(const DialogDriver& d, int id)
{
    return d.exists(id) && d.visible(id) && d.enabled(id);
}

bool perform(DialogDriver& d, const Act& act)
{
    switch (act.kind) {
    case Act::Kind::click:
        return d.click(act.id);
    case Act::Kind::select:
        return d.select(act.id, act.number);
    case Act::Kind::choose:
        return d.selectText(act.id, act.text);
    case Act::Kind::type:
        return d.type(act.id, act.text) && d.leave(act.id);
    case Act::Kind::spin:
        for (int n = 0; n < std::abs(act.number); ++n)
            if (!d.spin(act.id, act.number > 0 ? 1 : -1))
                return false;
        return true;
    case Act::Kind::scroll:
        return d.scroll(act.id, act.number, 0);
    }
    return false;
}

/// The index of page `templateId` in the sheet: the pages in the order the
/// library adds them.
int pageIndex(bool device, char printer, std::uint16_t templateId)
{
    static const std::vector<std::uint16_t> document = {3000, 6000, 2000, 4000, 1000};
    static const std::vector<std::uint16_t> postScript = {3000, 6000, 2000, 4000, 6500, 1000};
    static const std::vector<std::uint16_t> deviceSheet = {12000, 7000};
    const std::vector<std::uint16_t>& pages = device ? deviceSheet : printer == 'p' ? postScript : document;
    const auto at = std::find(pages.begin(), pages.end(), templateId);
    return at == pages.end() ? -1 : static_cast<int>(at - pages.begin());
}

std::optional<Opener> openerOf(std::uint16_t dialog, char printer)
{
    for (const Opener& o : openers())
        if (o.dialog == dialog && !(dialog == 9000 && printer == 'p') && !(dialog == 13000 && printer != 'p'))
            return o;
    return std::nullopt;
}

// ---- One control -------------------------------------------------------------------------

struct Trial {
    std::string before;  ///< the item as shown before the act
    std::string after;   ///< and after it
    std::string refused; ///< why the sheet refused an act; empty when it took them
    DevMode devMode;
};

/// Runs the sheet: `setup` on the control's page, then (with `act`) the act
/// in its page or dialog, read before and after, and OK.
Trial trial(SheetPrinter& p, const Control& c, const DevMode& in, const Act* act, bool withSetup = true)
{
    Trial t;
    const int shown = c.shown != 0 ? c.shown : c.act.id;
    const int index = pageIndex(c.device, p.printer(), c.page);
    const std::vector<Act> setup = withSetup ? c.setup : std::vector<Act>{};
    const auto inDialog = [&](DialogDriver& d) {
        // The setup acts on the dialog's own items come first.
        for (const Act& s : setup)
            if (c.dialog != 0 && t.refused.empty() && d.exists(s.id) && !perform(d, s))
                t.refused = "the setup act on item " + std::to_string(s.id) + " was refused";
        t.before = itemState(d, shown);
        if (act != nullptr) {
            if (!isEnabledItem(d, act->id))
                t.refused = "item " + std::to_string(act->id) + " is missing, hidden or disabled";
            else if (!perform(d, *act))
                t.refused = "the act on item " + std::to_string(act->id) + " was refused";
            t.after = itemState(d, shown);
        }
    };
    t.devMode = p.run(c.device, in, [&](winshim::PropertySheet& sheet) {
        if (index < 0 || !sheet.show(index)) {
            t.refused = "page " + std::to_string(c.page) + " cannot be shown";
            sheet.cancel();
            return;
        }
        DialogDriver page = sheet.page(index);
        for (const Act& s : setup)
            if (t.refused.empty() && (c.dialog == 0 || page.exists(s.id)) && !perform(page, s))
                t.refused = "the setup act on item " + std::to_string(s.id) + " was refused";
        for (const Act& v : c.view)
            if (t.refused.empty() && !perform(page, v))
                t.refused = "the act on item " + std::to_string(v.id) + " before looking was refused";
        if (c.dialog == 0) {
            inDialog(page);
        } else if (const std::optional<Opener> o = openerOf(c.dialog, p.printer()); o && t.refused.empty()) {
            winshim::ui::onModal(c.dialog, [&](DialogDriver& d) {
                inDialog(d);
                if (!d.click(IDOK))
                    t.refused = "dialog " + std::to_string(c.dialog) + " refused OK";
            });
            if (!page.click(o->button))
                t.refused = "button " + std::to_string(o->button) + " was refused";
        }
        if (!t.refused.empty() || !sheet.ok()) {
            if (t.refused.empty())
                t.refused = "a page refused OK";
            if (sheet.open())
                sheet.cancel();
        }
    });
    return t;
}

// ---- Printing ----------------------------------------------------------------------------

/// A job of four pages, each with its number, a frame and a line of text;
/// the first also with what some settings change only: a 1-bit image, a
/// pattern fill and TrueType text.
std::string jobText()
{
    const std::string jobs = std::string(DRV_SOURCE_DIR) + "/tests/fidelity/jobs/";
    return "document \"Controls\"\n"
           "font resident \"Courier\" 14\n"
           "page\ntext enc 1 at 600 600 \"Page one of four\"\nrect 600 900 3600 2400\n"
           "image pbm \"" +
           jobs + "checks.pbm\" src 0 0 8 8 dst 600 2700 1200 3300\n"
                  "brush pattern \"" +
           jobs + "diagonals.pbm\"\nrect 1800 2700 3600 3300\n"
                  "font ttf \"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\" 14\n"
                  "text enc 4 at 600 3600 \"TrueType\"\nendpage\n"
                  "font resident \"Courier\" 14\nbrush rgb 255 255 255\n"
                  "page\ntext enc 1 at 600 600 \"Page two of four\"\nellipse 600 900 3600 2400\nendpage\n"
                  "page\ntext enc 1 at 600 600 \"Page three of four\"\nrect 1200 900 2400 4800\nendpage\n"
                  "page\ntext enc 1 at 600 600 \"Page four of four\"\nrect 600 3000 4200 3600\nendpage\n"
                  "enddocument\n";
}

/// Prints the job with `devMode` on the printer's state; the printer file,
/// or "" with `error` set.
std::string print(const SheetPrinter& p, const DevMode& devMode, const std::string& folder, const std::string& name,
                  std::string& error)
{
    const std::string dm = folder + "/" + name + ".dm";
    const std::vector<std::uint8_t> file = devModeFileBytes(devMode.data(), static_cast<std::uint32_t>(devMode.size()));
    writeFile(dm, std::string(file.begin(), file.end()));
    const std::string out = folder + "/" + name + ".prn";
    std::string said;
    const int status = runProgram(QVJOB_PATH, "run --state " + p.state() + " --printer " + p.profile() +
                                                  " --devmode " + dm + " -o " + out + " " + folder + "/job.txt",
                                  said);
    if (status != 0) {
        error = "qvjob " + std::to_string(status) + ": " + said;
        return {};
    }
    return readFile(out);
}

/// The line of the PJL header that sets `variable` ("" when none).
std::string pjlLine(const std::string& job, const std::string& variable)
{
    const std::string start = "@PJL SET " + variable + "=";
    const std::size_t at = job.find(start);
    const std::size_t enter = job.find("@PJL ENTER LANGUAGE");
    if (at == std::string::npos || at > enter)
        return {};
    return job.substr(at, job.find('\n', at) - at);
}

std::string languagePart(const std::string& job)
{
    const std::size_t at = job.find("@PJL ENTER LANGUAGE");
    return at == std::string::npos ? job : job.substr(at);
}

/// Whether a rendered page of the two jobs differs.
bool pagesDiffer(char printer, const std::string& a, const std::string& b, std::string& why)
{
    const auto left = drvtest::PageInterpreter::render(languageOf(printer), a, 20);
    const auto right = drvtest::PageInterpreter::render(languageOf(printer), b, 20);
    if (!left.error.empty() || !right.error.empty()) {
        why = left.error + right.error;
        return false;
    }
    if (left.pages.size() != right.pages.size())
        return true;
    for (std::size_t i = 0; i < left.pages.size(); ++i) {
        const drvtest::GreyPage& l = left.pages[i];
        const drvtest::GreyPage& r = right.pages[i];
        if (l.width() != r.width() || l.height() != r.height())
            return true;
        for (int y = 0; y < l.height(); ++y)
            for (int x = 0; x < l.width(); ++x)
                if (l.at(x, y) != r.at(x, y))
                    return true;
    }
    return false;
}

/// One of the few jobs printed at once.
class Slot {
public:
    Slot() { slots().acquire(); }
    ~Slot() { slots().release(); }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

private:
    static std::counting_semaphore<4>& slots()
    {
        static std::counting_semaphore<4> s(4);
        return s;
    }
};

class SheetControls : public ::testing::TestWithParam<char> {
protected:
    void SetUp() override
    {
        bool mustFail = false;
        if (const std::string why = drvtest::PageInterpreter::unavailable(languageOf(GetParam()), mustFail);
            !why.empty()) {
            if (mustFail)
                FAIL() << why;
            GTEST_SKIP() << why;
        }
        writeFile(folder_.path() + "/job.txt", jobText());
    }

    /// A fresh printer in a state folder of its own.
    SheetPrinter freshPrinter(const std::string& name)
    {
        const std::string state = folder_.path() + "/" + name;
        std::filesystem::create_directories(state);
        return SheetPrinter(GetParam(), state);
    }

    drvtest::TempDir folder_{"sheetcontrols"};
};

/// The items of the page (and of the dialogs its buttons open) that are
/// visible and enabled, by page or dialog template.
std::map<std::uint16_t, std::vector<int>> enabledItems(SheetPrinter& p, bool device)
{
    std::map<std::uint16_t, std::vector<int>> found;
    const std::vector<std::uint16_t> pages =
        device ? std::vector<std::uint16_t>{12000, 7000}
               : p.printer() == 'p' ? std::vector<std::uint16_t>{3000, 6000, 2000, 4000, 6500, 1000}
                                    : std::vector<std::uint16_t>{3000, 6000, 2000, 4000, 1000};
    const auto collect = [&found](std::uint16_t templateId, const DialogDriver& d) {
        const auto items = winshim::ui::templateItems(GResourceModule::instance(), templateId);
        if (!items)
            return;
        for (const winshim::ui::TemplateItem& item : *items) {
            static const std::set<std::u16string> settings = {
                u"autocheckbox", u"autoradiobutton", u"checkbox", u"radiobutton", u"combobox", u"edit",
                u"listbox",      u"updown",          u"scrollbar", u"pushbutton",  u"defpushbutton"};
            // A list of one entry offers nothing to choose.
            const bool list = item.kind == u"combobox" || item.kind == u"listbox";
            if (item.id > 2 && settings.count(item.kind) != 0 && isEnabledItem(d, item.id) &&
                !(list && d.items(item.id).size() <= 1))
                found[templateId].push_back(item.id);
        }
    };
    p.run(device, {}, [&](winshim::PropertySheet& sheet) {
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (!sheet.show(static_cast<int>(i)))
                continue;
            DialogDriver page = sheet.page(static_cast<int>(i));
            collect(pages[i], page);
            for (const Opener& o : openers()) {
                if (o.page != pages[i] || !isEnabledItem(page, o.button) || !openerOf(o.dialog, p.printer()) ||
                    openerOf(o.dialog, p.printer())->dialog != o.dialog)
                    continue;
                winshim::ui::onModal(o.dialog, [&](DialogDriver& d) {
                    collect(o.dialog, d);
                    static_cast<void>(d.click(IDCANCEL));
                });
                static_cast<void>(page.click(o.button));
            }
        }
        sheet.cancel();
    });
    return found;
}

bool forPrinter(const Control& c, char printer)
{
    return std::string(c.printers).find(printer) != std::string::npos;
}

// Every visible, enabled item of every page and dialog is named by a table.
TEST_P(SheetControls, EveryEnabledItemIsNamed)
{
    for (const bool device : {false, true}) {
        SheetPrinter p = freshPrinter(device ? "device" : "document");
        for (const auto& [place, ids] : enabledItems(p, device))
            for (const int id : ids) {
                const bool named =
                    elsewhere().count(id) != 0 ||
                    std::any_of(openers().begin(), openers().end(), [&](const Opener& o) { return o.button == id; }) ||
                    std::any_of(controls().begin(), controls().end(), [&](const Control& c) {
                        return forPrinter(c, p.printer()) && c.act.id == id &&
                               (c.dialog == place || (c.dialog == 0 && c.page == place));
                    });
                EXPECT_TRUE(named) << "item " << id << " of " << place << " on " << p.profile()
                                   << " is enabled, and no table names it";
            }
    }
}

/// What the control's row says of the two jobs: "" when the job shows
/// the effect, else what is wrong.
std::string effectShown(const Control& c, char printer, const std::string& before, const std::string& after,
                        const std::string& stem)
{
    switch (c.effect) {
    case Effect::pjl:
        return pjlLine(after, c.what) != pjlLine(before, c.what) ? "" : "the PJL header does not change";
    case Effect::command:
        return languagePart(after) != languagePart(before) ? "" : "the job's commands do not change";
    case Effect::adds:
    case Effect::drops: {
        // In the bytes, or in the language's commands as the checker reads them.
        const auto holds = [printer](const std::string& job, const char* text) {
            return job.find(text) != std::string::npos ||
                   drvtest::checkPrintedJob(languageOf(printer), job).dump.find(text) != std::string::npos;
        };
        const bool added = c.effect == Effect::adds;
        if (holds(added ? after : before, c.what) && !holds(added ? before : after, c.what))
            return {};
        return added ? "the job does not add it" : "the job does not drop it";
    }
    case Effect::page: {
        writeFile(stem + "-a.prn", before);
        writeFile(stem + "-b.prn", after);
        std::string why;
        return pagesDiffer(printer, stem + "-a.prn", stem + "-b.prn", why) ? "" : "no printed page changes " + why;
    }
    case Effect::none:
        break;
    }
    return {};
}

// Each control keeps its change, shows it again and prints it.
TEST_P(SheetControls, EachControlKeepsShowsAndPrintsItsChange)
{
    const char printer = GetParam();
    const std::string folder = folder_.path();
    // Document controls share a printer; the device sheet's and the
    // watermark definitions' change the printer's data, so each of those
    // gets one of its own, and a copy of it as it stood for the untouched job.
    auto shared = std::make_shared<SheetPrinter>(freshPrinter("shared"));
    const DevMode blank = shared->run(false, {}, [](winshim::PropertySheet& sheet) { ASSERT_TRUE(sheet.ok()); });
    ASSERT_FALSE(blank.empty());
    std::shared_future<std::string> blankJob = std::async(std::launch::async, [shared, blank, folder] {
        const Slot slot;
        std::string error;
        const std::string job = uisheet::print(*shared, blank, folder, "untouched", error);
        return error.empty() ? job : "";
    });
    struct Verdict {
        const Control* control;
        std::future<std::string> problem;
    };
    std::vector<Verdict> verdicts;
    int n = 0;
    for (const Control& c : controls()) {
        if (!forPrinter(c, printer))
            continue;
        SCOPED_TRACE("control " + std::to_string(c.act.id) + " on " + std::string(profileName(printer)));
        const std::string name = "c" + std::to_string(n++);
        const bool printerKept = c.device || c.dialog == 5000;
        auto p = printerKept ? std::make_shared<SheetPrinter>(freshPrinter(name)) : shared;
        const Trial base = trial(*p, c, {}, nullptr);
        ASSERT_EQ(base.refused, "") << "setting up";
        const std::string dataBefore = p->printerData();
        auto untouched = p;
        if (printerKept) {
            untouched = std::make_shared<SheetPrinter>(freshPrinter(name + "-before"));
            std::filesystem::copy(p->state(), untouched->state(),
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
        }
        // The device sheet's setup is the printer's already: its baseline stored it.
        const Trial changed = trial(*p, c, {}, &c.act, !c.device);
        ASSERT_EQ(changed.refused, "");
        EXPECT_NE(changed.after, changed.before) << "the item did not change";

        // Kept: the DEVMODE the document sheet leaves, or the printer's data
        // (the device sheet's settings, the watermark definitions).
        if (!printerKept)
            EXPECT_NE(changed.devMode, base.devMode) << "the DEVMODE is an untouched sheet's";
        else
            EXPECT_TRUE(changed.devMode != base.devMode || p->printerData() != dataBefore)
                << "neither the DEVMODE nor the printer's data changed";

        // Shown again: the sheet opened from what was left.
        const Trial again = trial(*p, c, c.device ? DevMode{} : changed.devMode, nullptr, false);
        EXPECT_EQ(again.before, changed.after) << "the sheet opened again does not show the change";

        if (c.effect == Effect::none)
            continue;
        const bool untouchedJob = !printerKept && base.devMode == blank;
        verdicts.push_back({&c, std::async(std::launch::async, [=, &c] {
                                std::string error;
                                std::string before;
                                if (untouchedJob) {
                                    before = blankJob.get();
                                } else {
                                    const Slot slot;
                                    before = uisheet::print(*untouched, base.devMode, folder, name + "-before", error);
                                }
                                const Slot slot;
                                const std::string after =
                                    uisheet::print(*p, changed.devMode, folder, name + "-after", error);
                                if (!error.empty() || before.empty())
                                    return "the job did not print: " + error;
                                return effectShown(c, printer, before, after, folder + "/" + name);
                            })});
    }
    for (Verdict& v : verdicts)
        EXPECT_EQ(v.problem.get(), "") << "control " << v.control->act.id << " on " << profileName(printer) << ": "
                                       << v.control->what;
}

INSTANTIATE_TEST_SUITE_P(Printers, SheetControls, ::testing::Values('x', 'c', 'p'),
                         [](const ::testing::TestParamInfo<char>& info) {
                             switch (info.param) {
                             case 'x':
                                 return std::string("MonoPclXl");
                             case 'c':
                                 return std::string("ColourPcl5e");
                             default:
                                 return std::string("PostScript");
                             }
                         });

} // namespace
} // namespace uisheet
