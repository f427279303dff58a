// The feature-availability rules: settings in, UI-state values (display
// states and messages) and corrected settings out; the page-3000 layout of
// the pages-per-sheet rule; and the whole set converging.

#include "GAccessRule.h"
#include "GAttributeComposite.h"
#include "GConflictIndicatorBinding.h"
#include "GExclusiveOptionRule.h"
#include "GInstalledOptionsRule.h"
#include "GJobHoldRule.h"
#include "GOutputPaperRule.h"
#include "GOutputSizeRule.h"
#include "GPagesPerSheetRule.h"
#include "GResolutionRule.h"
#include "GResourceModule.h"
#include "GRuleCatalogue.h"
#include "GScalingRule.h"
#include "GSettingKeys.h"
#include "GSettingsSession.h"
#include "GValueAttribute.h"
#include "PageTestSupport.h"
#include "UiTestHost.h"

#include "winshim/uicontrol.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

using Values = std::vector<std::pair<std::uint32_t, std::int16_t>>;

// Marks a missing UI-state value. It lies outside the states 0 to 2 and is not a message number,
// so "not there" cannot be mistaken for "there and 0". In the output-size cases it also means that
// no state is set beforehand.
constexpr std::int16_t kAbsent = -999;

/// Writes the value, adding it to the document settings when absent.
void put(GSettingsSession& session, std::uint32_t key, std::int16_t value)
{
    // Serves only to learn whether the key exists; the value read is not used. An existing
    // attribute is overwritten where it stands, so its place in the settings tree is kept, and a
    // missing one is added at the top level.
    std::int16_t current = 0;
    if (session.settingsAccessor().getValue(key, current))
        session.settingsAccessor().setValue(key, value);
    else
        session.documentSettings()->append(new GValueAttribute(value, key));
}

// Reads the store the rules write to, which is separate from the document settings that put()
// changes.
std::int16_t uiState(GSettingsSession& session, std::uint32_t key)
{
    std::int16_t value = 0;
    return session.uiStateAccessor().getValue(key, value) ? value : kAbsent;
}

/// Neutral layout settings: nothing restricts anything.
const Values kNeutral = {{266, 1}, {269, 100}, {270, 0}, {279, 0}, {293, 0}, {255, 0}, {220, 1}};

// The two variants differ in layout bit 0 alone. The colour-matching bit is set in both, so a
// different outcome can come only from the layout bit.
drvtest::PrinterDescription printerWithCapability(bool bit)
{
    drvtest::PrinterDescription d = drvtest::PrinterFixture::monochromePclXl();
    d.layoutBits = bit ? std::vector<std::uint32_t>{0} : std::vector<std::uint32_t>{};
    d.colorMatchingBits = {0};
    return d;
}

// State 1 means restricted and goes with the number of the message that explains it; an
// unrestricted option has 0 in both.
struct Outcome {
    std::int16_t state;
    std::int16_t message;
};

// The values are laid over kNeutral, so a case names only what it changes; an empty list tests the
// neutral settings themselves.
struct RuleCase {
    const char* name;
    Values values;
    bool capability;
    Outcome outcome;
};

// Builds the rule from its type and returns it as the common base, so one table runner can serve
// different rules.
template <typename Rule> GConstraintRule* makeRule(GSettingsSession& session)
{
    return new Rule(session);
}

/// Runs one rule alone over neutral settings changed by the case.
template <typename Rule>
void runTable(const std::vector<RuleCase>& cases, std::uint32_t stateKey, std::uint32_t messageKey)
{
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Host and session are new for each case, so neither a corrected setting nor a UI state
        // can leak into the next one.
        drvtest::UiTestHost host(printerWithCapability(c.capability));
        GSettingsSession session(host.context());
        for (const auto& [key, value] : kNeutral)
            put(session, key, value);
        // Written after the neutral values, so the case wins: with {269, 150} the scale first
        // becomes 100 and then 150.
        for (const auto& [key, value] : c.values)
            put(session, key, value);
        session.addRule(makeRule<Rule>(session));
        // True forces the evaluation, so the rule runs whether or not it would count its keys as
        // changed.
        session.evaluateRules(true);
        EXPECT_EQ(uiState(session, stateKey), c.outcome.state);
        EXPECT_EQ(uiState(session, messageKey), c.outcome.message);
    }
}

