// The settings session: change nesting, undo frames, revert, defaults, the
// host services, the status program, the option-set pool and the UI state.

#include "GAttributeComposite.h"
#include "GOSFactory.h"
#include "GSettingKeys.h"
#include "GSettingsSession.h"
#include "GStringAttribute.h"
#include "GValueAttribute.h"
#include "GValueList.h"
#include "UiTestHost.h"

#include "winshim/uicontrol.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Reads through the root accessor, which searches depth first, so for a key held in several groups
// this is the one found first. The tests below with a second 291 inside group 366 rely on that.
std::int16_t valueOf(GSettingsSession& session, std::uint32_t key)
{
    std::int16_t value = -999;
    session.settingsAccessor().getValue(key, value);
    return value;
}

// Gives -999 when the record holds no previous value or one of another class. The tests expect no
// such number, so the comparison fails there instead of following a null pointer.
std::int16_t recordedValue(const GChangeRecord& record)
{
    const auto* value = dynamic_cast<const GValueAttribute*>(record.previous());
    return value != nullptr ? value->value() : -999;
}

// The loop ends when removeByKey finds nothing more and returns null. Each removed object belongs
// to the caller and is deleted by the temporary unique_ptr, and the deep copy keeps the tree under
// test unchanged.
int countWithKey(const GObject* tree, std::uint32_t key)
{
    int composites = 0;
    // Composites are never collected: count them by taking them out of a copy.
    std::unique_ptr<GObject> copy(tree->deepCopy());
    while (std::unique_ptr<GObject>(copy->removeByKey(key)))
        ++composites;
    return composites;
}

TEST(SettingsSession, ConstructionAddsOneFreshUIStateGroup)
{
    drvtest::UiTestHost host;
    // Any application's DEVMODE can bring a UI-state group: handle pair and
    // indicator state included.
    auto* incoming = new GAttributeComposite(283);
    // The two values are the halves of a shared object's id, 0x12345678. If they outlived the
    // construction, the new session would start with an id it never gave out.
    incoming->append(new GValueAttribute(0x1234, 0x4000006A));
    incoming->append(new GValueAttribute(0x5678, 0x4000006B));
    incoming->append(new GValueAttribute(1, 0x40000049));
    incoming->append(new GValueAttribute(5137, 0x4000004A));
    host.settings()->append(incoming);
    // A second UI-state group is hidden inside 364, so removing just the top-level one would leave
    // a count of 2 below.
    auto* nested = new GAttributeComposite(364);
    auto* deeper = new GAttributeComposite(283);
    deeper->append(new GValueAttribute(2, 0x40000049));
    nested->append(deeper);
    host.settings()->append(nested);

    GSettingsSession session(host.context());
    EXPECT_EQ(countWithKey(session.documentSettings(), 283), 1);
    GSettingsAccessor ui = session.uiStateAccessor();
    ASSERT_NE(ui.composite(), nullptr);
    // The one group left is the session's own: it exists from the start but holds nothing, so
    // neither the indicator state nor the id halves can be read.
    EXPECT_EQ(ui.composite()->entries(), 0);
    std::int16_t v = 0;
    EXPECT_FALSE(ui.getValue(0x40000049, v));
    EXPECT_FALSE(ui.getValue(0x4000006A, v));
    EXPECT_EQ(session.findShared<GSharedObject>(0x4000006A, 0x4000006B), nullptr);
    EXPECT_EQ(session.capabilities(), host.capabilities());
    // The defaults are fetched from the host once, and their accessor refuses writes like the one
    // for the capabilities.
    EXPECT_EQ(host.host().defaultSettingsMade, 1);
    ASSERT_NE(session.defaultSettings(), nullptr);
    EXPECT_FALSE(session.defaultsAccessor().setValue(SettingKey::copies, 3));
}

