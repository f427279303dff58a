// The spooler provider: which channel it opens, its capabilities, identity
// and stored form.

#include "CaptureChannel.h"
#include "GFileChannel.h"
#include "GSpoolerProvider.h"
#include "StoredForms.h"
#include "TestPlatformFactory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

TEST(SpoolerProvider, OpensAFileChannelWithoutASession)
{
    GSpoolerProvider provider;
    std::string path = drvtest::makeTempDir("spooler") + "/out.prn";
    RWWString target(path.c_str(), RWWString::multiByte);
    // The null session selects the file channel; the second argument must not show up in the
    // target name.
    std::unique_ptr<GOutputChannel> channel(provider.openChannel(nullptr, "unused", 0, target));
    ASSERT_NE(dynamic_cast<GFileChannel*>(channel.get()), nullptr);
    EXPECT_EQ(channel->targetName(), target);
    // Opening must leave the disk alone: the channel knows its target, yet no file exists there.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(SpoolerProvider, AsksThePlatformForASessionChannel)
{
    // Only the address of this int is used, as a non-null pointer to compare; nothing may read a
    // session through it.
    int sessionObject = 0;
    auto* session = reinterpret_cast<GRenderSession*>(&sessionObject);
    GSpoolerProvider provider;
    EXPECT_EQ(provider.openChannel(session, "p", 0, u"LPT1:"), nullptr); // no platform

    auto* platform = new drvtest::TestPlatformFactory;
    GRenderSession* askedFor = nullptr;
    std::uint32_t askedFlags = 0;
    // The maker captures the locals above by reference, so it must not be called once they are
    // gone. The channel it returns belongs to the caller.
    platform->setOutputChannelMaker([&](GRenderSession* s, const RWWString& name, std::uint32_t flags) {
        askedFor = s;
        askedFlags = flags;
        return new drvtest::CaptureChannel(name);
    });
    std::unique_ptr<GOutputChannel> channel(provider.openChannel(session, "p", 2, u"LPT1:"));
    ASSERT_NE(dynamic_cast<drvtest::CaptureChannel*>(channel.get()), nullptr);
    EXPECT_EQ(channel->targetName(), RWWString(u"LPT1:"));
    EXPECT_EQ(askedFor, session);
    EXPECT_EQ(askedFlags, 2u);
    platform->setOutputChannelMaker(nullptr);
    // With the maker gone the provider answers null, as it did without a platform, and does not
    // fall back to a file channel.
    EXPECT_EQ(provider.openChannel(session, "p", 0, u"LPT1:"), nullptr);
    delete platform;
}

TEST(SpoolerProvider, CapabilitiesIdentityAndCopies)
{
    GSpoolerProvider provider;
    EXPECT_EQ(provider.capabilities(), 3u);
    // Capabilities 3 are bits 0 and 1, so each combination of the two is supported, including 0,
    // which asks for nothing; 4 is bit 2 and is not.
    for (std::uint32_t flags : {0u, 1u, 2u, 3u})
        EXPECT_EQ(provider.supports(flags), 1) << flags;
    EXPECT_EQ(provider.supports(4), 0);
    EXPECT_EQ(provider.isA(), 953);
    EXPECT_EQ(provider.isKindOf(952), 1);
    EXPECT_EQ(provider.isKindOf(751), 1);

    GSpoolerProvider sameKey;
    GSpoolerProvider otherKey;
    otherKey.setKey(5);
    EXPECT_EQ(provider.equalTo(&provider), 1);
    // Equality goes by key, not by address: two default providers match, while key 5 against the
    // default 0 does not.
    EXPECT_EQ(provider.equalTo(&sameKey), 1);
    EXPECT_EQ(provider.equalTo(&otherKey), 0);

    std::unique_ptr<GSpoolerProvider> copy(static_cast<GSpoolerProvider*>(otherKey.copy()));
    EXPECT_EQ(copy->key(), 0u); // takes nothing from the source
    EXPECT_NE(copy->serial(), otherKey.serial());
}

TEST(SpoolerProvider, StoredFormIsTheProviderPartAndAVersion)
{
    GSpoolerProvider provider;
    provider.setKey(4);
    provider.setSerial(9);
    drvtest::LeBytes body;
    // Key 4 and serial 9 open the body; the first 1 belongs to the provider part and the second is
    // the version.
    body.objectPart(4, 9).u32(1).u32(1);
    std::string bytes = drvtest::storeRecord(&provider);
    // Compared with hand-built bytes, since a round trip alone would miss a change made to both
    // saving and restoring.
    EXPECT_TRUE(drvtest::sameBytes(drvtest::toBytes(drvtest::LeBytes().object(953, body.out).out),
                                   drvtest::toBytes(bytes)));
    EXPECT_EQ(bytes.size(), provider.recursiveStoreSize());
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes));
    auto* restored = dynamic_cast<GSpoolerProvider*>(back.get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->key(), 4u);

    // The version word is read and not checked.
    drvtest::LeBytes other;
    other.objectPart(4, 9).u32(1).u32(7);
    std::unique_ptr<RWCollectable> lenient(
        drvtest::restoreRecord(drvtest::LeBytes().object(953, other.out).out));
    EXPECT_NE(lenient, nullptr);
}
