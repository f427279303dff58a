// Spooler forms as paper sizes: codes, limits, tolerance, assignments and
// the forms the driver installs.
#include "DevModeFixture.h"

#include "GCustomMediaSize.h"
#include "GFormToTrayDatabase.h"
#include "GMedia.h"
#include "GObjectIterator.h"
#include "GPaperSizeCode.h"
#include "GPrinterDataStore.h"
#include "GResourceMapping.h"
#include "GResourceMappingList.h"

#include "winshim/spooler.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace drvuitest {
namespace {

// The key a custom size of a settings list carries.
constexpr std::uint32_t sizeKey = GCustomMediaSize::listEntryKey;

class SpoolerForms : public DevModeTest {};

// 8.5 x 11 inches in thousandths of a millimetre.
constexpr LONG letterWidth = 215900;
constexpr LONG letterHeight = 279400;

TEST_F(SpoolerForms, UserFormsHaveCodesFrom0x4000AndTheCodeSpaceEndsAt1000Forms)
{
    const std::size_t n = addUserForm(handle_, u"Half sheet", 139700, 215900);
    ASSERT_GT(n, 1u);
    std::int16_t driver = 0;
    EXPECT_EQ(ui_->driverPaperCode(static_cast<std::uint16_t>(n), driver), 1);
    EXPECT_EQ(driver, 0x3FFF + static_cast<std::int16_t>(n));
    EXPECT_EQ(ui_->driverPaperCode(9, driver), 1);
    EXPECT_EQ(driver, 23) << "a built-in form goes through the mapping";
    EXPECT_EQ(ui_->driverPaperCode(0, driver), 0);
    EXPECT_EQ(ui_->driverPaperCode(static_cast<std::uint16_t>(n + 1), driver), 0);

    std::uint16_t system = 0;
    EXPECT_EQ(ui_->systemPaperCode(0x4005, system), 1);
    EXPECT_EQ(system, 6);
    EXPECT_EQ(ui_->systemPaperCode(GPaperSizeCode::lastCustom, system), 1);
    EXPECT_EQ(system, 1000);
    // Form 1001 would be the maximum custom-size medium.
    system = 0;
    EXPECT_EQ(ui_->systemPaperCode(GPaperSizeCode::maximumCustom, system), 0);
    EXPECT_EQ(ui_->systemPaperCode(GPaperSizeCode::minimumCustom, system), 0);
    EXPECT_EQ(system, 0);
    EXPECT_EQ(ui_->systemPaperCode(23, system), 1);
    EXPECT_EQ(system, 9);

    EXPECT_EQ(ui_->isPaperAvailable(0, 600, 1, 0), 0);
    EXPECT_EQ(ui_->isPaperAvailable(0, 600, 1, 1), 1);
    EXPECT_EQ(ui_->isPaperAvailable(0, 600, 1, static_cast<std::uint16_t>(n + 1)), 0);
    EXPECT_EQ(ui_->isPaperAvailable(0, 600, 1, 1001), 0);
}

TEST_F(SpoolerForms, TheLimitTestComparesTheFormWithTheLimitMediaOfItsAngle)
{
    // The limits are 3 x 5 to 8.5 x 14 inches; the media list holds them
    // turned at 90 degrees, and the form is turned with them.
    const GPrinterUI::SpoolerForm wide{FORM_USER, u"Wide", 355600, 215900};
    const GPrinterUI::SpoolerForm tall{FORM_USER, u"Tall", 215900, 355600};
    const GPrinterUI::SpoolerForm tiny{FORM_USER, u"Tiny", 50000, 50000};
    EXPECT_EQ(ui_->formFitsLimits(tall, 600, 600, 0, 1), 1);
    EXPECT_EQ(ui_->formFitsLimits(wide, 600, 600, 0, 1), 0);
    EXPECT_EQ(ui_->formFitsLimits(wide, 600, 600, 90, 1), 0);
    EXPECT_EQ(ui_->formFitsLimits(tall, 600, 600, 90, 1), 1);
    // The limit media are those of the x resolution; their heights convert
    // with the y resolution.
    EXPECT_EQ(ui_->formFitsLimits(tall, 300, 600, 0, 1), 0);
    EXPECT_EQ(ui_->formFitsLimits(tall, 600, 300, 0, 1), 1);
    EXPECT_EQ(ui_->formFitsLimits(tiny, 300, 300, 0, 1), 0);
    EXPECT_EQ(ui_->formFitsLimits(tiny, 300, 300, 0, 0), 1);

    // Half turns, a resolution the list lacks and none at all test the
    // same limits.
    const GPrinterUI::SpoolerForm huge{FORM_USER, u"Huge", 400000, 400000};
    const struct {
        std::uint16_t x, y;
        std::int32_t angle;
    } elsewhere[] = {{600, 600, 180}, {600, 600, 270}, {1200, 1200, 0}, {1200, 1200, 90}, {0, 0, 0}, {0, 0, 270}};
    for (const auto& at : elsewhere) {
        const std::string where = std::to_string(at.x) + " dpi at " + std::to_string(at.angle);
        EXPECT_EQ(ui_->formFitsLimits(huge, at.x, at.y, at.angle, 1), 0) << where;
        EXPECT_EQ(ui_->formFitsLimits(tiny, at.x, at.y, at.angle, 1), 0) << where;
        EXPECT_EQ(ui_->formFitsLimits(tall, at.x, at.y, at.angle, 1), 1) << where;
    }
    EXPECT_EQ(ui_->formFitsLimits(wide, 600, 600, 180, 1), 0);
}

TEST_F(SpoolerForms, AFormMatchesADriverMediumWithin100Micrometres)
{
    const std::size_t near = addUserForm(handle_, u"Near letter", letterWidth + 50, letterHeight + 50);
    const std::size_t off = addUserForm(handle_, u"Off letter", letterWidth + 200, letterHeight + 200);
    ASSERT_GT(near, 0u);
    ASSERT_GT(off, 0u);
    std::unique_ptr<GMedia> a(ui_->mediumForFormIndex(static_cast<std::int32_t>(near), 0, 600, 600));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->sizeCode(), 1) << "the driver's Letter";
    std::unique_ptr<GMedia> b(ui_->mediumForFormIndex(static_cast<std::int32_t>(off), 0, 600, 600));
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->sizeCode(), 1) << "a custom medium made from the form";
    EXPECT_EQ(ui_->mediumForFormIndex(0, 0, 600, 600), nullptr);
    EXPECT_EQ(ui_->mediumForFormIndex(static_cast<std::int32_t>(off + 1), 0, 600, 600), nullptr);
}