TEST(SettingsSession, UIStateValuesOutsideTheGroupAreDropped)
{
    drvtest::UiTestHost host;
    // A DEVMODE's settings with an option's state and message beside the
    // group, at the top and deeper, next to settings of their own.
    host.settings()->append(new GValueAttribute(2, 0x4000002B));
    // The group mixes ordinary settings with UI-state keys, one of them a level deeper, so the
    // values have to be taken out one by one while the groups around them stay.
    auto* job = new GAttributeComposite(4661);
    job->append(new GValueAttribute(4, 4660));
    job->append(new GValueAttribute(1, 0x40000017));
    job->append(new GValueAttribute(5137, 0x40000080));
    auto* inner = new GAttributeComposite(329);
    inner->append(new GValueAttribute(1, 0x40000028));
    inner->append(new GValueAttribute(3, 0x40000081));
    job->append(inner);
    host.settings()->append(job);

    GSettingsSession session(host.context());
    const GObject* settings = session.documentSettings();
    // These four lie at the top, one level down and two levels down. The highest is 0x40000080;
    // the next key, 0x40000081, already stays, which fixes the upper end of the dropped range.
    for (const std::uint32_t key : {0x4000002Bu, 0x40000017u, 0x40000080u, 0x40000028u})
        EXPECT_EQ(settings->findByKey(key), nullptr) << std::hex << key;
    EXPECT_EQ(valueOf(session, 4660), 4);
    EXPECT_NE(settings->findByKey(0x40000081), nullptr) << "past the library's own keys";
    // The search covers the whole settings tree, so an incoming 2 left at the top could be found
    // in place of the session's 0.
    ASSERT_TRUE(session.uiStateAccessor().setValue(0x4000002B, 0));
    const auto* found = dynamic_cast<const GValueAttribute*>(settings->findByKey(0x4000002B));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->value(), 0) << "the session's own value";
}

// Counter and Other share nothing but the base class. Asking for one where the other is stored
// shows whether findShared checks the type as well as the id.
struct Counter : GSharedObject {
    int tag = 0;
};
struct Other : GSharedObject {};

TEST(SettingsSession, SharedObjectsAreFoundByCheckedIdsOnly)
{
    drvtest::UiTestHost host;
    GSettingsSession session(host.context());
    auto counter = std::make_unique<Counter>();
    counter->tag = 42;
    // The id is 32 bits wide but a value attribute holds 16, so it's split: the upper half goes
    // under the first key, the lower half under the second.
    const std::uint32_t id = session.keepShared(0x4000006A, 0x4000006B, std::move(counter));
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(session.pendingKeys().empty()); // keeping a handle is no change
    Counter* found = session.findShared<Counter>(0x4000006A, 0x4000006B);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->tag, 42);
    EXPECT_EQ(session.findShared<Other>(0x4000006A, 0x4000006B), nullptr);

    // A forged pair finds nothing.
    GSettingsAccessor ui = session.uiStateAccessor();
    // Together these give the id 0x12345678, which the session never handed out, so the lookup
    // must return null and not treat the number as an object.
    const GValueAttribute high(0x1234, 0x4000006A);
    const GValueAttribute low(0x5678, 0x4000006B);
    ui.replaceAttribute(0x4000006A, &high);
    ui.replaceAttribute(0x4000006B, &low);
    EXPECT_EQ(session.findShared<Counter>(0x4000006A, 0x4000006B), nullptr);

    // The casts keep the bits even where the sign changes: a half of 0x9ABC is stored as -25924
    // and still gives 0x9ABC when read back as unsigned.
    const GValueAttribute backHigh(static_cast<std::int16_t>(id >> 16), 0x4000006A);
    const GValueAttribute backLow(static_cast<std::int16_t>(id & 0xFFFF), 0x4000006B);
    ui.replaceAttribute(0x4000006A, &backHigh);
    ui.replaceAttribute(0x4000006B, &backLow);
    // The pointer is kept because the pair is rewritten below and can't be used afterwards to
    // reach this object.
    Counter* const kept = session.findShared<Counter>(0x4000006A, 0x4000006B);
    ASSERT_NE(kept, nullptr);

    // Keys rewritten to name another object: dropping deletes only the
    // dropper's own object and leaves the other's id where it is.
    const std::uint32_t otherId = session.keepShared(0x4000006D, 0x4000006E, std::make_unique<Other>());
    const GValueAttribute otherLow(static_cast<std::int16_t>(otherId & 0xFFFF), 0x4000006B);
    ui.replaceAttribute(0x4000006B, &otherLow);
    // The pair now joins the upper half of the first id with the lower half of the second. Passing
    // the pointer tells dropShared which object to delete, so the Other object survives and its
    // half stays under the key.
    session.dropShared(0x4000006A, 0x4000006B, kept);
    EXPECT_EQ(session.sharedObjects().entries(), 1u);
    EXPECT_NE(session.findShared<Other>(0x4000006D, 0x4000006E), nullptr);
    std::int16_t lowNow = 0;
    EXPECT_TRUE(ui.getValue(0x4000006B, lowNow));
    EXPECT_EQ(lowNow, static_cast<std::int16_t>(otherId & 0xFFFF));
    session.dropShared(0x4000006D, 0x4000006E, session.findShared<Other>(0x4000006D, 0x4000006E));
    EXPECT_EQ(session.sharedObjects().entries(), 0u);
    // Dropping through a matching pair keeps the key and sets its value to 0, so the read
    // succeeds. The -1 makes a read that wrote nothing visible.
    std::int16_t droppedLow = -1;
    EXPECT_TRUE(ui.getValue(0x4000006E, droppedLow));
    EXPECT_EQ(droppedLow, 0) << "the dropped object's own id is cleared";
}

