// PFM and PCM metrics files read on PCL XL and PCL 5e printers: the
// selection strings, symbol-set codes and entry records, the refusals of
// damaged files, and cartridge files adding their fonts to an image.

#include "FontMetricsSupport.h"

#include "GAddFontsStore.h"
#include "GFontImageFile.h"
#include "GFontMetricsFile.h"
#include "GMassStorage.h"
#include "GPrinter.h"
#include "PrinterFixture.h"
#include "TestDriverInstance.h"
#include "TestLanguage.h"
#include "TestPlatformFactory.h"

#include <gtest/gtest.h>

#include "GFontConverter.h"

#include "winshim/control.h"
#include "winshim/kernel.h"
#include "winshim/uicontrol.h"
#include "winshim/user.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

namespace {

using namespace metricstest;
using drvtest::PrinterFixture;

enum class Language { pclXl, pcl5e };

// Holds one session for each printer language, so the same file can be read under either. Input
// files go into the platform's temporary directory and the tests delete them again, as some check
// that the directory ends up empty.
class FontMetricsTest : public ::testing::Test {
protected:
    drvtest::TestPlatformFactory platform;
    drvtest::TestLanguageRegistration languages;
    Session xl;
    Session pcl5e;

    void SetUp() override
    {
        xl.setPrinter(PrinterFixture::buildPrinter(PrinterFixture::monochromePclXl()));
        pcl5e.setPrinter(PrinterFixture::buildPrinter(PrinterFixture::colourPcl5e()));
    }
    Session& session(Language l) { return l == Language::pclXl ? xl : pcl5e; }
    // Writes `bytes` into the temporary directory; its system path.
    RWWString file(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        // The stream is a temporary that closes at the end of this statement, so the bytes are
        // written out before the path is handed back.
        std::ofstream(platform.tempHostDirectory() + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return drvtest::TestPlatformFactory::systemPath(platform.tempHostDirectory() + "/" + name);
    }
    void removeFile(const std::string& name) { std::remove((platform.tempHostDirectory() + "/" + name).c_str()); }
};

std::uint16_t wordAt(const std::uint8_t* b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

TEST_F(FontMetricsTest, PfmCasesOnBothLanguages)
{
    struct Case {
        const char* name;
        Language language;
        Pfm pfm;
        bool ok;
        // Can be true while ok is false, when the face was found before the file was refused.
        bool nameRead;
        // 0 for a PCL escape, 1 for a PCL XL name, 3 when no selection was accepted.
        std::int32_t kind;
        std::string selection;
        std::vector<std::uint16_t> codes;
        std::optional<std::vector<std::uint8_t>> bytes = std::nullopt; ///< instead of pfmBytes(pfm)
    };
    Pfm base;
    auto with = [&](auto change) {
        Pfm p = base;
        change(p);
        return p;
    };
    const std::string escape5e = "\x1b(8U\x1b(s0p10h12v0s0b3T";
    auto noTerminator = pfmBytes(base);
    noTerminator.pop_back(); // the escape is the last string
    auto farDriverInfo = pfmBytes(base);
    // The base has fixed pitch, so its width table counts as zero bytes and the extension starts
    // at 117. Its field at 22, here byte 139, holds the offset of the driver info, which now
    // points far past the 209 bytes of the file.
    putDword(farDriverInfo, 117 + 2 * (255 - 32 + 2) * 0 + 22, 0xFFFFFFF0u);
    auto farFace = pfmBytes(base);
    // Offset 105 of the header points to the face name. Without it the display text can only be
    // the path, so nameRead is false.
    putDword(farFace, 105, 0xFFFFFFFFu);
    auto farEscape = pfmBytes(base);
    // Counts back from the end: 209 bytes less 21 of escape, its zero byte and the 4 of the field
    // gives 183, the driver info's pointer to the escape.
    putDword(farEscape, farEscape.size() - escape5e.size() - 1 - 4, 70000u);

    // Sizes are tested at their limits: 64534 bytes are read and 64535 refused, and 116 bytes are
    // one short of the header. Cases that carry their own bytes ignore the pfm field.
    const std::vector<Case> cases = {
        {"PCL 5e escape naming 8U", Language::pcl5e, base, true, true, 0, escape5e, {210, 207}},
        {"PCL XL name after 19U", Language::pclXl, with([](Pfm& p) { p.escape = "!19U!Univers!Bold"; }), true, true,
         1, "Univers", {210, 207}},
        {"PCL XL name without a third mark", Language::pclXl, with([](Pfm& p) { p.escape = "!19U!Univers"; }), true,
         true, 1, "Univers", {210, 207}},
        {"19U against Japanese charset", Language::pclXl,
         with([](Pfm& p) {
             p.escape = "!19U!Mincho!";
             p.charSet = 128;
         }),
         true, true, 1, "Mincho", {210, 202}},
        {"19M with charset 2", Language::pcl5e,
         with([](Pfm& p) {
             p.escape = "\x1b(19M\x1b(s1p0T";
             p.charSet = 2;
         }),
         true, true, 0, "\x1b(19M\x1b(s1p0T", {5, 207}},
        {"579L with charset 2", Language::pcl5e,
         with([](Pfm& p) {
             p.escape = "\x1b(579L\x1b(s1p0T";
             // With the same charset the second code is 5 here but 207 for 19M, whose first code
             // is already 5.
             p.charSet = 2;
         }),
         true, true, 0, "\x1b(579L\x1b(s1p0T", {6, 5}},
        {"marker on PCL XL takes the second string", Language::pclXl,
         with([](Pfm& p) { p.afterEscape = std::string("~XL~!9E!Albertus!") + '\0'; }), true, true, 1, "Albertus",
         {208, 210}},
        {"marker on PCL 5e keeps the escape", Language::pcl5e,
         with([](Pfm& p) { p.afterEscape = std::string("~XL~!9E!Albertus!") + '\0'; }), true, true, 0, escape5e,
         {210, 207}},
        {"PCL 5e escape on PCL XL without marker", Language::pclXl, base, false, true, 3, "", {}},
        {"PCL XL name on PCL 5e", Language::pcl5e, with([](Pfm& p) { p.escape = "!19U!Univers!"; }), false, true, 3,
         "", {}},
        {"escape too short", Language::pcl5e, with([](Pfm& p) { p.escape = "\x1b("; }), false, true, 3, "", {}},
        {"escape without its bracket", Language::pcl5e, with([](Pfm& p) { p.escape = "\x1b&l0O"; }), false, true, 3,
         "", {}},
        {"PCL XL without a name", Language::pclXl, with([](Pfm& p) { p.escape = "!19U"; }), false, true, 3, "", {}},
        {"variable pitch skips the width table", Language::pcl5e, with([](Pfm& p) { p.pitchAndFamily = 0x21; }),
         true, true, 0, escape5e, {210, 207}},
        {"PostScript never skips a width table", Language::pcl5e,
         with([](Pfm& p) {
             // Bit 0 of the pitch is set, yet pfmBytes writes no width table for this device, so
             // the extension stays at 117. A reader that skipped a table would look 450 bytes too
             // far on.
             p.pitchAndFamily = 0x21;
             p.device = "PostScript";
         }),
         true, true, 0, escape5e, {210, 207}},
        {"last character below the first", Language::pcl5e,
         with([](Pfm& p) {
             p.pitchAndFamily = 0x21;
             // 200 down to 32 gives no valid table length, so the file is refused although its
             // face name is readable.
             p.firstChar = 200;
             p.lastChar = 32;
         }),
         false, true, 3, "", {}},
        {"64534 bytes", Language::pcl5e, with([](Pfm& p) { p.totalSize = 64534; }), true, true, 0, escape5e,
         {210, 207}},
        {"64535 bytes", Language::pcl5e, with([](Pfm& p) { p.totalSize = 64535; }), false, false, 3, "", {}},
        {"shorter than the header", Language::pcl5e, base, false, false, 3, "", {},
         std::vector<std::uint8_t>(116, 0)},
        {"escape without its zero byte", Language::pcl5e, base, false, true, 3, "", {}, noTerminator},
        {"driver info far away", Language::pcl5e, base, false, true, 3, "", {}, farDriverInfo},
        {"face name far away", Language::pcl5e, base, false, false, 3, "", {}, farFace},
        {"escape far away", Language::pcl5e, base, false, true, 3, "", {}, farEscape},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RWWString path = file("case.pfm", c.bytes ? *c.bytes : pfmBytes(c.pfm));
        GPfmFile pfm(path, &session(c.language));
        EXPECT_EQ(pfm.read(), c.ok);
        EXPECT_EQ(pfm.nameRead(), c.nameRead);
        EXPECT_EQ(pfm.selectionKind(), c.kind);
        if (c.ok) {
            EXPECT_EQ(pfm.selectionString().str(), gfontimage::widen(c.selection).str());
            ASSERT_NE(pfm.record(), nullptr);
            EXPECT_EQ(wordAt(pfm.record(), 24), 2);
            EXPECT_EQ((std::vector<std::uint16_t>{wordAt(pfm.record(), 26), wordAt(pfm.record(), 28)}), c.codes);
        } else {
            EXPECT_EQ(pfm.record(), nullptr);
        }
        // The display text names the face once read; a refused escape adds the path.
        std::u16string expected = c.nameRead ? u"Courier Test" : path.str();
        // These three refusals show the bare face name, with no path. The names are compared as
        // strings because comparing two const char pointers would compare addresses.
        if (c.nameRead && !c.ok && c.name != std::string("last character below the first") &&
            c.name != std::string("driver info far away") && c.name != std::string("escape far away"))
            expected += u"  (" + path.str() + u")";
        EXPECT_EQ(pfm.displayText().str(), expected);
        removeFile("case.pfm");
    }
}

TEST_F(FontMetricsTest, ThePfmRecordIsAnImageEntry)
{
    Pfm pfm;
    pfm.italic = 1;
    pfm.weight = 700;
    pfm.height = 42;
    pfm.pitchAndFamily = 0x21;
    pfm.charSet = 2;
    pfm.escape = "!19M!Ab!";
    // The variable hides the fixture's file() within its own initialiser, so the call needs
    // this->.
    GPfmFile file(this->file("entry.pfm", pfmBytes(pfm)), &xl);
    ASSERT_TRUE(file.read());
    // Size 46, then face length 13 at offset 30 and name length 3 at offset 43, lengths counting
    // the zero byte. Then weight 0x02BC (700), italic, pitch, charset, height 42 and two codes, 5
    // and 207. The strings start at 30: 30 + 13 = 43 and 43 + 3 = 46.
    const std::vector<std::uint8_t> expected = {
        46, 0, 0, 0, 13, 0, 30, 0, 0, 0, 3, 0, 43, 0, 0, 0, 0xBC, 2, 1, 0, 0x21, 2, 42, 0, 2, 0, 5, 0, 207, 0,
        'C', 'o', 'u', 'r', 'i', 'e', 'r', ' ', 'T', 'e', 's', 't', 0, 'A', 'b', 0};
    EXPECT_EQ(std::vector<std::uint8_t>(file.record(), file.record() + file.recordSize()), expected);
    removeFile("entry.pfm");

    GPfmFile missing(RWWString(u"\\nowhere\\x.pfm"), &xl);
    EXPECT_FALSE(missing.read());
    EXPECT_EQ(missing.displayText().str(), u"\\nowhere\\x.pfm");
}

TEST_F(FontMetricsTest, SymbolSetValuesWrapInSixteenBits)
{
    using gfontmetrics::symbolSetValue;
    // Number times 32 plus the letter's place in the alphabet: 19 * 32 + 21 = 629 for 19U, and 8 *
    // 32 + 21 = 277 for 8U.
    EXPECT_EQ(symbolSetValue("!19U!x!", 1), 629);
    EXPECT_EQ(symbolSetValue("\x1b(8U\x1b(s3T", 0), 277);
    EXPECT_EQ(symbolSetValue("\x1b(", 0), 0);
    EXPECT_EQ(symbolSetValue("!!", 1), 0);
    EXPECT_EQ(symbolSetValue("!2048U", 1), static_cast<std::uint16_t>(2048 * 32 + 21)); // 21: wrapped
    // 65555 is 65536 + 19, so the wrapped result is the same 629 as for 19U.
    EXPECT_EQ(symbolSetValue("!65555U", 1), static_cast<std::uint16_t>(19 * 32 + 21));
    EXPECT_EQ(gfontmetrics::codeOfSymbolSet(629), 210);
    EXPECT_EQ(gfontmetrics::codeOfSymbolSet(277), 0);
}

// Reads PFM files with or without a converter library in the driver directory. A test sets the
// library's next answer through configure, lets GPfmFile call it, and asks through last what it
// was given.
class ConverterTest : public FontMetricsTest {
protected:
    using Configure = void (*)(std::int32_t, std::uint32_t, const char*, std::int32_t);
    using Last = std::int32_t (*)(char*, std::int32_t, std::int32_t*, std::int32_t*, std::int32_t*);

    // The fixture's SetUp comes first. The message boxes and the missing-converter notice are then
    // cleared, because both outlast a single test and AMissingConverterIsReportedOnce counts them.
    void SetUp() override
    {
        FontMetricsTest::SetUp();
        winshim::setStateDir(platform.rootHostDirectory() + "/winshim");
        winshim::ui::reset();
        gfontconv::resetMissingNotice();
    }
    void TearDown() override
    {
        if (module)
            FreeLibrary(module);
        winshim::setStateDir("");
    }
    // Puts the stand-in converter in the driver directory and holds it loaded.
    void installConverter()
    {
        const std::u16string windowsPath = platform.driverDirectory().str() + u"\\fontconv.DLL";
        // The library is asked for as a DLL by its Windows name, while the file put in place is a
        // shared object; winshim's loader brings the two together.
        const auto host = winshim::mapPath(platform.driverDirectory().str() + u"\\libfontconv.so");
        ASSERT_TRUE(host);
        std::filesystem::create_directories(std::filesystem::path(*host).parent_path());
        std::filesystem::copy_file(FONTCONV_STANDIN, *host, std::filesystem::copy_options::overwrite_existing);
        // Holding the library loaded keeps its settings and recorded call in place between
        // configure, the read under test and last.
        module = LoadLibraryW(reinterpret_cast<LPCWSTR>(windowsPath.c_str()));
        ASSERT_NE(module, nullptr);
        configure = reinterpret_cast<Configure>(GetProcAddress(module, "fontconv_standin_configure"));
        last = reinterpret_cast<Last>(GetProcAddress(module, "fontconv_standin_last"));
        ASSERT_TRUE(configure && last);
    }
    HMODULE module = nullptr;
    Configure configure = nullptr;
    Last last = nullptr;
};

TEST_F(ConverterTest, TheConverterNamesTheFontOrExplainsWhyNot)
{
    installConverter();
    const RWWString path = file("conv.pfm", pfmBytes(Pfm()));
    struct Case {
        const char* name;
        std::int32_t result;
        std::uint32_t detail;
        const char* answer;
        // Asks for an answer that fills the whole 128-byte buffer; the reader keeps 127
        // characters, leaving one for the zero.
        bool fillAll;
        std::u16string face;
        std::u16string display;
    };
    // A result other than 0 keeps the file's own face, ignores the answer and adds both numbers
    // and the path to the display text. read() succeeds in each of these cases.
    const std::vector<Case> cases = {
        {"a new name", 0, 0, "Courier Test 12pt", false, u"Courier Test 12pt", u"Courier Test 12pt"},
        {"no name keeps the file's", 0, 0, "", false, u"Courier Test", u"Courier Test"},
        {"a failure is shown, the font kept", 5, 77, "Ignored", false, u"Courier Test",
         u"Courier Test ( 5 , 77 ) " + path.str()},
        {"a name filling the buffer is cut", 0, 0, "", true, std::u16string(127, u'N'),
         std::u16string(127, u'N')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.result, c.detail, c.answer, c.fillAll ? 1 : 0);
        GPfmFile pfm(path, &pcl5e);
        ASSERT_TRUE(pfm.read());
        EXPECT_EQ(pfm.faceName().str(), c.face);
        EXPECT_EQ(pfm.displayText().str(), c.display);
        char calledPath[512] = {};
        std::int32_t size = 0;
        std::int32_t addPointSize = 0;
        std::int32_t zeroed = 0;
        // The call must have received the path, a zeroed buffer of 128 bytes, and the point-size
        // flag, which is on until win.ini says otherwise.
        EXPECT_EQ(last(calledPath, sizeof calledPath, &size, &addPointSize, &zeroed), 1);
        EXPECT_EQ(std::string(calledPath), gfontimage::narrow(path));
        EXPECT_EQ(size, 128);
        EXPECT_EQ(addPointSize, 1);
        EXPECT_EQ(zeroed, 1);
    }
    // win.ini can turn the point size off.
    ASSERT_TRUE(WriteProfileStringA("QVFonts", "AddPtSizeToName", "0"));
    configure(0, 0, "", 0);
    GPfmFile pfm(path, &pcl5e);
    ASSERT_TRUE(pfm.read());
    std::int32_t size = 0;
    std::int32_t addPointSize = 1;
    std::int32_t zeroed = 0;
    last(nullptr, 0, &size, &addPointSize, &zeroed);
    EXPECT_EQ(addPointSize, 0);
    // A converter that is present raises no message box, not even for result 5.
    EXPECT_TRUE(winshim::ui::messageBoxes().empty());
    removeFile("conv.pfm");
}

TEST_F(ConverterTest, AMissingConverterIsReportedOnce)
{
    const RWWString path = file("plain.pfm", pfmBytes(Pfm()));
    // Reading works without the converter and keeps the file's face. Two reads must give one box,
    // as the notice is remembered between GPfmFile objects.
    for (int i = 0; i < 2; ++i) {
        GPfmFile pfm(path, &pcl5e);
        ASSERT_TRUE(pfm.read());
        EXPECT_EQ(pfm.faceName().str(), u"Courier Test");
    }
    const auto boxes = winshim::ui::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].style & 0xF0u, MB_ICONHAND);
    removeFile("plain.pfm");
}

// Reads cartridges on the PCL XL session into an image at location 6, with store collecting counts
// of records that were not added.
class PcmTest : public FontMetricsTest {
protected:
    drvtest::TestDriverInstance printer;
    std::unique_ptr<GFontImageFile> image;
    GAddFontsResults store;