class AvailabilityRulesTest : public ::testing::Test {
protected:
    void SetUp() override { winshim::ui::reset(); }
    void TearDown() override { winshim::ui::reset(); }
};

TEST_F(AvailabilityRulesTest, PagesPerSheet)
{
    // The order of tests is scaling (5108), exclusive option (5110), booklet (5115), output-paper
    // switch (5135), and the first that applies supplies the message. Any scale other than 100
    // counts, 50 as well as 150. The printer capability lifts only the exclusive-option
    // restriction. The switch must equal 1; a value of 2 does not restrict.
    runTable<GPagesPerSheetRule>(
        {
            {"nothing in use", {}, false, {0, 0}},
            {"scaled", {{269, 150}}, false, {1, 5108}},
            {"scaled wins over everything after it", {{269, 50}, {279, 1}, {270, 1}, {293, 1}}, false, {1, 5108}},
            {"exclusive option without the capability", {{293, 1}}, false, {1, 5110}},
            {"exclusive option with the capability", {{293, 1}}, true, {0, 0}},
            {"booklet", {{279, 1}}, false, {1, 5115}},
            {"output-paper switch", {{270, 1}}, false, {1, 5135}},
            {"output-paper switch 2 is not on", {{270, 2}}, false, {0, 0}},
        },
        SettingKey::pagesPerSheetRuleState, SettingKey::pagesPerSheetRuleMessage);
}

TEST_F(AvailabilityRulesTest, Scaling)
{
    // Here pages per sheet comes first, so {266, 4} with a booklet gives 5109 and not 5115. The
    // test is "not 1" rather than "more than 1", which is why 0 restricts too. With the capability
    // the exclusive option is passed over and the booklet behind it is found. The rule ignores its
    // own setting, 269.
    runTable<GScalingRule>(
        {
            {"nothing in use", {}, false, {0, 0}},
            {"four pages per sheet and a booklet: the first true line", {{266, 4}, {279, 1}}, false, {1, 5109}},
            {"pages per sheet absent reads 0", {{266, 0}}, false, {1, 5109}},
            {"exclusive option without the capability", {{293, 1}}, false, {1, 5110}},
            {"exclusive option with the capability, booklet", {{293, 1}, {279, 1}}, true, {1, 5115}},
            {"output-paper switch", {{270, 1}}, false, {1, 5135}},
            {"scaled itself", {{269, 150}}, false, {0, 0}},
        },
        SettingKey::scalingRuleState, SettingKey::scalingRuleMessage);
}

TEST_F(AvailabilityRulesTest, OutputPaper)
{
    // Scaling is tested last here, unlike in the pages-per-sheet rule. The cases for pages per
    // sheet, exclusive option and booklet therefore also set 269 to 150: each must still report
    // its own message, and 5108 appears only when scaling stands alone.
    runTable<GOutputPaperRule>(
        {
            {"nothing in use", {}, false, {0, 0}},
            {"pages per sheet", {{266, 2}, {269, 150}}, false, {1, 5109}},
            {"exclusive option without the capability", {{293, 1}, {269, 150}}, false, {1, 5110}},
            {"booklet", {{279, 1}, {269, 150}}, false, {1, 5115}},
            {"scaled", {{269, 150}}, false, {1, 5108}},
            {"the switch itself", {{270, 1}}, false, {0, 0}},
        },
        SettingKey::outputPaperRuleState, SettingKey::outputPaperRuleMessage);
}

