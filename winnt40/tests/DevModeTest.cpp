// The DEVMODE object: defaults, the settings in the private area, the
// public fields both ways, adoption and short copies.
#include "DevModeFixture.h"

#include "GPJL.h"
#include "GStringAttribute.h"
#include "GValueAttribute.h"

#include "winshim/spooler.h"

#include <cstring>
#include <random>

namespace drvuitest {
namespace {

using D = GDriverDevMode;
using V = GDevModeView;

// Offsets and sizes are written as plain numbers, not taken from the driver's constants, so a
// layout that shifts is noticed even when its reader and writer shift together. The 270 bytes
// compared are the public part, the private header and the two words in front of the settings
// data: 220 + 46 + 4.
TEST_F(DevModeTest, DefaultPublicFieldsAndPrivateHeaderAreTheGoldenBytes)
{
    auto dm = fresh();
    const std::vector<std::uint8_t> b = copyOf(*dm);
    std::vector<std::uint8_t> golden(270, 0);
    setName(golden, 0, u"QV DEVMODE");
    setWord(golden, 64, 0x401);
    setWord(golden, 66, 24);
    setWord(golden, 68, 220);
    // The extra size is the total less the public part, 1172 - 220 = 952, which is also the
    // private header and data together, 46 + 906.
    setWord(golden, 70, 952);
    // A filled field need not have its bit here: scale is 100 below without a scale bit, while
    // orientation at offset 76 stays zero and has no bit either.
    setDword(golden, 72, D::DM_FORMNAME | D::DM_COLOR | D::DM_DUPLEX | D::DM_ICMMETHOD | D::DM_ICMINTENT);
    setWord(golden, 78, 1);   // Letter
    setWord(golden, 84, 100); // scale
    setWord(golden, 92, 2);   // colour
    setWord(golden, 94, 1);   // simplex
    setName(golden, 102, u"Letter");
    setDword(golden, 188, 2); // colour matching by the system (350 = 1)
    setDword(golden, 192, 2); // intent from 351 = 0
    setWord(golden, 220, 1172);
    setWord(golden, 222, 46);
    const char model[] = "QV DEVMODE Driver";
    // sizeof counts the closing zero, so one is taken off, and the zero after the name comes from
    // the zeroed vector. The 17 characters end at 241, well before the word at 262.
    std::memcpy(golden.data() + 224, model, sizeof model - 1);
    setWord(golden, 262, 4);
    setWord(golden, 264, 50);
    // Length 0 beside capacity 902 is the state before a first store. The 906 bytes of private
    // data are these two words, 2 + 2, and 902 bytes for the settings.
    setWord(golden, 266, 0);
    setWord(golden, 268, 902);
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 270), golden);
    EXPECT_EQ(b[270], 0) << "no settings stored";
    EXPECT_EQ(dm->totalSize(), 1172u);
    EXPECT_EQ(dm->publicSize(), 220u);
    EXPECT_EQ(dm->privateHeaderSize(), 46u);
    EXPECT_EQ(dm->privateDataSize(), 906u);
    EXPECT_EQ(dm->driverExtraSize(), 1172u);
    EXPECT_EQ(dm->isOwnDevMode(reinterpret_cast<const DEVMODEW*>(b.data())), 1);
    // With nothing stored the answer is null, not an empty tree, so a caller has to test the
    // pointer before using it.
    EXPECT_EQ(dm->restoreSettings(), nullptr);
    EXPECT_EQ(dm->modelName().str(), u"QV DEVMODE Driver");
    EXPECT_EQ(dm->deviceName().str(), u"QV DEVMODE");
}

// One row of the round-trip table. The pairs in resolution go into group 249 and those in
// jobValues into group 364, both on top of the tree made from job. The bits are a mask: further
// bits may be set without failing the row.
struct RoundTrip {
    const char* name;
    drvtest::JobSettingsDescription job;
    std::vector<std::pair<std::uint32_t, std::int16_t>> resolution; // extra values of 249
    std::vector<std::pair<std::uint32_t, std::int16_t>> jobValues;
    std::uint32_t bits;     // dmFields bits that must be set
    std::size_t offset;     // a public field and its value
    std::int32_t value;
    bool survivesMerge = true; // the merge resets colour matching an own object lacks
};

