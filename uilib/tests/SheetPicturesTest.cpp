// The property sheets as a person sees them: every sub-dialog the pages of
// both sheets open on each fixture printer against its golden picture, and
// no item of a page or sub-dialog over another or past its edge. (The sheet
// tool's tests hold the pages' own pictures, taken through the printer
// interface module.)

#include "GAttributeComposite.h"
#include "GDialogPage.h"
#include "GValueAttribute.h"
#include "PageTestSupport.h"
#include "PaperPageSupport.h"
#include "UiEntryPoints.h"
#include "UiTestHost.h"

#include "winshim/dialogdriver.h"
#include "winshim/propsheet.h"
#include "winshim/snapshot.h"
#include "winshim/uicontrol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using drvtest::PrinterDescription;
using drvtest::PrinterFixture;

constexpr std::uint32_t documentPages = 3;
constexpr std::uint32_t devicePages = 4;

/// What a document sheet starts from on a shipped printer, as the sheet
/// tool's printers have it: a duplex unit on the PCL printers, every layout
/// setting the sheet writes, and watermark definitions to choose from.
PrinterDescription sheetPrinter(PrinterDescription d, bool duplexUnit)
{
    d.resourceLibrary = "drvuires.dll";
    if (duplexUnit) {
        d.optionValue204 = 1;
        d.duplexUnit = 1;
        d.duplexMaximum = 2;
    }
    d.documentDefaults = {{265, 0}, {253, 0}, {269, 100}, {279, 0}, {280, 0}, {289, 0}};
    d.documentDefaultGroups = {{329, {{266, 1}, {267, 0}, {268, 0}}}};
    d.deviceDefaults.emplace_back(308, 1);
    d.watermarks = {{"Draft", "DRAFT"}, {"Confidential", "CONFIDENTIAL"}};
    return d;
}

drvtest::JobSettingsDescription sheetJob(const PrinterDescription& d)
{
    drvtest::JobSettingsDescription job;
    job.resolution = static_cast<std::int16_t>(d.resolutions.empty() ? 300 : d.resolutions.front());
    return job;
}

GAttributeComposite* child(GAttributeComposite& parent, std::uint32_t key)
{
    return dynamic_cast<GAttributeComposite*>(parent.findByKey(key));
}

/// UI_INITIALIZE over a fixture printer with the real resource library;
/// UI_DESTROY at the end.
class Sheet {
public:
    Sheet(const PrinterDescription& printer, std::uint32_t pageKinds,
          const std::function<void(GAttributeComposite&)>& prepare = {})
        : host_(printer, sheetJob(printer))
    {
        UI_CONTEXT& c = host_.context();
        // The printer's watermark definitions with no selection, as the
        // sheet tool's printers have them.
        delete c.settings->removeByKey(366);
        c.settings->append(PrinterFixture::buildWatermarkGroup(printer));
        if (GAttributeComposite* job = child(*c.settings, 364); job != nullptr && child(*job, 379) == nullptr) {
            auto* selection = new GAttributeComposite(379);
            selection->append(new GValueAttribute(0, 382));
            selection->append(new GValueAttribute(0, 381));
            job->append(selection);
        }
        if (prepare)
            prepare(*c.settings);
        c.pageKinds = pageKinds;
        const std::int16_t count = UI_INITIALIZE(&c, 0);
        pages_ = std::make_unique<uitest::PageArray>(c, count);
        UI_INITIALIZE(&c, 0);
    }
    ~Sheet()
    {
        UI_DESTROY(&host_.context());
        host_.context().pages = nullptr;
    }

    std::uint16_t templateOf(int index) const
    {
        const GPropertyPage* page = pages_->records[static_cast<std::size_t>(index)].pageObject;
        return page != nullptr ? page->templateId() : 0;
    }
    GAttributeComposite& settings() { return *host_.context().settings; }

    /// The sheet with every page, running `script`.
    void run(std::function<void(winshim::PropertySheet&)> script)
    {
        winshim::ui::onSheet(std::move(script));
        DWORD result = 0;
        static_cast<void>(CommonPropertySheetUIW(nullptr, &addAll, reinterpret_cast<LPARAM>(&host_.context()), &result));
    }

private:
    static LONG addAll(PROPSHEETUI_INFO* info, LPARAM)
    {
        auto* context = reinterpret_cast<UI_CONTEXT*>(info->lParamInit);
        if (info->Reason == PROPSHEETUI_REASON_INIT)
            for (std::int16_t i = 0; i < context->pageCount; ++i)
                info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                                      reinterpret_cast<LPARAM>(&context->pages[i]), 0);
        return 1;
    }

    drvtest::UiTestHost host_;
    std::unique_ptr<uitest::PageArray> pages_;
};

struct Printer {
    const char* name;
    PrinterDescription (*description)();
    bool duplexUnit;

    PrinterDescription sheet() const { return sheetPrinter(description(), duplexUnit); }
};

