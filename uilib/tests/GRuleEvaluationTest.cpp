// Rules run to a fixed point: scripted rules and the passes they cause.

#include "GSettingKeys.h"
#include "GSettingsSession.h"
#include "GValueAttribute.h"
#include "UiTestHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

/// A rule whose check runs a script and which counts what it is asked.
class ScriptedRule : public GConstraintRule {
public:
    using Script = std::function<void(GSettingsSession&, const GKeyList&, bool)>;

    ScriptedRule(GSettingsSession& session, Script script) : GConstraintRule(session), script_(std::move(script)) {}

    // Counted so the tests can tell one reset per evaluation from one per pass.
    void reset() override { ++resets; }
    void check(const GKeyList& changedKeys, bool force) override
    {
        // Counted before the script runs, so a script that reads checks sees the current pass
        // included: 1 during the first.
        ++checks;
        seen.push_back(changedKeys);
        forced.push_back(force);
        // A rule built with nullptr only records. Calling an empty std::function would throw.
        if (script_)
            script_(session(), changedKeys, force);
    }

    int resets = 0;
    int checks = 0;
    std::vector<GKeyList> seen;
    std::vector<bool> forced;

private:
    Script script_;
};

bool holds(const GKeyList& keys, std::uint32_t key)
{
    for (const std::uint32_t k : keys)
        if (k == key)
            return true;
    return false;
}

std::int16_t valueOf(GSettingsSession& session, std::uint32_t key)
{
    // The result of getValue is ignored here. If a read fails and leaves the variable alone, -999
    // comes back and matches no expected value.
    std::int16_t value = -999;
    session.settingsAccessor().getValue(key, value);
    return value;
}

/// Raises `key` by one per pass until it reaches `target`.
ScriptedRule::Script countTo(std::uint32_t key, std::int16_t target)
{
    // key and target are captured by value because the script runs long after countTo has
    // returned.
    return [key, target](GSettingsSession& s, const GKeyList&, bool) {
        const std::int16_t v = valueOf(s, key);
        if (v < target)
            s.settingsAccessor().setValue(key, static_cast<std::int16_t>(v + 1));
    };
}

ScriptedRule::Script setTo(std::uint32_t key, std::int16_t value)
{
    // Writes on every pass without looking at the current value. Rules using it can still settle
    // because writing an equal value does not count as a change.
    return [key, value](GSettingsSession& s, const GKeyList&, bool) { s.settingsAccessor().setValue(key, value); };
}

struct EvaluationCase {
    std::string name;
    std::vector<ScriptedRule::Script> scripts;
    bool writeFirst;  ///< copies set to 2 (a recorded change) before evaluating
    bool force;
    std::int16_t passes;
    // Needs one entry per script, since the loop below indexes it by rule without a bounds check.
    std::vector<int> checks; ///< per rule
    std::int16_t copiesAfter;
    std::int16_t collateAfter;
};

// Each case lists the passes, the checks per rule and the final values. In the first case, pass 1
// sets collate, pass 2 shows that key to the second rule, which sets copies to 9, and pass 3
// changes nothing and ends the run. The flipping pair never settles: copies goes to 5 and then 6
// in every pass, so the run stops at 101 with the later rule's 6 in place.
TEST(RuleEvaluation, RunsToAFixedPointWithinTheLimit)
{
    // Copies start at 1 and collate at 0 in the fixture's job settings.
    const std::vector<EvaluationCase> cases = {
        // A sets collate, B reacts to collate by setting copies, A stays put.
        {"converges in three passes",
         {setTo(SettingKey::collate, 1),
          [](GSettingsSession& s, const GKeyList& keys, bool) {
              if (holds(keys, SettingKey::collate))
                  s.settingsAccessor().setValue(SettingKey::copies, 9);
          }},
         false, true, 3, {3, 3}, 9, 1},
        // copies 2 -> 101: 99 changing passes, then one that changes nothing.
        {"settles at pass 100", {countTo(SettingKey::copies, 101)}, true, false, 100, {100}, 101, 0},
        {"settles at pass 101", {countTo(SettingKey::copies, 102)}, true, false, 101, {101}, 102, 0},
        // Would need a 102nd pass: the 101st pass's change stays, unseen.
        {"cut at pass 101 of 102", {countTo(SettingKey::copies, 103)}, true, false, 101, {101}, 103, 0},
        {"two rules flipping a key", {setTo(SettingKey::copies, 5), setTo(SettingKey::copies, 6)}, false,
         true, 101, {101, 101}, 6, 0},
        {"nothing pending, not forced", {setTo(SettingKey::copies, 5)}, false, false, 0, {0}, 1, 0},
        {"nothing pending, forced", {nullptr}, false, true, 1, {1}, 1, 0},
    };
    for (const EvaluationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host and session per case, so that copies is back at 1 and no key is pending from
        // the case before.
        drvtest::UiTestHost host;
        GSettingsSession session(host.context());
        std::vector<ScriptedRule*> rules;
        for (const auto& script : c.scripts) {
            // The raw pointer is kept to read the counters afterwards; the test itself never
            // deletes the rule.
            rules.push_back(new ScriptedRule(session, script));
            session.addRule(rules.back());
        }
        session.beginChange(nullptr);
        // Without force, an evaluation with no pending key runs no pass at all, so the counting
        // cases first move copies from 1 to 2.
        if (c.writeFirst) {
            ASSERT_TRUE(session.settingsAccessor().setValue(SettingKey::copies, 2));
        }
        session.evaluateRules(c.force);
        EXPECT_EQ(session.lastPassCount(), c.passes);
        for (std::size_t i = 0; i < rules.size(); ++i) {
            EXPECT_EQ(rules[i]->checks, c.checks[i]) << "rule " << i;
            // Rules are reset once per evaluation, however many passes follow, and not at all when
            // no pass runs.
            EXPECT_EQ(rules[i]->resets, c.passes > 0 ? 1 : 0) << "rule " << i;
        }
        // Holds for the cut-off cases too: the change made in pass 101 is not left pending for a
        // later evaluation.
        EXPECT_TRUE(session.pendingKeys().empty());
        EXPECT_EQ(valueOf(session, SettingKey::copies), c.copiesAfter);
        EXPECT_EQ(valueOf(session, SettingKey::collate), c.collateAfter);
    }
}