TEST(SettingsSession, RecordsAreClearedOnlyWhenTheOutermostChangeOpens)
{
    drvtest::UiTestHost host;
    GSettingsSession session(host.context());
    // The handles are bare numbers that are only compared; no window exists behind them.
    auto* owner = reinterpret_cast<HWND__*>(0x10);
    session.beginChange(owner);
    session.settingsAccessor().setValue(SettingKey::copies, 2);
    // The pending mark belongs to the level that set it. Level 1 is marked here, levels 2 and 3
    // start at 0, and the mark shows again once endChange has come back to level 1.
    session.setPending(true);
    EXPECT_EQ(session.isPending(), 1);

    session.beginChange(reinterpret_cast<HWND__*>(0x20)); // a sub-dialog
    EXPECT_EQ(session.changeDepth(), 2);
    // Opening a nested change keeps the outermost owner and the records made so far, so what was
    // changed before a sub-dialog opens can still be asked for inside it.
    EXPECT_EQ(session.ownerWindow(), owner);
    EXPECT_EQ(session.changeRecords().size(), 1u);
    EXPECT_TRUE(session.wasChanged(SettingKey::copies, nullptr));
    EXPECT_EQ(session.isPending(), 0);
    session.beginChange(nullptr);
    EXPECT_EQ(session.isPending(), 0);

    // endChange returns the depth that remains, 2, 1, then 0 for the three changes opened above.
    // The owner is let go only at 0.
    EXPECT_EQ(session.endChange(), 2);
    EXPECT_EQ(session.endChange(), 1);
    EXPECT_EQ(session.isPending(), 1);
    EXPECT_EQ(session.ownerWindow(), owner);
    EXPECT_EQ(session.endChange(), 0);
    EXPECT_EQ(session.ownerWindow(), nullptr);
    EXPECT_TRUE(session.wasChanged(SettingKey::copies, nullptr)); // kept until the next change opens
    EXPECT_EQ(session.endChange(), 0);                   // unbalanced: stays idle

    // The depth is 0 again, so this counts as an outermost change and clears the records and the
    // pending keys together.
    session.beginChange(nullptr);
    EXPECT_TRUE(session.changeRecords().empty());
    EXPECT_TRUE(session.pendingKeys().empty());
    EXPECT_FALSE(session.wasChanged(SettingKey::copies, nullptr));
}

TEST(SettingsSession, KeyPathsCompareByCountAndFirstKey)
{
    // Two missing paths are equal, but two empty ones are not, since there is no first key to
    // compare. {364, 1} equals {364, 2} because the second key is not looked at, while {365, 1}
    // differs in the first.
    const GKeyPath empty;
    const GKeyPath a{364, 1};
    const GKeyPath b{364, 2};
    const GKeyPath c{365, 1};
    EXPECT_TRUE(GChangeRecord::keyPathsEqual(nullptr, nullptr));
    EXPECT_FALSE(GChangeRecord::keyPathsEqual(&empty, nullptr));
    EXPECT_FALSE(GChangeRecord::keyPathsEqual(&empty, &empty));
    EXPECT_TRUE(GChangeRecord::keyPathsEqual(&a, &b));
    EXPECT_FALSE(GChangeRecord::keyPathsEqual(&a, &c));

    drvtest::UiTestHost host;
    GSettingsSession session(host.context());
    session.beginChange(nullptr);
    session.settingsAccessor().setValue(SettingKey::copies, 3);
    // The write came through the root accessor and its record has no path, so asking with one
    // finds nothing although the key itself did change.
    EXPECT_FALSE(session.wasChanged(SettingKey::copies, &a));
    EXPECT_TRUE(session.wasChanged(SettingKey::copies, nullptr));
    const GChangeRecord& record = *session.changeRecords().front();
    EXPECT_TRUE(record.isEqual(record));
}