TEST_F(AvailabilityRulesTest, ExclusiveOptionAndItsCorrection)
{
    struct Case {
        const char* name;
        Values values;
        bool capability;
        Outcome outcome;
        std::int16_t value220;
    };
    // The capability decides which settings conflict. With it, only colour mode 3 does (5153), and
    // scaling or a booklet is harmless. Without it, colour mode is ignored and the order is
    // scaling, pages per sheet, output-paper switch, booklet; the switch comes before the booklet,
    // the reverse of the layout rules. Each conflict also writes 220 from 1 to 0, and without a
    // conflict it stays 1.
    const Case cases[] = {
        {"capability, colour mode 3", {{255, 3}}, true, {1, 5153}, 0},
        {"capability, anything else in use", {{269, 150}, {266, 4}, {270, 1}, {279, 1}}, true, {0, 0}, 1},
        {"no capability, scaled", {{269, 150}, {266, 4}}, false, {1, 5108}, 0},
        {"no capability, pages per sheet", {{266, 4}, {270, 1}}, false, {1, 5109}, 0},
        {"no capability, output-paper switch", {{270, 1}, {279, 1}}, false, {1, 5135}, 0},
        {"no capability, booklet", {{279, 1}}, false, {1, 5115}, 0},
        {"no capability, colour mode 3", {{255, 3}}, false, {0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drvtest::UiTestHost host(printerWithCapability(c.capability));
        GSettingsSession session(host.context());
        for (const auto& [key, value] : kNeutral)
            put(session, key, value);
        for (const auto& [key, value] : c.values)
            put(session, key, value);
        session.addRule(new GExclusiveOptionRule(session));
        session.evaluateRules(true);
        EXPECT_EQ(uiState(session, SettingKey::exclusiveOptionRuleState), c.outcome.state);
        EXPECT_EQ(uiState(session, SettingKey::exclusiveOptionRuleMessage), c.outcome.message);
        EXPECT_EQ(uitest::valueOf(session, 220), c.value220);
        // The write of 220 is one more pass, then the evaluation settles.
        EXPECT_LE(session.lastPassCount(), 3);
    }
    // Without value 220 the correction writes nothing and still settles. A
    // printer whose settings lack the option itself does not offer it:
    // nothing conflicts with it and its indicator stays hidden.
    for (const bool offered : {true, false}) {
        SCOPED_TRACE(offered);
        drvtest::UiTestHost host(printerWithCapability(false));
        GSettingsSession session(host.context());
        // Removed in a loop so that no further attribute with the same key remains. What
        // removeByKey returns no longer belongs to the settings, so it is deleted here.
        for (const std::uint32_t key : {220u, 293u})
            while (GObject* value = session.documentSettings()->removeByKey(key))
                delete value;
        // The option is put back with value 0, so it is offered but not chosen. The scale of 150
        // then conflicts (5108) only where 293 exists, since the mere presence of the key is what
        // counts as offering it.
        if (offered)
            put(session, 293, 0);
        put(session, 269, 150);
        session.addRule(new GExclusiveOptionRule(session));
        session.evaluateRules(true);
        // The correction may change 220 but must not create it.
        EXPECT_FALSE(session.settingsAccessor().hasAttribute(220));
        EXPECT_EQ(uiState(session, SettingKey::exclusiveOptionRuleState), offered ? 1 : 0);
        EXPECT_EQ(uiState(session, SettingKey::exclusiveOptionRuleMessage), offered ? 5108 : 0);
    }
}

TEST_F(AvailabilityRulesTest, Resolution)
{
    struct Case {
        const char* name;
        std::int16_t x;
        std::int16_t y;
        std::int16_t state;
    };
    // Both directions have to be 1200. A rule that looked at one of them would fail one of the
    // first two cases.
    const Case cases[] = {
        {"1200 by 600", 1200, 600, 0},
        {"600 by 1200", 600, 1200, 0},
        {"1200 by 1200", 1200, 1200, 1},
        {"600 by 600", 600, 600, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drvtest::UiTestHost host;
        GSettingsSession session(host.context());
        put(session, 323, c.x);
        put(session, 324, c.y);
        session.addRule(new GResolutionRule(session));
        session.evaluateRules(true);
        EXPECT_EQ(uiState(session, SettingKey::resolutionRuleState), c.state);
    }
    // 1200 outside the resolution group does not count.
    drvtest::UiTestHost host;
    GSettingsSession session(host.context());
    // Takes the group that holds the two resolution values out of the defaults, so the following
    // put() calls add 323 and 324 at the top level. It relies on the default printer having 362.
    delete session.documentSettings()->findByKey(362)->removeByKey(249);
    put(session, 323, 1200);
    put(session, 324, 1200);
    session.addRule(new GResolutionRule(session));
    session.evaluateRules(true);
    EXPECT_EQ(uiState(session, SettingKey::resolutionRuleState), 0);
}

TEST_F(AvailabilityRulesTest, AccessReactsToAnyBit)
{
    // Covers no bit, each bit alone and both together, so a rule that tested one particular bit
    // would fail for 1 or for 2.
    for (const std::uint32_t bits : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(bits);
        drvtest::UiTestHost host;
        host.context().accessBits = bits;
        GSettingsSession session(host.context());
        session.addRule(new GAccessRule(session));
        session.evaluateRules(true);
        EXPECT_EQ(uiState(session, SettingKey::accessState), bits != 0 ? 1 : 0);
        EXPECT_EQ(uiState(session, SettingKey::accessMessage), bits != 0 ? 5137 : 0);
    }
}

TEST_F(AvailabilityRulesTest, InstalledOptions)
{
    struct Case {
        std::int16_t status;
        std::int16_t readState, readMessage, agentState, agentMessage;
    };
    // Only status 0 disables something, with agent state 1 and message 5144. Status 2 sets a
    // message (5136) while its state stays 0, so state and message have to be checked separately.
    // Status 1 leaves all four at 0.
    const Case cases[] = {
        {0, 0, 0, 1, 5144},
        {1, 0, 0, 0, 0},
        {2, 0, 5136, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        drvtest::PrinterDescription d = drvtest::PrinterFixture::monochromePclXl();
        // The status is part of the printer description, so it must be set before the host is
        // built from it.
        d.installedOptionsStatus = c.status;
        drvtest::UiTestHost host(d);
        GSettingsSession session(host.context());
        session.addRule(new GInstalledOptionsRule(session));
        session.evaluateRules(true);
        EXPECT_EQ(uiState(session, SettingKey::optionsReadState), c.readState);
        EXPECT_EQ(uiState(session, SettingKey::optionsReadMessage), c.readMessage);
        EXPECT_EQ(uiState(session, SettingKey::optionsAgentState), c.agentState);
        EXPECT_EQ(uiState(session, SettingKey::optionsAgentMessage), c.agentMessage);
        // The device page's indicators: 7021 never shows its note, 7051
        // shows only while no agent can read the options.
        GConflictIndicatorBinding item7021(session, SettingKey::optionsReadState,
                                           SettingKey::optionsReadMessage);
        GConflictIndicatorBinding item7051(session, SettingKey::optionsAgentState,
                                           SettingKey::optionsAgentMessage);
        // An indicator follows the state and not the message: for status 2 the message 5136 is
        // present, yet the state is 0 and the indicator stays hidden, which is 2. For status 0 the
        // agent state is 1, so the second indicator gives 0 and shows.
        EXPECT_EQ(item7021.state(), 2);
        EXPECT_EQ(item7051.state(), c.status == 0 ? 0 : 2);
    }
}

TEST_F(AvailabilityRulesTest, ScaledDocumentRestrictsTheLayoutOptionsButNotScaling)
{
    drvtest::UiTestHost host;
    GSettingsSession session(host.context());
    for (const auto& [key, value] : kNeutral)
        put(session, key, value);
    put(session, 269, 150);
    // This rule is added by itself next to the catalogue's set, so that both act on the same
    // session.
    session.addRule(new GPagesPerSheetRule(session));
    GRuleCatalogue::addRuleSet(session);
    session.evaluateRules(true);
    EXPECT_EQ(uiState(session, SettingKey::pagesPerSheetRuleState), 1);
    EXPECT_EQ(uiState(session, SettingKey::pagesPerSheetRuleMessage), 5108);
    EXPECT_EQ(uiState(session, SettingKey::outputPaperRuleState), 1);
    EXPECT_EQ(uiState(session, SettingKey::outputPaperRuleMessage), 5108);
    // Scaling must remain available, otherwise the user could not return to 100 %, the one change
    // that lifts the other restrictions.
    EXPECT_EQ(uiState(session, SettingKey::scalingRuleState), 0);
    EXPECT_EQ(uiState(session, SettingKey::scalingRuleMessage), 0);

    // Back to 100 %: the next evaluation starts from the reset states.
    put(session, 269, 100);
    // Not forced: the put() above has left 269 pending as a change, and that alone has to make the
    // rules run again.
    session.evaluateRules(false);
    EXPECT_EQ(uiState(session, SettingKey::pagesPerSheetRuleState), 0);
    EXPECT_EQ(uiState(session, SettingKey::pagesPerSheetRuleMessage), 0);
    EXPECT_EQ(uiState(session, SettingKey::outputPaperRuleState), 0);
}

TEST_F(AvailabilityRulesTest, OutputSize)
{
    struct Case {
        const char* name;
        Values values;
        std::int16_t outputSizeState; // UI state 0x40000054, kAbsent for none
        Outcome outcome;
    };
    // The document's own paper size comes from the host's defaults: 272 = 5 differs from it and
    // 272 = 1 matches. A conflict needs the switch on and a different size. A hidden output-size
    // option (2) cancels the conflict, while a merely disabled one (1) does not.
    const std::vector<Case> cases = {
        {"switch on, other size", {{270, 1}, {272, 5}}, kAbsent, {1, 5301}},
        {"switch on, same size", {{270, 1}, {272, 1}}, kAbsent, {0, 0}},
        {"switch off", {{270, 0}, {272, 5}}, kAbsent, {0, 0}},
        {"output size option hidden", {{270, 1}, {272, 5}}, 2, {0, 0}},
        {"output size option disabled", {{270, 1}, {272, 5}}, 1, {1, 5301}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drvtest::UiTestHost host;
        GSettingsSession session(host.context());
        for (const auto& [key, value] : c.values)
            put(session, key, value);
        // Written before the evaluation because the rule takes this UI state as input. Without it
        // the option counts as visible.
        if (c.outputSizeState != kAbsent)
            session.uiStateAccessor().setValue(SettingKey::paperSectionState, c.outputSizeState);
        session.addRule(new GOutputSizeRule(session));
        session.evaluateRules(true);
        EXPECT_EQ(uiState(session, SettingKey::outputSizeRuleState), c.outcome.state);
        EXPECT_EQ(uiState(session, SettingKey::outputSizeRuleMessage), c.outcome.message);
    }
}

TEST_F(AvailabilityRulesTest, JobHoldAgainstTheDefaults)
{
    // The ways the evaluation is started: with the edits still pending, forced with nothing
    // pending, or with only an unrelated key pending.
    enum class Run { editsPending, forced, otherKeyOnly };
    struct Case {
        const char* name;
        std::int16_t default519;
        Values edits; // after the session started
        Run run;
        std::int16_t value441;
        std::int16_t value287;
    };
    // Value 239 drives the rule. At 1 it returns 441 to the job's default, so 3 becomes 7. At 0 it
    // clears 287, but only if the default of 519 is 1. A value of 2 triggers neither, so the
    // edited 3 remains. With only another key changed, 441 also keeps its 3, which shows that the
    // rule reacts to changes and not just to the present values.
    const std::vector<Case> cases = {
        {"on: 441 back to the default", 1, {{441, 3}}, Run::editsPending, 7, 1},
        {"on, forced", 1, {{441, 3}}, Run::forced, 7, 1},
        {"on, only another key changed", 1, {{441, 3}}, Run::otherKeyOnly, 3, 1},
        {"off with default 519: hold mode off", 1, {{239, 0}}, Run::editsPending, 7, 0},
        {"off without default 519: hold mode kept", 0, {{239, 0}}, Run::editsPending, 7, 1},
        {"2 is neither", 1, {{239, 2}, {441, 3}}, Run::editsPending, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drvtest::JobSettingsDescription job;
        // These values enter through the job, before the session exists, and so act as the
        // defaults that later edits are compared with.
        job.jobValues = {{239, 1}, {441, 7}, {287, 1}, {519, c.default519}};
        drvtest::UiTestHost host(drvtest::PrinterFixture::monochromePclXl(), job);
        GSettingsSession session(host.context());
        session.addRule(new GJobHoldRule(session));
        // Applied after the rule was added, so that they count as changes to the defaults and not
        // as part of them.
        for (const auto& [key, value] : c.edits)
            put(session, key, value);
        if (c.run != Run::editsPending) {
            // Opening the outermost change forgets what was pending.
            session.beginChange(nullptr);
            session.endChange();
        }
        // Gives the evaluation something pending, so the case differs from one in which nothing
        // changed at all; 441 itself is no longer among the changes.
        if (c.run == Run::otherKeyOnly)
            put(session, SettingKey::copies, 4);
        session.evaluateRules(c.run == Run::forced);
        EXPECT_EQ(uitest::valueOf(session, 441), c.value441);
        EXPECT_EQ(uitest::valueOf(session, 287), c.value287);
    }
}

// ---- The whole set ----------------------------------------------------------------------

TEST_F(AvailabilityRulesTest, TheRuleSetSettlesOnDefaultAndConflictingSettings)
{
    // The empty list leaves the neutral settings. The second sets the layout options against each
    // other all at once, and the third combines colour mode 3 with the exclusive option and job
    // hold.
    const std::vector<Values> settings = {
        {},
        {{266, 4}, {269, 150}, {270, 1}, {279, 1}, {293, 1}, {220, 1}, {272, 5}},
        {{255, 3}, {293, 1}, {220, 1}, {239, 1}, {441, 2}},
    };
    for (const Values& values : settings) {
        for (const std::uint32_t access : {0u, 2u}) {
            drvtest::UiTestHost host;
            host.context().accessBits = access;
            GSettingsSession session(host.context());
            for (const auto& [key, value] : kNeutral)
                put(session, key, value);
            for (const auto& [key, value] : values)
                put(session, key, value);
            session.addRule(new GPagesPerSheetRule(session));
            GRuleCatalogue::addRuleSet(session);
            session.evaluateRules(true);
            // A rule that writes a setting causes another pass. Staying below the limit shows that
            // the passes ended because nothing changed any more, not because the limit cut off
            // rules that kept undoing each other.
            EXPECT_LT(session.lastPassCount(), GSettingsSession::maxRulePasses);
            for (const std::uint32_t key : {0x40000028u, 0x4000002Bu, 0x40000031u, 0x4000004Cu, 0x4000004Fu,
                                            0x40000049u, 0x40000046u, 0x4000003Du, 0x40000040u}) {
                const std::int16_t state = uiState(session, key);
                // A missing state reads as kAbsent and fails this test too, so each of these keys
                // must have been written by the evaluation.
                EXPECT_TRUE(state >= 0 && state <= 2) << std::hex << key << " " << state;
            }
        }
    }
}

TEST_F(AvailabilityRulesTest, RandomSettingsAlwaysSettle)
{
    // Values around every edge the rules test, including absurd ones a
    // foreign DEVMODE may bring.
    const std::vector<std::uint32_t> keys = {266, 269, 270, 272, 260, 279, 293, 255, 220,
                                             239, 441, 287, 313, 311, 613, 323, 324};
    const std::int16_t samples[] = {0, 1, 2, 3, 4, 5, 100, 150, 600, 1200, -1, INT16_MIN, INT16_MAX};
    // The seed is fixed and the output of mt19937 is laid down by the C++ standard, so a failing
    // round comes back in the next run with the same settings.
    std::mt19937 random(6502);
    for (const bool capability : {false, true}) {
        drvtest::UiTestHost host(printerWithCapability(capability));
        // One session lasts through all the rounds, so each round starts from what the earlier
        // edits and corrections left behind. That reaches combinations a new session would not.
        GSettingsSession session(host.context());
        // Adds the missing keys once, so that the rounds start with all of them present.
        for (const std::uint32_t key : keys)
            put(session, key, 0);
        session.addRule(new GPagesPerSheetRule(session));
        GRuleCatalogue::addRuleSet(session);
        for (int round = 0; round < 300; ++round) {
            host.context().accessBits = random() % 4;
            // About a third of the keys change in a round and the rest keep their values, which
            // mixes new extremes with old ones.
            for (const std::uint32_t key : keys)
                if (random() % 3 == 0)
                    put(session, key, samples[random() % std::size(samples)]);
            // Alternates at random between forced evaluation and one driven by the pending
            // changes, since the two can run different rules.
            session.evaluateRules(random() % 2 == 0);
            // Stops at the first failure and prints the round, because later rounds would build on
            // settings that never settled.
            ASSERT_LT(session.lastPassCount(), GSettingsSession::maxRulePasses) << round;
            for (const std::uint32_t key : {0x40000028u, 0x4000002Bu, 0x40000031u, 0x4000004Cu, 0x4000004Fu,
                                            0x40000049u, 0x40000046u, 0x4000003Du, 0x40000040u}) {
                const std::int16_t state = uiState(session, key);
                // Unlike in the test above, a missing state is accepted here; one that exists must
                // still be 0, 1 or 2, however absurd the settings are.
                ASSERT_TRUE(state == kAbsent || (state >= 0 && state <= 2)) << std::hex << key << " " << state;
            }
        }
    }
}

} // namespace
