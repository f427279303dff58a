// Accessor reads and writes, value lists and the string-id tables.

#include "GAttributeComposite.h"
#include "GSettingsSession.h"
#include "GStringAttribute.h"
#include "GStringIdTables.h"
#include "GValueAttribute.h"
#include "GValueList.h"
#include "UiTestHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

enum class Tree { settings, capabilities, uiState };

// All three enumerators are handled in the switch; the UI state leaves it by break, so the
// function ends in a return on each path.
GSettingsAccessor accessorOn(GSettingsSession& session, Tree tree)
{
    switch (tree) {
    case Tree::settings:
        return session.settingsAccessor();
    case Tree::capabilities:
        return session.capabilitiesAccessor();
    case Tree::uiState:
        break;
    }
    return session.uiStateAccessor();
}

TEST(SettingsAccessor, SetValueRecordsOnlyEffectiveWrites)
{
    // The writes run in order on one key, and answers holds the expected result of the write at
    // the same index, so both lists need the same length.
    struct Case {
        std::string name;
        Tree tree;
        std::uint32_t key;
        std::vector<std::int16_t> writes;
        std::vector<bool> answers;
        std::vector<std::uint32_t> recorded; ///< pending keys afterwards, newest first
        bool presentAfter;
        std::int16_t valueAfter;
    };
    // Key 291 starts at 1: writing 1 succeeds without a record, writing 4 succeeds and records
    // 291. A UI-state key that doesn't exist yet is created by its first write without a record;
    // only the second write, 3 to 7, replaces a value and is recorded. The capabilities refuse the
    // write, so 339 keeps its 1.
    const std::vector<Case> cases = {
        {"equal value", Tree::settings, 291, {1}, {true}, {}, true, 1},
        {"different value", Tree::settings, 291, {4}, {true}, {291}, true, 4},
        {"absent key", Tree::settings, 9999, {4}, {false}, {}, false, 0},
        {"read-only capabilities", Tree::capabilities, 339, {2}, {false}, {}, true, 1},
        {"new UI-state key, then another value", Tree::uiState, 0x40000070, {3, 7}, {true, true}, {0x40000070},
         true, 7},
        {"new UI-state key once", Tree::uiState, 0x40000071, {3}, {true}, {}, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drvtest::UiTestHost host;
        GSettingsSession session(host.context());
        // Opening the outermost change leaves the record list empty, so the counts below come from
        // the writes of this case alone.
        session.beginChange(nullptr);
        GSettingsAccessor a = accessorOn(session, c.tree);
        for (std::size_t i = 0; i < c.writes.size(); ++i)
            EXPECT_EQ(a.setValue(c.key, c.writes[i]), c.answers[i]) << "write " << i;
        EXPECT_EQ(session.pendingKeys(), GKeyList(c.recorded.begin(), c.recorded.end()));
        EXPECT_EQ(session.changeRecords().size(), c.recorded.size());
        EXPECT_EQ(a.isChanged(c.key), !c.recorded.empty());
        // No case expects -1, so a read that left v alone would show up. For the absent key
        // getValue has to return false and also set v to 0.
        std::int16_t v = -1;
        EXPECT_EQ(a.getValue(c.key, v), c.presentAfter);
        EXPECT_EQ(v, c.valueAfter);
    }
}

TEST(SettingsAccessor, TheRecordHoldsThePreviousValue)
{
    drvtest::UiTestHost host;
    GSettingsSession session(host.context());
    session.beginChange(nullptr);
    ASSERT_TRUE(session.settingsAccessor().setValue(291, 4));
    ASSERT_EQ(session.changeRecords().size(), 1u);
    // The cast gives null both for a missing previous value and for one of another class, so the
    // assertion below covers both before the pointer is used.
    const auto* previous = dynamic_cast<const GValueAttribute*>(session.changeRecords().front()->previous());
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->key(), 291u);
    EXPECT_EQ(previous->value(), 1);
    // The write started at the root of the settings, so the record carries no key path, although
    // 291 itself sits inside group 364.
    EXPECT_EQ(session.changeRecords().front()->keyPath(), nullptr);
}