TEST_F(DevModeTest, SettingsSurviveTheDevModeAndReadBackEqualOverEveryPublicMapping)
{
    const std::size_t userForm = addUserForm(handle_, u"Half sheet", 139700, 215900);
    ASSERT_GT(userForm, 41u);
    // A job names a user form by 0x3FFF plus its number, while the public paper size holds the
    // number itself: form 42 would be 0x4029 in the tree and 42 in the DEVMODE.
    const auto userCode = static_cast<std::int16_t>(0x3FFF + userForm);
    // The common base is Letter at 600 dots per inch, so a row differs from its neighbours only in
    // what its name says.
    const auto job = [](std::int16_t orientation, std::int16_t paper = 1) {
        drvtest::JobSettingsDescription j;
        j.orientation = orientation;
        j.paperSizeCode = paper;
        j.resolution = 600;
        return j;
    };
    drvtest::JobSettingsDescription source19 = job(0);
    source19.firstSource = 19;
    source19.firstMediaType = "Glossy";
    drvtest::JobSettingsDescription medium = job(0);
    medium.resolution = 300;
    drvtest::JobSettingsDescription copies = job(0);
    copies.copies = 5;
    copies.collate = 1;
    // The public value often says less than the tree. Angles 0 and 180 both give orientation 1,
    // and 90 and 270 both give 2, so the exact angle has to come back from elsewhere. Duplex
    // depends on the orientation too: 253 = 1 gives 3 on a portrait page but 2 at 90 degrees, and
    // portrait needs 253 = 2 to reach that same 2.
    const std::vector<RoundTrip> cases = {
        {"portrait", job(0), {}, {}, D::DM_ORIENTATION, V::offOrientation, 1},
        {"landscape 90", job(90), {}, {}, D::DM_ORIENTATION, V::offOrientation, 2},
        {"turned 180 kept by 929", job(180), {}, {}, D::DM_ORIENTATION, V::offOrientation, 1},
        {"landscape 270 kept by 929", job(270), {}, {}, D::DM_ORIENTATION, V::offOrientation, 2},
        {"A4", job(0, 23), {}, {}, D::DM_PAPERSIZE | D::DM_FORMNAME, V::offPaperSize, 9},
        {"user form", job(0, userCode), {}, {}, D::DM_PAPERSIZE | D::DM_FORMNAME, V::offPaperSize,
         static_cast<std::int32_t>(userForm)},
        {"named source 19", source19, {}, {}, D::DM_DEFAULTSOURCE, V::offDefaultSource, 3},
        {"high quality code", job(0), {{325, 2}, {902, -4}}, {{901, 1}}, D::DM_PRINTQUALITY, V::offPrintQuality, -4},
        {"medium quality code", medium, {{325, 1}, {902, -3}}, {{901, 0}}, D::DM_PRINTQUALITY, V::offPrintQuality, -3},
        {"dots per inch", job(0), {{325, 2}}, {}, D::DM_PRINTQUALITY | D::DM_YRESOLUTION, V::offPrintQuality, 600},
        {"grey", job(0), {}, {{294, 1}, {296, 1}}, D::DM_COLOR, V::offColor, 1},
        {"colour", job(0), {}, {{294, 1}, {296, 0}}, D::DM_COLOR, V::offColor, 2},
        {"colour matching", job(0), {}, {{298, 1}, {350, 1}, {351, 2}}, D::DM_ICMMETHOD | D::DM_ICMINTENT,
         V::offICMMethod, 2, false},
        {"long-edge duplex", job(0), {}, {{253, 2}}, D::DM_DUPLEX, V::offDuplex, 2},
        {"short-edge duplex", job(0), {}, {{253, 1}}, D::DM_DUPLEX, V::offDuplex, 3},
        {"landscape duplex", job(90), {}, {{253, 1}}, D::DM_DUPLEX, V::offDuplex, 2},
        {"copies and collate", copies, {}, {}, D::DM_COPIES | D::DM_COLLATE, V::offCopies, 5},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = settings(c.job);
        for (const auto& [key, value] : c.resolution)
            putValue(s.get(), 249, key, value);
        for (const auto& [key, value] : c.jobValues)
            putValue(s.get(), 364, key, value);
        // Each row gets a new object, so bits and values left by the row before cannot satisfy its
        // checks.
        auto dm = fresh();
        ASSERT_EQ(dm->storeSettings(s.get()), 1);
        EXPECT_EQ(dm->fields() & c.bits, c.bits);
        // The width is chosen by offset: from offICMMethod on the field is read as 32 bits, before
        // it as 16. That fits the offsets in this table, but a row for an earlier 32-bit field,
        // such as the field bits at 72, would need another rule.
        const std::int32_t actual = c.offset >= V::offICMMethod ? static_cast<std::int32_t>(dm->field32(c.offset))
                                                                 : dm->field16(c.offset);
        EXPECT_EQ(actual, c.value);

        // The restored tree is a new object that belongs to the caller, hence the unique_ptr.
        // Comparing text rather than pointers checks the structure and values of the whole tree.
        std::unique_ptr<GAttributeComposite> same(dm->restoreSettings());
        ASSERT_NE(same, nullptr);
        EXPECT_EQ(treeText(same.get()), treeText(s.get()));

        // A caller's copy carried into a new object holding the default
        // settings (as the UI object makes it) reads back as the same tree.
        std::vector<std::uint8_t> copy = copyOf(*dm);
        auto other = fresh();
        // The defaults must be stored before copyFrom, because the merge under test is the one
        // into an object that already holds settings. Without this line the copy would meet an
        // empty private area.
        ASSERT_EQ(other->storeSettings(settings().get()), 1);
        ASSERT_EQ(other->copyFrom(reinterpret_cast<const DEVMODEW*>(copy.data())), 1);
        std::unique_ptr<GAttributeComposite> back(other->restoreSettings());
        ASSERT_NE(back, nullptr);
        // Where the merge resets a value, the texts differ, so only their lengths are compared.
        // That still notices an entry lost or added, but not a value replaced by another with the
        // same number of digits.
        if (c.survivesMerge)
            EXPECT_EQ(treeText(back.get()), treeText(s.get()));
        else
            EXPECT_EQ(treeText(back.get()).size(), treeText(s.get()).size());
    }
}

