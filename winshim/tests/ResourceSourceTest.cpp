// Resource sources: faults reported at their line, and a module's exported
// source giving dialogs, cursors and a version block.
#include "WinshimFixture.h"

#include "RWByteOrder.h"
#include "user/ResourceSource.h"
#include "winshim/control.h"
#include "winshim/uicontrol.h"
#include "winshim/version.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using winshimtest::WinshimTest;

namespace {

// Each row goes through checkResourceSource, which yields nothing for a good source or one error
// with a line and a message. After the table the test turns to setModuleResources, to show that a
// faulty source is refused as a whole.
TEST(ResourceSource, FaultsAreReportedWithTheirLine)
{
    struct Case {
        const char* edge;
        // A std::string rather than a plain pointer, since one row holds a NUL: "dialog 5 1 1" is
        // 12 characters, so the length 13 is given to keep the NUL inside the source.
        std::string source;
        // Counted from 1; 0 stands for a fault in the source as a whole, as with the NUL byte.
        std::size_t line;
        const char* message;
    } cases[] = {
        {"unknown statement", "dialog 1 10 10\nmenu 5\n", 2, "unknown statement 'menu'"},
        {"item outside a dialog", "  edit 1 0 0 10 10\n", 1, "an indented line outside a dialog or version block"},
        {"dialog id 0", "dialog 0 10 10\n", 1, "a dialog id is a number from 1 to 65535"},
        {"dialog id past 16 bits", "dialog 65536 10 10\n", 1, "a dialog id is a number from 1 to 65535"},
        {"negative size", "dialog 5 -1 10\n", 1, "a dialog size is two numbers from 0 to 32767"},
        {"duplicate dialog", "dialog 5 1 1\ndialog 5 1 1\n", 2, "dialog 5 is declared twice"},
        {"unknown item kind", "dialog 5 1 1\n  slider 1 0 0 1 1\n", 2, "unknown item kind 'slider'"},
        {"missing size", "dialog 5 1 1\n  edit 1 0 0 1\n", 2, "<kind> <id> <x> <y> <width> <height> [options] [\"text\"]"},
        {"position past 16 bits", "dialog 5 1 1\n  edit 1 40000 0 1 1\n", 2,
         "an item position is a number from -32768 to 32767"},
        {"number with junk", "dialog 5 1 1\n  edit 1 12x 0 1 1\n", 2, "an item position is a number from -32768 to 32767"},
        {"option of another kind", "dialog 5 1 1\n  edit 1 0 0 1 1 editable\n", 2, "unknown option 'editable'"},
        {"text before an option", "dialog 5 1 1\n  static 1 0 0 1 1 \"a\" hidden\n", 2, "an item's text comes last"},
        {"unclosed text", "dialog 5 1 1 \"Caption\n", 1, "a text is not closed"},
        {"bad escape", "dialog 5 1 1 \"a\\q\"\n", 1, "unknown escape \\q"},
        {"custom without class", "dialog 5 1 1\n  custom 1 0 0 1 1\n", 2, "a custom item needs class=<name>"},
        {"text too long", "dialog 5 1 1 \"" + std::string(1025, 'x') + "\"\n", 1,
         "a caption is a quoted text of at most 1024 characters"},
        {"line too long", std::string(4097, ' ') + "\n", 1, "the line is longer than 4096 bytes"},
        {"NUL byte", std::string("dialog 5 1 1\0", 13), 0, "the source holds a NUL byte"},
        {"too many items", [] {
             std::string s = "dialog 5 1 1\n";
             for (int i = 0; i < 513; ++i)
                 s += "  static -1 0 0 1 1\n";
             return s;
         }(), 514, "more than 512 items in a dialog"},
        {"version number", "version\n  fileversion 1.2.3\n", 2, "fileversion <a>.<b>.<c>.<d>, each from 0 to 65535"},
        {"version part past 16 bits", "version\n  fileversion 1.2.3.65536\n", 2,
         "fileversion <a>.<b>.<c>.<d>, each from 0 to 65535"},
        {"translation not hex", "version\n  translation 0409 12G4\n", 2,
         "translation <language> <code page>, hexadecimal words"},
        {"value key", "version\n  value 0409 \"a\" \"b\"\n", 2, "value <language><code page> \"name\" \"text\""},
        {"second version block", "version\nversion\n", 2, "a second version block"},
        {"version block past 64 KiB", [] {
             std::string s = "version\n";
             for (int i = 0; i < 40; ++i)
                 s += "  value 040904E4 \"N" + std::to_string(i) + "\" \"" + std::string(1000, 'v') + "\"\n";
             return s;
         }(), 41, "the version block is larger than 65535 bytes"},
        {"duplicate cursor", "cursor 7\ncursor 7 \"x\"\n", 2, "cursor 7 is declared twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        const auto error = winshim::ui::checkResourceSource(c.source);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->line, c.line);
        EXPECT_EQ(error->message, c.message);
    }
    EXPECT_FALSE(winshim::ui::checkResourceSource("# only a comment\n\ndialog 9 1 1 # trailing\n  edit 1 0 0 1 1\n"));
    // A faulty source leaves what the module had.
    const auto module = reinterpret_cast<HMODULE>(std::uintptr_t{0x7E7000});
    ASSERT_FALSE(winshim::ui::setModuleResources(module, "dialog 9 1 1 \"Kept\"\n"));
    EXPECT_TRUE(winshim::ui::setModuleResources(module, "dialog 10 1 1\nbad\n"));
    EXPECT_TRUE(winshim::ui::templateItems(module, 9));
    EXPECT_FALSE(winshim::ui::templateItems(module, 10));
}

TEST(ResourceSource, VersionWalkStaysInsideTheBlock)
{
    auto parsed = winshim::ui::detail::parseResourceSource(
        "version\n  translation 0409 04E4\n  value 040904E4 \"CompanyName\" \"Quorvane\"\n");
    ASSERT_TRUE(std::holds_alternative<winshim::ui::detail::ResourceSet>(parsed));
    const std::vector<BYTE> block = std::get<winshim::ui::detail::ResourceSet>(parsed).version;
    const BYTE* value = nullptr;
    UINT length = 0;
    // The source writes the key as 040904E4 and the query asks for 040904e4: keys match without
    // regard to case.
    ASSERT_TRUE(winshim::ui::detail::queryVersionValue(block.data(), block.size(), u"\\StringFileInfo\\040904e4\\CompanyName",
                                                       &value, &length));
    // Counted in characters with the terminator: 8 letters and a NUL.
    EXPECT_EQ(length, 9u);
    // Every cut of the block and every damaged length word fails cleanly.
    for (std::size_t size = 0; size < block.size(); ++size)
        winshim::ui::detail::queryVersionValue(block.data(), size, u"\\StringFileInfo\\040904E4\\CompanyName", &value,
                                               &length);
    // Walks the block in 16-bit words and sets each in turn to 0xFFFF, so every length word is hit
    // along with keys, types and values. A fresh copy per round keeps the damage to one word.
    for (std::size_t at = 0; at + 1 < block.size(); at += 2) {
        std::vector<BYTE> damaged = block;
        damaged[at] = 0xFF;
        damaged[at + 1] = 0xFF;
        // Damage elsewhere in the block may leave this query working, so success is allowed, but
        // then the bytes handed out must end within the block. The length here is in bytes, as the
        // value is binary.
        if (winshim::ui::detail::queryVersionValue(damaged.data(), damaged.size(), u"\\VarFileInfo\\Translation",
                                                   &value, &length)) {
            EXPECT_LE(value + length, damaged.data() + damaged.size());
        }
    }
}

// Goes through the module's states in order: no file, a file that is not loaded, and a loaded
// module. The version calls answer just in the last, and then the block is read both as raw bytes
// and through VerQueryValueW.
TEST_F(WinshimTest, AModulesExportedSourceGivesItsResources)
{
    constexpr std::u16string_view kProbe = u"C:\\WINNT\\system32\\spool\\drivers\\w32x86\\2\\libuiprobe.so";
    EXPECT_EQ(GetFileVersionInfoSizeW(u"uiprobe.dll", nullptr), 0u) << "not loaded";
    placeCopy(UI_PROBE, kProbe);
    EXPECT_EQ(GetFileVersionInfoSizeW(u"uiprobe.dll", nullptr), 0u) << "present but not loaded: never started for this";
    const HMODULE probe = LoadLibraryW(u"uiprobe.dll");
    ASSERT_NE(probe, nullptr) << GetLastError();
    winshim::ui::reset();

    const HWND dialog = CreateDialogParamW(probe, MAKEINTRESOURCEW(500), nullptr, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(GetDlgItem(dialog, 501), nullptr);
    EXPECT_NE(LoadCursorW(probe, MAKEINTRESOURCEW(600)), nullptr);

    DWORD handle = 7;
    const DWORD size = GetFileVersionInfoSizeW(u"uiprobe.dll", &handle);
    // 92 is 40 bytes of header and key plus the 52 bytes of VS_FIXEDFILEINFO; a block with strings
    // must be longer.
    ASSERT_GT(size, 92u);
    EXPECT_EQ(handle, 0u);
    std::vector<BYTE> block(size);
    // One byte short is refused with 122, ERROR_INSUFFICIENT_BUFFER.
    EXPECT_FALSE(GetFileVersionInfoW(u"uiprobe.dll", 0, size - 1, block.data()));
    EXPECT_EQ(GetLastError(), 122u);
    ASSERT_TRUE(GetFileVersionInfoW(u"uiprobe.dll", 0, size, block.data()));
    EXPECT_EQ(rwbytes::le16(block, 4), 0) << "type word of a 32-bit version resource";
    // Three words, the key VS_VERSION_INFO with its NUL (32 bytes) and 2 bytes of padding to a
    // multiple of 4: 6 + 32 + 2 = 40.
    EXPECT_EQ(rwbytes::le32(block, 40), VS_FFI_SIGNATURE) << "fixed information at byte 40";

    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed{};
    std::memcpy(&fixed, value, sizeof fixed);
    // Each half packs two 16-bit parts: 0x00020000 and 0x0003000F together are version 2.0.3.15.
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00020000u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0x0003000Fu);
    EXPECT_EQ(fixed.dwFileType, VFT_DLL);
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
    // Two language and code page pairs of two words each. The string tables queried below are
    // named by such pairs, as 040904E4 and 041103A4.
    ASSERT_EQ(length, 8u);
    WORD translations[4];
    std::memcpy(translations, value, 8);
    EXPECT_EQ(translations[0], 0x0409);
    EXPECT_EQ(translations[1], 0x04E4);
    EXPECT_EQ(translations[3], 0x03A4);
    struct Query {
        const char16_t* path;
        std::u16string_view text;
    } queries[] = {
        {u"\\StringFileInfo\\040904E4\\CompanyName", u"Quorvane"},
        {u"\\StringFileInfo\\040904E4\\FileDescription", u"Probe resources"},
        {u"\\StringFileInfo\\041103A4\\CompanyName", u"Quorvane KK"},
    };
    for (const auto& q : queries) {
        SCOPED_TRACE(std::string(q.path, q.path + std::char_traits<char16_t>::length(q.path)).size());
        ASSERT_TRUE(VerQueryValueW(block.data(), q.path, &value, &length));
        // Text lengths count characters with the NUL, unlike the byte counts of the two binary
        // values above.
        EXPECT_EQ(length, q.text.size() + 1);
        EXPECT_EQ(std::u16string_view(static_cast<const WCHAR*>(value)), q.text);
    }
    EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904E4\\ProductName", &value, &length));
    WCHAR name[8];
    EXPECT_EQ(VerLanguageNameW(0x0409, name, 8), 7u);
    EXPECT_EQ(std::u16string_view(name), u"English");
    EXPECT_FALSE(GetBinaryTypeW(u"uiprobe.dll", &handle));

    DestroyWindow(dialog);
    winshim::ui::reset();
    EXPECT_TRUE(FreeLibrary(probe));
}

} // namespace