TEST(SettingsSession, TwoUndoFramesKeepTheValueBeforeTheirFirstChange)
{
    drvtest::UiTestHost host;
    GSettingsSession session(host.context());
    session.beginChange(nullptr);
    session.pushUndoFrame();
    // Collate goes from 0 to 1 while only the first frame exists, so the second frame must not
    // know of it and popping that frame must not undo it.
    session.settingsAccessor().setValue(SettingKey::collate, 1); // before the second frame
    session.pushUndoFrame();
    session.settingsAccessor().setValue(SettingKey::copies, 2);
    // Copies goes 1, 2, 3. A frame records a key only at its first change, so the top frame has
    // one entry with 1, while the session's own list gets an entry for each write: three with
    // collate.
    session.settingsAccessor().setValue(SettingKey::copies, 3);

    ASSERT_EQ(session.undoFrames(), 2u);
    const auto* top = session.topUndoFrame();
    ASSERT_EQ(top->size(), 1u);
    EXPECT_EQ(top->front()->key(), SettingKey::copies);
    EXPECT_EQ(recordedValue(*top->front()), 1);
    EXPECT_EQ(session.changeRecords().size(), 3u);

    // An argument of 1 restores from the frame before removing it. Copies returns to 1, and the
    // frame below still holds the entry that leads back to the same 1.
    session.popUndoFrame(1);
    EXPECT_EQ(valueOf(session, SettingKey::copies), 1);
    EXPECT_EQ(valueOf(session, SettingKey::collate), 1);
    ASSERT_EQ(session.topUndoFrame()->size(), 2u); // collate, then copies from 1
    // The newest entry stands at the front, so copies comes first and collate, with its previous
    // value 0, is at the back.
    EXPECT_EQ(session.topUndoFrame()->front()->key(), SettingKey::copies);
    EXPECT_EQ(recordedValue(*session.topUndoFrame()->front()), 1);
    EXPECT_EQ(recordedValue(*session.topUndoFrame()->back()), 0);
    EXPECT_EQ(session.isPending(), 1);

    session.settingsAccessor().setValue(SettingKey::copies, 8);
    // With 0 the frame is thrown away and the current values stay: copies keeps the 8 even though
    // the frame had a 1 for it.
    session.popUndoFrame(0); // no restore
    EXPECT_EQ(valueOf(session, SettingKey::copies), 8);
    EXPECT_EQ(valueOf(session, SettingKey::collate), 1);
    session.popUndoFrame(1); // none left: nothing happens
    EXPECT_EQ(session.undoFrames(), 0u);
}

TEST(SettingsSession, RevertGoesBackToTheValueBeforeTheFirstWrite)
{
    drvtest::UiTestHost host;
    GSettingsSession session(host.context());
    session.beginChange(nullptr);
    session.settingsAccessor().setValue(SettingKey::copies, 2);
    // The two writes leave records with the previous values 1 and 2. The revert has to end on the
    // older one; stopping at the newest would give 2.
    session.settingsAccessor().setValue(SettingKey::copies, 5);
    // The first write creates the key and leaves no record, the second records the 0. The revert
    // therefore returns to 0 and doesn't remove the key.
    session.uiStateAccessor().setValue(0x40000049, 0);
    session.uiStateAccessor().setValue(0x40000049, 1);
    // Cleared so that the mark checked at the end can only come from the revert.
    session.setPending(false);

    session.revertChanges();
    EXPECT_EQ(valueOf(session, SettingKey::copies), 1);
    std::int16_t state = -1;
    EXPECT_TRUE(session.uiStateAccessor().getValue(0x40000049, state));
    EXPECT_EQ(state, 0);
    EXPECT_TRUE(session.changeRecords().empty());
    EXPECT_TRUE(session.pendingKeys().empty());
    EXPECT_EQ(session.isPending(), 1);
}

TEST(SettingsSession, RestoreSkipsSavedCustomSizesAndFollowsKeyPaths)
{
    drvtest::UiTestHost host;
    GSettingsSession session(host.context());
    // A second 291 inside 366 shows where a key path leads.
    auto* group = new GAttributeComposite(366);
    group->append(new GValueAttribute(40, SettingKey::copies));
    host.settings()->append(group);

    // The records are built by hand so that each tests one rule: a path that leads to the second
    // 291, a custom-size group that must be skipped, and a path whose group doesn't exist.
    GSettingsSession::RecordList records;
    records.push_back(std::make_unique<GChangeRecord>(new GValueAttribute(7, SettingKey::copies),
                                                      std::make_unique<GKeyPath>(GKeyPath{366})));
    // The group in this record is empty. If it were restored, it would replace the custom sizes,
    // and the comparison with the copy taken before would fail.
    records.push_back(std::make_unique<GChangeRecord>(new GAttributeComposite(276), nullptr));
    records.push_back(std::make_unique<GChangeRecord>(new GValueAttribute(9, SettingKey::collate),
                                                      std::make_unique<GKeyPath>(GKeyPath{9999})));
    const std::unique_ptr<GObject> customSizesBefore(session.settingsAccessor().copyAttribute(276));
    session.restoreValues(records);

    // With the path ignored, the 7 would land in the 291 that the search meets first, and the 40
    // in group 366 would stay.
    EXPECT_EQ(valueOf(session, SettingKey::copies), 1); // the first 291, in 364, untouched
    GSettingsAccessor inGroup = session.settingsAccessor();
    ASSERT_TRUE(inGroup.enterGroup(366));
    std::int16_t v = 0;
    inGroup.getValue(SettingKey::copies, v);
    EXPECT_EQ(v, 7);
    // A record whose path can't be followed is dropped. It must not fall back to a search from the
    // root, which would set collate to 9.
    EXPECT_EQ(valueOf(session, SettingKey::collate), 0); // its path leads nowhere
    const std::unique_ptr<GObject> customSizesAfter(session.settingsAccessor().copyAttribute(276));
    ASSERT_NE(customSizesAfter, nullptr);
    EXPECT_TRUE(customSizesAfter->isEqual(customSizesBefore.get()));
    // Restoring writes the values without making change records of its own.
    EXPECT_TRUE(session.changeRecords().empty());
}

