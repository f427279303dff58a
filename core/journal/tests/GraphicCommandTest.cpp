// The drawing-command base and the graphic composite: typed states,
// admission, nesting, equality, sharing and the refused version word.

#include "GEndScanLine.h"
#include "GGraphicComposite.h"
#include "GPageStart.h"
#include "GRectangleGraphic.h"
#include "GStartScanLine.h"
#include "GState.h"
#include "JournalGraphics.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <memory>

using journaltest::bundleWithCap;

namespace {

// The right edge tells the rectangles apart and the key lets a test find one. They carry no
// bundle, and the caller owns the result until a composite takes it.
GRectangleGraphic* rect(std::int16_t right, std::uint32_t key = 0)
{
    return new GRectangleGraphic(GRect(0, 0, right, 5), nullptr, key);
}

} // namespace

TEST(GraphicCommand, StateIsAlwaysAGraphicBundleUnderKey244)
{
    auto* bundle = bundleWithCap(1);
    bundle->setKey(7);
    GStartScanLine command(bundle, 0);
    // The constructor overrides the key 7 given above, so the bundle is found under 244 whatever
    // key it came with.
    EXPECT_EQ(bundle->key(), 244u);

    command.setState(new GState(3)); // refused and deleted (ASan sees a leak otherwise)
    EXPECT_EQ(command.state(), bundle);

    auto* next = bundleWithCap(2);
    next->setKey(9);
    command.setState(next);
    // The command has let go of the first bundle by now, so that pointer is not read again.
    EXPECT_EQ(command.state(), next);
    EXPECT_EQ(next->key(), 244u);
    command.setState(nullptr);
    // A null state is ignored and does not clear the bundle, so the command keeps a state
    // throughout.
    EXPECT_EQ(command.state(), next);
}

TEST(GraphicComposite, AdmitsDrawingCommandsAndNests)
{
    GGraphicComposite composite;
    composite.append(new GPageStart); // not a drawing command: deleted
    EXPECT_EQ(composite.entries(), 0);

    auto* inner = new GGraphicComposite;
    inner->append(rect(1));
    inner->append(rect(2));
    composite.append(rect(3));
    composite.append(inner);
    EXPECT_EQ(composite.entries(), 2);
    // The terms are the composite itself, the rectangle, the inner composite and its two
    // rectangles, 5 in all, while entries counts the two direct children only.
    EXPECT_EQ(composite.treeSize(), 1 + 1 + 1 + 2);
    EXPECT_NE(composite.isComposite(), nullptr);

    // prepend keeps the object default: nothing changes, the caller keeps it.
    GRectangleGraphic kept(GRect(0, 0, 1, 1), nullptr, 0);
    composite.prepend(&kept);
    EXPECT_EQ(composite.entries(), 2);

    composite.clear();
    EXPECT_EQ(composite.entries(), 0);
}

TEST(GraphicComposite, EqualityFollowsChildOrderAndCopiesShareChildren)
{
    GGraphicComposite ab(bundleWithCap(1), 0), ab2(bundleWithCap(1), 0), ba(bundleWithCap(1), 0);
    ab.append(rect(1, 1));
    ab.append(rect(2, 2));
    ab2.append(rect(1, 1));
    ab2.append(rect(2, 2));
    ba.append(rect(2, 2));
    ba.append(rect(1, 1));
    EXPECT_EQ(ab.equalTo(&ab2), 1);
    EXPECT_EQ(ab.equalTo(&ba), 0);

    GObject* child = ab.findByKey(1);
    ASSERT_NE(child, nullptr);
    // The only reference is the one held by the composite. The copy adds a second to the same
    // child and does not clone it.
    EXPECT_EQ(child->references(), 1u);
    std::unique_ptr<GGraphicComposite> copy(static_cast<GGraphicComposite*>(ab.copy()));
    EXPECT_EQ(child->references(), 2u);
    EXPECT_EQ(copy->state(), ab.state());
    EXPECT_EQ(copy->key(), 0u);
    // The children are shared but the lists are separate: the copy now has three entries and the
    // source still two.
    copy->append(rect(3));
    EXPECT_EQ(ab.entries(), 2);
}

TEST(GraphicComposite, RefusedVersionWordRestoresWithoutChildren)
{
    GGraphicComposite composite(nullptr, 4);
    composite.append(rect(1));
    composite.setSerial(1);
    std::string bytes = drvtest::storeRecord(&composite);
    // record header 12, object part 12, command version 4, nil state 6, graphic version 4
    const std::size_t compositeVersionAt = 12 + 12 + 4 + 6 + 4;
    ASSERT_EQ(bytes[compositeVersionAt], 1);
    bytes[compositeVersionAt] = 2;
    bool ok = false;
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, RWStreamFormat::binary, &ok));
    EXPECT_TRUE(ok) << "the record's length keeps the input aligned";
    auto* restored = dynamic_cast<GGraphicComposite*>(back.get());
    ASSERT_NE(restored, nullptr);
    // The key comes from the object part, which is read before the refused word, so it survives
    // while the rectangle behind that word is dropped.
    EXPECT_EQ(restored->key(), 4u);
    EXPECT_EQ(restored->entries(), 0);
}

TEST(GraphicCommand, ScanLineStartAndEndWithEqualStatesStayDistinct)
{
    GStartScanLine start(bundleWithCap(1), 0);
    GStartScanLine sameStart(bundleWithCap(1), 0);
    GEndScanLine end(bundleWithCap(1), 0);
    EXPECT_TRUE(start.equalTo(&sameStart));
    EXPECT_FALSE(start.equalTo(&end));
    EXPECT_FALSE(end.equalTo(&start));
    // Start and end take the same space and carry equal states here, so it is the class that has
    // to tell them apart.
    EXPECT_EQ(start.binaryStoreSize(), end.binaryStoreSize());
}
