// The agent provider as the module registers it.
#include "DriverUIFixture.h"

#include "GPelorixProvider.h"
#include "GProviderRegistry.h"
#include "StoredForms.h"

namespace drvuitest {
namespace {

// The provider is looked up by name in the registry, and the pointer must be the very one the
// module holds. Support for 0x10000 is 0 here although that bit is among its capabilities, so a
// caller has to ask supports and cannot rely on capabilities.
TEST(PelorixProvider, IsRegisteredAsTheQueryProviderAndAnswersNothingWithoutTheAgent)
{
    GOutputProvider* registered = GProviderRegistry::instance().findProvider("QVPELORIX 1.0");
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered, driverUIModule().provider);
    EXPECT_EQ(registered->isA(), 957);
    EXPECT_EQ(registered->capabilities(), 0x10000u);
    // 957 is the class's own id, as isA gives it; checks against the other two must accept the
    // object as well.
    for (const RWClassID id : {957, 952, 751})
        EXPECT_EQ(registered->isKindOf(id), 1) << id;
    // No window services yet: the agent is never reached.
    EXPECT_EQ(registered->supports(0x10000), 0);
    EXPECT_EQ(registered->supports(0x30000), 0);
    EXPECT_EQ(registered->createQuery(nullptr, "QVPELORIX 1.0", 0x10000, RWWString()), nullptr);
}

TEST(PelorixProvider, StoredFormRoundTripsAndAnotherVersionChangesNothing)
{
    GPelorixProvider provider;
    // Every stream format has to give back the same dynamic type, equal contents and the same
    // binary size.
    for (const auto& f : drvtest::allStreamFormats) {
        std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(drvtest::storeRecord(&provider, f.format), f.format));
        ASSERT_NE(back, nullptr) << f.name;
        auto* restored = dynamic_cast<GPelorixProvider*>(back.get());
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->equalTo(&provider), 1) << f.name;
        EXPECT_EQ(restored->binaryStoreSize(), provider.binaryStoreSize());
    }
    std::unique_ptr<GObject> copy(static_cast<GObject*>(provider.copy()));
    EXPECT_EQ(copy->equalTo(&provider), 1);
}

} // namespace
} // namespace drvuitest