TEST(SettingsSession, ResetToDefaultsKeepsUIStateAnd366And367)
{
    drvtest::JobSettingsDescription job;
    job.namedEntries = {"Confidential"};
    drvtest::UiTestHost host(drvtest::PrinterFixture::monochromePclXl(), job);
    // Group 367 is added to these settings only, so the defaults have nothing to merge with it.
    auto* extra = new GAttributeComposite(367);
    extra->append(new GValueAttribute(11, 0x5001));
    host.settings()->append(extra);
    GSettingsSession session(host.context());
    GAttributeComposite* before = session.documentSettings();
    session.uiStateAccessor().setValue(0x40000049, 2);
    session.settingsAccessor().setValue(SettingKey::copies, 6);
    GSettingsAccessor group366 = session.settingsAccessor();
    ASSERT_TRUE(group366.enterGroup(366));
    // Counted before the reset, because that puts another tree in place. Accessors and pointers
    // taken earlier belong to the old tree, so the checks below fetch new ones.
    const int entries366 = group366.composite()->entries();
    session.setPending(false);

    session.resetToDefaults();
    GAttributeComposite* after = session.documentSettings();
    EXPECT_NE(after, before);
    // The host's context must point to the new tree as well, or host and session would go on with
    // different settings.
    EXPECT_EQ(host.context().settings, after);
    EXPECT_EQ(valueOf(session, SettingKey::copies), 1);
    std::int16_t v = 0;
    EXPECT_TRUE(session.uiStateAccessor().getValue(0x40000049, v));
    EXPECT_EQ(v, 2);
    EXPECT_EQ(countWithKey(after, 283), 1);
    // 367 has no default: kept as it was. 366 gets the defaults' children too.
    EXPECT_EQ(valueOf(session, 0x5001), 11);
    GSettingsAccessor merged = session.settingsAccessor();
    ASSERT_TRUE(merged.enterGroup(366));
    // The kept children and those of the default group end up in one group 366. Both sets have the
    // same number here, so the total is twice the earlier count.
    EXPECT_EQ(merged.composite()->entries(), 2 * entries366);
    EXPECT_EQ(countWithKey(after, 366), 1);
    EXPECT_EQ(session.isPending(), 1);
}

TEST(SettingsSession, HostServicesPassTheSettings)
{
    drvtest::UiTestHost host;
    GSettingsSession session(host.context());
    // Only 1 and 2 pass through as they are. Other answers from the host, such as 3 or -1, become
    // 0, so callers see just three results.
    for (const auto& [answer, expected] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {1, 1}, {2, 2}, {0, 0}, {3, 0}, {-1, 0}}) {
        host.host().paperAnswer = answer;
        EXPECT_EQ(session.paperAvailability(1), expected) << answer;
    }
    session.setPending(false);
    EXPECT_EQ(session.settingsToConfiguration(), 1);
    ASSERT_EQ(host.host().configurationsApplied.size(), 1u);
    // The host receives the session's own settings object and not a copy, so what it changes there
    // is seen by the session at once. The settings are then marked as pending.
    EXPECT_EQ(host.host().configurationsApplied[0], session.documentSettings());
    EXPECT_EQ(session.isPending(), 1);

    // All eight bits are set, but only the lowest two get through: 0xFF gives 3.
    host.context().accessBits = 0xFF;
    EXPECT_EQ(session.accessFlags(), 3u);
    EXPECT_EQ(session.host(), &host.host());
    EXPECT_EQ(session.defaultPaperSize(), host.host().defaultPaperSize());
    EXPECT_EQ(session.paperSizeMappings(), host.host().paperSizeMappings());
}

