// The module loaded and unloaded as the spooler does: start-up in order,
// and nothing of it left in the core once it is gone.
#include "StandInState.h"

#include "GDriverServer.h"
#include "GMemoryReserve.h"
#include "GOSFactory.h"
#include "GProviderRegistry.h"
#include "RWFactory.h"

#include "winshim/dllmain.h"

#include <gtest/gtest.h>

#include <clocale>
#include <dlfcn.h>

namespace drvuitest {
namespace {

using StartupSteps = const char* (*)();
using PrinterEvent = BOOL (*)(LPWSTR, INT, DWORD, LPARAM);
using DocumentEvent = INT (*)(HANDLE, HDC, INT, ULONG, void*, ULONG, void*);

class ModuleLoad : public ::testing::Test {
protected:
    StandInState state_;
};

// One load: binds a fixture printer through an entry point (which leaves a
// cached object of the module in the server), then unloads.
void cycle(StandInState& state, const char* langId, int expectedCategory)
{
    ASSERT_TRUE(winshim::setSystemValue("System", "LangID", langId));
    winshim::clearLogs();
    EXPECT_EQ(GOSFactory::instance(), nullptr);
    void* module = dlopen(DRVUI6_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();

    auto steps = reinterpret_cast<StartupSteps>(dlsym(module, "drvui6_startupSteps"));
    ASSERT_NE(steps, nullptr);
    EXPECT_STREQ(steps(), "factory,reserve,server,table,lock,provider,locale");
    ASSERT_NE(GOSFactory::instance(), nullptr);
    EXPECT_NE(GOSFactory::globalLock(), nullptr);
    EXPECT_EQ(memoryReserveInstalled(), 1);
    EXPECT_EQ(memoryReserveSize(), 1024u);
    GDriverServer* server = GDriverServer::instance();
    ASSERT_NE(server, nullptr);
    EXPECT_NE(GProviderRegistry::instance().findProvider("QVPELORIX 1.0"), nullptr);
    EXPECT_TRUE(rwIsRegistered(957));
    const auto locale = winshim::localeLog();
    ASSERT_EQ(locale.size(), 1u);
    EXPECT_EQ(locale[0].category, expectedCategory);
    EXPECT_EQ(locale[0].asked, ".ACP");

    winshim::PrinterSetup setup;
    setup.name = u"QV Loaded";
    ASSERT_TRUE(state.installPrinter(drvtest::PrinterFixture::monochromePclXl(), setup));
    auto printerEvent = reinterpret_cast<PrinterEvent>(dlsym(module, "DrvPrinterEvent"));
    auto documentEvent = reinterpret_cast<DocumentEvent>(dlsym(module, "DrvDocumentEvent"));
    ASSERT_NE(printerEvent, nullptr);
    ASSERT_NE(documentEvent, nullptr);
    std::u16string name = setup.name;
    // A local printer has no server's files to copy: answered at once.
    EXPECT_EQ(printerEvent(name.data(), 1, 0, 0), TRUE);
    EXPECT_NE(server->cachedInterfaceObject(), nullptr);
    EXPECT_EQ(documentEvent(nullptr, nullptr, 1, 0, nullptr, 0, nullptr), -1);

    EXPECT_EQ(dlclose(module), 0);
    EXPECT_EQ(GDriverServer::instance(), server) << "the server stays";
    EXPECT_EQ(server->interfaceEntries(), 0u);
    EXPECT_EQ(server->cachedInterfaceObject(), nullptr);
    EXPECT_EQ(GOSFactory::instance(), nullptr);
    EXPECT_EQ(GOSFactory::globalLock(), nullptr);
    EXPECT_EQ(memoryReserveInstalled(), 0);
    EXPECT_EQ(GProviderRegistry::instance().findProvider("QVPELORIX 1.0"), nullptr);
    EXPECT_FALSE(rwIsRegistered(957)) << "the class factory still knows the module's class";
    const auto log = winshim::dllMainLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].module, "libdrvui6.so");
    EXPECT_EQ(log[0].reason, DLL_PROCESS_ATTACH);
    EXPECT_EQ(log[1].reason, DLL_PROCESS_DETACH);
}

TEST_F(ModuleLoad, TwoCyclesStartInOrderAndLeaveNothingOfTheModuleBehind)
{
    ASSERT_TRUE(state_.installDriverFiles());
    cycle(state_, "0x0409", LC_CTYPE);
    // A Japanese system sets the whole locale; the server of the first
    // load serves the second.
    cycle(state_, "0x0411", LC_ALL);
}

} // namespace
} // namespace drvuitest