struct Reported {
    std::vector<std::int16_t> codes;
    std::vector<std::u16string> names;
};

std::int32_t collect(std::int32_t, std::int16_t code, const std::u16string& name, void* user)
{
    auto* r = static_cast<Reported*>(user);
    r->codes.push_back(code);
    r->names.push_back(name);
    return 1;
}

TEST_F(SpoolerForms, AssignmentsLimitTheSupportedFormsToTheAssignedOnes)
{
    const std::size_t first = addUserForm(handle_, u"First user", 100000, 150000);
    const std::size_t second = addUserForm(handle_, u"Second user", 110000, 160000);
    ASSERT_EQ(second, first + 1);
    auto s = settings();
    auto* db = dynamic_cast<GFormToTrayDatabase*>(s->findByKey(510));
    ASSERT_NE(db, nullptr);
    Reported all;
    const std::int32_t count =
        ui_->enumerateSupportedForms(reinterpret_cast<void*>(&collect), &all, reinterpret_cast<void*>(1), s.get());
    EXPECT_EQ(count, static_cast<std::int32_t>(all.codes.size()));
    EXPECT_EQ(all.codes.size(), 5u) << "Letter, Legal and A4 mapped, and the two user forms";

    db->assign(1, static_cast<std::int16_t>(0x3FFF + second), 11101);
    Reported assigned;
    EXPECT_EQ(ui_->enumerateSupportedForms(reinterpret_cast<void*>(&collect), &assigned, reinterpret_cast<void*>(1),
                                           s.get()),
              1);
    ASSERT_EQ(assigned.names.size(), 1u);
    EXPECT_EQ(assigned.names[0], u"Second user");

    Reported every;
    ui_->enumerateForms(reinterpret_cast<void*>(&collect), &every, s.get());
    EXPECT_EQ(every.codes.size(), 5u);
}