TEST(SettingsSession, ForwardingEvaluatesOnceThenCallsTheHook)
{
    drvtest::UiTestHost host;
    GSettingsSession session(host.context());
    struct Rule : GConstraintRule {
        using GConstraintRule::GConstraintRule;
        // Counts the forced checks only, so an ordinary check that ran as well would not disturb
        // the result.
        void check(const GKeyList&, bool force) override { forced += force ? 1 : 0; }
        int forced = 0;
    };
    // The rule is handed over to the session and not deleted here; the pointer is kept just to
    // read the counter.
    auto* rule = new Rule(session);
    session.addRule(rule);
    host.setHookAnswer(77);
    // The first forwarded message sets off one forced check of the rules, the second none. Both
    // messages reach the hook with their arguments unchanged, and its answer is returned.
    EXPECT_EQ(session.forwardMessage(reinterpret_cast<HWND__*>(0x30), 0x4E, 2, 3), 77);
    EXPECT_EQ(session.forwardMessage(nullptr, 0x111, 4, 5), 77);
    EXPECT_EQ(rule->forced, 1);
    ASSERT_EQ(host.hookCalls().size(), 2u);
    EXPECT_EQ(host.hookCalls()[0].message, 0x4Eu);
    EXPECT_EQ(host.hookCalls()[0].wParam, 2u);
    EXPECT_EQ(host.hookCalls()[1].lParam, 5);
    // Without a page hook there is nobody to ask, so the answer is 0.
    host.context().pageHook = nullptr;
    EXPECT_EQ(session.forwardMessage(nullptr, 0x111, 0, 0), 0);
}

TEST(SettingsSession, UpdateFromPrinterStartsTheStatusProgram)
{
    struct Case {
        std::int32_t platformKind;
        std::vector<std::string> started;
    };
    // Platform kinds 5 and 6 start the program and 3 doesn't. The command line joins the driver
    // directory, the program's name with two spaces after it, and the port name between /P and
    // /DX.
    for (const Case& c : std::vector<Case>{{6, {"C:\\D\\statnotify.exe  /G /P LPT1: /DX"}}, {3, {}}, {5, {
             "C:\\D\\statnotify.exe  /G /P LPT1: /DX"}}}) {
        SCOPED_TRACE(c.platformKind);
        // The list of started programs is shared by all tests in the process, so it's emptied
        // before each case and once more at the end.
        winshim::ui::reset();
        drvtest::UiTestHost host;
        host.platform().setDriverDirectory(RWWString(u"C:\\D"));
        host.platform().setPlatformKind(c.platformKind);
        host.setNames(RWWString(u"X"), RWWString(u"LPT1:"));
        host.host().installedOptionsAnswer = 603;
        GSettingsSession session(host.context());
        session.setPending(false);

        // The result is the host's own answer, 603, whether or not a program was started.
        EXPECT_EQ(session.updateFromPrinter(), 603);
        std::vector<std::string> started;
        for (const auto& start : winshim::ui::programStarts()) {
            started.push_back(start.commandLine);
            // A show value of 0 is SW_HIDE on Windows: the program starts without a visible
            // window.
            EXPECT_EQ(start.show, 0u);
        }
        EXPECT_EQ(started, c.started);
        EXPECT_EQ(host.host().installedOptionQueries, std::vector<std::uint32_t>{1});
        EXPECT_EQ(session.isPending(), 1);
    }
    winshim::ui::reset();
}

TEST(SettingsSession, AFailedStartIsIgnored)
{
    winshim::ui::reset();
    // WinExec reports success with values above 31, so 2 is a failure. The host's answer must
    // still come back, and the start is tried only once.
    winshim::ui::setWinExecResult(2);
    drvtest::UiTestHost host;
    host.host().installedOptionsAnswer = 1;
    GSettingsSession session(host.context());
    EXPECT_EQ(session.updateFromPrinter(), 1);
    EXPECT_EQ(winshim::ui::programStarts().size(), 1u);
    winshim::ui::reset();
}

TEST(SettingsSession, DeviceResolutionNeedsASquareFirstEntry)
{
    struct Case {
        const char* name;
        std::vector<std::uint16_t> resolutions;
        std::int16_t firstY; ///< 0: as built
        bool removeList;
        std::int16_t expected;
    };
    // Only the first entry counts: with 600 and 1200 the answer is 600. A missing list, an empty
    // one, or a first entry with unequal sides, such as 600 x 300, gives 0x7FFF.
    for (const Case& c : std::vector<Case>{{"no list 206", {600}, 0, true, 0x7FFF},
                                          {"empty list", {}, 0, false, 0x7FFF},
                                          {"600 x 600", {600, 1200}, 0, false, 600},
                                          {"600 x 300", {600}, 300, false, 0x7FFF}}) {
        SCOPED_TRACE(c.name);
        drvtest::PrinterDescription d = drvtest::PrinterFixture::monochromePclXl();
        d.resolutions = c.resolutions;
        drvtest::UiTestHost host(d);
        GObject* caps = host.capabilities();
        // removeByKey takes the object out of the tree and leaves it to the caller, who has to
        // delete it.
        if (c.removeList)
            delete caps->removeByKey(206);
        if (c.firstY != 0) {
            // The search finds the first 207, which is the first resolution entry; replacing the
            // 324 inside it changes the vertical value and leaves the horizontal one at 600.
            GObject* first = caps->findByKey(207);
            ASSERT_NE(first, nullptr);
            const GValueAttribute y(c.firstY, 324);
            ASSERT_EQ(first->replaceByKey(324, &y), 1);
        }
        GSettingsSession session(host.context());
        EXPECT_EQ(session.deviceResolution(), c.expected);
    }
}

