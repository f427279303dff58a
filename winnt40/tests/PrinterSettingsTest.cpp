// The UI object's settings: defaults, the stored groups, installed options,
// the printer handles it opens, and the files a connection copies.
#include "DevModeFixture.h"

#include "GConfiguration.h"
#include "GCustomMediaSize.h"
#include "GMassStorage.h"
#include "GOSFactory.h"
#include "GObjectIterator.h"
#include "GPrinter.h"
#include "GRangeAttribute.h"
#include "GState.h"
#include "GStringAttribute.h"

#include "winshim/control.h"
#include "winshim/spooler.h"

#include <filesystem>
#include <fstream>
#include <optional>

namespace drvuitest {
namespace {

// Lays the number out low byte first, as the registry keeps it: 0x12328 becomes 28 23 01 00.
winshim::StoredValue dwordValue(DWORD v)
{
    return {REG_DWORD, {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}};
}

winshim::StoredValue stringValue(std::u16string_view text)
{
    winshim::StoredValue value{REG_SZ, {}};
    // The appended zero unit becomes the terminator in the stored bytes, so "R6103" takes 12
    // bytes. Each unit is split low byte first.
    for (const char16_t c : std::u16string(text) + u'\0') {
        value.bytes.push_back(static_cast<BYTE>(c & 0xFF));
        value.bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    return value;
}

/// The keys of a composite's children, in order.
std::vector<std::uint32_t> childKeys(const GObject* tree)
{
    std::vector<std::uint32_t> keys;
    std::unique_ptr<GObjectIterator> it(tree->newIterator());
    // The iterator has to be called once before it stands on the first child, and the call turns
    // false after the last. An object that returns no iterator gives an empty list.
    while (it && (*it)())
        keys.push_back(it->key()->key());
    return keys;
}

/// A UI object that lists the groups it stores, and can refuse them.
class StoreRecordingUI : public FlagsPrinterUI {
public:
    using FlagsPrinterUI::FlagsPrinterUI;
    // The key is noted before the refusal is decided, so the list shows what was attempted. This
    // is how the commit test sees that a refused group does not stop the ones after it.
    std::int32_t storeObject(const GObject* object) override
    {
        stored.push_back(object->key());
        return refuse ? 0 : FlagsPrinterUI::storeObject(object);
    }
    std::vector<std::uint32_t> stored;
    bool refuse = false;
};

// Adds a way to put further UI objects on the same printer, and one to change its stored data
// without going through any of them.
class PrinterSettings : public DevModeTest {
protected:
    /// A UI object of type T on the test printer, as bindPrinter makes one.
    template <typename T> std::unique_ptr<T> another()
    {
        // The new object uses the same handle as ui_, so both see the same printer data.
        auto ui = std::make_unique<T>(handle_, RWWString(testPrinter), RWWString(testDriver), RWWString(u"LPT1:"));
        EXPECT_TRUE(drvtest::PrinterFixture::install(description_, *ui));
        return ui;
    }
    // Writes past the UI object, as though the value had been there before. The tests pass an
    // empty StoredValue to take a value away.
    bool setData(std::u16string_view name, const winshim::StoredValue& value)
    {
        return winshim::setPrinterData(testPrinter, name, value);
    }
};

TEST_F(PrinterSettings, DefaultsAreItem359WithTheModelsPartsThePaperSizeAndTheBasePreset)
{
    auto d = profile();
    // Item 259 is set just so that its absence can be checked later; 260, the paper size, takes
    // its place.
    d.documentDefaults = {{259, 7}, {265, 90}};
    d.pageDefaults = {{266, 1}};
    // The two presets set different items, 511 and 512, so the result tells which of them was
    // applied.
    d.presets = {{"Booklet", {{511, 2}}}, {"Draft", {{512, 3}}}};
    struct Case {
        const char* what;
        std::optional<std::u16string> base;
        std::int16_t expect511, expect512; // -1: absent
    } cases[] = {
        {"no Base", std::nullopt, -1, -1},
        {"Base <none>", u"<none>", -1, -1},
        {"Base names a preset", u"Booklet", 2, -1},
        {"Base names no preset", u"Poster", -1, -1},
    };
    for (const Case& c : cases) {
        bindPrinter(d);
        if (c.base) {
            ASSERT_TRUE(setData(u"Base", stringValue(*c.base)));
        }
        std::unique_ptr<GAttributeComposite> s(ui_->createDefaultSettings());
        ASSERT_NE(s, nullptr) << c.what;
        EXPECT_EQ(s->key(), 360u) << c.what;
        const GObject* document = s->findByKey(362);
        ASSERT_NE(document, nullptr) << c.what;
        EXPECT_EQ(document->findByKey(259), nullptr) << c.what << ": the medium gives way to the paper size";
        ASSERT_NE(valueIn(document, 260), nullptr) << c.what;
        EXPECT_EQ(valueIn(document, 260)->value(), ui_->defaultPaperSize()) << c.what;
        EXPECT_EQ(valueIn(document, 265)->value(), 90) << c.what;
        // The defaults' resolution group, in the one place a sheet changes it.
        EXPECT_NE(document->findByKey(249), nullptr) << c.what;
        // Looks at the direct children one by one, because the resolution group may be in the
        // document group but not at the top level too.
        for (int i = 0; i < s->entries(); ++i)
            EXPECT_NE(s->at(static_cast<std::uint32_t>(i))->key(), 249u) << c.what;
        ASSERT_NE(s->findByKey(363), nullptr) << c.what;
        EXPECT_EQ(valueIn(s->findByKey(363), 266)->value(), 1) << c.what;
        for (const std::uint32_t group : {276u, 364u, 365u, 366u, 368u})
            EXPECT_NE(s->findByKey(group), nullptr) << c.what << ": group " << group << " from item 359";
        const GValueAttribute* v511 = valueIn(s.get(), 511);
        const GValueAttribute* v512 = valueIn(s.get(), 512);
        // An absent item is turned into -1, the table's mark for "not there", so one comparison
        // covers both cases.
        EXPECT_EQ(v511 ? v511->value() : -1, c.expect511) << c.what;
        EXPECT_EQ(v512 ? v512->value() : -1, c.expect512) << c.what;
    }
}

TEST_F(PrinterSettings, DefaultsWithoutItem359StillCarryTheModelsParts)
{
    // removeByKey takes the item out of the tree and hands it to the caller, who has to delete it.
    delete ui_->configuration()->removeByKey(359);
    std::unique_ptr<GAttributeComposite> s(ui_->createDefaultSettings());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->key(), 360u);
    EXPECT_NE(s->findByKey(362), nullptr);
    // Group 364 has no source other than item 359 here, while 362 is still built from the model's
    // parts.
    EXPECT_EQ(s->findByKey(364), nullptr);
}

// A stored option overrides the default of the item with its key in group 365. Plain values,
// ranges and strings each have their own test for what is accepted; a value that fails it leaves
// the default in place.
TEST_F(PrinterSettings, InstalledOptionsAreCopiedByTheTargetsClass)
{
    auto d = profile();
    // The range runs from 4096 to 32767 with 8192 as the default. 40000 lies outside it. 0x10000 +
    // 9000 is 74536, which would become an acceptable 9000 if it were cut to 16 bits before the
    // check, so it has to be refused at full width.
    d.memoryMinimum = 4096;
    d.memoryMaximum = 32767;
    d.memory = 8192;
    d.optionValueNames.push_back({999, "Nowhere"}); // no target in 365
    d.optionValueNames.push_back({258, "JobSource"}); // a target outside 365
    struct Case {
        const char* what;
        std::u16string name;
        // Nothing is written when this is empty. The stored number 0xFFFFFFFF means -1 and also
        // keeps the default, while 0xFFFFFFFE is taken as -2.
        std::optional<winshim::StoredValue> stored;
        std::uint32_t key;
        std::int16_t value;       // expected value attribute (226, 202, 258)
        // When this is set the case concerns a string item, and the number before it is ignored.
        const char* text;         // expected string (315)
    } cases[] = {
        {"value set", u"DuplexUnitInstalled", dwordValue(0), 226, 0, nullptr},
        {"value -1 keeps the default", u"DuplexUnitInstalled", dwordValue(0xFFFFFFFF), 226, 1, nullptr},
        {"value missing keeps the default", u"DuplexUnitInstalled", std::nullopt, 226, 1, nullptr},
        {"value past 16 bits keeps the default", u"DuplexUnitInstalled", dwordValue(0x10000), 226, 1, nullptr},
        {"negative value set", u"DuplexUnitInstalled", dwordValue(0xFFFFFFFE), 226, -2, nullptr},
        {"range in range", u"InstalledMemory", dwordValue(16384), 202, 16384, nullptr},
        {"range out of range", u"InstalledMemory", dwordValue(40000), 202, 8192, nullptr},
        {"range wrapping into range", u"InstalledMemory", dwordValue(0x10000 + 9000), 202, 8192, nullptr},
        {"string set", u"InputAccessory", stringValue(u"R6103"), 315, 0, "R6103"},
        {"string <none> keeps the default", u"InputAccessory", stringValue(u"<none>"), 315, 0, ""},
        {"a key outside 365 is not reached", u"JobSource", dwordValue(5), 258, 1, nullptr},
    };
    for (const Case& c : cases) {
        bindPrinter(d);
        if (c.stored) {
            ASSERT_TRUE(setData(c.name, *c.stored));
        }
        std::unique_ptr<GAttributeComposite> s(ui_->createDefaultSettings());
        ASSERT_NE(s, nullptr);
        const GObject* device = s->findByKey(365);
        ASSERT_NE(device, nullptr);
        if (c.text) {
            const auto* t = dynamic_cast<const GStringAttribute*>(device->findByKey(315));
            ASSERT_NE(t, nullptr) << c.what;
            EXPECT_EQ(std::string(t->value().data()), c.text) << c.what;
        } else if (c.key == 202) {
            const auto* r = dynamic_cast<const GRangeAttribute*>(device->findByKey(202));
            ASSERT_NE(r, nullptr) << c.what;
            EXPECT_EQ(r->value(), c.value) << c.what;
        } else if (c.key == 258) {
            // Item 258 is in group 364. The option name exists and 5 is stored for it, yet the
            // value stays 1 because options are applied to group 365 alone.
            EXPECT_EQ(valueIn(s->findByKey(364), 258)->value(), c.value) << c.what;
        } else {
            // The profile's duplex unit (1) is the default.
            EXPECT_EQ(valueIn(device, c.key)->value(), c.value) << c.what;
        }
    }
}

// A commit takes 283, 368, 366 and 365 out of the settings, stores the last three if asked, writes
// the rest into the DEVMODE, and appends the four again. The caller's tree is thus whole
// afterwards, though in a new order.
TEST_F(PrinterSettings, CommitStoresTheGroupsInOrderAndPutsThemBackInOrder)
{
    struct Case {
        const char* what;
        // Only 1 stores the groups; 0 and 2 skip the storing and still report success.
        std::int32_t storeGroups;
        bool refuse;
        std::vector<std::uint32_t> stored;
        std::int32_t result;
    } cases[] = {
        {"stored", 1, false, {368, 366, 365}, 1},
        {"not stored", 0, false, {}, 1},
        {"other values store nothing", 2, false, {}, 1},
        {"a refused store", 1, true, {368, 366, 365}, 0},
    };
    for (const Case& c : cases) {
        auto ui = another<StoreRecordingUI>();
        ASSERT_EQ(ui->makeDevMode(nullptr), 1); // has stored the defaults' groups
        // Removes the counts and first chunks that makeDevMode has just left, so whatever is found
        // later was written by the commit.
        for (const char16_t* value : {u"365", u"366", u"368", u"365:0", u"366:0", u"368:0"})
            ASSERT_TRUE(setData(value, winshim::StoredValue{}));
        // The recorder has already noted the defaults' groups, and refuse is set only now because
        // the setup itself must be able to store.
        ui->stored.clear();
        ui->refuse = c.refuse;
        std::unique_ptr<GAttributeComposite> s(settings());
        s->append(new GState(283));
        // Deleting null does nothing, so the line works whether or not the group was there. The
        // commit is expected to supply an empty 368.
        delete s->removeByKey(368); // made empty when absent
        s->findByKey(276)->append(new GCustomMediaSize(16390, RWCString("Gone"), GCustomMediaSize::hundredthInch,
                                                       300, 400, 277));
        EXPECT_EQ(ui->commitSettings(s.get(), c.storeGroups), c.result) << c.what;
        EXPECT_EQ(ui->stored, c.stored) << c.what;
        // Chunks must exist exactly when storing was both asked for and accepted; the list of
        // attempts alone could not tell a refused store from a successful one.
        for (const char16_t* chunk : {u"365:0", u"366:0", u"368:0"})
            EXPECT_EQ(winshim::printerData(testPrinter, chunk).has_value(), !c.stored.empty() && !c.refuse)
                << c.what << ": the first chunk of " << std::string(chunk, chunk + 3);
        std::vector<std::uint32_t> keys = childKeys(s.get());
        // Has to be fatal, as the next line steps back four places from the end.
        ASSERT_GE(keys.size(), 4u);
        EXPECT_EQ(std::vector<std::uint32_t>(keys.end() - 4, keys.end()),
                  (std::vector<std::uint32_t>{283, 368, 366, 365}))
            << c.what;
        EXPECT_EQ(s->findByKey(276)->entries(), 0) << c.what << ": the custom sizes are the spooler's";
        std::unique_ptr<GAttributeComposite> inDevMode(ui->devModeObject()->restoreSettings());
        ASSERT_NE(inDevMode, nullptr) << c.what;
        // These groups stay out of the DEVMODE whether or not the store worked, and even after a
        // refusal the other settings are written to it.
        for (const std::uint32_t key : {283u, 365u, 366u, 368u})
            EXPECT_EQ(inDevMode->findByKey(key), nullptr) << c.what << ": " << key << " is not in the DEVMODE";
        EXPECT_NE(inDevMode->findByKey(364), nullptr) << c.what;
    }
}

// Takes settings through both places they are kept, the printer data for three groups and the
// printer's DEVMODE for the rest, and reads them with a second object that shares no memory with
// the first.
TEST_F(PrinterSettings, CommittedSettingsComeBackFromAFreshObject)
{
    auto writer = another<StoreRecordingUI>();
    ASSERT_EQ(writer->makeDevMode(nullptr), 1);
    drvtest::JobSettingsDescription job;
    job.orientation = 90;
    job.copies = 7;
    job.namedEntries = {"Draft mark"};
    std::unique_ptr<GAttributeComposite> s(settings(job));
    s->append(new GState(368));
    ASSERT_EQ(writer->commitSettings(s.get(), 1), 1);
    // The printer's DEVMODE may be changed only through the administrator handle, so it is opened
    // and selected around the write.
    ASSERT_EQ(writer->openPrinter(), 1);
    writer->useAdminHandle(1);
    ASSERT_EQ(writer->setPrinterDevMode(), 1);
    static_cast<void>(writer->closePrinter());

    auto reader = another<FlagsPrinterUI>();
    ASSERT_EQ(reader->makeDevMode(nullptr), 1);
    // Makes sure that the reader took over the stored DEVMODE; with a freshly made one the
    // comparison below would be about defaults.
    ASSERT_TRUE(reader->devModeObject()->isAdopted());
    std::unique_ptr<GAttributeComposite> loaded(reader->loadPrinterSettings());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->key(), s->key());
    // Serial numbers are given afresh by every restore.
    loaded->clearSerials();
    s->clearSerials();
    for (const std::uint32_t key : {365u, 366u, 368u}) {
        ASSERT_NE(loaded->findByKey(key), nullptr) << key;
        EXPECT_EQ(treeText(loaded->findByKey(key)), treeText(s->findByKey(key))) << key;
        // Each group is removed from both trees once compared, so the final comparison covers what
        // is left and does not depend on where the groups stood.
        delete loaded->removeByKey(key);
        delete s->removeByKey(key);
    }
    EXPECT_EQ(treeText(loaded.get()), treeText(s.get()));
}

// A stored group that is missing is the defaults' group alone: the
// DEVMODE's settings and the other stored groups stay as they were.
TEST_F(PrinterSettings, AMissingStoredGroupGivesItsDefaultsAlone)
{
    ASSERT_EQ(ui_->makeDevMode(nullptr), 1);
    std::unique_ptr<GAttributeComposite> s(settings()); // key 0; the defaults have 360
    s->append(new GState(368));
    // Makes the stored group 365 differ from the default one; if they were equal, the test could
    // not tell which of them had been loaded.
    putValue(s.get(), 365, 9007, 48); // a stored group unlike the defaults'
    const auto commit = [&] { return ui_->commitSettings(s.get(), 1); };
    // With everything stored, the loaded tree has the key 0 of the committed settings. The
    // defaults have 360, so the key shows which tree the result was built on.
    ASSERT_EQ(commit(), 1);
    {
        std::unique_ptr<GAttributeComposite> loaded(ui_->loadPrinterSettings());
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->key(), 0u) << "every group is there: the DEVMODE's settings";
    }
    const std::unique_ptr<GAttributeComposite> defaults(ui_->createDefaultSettings());
    const struct {
        std::uint32_t group;
        const char16_t* value;
    } missing[] = {{365, u"365"}, {366, u"366"}, {368, u"368"}};
    for (const auto [group, value] : missing) {
        SCOPED_TRACE(group);
        // Commits again in each round, which brings back the group that the previous round
        // removed.
        ASSERT_EQ(commit(), 1);
        // Removing the value that holds the count is enough: the chunks remain, but without a
        // count the group reads as missing.
        ASSERT_TRUE(setData(value, winshim::StoredValue{}));
        std::unique_ptr<GAttributeComposite> loaded(ui_->loadPrinterSettings());
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->key(), 0u) << "the DEVMODE's settings stay";
        // Serial numbers are given afresh by every restore.
        loaded->clearSerials();
        s->clearSerials();
        defaults->clearSerials();
        // Just the group taken away is compared with the defaults; the other two must still match
        // what was committed.
        for (const std::uint32_t key : {365u, 366u, 368u})
            EXPECT_EQ(treeText(loaded->findByKey(key)), treeText((key == group ? defaults.get() : s.get())->findByKey(key)))
                << key;
    }
}