// The form list is shared while the spooler answers the same forms, and
// read anew when one is added, changed or removed.
TEST_F(SpoolerForms, TheKeptFormListFollowsTheSpooler)
{
    const GPrinterUI::SpoolerFormList first = ui_->keptSpoolerForms();
    ASSERT_FALSE(first->empty());
    const std::size_t count = first->size();
    EXPECT_EQ(ui_->keptSpoolerForms(), first);
    const std::size_t added = addUserForm(handle_, u"Kept list", 100000, 150000);
    const GPrinterUI::SpoolerFormList second = ui_->keptSpoolerForms();
    ASSERT_EQ(second->size(), first->size() + 1);
    EXPECT_EQ((*second)[added - 1].name, u"Kept list");
    EXPECT_EQ(first->size(), count) << "a list held stays as it was";
    FORM_INFO_1W wider{FORM_USER, const_cast<LPWSTR>(u"Kept list"), {120000, 150000}, {0, 0, 120000, 150000}};
    ASSERT_TRUE(SetFormW(handle_, const_cast<LPWSTR>(u"Kept list"), 1, reinterpret_cast<LPBYTE>(&wider)));
    const GPrinterUI::SpoolerFormList third = ui_->keptSpoolerForms();
    ASSERT_NE(third, second);
    EXPECT_EQ((*third)[added - 1].width, 120000);
    ASSERT_TRUE(DeleteFormW(handle_, const_cast<LPWSTR>(u"Kept list")));
    EXPECT_EQ(ui_->keptSpoolerForms()->size(), first->size());
    EXPECT_EQ(ui_->spoolerForms().size(), first->size());
}

// One request reads the form list once: another caller's change shows in
// the next request, the object's own change at once.
TEST_F(SpoolerForms, ARequestReadsTheFormListOnceAndAgainAfterItsOwnChange)
{
    const std::size_t count = ui_->keptSpoolerForms()->size();
    {
        const GPrinterUI::FormListHold request(*ui_);
        const GPrinterUI::SpoolerFormList held = ui_->keptSpoolerForms();
        ASSERT_EQ(held->size(), count);
        ASSERT_GT(addUserForm(handle_, u"Elsewhere", 100000, 150000), 0u);
        EXPECT_EQ(ui_->keptSpoolerForms(), held);
        const GCustomMediaSize own(0, "Own form", GCustomMediaSize::micrometre, 120000, 170000, sizeKey);
        ASSERT_EQ(ui_->addOrUpdateForm(handle_, own, FORM_USER, 1), 1);
        const GPrinterUI::SpoolerFormList after = ui_->keptSpoolerForms();
        ASSERT_EQ(after->size(), count + 2);
        EXPECT_EQ(after->back().name, u"Own form");
        EXPECT_EQ(ui_->keptSpoolerForms(), after);
    }
    ASSERT_TRUE(DeleteFormW(handle_, const_cast<LPWSTR>(u"Elsewhere")));
    EXPECT_EQ(ui_->keptSpoolerForms()->size(), count + 1);
}

// The device group a paper lookup reads is kept while its stored bytes stay
// the same, and read again when they change.
TEST_F(SpoolerForms, TheKeptDeviceGroupFollowsItsStoredBytes)
{
    const std::size_t first = addUserForm(handle_, u"First user", 100000, 150000);
    const std::size_t second = addUserForm(handle_, u"Second user", 110000, 160000);
    auto s = settings();
    GObject* device = s->findByKey(365);
    ASSERT_NE(device, nullptr);
    auto* db = dynamic_cast<GFormToTrayDatabase*>(device->findByKey(510));
    ASSERT_NE(db, nullptr);
    db->assign(1, static_cast<std::int16_t>(0x3FFF + second), 11101);
    ASSERT_EQ(ui_->storeObject(device), 1);
    const std::vector<GPrinterUI::SpoolerForm> forms = ui_->spoolerForms();
    const auto usable = [&](std::size_t form) { return ui_->isFormUsable(forms, form - 1, 600, 600, 0, 0); };
    EXPECT_EQ(usable(first), 0);
    EXPECT_EQ(usable(second), 1);
    const auto kept = ui_->storedGroup(365);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(ui_->storedGroup(365), kept) << "the same bytes are not restored again";
    std::int16_t code = 0;
    auto dm = std::make_unique<GNT40DevMode>(ui_.get(), nullptr);
    EXPECT_EQ(dm->findForm(u"first user", code, 600, 600, 0, 0), 0);

    db->clear();
    ASSERT_EQ(ui_->storeObject(device), 1);
    EXPECT_NE(ui_->storedGroup(365), kept);
    EXPECT_EQ(usable(first), 1);
    EXPECT_EQ(dm->findForm(u"first user", code, 600, 600, 0, 0), 1);
    EXPECT_EQ(code, static_cast<std::int16_t>(first));

    // Removed from the printer's data: no group, no assignments.
    const std::u16string name = GPrinterDataStore::numberName(365).str();
    ASSERT_EQ(SetPrinterDataW(handle_, const_cast<LPWSTR>(name.c_str()), REG_BINARY, nullptr, 0), 0u);
    EXPECT_EQ(ui_->storedGroup(365), nullptr);
    EXPECT_EQ(usable(first), 1);
}