TEST_F(DevModeTest, FormNameFollowsThePaperSizeAndQualityCodesResolveThroughTheList)
{
    auto dm = fresh();
    auto s = settings();
    putValue(s.get(), 249, 902, -4);
    putValue(s.get(), 249, 325, 2);
    putValue(s.get(), 364, 901, 1);
    // Only the paper code in the tree is changed, from the default to 23. The form name checked
    // below must therefore be derived from it during the store.
    putValue(s.get(), 362, 260, 23);
    ASSERT_EQ(dm->storeSettings(s.get()), 1);
    EXPECT_EQ(dm->name(V::offFormName), u"A4");
    EXPECT_EQ(dm->printQuality(), -4);
    EXPECT_EQ(dm->xResolution(), 600);
    // These three receive the results of resolveQuality. The index is 1 for the 300-dpi entry, the
    // first in the list, and is the same number that the medium quality row above keeps under 325.
    std::int16_t x = 0, y = 0, index = 0;
    EXPECT_EQ(dm->resolveQuality(-3, x, y, index), 1);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(index, 1);
    // No entry carries -2. Since the list has codes, the lookup fails instead of falling back to
    // the position.
    EXPECT_EQ(dm->resolveQuality(-2, x, y, index), 0) << "codes select by 902 when the entries carry one";
    std::int16_t code = 0;
    EXPECT_EQ(dm->findQualityCode(300, code), 1);
    EXPECT_EQ(code, -3);

    // Without codes in the list, -4 to -1 select by position, the last
    // entry standing in for missing ones.
    auto plain = profile();
    plain.qualityCodes.clear();
    bindPrinter(plain);
    // The object is made after the rebind so that it works with the list without codes. That list
    // has two entries, 300 and 600: -4 takes the first, -1 would be the fourth and so gets the
    // last, and -5 lies outside the range and is refused.
    auto dm2 = fresh();
    EXPECT_EQ(dm2->resolveQuality(-4, x, y, index), 1);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(dm2->resolveQuality(-1, x, y, index), 1);
    EXPECT_EQ(x, 600);
    EXPECT_EQ(dm2->resolveQuality(-5, x, y, index), 0);
    auto s2 = settings();
    // With 902 at 0 the code comes from the quality level in 901, where 1 stands for -4 as in the
    // high quality row. The same -4 meant 600 dots per inch above, through its code, and means 300
    // here, through its position.
    putValue(s2.get(), 249, 902, 0);
    putValue(s2.get(), 364, 901, 1);
    ASSERT_EQ(dm2->storeSettings(s2.get()), 1);
    EXPECT_EQ(dm2->printQuality(), -4);
    EXPECT_EQ(dm2->xResolution(), 300) << "the first entry's x";
}