TEST_F(PrinterSettings, AStoredGroupHoldingAPeripheralIsRefused)
{
    // Printer data of a connection is the print server's: a group with a
    // device-side class in it is not built.
    GAttributeComposite group(365);
    group.append(new GValueAttribute(1, 226));
    group.append(new GPrinter(7));
    // Storing such a group works, so the refusal happens on reading, where the content cannot be
    // relied on.
    ASSERT_EQ(ui_->storeObject(&group), 1);
    EXPECT_EQ(std::unique_ptr<GAttributeComposite>(ui_->restoreObject(365)), nullptr);

    GAttributeComposite plain(365);
    // The same key and value without the GPrinter are restored, which shows that the refusal is
    // due to that child alone.
    plain.append(new GValueAttribute(1, 226));
    ASSERT_EQ(ui_->storeObject(&plain), 1);
    std::unique_ptr<GAttributeComposite> restored(ui_->restoreObject(365));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(valueIn(restored.get(), 226)->value(), 1);
}

// The probe tries a write with the user's handle first and turns to the administrator handle only
// if that fails. If the second try works the handle stays open and selected for later writes; if
// it fails too, none is left open.
TEST_F(PrinterSettings, ReadOnlyPrinterDataIsWrittenThroughTheAdministratorHandleLeftSelected)
{
    struct Case {
        const char* what;
        bool userCanWrite, admin;
        std::int32_t result;
        bool selected;
    } cases[] = {
        {"user may write", true, false, 1, false},
        {"administrator may write", false, true, 1, true},
        {"nobody may write", false, false, 0, false},
    };
    for (const Case& c : cases) {
        winshim::PrinterSetup setup;
        setup.name = u"QV Guarded Data";
        setup.userCanWriteData = c.userCanWrite;
        setup.userIsAdmin = c.admin;
        ASSERT_TRUE(state_->installPrinter(description_, setup));
        HANDLE h = open(u"QV Guarded Data");
        FlagsPrinterUI ui(h, RWWString(u"QV Guarded Data"), RWWString(), RWWString());
        EXPECT_EQ(ui.probeRegistryWrite(), c.result) << c.what;
        EXPECT_EQ(ui.adminSelected(), c.selected) << c.what;
        EXPECT_EQ(ui.adminHandle() != nullptr, c.selected) << c.what;
        // Read past the UI object, so the reported result is checked against what is really
        // stored.
        const auto written = winshim::printerData(u"QV Guarded Data", u"RegWriteTest");
        EXPECT_EQ(written.has_value(), c.result == 1) << c.what;
        // The next case uses the same printer name, so the value is taken away again and cannot
        // pass for a write of its own.
        static_cast<void>(winshim::setPrinterData(u"QV Guarded Data", u"RegWriteTest", {}));
    }
}