TEST(SettingsAccessor, SetStringComparesBytesAndLength)
{
    drvtest::UiTestHost host;
    GSettingsSession session(host.context());
    GSettingsAccessor ui = session.uiStateAccessor();
    // setString changes existing attributes only, so the key has to be in the UI state before the
    // first write.
    session.addUIState(new GStringAttribute("Draft", 0x40000018));
    session.beginChange(nullptr);

    // The same five bytes count as success but leave no record, as with equal numbers in setValue.
    EXPECT_TRUE(ui.setString(0x40000018, RWCString("Draft")));
    EXPECT_TRUE(session.changeRecords().empty());
    // The explicit length makes the final null byte part of the text: 6 bytes against the stored
    // 5. A comparison that stopped at the null would find both equal and record nothing.
    EXPECT_TRUE(ui.setString(0x40000018, RWCString("Draft\0", 6)));
    EXPECT_EQ(session.changeRecords().size(), 1u);
    // The wide setter works on the same attribute as the narrow one, so this is the second
    // effective change under one key.
    EXPECT_TRUE(ui.setWideString(0x40000018, RWWString(u"Entwurf")));
    EXPECT_EQ(session.changeRecords().size(), 2u);
    RWWString wide;
    EXPECT_TRUE(ui.getWideString(0x40000018, wide));
    EXPECT_TRUE(wide == RWWString(u"Entwurf"));
    // Narrow text is in the system's code page: UTF-8 here, which holds every character.
    EXPECT_TRUE(ui.setWideString(0x40000018, RWWString(u"\u4e00")));
    RWCString narrow;
    EXPECT_TRUE(ui.getString(0x40000018, narrow));
    // The single character U+4E00 comes back as three bytes, so the narrow length differs from the
    // wide one.
    EXPECT_EQ(std::string(narrow.data(), narrow.length()), "\xE4\xB8\x80");
    // No creation, not even in the UI state, and nothing on read-only trees.
    EXPECT_FALSE(ui.setString(0x40000019, RWCString("x")));
    EXPECT_FALSE(ui.hasAttribute(0x40000019));
    EXPECT_FALSE(session.capabilitiesAccessor().setString(374, RWCString("other.hlp")));
    RWCString help;
    EXPECT_TRUE(session.capabilitiesAccessor().getString(374, help));
    EXPECT_EQ(help, RWCString("qvprint.hlp"));
}

TEST(SettingsAccessor, LookupsAnswerOnlyForTheirClass)
{
    drvtest::UiTestHost host;
    GSettingsSession session(host.context());
    GSettingsAccessor s = session.settingsAccessor();
    // 362 is a group holding 265 deeper down: found depth first from the root.
    EXPECT_NE(s.findValueAttribute(265), nullptr);
    EXPECT_EQ(s.findStringAttribute(265), nullptr);
    EXPECT_EQ(s.findValueAttribute(362), nullptr);
    EXPECT_NE(s.findGroup(362), nullptr);
    EXPECT_EQ(s.findGroup(265), nullptr);
    // v starts at 5 to show that a failed range read resets its output to 0. The string read below
    // does the same: "x" becomes a null string.
    std::int16_t v = 5;
    EXPECT_FALSE(s.getRangeMax(265, v));
    EXPECT_EQ(v, 0);
    RWCString text("x");
    EXPECT_FALSE(s.getString(265, text));
    EXPECT_TRUE(text.isNull());

    GSettingsAccessor caps = session.capabilitiesAccessor();
    // Key 202 is a range in the capabilities: its maximum and its current value are read through
    // separate calls, 3200 and 800.
    EXPECT_TRUE(caps.getRangeMax(202, v));
    EXPECT_EQ(v, 3200);
    EXPECT_TRUE(caps.getRangeValue(202, v));
    EXPECT_EQ(v, 800);
    ASSERT_NE(caps.findDefaultOptionSet(), nullptr);

    // The accessor is copied so that entering a group moves only this copy. A failed enterGroup,
    // here on the plain value 265, leaves it at the composite it had.
    GSettingsAccessor group = s;
    EXPECT_FALSE(group.enterGroup(265));
    EXPECT_EQ(group.composite(), s.composite());
    ASSERT_TRUE(group.enterGroup(364));
    EXPECT_TRUE(group.getValue(291, v));
    EXPECT_FALSE(group.hasAttribute(265)); // now below group 364 only

    // The caller owns the copy, hence the unique_ptr. It must be an object of its own that still
    // compares equal to the group in the tree.
    std::unique_ptr<GAttribute> copy(s.copyAttribute(362));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), s.findGroup(362));
    EXPECT_TRUE(copy->isEqual(s.findGroup(362)));
}

