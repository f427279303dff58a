// Fonts on printer mass storage: the printer values behind the devices,
// directory files read into device-font lists, and damaged directories.

#include "DirectoryFixture.h"
#include "GMassStorage.h"
#include "GoldenBytes.h"
#include "RWFile.h"
#include "TestDriverInstance.h"
#include "TestPlatformFactory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace {

using drvtest::TestPlatformFactory;
using fonttest::DirectoryEntry;
using fonttest::DirectoryFile;

// Runs the mass storage functions against a test platform whose printer values and driver
// directory can be set and inspected. Tests store masks and font paths as printer values, or write
// directory files to disk, and then check what the devices read back. A list needs its steps in
// order: install() writes the file and records its path, open() reads it, and buildFontList()
// turns it into descriptions. Each test gets a new fixture, so stored values do not carry over.
class MassStorageTest : public ::testing::Test {
protected:
    TestPlatformFactory platform;
    drvtest::TestDriverInstance printer;

    // An absent value comes back as nullopt, which keeps it apart from a stored 0; both mean that
    // the devices are disabled, but they are different states.
    std::optional<std::uint32_t> dword(const char16_t* name)
    {
        auto v = platform.printerValue(&printer, name);
        if (!v)
            return std::nullopt;
        return v->dword;
    }
    RWWString inDriverDirectory(const char16_t* name)
    {
        RWWString path = platform.driverDirectory();
        path += platform.pathSeparator();
        path += name;
        return path;
    }
    // Writes `file` as the directory of `device`, inside the driver directory.
    void install(std::int32_t device, const DirectoryFile& file)
    {
        const std::string name = "device" + std::to_string(device) + ".dir";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before its path is recorded.
        std::ofstream(platform.driverHostDirectory() + "/" + name, std::ios::binary)
            << fonttest::directoryBytes(file);
        // A failed ASSERT here leaves only install(); the calling test goes on.
        ASSERT_EQ(setMassStorageFontPath(&printer, device,
                                         inDriverDirectory(RWWString(name.c_str(), RWWString::ascii).data())),
                  1);
    }
    // Gives null when the directory does not open, so callers can test for refusal. The caller
    // owns the list, which outlives the local device it was built from.
    std::unique_ptr<GDeviceFontList> listOf(std::int32_t device)
    {
        GMassStorageFontDevice d(device, &printer);
        std::uint32_t key = 0;
        if (!d.open(key))
            return nullptr;
        EXPECT_EQ(key, gmassstorage::fontListKeys[device]);
        return std::unique_ptr<GDeviceFontList>(d.buildFontList());
    }
};

TEST_F(MassStorageTest, DisabledMasksRoundTrip)
{
    // No value: every device is disabled.
    EXPECT_EQ(isMassStorageDeviceDisabled(&printer, 6), 1);
    EXPECT_EQ(enableMassStorageDevice(&printer, 6, 1), 1);
    // The stored value holds enabled bits, the inverse of the mask in the calls: enabling device 6
    // alone stores 1 << 6 = 64.
    EXPECT_EQ(dword(u"DisabledMSDs"), 64u);
    EXPECT_EQ(isMassStorageDeviceDisabled(&printer, 6), 0);
    EXPECT_EQ(isMassStorageDeviceDisabled(&printer, 7), 1);

    // Ten devices take part, so the stored value is the inverted mask cut to 0x3FF. With only bit
    // 9 disabled, 0x3FF less 0x200 leaves 0x1FF.
    struct {
        const char* name;
        std::uint32_t mask;
        std::uint32_t stored;
    } masks[] = {
        {"enable all", 0, 0x3FF},
        {"disable all", 0xFFFFFFFF, 0},
        {"only device 9 disabled", 1u << 9, 0x1FF},
    };
    for (const auto& m : masks) {
        ASSERT_EQ(setDisabledMask(&printer, m.mask), 1);
        EXPECT_EQ(dword(u"DisabledMSDs"), m.stored) << m.name;
        EXPECT_EQ(disabledMask(&printer) & 0x3FF, m.mask & 0x3FF) << m.name;
    }
    // Read as plain enabled bits this value would switch everything on, so the reader has to treat
    // it as a special case.
    platform.setPrinterDword(&printer, u"DisabledMSDs", 0xFFFFFFFF);
    EXPECT_EQ(isMassStorageDeviceDisabled(&printer, 0), 1) << "a stored -1 reads as all disabled";

    // Neither 0 nor 1 changes nothing; a failed store is reported.
    setDisabledMask(&printer, 0);
    EXPECT_EQ(enableMassStorageDevice(&printer, 3, 2), 1);
    EXPECT_EQ(isMassStorageDeviceDisabled(&printer, 3), 0);
    platform.setPrinterWritesFail(true);
    // The failed store must leave the old state in place: device 3 is still enabled when read
    // below.
    EXPECT_EQ(enableMassStorageDevice(&printer, 3, 0), 0);
    platform.setPrinterWritesFail(false);
    EXPECT_EQ(isMassStorageDeviceDisabled(&printer, 3), 0);
}