TEST(SettingsSession, HelpFileLiesBesideTheLibrary)
{
    // Only the part after the last slash or backslash is used, so "a/b/c.hlp" becomes "c.hlp". A
    // name with a control character or one of 300 characters gives an empty path.
    for (const auto& [stored, expected] : std::vector<std::pair<std::string, std::string>>{
             {"qvprint.hlp", "qvprint.hlp"}, {"..\\..\\evil.hlp", "evil.hlp"}, {"a/b/c.hlp", "c.hlp"},
             {"bad\x01name.hlp", ""}, {std::string(300, 'n'), ""}}) {
        drvtest::PrinterDescription d = drvtest::PrinterFixture::monochromePclXl();
        d.helpFile = stored;
        drvtest::UiTestHost host(d);
        GSettingsSession session(host.context());
        const RWCString path = session.helpFilePath();
        const std::string text(path.data(), path.length());
        if (expected.empty()) {
            EXPECT_TRUE(text.empty()) << text;
            continue;
        }
        // The extra 1 is for the separator in front of the name: "c.hlp" has 5 characters, so the
        // path needs at least 6. This also keeps the index computed below from going under 0.
        ASSERT_GE(text.size(), expected.size() + 1) << text;
        EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
        EXPECT_EQ(text.find(".."), std::string::npos) << text;
        const char separator = text[text.size() - expected.size() - 1];
        EXPECT_TRUE(separator == '/' || separator == '\\') << text;
    }
}

// ---- The option-set pool ---------------------------------------------------------

GAttributeComposite* samplePool()
{
    // Builds a pool with one option set, which holds a value and a text. The caller owns the
    // result, so the tests put it in a unique_ptr and add copies of the set to the session's pool.
    auto* pool = new GAttributeComposite(0x4000005C);
    auto* set = new GAttributeComposite(0);
    set->append(new GValueAttribute(3, SettingKey::copies));
    set->append(new GStringAttribute("Three copies", 376));
    pool->append(set);
    return pool;
}

TEST(SettingsSession, PoolStoredAtSessionEndReadsBackEqual)
{
    drvtest::UiTestHost host;
    {
        // The inner block matters: the pool is written when the session is destroyed, so it can be
        // read back only after this scope has closed.
        GSettingsSession session(host.context());
        std::int32_t loaded = -1;
        // Nothing is stored yet, so loaded becomes 0 and an empty pool is made. The second call
        // returns the same pool and reports 1, because by then it's in memory.
        GAttributeComposite* pool = session.quicksetPool(loaded);
        EXPECT_EQ(loaded, 0);
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(pool->entries(), 0);
        EXPECT_EQ(session.quicksetPool(loaded), pool);
        EXPECT_EQ(loaded, 1);
        std::unique_ptr<GAttributeComposite> sample(samplePool());
        // The sample still owns its set, so a copy is appended; otherwise two trees would delete
        // the same object.
        pool->append(sample->at(0)->deepCopy());
    }
    std::unique_ptr<GObject> stored(GOSFactory::instance()->restoreObject(&host.host(), RWWString(u"QuicksetPool")));
    ASSERT_NE(stored, nullptr);
    const std::unique_ptr<GAttributeComposite> expected(samplePool());
    EXPECT_TRUE(stored->isEqual(expected.get()));

    GSettingsSession again(host.context());
    std::int32_t loaded = -1;
    GAttributeComposite* pool = again.quicksetPool(loaded);
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(pool->isEqual(expected.get()));
}

TEST(SettingsSession, AnUnusedPoolIsStoredEmpty)
{
    drvtest::UiTestHost host;
    {
        GSettingsSession session(host.context());
        std::int32_t loaded = -1;
        // Asking for the pool is enough to have it written at the end of the session, even when
        // nothing was added.
        session.quicksetPool(loaded);
    }
    std::unique_ptr<GObject> stored(GOSFactory::instance()->restoreObject(&host.host(), RWWString(u"QuicksetPool")));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->entries(), 0);
    {
        GSettingsSession untouched(host.context()); // never asked for the pool: nothing stored
    }
}