TEST(SettingsAccessor, ValueListsStopAtTheFirstOtherChild)
{
    drvtest::UiTestHost host;
    GSettingsSession session(host.context());
    GSettingsAccessor s = session.settingsAccessor();
    // The same list is added twice under one key: the second call succeeds too, and neither
    // addition counts as a change.
    GValueList made;
    made.append(4);
    made.append(-2);
    ASSERT_TRUE(s.addValueList(0x40000075, made));
    ASSERT_TRUE(s.addValueList(0x40000075, made)); // a second group with the same key
    EXPECT_TRUE(session.changeRecords().empty());

    GValueList list;
    // The 99 shows that getValueList empties the list before filling it; otherwise the result
    // would be 99, 4, -2.
    list.append(99);
    EXPECT_TRUE(s.getValueList(0x40000075, list));
    EXPECT_EQ(list.values(), (std::vector<std::int16_t>{4, -2}));

    // The string sits between the values. Reading stops there and returns false, but keeps the 1
    // and 2 already read; the 4 behind the string is never reached.
    auto* mixed = new GAttributeComposite(0x40000076);
    mixed->append(new GValueAttribute(1, 0));
    mixed->append(new GValueAttribute(2, 0));
    mixed->append(new GStringAttribute("three", 0));
    mixed->append(new GValueAttribute(4, 0));
    // The group goes straight into the host's tree after the session was built, and the accessor
    // still finds it, so both work on the same settings object here.
    host.settings()->append(mixed);
    EXPECT_FALSE(s.getValueList(0x40000076, list));
    EXPECT_EQ(list.values(), (std::vector<std::int16_t>{1, 2}));

    // The list now holds 1, 2 and 7. A missing group leaves all three in place, unlike the failure
    // above, which had cleared the list first.
    list.append(7);
    EXPECT_FALSE(s.getValueList(0x40000077, list)); // no group: untouched
    EXPECT_EQ(list.entries(), 3u);
}

TEST(SettingsAccessor, PaperSizeListFollowsTheSettings)
{
    drvtest::JobSettingsDescription job;
    job.resolution = 600;
    drvtest::UiTestHost host(drvtest::PrinterFixture::monochromePclXl(), job);
    GSettingsSession session(host.context());
    GValueList papers;
    EXPECT_FALSE(session.settingsAccessor().getValueList(189, papers)); // the pool is in the capabilities
    GSettingsAccessor caps = session.capabilitiesAccessor();
    ASSERT_TRUE(caps.getValueList(189, papers));
    // Letter, Legal and A4 lie within the custom-size limits; the limit media do not.
    EXPECT_TRUE(papers.contains(1));
    EXPECT_FALSE(papers.isEmpty());
    // The last argument has to fit the resolution the media was built for: 600 finds an entry, 451
    // finds none.
    EXPECT_NE(caps.findMediaAt(1, 0, 600), nullptr);
    EXPECT_EQ(caps.findMediaAt(1, 0, 451), nullptr);
    EXPECT_EQ(caps.findMediaAt(0x4000, 0, 600), nullptr); // custom ids go to the session
}