const Printer kPrinters[] = {
    {"mono-pclxl", &PrinterFixture::monochromePclXl, true},
    {"colour-pcl5e", &PrinterFixture::colourPcl5e, true},
    {"postscript", &PrinterFixture::postScript, false},
};

bool overlap(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

/// Every shown item within the dialog and clear of every other, a group
/// box holding its items whole.
void expectTidyLayout(HWND dialog, const std::string& name)
{
    RECT client{};
    GetClientRect(dialog, &client);
    const std::vector<winshim::ui::PlacedItem> items = winshim::ui::placedItems(dialog);
    EXPECT_FALSE(items.empty()) << name;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const winshim::ui::PlacedItem& a = items[i];
        EXPECT_TRUE(inside(a.rect, client)) << name << ": item " << a.id << " runs past the page";
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            const winshim::ui::PlacedItem& b = items[j];
            if (!overlap(a.rect, b.rect))
                continue;
            const bool held = (a.kind == "groupbox" && inside(b.rect, a.rect)) ||
                              (b.kind == "groupbox" && inside(a.rect, b.rect));
            EXPECT_TRUE(held) << name << ": items " << a.id << " and " << b.id << " overlap";
        }
    }
}

void expectPicture(HWND dialog, const std::string& name)
{
    SCOPED_TRACE(name);
    const auto picture = winshim::ui::snapshot(dialog);
    ASSERT_TRUE(picture.has_value()) << name;
    EXPECT_TRUE(papertest::matchesPaperGolden(*picture, name));
    expectTidyLayout(dialog, name);
}

/// The sub-dialogs and the items that open them.
struct Opener {
    std::uint16_t within;
    INT item;
    std::uint16_t opens;
};

const Opener kOpeners[] = {
    {3000, 3029, 3500}, {3000, 3034, 9000}, {2000, 2016, 8000}, {4000, 4019, 11000}, {6000, 6013, 5000},
    {6500, 6530, 6700}, {7000, 7049, 7500}, {7500, 7048, 7100}, {7100, 7110, 7200},
};

/// Opens each sub-dialog the dialog can open, pictures it and what it opens
/// in turn, and lets it close by Cancel.
void pictureSubDialogs(winshim::DialogDriver& d, std::uint16_t templateId, const std::string& printer, bool postScript,
                       std::vector<std::uint16_t>& seen)
{
    for (const Opener& o : kOpeners) {
        if (o.within != templateId || !d.exists(o.item) || !d.visible(o.item) || !d.enabled(o.item))
            continue;
        const std::uint16_t opens = o.opens == 9000 && postScript ? 13000 : o.opens;
        winshim::ui::onModal(opens, [&, opens](winshim::DialogDriver& sub) {
            seen.push_back(opens);
            expectPicture(sub.window(), "sheet_" + printer + "_" + std::to_string(opens));
            pictureSubDialogs(sub, opens, printer, postScript, seen);
        });
        EXPECT_TRUE(d.click(o.item)) << o.item;
    }
}

class SheetPicturesTest : public ::testing::Test {
protected:
    void SetUp() override { winshim::ui::reset(); }
    void TearDown() override { winshim::ui::reset(); }
};

TEST_F(SheetPicturesTest, EverySubDialogOfBothSheetsOnEachPrinterAndEveryPageLaidOutClear)
{
    for (const Printer& printer : kPrinters) {
        for (const std::uint32_t kinds : {documentPages, devicePages}) {
            SCOPED_TRACE(std::string(printer.name) + (kinds == devicePages ? " device" : " document"));
            winshim::ui::reset();
            const bool postScript = std::string(printer.name) == "postscript";
            Sheet sheet(printer.sheet(), kinds);
            std::vector<std::uint16_t> seen;
            sheet.run([&](winshim::PropertySheet& s) {
                for (int i = 0; i < s.pageCount(); ++i) {
                    ASSERT_TRUE(s.show(i));
                    winshim::DialogDriver d = s.page(i);
                    const std::uint16_t id = sheet.templateOf(i);
                    expectTidyLayout(d.window(), "page " + std::to_string(id));
                    pictureSubDialogs(d, id, printer.name, postScript, seen);
                }
                s.cancel();
            });
            // Each printer opens at least its quality details, custom paper
            // and watermark dialogs, or its device options.
            const std::vector<std::uint16_t> least =
                kinds == devicePages
                    ? std::vector<std::uint16_t>{7500}
                    : std::vector<std::uint16_t>{static_cast<std::uint16_t>(postScript ? 13000 : 9000), 8000, 5000};
            for (const std::uint16_t want : least)
                EXPECT_NE(std::find(seen.begin(), seen.end(), want), seen.end()) << "sub-dialog " << want;
            EXPECT_TRUE(winshim::ui::incidents().empty()) << winshim::ui::incidents().front();
        }
    }
}

} // namespace