TEST_F(MassStorageTest, FreeDevicesAndTheFlag)
{
    setMassStorageFontPath(&printer, 6, u"a.dir");
    setMassStorageFontPath(&printer, 7, u"b.dir");
    // This test has set no mask yet, and devices 6 and 7 already have paths; the first device
    // without one is 8.
    EXPECT_EQ(findFreeMassStorageDevice(&printer, 6, 9), 8);
    setMassStorageFontPath(&printer, 8, u"c.dir");
    setMassStorageFontPath(&printer, 9, u"d.dir");
    setDisabledMask(&printer, 1u << 9);
    // All four devices now have paths, so the disabled device 9 is the one that can be reused.
    EXPECT_EQ(findFreeMassStorageDevice(&printer, 6, 9), 9);
    setDisabledMask(&printer, 0);
    // With nothing free, the result is one past the upper bound, 9 + 1, and callers must check for
    // it before using it as a device.
    EXPECT_EQ(findFreeMassStorageDevice(&printer, 6, 9), 10);

    // Only a DIMM path: the flag follows the DIMM's enabled state.
    drvtest::TestDriverInstance other;
    setMassStorageFontPath(&other, 7, u"dimm.dir");
    // The return value tells whether the flag changed, not what it is: 0 here, 1 after device 7 is
    // enabled, and 0 again on the repeated call, while the flag itself stays 1.
    EXPECT_EQ(updateMassStorageFontsFlag(&other), 0);
    EXPECT_EQ(hasMassStorageFonts(&other), 0);
    enableMassStorageDevice(&other, 7, 1);
    EXPECT_EQ(updateMassStorageFontsFlag(&other), 1);
    EXPECT_EQ(updateMassStorageFontsFlag(&other), 0);
    EXPECT_EQ(hasMassStorageFonts(&other), 1);
    // The flag was 1 and reads 0 after this, so a number other than 1 does not count as true even
    // though the call reports success.
    EXPECT_EQ(setHasMassStorageFonts(5, &other), 1);
    EXPECT_EQ(hasMassStorageFonts(&other), 0);
}