// A sheet changes the resolution, not its quality code: without a quality
// level the public part names the code of the resolution held, so reading
// the DEVMODE back keeps it. A tree stored when the resolution group stood at
// its top has the group moved into the document part, where a job reads it.
TEST_F(DevModeTest, ThePublicResolutionIsTheOneTheSettingsHold)
{
    auto dm = fresh();
    auto s = settings();
    // The tree contradicts itself on purpose: code -3 belongs to the 300-dpi entry, but the values
    // beside it say 600. The store has to follow the resolution and publish -4.
    putValue(s.get(), 249, 902, -3);
    putValue(s.get(), 249, 323, 600);
    putValue(s.get(), 249, 324, 600);
    putValue(s.get(), 249, 325, 2);
    ASSERT_EQ(dm->storeSettings(s.get()), 1);
    EXPECT_EQ(dm->printQuality(), -4) << "the 600-dpi entry's code";
    std::unique_ptr<GAttributeComposite> back(dm->restoreSettings());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(valueIn(back.get(), 323)->value(), 600);
    EXPECT_EQ(valueIn(back.get(), 325)->value(), 2);

    auto old = settings();
    // Rebuilds the old shape by lifting group 249 out of the document part 362 and hanging it at
    // the top. removeByKey hands the group over to the caller, and release passes it on to the
    // tree, so it has one owner throughout.
    std::unique_ptr<GObject> group(old->findByKey(362)->removeByKey(249));
    ASSERT_NE(group, nullptr);
    old->append(group.release());
    putValue(old.get(), 249, 323, 600);
    putValue(old.get(), 249, 324, 600);
    ASSERT_EQ(dm->storeSettings(old.get()), 1);
    back.reset(dm->restoreSettings());
    ASSERT_NE(back, nullptr);
    // The top level is walked entry by entry, so a group left there is noticed even if a second
    // copy sits in the document part, which is looked at afterwards.
    for (int i = 0; i < back->entries(); ++i)
        EXPECT_NE(back->at(static_cast<std::uint32_t>(i))->key(), 249u) << "no group left at the top";
    const GObject* document = back->findByKey(362);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(valueIn(document->findByKey(249), 323)->value(), 600);
}

// Random printable text compresses to about six bits a character, so a
// search over its length finds trees whose compressed form is exactly n bytes.
std::unique_ptr<GAttributeComposite> treeCompressingTo(const std::unique_ptr<GAttributeComposite>& base,
                                                       GNT40DevMode& dm, std::size_t n)
{
    // The text grows by one character at a time until the size is reached. A single step can jump
    // over n, and then the next seed tries another text. The standard fixes the numbers mt19937
    // gives for a seed, so each run finds the same trees. If no seed hits n the result is null,
    // which the caller must check.
    for (unsigned seed = 1; seed < 20; ++seed) {
        std::mt19937 random(seed);
        std::string text;
        for (std::size_t length = 0; length < 1800; ++length) {
            // Gives the characters from 33 to 126, which leaves out the space and the zero that
            // would end the string early.
            text.push_back(static_cast<char>('!' + random() % 94));
            std::unique_ptr<GAttributeComposite> tree(new GAttributeComposite(*base));
            tree->append(new GStringAttribute(text.c_str(), 9001));
            // The buffer is much larger than the 902-byte field, so a tree that is one byte too
            // long can still be measured here.
            std::vector<std::uint8_t> out(4096);
            const std::size_t got = dm.serializeSettings(out.data(), out.size(), tree.get());
            if (got == n)
                return tree;
            if (got > n)
                break;
        }
    }
    return nullptr;
}

TEST_F(DevModeTest, ACompressedTreeOf902BytesFitsAnd903AreRefusedKeepingTheOldData)
{
    auto dm = fresh();
    auto base = settings();
    auto fits = treeCompressingTo(base, *dm, 902);
    auto tooBig = treeCompressingTo(base, *dm, 903);
    ASSERT_NE(fits, nullptr);
    ASSERT_NE(tooBig, nullptr);

    ASSERT_EQ(dm->storeSettings(fits.get()), 1);
    EXPECT_EQ(dm->privateArea().data.length.get(), 902);
    // Taken between the two stores, as the refused one must be compared with the state that the
    // accepted one left.
    const std::vector<std::uint8_t> before = copyOf(*dm);
    EXPECT_EQ(dm->storeSettings(tooBig.get()), 0);
    const std::vector<std::uint8_t> after = copyOf(*dm);
    // The comparison starts at the length word at 266 and runs through the capacity and the data
    // to the end. It says nothing about the public fields or the private header.
    EXPECT_TRUE(std::equal(before.begin() + 266, before.end(), after.begin() + 266)) << "the old data stays";
    std::unique_ptr<GAttributeComposite> back(dm->restoreSettings());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(treeText(back.get()), treeText(fits.get()));

    // A tree that serialises past the 4,096-byte block is refused too.
    std::unique_ptr<GAttributeComposite> huge(new GAttributeComposite(*base));
    // Equal letters compress far better than the random text above, so what this tree runs into is
    // the limit on the serialised form, not the 902 bytes for the compressed one.
    huge->append(new GStringAttribute(std::string(5000, 'a').c_str(), 9001));
    EXPECT_EQ(dm->storeSettings(huge.get()), 0);
    EXPECT_EQ(dm->privateArea().data.length.get(), 902);
}

