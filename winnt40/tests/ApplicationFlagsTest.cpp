// The DEVMODE size an application is told, from the application-flags
// component and the registry switch, and the trim of the user's stored copy.
#include "DriverUIFixture.h"

#include "GDevModeView.h"

#include "winshim/control.h"
#include "winshim/registry.h"

#include <cerrno>
#include <fstream>
#include <optional>

namespace drvuitest {
namespace {

const std::u16string switchKey = u"SOFTWARE\\Quorvane\\QV FA Drivers";
const std::u16string devModes2 = u"Printers\\DevModes2";
constexpr const char16_t* printer = u"QV Short";

winshim::StoredValue dwordValue(DWORD v)
{
    return {REG_DWORD, {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}};
}

class ApplicationDevModeSize : public DriverUITest {
protected:
    /// A fresh state with the component (or a library without its export)
    /// answering `flags`.
    void fresh(bool library, bool exported, std::uint32_t flags)
    {
        // Destroyed before its successor is made; assigning alone would construct the new state
        // while the old one still existed.
        state_.reset();
        state_ = std::make_unique<StandInState>();
        // A failing ASSERT leaves only this method, not the test that called it, so the caller's
        // loop would go on with its case.
        ASSERT_TRUE(state_->installDriverFiles());
        if (library && exported) {
            ASSERT_TRUE(state_->installAppFlags());
        }
        // An ordinary resource library installed under the component's file name: it is there to
        // load, but has no GetAppFlags to find.
        if (library && !exported) {
            ASSERT_TRUE(state_->installModule(RESOURCE_LIBRARY_FILE, "libappflags32.so"));
        }
        ASSERT_TRUE(state_->setApplicationFlags(flags));
    }
};

TEST_F(ApplicationDevModeSize, FlagsAndTheSwitchChooseTheShortOrTheFullSize)
{
    // The short size, 220, needs a component that answers 0x100 or 0x40000 and a switch that is
    // not 0. The user's switch decides if it is a REG_DWORD; if it is missing or of another type
    // the machine's decides, and with neither the switch counts as on. Otherwise the full 1172 is
    // told.
    struct Case {
        const char* what;
        bool library, exported;
        std::uint32_t flags;
        std::optional<winshim::StoredValue> user, machine;
        std::int32_t size;
    } cases[] = {
        {"no library", false, false, 0x100, std::nullopt, std::nullopt, 1172},
        {"no export", true, false, 0x100, std::nullopt, std::nullopt, 1172},
        {"no short bits", true, true, 0x20000001, std::nullopt, std::nullopt, 1172},
        {"0x100, no switch", true, true, 0x100, std::nullopt, std::nullopt, 220},
        {"0x40000, no switch", true, true, 0x40000, std::nullopt, std::nullopt, 220},
        {"0x100, user 0", true, true, 0x100, dwordValue(0), dwordValue(1), 1172},
        {"0x40000, user 0", true, true, 0x40000, dwordValue(0), std::nullopt, 1172},
        {"0x100, user missing, machine 0", true, true, 0x100, std::nullopt, dwordValue(0), 1172},
        {"0x40000, user 1, machine 0", true, true, 0x40000, dwordValue(1), dwordValue(0), 220},
        {"0x100, user mistyped, machine 0", true, true, 0x100, winshim::StoredValue{REG_SZ, {'0', 0, 0, 0}},
         dwordValue(0), 1172},
        {"0x100, user mistyped, machine missing", true, true, 0x100,
         winshim::StoredValue{REG_BINARY, {0, 0, 0, 0}}, std::nullopt, 220},
    };
    for (const Case& c : cases) {
        fresh(c.library, c.exported, c.flags);
        // An empty optional writes nothing, so "missing" is tested as a value that is really
        // absent and not as a zero.
        if (c.user) {
            ASSERT_TRUE(winshim::regSet(HKEY_CURRENT_USER, switchKey, u"EnableDevmodeAppflag", *c.user));
        }
        if (c.machine) {
            ASSERT_TRUE(winshim::regSet(HKEY_LOCAL_MACHINE, switchKey, u"EnableDevmodeAppflag", *c.machine));
        }
        // Made after the registry is filled, so it cannot have picked up values of an earlier
        // case.
        GPrinterUI ui(nullptr, RWWString(printer), RWWString(), RWWString());
        EXPECT_EQ(ui.devModeSizeForApplication(0), c.size) << c.what;
    }
}

TEST_F(ApplicationDevModeSize, TheUsersStoredCopyIsTrimmedOnlyWhenItsPublicPartIsWhole)
{
    // A trim needs all of these at once: it is asked for, the type is REG_BINARY, dmSize is 220
    // and the length lies from 221 to 1172. Each row that stays untouched breaks one of them.
    struct Case {
        const char* what;
        DWORD type;
        std::size_t length;
        std::uint16_t dmSize;
        std::int32_t trim;
        std::size_t lengthAfter; // 220: trimmed
    } cases[] = {
        {"220 bytes stay", REG_BINARY, 220, 220, 1, 220},
        {"221 bytes trimmed", REG_BINARY, 221, 220, 1, 220},
        {"1,172 bytes trimmed", REG_BINARY, 1172, 220, 1, 220},
        {"1,173 bytes do not fit the read", REG_BINARY, 1173, 220, 1, 1173},
        {"dmSize 156 stays", REG_BINARY, 1172, 156, 1, 1172},
        {"not binary", REG_NONE, 1172, 220, 1, 1172},
        {"no trim asked", REG_BINARY, 1172, 220, 0, 1172},
    };
    for (const Case& c : cases) {
        fresh(true, true, 0x100);
        // The 0x5A filler makes bytes that the trim should not touch recognisable afterwards.
        winshim::StoredValue stored{c.type, std::vector<BYTE>(c.length, 0x5A)};
        stored.bytes[GDevModeView::offSize] = static_cast<BYTE>(c.dmSize & 0xFF);
        stored.bytes[GDevModeView::offSize + 1] = static_cast<BYTE>(c.dmSize >> 8);
        // dmDriverExtra becomes 0x03B0, which is 944, low byte first. It has to be nonzero here,
        // or the zero expected after a trim would prove nothing.
        stored.bytes[GDevModeView::offDriverExtra] = 0xB0;
        stored.bytes[GDevModeView::offDriverExtra + 1] = 0x03;
        ASSERT_TRUE(winshim::regSet(HKEY_CURRENT_USER, devModes2, printer, stored));
        GPrinterUI ui(nullptr, RWWString(printer), RWWString(), RWWString());
        // The answer is 220 in every row: whether the stored copy gets trimmed has no influence on
        // the size the application is told.
        EXPECT_EQ(ui.devModeSizeForApplication(c.trim), 220) << c.what;
        const auto after = winshim::regGet(HKEY_CURRENT_USER, devModes2, printer);
        ASSERT_TRUE(after) << c.what;
        ASSERT_EQ(after->bytes.size(), c.lengthAfter) << c.what;
        // The row that starts at 220 bytes also ends at 220, so the second condition sends it to
        // the comparison of the whole content.
        if (c.lengthAfter == 220 && c.length > 220) {
            EXPECT_EQ(after->bytes[GDevModeView::offSize], 220) << c.what;
            EXPECT_EQ(after->bytes[GDevModeView::offSize + 1], 0) << c.what;
            EXPECT_EQ(after->bytes[GDevModeView::offDriverExtra], 0) << c.what;
            EXPECT_EQ(after->bytes[GDevModeView::offDriverExtra + 1], 0) << c.what;
            // Offset 219 is the last byte kept, which shows that the public part was cut at its
            // end and not rewritten.
            EXPECT_EQ(after->bytes[219], 0x5A) << c.what;
        } else {
            EXPECT_EQ(after->bytes, stored.bytes) << c.what;
        }
    }
}

TEST_F(ApplicationDevModeSize, TheComponentAnswersItsProgramsLineBeforeTheCommonOne)
{
    ASSERT_TRUE(state_->installAppFlags());
    // Each call truncates the file and asks a new UI object, so no answer can come from an earlier
    // text or from flags an object has already loaded.
    const auto flagsFor = [this](const std::string& text) {
        std::ofstream(state_->path() + "/appflags32.txt", std::ios::trunc) << text;
        GPrinterUI ui(nullptr, RWWString(printer), RWWString(), RWWString());
        return ui.applicationFlags();
    };
    // glibc's name of the running program without its directory, which is the name the component
    // compares with the start of a line.
    const std::string self = program_invocation_short_name;
    EXPECT_EQ(flagsFor(""), 0u);
    EXPECT_EQ(flagsFor("*=0x100\n"), 0x100u);
    EXPECT_EQ(flagsFor(self + "=0x40000\n*=0x100\n"), 0x40000u);
    EXPECT_EQ(flagsFor("other=0x100\n"), 0u);
    // Only the last line counts here. Before it come a comment, a word, a negative number, a value
    // wider than 32 bits, an empty value and an empty program name; an accepted one would have
    // ended the search with a different answer.
    EXPECT_EQ(flagsFor("# note\n*=junk\n*=-1\n*=0x1FFFFFFFF\n*=\n=5\n*=0x20000000\n"), 0x20000000u)
        << "lines that do not parse are skipped";
}

} // namespace
} // namespace drvuitest