TEST_F(SpoolerForms, CustomSizesBecomeUserFormsAndTheListFollowsTheSpooler)
{
    auto s = settings();
    GObject* list = s->findByKey(276);
    ASSERT_NE(list, nullptr);
    list->clear();
    auto* size = new GCustomMediaSize(16385, RWCString("Poster"), GCustomMediaSize::micrometre, 150000, 200000, sizeKey);
    ASSERT_EQ(ui_->addCustomPaperSize(size, list, 0), 1);
    const std::int16_t id = size->id();
    EXPECT_GE(id, 0x4000);
    // Adding it again under the same name replaces the entry.
    auto* again = new GCustomMediaSize(16385, RWCString("Poster"), GCustomMediaSize::micrometre, 160000, 210000, sizeKey);
    ASSERT_EQ(ui_->addCustomPaperSize(again, list, 0), 1);
    EXPECT_EQ(again->id(), id);
    std::size_t entries = 0;
    std::unique_ptr<GObjectIterator> it(list->newIterator());
    while ((*it)())
        ++entries;
    EXPECT_EQ(entries, 1u);

    GCustomMediaSize missing(0, RWCString("Never added"), GCustomMediaSize::micrometre, 1, 1, sizeKey);
    EXPECT_EQ(ui_->removeCustomPaperSize(&missing, list, 0), 0);
    EXPECT_NE(list->findByKey(sizeKey), nullptr) << "a failed delete leaves the list";
    GCustomMediaSize poster(0, RWCString("Poster"), GCustomMediaSize::micrometre, 1, 1, sizeKey);
    EXPECT_EQ(ui_->removeCustomPaperSize(&poster, list, 0), 1);
    EXPECT_EQ(list->findByKey(sizeKey), nullptr);

    const std::size_t n = addUserForm(handle_, u"Synced", 120000, 100000);
    ASSERT_EQ(ui_->syncUserForms(s.get()), 1);
    const auto* synced = dynamic_cast<const GCustomMediaSize*>(list->findByKey(sizeKey));
    ASSERT_NE(synced, nullptr);
    EXPECT_EQ(synced->id(), static_cast<std::int16_t>(0x3FFF + n));
    EXPECT_EQ(synced->size().width, 100000u) << "the smaller side is the width";
    EXPECT_EQ(synced->size().height, 120000u);
}

// Saves of one custom size by many processes at once, some removing its form
// again between saves: each save reads the shared list, decides between
// adding the form and changing it, writes it and reads the form's place back,
// all under the state lock, so none is refused or left without its code for
// a change another process made meanwhile.
TEST_F(SpoolerForms, SavesOfOneFormByManyProcessesAtOnceAllGoThrough)
{
    constexpr int processes = 8, rounds = 40;
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            int refused = 0;
            const auto s = settings();
            GObject* list = s->findByKey(276);
            std::u16string name = u"Card";
            for (int r = 0; list && r < rounds; ++r) {
                // A custom size saved takes the code of its form's place in
                // the list; a medium's form is saved alone.
                auto* card = new GCustomMediaSize(0, RWCString("Card"), GCustomMediaSize::micrometre,
                                                  static_cast<std::uint32_t>(127000 + p), 177800, 277);
                if (r % 2 == 0) {
                    refused += ui_->addCustomPaperSize(card, list, 0) != 1 || card->id() < 0x4000;
                } else {
                    refused += ui_->addOrUpdateForm(handle_, *card, FORM_PRINTER, 1) != 1;
                    delete card;
                }
                if (p % 2 != 0)
                    static_cast<void>(DeleteFormW(handle_, name.data()));
            }
            ::_exit(list ? std::min(refused, 100) : 101);
        }
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "saves refused in process " << pid;
    }
}