TEST_F(DevModeTest, OnlyThisDriversOwnStoredDevModeIsAdopted)
{
    auto source = fresh();
    ASSERT_EQ(source->storeSettings(settings().get()), 1);
    std::u16string name(testPrinter);
    // SetPrinterW at level 2 needs a handle opened with administer access, so the fixture's own
    // handle is not relied on for writing.
    PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE adminHandle = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &adminHandle, &admin));
    handles_.push_back(adminHandle);
    // The bytes are taken by value because pDevMode is a pointer to writable data; the copy lives
    // until SetPrinterW has returned.
    const auto store = [adminHandle](std::vector<std::uint8_t> bytes) {
        PRINTER_INFO_2W info{};
        info.pDevMode = reinterpret_cast<DEVMODEW*>(bytes.data());
        return SetPrinterW(adminHandle, 2, reinterpret_cast<LPBYTE>(&info), 0);
    };
    // Each case overwrites one word of a valid DEVMODE. Offset 0 means no change. Several values
    // miss the right one by just one, such as header size 47 for 46 or capacity 903 for 902, so a
    // check that only tests a rough range would fail here. Offset 300 lies inside the settings
    // data, which starts at 270.
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint16_t value;
        bool adopted;
    };
    // Settings that do not read are no settings of this driver: only the
    // public part of such a DEVMODE is kept, to merge over the defaults.
    for (const Case& c : {Case{"own", 0, 0, true}, Case{"driver version 23", 66, 23, false},
                          Case{"capacity 0xFFFF", 268, 0xFFFF, false}, Case{"capacity 903", 268, 903, false},
                          Case{"header size 47", 222, 47, false}, Case{"total size 1171", 220, 1171, false},
                          Case{"length 903", 266, 903, false}, Case{"no settings", 266, 0, false},
                          Case{"settings garbled", 300, 0x5A5A, false}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = copyOf(*source);
        if (c.offset)
            setWord(bytes, c.offset, c.value);
        ASSERT_TRUE(store(bytes));
        // Built straight on the handle after the store, so that it meets the DEVMODE just written
        // to the printer.
        GNT40DevMode dm(ui_.get(), handle_);
        EXPECT_EQ(dm.isAdopted(), c.adopted ? 1 : 0);
        // The copy out is always exactly the buffer it goes into.
        auto out = std::make_unique<std::uint8_t[]>(devmode::totalSize);
        EXPECT_EQ(dm.copyTo(reinterpret_cast<DEVMODEW*>(out.get())), 1);
        // A capacity of 0xFFFF or 903 in the stored bytes must not be carried over, since it would
        // describe more room than the 902-byte field has.
        EXPECT_EQ(dm.privateArea().data.capacity.get(), 902);
        EXPECT_LE(dm.privateArea().data.length.get(), 902) << "data longer than its field is none";
        std::unique_ptr<GAttributeComposite> restored(dm.restoreSettings());
        EXPECT_EQ(restored != nullptr, c.adopted);
        const auto* kept = reinterpret_cast<const std::uint8_t*>(dm.storedPublicPart());
        // The kept public part and adoption exclude each other: an adopted DEVMODE leaves this
        // pointer null.
        ASSERT_EQ(kept != nullptr, !c.adopted);
        if (kept) {
            EXPECT_EQ(GDevModeView(kept, devmode::publicSize).driverExtra(), 0);
            // Comparison begins at the field bits at 72. The words before them can differ, because
            // a case may alter the driver version at 66 and the kept part has its extra size at 70
            // set to 0.
            EXPECT_TRUE(std::equal(kept + 72, kept + devmode::publicSize, bytes.begin() + 72)) << "the public fields";
        }
    }
}