TEST(SettingsAccessor, PaperSizeListKeepsToTheCustomLimitsUnlessOutputPaperIsOn)
{
    struct Case {
        const char* name;
        std::int32_t maxHeight;     ///< custom-size maximum, hundredths of an inch
        std::int16_t outputPaper;   ///< setting 270; -1 absent
        bool legalListed;
    };
    // The limit of 1100 is 11 inches, so the 14-inch Legal sheet, 1400, drops out unless setting
    // 270 is 1. With a limit of 1400 it fits and 270 no longer matters.
    for (const Case& c : std::vector<Case>{{"limits 8.5 x 11, 270 absent", 1100, -1, false},
                                          {"limits 8.5 x 11, 270 = 0", 1100, 0, false},
                                          {"limits 8.5 x 11, 270 = 1", 1100, 1, true},
                                          {"limits 8.5 x 14", 1400, 0, true}}) {
        SCOPED_TRACE(c.name);
        drvtest::PrinterDescription d = drvtest::PrinterFixture::monochromePclXl();
        d.customMaxHeight = c.maxHeight;
        drvtest::JobSettingsDescription job;
        job.resolution = 600;
        drvtest::UiTestHost host(d, job);
        // An absent 270 is a case of its own and must behave like 0, so nothing is appended for
        // -1.
        if (c.outputPaper >= 0)
            host.settings()->append(new GValueAttribute(c.outputPaper, 270));
        GSettingsSession session(host.context());
        GValueList papers;
        ASSERT_TRUE(session.capabilitiesAccessor().getValueList(189, papers));
        EXPECT_TRUE(papers.contains(1));
        EXPECT_EQ(papers.contains(6), c.legalListed);
    }
}

TEST(StringIdTables, MapEveryListedValueAndNothingElse)
{
    using namespace GStringIdTables;
    struct Table {
        const char* name;
        std::function<std::uint16_t(std::int16_t)> lookUp;
        std::vector<std::pair<std::int16_t, std::uint16_t>> entries;
    };
    const std::vector<Table> tables = {
        {"two-state A", twoStateA, {{0, 11301}, {1, 11302}}},
        {"two-state B", twoStateB, {{0, 11351}, {1, 11352}}},
        {"codes 7-12", codes7To12, {{7, 13000}, {8, 13001}, {9, 13002}, {10, 13003}, {11, 13004}, {12, 13005}}},
        {"sparse five-state", sparseFiveState, {{0, 11150}, {2, 11155}, {3, 11159}, {4, 11158}, {5, 11157}}},
        {"seven-state", sevenState,
         {{0, 12120}, {1, 12121}, {2, 12122}, {3, 12123}, {4, 12130}, {5, 12131}, {6, 12132}}},
        {"eleven-state", elevenState,
         {{0, 11032}, {1, 11033}, {2, 11034}, {3, 11035}, {4, 11036}, {5, 11037}, {6, 11038}, {7, 11039},
          {8, 11040}, {9, 13524}, {10, 13525}}},
        {"four-state", fourState, {{0, 11047}, {1, 11048}, {2, 11049}, {3, 11050}}},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        // The range starts below the smallest listed value, 0, and ends above the largest, 12, so
        // it meets the gaps and both ends of each table. In the sparse table 1 keeps noStringId
        // while 2 expects 11155.
        for (std::int32_t v = -2; v <= 14; ++v) {
            std::uint16_t expected = noStringId;
            for (const auto& [value, id] : t.entries)
                if (value == v)
                    expected = id;
            EXPECT_EQ(t.lookUp(static_cast<std::int16_t>(v)), expected) << "value " << v;
        }
        // The lowest 16-bit value must also give no id, which a lookup that used the value as an
        // unchecked index would not manage.
        EXPECT_EQ(t.lookUp(-32768), noStringId);
    }
    // Pins the number behind noStringId, which the loop above compares only by name.
    EXPECT_EQ(sparseFiveState(1), 0xFFFF);
}

TEST(StringIdTables, MappingListsGiveTheResourceId)
{
    drvtest::UiTestHost host;
    GSettingsSession session(host.context());
    // A missing mapping list and a value that the list doesn't hold, 999, both give the same
    // answer as the fixed tables: no string id.
    EXPECT_EQ(GStringIdTables::mappedStringId(nullptr, 1), 0xFFFF);
    EXPECT_EQ(GStringIdTables::mappedStringId(session.paperSizeMappings(), 999), 0xFFFF);
    ASSERT_NE(session.paperSourceMappings(), nullptr);
    // Comparing pointers shows that the session hands out the host's own list and not a copy.
    EXPECT_EQ(session.paperSourceMappings(), host.host().inputBinMappings());
}

} // namespace
