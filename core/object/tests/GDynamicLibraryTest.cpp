// Dynamic libraries: loading the test add-on by name from its directory,
// calling entry points with an argument block, the counted module shared by
// copies, refused names, equality and the stored form.

#include "GDynamicLibrary.h"

#include "StoredForms.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <string>

using drvtest::LeBytes;
using drvtest::restoreRecord;
using drvtest::storeRecord;

namespace {

const std::string addonDir = DRV_TEST_ADDON_DIR;
const RWWString addonName(DRV_TEST_ADDON_NAME, RWWString::ascii);

// Whether the system has the add-on mapped, without loading it.
bool addonIsMapped()
{
    void* h = ::dlopen((addonDir + "/" + DRV_TEST_ADDON_NAME).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h)
        return false;
    ::dlclose(h);
    return true;
}

class GDynamicLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GDynamicLibrary::setDefaultDirectory(addonDir);
        ASSERT_FALSE(addonIsMapped());
    }
    void TearDown() override { GDynamicLibrary::setDefaultDirectory(""); }
};

TEST_F(GDynamicLibraryTest, InvokeLoadsOnDemandAndPassesTheArgumentBlock)
{
    GDynamicLibrary library(addonName);
    EXPECT_EQ(library.isLoaded(), 0);
    EXPECT_EQ(library.invokeWith("TestAddonSum", 40, 2), 42u);
    EXPECT_EQ(library.isLoaded(), 1); // stays loaded after the call
    EXPECT_TRUE(addonIsMapped());

    // Negative integers and pointers travel as pointer-sized slots.
    EXPECT_EQ(library.invokeWith("TestAddonSum", -1, 3), 2u);
    struct Record {
        std::int32_t factor;
        const char* text;
    } record{3, "abcd"};
    EXPECT_EQ(library.invoke("TestAddonRecordCall", &record), 12u);

    // A missing entry calls nothing and gives 0.
    EXPECT_EQ(library.invokeWith("NoSuchEntry", 1, 2), 0u);
    EXPECT_EQ(library.isLoaded(), 1);

    EXPECT_EQ(library.unload(), 1);
    EXPECT_EQ(library.unload(), 0); // the second unload does nothing
    EXPECT_FALSE(addonIsMapped());
}

TEST_F(GDynamicLibraryTest, CopiesShareOneModuleUntilTheLastIsGone)
{
    auto original = std::make_unique<GDynamicLibrary>(addonName);
    ASSERT_EQ(original->load(), 1);
    EXPECT_EQ(original->invoke("TestAddonCount", nullptr), 1u);

    auto copy = std::make_unique<GDynamicLibrary>(*original);
    EXPECT_EQ(copy->isLoaded(), 1);
    EXPECT_EQ(copy->handle(), original->handle());
    GDynamicLibrary assigned;
    assigned = *copy;
    EXPECT_EQ(assigned.handle(), original->handle());

    // Unloading and destroying copies leaves the library with the others:
    // the counter shows it was never unloaded in between.
    EXPECT_EQ(original->unload(), 1);
    original.reset();
    EXPECT_TRUE(addonIsMapped());
    EXPECT_EQ(copy->invoke("TestAddonCount", nullptr), 2u);
    copy.reset();
    EXPECT_TRUE(addonIsMapped());
    EXPECT_EQ(assigned.invoke("TestAddonCount", nullptr), 3u);

    // Assigning an unloaded record lets go of the last hold.
    assigned = GDynamicLibrary(addonName);
    EXPECT_EQ(assigned.isLoaded(), 0);
    EXPECT_FALSE(addonIsMapped());

    // Loaded afresh, the library starts over.
    EXPECT_EQ(assigned.invoke("TestAddonCount", nullptr), 1u);
}

TEST_F(GDynamicLibraryTest, OnlyBareNamesInTheDriverDirectoryLoad)
{
    const std::string relative = "../" + addonDir.substr(addonDir.find_last_of('/') + 1) + "/" + DRV_TEST_ADDON_NAME;
    struct Case {
        const char* name;
        RWWString fileName;
    } cases[] = {
        {"empty", RWWString()},
        {"absolute path", RWWString((addonDir + "/" + DRV_TEST_ADDON_NAME).c_str(), RWWString::ascii)},
        {"parent directory", RWWString(relative.c_str(), RWWString::ascii)},
        {"backslash path", RWWString(u"sub\\addon.so")},
        {"drive colon", RWWString(u"C:addon.so")},
        {"unpaired surrogate", RWWString(u"add\xD800on.so")},
        {"missing file", RWWString(u"no-such-addon.so")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GDynamicLibrary library(c.fileName);
        EXPECT_EQ(library.load(), 0);
        EXPECT_EQ(library.handle(), nullptr);
        EXPECT_EQ(library.invoke("TestAddonCount", nullptr), 0u);
    }
    EXPECT_FALSE(addonIsMapped());

    // Without a directory nothing loads; a record's own directory wins.
    GDynamicLibrary::setDefaultDirectory("");
    GDynamicLibrary library(addonName);
    EXPECT_EQ(library.load(), 0);
    library.setDirectory(addonDir);
    EXPECT_EQ(library.load(), 1);
}

TEST_F(GDynamicLibraryTest, EqualityIncludesTheLoadedState)
{
    GDynamicLibrary a(addonName);
    GDynamicLibrary b(addonName);
    EXPECT_EQ(a.equalTo(&b), 1);
    ASSERT_EQ(a.load(), 1);
    EXPECT_EQ(a.equalTo(&b), 0);
    GDynamicLibrary copy(a); // a fresh GObject part: key 0 like `a`
    EXPECT_EQ(copy.equalTo(&a), 1);
    copy.setKey(4);
    EXPECT_EQ(copy.equalTo(&a), 0);
}

TEST_F(GDynamicLibraryTest, StoredFormKeepsOnlyTheNameAndRestoresUnloaded)
{
    GDynamicLibrary library(RWWString(u"ab"));
    library.setKey(3);
    library.setSerial(4);
    const std::string expected =
        LeBytes()
            .object(GClassId::GDynamicLibrary, LeBytes().objectPart(1, 3, 4).u32(1).u32(2).u16('a').u16('b').out)
            .out;
    EXPECT_TRUE(drvtest::sameBytes(drvtest::toBytes(expected), drvtest::toBytes(storeRecord(&library))));
    EXPECT_EQ(library.recursiveStoreSize(), expected.size());

    GDynamicLibrary loaded(addonName);
    ASSERT_EQ(loaded.load(), 1);
    bool ok = false;
    std::unique_ptr<RWCollectable> back(restoreRecord(storeRecord(&loaded), RWStreamFormat::binary, &ok));
    ASSERT_TRUE(ok);
    auto& restored = static_cast<GDynamicLibrary&>(*back);
    EXPECT_EQ(restored.name(), addonName);
    EXPECT_EQ(restored.isLoaded(), 0);

    // Restoring into a loaded record frees its hold on the library.
    std::istringstream is(storeRecord(&loaded).substr(RWCollectable::objectHeaderSize));
    RWbistream s(is);
    loaded.restoreGuts(s);
    EXPECT_EQ(loaded.isLoaded(), 0);
    EXPECT_FALSE(addonIsMapped());
}

} // namespace