// Writing the DEVMODE to the printer needs two things in turn: a DEVMODE object, and a selected
// administrator handle. Each missing one gives 0 and leaves the printer as it was.
TEST_F(PrinterSettings, TheDevModeObjectReachesTheStandInPrinter)
{
    EXPECT_EQ(ui_->setPrinterDevMode(), 0) << "no DEVMODE object yet";
    ASSERT_EQ(ui_->makeDevMode(nullptr), 1);
    // A recognisable change, so the comparison of bytes at the end involves more than an untouched
    // default.
    ui_->devModeObject()->setField16(GDevModeView::offCopies, 9);
    EXPECT_EQ(ui_->setPrinterDevMode(), 0) << "the user's handle may not change the printer";
    EXPECT_TRUE(winshim::printerDevMode(testPrinter).empty());
    ASSERT_EQ(ui_->openPrinter(), 1);
    ui_->useAdminHandle(1);
    ASSERT_EQ(ui_->setPrinterDevMode(), 1);
    static_cast<void>(ui_->closePrinter());
    const std::vector<BYTE> stored = winshim::printerDevMode(testPrinter);
    // Fatal, because std::equal below reads as many bytes from the object's buffer as were stored.
    ASSERT_EQ(stored.size(), devmode::totalSize);
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), ui_->devModeObject()->buffer()));
}

