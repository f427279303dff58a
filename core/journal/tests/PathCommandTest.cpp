// The path command as far as clips use it: elements, its leaf behaviour in
// the chain, the typed state, equality and its stored form.

#include "GCap.h"
#include "GGraphicBundle.h"
#include "GNoCommand.h"
#include "GObjectIterator.h"
#include "GPathGraphic.h"
#include "GState.h"
#include "RecordingPeripheral.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

GPathGraphic* pathOf(int nested, bool closed)
{
    auto* path = new GPathGraphic;
    for (int i = 0; i < nested; ++i)
        path->append(new GPathGraphic);
    if (closed)
        path->close();
    return path;
}

} // namespace

TEST(PathCommand, IsPlayedWhole)
{
    std::unique_ptr<GPathGraphic> path(pathOf(3, false));
    path->append(new GNoCommand(0)); // not a graphic command: let go
    path->append(nullptr);
    EXPECT_EQ(path->entries(), 3);
    EXPECT_EQ(path->isComposite(), nullptr);
    std::unique_ptr<GObjectIterator> it(path->newIterator());
    EXPECT_FALSE((*it)()) << "generic walks do not descend into a path";
    EXPECT_EQ(path->children().entries(), 3);

    drvtest::RecordingPeripheral peripheral;
    peripheral.answerObject(path.get(), 4);
    EXPECT_EQ(path->accept(&peripheral), 4);
    EXPECT_EQ(peripheral.operations(), std::vector<std::string>{"visitPathGraphic"});
}

TEST(PathCommand, AdoptsOnlyAGraphicBundle)
{
    GPathGraphic path;
    auto* bundle = new GGraphicBundle;
    path.setState(bundle);
    EXPECT_EQ(path.state(), bundle);
    path.setState(new GState(3)); // refused and deleted
    EXPECT_EQ(path.state(), bundle);
    auto* state = new GState(9);
    GPathGraphic constructed(state, 1);
    EXPECT_EQ(state->key(), 244u);
}

TEST(PathCommand, EqualityCopyAndStoredForm)
{
    std::unique_ptr<GPathGraphic> open(pathOf(2, false)), closed(pathOf(2, true));
    EXPECT_EQ(open->equalTo(closed.get()), 0) << "closed flags differ";
    std::unique_ptr<GPathGraphic> copy(static_cast<GPathGraphic*>(closed->copy()));
    EXPECT_EQ(copy->equalTo(closed.get()), 1);
    EXPECT_EQ(copy->isClosed(), 1);

    GRect box(1, 1, 1, 1);
    EXPECT_EQ(closed->boundingBox(box), GRect(0, 0, 0, 0));

    for (const drvtest::StreamFormat& f : drvtest::allStreamFormats) {
        SCOPED_TRACE(f.name);
        bool ok = false;
        std::unique_ptr<RWCollectable> back(
            drvtest::restoreRecord(drvtest::storeRecord(closed.get(), f.format), f.format, &ok));
        ASSERT_TRUE(ok);
        auto* path = dynamic_cast<GPathGraphic*>(back.get());
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->isClosed(), 1);
        EXPECT_EQ(path->entries(), 2);
        EXPECT_EQ(path->equalTo(closed.get()), 1);
    }
    EXPECT_EQ(drvtest::storeRecord(closed.get()).size(), closed->recursiveStoreSize());

    // The element list's version word refused: elements and closed flag stay unread.
    closed->setSerial(0);
    std::string bytes = drvtest::storeRecord(closed.get());
    // record header 12, object part 12, command version 4, state 6, graphic version 4
    const std::size_t listVersionAt = 12 + 12 + 4 + 6 + 4;
    ASSERT_EQ(bytes[listVersionAt], 1);
    bytes[listVersionAt] = 2;
    bool ok = false;
    std::unique_ptr<RWCollectable> refused(drvtest::restoreRecord(bytes, RWStreamFormat::binary, &ok));
    auto* path = dynamic_cast<GPathGraphic*>(refused.get());
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->entries(), 0);
    EXPECT_EQ(path->isClosed(), 0);
}
