// Settings trees kept by their stored bytes: a kept tree's copy is what a
// restore of the same bytes gives, serials included, and a change of the
// stored bytes is seen at once.
#include "DevModeFixture.h"

#include "GKeptTrees.h"
#include "GObjectIterator.h"
#include "GValueAttribute.h"

#include <cstring>
#include <set>

namespace drvuitest {
namespace {

std::vector<std::uint32_t> serialsOf(GObject* node)
{
    std::vector<std::uint32_t> out{node->serial()};
    if (node->isComposite()) {
        std::unique_ptr<GObjectIterator> it(node->newIterator());
        while ((*it)())
            for (const std::uint32_t s : serialsOf(it->key()))
                out.push_back(s);
    }
    return out;
}

std::vector<std::uint8_t> privateBytes(GNT40DevMode& dm)
{
    const auto& d = dm.privateArea().data;
    return {d.data, d.data + d.length.get()};
}

TEST_F(DevModeTest, KeptSettingsTreesRestoreAsTheBytesDoWithFreshSerialsWhereNoneWasStored)
{
    auto base = settings();
    base->clearSerials();
    // One node stored with its serial, as a caller's DEVMODE may carry it.
    putValue(base.get(), 362, 9001, 5);
    valueIn(base.get(), 9001)->setSerial(777);
    auto dm = fresh();
    ASSERT_EQ(dm->storeSettings(base.get()), 1);
    auto expected = std::unique_ptr<GAttributeComposite>(static_cast<GAttributeComposite*>(base->deepCopy()));
    expected->clearSerials();
    auto stored = fresh();
    ASSERT_EQ(stored->storeSettings(expected.get()), 1);

    // Restored once (not kept), a second time (kept), then from the kept tree.
    std::set<std::uint32_t> seen;
    std::vector<std::uint8_t> first;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<GAttributeComposite> tree(dm->restoreSettings());
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(valueIn(tree.get(), 9001), nullptr);
        EXPECT_EQ(valueIn(tree.get(), 9001)->serial(), 777u);
        for (const std::uint32_t s : serialsOf(tree.get())) {
            if (s == 777)
                continue;
            EXPECT_NE(s, 0u);
            EXPECT_TRUE(seen.insert(s).second) << "serial " << s << " handed out twice";
        }
        // The same bytes out as the settings went in.
        tree->clearSerials();
        auto out = fresh();
        ASSERT_EQ(out->storeSettings(tree.get()), 1);
        EXPECT_EQ(privateBytes(*out), privateBytes(*stored));
        EXPECT_EQ(treeText(tree.get()), treeText(expected.get()));
        // A change to one copy reaches no later one.
        putValue(tree.get(), 362, 9001, 6);
    }
}

TEST_F(DevModeTest, RestoredGroupsFollowTheirStoredBytes)
{
    GAttributeComposite group(365);
    group.append(new GValueAttribute(1, 310));
    for (const std::int16_t value : {1, 2, 2, 2, 1, 1, 1}) {
        SCOPED_TRACE(value);
        valueIn(&group, 310)->setValue(value);
        ASSERT_EQ(ui_->storeObject(&group), 1);
        std::unique_ptr<GAttributeComposite> back(ui_->restoreObject(365));
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->equalTo(&group));
        // Stored with its serial, restored with it.
        EXPECT_EQ(back->serial(), group.serial());
        valueIn(back.get(), 310)->setValue(99);
    }
    // Gone from the printer's data, gone here.
    GValueAttribute value(1, 365);
    ASSERT_EQ(ui_->storeObject(&value), 1);
    EXPECT_EQ(ui_->restoreObject(365), nullptr);
}

TEST(KeptTrees, BytesAreKeptTheSecondTimeTheyAreSeenAndTheLeastRecentlyUsedGoesFirst)
{
    GKeptTrees kept(2);
    int restores = 0;
    const auto restoreFor = [&restores](std::int16_t value) {
        return [&restores, value]() -> GObject* {
            ++restores;
            auto* tree = new GAttributeComposite(360);
            tree->append(new GValueAttribute(value, 310));
            return tree;
        };
    };
    const std::uint8_t a[] = {1, 2, 3};
    const std::uint8_t b[] = {4, 5};
    const std::uint8_t c[] = {6};
    const auto valueOf = [](GObject* tree) {
        std::unique_ptr<GObject> hold(tree);
        return valueIn(tree, 310)->value();
    };
    EXPECT_EQ(valueOf(kept.restore(a, restoreFor(1))), 1);
    EXPECT_EQ(kept.size(), 0u);
    EXPECT_EQ(restores, 1);
    EXPECT_EQ(valueOf(kept.restore(a, restoreFor(1))), 1);
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_EQ(restores, 3);
    EXPECT_EQ(valueOf(kept.restore(a, restoreFor(1))), 1);
    EXPECT_EQ(restores, 3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(valueOf(kept.restore(b, restoreFor(2))), 2);
        EXPECT_EQ(valueOf(kept.restore(c, restoreFor(3))), 3);
    }
    EXPECT_EQ(kept.size(), 2u);
    restores = 0;
    EXPECT_EQ(valueOf(kept.restore(c, restoreFor(3))), 3);
    EXPECT_EQ(valueOf(kept.restore(b, restoreFor(2))), 2);
    EXPECT_EQ(restores, 0);
    // a went first, as the least recently used; seen before, it is kept again.
    EXPECT_EQ(valueOf(kept.restore(a, restoreFor(1))), 1);
    EXPECT_EQ(restores, 2);
    EXPECT_EQ(valueOf(kept.restore(a, restoreFor(1))), 1);
    EXPECT_EQ(restores, 2);
    // Bytes that hold no tree are never kept.
    const std::uint8_t none[] = {9};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(kept.restore(none, [] { return static_cast<GObject*>(nullptr); }), nullptr);
    kept.clear();
    EXPECT_EQ(kept.size(), 0u);
}

} // namespace
} // namespace drvuitest