TEST_F(MassStorageTest, PathsAreRelativeToTheDriverDirectoryOnlyAsAPrefix)
{
    const RWWString dir = platform.driverDirectory();
    const char16_t sep = platform.pathSeparator();
    // The third row has the driver directory in the middle of a longer path. Removing it wherever
    // it occurs would damage that path, so only a leading match may be cut. An empty path must
    // also read back empty, not as the driver directory.
    struct {
        const char* name;
        RWWString given;
        RWWString stored;
        RWWString readBack;
    } cases[] = {
        {"inside", inDriverDirectory(u"fonts.dir"), RWWString(u"fonts.dir"), inDriverDirectory(u"fonts.dir")},
        {"bare name", RWWString(u"fonts.dir"), RWWString(u"fonts.dir"), inDriverDirectory(u"fonts.dir")},
        {"directory inside another path", RWWString(u"D:\\copy") + dir + RWWString(sep) + RWWString(u"f.dir"),
         RWWString(u"D:\\copy") + dir + RWWString(sep) + RWWString(u"f.dir"),
         RWWString(u"D:\\copy") + dir + RWWString(sep) + RWWString(u"f.dir")},
        {"elsewhere", RWWString(u"E:\\fonts\\f.dir"), RWWString(u"E:\\fonts\\f.dir"),
         RWWString(u"E:\\fonts\\f.dir")},
        {"empty", RWWString(), RWWString(), RWWString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(setMassStorageFontPath(&printer, 2, c.given), 1);
        auto v = platform.printerValue(&printer, u"DiskFonts1");
        // Even the empty path leaves a value behind; it is stored as empty text, not removed.
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->text.str(), c.stored.str());
        EXPECT_EQ(massStorageFontPath(&printer, 2).str(), c.readBack.str());
    }
}

TEST_F(MassStorageTest, SymbolSetsAndKinds)
{
    // Sets keep the order of their codes. {202, 205} maps to 17 and 21, then gains 16, which
    // becomes the default; {202, 207} already ends in 16 and gets no second one. The unknown code
    // 999 gives 0, and no codes at all give 16.
    struct {
        std::vector<std::uint16_t> codes;
        std::int32_t defaultSet;
        std::vector<std::int32_t> sets;
    } cases[] = {
        {{202, 5}, 17, {17, 3}}, {{202, 207}, 16, {17, 16}}, {{202, 205}, 16, {17, 21, 16}}, {{999}, 0, {0}},
        {{}, 16, {16}},
    };
    for (const auto& c : cases) {
        gmassstorage::Entry e;
        e.codes = c.codes;
        e.kind = 2;
        const GDeviceFontDescription d = GMassStorageFontDevice::describe(e, 6);
        EXPECT_EQ(d.defaultSymbolSet(), c.defaultSet);
        EXPECT_EQ(std::vector<std::int32_t>(d.symbolSets()->begin(), d.symbolSets()->end()), c.sets);
        EXPECT_EQ(d.location(), 4);
    }
    // The family comes from the high four bits, so 0x31 gives 0x30, but 0x61 falls back to 0.
    // Fixed pitch does not follow the low bits alone: 0x20 and 0x50 both have 0 there, yet give 1
    // and 0.
    struct {
        std::uint8_t kind, pitchAndFamily;
        std::int32_t scalability, fixedPitch, family;
    } kinds[] = {
        {1, 0x20, 0, 1, 0x20}, {2, 0x31, 1, 1, 0x30}, {3, 0x50, 2, 0, 0x50},
        {4, 0x61, 5, 1, 0},    {0, 0x00, 0, 1, 0},
    };
    for (const auto& k : kinds) {
        gmassstorage::Entry e;
        e.codes = {5};
        e.kind = k.kind;
        e.pitchAndFamily = k.pitchAndFamily;
        const GDeviceFontDescription d = GMassStorageFontDevice::describe(e, 0);
        EXPECT_EQ(d.scalability(), k.scalability) << int(k.kind);
        EXPECT_EQ(d.fixedPitch(), k.fixedPitch) << int(k.kind);
        EXPECT_EQ(d.family(), k.family) << int(k.kind);
        EXPECT_EQ(d.location(), 1);
    }
}

// Packs what the callback was given into one number: the user value, 10 for a face starting with
// U, and 100 when bit 0x80 of entry byte 21 is set. The sum over a directory then shows which
// entries arrived.
std::int32_t countFont(const char* face, const char*, const std::uint8_t* entry, std::uint32_t user)
{
    return static_cast<std::int32_t>(user) + (face[0] == 'U' ? 10 : 0) + (entry[21] & 0x80 ? 100 : 0);
}

