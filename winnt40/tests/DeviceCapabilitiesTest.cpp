// Device capabilities on the fixture printers: every index in one text
// dump, the help-hints record, form-selected bins, cut tray names and the
// resolution list.
#include "DevModeFixture.h"

#include "GDisplayString.h"
#include "GTray.h"
#include "GoldenBytes.h"
#include "TestLanguage.h"
#include "TraceLanguage.h"

#include <cstring>
#include <sstream>

namespace drvuitest {
namespace {

// Unnumbered entries count up from the one before, so DC_COPIES is 18 and the order of the names
// matters: one inserted in between would shift those after it up to the next explicit number.
enum : WORD {
    DC_FIELDS = 1, DC_PAPERS, DC_PAPERSIZE, DC_MINEXTENT, DC_MAXEXTENT, DC_BINS, DC_DUPLEX, DC_SIZE, DC_EXTRA,
    DC_VERSION, DC_DRIVER, DC_BINNAMES, DC_ENUMRESOLUTIONS, DC_FILEDEPENDENCIES, DC_TRUETYPE, DC_PAPERNAMES,
    DC_ORIENTATION, DC_COPIES, DC_COLLATE = 22, DC_COLORDEVICE = 32, DC_NUP = 33, DC_HELPHINTS = 0x5651
};

/// Bytes one entry of an index's output takes (0: the answer says it all).
std::size_t entrySize(WORD index)
{
    // Sizes are in bytes: a bin name is 24 UTF-16 units, a paper name 64, and a paper size or
    // resolution two 32-bit numbers. File dependencies count as a single character, as only the
    // first one is looked at. The help hints fall under 0 here, so the dump shows just their size
    // and a separate test reads the record.
    switch (index) {
    case DC_PAPERS:
    case DC_BINS: return 2;
    case DC_PAPERSIZE:
    case DC_ENUMRESOLUTIONS: return 8;
    case DC_BINNAMES: return 48;
    case DC_PAPERNAMES: return 128;
    case DC_FILEDEPENDENCIES: return 2;
    default: return 0;
    }
}

// Reads UTF-16 with the low byte first, one byte at a time, so the position needs no alignment. It
// stops at a zero or after chars units, and turns what is not ASCII into a question mark to keep
// the dump plain text.
std::string narrow(const std::uint8_t* at, std::size_t chars)
{
    std::string s;
    for (std::size_t i = 0; i < chars; ++i) {
        const auto c = static_cast<char16_t>(at[2 * i] | at[2 * i + 1] << 8);
        if (c == 0)
            break;
        s += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return s;
}

// Copied rather than read through a cast pointer, since the bytes need not be aligned for a 32-bit
// number.
std::int32_t int32At(const std::uint8_t* at)
{
    std::int32_t v = 0;
    std::memcpy(&v, at, sizeof v);
    return v;
}

class DeviceCapabilities : public DevModeTest {
protected:
    std::int32_t ask(WORD index, void* output = nullptr)
    {
        return ui_->deviceCapabilities(handle_, nullptr, index, output, nullptr);
    }

    /// The answer without output, then with an output of that many entries
    /// (guarded on both sides), as text.
    std::string dump(WORD index, const char* name)
    {
        std::ostringstream out;
        const std::int32_t count = ask(index);
        out << name << " (" << index << "): " << count << "\n";
        const std::size_t size = entrySize(index);
        // Nothing to list, but file dependencies still get an output: even with a count of 0 the
        // driver has a character to write, and the dump records it.
        if (size == 0 || count <= 0) {
            if (size != 0 && index == DC_FILEDEPENDENCIES) {
                std::uint8_t text[2] = {0xAA, 0xAA};
                EXPECT_EQ(ask(index, text), count);
                out << "  first character " << (text[0] | text[1] << 8) << "\n";
            }
            return out.str();
        }
        constexpr std::size_t guard = 16;
        // Three papers, for example, need 2 * 3 + 32 = 38 bytes. The filler also exposes entries
        // left unwritten: a 16-bit one would show as 43690 and a name as question marks.
        std::vector<std::uint8_t> buffer(size * static_cast<std::size_t>(count) + 2 * guard, 0xAA);
        std::uint8_t* at = buffer.data() + guard;
        // The answer with an output has to equal the one without, since callers size their buffer
        // by the first and trust the second.
        EXPECT_EQ(ask(index, at), count) << name;
        // One loop checks both guards, running forward from the start and backward from the end of
        // the buffer.
        for (std::size_t i = 0; i < guard; ++i) {
            EXPECT_EQ(buffer[i], 0xAA) << name;
            EXPECT_EQ(buffer[buffer.size() - 1 - i], 0xAA) << name;
        }
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint8_t* e = at + size * static_cast<std::size_t>(i);
            out << "  ";
            switch (index) {
            case DC_PAPERS:
            case DC_BINS: out << (e[0] | e[1] << 8); break;
            case DC_PAPERSIZE:
            case DC_ENUMRESOLUTIONS: out << int32At(e) << " x " << int32At(e + 4); break;
            default: out << '"' << narrow(e, size / 2) << '"'; break;
            }
            out << "\n";
        }
        return out.str();
    }
};

TEST_F(DeviceCapabilities, EveryIndexOnEveryProfile)
{
    // The order here is the order of the golden text, so moving a row changes the expected file.
    // Index 19 has no name in the enum and is asked for by number.
    const std::pair<WORD, const char*> indices[] = {
        {DC_FIELDS, "DC_FIELDS"},
        {DC_PAPERS, "DC_PAPERS"},
        {DC_PAPERSIZE, "DC_PAPERSIZE"},
        {DC_MINEXTENT, "DC_MINEXTENT"},
        {DC_MAXEXTENT, "DC_MAXEXTENT"},
        {DC_BINS, "DC_BINS"},
        {DC_DUPLEX, "DC_DUPLEX"},
        {DC_SIZE, "DC_SIZE"},
        {DC_EXTRA, "DC_EXTRA"},
        {DC_VERSION, "DC_VERSION"},
        {DC_DRIVER, "DC_DRIVER"},
        {DC_BINNAMES, "DC_BINNAMES"},
        {DC_ENUMRESOLUTIONS, "DC_ENUMRESOLUTIONS"},
        {DC_FILEDEPENDENCIES, "DC_FILEDEPENDENCIES"},
        {DC_TRUETYPE, "DC_TRUETYPE"},
        {DC_PAPERNAMES, "DC_PAPERNAMES"},
        {DC_ORIENTATION, "DC_ORIENTATION"},
        {DC_COPIES, "DC_COPIES"},
        {19, "index 19"},
        {DC_COLLATE, "DC_COLLATE"},
        {DC_COLORDEVICE, "DC_COLORDEVICE"},
        {DC_NUP, "DC_NUP"},
        {DC_HELPHINTS, "help hints"},
    };
    // The trace printers' languages are restored by the data file's load.
    drvtest::TestLanguageRegistration testLanguage;
    qvplatform::TraceLanguageRegistration traceLanguage;
    std::string text = "# Each fixture profile with the resource-library stand-in as its resource library.\n";
    for (auto d : {drvtest::PrinterFixture::monochromePclXl(), drvtest::PrinterFixture::colourPcl5e(),
                   drvtest::PrinterFixture::postScript(), drvtest::PrinterFixture::trace(),
                   drvtest::PrinterFixture::traceLog()}) {
        // The elements of the braced list are const, so d is a copy and can be given its resource
        // library.
        d.resourceLibrary = "qvrestest.dll";
        bindPrinter(d);
        text += "\n== " + d.name + "\n";
        for (const auto& [index, name] : indices)
            text += dump(index, name);
        EXPECT_EQ(ui_->devModeObject(), nullptr) << "each answer deletes its DEVMODE object";
    }
    EXPECT_TRUE(drvtest::matchesGoldenFile("winnt40/tests/golden/capabilities.txt", drvtest::toBytes(text)));
}

TEST_F(DeviceCapabilities, TheHelpHintsRecord)
{
    // For this index the answer is the size of the record in bytes, not a number of entries.
    EXPECT_EQ(ask(DC_HELPHINTS), 1538);
    std::vector<std::uint8_t> record(1538 + 4, 0xAA);
    EXPECT_EQ(ask(DC_HELPHINTS, record.data()), 1538);
    EXPECT_EQ(record[1538], 0xAA);
    // The spare bytes are cut off after the first has been checked, because the golden file holds
    // just the record.
    record.resize(1538);
    EXPECT_TRUE(drvtest::matchesGoldenFile("winnt40/tests/golden/helphints.bin", record));
}

TEST_F(DeviceCapabilities, FormToTrayAssignmentsGiveOneFormSelectedBin)
{
    auto d = profile();
    d.resourceLibrary = "qvrestest.dll";
    // A single assignment is enough to replace the printer's trays by one bin, 15, the platform's
    // number for selection by form. The second word of bins and the last two bytes of names must
    // keep their filler.
    d.formToTray = {{1, 1, 11101}};
    bindPrinter(d);
    std::uint16_t bins[2] = {0, 0xAAAA};
    EXPECT_EQ(ask(DC_BINS, bins), 1);
    EXPECT_EQ(bins[0], 15);
    EXPECT_EQ(bins[1], 0xAAAA);
    std::uint8_t names[48 + 2];
    std::memset(names, 0xAA, sizeof names);
    EXPECT_EQ(ask(DC_BINNAMES, names), 1);
    EXPECT_EQ(narrow(names, 24), "Form Select");
    EXPECT_EQ(names[48], 0xAA);
}

/// Counts the restores of the printer's device group.
class DeviceGroupCountingUI : public FlagsPrinterUI {
public:
    using FlagsPrinterUI::FlagsPrinterUI;
    GAttributeComposite* restoreGroup(std::uint32_t number, std::span<const std::uint8_t> bytes) override
    {
        // Only group 365 is counted. The call is passed on regardless, so the printer behaves as
        // it would without the counter.
        deviceGroupRestores += number == 365 ? 1 : 0;
        return FlagsPrinterUI::restoreGroup(number, bytes);
    }
    int deviceGroupRestores = 0;
};

// Each form the list offers passed the limit test and was checked against
// the form-to-tray assignments; those are read from the printer's data once.
TEST_F(DeviceCapabilities, ThePaperListRestoresTheFormAssignmentsOnce)
{
    auto counting = std::make_unique<DeviceGroupCountingUI>(handle_, RWWString(testPrinter), RWWString(testDriver),
                                                            RWWString(u"LPT1:"));
    ASSERT_TRUE(drvtest::PrinterFixture::install(description_, *counting));
    // The reference is taken before the move, which leaves counting empty but does not move the
    // object itself, so ui stays valid while ui_ owns it.
    DeviceGroupCountingUI& ui = *counting;
    ui_ = std::move(counting);
    const std::size_t forms = ui.spoolerForms().size();
    // The list cannot be longer than the spooler's forms, so this is room enough, with one more
    // word to show a write past the end.
    std::vector<WORD> papers(forms + 1, 0xAAAA);
    // Asked once, directly with an output. A first call for the count alone could restore the
    // group as well and blur the number checked below.
    const std::int32_t count = ask(DC_PAPERS, papers.data());
    ASSERT_GT(count, 1);
    EXPECT_EQ(ui.deviceGroupRestores, 1);
    EXPECT_EQ(papers[static_cast<std::size_t>(count)], 0xAAAA);
    std::vector<std::uint8_t> names(128 * forms, 0);
    // Set back to 0 so that the names are counted on their own and not together with the paper
    // list.
    ui.deviceGroupRestores = 0;
    EXPECT_EQ(ask(DC_PAPERNAMES, names.data()), count);
    EXPECT_EQ(ui.deviceGroupRestores, 1);
}

TEST_F(DeviceCapabilities, TrayNamesAreCutTo23CharactersAndAZero)
{
    auto d = profile();
    d.resourceLibrary = "qvrestest.dll";
    d.devices[0].slots = {{"Tray", 1, 1}, {"Second", 2, 2}};
    bindPrinter(d);
    std::vector<GTray*> trays;
    std::int32_t count = 0;
    // The callback has no captures because it is passed as a plain function pointer; the vector
    // travels through the user argument. Returning 1 keeps the enumeration going, so both trays
    // are collected. They are the UI object's own trays, and changing one in place changes what it
    // answers next.
    ui_->enumerateInputBins(
        [](GTray* tray, GResourceMapping*, std::int32_t, void* user, std::int32_t*) -> int {
            static_cast<std::vector<GTray*>*>(user)->push_back(tray);
            return 1;
        },
        &trays, 1, count);
    ASSERT_EQ(trays.size(), 2u);
    const char* thirty = "A thirty character tray name!!";
    ASSERT_EQ(std::strlen(thirty), 30u);
    *trays[0]->displayString() = GDisplayString(0, thirty, nullptr);

    std::vector<std::uint8_t> names(2 * 48, 0xAA);
    ASSERT_EQ(ask(DC_BINNAMES, names.data()), 2);
    EXPECT_EQ(narrow(names.data(), 24), "A thirty character tray");
    // The name ends after 23 characters, so its closing zero takes bytes 46 and 47, the last of
    // the 48-byte entry. The second name starts right behind it.
    EXPECT_EQ(names[46], 0);
    EXPECT_EQ(names[47], 0);
    EXPECT_EQ(narrow(names.data() + 48, 24), "Resource 105") << "no display string: the mapping's resource";
    std::uint16_t bins[2] = {};
    EXPECT_EQ(ask(DC_BINS, bins), 2);
    EXPECT_EQ(bins[0], 1);
    EXPECT_EQ(bins[1], 2);
}

TEST_F(DeviceCapabilities, TheResolutionListSkipsRepeatsAndRefusesQualityCodesWhenAsked)
{
    auto d = profile();
    d.resolutions = {600, 600, 1200};
    d.qualityCodes.clear();
    bindPrinter(d);
    // There is room for three pairs, so a list that failed to skip the repeated 600 would still
    // fit and show up in the count. Each pair is x then y, which makes pairs[3] the y of the
    // second entry.
    std::int32_t pairs[6] = {};
    EXPECT_EQ(ask(DC_ENUMRESOLUTIONS, pairs), 2);
    EXPECT_EQ(pairs[0], 600);
    EXPECT_EQ(pairs[3], 1200);

    // Entries with dots per inch and quality codes -3 and -4 list their dots per inch.
    bindPrinter(profile());
    EXPECT_EQ(ask(DC_ENUMRESOLUTIONS, pairs), 2);
    EXPECT_EQ(std::vector<std::int32_t>(pairs, pairs + 4), (std::vector<std::int32_t>{300, 300, 600, 600}));
    // Under this flag the same list is refused with -1 because its entries carry quality codes,
    // although it could be given in dots per inch just above.
    ui_->setApplicationFlags(0x20000000);
    EXPECT_EQ(ask(DC_ENUMRESOLUTIONS, pairs), -1);
}

TEST_F(DeviceCapabilities, FlagsDevModeAndSettingsAnswers)
{
    EXPECT_EQ(ask(DC_EXTRA), 952);
    ui_->setApplicationFlags(0x100);
    // The flag takes away the private part, 46 + 906 bytes, while the public size stays 220.
    EXPECT_EQ(ask(DC_EXTRA), 0);
    EXPECT_EQ(ask(DC_SIZE), 220);
    ui_->setApplicationFlags(0);

    EXPECT_EQ(ask(DC_NUP), -1);
    EXPECT_EQ(ui_->devModeObject(), nullptr);
    EXPECT_EQ(ask(DC_BINNAMES), -1) << "no resource library";
    EXPECT_EQ(ask(DC_BINS), 2) << "the upper tray and the manual feed; the trays need no resource library";

    ASSERT_EQ(ui_->makeDevMode(nullptr), 1);
    // Both resolutions are set by hand, since the extents are converted with the values held in
    // this object.
    ui_->devModeObject()->setField16(GDevModeView::offPrintQuality, 600);
    ui_->devModeObject()->setField16(GDevModeView::offYResolution, 600);
    // 3 x 5 inches to 8.5 x 14 inches, packed as height and width in tenths of a millimetre.
    EXPECT_EQ(ui_->minExtent(), 1270 << 16 | 762);
    // 14 inches are 355.6 mm and 8.5 inches 215.9 mm, so the height 3556 goes into the upper word
    // and the width 2159 into the lower one. The shift binds before the or, so no brackets are
    // needed.
    EXPECT_EQ(ui_->maxExtent(), 3556 << 16 | 2159);
    // One missing resolution is enough for an answer of 0: x is still 600 here, and the maximum is
    // given up as well as the minimum.
    ui_->devModeObject()->setField16(GDevModeView::offYResolution, 0);
    EXPECT_EQ(ui_->minExtent(), 0) << "no resolution to convert with";
    EXPECT_EQ(ui_->maxExtent(), 0);

    // The answer is the turn from portrait to landscape, not the page's own angle. Thus 0 and 90
    // both give 90, and 180 and 270 both give 270.
    struct Case {
        std::int16_t degrees;
        std::int32_t answer;
    } cases[] = {{0, 90}, {90, 90}, {180, 270}, {270, 270}};
    for (const Case& c : cases) {
        drvtest::JobSettingsDescription job;
        job.orientation = c.degrees;
        std::unique_ptr<GAttributeComposite> s(settings(job));
        ASSERT_EQ(ui_->devModeObject()->storeSettings(s.get()), 1);
        EXPECT_EQ(ui_->orientation(), c.answer) << c.degrees;
    }
    std::unique_ptr<GAttributeComposite> s(settings());
    // removeByKey gives the removed setting to the caller, who has to delete it. The tree is then
    // stored without an orientation, which must give 0 and not one of the two angles.
    delete s->findByKey(362)->removeByKey(265);
    ASSERT_EQ(ui_->devModeObject()->storeSettings(s.get()), 1);
    EXPECT_EQ(ui_->orientation(), 0) << "no orientation setting";
}

} // namespace
} // namespace drvuitest