TEST(RuleEvaluation, EveryRuleSeesThePreviousPassKeysAndTheForceFlag)
{
    drvtest::UiTestHost host;
    GSettingsSession session(host.context());
    auto* first = new ScriptedRule(session, setTo(SettingKey::collate, 1));
    auto* second = new ScriptedRule(session, nullptr);
    session.addRule(first);
    session.addRule(second);

    session.evaluateRules(true);
    // Fatal on failure, because seen[1] is indexed below.
    ASSERT_EQ(first->checks, 2);
    // A forced first pass runs with no changed keys, so a rule cannot count on the list having an
    // entry.
    EXPECT_TRUE(first->seen[0].empty());
    EXPECT_EQ(first->seen[1], GKeyList{SettingKey::collate}); // the rule that made the change sees it too
    EXPECT_EQ(second->seen[1], GKeyList{SettingKey::collate});
    // The second pass was caused by the collate change, yet it still carries the caller's force
    // flag.
    EXPECT_EQ(first->forced, (std::vector<bool>{true, true}));
}

TEST(RuleEvaluation, ACallFromInsideACheckReturnsAtOnce)
{
    drvtest::UiTestHost host;
    GSettingsSession session(host.context());
    int innerPasses = -1;
    // Declared ahead of the construction because the lambda captures it by reference and reads it
    // only once the rule is running.
    ScriptedRule* rule = nullptr;
    rule = new ScriptedRule(session, [&](GSettingsSession& s, const GKeyList&, bool) {
        s.settingsAccessor().setValue(SettingKey::copies, 4);
        // Limits the nested call to the first pass. In the second, copies is already 4, so nothing
        // changes and the run ends.
        if (rule->checks == 1) {
            s.evaluateRules(true);
            // Stays 1 if the nested call returned without checking the rule; a nested pass would
            // have raised it.
            innerPasses = rule->checks;
        }
    });
    session.addRule(rule);

    session.evaluateRules(true);
    EXPECT_EQ(innerPasses, 1);     // the inner call ran nothing
    EXPECT_EQ(rule->resets, 1);
    EXPECT_EQ(rule->checks, 2);    // the outer one still saw the change
    EXPECT_EQ(session.lastPassCount(), 2);
}

TEST(RuleEvaluation, RaiseNeverLowersAndClearCreates)
{
    drvtest::UiTestHost host;
    GSettingsSession session(host.context());
    auto* rule = new ScriptedRule(session, nullptr);
    session.addRule(rule);
    constexpr std::uint32_t state = 0x40000049;

    rule->raiseUIState(state, 1); // created: not a recorded change
    EXPECT_TRUE(session.pendingKeys().empty());
    rule->raiseUIState(state, 2);
    // Lower than the current 2, so it must leave the value alone.
    rule->raiseUIState(state, 1);
    std::int16_t v = 0;
    ASSERT_TRUE(session.uiStateAccessor().getValue(state, v));
    EXPECT_EQ(v, 2);
    // The key is pending because of the raise from 1 to 2, and is listed once.
    EXPECT_EQ(session.pendingKeys(), GKeyList{state});

    rule->clearUIState(state);
    // v still holds 2 from the earlier read, so finding 0 shows that the cleared value was really
    // fetched.
    session.uiStateAccessor().getValue(state, v);
    EXPECT_EQ(v, 0);
    rule->clearUIState(0x4000004A);
    // v is already 0 here, so it is the true result that shows clearing created a key this test
    // had not raised.
    EXPECT_TRUE(session.uiStateAccessor().getValue(0x4000004A, v));
    EXPECT_EQ(v, 0);
    EXPECT_EQ(rule->query(7), 0);
}

} // namespace