TEST_F(MassStorageTest, DirectoryFilesBecomeLists)
{
    const auto seeds = fonttest::directorySeeds();
    const auto seed = [&](const std::string& name) {
        for (const auto& [n, f] : seeds)
            if (n == name)
                return f;
        return DirectoryFile{};
    };
    // A directory that is cut short still opens and keeps the entry read before the cut, whereas
    // one whose head lies past the end does not open at all.
    struct {
        const char* name;
        std::int32_t device;
        bool opens;
        std::vector<std::string> faces;
        std::uint32_t stamp;
    } cases[] = {
        {"normal", 6, true, {"Univers", "Garamond"}, 7},
        {"hidden", 2, true, {"Garamond"}, 7},
        {"truncated", 4, true, {"Univers"}, 7},
        {"17-codes", 8, true, {"Univers"}, 7},
        {"head-past-end", 9, false, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        install(c.device, seed(c.name));
        std::unique_ptr<GDeviceFontList> list = listOf(c.device);
        ASSERT_EQ(list != nullptr, c.opens);
        if (!list)
            continue;
        EXPECT_EQ(list->key(), gmassstorage::fontListKeys[c.device]);
        EXPECT_EQ(list->version(), c.stamp);
        std::vector<std::string> faces;
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(list->entries()); ++i) {
            GDeviceFontDescription d;
            list->descriptionAt(i, d);
            faces.emplace_back(d.faceName().data());
        }
        EXPECT_EQ(faces, c.faces);
    }
    // Seventeen codes: sixteen are read.
    GDeviceFontDescription d;
    // The list is a temporary and is gone after this statement, so the description must stand on
    // its own when its symbol sets are read next. It relies on the file the loop installed for
    // device 8.
    listOf(8)->descriptionAt(0, d);
    EXPECT_EQ(d.symbolSets()->entries(), 17u) << "16 codes, then the 16 the rule appends";

    // Hidden entries reach the callback.
    GMassStorageFontDevice hidden(2, &printer);
    std::uint32_t key = 0;
    ASSERT_NE(hidden.open(key), nullptr);
    // Univers, hidden, adds 1 + 10 + 100 and Garamond adds 1, making 112. The list built from the
    // same file leaves Univers out.
    EXPECT_EQ(hidden.forEachFont(&countFont, 1), 1 + 10 + 100 + 1);
    EXPECT_EQ(hidden.version(), 7u);
    // Device 5 has no path. After a failed open, the walk must return 0 and the list must be null.
    GMassStorageFontDevice none(5, &printer);
    EXPECT_EQ(none.open(key), nullptr);
    EXPECT_EQ(none.forEachFont(&countFont, 1), 0);
    EXPECT_EQ(none.buildFontList(), nullptr);
}

TEST_F(MassStorageTest, OnlyFilesInsideTheDriverDirectoryOpen)
{
    // A real directory file outside the driver directory, named absolutely
    // and by stepping up.
    const std::string outside = platform.rootHostDirectory() + "/outside.dir";
    std::ofstream(outside, std::ios::binary)
        << fonttest::directoryBytes(fonttest::directorySeeds()[0].second);
    const RWWString outsidePath = TestPlatformFactory::systemPath(outside);
    for (const RWWString& path : {outsidePath, inDriverDirectory(u"..\\outside.dir")}) {
        // Writes the printer value directly, bypassing setMassStorageFontPath, so the refusal has
        // to come from open() itself.
        platform.setPrinterString(&printer, u"DIMMFonts1", path);
        GMassStorageFontDevice d(6, &printer);
        std::uint32_t key = 0;
        EXPECT_EQ(d.open(key), nullptr);
        // The key is filled in even though the open fails.
        EXPECT_EQ(key, 422u);
    }
}

// Each seed must match the corpus file of the same name, so a change to the seeds or to
// directoryBytes needs the stored files updated with it.
TEST(MassStorageSeeds, CorpusMatchesTheFixtureWriter)
{
    for (const auto& [name, file] : fonttest::directorySeeds()) {
        const std::string bytes = fonttest::directoryBytes(file);
        EXPECT_TRUE(
            drvtest::matchesGoldenFile("core/fonts/fuzz/corpus-directory/" + name, drvtest::toBytes(bytes)))
            << name;
    }
}

} // namespace