TEST_F(DevModeTest, TheUIObjectMakesItsDevModeAndMergesTheCallersIn)
{
    // There is no object until makeDevMode is called. A null argument then gives the plain
    // defaults, with paper size 1.
    EXPECT_EQ(ui_->devModeObject(), nullptr);
    ASSERT_EQ(ui_->makeDevMode(nullptr), 1);
    GNT40DevMode* first = ui_->devModeObject();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->isAdopted(), 0);
    EXPECT_EQ(first->field16(V::offPaperSize), 1);

    auto caller = fresh();
    auto s = settings();
    // Value 291 marks the caller's tree, so finding 3 after the merge shows that the settings came
    // across and not just the public fields.
    putValue(s.get(), 364, 291, 3);
    ASSERT_EQ(caller->storeSettings(s.get()), 1);
    std::vector<std::uint8_t> in = copyOf(*caller);
    ASSERT_EQ(ui_->makeDevMode(reinterpret_cast<const DEVMODEW*>(in.data())), 1);
    // The object is fetched again after the second makeDevMode; the pointer in first is not used
    // past that call.
    std::unique_ptr<GAttributeComposite> tree(ui_->devModeObject()->restoreSettings());
    ASSERT_NE(tree, nullptr) << "the caller's settings came with its own kind of DEVMODE";
    EXPECT_EQ(valueIn(tree.get(), 291)->value(), 3);
}

TEST_F(DevModeTest, PublicOnlyApplicationsGetA220ByteCopy)
{
    ui_->setApplicationFlags(0x40000);
    auto dm = fresh();
    // The vector holds exactly the public part, so the copy must stop after 220 bytes. The extra
    // size has to be 0 as well, or a reader would look for private data behind the end.
    std::vector<std::uint8_t> out(220, 0xCC);
    ASSERT_EQ(dm->copyTo(reinterpret_cast<DEVMODEW*>(out.data())), 1);
    EXPECT_EQ(word(out, 68), 220);
    EXPECT_EQ(word(out, 70), 0);
    EXPECT_EQ(dm->copyTo(nullptr), 0);

    // The object made under the flag now gives the full 1172 bytes, so the flag is looked at when
    // copying and not when the object is made.
    ui_->setApplicationFlags(0);
    std::vector<std::uint8_t> full(1172);
    ASSERT_EQ(dm->copyTo(reinterpret_cast<DEVMODEW*>(full.data())), 1);
    EXPECT_EQ(word(full, 70), 952);
}

TEST_F(DevModeTest, MonochromeFlagTurnsColourDefaultsGreyOnlyWhereTheCapabilitySays)
{
    ui_->setApplicationFlags(0x80);
    EXPECT_EQ(fresh()->field16(V::offColor), 2) << "capability 1 keeps colour";
    auto grey = profile();
    grey.colorCapability = 2;
    grey.colorSetting = 0;
    bindPrinter(grey);
    // The flag is set again after the rebind, before the object is made, because the default
    // colour is decided while making it.
    ui_->setApplicationFlags(0x80);
    auto dm = fresh();
    EXPECT_EQ(dm->field16(V::offColor), 1);
    EXPECT_NE(dm->fields() & D::DM_COLOR, 0u);
}

TEST_F(DevModeTest, CollateFollowsTheCollateSupport)
{
    auto dm = fresh();
    // With collate support the bit is put back and the value becomes 1, whether it was missing or
    // out of range like the 7 below.
    dm->setBits(D::DM_COLLATE, false);
    dm->adjustCollate();
    EXPECT_NE(dm->fields() & D::DM_COLLATE, 0u);
    EXPECT_EQ(dm->field16(V::offCollate), 1);
    dm->setField16(V::offCollate, 7);
    dm->adjustCollate();
    EXPECT_EQ(dm->field16(V::offCollate), 1);

    auto none = profile();
    none.collate = 0;
    bindPrinter(none);
    auto dm2 = fresh();
    // Without support both halves are undone: the bit is cleared and the value goes back to 0,
    // even though the two agreed with each other.
    dm2->setBits(D::DM_COLLATE, true);
    dm2->setField16(V::offCollate, 1);
    dm2->adjustCollate();
    EXPECT_EQ(dm2->fields() & D::DM_COLLATE, 0u);
    EXPECT_EQ(dm2->field16(V::offCollate), 0);
}

} // namespace
} // namespace drvuitest
