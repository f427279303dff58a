/*
 * Builds the printer and job descriptions the paper tests start from, and the host and fixture
 * that run a settings session over them. open() makes a UiTestHost and a PaperHost, points the
 * context's host and printer at the PaperHost, and builds the session on that context last. From
 * then on, custom-size changes asked of the host pass through PaperHost, which logs them in forms
 * and, unless it refuses, leaves the work to GDriverInstance. value(), text() and savedSizes()
 * read through the current session, so they need an open() first.
 */
#include "PaperPageSupport.h"

#include "GPaperSize.h"
#include "GResourceModule.h"

#include "GAttributeComposite.h"
#include "GdiSupport.h"

#include "winshim/control.h"
#include "winshim/snapshot.h"
#include "winshim/uicontrol.h"
#include "winshim/user.h"

#include <algorithm>
#include <cstdlib>

// The resource library the page tests load by name; referring to it keeps
// the link.
extern "C" const char winshim_resource_source[];

namespace papertest {

namespace {

// Width and height are in hundredths of an inch: Ledger's 1100 by 1700 is 11 x 17 in.
drvtest::PaperDescription largePaper(const char* name, std::int16_t code, std::int32_t width, std::int32_t height)
{
    drvtest::PaperDescription p;
    p.name = name;
    p.driverCode = code;
    p.width = width;
    p.height = height;
    return p;
}

} // namespace

drvtest::PrinterDescription paperPrinter()
{
    drvtest::PrinterDescription d = drvtest::PrinterFixture::monochromePclXl();
    d.papers.push_back(largePaper("Ledger", 21, 1100, 1700));
    d.papers.push_back(largePaper("Large 22", 22, 1169, 1654));
    d.papers.push_back(largePaper("A3", 24, 1169, 1654));
    d.papers.push_back(largePaper("Large 39", 39, 1200, 1800));
    d.papers.push_back(largePaper("8K", 44, 1063, 1535));
    return d;
}

// Starts from neutral layout values and lays the caller's pairs over them in order, so the last
// pair for a repeated key wins.
drvtest::JobSettingsDescription paperJob(std::vector<std::pair<std::uint32_t, std::int16_t>> values)
{
    drvtest::JobSettingsDescription j;
    j.resolution = 600;
    j.firstMediaType = "Plain";
    j.laterMediaType = "Plain";
    j.jobValues = {{266, 1}, {269, 100}, {270, 0}, {272, 1}, {279, 0}, {280, 1}, {285, 0}, {293, 0}};
    for (const auto& [key, v] : values) {
        // These two are fields of the description, not entries of jobValues, so they must not
        // reach the search below.
        if (key == 260 || key == 265) {
            (key == 260 ? j.paperSizeCode : j.orientation) = v;
            continue;
        }
        bool replaced = false;
        for (auto& entry : j.jobValues)
            if (entry.first == key) {
                entry.second = v;
                replaced = true;
            }
        // A key without a default, such as 271 or 915, is added instead of being dropped.
        if (!replaced)
            j.jobValues.emplace_back(key, v);
    }
    return j;
}

// Reports the printer's papers first and then the saved custom sizes, under one running number
// that starts at 1. An answer other than 1 stops the listing, and the return value is the number
// of the last entry reported.
std::int32_t PaperHost::enumerateSupportedForms(void* callback, void* user, void* limits, void* settings)
{
    auto report = reinterpret_cast<GPaperSizeBinding::PaperCallback>(callback);
    // The pointer argument carries a plain number here; it is kept as one for the tests to compare
    // and is not dereferenced.
    lastLimits = reinterpret_cast<std::intptr_t>(limits);
    std::int32_t n = 0;
    for (const drvtest::PaperDescription& p : printer_.papers) {
        ++n;
        const std::u16string name(p.name.begin(), p.name.end());
        if (report(n, p.driverCode, name, user) != 1)
            return n;
    }
    auto* root = static_cast<GAttributeComposite*>(settings);
    // The custom sizes come from the caller's settings, not from printer_, so sizes added or
    // deleted during a test show up. Null settings or a missing list leaves just the printer's
    // papers.
    GObject* list = root != nullptr ? root->findByKey(276) : nullptr;
    for (int i = 0; list != nullptr && i < list->entries(); ++i)
        if (const auto* size = dynamic_cast<const GCustomMediaSize*>(
                static_cast<GAttributeComposite*>(list)->at(static_cast<std::uint32_t>(i)))) {
            ++n;
            const std::string text = size->name().data();
            if (report(n, size->id(), std::u16string(text.begin(), text.end()), user) != 1)
                return n;
        }
    return n;
}

std::int32_t PaperHost::addCustomPaperSize(GCustomMediaSize* size, GObject* list, std::uint32_t reserved)
{
    // Each refusal uses up one count and returns 0 before the base is reached, so the list stays
    // as it was.
    if (refuseAdds > 0) {
        --refuseAdds;
        forms.push_back(std::string("refused ") + size->name().data());
        return 0;
    }
    forms.push_back(std::string("add ") + size->name().data());
    return GDriverInstance::addCustomPaperSize(size, list, reserved);
}

std::int32_t PaperHost::removeCustomPaperSize(GCustomMediaSize* size, GObject* list, std::uint32_t reserved)
{
    forms.push_back(std::string("delete ") + size->name().data());
    // Name and id are taken before the base call, so size is not read again once it has been
    // removed.
    const std::int16_t removed = size->id();
    const std::int32_t answer = GDriverInstance::removeCustomPaperSize(size, list, reserved);
    // Closes the gap the deletion leaves: with 16386 removed, 16387 becomes 16386, while 16385
    // keeps its id. A failed deletion renumbers nothing.
    for (int i = 0; renumberOnDelete && answer != 0 && list != nullptr && i < list->entries(); ++i)
        if (auto* entry = dynamic_cast<GCustomMediaSize*>(static_cast<GAttributeComposite*>(list)->at(
                static_cast<std::uint32_t>(i))))
            if (entry->id() > removed)
                entry->setId(static_cast<std::int16_t>(entry->id() - 1));
    return answer;
}

std::int32_t PaperHost::replaceCustomPaperSize(GCustomMediaSize* old, GCustomMediaSize* size, GObject* list)
{
    // The base's delete and add are this host's one change.
    const std::string change = std::string("rename ") + old->name().data() + " to " + size->name().data();
    std::vector<std::string> before;
    // forms is emptied for the base call, so that only entries made by this replacement are
    // searched for a refusal. The earlier journal waits in before.
    before.swap(forms);
    const std::int32_t answer = GDriverInstance::replaceCustomPaperSize(old, size, list);
    const bool refused = std::find_if(forms.begin(), forms.end(), [](const std::string& f) {
                             return f.rfind("refused ", 0) == 0;
                         }) != forms.end();
    // Restores the earlier journal and drops the separate delete and add entries; the single
    // rename line then takes their place.
    forms.swap(before);
    forms.push_back(refused ? std::string("refused ") + change : change);
    return answer;
}

void PaperTest::SetUp()
{
    winshim::setStateDir(state_.path());
    // The default locale for the tests is a decimal point and inches; a test wanting another calls
    // setLocale itself.
    setLocale(".", "1");
    winshim::ui::reset();
    (void)winshim_resource_source[0];
    resources = GResourceModule::load(u"drvuires.dll");
    ASSERT_TRUE(resources);
}

void PaperTest::TearDown()
{
    winshim::ui::reset();
    // The session goes first because it was built on the host's context, and that context points
    // at paper.
    session.reset();
    host.reset();
    paper.reset();
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so the module is released only
    // if it was loaded.
    if (resources)
        GResourceModule::release();
    winshim::setStateDir("");
}

void PaperTest::setLocale(const char* decimal, const char* measure)
{
    WriteProfileStringA("intl", "sDecimal", decimal);
    WriteProfileStringA("intl", "iMeasure", measure);
}

GSettingsSession& PaperTest::open(const drvtest::PrinterDescription& printer, const drvtest::JobSettingsDescription& job)
{
    // Tests call open() repeatedly in loops, so the previous session is closed before the objects
    // under it, in the same order as in TearDown.
    session.reset();
    host.reset();
    paper.reset();
    host = std::make_unique<drvtest::UiTestHost>(printer, job);
    paper = std::make_unique<PaperHost>(printer, job);
    EXPECT_TRUE(drvtest::PrinterFixture::install(printer, *paper));
    // Both pointers must be redirected before the session is created, or it would start on a
    // context that still names the UiTestHost's own host and printer.
    host->context().host = paper.get();
    host->context().printer = paper->printer();
    session = std::make_unique<GSettingsSession>(host->context());
    return *session;
}

std::int16_t PaperTest::value(std::uint32_t key)
{
    // An unlikely start value, so that a read that stores nothing shows up in the comparison
    // instead of passing for 0.
    std::int16_t v = -999;
    session->settingsAccessor().getValue(key, v);
    return v;
}

std::string PaperTest::text(std::uint32_t key)
{
    RWCString s("<absent>");
    session->settingsAccessor().getString(key, s);
    return s.data();
}

std::vector<std::string> PaperTest::savedSizes()
{
    std::vector<std::string> out;
    GCustomPaperSizeBinding sizes(*session);
    GAttributeComposite* list = sizes.customSizeList();
    // Entries of another type are skipped. A line reads like "Index card 16385 0 300 500", where
    // unit 0 means hundredths of an inch.
    for (int i = 0; list != nullptr && i < list->entries(); ++i)
        if (const auto* s = dynamic_cast<const GCustomMediaSize*>(list->at(static_cast<std::uint32_t>(i))))
            out.push_back(std::string(s->name().data()) + " " + std::to_string(s->id()) + " " +
                          std::to_string(s->unit()) + " " + std::to_string(s->size().width) + " " +
                          std::to_string(s->size().height));
    return out;
}

::testing::AssertionResult matchesPaperGolden(const winshim::gdi::Surface& picture, const std::string& name)
{
    const char* update = std::getenv("UPDATE_GOLDEN");
    // Only the exact value 1 rewrites the picture; an unset variable or any other text compares.
    return winshimtest::compareWithGolden(picture, UILIB_GOLDEN_DIR, UILIB_GOLDEN_OUTPUT, name,
                                          update != nullptr && std::string(update) == "1"
                                              ? winshimtest::UpdateGolden::Yes
                                              : winshimtest::UpdateGolden::No);
}

} // namespace papertest
