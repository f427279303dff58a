// The device-font lists of a printer: lists found and taken out by key,
// merging another printer's lists, and the stored form.

#include "GDeviceFontListComposite.h"
#include "GObjectIterator.h"
#include "GStringAttribute.h"
#include "MPersistentComposite.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A list of one source under its key, marked with a text so that copies can
// be told apart from other lists with the same key.
GObject* sourceList(std::uint32_t key, const char* mark)
{
    auto* list = new MPersistentComposite(key);
    list->append(new GStringAttribute(mark, 1));
    return list;
}

std::string markOf(const GObject* list)
{
    auto* text = dynamic_cast<GStringAttribute*>(list ? list->findByKey(1) : nullptr);
    return text ? std::string(text->value().data()) : std::string("<none>");
}

std::vector<std::string> contents(const GDeviceFontListComposite& lists)
{
    std::vector<std::string> out;
    std::unique_ptr<GObjectIterator> it(lists.newIterator());
    while (it && (*it)())
        out.push_back(std::to_string(it->key()->key()) + ":" + markOf(it->key()));
    return out;
}

} // namespace

TEST(DeviceFontListComposite, FindRemoveAndMerge)
{
    GDeviceFontListComposite lists;
    EXPECT_EQ(lists.key(), 414u);
    lists.add(sourceList(416, "old"));
    lists.add(sourceList(420, "rom"));
    EXPECT_EQ(lists.entries(), 2);
    EXPECT_EQ(lists.findByKey(999), nullptr);
    EXPECT_EQ(lists.removeByKey(999), nullptr);

    // A list with a key it holds replaces that list by a copy; others stay.
    GDeviceFontListComposite update;
    update.add(sourceList(416, "new"));
    lists.merge(update);
    EXPECT_EQ(contents(lists), (std::vector<std::string>{"416:new", "420:rom"}));
    EXPECT_NE(lists.findByKey(416), update.findByKey(416));

    // A list with a key it lacks goes first.
    GDeviceFontListComposite added;
    added.add(sourceList(417, "disk"));
    lists.merge(added);
    EXPECT_EQ(contents(lists), (std::vector<std::string>{"417:disk", "416:new", "420:rom"}));

    std::unique_ptr<GObject> taken(lists.removeByKey(420));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(markOf(taken.get()), "rom");
    EXPECT_EQ(lists.entries(), 2);
}

TEST(DeviceFontListComposite, StoredFormRoundTrips)
{
    GDeviceFontListComposite lists;
    lists.add(sourceList(416, "a"));
    lists.add(sourceList(418, "b"));
    for (const drvtest::StreamFormat& format : drvtest::allStreamFormats) {
        SCOPED_TRACE(format.name);
        const std::string bytes = drvtest::storeRecord(&lists, format.format);
        bool ok = false;
        std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, format.format, &ok));
        ASSERT_TRUE(ok);
        auto* restored = dynamic_cast<GDeviceFontListComposite*>(back.get());
        ASSERT_NE(restored, nullptr);
        EXPECT_TRUE(restored->equalTo(&lists));
        EXPECT_EQ(contents(*restored), contents(lists));
        EXPECT_EQ(drvtest::storeRecord(restored, format.format), bytes);
    }
    EXPECT_EQ(drvtest::storeRecord(&lists).size(), lists.recursiveStoreSize());

    // A deep copy shares no list with the original.
    std::unique_ptr<GObject> copy(lists.deepCopy());
    auto* copied = dynamic_cast<GDeviceFontListComposite*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(contents(*copied), contents(lists));
    EXPECT_NE(copied->findByKey(416), lists.findByKey(416));
}