    void SetUp() override
    {
        FontMetricsTest::SetUp();
        ASSERT_EQ(enableMassStorageDevice(&printer, 6, 1), 1);
        image = std::make_unique<GFontImageFile>(6, &printer);
    }
    std::vector<std::uint8_t> font(const std::string& face, const std::string& name)
    {
        Pfm p;
        p.face = face;
        p.escape = "!19U!" + name + "!";
        return pfmBytes(p);
    }
    std::vector<std::string> faces()
    {
        std::vector<std::string> out;
        for (const auto& f : image->fonts())
            out.push_back(gfontimage::narrow(f.faceName));
        return out;
    }
};

TEST_F(PcmTest, CartridgesAddTheirFontsAndLeaveNoTemporaryFile)
{
    auto damaged = font("Broken", "B");
    putDword(damaged, 105, 0xFFFFFFu);
    auto tiny = font("Tiny", "T");
    tiny[2] = 0; // a record length of 0 once looped for ever
    tiny[3] = 0;
    auto beyond = font("Beyond", "Y");
    // The length is the dword at offset 2; its upper half is already 0, so these bytes make it
    // 65535, far more than the file holds.
    beyond[2] = 0xFF;
    beyond[3] = 0xFF;
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint8_t>> records;
        bool ok;
        std::vector<std::string> faces;
        // Records whose face cannot be read; one of them ends the loop.
        std::size_t unreadable;
        // Records with a refused escape or a face already in the image; the loop goes on after a
        // duplicate, as Two shows.
        std::size_t unusable;
    };
    // read() succeeds where at least one font was added. Faces come out newest first, so One then
    // Two is listed as Two, One.
    const std::vector<Case> cases = {
        {"two fonts", {font("One", "O"), font("Two", "T")}, true, {"Two", "One"}, 0, 0},
        {"second record damaged", {font("One", "O"), damaged, font("Three", "X")}, true, {"One"}, 1, 0},
        {"a zero record length stops the loop", {tiny, font("Two", "T")}, false, {}, 0, 0},
        {"a record past the end stops the loop", {font("One", "O"), beyond}, true, {"One"}, 0, 0},
        {"a duplicate face is not counted", {font("One", "O"), font("One", "P"), font("Two", "T")}, true,
         {"Two", "One"}, 0, 1},
        {"an unusable escape", {font("One", "O"), pfmBytes(Pfm())}, true, {"One"}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh image and fresh counts, or fonts and totals of the case before would carry over.
        image = std::make_unique<GFontImageFile>(6, &printer);
        store = GAddFontsResults();
        const RWWString path = file("cart.pcm", pcmBytes("Office Cartridge", c.records));
        GPcmFile pcm(path, image.get(), &store, &xl);
        EXPECT_EQ(pcm.read(), c.ok);
        EXPECT_EQ(pcm.cartridgeTitle().str(), u"Office Cartridge");
        EXPECT_EQ(image->title().str(), c.ok ? u"Office Cartridge" : u"New Font DIMM");
        EXPECT_EQ(faces(), c.faces);
        EXPECT_EQ(image->fontCount(), c.faces.size());
        EXPECT_EQ(store.unreadableCount(), c.unreadable);
        EXPECT_EQ(store.unusableCount(), c.unusable);
        // The input goes first, so a file still there must have been left behind by read().
        removeFile("cart.pcm");
        EXPECT_TRUE(platform.tempHostFiles().empty());
    }

    // The cartridge's end offset ends its data even inside the file: a
    // record that runs past it is not read.
    image = std::make_unique<GFontImageFile>(6, &printer);
    store = GAddFontsResults();
    std::vector<std::uint8_t> bytes = pcmBytes("Office Cartridge", {font("One", "O"), font("Two", "T")});
    // Offset 4 holds where the data ends. Ten bytes less leaves the record of Two running past the
    // end, so One alone is added and read() still succeeds.
    putDword(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 10));
    GPcmFile cut(file("cut.pcm", bytes), image.get(), &store, &xl);
    EXPECT_TRUE(cut.read());
    EXPECT_EQ(faces(), std::vector<std::string>{"One"});
    removeFile("cut.pcm");
}

TEST_F(PcmTest, ShortOrMissingCartridgesFail)
{
    GPcmFile missing(RWWString(u"\\nowhere\\x.pcm"), image.get(), &store, &xl);
    EXPECT_FALSE(missing.read());
    GPcmFile shortFile(file("short.pcm", std::vector<std::uint8_t>(15, 0)), image.get(), &store, &xl);
    EXPECT_FALSE(shortFile.read());
    removeFile("short.pcm");
    // A title without a zero byte in its 512 bytes is cut at 511 characters.
    std::vector<std::uint8_t> longTitle = pcmBytes(std::string(600, 'T'), {font("One", "O")});
    // The title takes 601 bytes, but the records are found through their own offset at byte 12, so
    // the cut title does not stop the font from being read.
    GPcmFile titled(file("title.pcm", longTitle), image.get(), &store, &xl);
    EXPECT_TRUE(titled.read());
    EXPECT_EQ(titled.cartridgeTitle().length(), 511u);
    removeFile("title.pcm");
    EXPECT_TRUE(platform.tempHostFiles().empty());
}

} // namespace