TEST(SettingsSession, AStoredPoolOfAnotherKindGivesAnEmptyPoolAndIsKept)
{
    struct Case {
        const char* name;
        std::function<void(drvtest::UiTestHost&)> store;
    };
    const std::vector<Case> cases = {
        {"a value attribute",
         [](drvtest::UiTestHost& h) {
             const GValueAttribute value(5, 0x4000005C);
             ASSERT_EQ(GOSFactory::instance()->storeObject(&h.host(), RWWString(u"QuicksetPool"), &value), 1);
         }},
        {"a composite with another key",
         [](drvtest::UiTestHost& h) {
             std::unique_ptr<GAttributeComposite> pool(samplePool());
             // The content is a valid pool and only the key is wrong, so this case shows that the
             // key is checked as well as the class.
             pool->setKey(77);
             ASSERT_EQ(GOSFactory::instance()->storeObject(&h.host(), RWWString(u"QuicksetPool"), pool.get()), 1);
         }},
        {"bytes that hold no object",
         [](drvtest::UiTestHost& h) {
             const std::vector<std::uint8_t> junk(300, 0xA5);
             ASSERT_EQ(h.platform().setPrinterBinary(&h.host(), RWWString(u"QuicksetPool"), junk.data(),
                                                     static_cast<std::uint32_t>(junk.size())),
                       1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drvtest::UiTestHost host;
        c.store(host);
        std::vector<std::uint8_t> before(4096);
        std::uint32_t sizeBefore = 0;
        ASSERT_EQ(host.platform().printerBinary(&host.host(), RWWString(u"QuicksetPool"), before.data(),
                                                static_cast<std::uint32_t>(before.size()), sizeBefore),
                  1);
        // Cut to the size reported by the platform, so that the later comparison covers the stored
        // bytes and not the unused rest of the buffer.
        before.resize(sizeBefore);
        {
            GSettingsSession session(host.context());
            std::int32_t loaded = -1;
            GAttributeComposite* pool = session.quicksetPool(loaded);
            // An object that can't be used as a pool counts as not loaded. The session works with
            // a fresh empty pool that has the right key, and the stored bytes must survive the end
            // of this session.
            EXPECT_EQ(loaded, 0);
            ASSERT_NE(pool, nullptr);
            EXPECT_EQ(pool->key(), 0x4000005Cu);
            EXPECT_EQ(pool->entries(), 0);
            pool->append(new GAttributeComposite(0)); // changed without a record: not the user's change
        }
        std::vector<std::uint8_t> after(4096);
        std::uint32_t sizeAfter = 0;
        ASSERT_EQ(host.platform().printerBinary(&host.host(), RWWString(u"QuicksetPool"), after.data(),
                                                static_cast<std::uint32_t>(after.size()), sizeAfter),
                  1);
        after.resize(sizeAfter);
        EXPECT_EQ(after, before);

        // Once the user changes the pool, it is stored.
        {
            GSettingsSession session(host.context());
            std::int32_t loaded = -1;
            GAttributeComposite* pool = session.quicksetPool(loaded);
            session.beginChange(nullptr);
            // The record is what marks the pool as changed by the user, so this session replaces
            // the stored bytes when it ends. It's made before the set is added and thus holds the
            // pool as it was.
            session.recordChange(pool, nullptr);
            std::unique_ptr<GAttributeComposite> sample(samplePool());
            pool->append(sample->at(0)->deepCopy());
        }
        std::unique_ptr<GObject> stored(
            GOSFactory::instance()->restoreObject(&host.host(), RWWString(u"QuicksetPool")));
        ASSERT_NE(stored, nullptr);
        const std::unique_ptr<GAttributeComposite> expected(samplePool());
        EXPECT_TRUE(stored->isEqual(expected.get()));
    }
}

TEST(SettingsSession, RestoringAPoolRecordReplacesThePool)
{
    drvtest::UiTestHost host;
    GSettingsSession session(host.context());
    std::int32_t loaded = 0;
    GAttributeComposite* pool = session.quicksetPool(loaded);
    session.beginChange(nullptr);
    // Recorded while the pool has no entries; a record made after the append would bring the set
    // back on revert.
    session.recordChange(pool, nullptr); // empty
    const std::unique_ptr<GAttributeComposite> sample(samplePool());
    pool->append(sample->at(0)->deepCopy());
    EXPECT_EQ(session.quicksetPool(loaded)->entries(), 1);
    session.revertChanges();
    // The pool is asked for again because restoring puts another object in its place, so the
    // pointer fetched at the start must not be used any more.
    EXPECT_EQ(session.quicksetPool(loaded)->entries(), 0);
}

} // namespace
