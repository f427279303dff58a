// The display-string resolver over the resource-library stand-in
// ("qvrestest.dll" in the driver's folder).
#include "DriverUIFixture.h"

#include "GDisplayString.h"
#include "GDisplayStringResolver.h"

#include "winshim/dllmain.h"

#include <new>

namespace drvuitest {
namespace {

class DisplayStrings : public DriverUITest {};

// Resolves one item with a fresh resolver and returns the text by value, so the result outlives
// both the resolver and its stack storage.
std::u16string resolve(void* module, const GDisplayString& item)
{
    // Built in the caller's three words, as the user-interface library does.
    alignas(GDisplayStringResolver) unsigned char space[3 * sizeof(void*)];
    // Placement new does not check the size, so the object has to fit in three pointers, 24 bytes
    // on a 64-bit build.
    auto* resolver = new (space) GDisplayStringResolver(module, nullptr);
    // The text starts filled so that a lookup falling back to the item's default has to replace
    // it; a resolver that left it alone would return "left over".
    RWWString text(u"left over");
    const std::u16string result = resolver->resolveItem(text, &item).str();
    EXPECT_EQ(resolver->item(), &item);
    // An object made by placement new has no delete to match it, so its destructor is called by
    // hand before the storage goes out of scope.
    resolver->~GDisplayStringResolver();
    return result;
}

TEST_F(DisplayStrings, ResolveAsTheItemAsks)
{
    HMODULE library = LoadLibraryW(u"qvrestest.dll");
    ASSERT_NE(library, nullptr);
    // Ten digits are appended until at least 255 are there: 26 rounds give 260, and the cut leaves
    // 25 whole runs and "01234".
    const std::u16string longText = []() {
        std::u16string s;
        while (s.size() < 255)
            s += u"0123456789";
        return s.substr(0, 255);
    }();
    struct Case {
        const char* what;
        void* module;
        std::uint16_t id;
        const char* library;
        std::u16string expected;
    } cases[] = {
        {"id 0 with a library", nullptr, 0, "qvrestest.dll", u"Default"},
        {"id 0 with a module", library, 0, "", u"Default"},
        {"from the named library", nullptr, 12001, "qvrestest.dll", u"Upper Tray"},
        {"library named without extension", nullptr, 12002, "qvrestest", u"Lower Tray"},
        {"library named in another case", nullptr, 12002, "QVRESTEST.DLL", u"Lower Tray"},
        {"missing library", nullptr, 12001, "nosuchlib.dll", u"Default"},
        {"missing id", nullptr, 999, "qvrestest.dll", u"Default"},
        {"no library and no module", nullptr, 12001, "", u"Default"},
        {"no library, the resolver's module", library, 12001, "", u"Upper Tray"},
        {"the library wins over the module", library, 5100, "nosuchlib.dll", u"Default"},
        {"cut to 255 characters", nullptr, 12003, "qvrestest.dll", longText},
        // Items may come from a caller's DEVMODE: bare names only.
        {"full path", nullptr, 12001, "C:\\WINNT\\system32\\spool\\drivers\\w32x86\\2\\qvrestest.dll", u"Default"},
        {"parent folder", nullptr, 12001, "..\\2\\qvrestest.dll", u"Default"},
        {"sub-folder", nullptr, 12001, "2\\qvrestest.dll", u"Default"},
        {"host path", nullptr, 12001, "/tmp/qvrestest.dll", u"Default"},
        {"UNC path", nullptr, 12001, "\\\\srv\\share\\qvrestest.dll", u"Default"},
        {"drive-relative", nullptr, 12001, "C:qvrestest.dll", u"Default"},
    };
    for (const auto& c : cases) {
        // The items carry the same default text, so an expected "Default" means that the lookup
        // found no string and the item's own text was used.
        const GDisplayString item(c.id, "Default", c.library);
        EXPECT_EQ(resolve(c.module, item), c.expected) << c.what;
    }
    // Cases that pass a module use this handle, so it is released only after the whole table has
    // run.
    FreeLibrary(library);
}

TEST_F(DisplayStrings, ALibraryIsLoadedAndFreedForEveryItem)
{
    const GDisplayString item(12001, "Default", "qvrestest.dll");
    // Fixture set-up may have loaded modules too; the log is cleared so that it holds just what
    // the two resolves cause.
    winshim::clearLogs();
    EXPECT_EQ(resolve(nullptr, item), u"Upper Tray");
    EXPECT_EQ(resolve(nullptr, item), u"Upper Tray");
    const auto log = winshim::dllMainLog();
    // Two resolves with one load and one free each make four entries. The assertion stops the test
    // before the loop reads a log of another length.
    ASSERT_EQ(log.size(), 4u);
    for (std::size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].module, "libqvrestest.so");
        // Even entries are attaches and odd ones detaches. A library kept loaded between the items
        // would show one attach and one detach instead of two pairs.
        EXPECT_EQ(log[i].reason, i % 2 == 0 ? DLL_PROCESS_ATTACH : DLL_PROCESS_DETACH);
    }
}

TEST_F(DisplayStrings, LoadsReportTheCharactersAndLeaveTheTextOnFailure)
{
    GDisplayStringResolver resolver(nullptr, nullptr);
    RWWString text(u"kept");
    // The three failures differ: no module, a library that cannot be loaded, and a loaded library
    // without the id. Each returns 0 characters, and the text is compared once after all of them.
    EXPECT_EQ(resolver.loadFromModule(nullptr, 12001, text), 0);
    EXPECT_EQ(resolver.loadFromLibrary("nosuchlib.dll", 12001, text), 0);
    EXPECT_EQ(resolver.loadFromLibrary("qvrestest.dll", 999, text), 0);
    EXPECT_EQ(text.str(), u"kept");
    // "Form Select" has 11 characters, so the returned count leaves out a terminating null.
    EXPECT_EQ(resolver.loadFromLibrary("qvrestest.dll", 5100, text), 11);
    EXPECT_EQ(text.str(), u"Form Select");
    // Without an item the text is empty.
    EXPECT_TRUE(resolver.resolve(text).isNull());
}

} // namespace
} // namespace drvuitest