// Installing turns the flag from 0 to 1 and records a path for the configured file name in slot 6,
// with a folder put in front of it.
TEST_F(PrinterSettings, TheFontFileOfTheConfigurationIsRecorded)
{
    auto d = profile();
    d.massStorageFonts = 1;
    d.fontDevicePath = "qvfonts.qvd";
    bindPrinter(d);
    ASSERT_EQ(hasMassStorageFonts(ui_.get()), 0);
    ui_->installAddedFontFile();
    EXPECT_EQ(hasMassStorageFonts(ui_.get()), 1);
    const RWWString path = massStorageFontPath(ui_.get(), 6);
    EXPECT_TRUE(path.view().ends_with(u"\\qvfonts.qvd")) << std::string(path.view().begin(), path.view().end());

    d.fontDevicePath.clear();
    bindPrinter(d);
    // Clears the flag that the first half set; otherwise the 0 expected below could not be told
    // from a leftover.
    ASSERT_TRUE(setData(u"MassStorageFonts", winshim::StoredValue{}));
    ui_->installAddedFontFile();
    EXPECT_EQ(hasMassStorageFonts(ui_.get()), 0) << "nothing without a path";
}

// Of six recorded paths only the bare name that exists on the server is copied. Paths with a
// folder, a drive or a server in them are passed over, and a bare name missing on the server does
// not stop the call.
TEST_F(PrinterSettings, AConnectionCopiesBareFontFilesFromTheServersDriverShareOnly)
{
    const std::u16string share = u"\\\\srv\\print$\\w32x86\\2\\";
    const auto put = [this](const std::u16string& windowsPath, const std::string& text) {
        const std::string host = state_->host(windowsPath);
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::ofstream(host, std::ios::binary) << text;
    };
    put(share + u"fonts1.qvd", "fonts one");
    put(share + u"x.dll", "hostile");
    put(u"\\\\evil\\s\\x", "hostile");
    const std::u16string driverDir = GOSFactory::instance()->driverDirectory().str();
    // An older copy is in place beforehand, so its content tells whether a call copied: "old copy"
    // means no, "fonts one" means yes.
    put(driverDir + u"\\fonts1.qvd", "old copy");
    const char16_t* paths[] = {u"fonts1.qvd", u"..\\..\\x.dll", u"C:\\Windows\\x.dll", u"\\\\evil\\s\\x",
                               u"sub\\x.dll", u"missing.qvd"};
    // Fills slots 0 to 5, one for each entry of the array; the limit has to follow the array's
    // length.
    for (std::int32_t i = 0; i < 6; ++i)
        ASSERT_EQ(setMassStorageFontPath(ui_.get(), i, RWWString(paths[i])), 1) << i;

    // A file that is missing reads as an empty text, which differs from every content written
    // above.
    const auto read = [this](const std::u16string& windowsPath) {
        std::ifstream in(state_->host(windowsPath), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // None of these has the form \\server\printer: the first two lack the leading backslashes, and
    // the third has one part too many. No share can be derived from them, so nothing is copied.
    for (const char16_t* name : {u"QV DEVMODE", u"srv\\QV DEVMODE", u"\\\\a\\b\\QV DEVMODE"}) {
        ui_->copyDependentFiles(RWWString(name));
        EXPECT_EQ(read(driverDir + u"\\fonts1.qvd"), "old copy") << "no server part";
    }
    ui_->copyDependentFiles(RWWString(u"\\\\srv\\QV DEVMODE"));
    EXPECT_EQ(read(driverDir + u"\\fonts1.qvd"), "fonts one");
    EXPECT_FALSE(std::filesystem::exists(state_->host(u"C:\\Windows\\x.dll")));
    EXPECT_FALSE(std::filesystem::exists(state_->host(driverDir + u"\\x.dll")));
    EXPECT_FALSE(std::filesystem::exists(state_->host(driverDir + u"\\..\\..\\x.dll")));
    EXPECT_FALSE(std::filesystem::exists(state_->host(driverDir + u"\\sub\\x.dll")));
    EXPECT_EQ(read(u"\\\\evil\\s\\x"), "hostile") << "a server path is never a destination";
    EXPECT_EQ(ui_->ownPrinterHandle(), handle_) << "the key's handle is back";
}

// The configured name is kept only when it has no folder, drive or server part, and a forward
// slash counts as a separator too. Anything else, including an empty name, gives a null name and
// not a shortened one.
TEST_F(PrinterSettings, TheResourceLibraryIsABareNameInTheModulesFolder)
{
    struct Case {
        const char* configured;
        bool kept;
    } cases[] = {
        {"qvrestest.dll", true}, {"..\\qvrestest.dll", false}, {"C:\\x\\evil.dll", false},
        {"\\\\srv\\s\\evil.dll", false}, {"sub/evil.dll", false}, {"", false},
    };
    for (const Case& c : cases) {
        auto d = profile();
        d.resourceLibrary = c.configured;
        bindPrinter(d);
        const RWWString name = ui_->resourceLibraryName();
        if (c.kept) {
            EXPECT_TRUE(name.view().ends_with(u"qvrestest.dll")) << c.configured;
        } else {
            EXPECT_TRUE(name.isNull()) << c.configured;
        }
    }
}

// The server name in the spooler's record decides: the fixture's printer has none and counts as
// local, while the one set up with \\srv counts as remote.
TEST_F(PrinterSettings, APrinterIsRemoteWhenTheSpoolerNamesItsServer)
{
    EXPECT_EQ(ui_->isRemotePrinter(), 0);
    winshim::PrinterSetup setup;
    setup.name = u"QV Connection";
    setup.serverName = u"\\\\srv";
    ASSERT_TRUE(state_->installPrinter(description_, setup));
    FlagsPrinterUI remote(open(u"QV Connection"), RWWString(u"QV Connection"), RWWString(), RWWString());
    EXPECT_EQ(remote.isRemotePrinter(), 1);
}

} // namespace
} // namespace drvuitest