// A rename puts the new form in place of the old one as one change of the
// shared list; one the spooler refuses (a built-in form's name) leaves the
// old form where it stood, under its code.
TEST_F(SpoolerForms, ARenameIsOneChangeAndARefusedOneKeepsTheOldForm)
{
    auto s = settings();
    GObject* list = s->findByKey(276);
    ASSERT_NE(list, nullptr);
    list->clear();
    const auto named = [&](const char* name) -> GCustomMediaSize* {
        GCustomMediaSize* found = nullptr;
        std::unique_ptr<GObjectIterator> it(list->newIterator());
        while ((*it)())
            if (auto* size = dynamic_cast<GCustomMediaSize*>(it->key()); size && size->name() == RWCString(name))
                found = size;
        return found;
    };
    const auto formNames = [&] {
        std::vector<std::u16string> names;
        for (const GPrinterUI::SpoolerForm& f : *ui_->keptSpoolerForms())
            if (f.flags != FORM_BUILTIN)
                names.push_back(f.name);
        return names;
    };
    for (const char* name : {"Card", "Other"})
        ASSERT_EQ(ui_->addCustomPaperSize(new GCustomMediaSize(0, RWCString(name), GCustomMediaSize::micrometre,
                                                               127000, 177800, sizeKey),
                                          list, 0),
                  1);
    const std::int16_t cardId = named("Card")->id();
    const std::vector<std::u16string> before = formNames();
    ASSERT_EQ(before, (std::vector<std::u16string>{u"Card", u"Other"}));

    GCustomMediaSize refused(0, RWCString("Letter"), GCustomMediaSize::micrometre, 127000, 177800, sizeKey);
    EXPECT_EQ(ui_->replaceCustomPaperSize(named("Card"), &refused, list), 0);
    EXPECT_EQ(formNames(), before);
    ASSERT_NE(named("Card"), nullptr);
    EXPECT_EQ(named("Card")->id(), cardId);

    auto* renamed = new GCustomMediaSize(0, RWCString("Postcard"), GCustomMediaSize::micrometre, 127000, 177800, sizeKey);
    ASSERT_EQ(ui_->replaceCustomPaperSize(named("Card"), renamed, list), 1);
    EXPECT_EQ(formNames(), (std::vector<std::u16string>{u"Other", u"Postcard"}));
    EXPECT_EQ(named("Card"), nullptr);
    EXPECT_EQ(named("Postcard"), renamed);
}

TEST_F(SpoolerForms, DriverPapersWithoutASpoolerFormAreInstalledUnderTheirResourceNameOnce)
{
    auto d = profile();
    d.resourceLibrary = "qvrestest.dll";
    drvtest::PaperDescription postcard = d.papers[0];
    postcard.name = "Postcard";
    postcard.driverCode = 90;
    postcard.systemCode = 0;
    postcard.width = 400;
    postcard.height = 600;
    d.papers.push_back(postcard);
    bindPrinter(d);
    // A mapping without a system code: the spooler has no form for it.
    ASSERT_EQ(ui_->paperSizeMappings()->addUnique(new GResourceMapping(12001, 0, 90)), 1);
    const std::size_t before = ui_->spoolerForms().size();
    EXPECT_EQ(ui_->installForms(), 1);
    const std::vector<GPrinterUI::SpoolerForm> forms = ui_->spoolerForms();
    // The paper, then the configuration's default custom size.
    ASSERT_EQ(forms.size(), before + 2);
    const GPrinterUI::SpoolerForm& paper = forms[before];
    EXPECT_EQ(paper.name, u"Upper Tray");
    EXPECT_EQ(paper.flags, static_cast<DWORD>(FORM_PRINTER));
    EXPECT_NEAR(paper.width, 101600, 100);
    EXPECT_NEAR(paper.height, 152400, 100);
    EXPECT_EQ(forms.back().name, u"Index card");
    EXPECT_EQ(ui_->installForms(), 0) << "a matching form is there now";
}

} // namespace
} // namespace drvuitest
