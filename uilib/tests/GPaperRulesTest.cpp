// The rules that keep paper, two-sided printing, bins and finishing
// consistent: each as a table of settings in and settings, states,
// messages and the questions asked (with scripted answers) out; then the
// whole rule set on every fixture profile and on random settings.

#include "GAttributeComposite.h"
#include "GBinderRule.h"
#include "GBookletRule.h"
#include "GConflictIndicatorBinding.h"
#include "GDevMode.h"
#include "GDuplexRule.h"
#include "GFinishingRule.h"
#include "GFormToTrayMediaRule.h"
#include "GOutputBinMediaRule.h"
#include "GPagesPerSheetRule.h"
#include "GPaperGeometry.h"
#include "GPaperSourceRule.h"
#include "GRuleCatalogue.h"
#include "GSettingKeys.h"
#include "GSettingsSession.h"
#include "GStringAttribute.h"
#include "GUiHelpers.h"
#include "GValueAttribute.h"
#include "PageTestSupport.h"
#include "UiEntryPoints.h"
#include "UiTestHost.h"

#include "winshim/propsheet.h"
#include "winshim/uicontrol.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using Values = std::vector<std::pair<std::uint32_t, std::int16_t>>;
using Strings = std::vector<std::pair<std::uint32_t, std::string>>;

// Returned by Rig::ui when a rule has written no value. It lies outside the states 0 to 2 and the
// message ids, so it cannot be mistaken for either.
constexpr std::int16_t kAbsent = -999;
// What GFinishingRule puts in setting 240 while the TRV-60 staples. It is compared character by
// character, including the space before the line end.
constexpr const char* kPjl = "@PJL SET OUTBINPROCESS =0 \r\n";

/// Papers the size tests need beside Letter (1), Legal (6) and A4 (23).
constexpr std::int16_t kNarrowPaper = 100;  // 4.9 x 8 in
constexpr std::int16_t kExactPaper = 101;   // 5.0 x 7.5 in
constexpr std::int16_t kLongPaper = 102;    // 8.5 x 11.7 in
constexpr std::int16_t kLetterLike = 103;   // 8.5 x 11 in, no listed id
constexpr std::int16_t kEightK = 16386;     // a saved custom size named "8K"
// rulePrinter adds no paper with this id, so looking up its geometry fails and the rules have to
// decide without a size.
constexpr std::int16_t kUnknownPaper = 104; // no medium at all
constexpr std::int16_t kEightByTen = 16387; // a saved custom size, 8 x 10 in
/// Legal's size under an id no rule lists by number: judged by its size.
constexpr std::int16_t kLegalLike = 105;    // 8.5 x 14 in

// Widths and heights are in hundredths of an inch: 490 by 800 is the 4.9 by 8 inch paper and 850
// by 1400 the legal-sized one. The rule tests depend on these exact sizes lying on one side or the
// other of a limit, so a changed number here can turn an expected result around.
drvtest::PrinterDescription rulePrinter()
{
    drvtest::PrinterDescription d = drvtest::PrinterFixture::monochromePclXl();
    const auto paper = [&d](const char* name, std::int16_t code, std::int32_t width, std::int32_t height) {
        drvtest::PaperDescription p;
        p.name = name;
        p.driverCode = code;
        p.width = width;
        p.height = height;
        d.papers.push_back(p);
    };
    paper("Narrow", kNarrowPaper, 490, 800);
    paper("Exact", kExactPaper, 500, 750);
    paper("Long", kLongPaper, 850, 1170);
    paper("Letter-like", kLetterLike, 850, 1100);
    paper("Legal-like", kLegalLike, 850, 1400);
    drvtest::CustomSizeDescription eightK;
    eightK.name = "8K";
    eightK.id = kEightK;
    eightK.width = 800;
    eightK.height = 1100;
    d.customSizes.push_back(eightK);
    d.customSizes.push_back({"Eight by ten", kEightByTen, 0, 800, 1000});
    d.devices[1].installed = true; // the envelope feeder: tray 5
    // The sources the rules fall back to are trays of this printer (its
    // manual feed is tray 6), and tray 3 is the size-limited one.
    d.devices[0].slots.push_back({"Tray 3", 3, 0});
    d.devices[0].slots.push_back({"Manual feed", 18, 0});
    d.devices[0].slots.push_back({"Automatic", 19, 0});
    return d;
}

/// Everything the rules read, set so that nothing restricts anything.
const Values kNeutral = {{239, 0},  {248, 1},  {253, 0}, {258, 1},   {260, 1},   {263, 2},   {264, 0},  {265, 0},
                         {269, 100}, {270, 0}, {272, 1}, {275, 0},   {278, 0},   {279, 0},   {280, 0},  {287, 0},
                         {288, 0},  {289, 7},  {293, 0}, {308, 1},   {311, 0},   {520, 1},   {579, 1},  {612, 0},
                         {613, 0}};
// The string settings exist from the start, so a string edit in a test changes a setting that is
// already there, and the rules find a value under these keys.
const Strings kNeutralStrings = {{240, ""}, {261, ""}, {262, ""}, {316, ""}, {376, ""}};

/// A session over the rule printer with the neutral settings; the rules
/// are added by the test.
class Rig {
public:
    // The member order matters here: host_ is built first, prepare() then adds the extra
    // capabilities to it, and session_ is built last on its context. Capabilities added in the
    // constructor's body would come after the session had been made.
    explicit Rig(const drvtest::PrinterDescription& d = rulePrinter(), std::int32_t paperAnswer = 2,
                 const Values& capabilities = {})
        : host_(d, job()), session_(prepare(host_, capabilities))
    {
        // The host's answer when a rule asks about a paper size. The cases use 2 for offered and 1
        // for not offered; cases that pass 0 show that a paper is accepted by its number, without
        // this answer.
        host_.host().paperAnswer = paperAnswer;
        for (const auto& [key, value] : kNeutral)
            put(key, value);
        for (const auto& [key, text] : kNeutralStrings)
            putString(key, text);
        // Key 266, the pages per sheet, sits inside group 329 and not beside the flat settings
        // above, so StapleOption has to enter the group before it replaces the value.
        auto* layout = new GAttributeComposite(329);
        layout->append(new GValueAttribute(1, 266));
        session_.documentSettings()->append(layout);
    }

    GSettingsSession& session() { return session_; }
    drvtest::UiTestHost& host() { return host_; }

    /// Not a recorded change: the settings as they were before the edit.
    void put(std::uint32_t key, std::int16_t value)
    {
        // An existing attribute is replaced, because appending a second one under the same key
        // would leave two values for it. That lets setup() run after the neutral settings, or
        // twice in a row, with the last value winning.
        if (session_.settingsAccessor().findValueAttribute(key) != nullptr) {
            GSettingsAccessor accessor = session_.settingsAccessor();
            const GValueAttribute replacement(value, key);
            accessor.replaceAttribute(key, &replacement);
        } else {
            session_.documentSettings()->append(new GValueAttribute(value, key));
        }
    }
    void putString(std::uint32_t key, const std::string& text)
    {
        if (session_.settingsAccessor().findStringAttribute(key) != nullptr) {
            const GStringAttribute replacement(RWCString(text.c_str()), key);
            session_.settingsAccessor().replaceAttribute(key, &replacement);
        } else {
            session_.documentSettings()->append(new GStringAttribute(RWCString(text.c_str()), key));
        }
    }
    void setup(const Values& values, const Strings& strings)
    {
        for (const auto& [key, value] : values)
            put(key, value);
        for (const auto& [key, text] : strings)
            putString(key, text);
    }

    /// The user's edit inside one change, then the evaluation a page runs.
    void edit(const Values& values, const Strings& strings, bool force)
    {
        // The evaluation has to run before endChange: the rules tell what the user has just picked
        // from the records of the open change, and those also let Cancel take a choice back. With
        // paper 1 stored and 9 edited in, a declined question can restore 1.
        session_.beginChange(nullptr);
        for (const auto& [key, value] : values)
            session_.settingsAccessor().setValue(key, value);
        for (const auto& [key, text] : strings)
            session_.settingsAccessor().setString(key, RWCString(text.c_str()));
        session_.evaluateRules(force);
        session_.endChange();
    }

    std::int16_t value(std::uint32_t key) { return uitest::valueOf(session_, key); }
    // A missing setting reads as "<absent>", so a test can tell it from one that is present with
    // no text.
    std::string text(std::uint32_t key)
    {
        RWCString s;
        return session_.settingsAccessor().getString(key, s) ? std::string(s.data(), s.length()) : "<absent>";
    }
    // States and messages that rules write for the pages are read through the UI state accessor,
    // apart from the document settings that value() reads.
    std::int16_t ui(std::uint32_t key)
    {
        std::int16_t v = 0;
        return session_.uiStateAccessor().getValue(key, v) ? v : kAbsent;
    }

private:
    // A case that does not set 323 and 324 runs at 600 dpi, one of the resolutions the papers have
    // media for.
    static drvtest::JobSettingsDescription job()
    {
        drvtest::JobSettingsDescription j;
        j.resolution = 600;
        return j;
    }
    // Static because it runs while session_ is not yet built; it can touch nothing but the host it
    // is given.
    static UI_CONTEXT& prepare(drvtest::UiTestHost& host, const Values& capabilities)
    {
        for (const auto& [key, value] : capabilities)
            host.capabilities()->append(new GValueAttribute(value, key));
        return host.context();
    }

    // Must stay above session_: members are built in this order and destroyed in reverse, so the
    // session has a living context from start to end.
    drvtest::UiTestHost host_;
    GSettingsSession session_;
};

// Compared as a whole, so a right question shown with the wrong buttons or icon fails too.
struct Asked {
    int id;
    UINT style;
    bool operator==(const Asked&) const = default;
};

// Lets a failed comparison print readable entries: question 5102 with OK, Cancel and the
// information icon appears as 5102/65.
std::ostream& operator<<(std::ostream& out, const Asked& a)
{
    return out << a.id << "/" << a.style;
}

/// The message boxes shown, by string id.
std::vector<Asked> asked()
{
    // A box records its text and not its id, so the id is found again by loading these strings and
    // comparing. A box with another text comes back as id 0 and fails the comparison in the
    // caller; a rule that asks something new needs its id added here.
    static const int ids[] = {5101, 5102, 5103, 5104, 5105, 5106, 5118, 5138, 5140, 5141,
                              5152, 5154, 5402, 5403, 5405, 5407};
    std::vector<Asked> out;
    for (const winshim::ui::MessageBoxCall& box : winshim::ui::messageBoxes()) {
        int found = 0;
        for (const int id : ids) {
            RWWString text;
            loadResourceString(static_cast<std::uint16_t>(id), text);
            if (!text.isNull() && box.text == std::u16string(text.data()))
                found = id;
        }
        RWWString caption;
        // The caption is checked here for all callers: a box without caption 5100 fails the
        // running test even when its text and style are right.
        loadResourceString(5100, caption);
        EXPECT_EQ(box.caption, std::u16string(caption.data()));
        out.push_back({found, box.style});
    }
    return out;
}

// A question can be declined, so its answer steers the rule. A notice has nothing but OK, and the
// rule has already decided when it appears.
constexpr UINT kQuestion = MB_OKCANCEL | MB_ICONINFORMATION;
constexpr UINT kNotice = MB_OK | MB_ICONINFORMATION;

// One run of a rule: values and strings are in place beforehand, edits and stringEdits are the
// user's change, and the rest is what must come out. The fields are filled by position, so a new
// one belongs at the end with a default, as with paperAnswer and capabilities; elsewhere it would
// shift the values of the cases.
struct RuleCase {
    const char* name;
    Values values;
    Strings strings;
    Values edits; ///< with no edits the evaluation is forced
    Strings stringEdits;
    // Used up in order, one for each box shown.
    std::vector<INT> answers;
    // Settings not listed here are not checked, so a side effect on another key goes unnoticed
    // unless the case names it.
    Values expect;
    Strings expectStrings;
    // 0 leaves the option available, 1 disables it and 2 hides it.
    std::int16_t state;
    std::int16_t message; ///< kAbsent: the rule has no message value
    // The complete list in order: an empty one asserts that no box was shown at all.
    std::vector<Asked> questions;
    std::int32_t paperAnswer = 2;
    Values capabilities = {};
};

using RuleFactory = std::function<GConstraintRule*(GSettingsSession&)>;

// Runs each case on a rig of its own, with the one rule that make() builds, so neither settings
// nor records of a change pass from case to case. The rule works alone here; its interplay with
// the others is tested at the end of the file.
void runCases(const std::vector<RuleCase>& cases, const RuleFactory& make, std::uint32_t stateKey,
              std::uint32_t messageKey)
{
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the boxes and unused answers of the case before, which would otherwise be counted
        // in asked() or answer the wrong question.
        winshim::ui::reset();
        Rig rig(rulePrinter(), c.paperAnswer, c.capabilities);
        rig.setup(c.values, c.strings);
        rig.session().addRule(make(rig.session()));
        // Queued before the edit because the boxes come up inside evaluateRules, which does not
        // return until they are answered.
        for (const INT answer : c.answers)
            winshim::ui::answerNextMessageBox(answer);
        // Without edits there is no change for a rule to react to, so the evaluation is forced.
        // With edits it is not, and the case also shows that the rule reacts to the keys that
        // changed.
        const bool force = c.edits.empty() && c.stringEdits.empty();
        rig.edit(c.edits, c.stringEdits, force);
        for (const auto& [key, value] : c.expect)
            EXPECT_EQ(rig.value(key), value) << "setting " << key;
        for (const auto& [key, text] : c.expectStrings)
            EXPECT_EQ(rig.text(key), text) << "setting " << key;
        EXPECT_EQ(rig.ui(stateKey), c.state);
        if (c.message != kAbsent) {
            EXPECT_EQ(rig.ui(messageKey), c.message);
        }
        EXPECT_EQ(asked(), c.questions);
        // A rule's own writes count as changes for the next pass, so two settings that kept
        // correcting each other would run on and on. Staying below 10 shows that the rule came to
        // rest.
        EXPECT_LT(rig.session().lastPassCount(), 10);
    }
}

// Returns a maker and not a rule, because a rule is bound to one session and runCases opens a new
// session for each case.
template <typename Rule> RuleFactory factory()
{
    return [](GSettingsSession& session) { return new Rule(session); };
}

class PaperRulesTest : public ::testing::Test {
protected:
    void SetUp() override { winshim::ui::reset(); }
    void TearDown() override { winshim::ui::reset(); }

    // Held for the whole test: asked() loads the message strings from these resources to recognise
    // the boxes.
    uitest::ResourceUse resources_;
};

// ---- Paper geometry ------------------------------------------------------------------------

TEST_F(PaperRulesTest, GeometryDividesByTheResolutionTheMediumWasFoundAt)
{
    struct Case {
        const char* name;
        std::int16_t x, y, paper;
        bool found;
        double width, height;
    };
    // At 1200 by 600 the medium is found at 600, so its width has to be divided by 600 as well;
    // dividing by 1200 would turn 8.5 inches into 4.25. In the four cases that find nothing, width
    // and height must be 0, so a caller that goes on to compare sizes has no stale number to use.
    const Case cases[] = {
        {"letter at 600", 600, 600, 1, true, 8.5, 11.0},
        {"letter at 1200 by 600: looked up at 600, read at 600", 1200, 600, 1, true, 8.5, 11.0},
        {"letter at 600 by 1200", 600, 1200, 1, true, 8.5, 11.0},
        {"no medium for the id", 600, 600, kUnknownPaper, false, 0, 0},
        {"0 dpi", 0, 600, 1, false, 0, 0},
        {"negative dpi", -600, 600, 1, false, 0, 0},
        {"a resolution without media", 300, 300, 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.setup({{323, c.x}, {324, c.y}}, {});
        const paperRules::PaperGeometry g = paperRules::paperGeometry(rig.session(), c.paper);
        EXPECT_EQ(g.found, c.found);
        EXPECT_DOUBLE_EQ(g.width, c.width);
        EXPECT_DOUBLE_EQ(g.height, c.height);
    }
    // Custom sizes named after a standard size count as it.
    Rig rig;
    // 16386 is the saved size named "8K" and comes back as 44, so rules that list 44 accept it as
    // well. The other two ids come back as they are.
    EXPECT_EQ(paperRules::normalisedPaperId(rig.session(), kEightK), 44);
    EXPECT_EQ(paperRules::normalisedPaperId(rig.session(), 16385), 16385);
    EXPECT_EQ(paperRules::normalisedPaperId(rig.session(), 5), 5);
}

// ---- Two-sided printing ----------------------------------------------------------------------

TEST_F(PaperRulesTest, Duplex)
{
    // Turned on before the edit, so the rule sees the paper or the media as the user's change and
    // two-sided printing as the older setting.
    const Values duplexOn = {{253, 1}};
    // Paper 9 shows the pattern. With two-sided on, question 5102 comes; OK sets 253 to 0, and the
    // option ends disabled with 5111. Cancel depends on what changed: in a forced run nothing did,
    // so 253 stays 1 beside the disabled option, but after the edit from paper 1 to 9 the paper
    // returns to 1 and the state to 0. With switch 270 on, paper 272 is judged in place of 260.
    // Paper 6 and the 8K size pass with host answer 0, so by their number; 5.0 by 7.5 inches still
    // passes, 4.9 by 8 does not.
    runCases(
        {
            RuleCase{"no duplex unit: hidden, nothing asked although on", {{308, 0}, {253, 1}, {260, 9}}, {}, {}, {}, {},
             {{253, 1}}, {}, 2, 0, {}},
            RuleCase{"absent duplex unit reads 0", {{308, 0}}, {}, {}, {}, {}, {}, {}, 2, 0, {}},
            RuleCase{"forced, paper 9, on: OK turns it off, then disabled", {{253, 1}, {260, 9}}, {}, {}, {}, {IDOK},
             {{253, 0}}, {}, 1, 5111, {{5102, kQuestion}}},
            RuleCase{"forced, paper 9, on: Cancel keeps it, still disabled", {{253, 1}, {260, 9}}, {}, {}, {}, {IDCANCEL},
             {{253, 1}}, {}, 1, 5111, {{5102, kQuestion}}},
            RuleCase{"user picks paper 9 with two-sided on: Cancel takes the paper back", {{253, 1}}, {}, {{260, 9}}, {},
             {IDCANCEL}, {{253, 1}, {260, 1}}, {}, 0, 0, {{5102, kQuestion}}},
            RuleCase{"output-paper switch: the output size is judged", {{253, 1}, {270, 1}, {272, 9}}, {}, {}, {}, {IDOK},
             {{253, 0}}, {}, 1, 5111, {{5102, kQuestion}}},
            RuleCase{"paper 6 without a size test", {{253, 1}, {260, 6}}, {}, {}, {}, {}, {{253, 1}}, {}, 0, 0, {},
             0},
            RuleCase{"custom size named 8K counts as 44", duplexOn, {}, {{260, kEightK}}, {}, {}, {{253, 1}}, {}, 0, 0, {},
             0},
            RuleCase{"4.9 by 8 inches", {{260, kNarrowPaper}}, {}, {}, {}, {}, {}, {}, 1, 5111, {}},
            RuleCase{"a saved 8 by 10 inch size", {{260, kEightByTen}}, {}, {}, {}, {}, {}, {}, 0, 0, {}},
            RuleCase{"5.0 by 7.5 inches", {{260, kExactPaper}}, {}, {}, {}, {}, {}, {}, 0, 0, {}},
            RuleCase{"legal when the host offers it", {{260, kLegalLike}}, {}, {}, {}, {}, {}, {}, 0, 0, {}},
            RuleCase{"legal when the host does not", {{260, kLegalLike}}, {}, {}, {}, {}, {}, {}, 1, 5111, {}, 1},
            RuleCase{"labels with two-sided off: no question, disabled", {}, {{261, "Labels"}}, {}, {}, {}, {{253, 0}}, {},
             1, 5112, {}},
            RuleCase{"transparency chosen with two-sided on: OK turns it off", duplexOn, {}, {}, {{261, "Transparency"}},
             {IDOK}, {{253, 0}}, {}, 1, 5112, {{5101, kQuestion}}},
            RuleCase{"capability 611 and 579 equal to 0", {{579, 0}}, {}, {}, {}, {}, {}, {}, 1, 5154, {}, 2, {{611, 1}}},
            RuleCase{"capability 611 and 579 set", {}, {}, {}, {}, {}, {}, {}, 0, 0, {}, 2, {{611, 1}}},
        },
        factory<GDuplexRule>(), SettingKey::duplexRuleState, SettingKey::duplexRuleMessage);
}

TEST_F(PaperRulesTest, DuplexSizeTestOnTheMendedGeometry)
{
    // Letter-sized media at 1200 by 600 dpi are turnable; no medium, or no
    // resolution, is not (and reads nothing).
    struct Case {
        const char* name;
        Values values;
        std::int16_t message;
    };
    // Two-sided printing is off in these cases, so no question can come up and the message alone
    // shows the verdict. A failed lookup counts as a refusal with 5111, not as a size that fits.
    const Case cases[] = {
        {"letter-sized, 1200 by 600", {{260, kLetterLike}, {323, 1200}, {324, 600}}, 0},
        {"letter-sized, 600 by 600", {{260, kLetterLike}}, 0},
        {"no medium for the id", {{260, kUnknownPaper}}, 5111},
        {"0 dpi", {{260, kLetterLike}, {323, 0}}, 5111},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.setup(c.values, {});
        rig.session().addRule(new GDuplexRule(rig.session()));
        rig.edit({}, {}, true);
        EXPECT_EQ(rig.ui(SettingKey::duplexRuleMessage), c.message);
        EXPECT_EQ(rig.ui(SettingKey::duplexRuleState), c.message != 0 ? 1 : 0);
    }
}

TEST_F(PaperRulesTest, DuplexKeepsTheSizeMessageOnPassesThatSkipTheTest)
{
    // Picking paper 9 disables two-sided printing in the first pass; the
    // state and message written then are the next pass's changes, which
    // skip the size test.
    Rig rig;
    rig.session().addRule(new GDuplexRule(rig.session()));
    // Not forced, so the paper is the one change the first pass sees. That pass writes state 1 and
    // message 5111, and a second has to follow because of those writes; it must leave 5111
    // standing although it does not measure the paper.
    rig.edit({{260, 9}}, {}, false);
    EXPECT_GE(rig.session().lastPassCount(), 2);
    EXPECT_EQ(rig.ui(SettingKey::duplexRuleState), 1);
    EXPECT_EQ(rig.ui(SettingKey::duplexRuleMessage), 5111);
    GConflictIndicatorBinding indicator(rig.session(), SettingKey::duplexRuleState,
                                        SettingKey::duplexRuleMessage);
    // The indicator's own state runs the other way round: a disabled option with a message gives
    // 0, which shows the indicator.
    EXPECT_EQ(indicator.state(), 0);
    EXPECT_EQ(indicator.message(), 5111);
}

// ---- Paper source ---------------------------------------------------------------------------

TEST_F(PaperRulesTest, PaperSource)
{
    // What the user changed decides who gives way. Picking paper 17 for source 1 brings a
    // question: OK keeps the paper and moves the source to 6, Cancel returns to paper 1. Picking a
    // source that cannot take the paper or the media brings a notice, and the source goes back.
    // State 1 marks the moves to source 6; the move from the unavailable source 17 to the
    // automatic 19 leaves 0. The rule has no message value, hence kAbsent and message key 0.
    runCases(
        {
            RuleCase{"source 1 with paper 17: OK keeps it for the moment, then source 6", {{260, 17}}, {}, {}, {}, {IDOK},
             {{258, 6}, {260, 17}}, {}, 1, kAbsent, {{5104, kQuestion}}},
            RuleCase{"source 1, user picks paper 17, Cancel: paper back", {}, {}, {{260, 17}}, {}, {IDCANCEL},
             {{258, 1}, {260, 1}}, {}, 0, kAbsent, {{5104, kQuestion}}},
            RuleCase{"user picks source 5 with paper 1: notice, choice reverted", {}, {}, {{258, 5}}, {}, {},
             {{258, 1}, {260, 1}}, {}, 0, kAbsent, {{5106, kNotice}}},
            RuleCase{"user picks tray 2 (source 3) with transparencies: notice, choice reverted", {{258, 18}},
             {{261, "Transparency"}}, {{258, 3}}, {}, {}, {{258, 18}}, {}, 0, kAbsent, {{5105, kNotice}}},
            RuleCase{"transparencies chosen for tray 1: OK keeps them, source 6", {}, {}, {}, {{261, "Transparency"}},
             {IDOK}, {{258, 6}}, {{261, "Transparency"}}, 1, kAbsent, {{5103, kQuestion}}},
            RuleCase{"transparencies chosen for tray 1: Cancel takes them back", {}, {}, {}, {{261, "Transparency"}},
             {IDCANCEL}, {{258, 1}}, {{261, ""}}, 0, kAbsent, {{5103, kQuestion}}},
            RuleCase{"transparencies on the manual source 18", {{258, 18}}, {}, {}, {{261, "Transparency"}}, {}, {{258, 18}},
             {}, 0, kAbsent, {}},
            RuleCase{"a tray no installed device offers: automatic", {{258, 17}}, {}, {}, {}, {}, {{258, 19}}, {}, 0, kAbsent,
             {}},
            RuleCase{"tray 3 takes legal", {{258, 3}, {260, kLegalLike}}, {}, {}, {}, {}, {{258, 3}}, {}, 0, kAbsent, {}},
            RuleCase{"tray 3 refuses 4.9 by 8 inches", {{258, 3}, {260, kNarrowPaper}}, {}, {}, {}, {IDOK}, {{258, 6}}, {},
             1, kAbsent, {{5104, kQuestion}}},
        },
        factory<GPaperSourceRule>(), SettingKey::paperSourceRuleState, 0);
}

TEST_F(PaperRulesTest, PaperSourceTable)
{
    struct Case {
        std::int16_t source;
        const char* accessory;
        std::int16_t paper;
        bool refused;
    };
    // The input accessory in 315 can change what a source number accepts: source 13 takes paper 22
    // with the R6103 or with none, but not with the R6102, which takes 39. Source 2 takes 39
    // without an accessory and refuses it with the 6-bin unit. Source 3 goes by size: the 8 by 11
    // inch paper passes and the 4.9 by 8 inch one does not.
    const Case cases[] = {
        {1, "", 1, false},         {1, "", 39, false},        {1, "", 17, true},         {1, "", 5, true},
        {3, "", 17, false},        {3, "", kLegalLike, false},         {3, "", kNarrowPaper, true}, {3, "", kEightK, false},
        {5, "", 13, false},        {5, "", 1, true},          {6, "", 9, false},         {18, "", 9, false},
        {19, "", 9, false},        {13, "R6103", 22, false},  {13, "R6102", 22, true},   {13, "R6102", 39, false},
        {13, "", 22, false},       {20, "R6102", 17, false},  {20, "R6102", 9, true},    {20, "R6103", 9, false},
        {2, "KELDRAN 6-BIN", 39, true}, {2, "KELDRAN 4-BIN", 22, false}, {13, "KELDRAN 4-BIN", 39, true},
        {2, "", 39, false},        {0, "KELDRAN 6-BIN", 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " " + c.accessory + " " + std::to_string(c.paper));
        Rig rig;
        rig.putString(315, c.accessory);
        EXPECT_EQ(GPaperSourceRule::refusesPaper(rig.session(), c.source, c.paper), c.refused);
    }
}

TEST_F(PaperRulesTest, PaperSourceJudgesTheCurrentSourceWhenTheMediaTestWasSkipped)
{
    // Labels with the automatic source, and a paper change: the media
    // question is not due, and the automatic source takes labels.
    Rig rig;
    // Both are put in place before the change opens, so the labels are an old setting and the
    // paper is the one edit the rule sees.
    rig.setup({{258, 19}}, {{261, "Labels"}});
    rig.session().addRule(new GPaperSourceRule(rig.session()));
    rig.edit({{260, 23}}, {}, false);
    EXPECT_EQ(rig.value(258), 19);
    EXPECT_EQ(rig.ui(SettingKey::paperSourceRuleState), 0);
    EXPECT_TRUE(asked().empty());
}

// ---- Output bin and media -------------------------------------------------------------------

TEST_F(PaperRulesTest, OutputBinMedia)
{
    // A conflict sends the output to bin 1, with 5143 for media, 5142 for size and 5154 for the
    // capability. A question comes when a bin would have to change: labels already on bin 1 get
    // 5143 without one, and without an accessory bin 3 is set back silently. Stapling goes off
    // together with the bin, as for the TRV-60 with paper 17. In a booklet paper 280 is judged, so
    // the mailbox takes letter on bin 4 when 280 is legal-sized, although it refuses plain letter
    // there.
    runCases(
        {
            RuleCase{"R6217, bin 3, card stock: OK, bin 1, 5143", {{248, 3}}, {{316, "R6217"}, {261, "Card Stock"}}, {}, {},
             {IDOK}, {{248, 1}}, {}, 1, 5143, {{5141, kQuestion}}},
            RuleCase{"R6218, paper 17, bin 5: allowed", {{248, 5}, {260, 17}}, {{316, "R6218"}}, {}, {}, {}, {{248, 5}}, {},
             0, 0, {}},
            RuleCase{"TRV-60, paper 17, bin 5: bin 1, stapling off, 5142", {{248, 5}, {260, 17}, {278, 1}},
             {{316, "TRV-60"}}, {}, {}, {IDOK}, {{248, 1}, {278, 0}}, {}, 1, 5142, {{5140, kQuestion}}},
            RuleCase{"R6217, legal at 180 degrees: the height is the cross dimension", {{248, 5}, {260, kLegalLike}, {265, 180}},
             {{316, "R6217"}}, {}, {}, {IDOK}, {{248, 1}}, {}, 1, 5142, {{5140, kQuestion}}},
            RuleCase{"R6217, legal at 0 degrees fits", {{248, 5}, {260, kLegalLike}}, {{316, "R6217"}}, {}, {}, {}, {{248, 5}}, {},
             0, 0, {}},
            RuleCase{"labels on bin 1 with R6219: no question, still 5143", {}, {{316, "R6219"}, {261, "Labels"}}, {}, {}, {},
             {{248, 1}}, {}, 1, 5143, {}},
            RuleCase{"no accessory, bin 3: bin 1 without a message", {{248, 3}}, {}, {}, {}, {}, {{248, 1}}, {}, 0, 0, {}},
            RuleCase{"large-capacity unit, bin 4", {{248, 4}}, {{316, "GRANDBIN OUTPUT UNIT"}}, {}, {}, {}, {{248, 1}}, {},
             0, 0, {}},
            RuleCase{"hold mode without 520: cleared", {{287, 1}, {520, 0}}, {}, {}, {}, {}, {{287, 0}}, {}, 0, 0, {}},
            RuleCase{"hold mode with 520: kept", {{287, 1}}, {}, {}, {}, {}, {{287, 1}}, {}, 0, 0, {}},
            RuleCase{"R6213 bin 1 with paper 17: judged against bin 4", {{260, 17}, {278, 1}}, {{316, "R6213"}}, {}, {}, {},
             {{248, 1}, {278, 0}}, {}, 1, 5142, {}},
            RuleCase{"mailbox, letter, bin 4: 5140, OK, 5142", {{248, 4}}, {{316, "TRV-60"}}, {}, {}, {IDOK}, {{248, 1}},
             {}, 1, 5142, {{5140, kQuestion}}},
            RuleCase{"mailbox, letter booklet on legal booklet paper: allowed", {{248, 4}, {279, 1}, {280, kLegalLike}},
             {{316, "TRV-60"}}, {}, {}, {}, {{248, 4}}, {}, 0, 0, {}},
            RuleCase{"capability 611, 579 not 1, bin 2: OK gives bin 1 and 5154", {{248, 2}, {579, 0}}, {}, {}, {}, {IDOK},
             {{248, 1}}, {}, 1, 5154, {{5154, kQuestion}}, 2, {{611, 1}}},
            RuleCase{"capability 611, Cancel: no message", {{248, 2}, {579, 0}}, {}, {}, {}, {IDCANCEL}, {{248, 2}}, {}, 0,
             0, {{5154, kQuestion}}, 2, {{611, 1}}},
        },
        factory<GOutputBinMediaRule>(), SettingKey::binMediaRuleState, SettingKey::binMediaRuleMessage);
}

TEST_F(PaperRulesTest, OutputBinWindows)
{
    using W = GOutputBinMediaRule::Window;
    struct Case {
        std::int16_t paper;
        std::int32_t orientation;
        W window;
        bool fits;
    };
    // The windows differ in how they treat a turned page. The 8.5 by 14 inch paper fits A at 0 and
    // 180 degrees but not at 90; B takes it at 0 and refuses it at 180. A paper without a medium
    // does not fit, since there is no size to hold against the limits.
    const Case cases[] = {
        {kLegalLike, 0, W::A, true},   {kLegalLike, 180, W::A, true},  {kLegalLike, 90, W::A, false},
        {kLegalLike, 0, W::B, true},   {kLegalLike, 180, W::B, false}, {kLegalLike, 0, W::C, true},   {1, 0, W::C, true},   {kExactPaper, 0, W::A, false},
        {kNarrowPaper, 0, W::B, false}, {kLongPaper, 0, W::C, true}, {kUnknownPaper, 0, W::A, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.paper) + " at " + std::to_string(c.orientation));
        Rig rig;
        EXPECT_EQ(GOutputBinMediaRule::fitsWindow(rig.session(), c.paper, c.orientation, c.window), c.fits);
    }
}

TEST_F(PaperRulesTest, ADeclinedQuestionIsNotAskedAgainInThatEvaluation)
{
    // The bin question is not tied to a change: after Cancel the size
    // conflict makes a second pass, in which the same question came again.
    Rig rig(rulePrinter(), 2, {{611, 1}});
    // Two conflicts at once: bin 2 with 579 at 0 raises question 5154, and paper 17 is a size
    // conflict for the TRV-60. Cancel keeps bin 2, and the size message 5142 is what remains.
    rig.setup({{248, 2}, {579, 0}, {260, 17}}, {{316, "TRV-60"}});
    rig.session().addRule(new GOutputBinMediaRule(rig.session()));
    winshim::ui::answerNextMessageBox(IDCANCEL);
    rig.edit({}, {}, true);
    EXPECT_EQ(asked(), (std::vector<Asked>{{5154, kQuestion}}));
    EXPECT_EQ(rig.value(248), 2);
    EXPECT_EQ(rig.ui(SettingKey::binMediaRuleMessage), 5142);
    // The next evaluation asks again.
    winshim::ui::answerNextMessageBox(IDCANCEL);
    // The refusal holds for one evaluation. The box list is not cleared in between, so the second
    // evaluation's question brings the count from 1 to 2.
    rig.edit({}, {}, true);
    EXPECT_EQ(asked().size(), 2u);
}

// ---- Finishing --------------------------------------------------------------------------------

TEST_F(PaperRulesTest, Finishing)
{
    const Strings stapler = {{316, "R6218"}};
    // Stapling and bin follow the newer choice. On the R6218, turning 278 on with bin 1 moves the
    // output to bin 3; on the TRV-60, picking bin 2 turns stapling off, and picking bin 3 turns it
    // on and moves to bin 4. Without a stapling accessory 289 is set to 7 while 311 is still 1,
    // and 311 is cleared in the same run, so a later run leaves 289 alone. Setting 240 holds the
    // command while the TRV-60 staples and is emptied in the other cases that check it, also when
    // the paper turns stapling off.
    runCases(
        {
            RuleCase{"R6218, stapling turned on with bin 1: bin 3, note 5303", {}, stapler, {{278, 1}}, {}, {},
             {{248, 3}, {278, 1}, {289, 1}, {311, 1}}, {}, 0, 5303, {}},
            RuleCase{"TRV-60, bin changed to 2 while stapling: stapling off", {{278, 1}, {248, 4}, {260, 21}}, {{316, "TRV-60"}},
             {{248, 2}}, {}, {}, {{278, 0}, {248, 2}}, {{240, ""}}, 0, 0, {}},
            RuleCase{"TRV-60, bin 3 chosen: stapling on, bin 4", {{260, 21}}, {{316, "TRV-60"}}, {{248, 3}}, {}, {},
             {{278, 1}, {248, 4}}, {{240, kPjl}}, 0, 0, {}},
            RuleCase{"no stapling accessory: hidden and off, 289 := 7 once, bin 3 -> 1",
             {{311, 1}, {289, 3}, {278, 1}, {248, 3}}, {}, {}, {}, {}, {{311, 0}, {289, 7}, {278, 0}, {248, 1}}, {},
             2, 0, {}},
            RuleCase{"no stapling accessory, 311 clear: 289 untouched", {{289, 3}}, {}, {}, {}, {}, {{289, 3}}, {}, 2, 0, {}},
            RuleCase{"R6217, paper 6, stapling: OK turns it off, 5118", {{260, 6}, {278, 1}, {248, 3}}, {{316, "R6217"}}, {},
             {}, {IDOK}, {{278, 0}, {248, 1}}, {}, 1, 5118, {{5118, kQuestion}}},
            RuleCase{"R6217, paper 6, stapling off: 5118 without a question", {{260, 6}}, {{316, "R6217"}}, {}, {}, {},
             {{278, 0}}, {}, 1, 5118, {}},
            RuleCase{"R6218 stapling, nothing restricted: note 5303", {{278, 1}, {248, 3}, {289, 1}}, stapler, {}, {}, {}, {},
             {}, 0, 5303, {}},
            RuleCase{"R6217 stapling: note 5302", {{278, 1}, {248, 3}}, {{316, "R6217"}}, {}, {}, {}, {{289, 7}}, {}, 0,
             5302, {}},
            RuleCase{"TRV-60 stapling: 240 holds the command", {{278, 1}, {248, 4}, {260, 21}}, {{316, "TRV-60"}}, {}, {}, {}, {},
             {{240, kPjl}}, 0, 0, {}},
            RuleCase{"TRV-60 not stapling: 240 empty", {{248, 4}, {260, 21}}, {{316, "TRV-60"}, {240, kPjl}}, {}, {}, {}, {},
             {{240, ""}}, 0, 0, {}},
            RuleCase{"TRV-60 stapling refused by the paper: 240 empty", {{278, 1}, {248, 4}, {260, 17}},
             {{316, "TRV-60"}, {240, kPjl}}, {}, {}, {IDOK}, {{278, 0}}, {{240, ""}}, 1, 5118, {{5118, kQuestion}}},
            RuleCase{"another accessory: 240 empty", {}, {{316, "R6217"}, {240, kPjl}}, {}, {}, {}, {}, {{240, ""}}, 0, 0,
             {}},
            RuleCase{"no accessory: 240 empty", {}, {{240, kPjl}}, {}, {}, {}, {}, {{240, ""}}, 2, 0, {}},
            RuleCase{"labels on the other pages: 5138, OK, off, 5145", {{278, 1}, {248, 3}, {289, 1}},
             {{316, "R6218"}, {262, "Labels"}}, {}, {}, {IDOK}, {{278, 0}}, {}, 1, 5145, {{5138, kQuestion}}},
            RuleCase{"booklet with R6218", {{279, 1}}, stapler, {}, {}, {}, {}, {}, 1, 5115, {}},
            RuleCase{"booklet with TRV-60 is no conflict", {{279, 1}}, {{316, "TRV-60"}}, {}, {}, {}, {}, {}, 0, 0, {}},
            RuleCase{"two-sided long-edge option on legal: 5152", {{278, 1}, {248, 3}, {253, 2}, {260, kLegalLike}, {289, 1}},
             stapler, {{289, 3}}, {}, {IDOK}, {{289, 3}, {278, 1}}, {}, 0, 5303, {{5152, kQuestion}}},
        },
        factory<GFinishingRule>(), SettingKey::finishingRuleState, SettingKey::finishingRuleMessage);
}

TEST_F(PaperRulesTest, StapleOption)
{
    struct Case {
        const char* name;
        Values values;
        std::int16_t pagesPerSheet;
        std::int16_t option;    // 289 after
        std::int16_t state;     // 0x4000007F
        std::int16_t message;   // 0x40000080
    };
    // Pages per sheet can turn the sheet before the option is judged. Letter at 0 takes option 2,
    // but two pages per sheet make that 90, where letter refuses it, and 289 falls back to 1. Six
    // pages turn paper 21 from 90 to 0, with the same result. Paper 17 refuses as well, yet option
    // 3 stays as it is, and just state and message show the conflict.
    const Case cases[] = {
        {"option 2, orientation 0, paper 21: refused, option 1", {{289, 2}, {260, 21}}, 1, 1, 1, 5118},
        {"option 2, orientation 0, letter", {{289, 2}}, 1, 2, 0, 0},
        {"orientation 90, paper 21", {{289, 2}, {265, 90}, {260, 21}}, 1, 2, 0, 0},
        {"orientation 90, letter", {{289, 2}, {265, 90}}, 1, 1, 1, 5118},
        {"two pages per sheet turn letter at 0 into 90", {{289, 2}}, 2, 1, 1, 5118},
        {"six pages per sheet turn paper 21 at 90 into 0", {{289, 2}, {265, 90}, {260, 21}}, 6, 1, 1, 5118},
        {"paper 17 is always refused", {{289, 3}, {265, 90}, {260, 17}}, 1, 3, 1, 5118},
        {"the output paper decides with the switch on", {{289, 2}, {270, 1}, {272, 21}}, 1, 1, 1, 5118},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.setup({{278, 1}, {248, 3}}, {{316, "R6218"}});
        rig.setup(c.values, {});
        // enterGroup moves this accessor into group 329, so the replacement of 266 has to go
        // through the same object; a fresh accessor would start outside the group.
        GSettingsAccessor layout = rig.session().settingsAccessor();
        ASSERT_TRUE(layout.enterGroup(329));
        const GValueAttribute pages(c.pagesPerSheet, 266);
        layout.replaceAttribute(266, &pages);
        // Asked before the rule runs, because the rule may change 289 from 2 to 1 and the answer
        // would then be about another option.
        EXPECT_EQ(GFinishingRule::stapleOptionAllowed(rig.session()), c.state == 0);
        rig.session().addRule(new GFinishingRule(rig.session()));
        rig.edit({}, {}, true);
        EXPECT_EQ(rig.value(289), c.option);
        EXPECT_EQ(rig.ui(SettingKey::finishingOptionState), c.state);
        EXPECT_EQ(rig.ui(SettingKey::finishingOptionMessage), c.message);
        // Item 1014 of the staple options shows the refusal.
        GConflictIndicatorBinding item1014(rig.session(), SettingKey::finishingOptionState,
                                           SettingKey::finishingOptionMessage);
        // A refused option, state 1, gives indicator state 0, which is shown; an allowed one gives
        // 2, which is hidden.
        EXPECT_EQ(item1014.state(), c.state == 1 ? 0 : 2);
    }
}

// ---- Binding finisher ------------------------------------------------------------------------

TEST_F(PaperRulesTest, Binder)
{
    const Strings binder = {{316, "R6219"}};
    // Setting 612 follows the bin on the R6219: bin 3 sets it to 1, bin 2 to 0 and bin 4 to 3,
    // while turning binding on with bin 1 moves the output to bin 3. The two-sided question 5407
    // depends on the paper's length: at 11.7 inches value 2 raises it, on letter value 1 does and
    // 2 does not. Cancel puts 253 back to 0. With another accessory binding goes off and bin 3
    // becomes bin 1, except on the R6218, which uses bin 3 for stapling.
    runCases(
        {
            RuleCase{"no duplex unit: notice, binding off, 5405", {{308, 0}, {612, 1}, {248, 3}}, binder, {}, {}, {},
             {{612, 0}, {613, 1}}, {}, 1, 5405, {{5405, kNotice}}},
            RuleCase{"no duplex unit, binding off: 5405 without a notice", {{308, 0}}, binder, {}, {}, {}, {{612, 0}}, {}, 1,
             5405, {}},
            RuleCase{"binding on with bin 1: bin 3, note 5304", {{612, 1}}, binder, {}, {}, {}, {{248, 3}, {612, 1}}, {}, 0,
             5304, {}},
            RuleCase{"bin 3 chosen: binding on", {}, binder, {{248, 3}}, {}, {}, {{612, 1}}, {}, 0, 5304, {}},
            RuleCase{"bin 2 chosen while binding: binding off", {{612, 1}, {248, 3}}, binder, {{248, 2}}, {}, {},
             {{612, 0}, {248, 2}}, {}, 0, 0, {}},
            RuleCase{"bin 4: binding value 3", {{248, 4}}, binder, {}, {}, {}, {{612, 3}}, {}, 0, 0, {}},
            RuleCase{"prepunched other pages: 5403, OK, off, 5145", {{612, 1}, {248, 3}}, {{316, "R6219"}, {262, "Prepunched"}},
             {}, {}, {IDOK}, {{612, 0}}, {}, 1, 5145, {{5403, kQuestion}}},
            RuleCase{"paper 9: 5402, OK, off, 5116", {{612, 1}, {248, 3}, {260, 9}}, binder, {}, {}, {IDOK}, {{612, 0}}, {}, 1,
             5116, {{5402, kQuestion}}},
            RuleCase{"booklet: 5115", {{279, 1}}, binder, {}, {}, {}, {}, {}, 1, 5115, {}},
            RuleCase{"11.7 in long at 600 dpi, long-edge two-sided chosen: 5407", {{612, 1}, {248, 3}, {260, kLongPaper}},
             binder, {{253, 2}}, {}, {IDOK}, {{253, 2}}, {}, 0, 5304, {{5407, kQuestion}}},
            RuleCase{"letter, short-edge two-sided chosen: 5407", {{612, 1}, {248, 3}}, binder, {{253, 1}}, {}, {IDCANCEL},
             {{253, 0}}, {}, 0, 5304, {{5407, kQuestion}}},
            RuleCase{"no medium for the paper, two-sided chosen: no long-paper question",
                     {{612, 1}, {248, 3}, {260, kUnknownPaper}}, binder, {{253, 1}}, {}, {IDOK}, {{253, 1}, {612, 0}},
                     {}, 1, 5116, {{5402, kQuestion}}},
            RuleCase{"letter, long-edge two-sided chosen: no question", {{612, 1}, {248, 3}}, binder, {{253, 2}}, {}, {},
             {{253, 2}}, {}, 0, 5304, {}},
            RuleCase{"another accessory: hidden, off, 613 cleared", {{613, 1}, {612, 1}, {248, 3}}, {{316, "R6213"}}, {}, {},
             {}, {{613, 0}, {612, 0}, {248, 1}}, {}, 2, 0, {}},
            RuleCase{"the stapler keeps its bin 3", {{613, 1}, {612, 1}, {248, 3}}, {{316, "R6218"}}, {}, {}, {},
                     {{613, 0}, {612, 0}, {248, 3}}, {}, 2, 0, {}},
        },
        factory<GBinderRule>(), SettingKey::binderRuleState, SettingKey::binderRuleMessage);
}

TEST_F(PaperRulesTest, BinderSizes)
{
    struct Case {
        std::int16_t paper;
        std::int32_t answer;
        bool refused;
    };
    // The accepted cases with answer 0 pass by number, among them the 8K size by way of 44. The
    // legal-sized paper depends on the host: answer 2 accepts it and 1 refuses it. Papers 41 and
    // 9, the 5 by 7.5 inch one and the one without a medium are refused even with answer 2.
    const Case cases[] = {
        {16430, 0, false}, {16425, 0, false}, {16454, 0, false}, {41, 2, true},  {9, 2, true},
        {44, 0, false},    {kLegalLike, 2, false}, {kLegalLike, 1, true},      {kExactPaper, 2, true}, {kLongPaper, 2, false},
        {kUnknownPaper, 2, true}, {kEightK, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paper);
        Rig rig(rulePrinter(), c.answer);
        EXPECT_EQ(GBinderRule::binderRefuses(rig.session(), c.paper), c.refused);
    }
}

TEST_F(PaperRulesTest, BinderAsksNoLongPaperQuestionWithoutASquareResolution)
{
    // Without a square first resolution there is no threshold to judge by.
    Rig rig;
    // removeByKey takes the attribute out of the capabilities and hands it to the caller, who has
    // to delete it.
    delete rig.host().capabilities()->removeByKey(SettingKey::resolutionList);
    // An assertion, because the rest proves nothing if a square resolution is still found.
    ASSERT_EQ(rig.session().deviceResolution(), GSettingsSession::noSquareResolution);
    rig.setup({{612, 1}, {248, 3}}, {{316, "R6219"}});
    rig.session().addRule(new GBinderRule(rig.session()));
    // The same edit on letter paper raises 5407 in the Binder cases. Here no box may come up, and
    // the choice has to stay.
    rig.edit({{253, 1}}, {}, false);
    EXPECT_TRUE(asked().empty());
    EXPECT_EQ(rig.value(253), 1);
}

TEST_F(PaperRulesTest, BinderSettlesWithBindingOff)
{
    // R6219, a duplex unit, binding off, no message: the note is written
    // once, so a forced evaluation of the whole set settles at once.
    Rig rig;
    rig.setup({}, {{316, "R6219"}});
    // Added first, in the order UI_INITIALIZE uses when all sixteen rules are registered.
    rig.session().addRule(new GPagesPerSheetRule(rig.session()));
    GRuleCatalogue::addRuleSet(rig.session());
    rig.edit({}, {}, true);
    EXPECT_LE(rig.session().lastPassCount(), 3);
    EXPECT_EQ(rig.ui(SettingKey::binderRuleMessage), 0);
    // A second forced run starts from what the first one settled on and must come to rest just as
    // quickly, again without a box.
    rig.edit({}, {}, true);
    EXPECT_LE(rig.session().lastPassCount(), 3);
    EXPECT_TRUE(asked().empty());
}

// ---- Booklet -------------------------------------------------------------------------------

TEST_F(PaperRulesTest, Booklet)
{
    const Values on = {{253, 1}, {279, 1}};
    // A booklet gives way to whatever conflicts with it, without a question, and the message names
    // the reason: 5109 for pages per sheet, 5108 for scaling, 5116 for the paper. In the
    // pages-per-sheet and legal cases 279 goes to 0 and two-sided printing from 1 to 2, so the job
    // stays two-sided. On the TRV-60 setting 288 follows the bin, 1 for bin 4 and 0 for bin 1, but
    // it is left alone when a missing duplex unit hides the option.
    runCases(
        {
            RuleCase{"two-sided turned off: 11902, booklet off", {{279, 1}}, {}, {}, {}, {}, {{279, 0}, {253, 0}}, {}, 1,
             11902, {}},
            RuleCase{"two pages per sheet: booklet off, two-sided 2, 5109", {{253, 1}, {279, 1}, {266, 2}}, {}, {}, {}, {}, {{279, 0}, {253, 2}}, {}, 1,
             5109, {}},
            RuleCase{"paper 6, everything neutral: available", {{253, 1}, {279, 1}, {260, 6}}, {}, {}, {}, {}, {{279, 1}},
             {}, 0, 0, {}},
            RuleCase{"legal: 5116", {{253, 1}, {279, 1}, {260, kLegalLike}}, {}, {}, {}, {}, {{279, 0}, {253, 2}}, {}, 1, 5116, {}},
            RuleCase{"no duplex unit: hidden and off, 288 kept", {{308, 0}, {279, 1}, {288, 1}, {248, 1}}, {{316, "TRV-60"}},
             {}, {}, {}, {{279, 0}, {288, 1}}, {}, 2, 0, {}},
            RuleCase{"duplex unit value 2 hides", {{308, 2}}, {}, {}, {}, {}, {}, {}, 2, 0, {}},
            RuleCase{"mailbox, bin 4: 288 is 1", {{253, 1}, {248, 4}}, {{316, "TRV-60"}}, {}, {}, {}, {{288, 1}}, {}, 0, 0,
             {}},
            RuleCase{"mailbox, bin 1: 288 is 0", {{253, 1}, {288, 1}}, {{316, "TRV-60"}}, {}, {}, {}, {{288, 0}}, {}, 0, 0,
             {}},
            RuleCase{"stapling without the mailbox: 5117", {{253, 1}, {278, 1}}, {{316, "R6218"}}, {}, {}, {}, {}, {}, 1,
             5117, {}},
            RuleCase{"stapling with the mailbox: no conflict", {{253, 1}, {278, 1}}, {{316, "TRV-60"}}, {}, {}, {}, {}, {}, 0,
             0, {}},
            RuleCase{"binding: 5406", {{253, 1}, {612, 1}}, {}, {}, {}, {}, {}, {}, 1, 5406, {}},
            RuleCase{"scaled: 5108", {{253, 1}, {269, 150}}, {}, {}, {}, {}, {}, {}, 1, 5108, {}},
            RuleCase{"output-paper switch: 5135", {{253, 1}, {270, 1}}, {}, {}, {}, {}, {}, {}, 1, 5135, {}},
            RuleCase{"runs without the force flag on an unrelated change", {{253, 1}, {279, 1}, {269, 150}}, {},
             {{SettingKey::copies, 3}}, {}, {}, {{279, 0}}, {}, 1, 5108, {}},
        },
        factory<GBookletRule>(), SettingKey::bookletRuleState, SettingKey::bookletRuleMessage);

    // 11902 keeps the indicator hidden although the option is disabled.
    Rig rig;
    rig.session().addRule(new GBookletRule(rig.session()));
    rig.edit({}, {}, true);
    GConflictIndicatorBinding item3026(rig.session(), SettingKey::bookletRuleState,
                                       SettingKey::bookletRuleMessage);
    // State 1 with a message such as 5111 shows the indicator in the duplex test; 11902 is the
    // exception and gives 2.
    EXPECT_EQ(rig.ui(SettingKey::bookletRuleMessage), 11902);
    EXPECT_EQ(item3026.state(), 2);
}

// ---- Form-to-tray media ---------------------------------------------------------------------

drvtest::PrinterDescription assignedPrinter()
{
    // An entry holds the tray, the form and the media type, in that order. Entries like these are
    // what make GFormToTrayMediaRule active.
    drvtest::PrinterDescription d = rulePrinter();
    // Tray 1 letter with bond (11108), tray 2 A4 with any media type.
    d.formToTray = {{1, 1, 11108}, {2, 23, 11101}};
    return d;
}

TEST_F(PaperRulesTest, FormToTrayMedia)
{
    struct Case {
        const char* name;
        Values values;
        Strings strings;
        Values expect;
        Strings expectStrings;
    };
    // The steps build on each other. An unassigned paper is first replaced by form 1 and the
    // switch 270 is cleared; the media is then judged against the new form, so bond, which form 1
    // has, survives together with the replaced legal paper. The entry for A4 names the any-type,
    // and that does not admit a particular media: bond with A4 is cleared. The other pages' source
    // and media are touched when 264 gives them a source of their own, and otherwise kept.
    const std::vector<Case> cases = {
        {"assignments: automatic source", {{258, 2}}, {}, {{258, 19}}, {}},
        {"other pages' source too when they have their own", {{264, 1}, {263, 2}}, {}, {{263, 19}}, {}},
        {"other pages' source kept without their own", {{263, 2}}, {}, {{263, 2}}, {}},
        {"unassigned paper: the first assigned form, switch off", {{260, kLegalLike}, {270, 1}, {272, kLegalLike}}, {},
         {{260, 1}, {270, 0}}, {}},
        {"bond with letter is assigned", {}, {{261, "Bond"}}, {}, {{261, "Bond"}}},
        {"bond with A4 is not", {{260, 23}}, {{261, "Bond"}}, {}, {{261, ""}}},
        {"any media type is never cleared", {{260, 23}}, {{261, ""}}, {}, {{261, ""}}},
        {"an unknown name is cleared", {}, {{261, "Glossy"}}, {}, {{261, ""}}},
        {"other pages' media with their own source", {{264, 1}, {260, 23}}, {{262, "Labels"}}, {},
         {{262, ""}}},
        {"other pages' media without", {{260, 23}}, {{262, "Labels"}}, {}, {{262, "Labels"}}},
        {"replaced paper: media judged against the new form", {{260, kLegalLike}}, {{261, "Bond"}}, {{260, 1}},
         {{261, "Bond"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(assignedPrinter());
        rig.setup(c.values, c.strings);
        rig.session().addRule(new GFormToTrayMediaRule(rig.session()));
        rig.edit({}, {}, true);
        for (const auto& [key, value] : c.expect)
            EXPECT_EQ(rig.value(key), value) << key;
        for (const auto& [key, text] : c.expectStrings)
            EXPECT_EQ(rig.text(key), text) << key;
        // State 1 in each case: while trays are assigned, the source is not the user's to choose.
        EXPECT_EQ(rig.ui(SettingKey::paperSourceRuleState), 1);
    }

    // Every evaluation, forced or not, keeps the source automatic.
    Rig rig(assignedPrinter());
    rig.session().addRule(new GFormToTrayMediaRule(rig.session()));
    // The number of copies has nothing to do with the source, yet the source moves from 1 to 19.
    // The edit after it picks source 2 by hand and is overwritten in the same way.
    rig.edit({{SettingKey::copies, 2}}, {}, false);
    EXPECT_EQ(rig.value(258), 19);
    EXPECT_EQ(rig.ui(SettingKey::paperSourceRuleState), 1);
    rig.edit({{258, 2}}, {}, false);
    EXPECT_EQ(rig.value(258), 19);
    EXPECT_EQ(rig.ui(SettingKey::paperSourceRuleState), 1);
}

TEST_F(PaperRulesTest, FormToTrayMediaInactiveWithoutAssignments)
{
    Rig rig;
    rig.setup({{258, 2}, {260, kLegalLike}}, {{261, "Glossy"}});
    // The pointer is kept so that the rule can be asked after the evaluation; the rule belongs to
    // the session from addRule on, and the test does not delete it.
    auto* rule = new GFormToTrayMediaRule(rig.session());
    rig.session().addRule(rule);
    rig.edit({}, {}, true);
    EXPECT_FALSE(rule->isActive());
    EXPECT_EQ(rig.value(258), 2);
    EXPECT_EQ(rig.value(260), kLegalLike);
    EXPECT_EQ(rig.text(261), "Glossy");
    // An inactive rule writes no state at all, not even 0, so it cannot overwrite what
    // GPaperSourceRule puts under the same key.
    EXPECT_EQ(rig.ui(SettingKey::paperSourceRuleState), kAbsent);
}

TEST_F(PaperRulesTest, AutoSourceKeepsTheUsersLatestChoice)
{
    struct Case {
        const char* name;
        Values values;
        Strings strings;
        Values edits;
        Strings stringEdits;
        std::int16_t source;
        const char* media;
    };
    // A chosen source and a chosen media type exclude each other, and the newer one wins. With
    // source 2 stored, picking bond moves the source to 19; with bond stored, picking source 2
    // clears the media. Where the two do not clash, both stay.
    const Case cases[] = {
        {"media chosen: source automatic", {{258, 2}}, {}, {}, {{261, "Bond"}}, 19, "Bond"},
        {"source chosen: media any", {}, {{261, "Bond"}}, {{258, 2}}, {}, 2, ""},
        {"automatic source and a media type", {{258, 19}}, {}, {}, {{261, "Bond"}}, 19, "Bond"},
        {"a source and any media type", {}, {}, {{258, 2}}, {}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.setup(c.values, c.strings);
        rig.session().addRule(new GAutoSourceRule(rig.session()));
        // Not forced, since the rule has to see which of the two settings was edited to know which
        // one gives way.
        rig.edit(c.edits, c.stringEdits, false);
        EXPECT_EQ(rig.value(258), c.source);
        EXPECT_EQ(rig.text(261), c.media);
    }
    // The other pages' pair in the same way.
    Rig rig;
    rig.setup({{263, 3}}, {});
    rig.session().addRule(new GAutoSourceRule(rig.session()));
    rig.edit({}, {{262, "Labels"}}, false);
    EXPECT_EQ(rig.value(263), 19);
}

// ---- The whole set --------------------------------------------------------------------------

TEST_F(PaperRulesTest, UiInitializeRegistersSixteenRulesWithTheDocumentPages)
{
    struct Case {
        std::uint32_t kinds;
        int pages;
        std::size_t rules;
    };
    // Page kinds 3 give five pages and the full sixteen rules; kinds 4 give two pages and fifteen,
    // without GPagesPerSheetRule.
    for (const Case& c : {Case{3, 5, 16}, Case{4, 2, 15}}) {
        SCOPED_TRACE(c.kinds);
        drvtest::PrinterDescription d = drvtest::PrinterFixture::monochromePclXl();
        d.resourceLibrary = "uilibtestres.dll";
        drvtest::UiTestHost host(d);
        UI_CONTEXT& context = host.context();
        context.pageKinds = c.kinds;
        std::vector<PROPSHEETPAGEW> pages(static_cast<std::size_t>(c.pages));
        // Sized once and not extended afterwards: the pages keep addresses of these records, and a
        // vector that grew could move them.
        std::vector<UI_PAGEDATA> records(pages.size());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            pages[i].dwSize = sizeof(PROPSHEETPAGEW);
            records[i].context = &context;
            pages[i].lParam = reinterpret_cast<LPARAM>(&records[i]);
        }
        context.pages = pages.data();
        context.pageCount = static_cast<std::int16_t>(c.pages);
        // The return value is the number of pages. An assertion, because the session is
        // dereferenced right after.
        ASSERT_EQ(UI_INITIALIZE(&context, 0), c.pages);
        ASSERT_NE(context.session, nullptr);
        GSettingsSession& session = *context.session;
        EXPECT_EQ(session.ruleCount(), c.rules);
        // The rule is named first so typeid sees no call to evaluate.
        const auto typeAt = [&session](std::size_t i) -> const std::type_info& {
            const GConstraintRule& rule = *session.rule(i);
            return typeid(rule);
        };
        // The fifteen common rules are at the end in both cases, so they start at 16 - 15 = 1 or
        // 15 - 15 = 0. The offsets below count from there, and first + 14 is the last rule. The
        // order is part of what is tested, so a rule inserted in the middle means adjusting these
        // offsets.
        const std::size_t first = c.rules - 15;
        if (first == 1) {
            EXPECT_EQ(typeAt(0), typeid(GPagesPerSheetRule));
        }
        EXPECT_EQ(typeAt(first + 1), typeid(GOutputBinMediaRule));
        EXPECT_EQ(typeAt(first + 2), typeid(GPaperSourceRule));
        EXPECT_EQ(typeAt(first + 3), typeid(GDuplexRule));
        EXPECT_EQ(typeAt(first + 4), typeid(GBookletRule));
        EXPECT_EQ(typeAt(first + 5), typeid(GFinishingRule));
        EXPECT_EQ(typeAt(first + 13), typeid(GBinderRule));
        EXPECT_EQ(typeAt(first + 14), typeid(GFormToTrayMediaRule));
        session.evaluateRules(true);
        EXPECT_LE(session.lastPassCount(), 5);
        EXPECT_EQ(UI_DESTROY(&context), 0);
        // The vector of pages is destroyed before the host, which was declared earlier, so the
        // context must not keep a pointer into it.
        context.pages = nullptr;
    }
}

/// The printer-interface module's DEVMODE over the test host.
class RoundTripDevMode : public GDriverDevMode {
public:
    explicit RoundTripDevMode(GDriverInstance* instance) : GDriverDevMode(instance) {}
    std::int32_t kindFlag() const override { return 1; }
    std::uint16_t specVersion() const override { return 0x0401; }
};

// Works on a deep copy, so the session's own settings keep their UI state. The loop runs until
// removeByKey finds nothing more under the key, and deletes what it takes out. What is left are
// the settings themselves, which can be compared across sessions.
std::unique_ptr<GAttributeComposite> withoutUiState(const GAttributeComposite& settings)
{
    std::unique_ptr<GAttributeComposite> copy(static_cast<GAttributeComposite*>(settings.deepCopy()));
    while (GObject* state = copy->removeByKey(SettingKey::uiStateGroup))
        delete state;
    return copy;
}

TEST_F(PaperRulesTest, EveryProfilesDefaultsSettleAtOnce)
{
    const drvtest::PrinterDescription profiles[] = {
        drvtest::PrinterFixture::monochromePclXl(), drvtest::PrinterFixture::colourPcl5e(),
        drvtest::PrinterFixture::postScript(), assignedPrinter()};
    for (const drvtest::PrinterDescription& d : profiles) {
        SCOPED_TRACE(d.name);
        drvtest::UiTestHost host(d);
        // Declared outside the block so that it outlives the first session, which has to be gone
        // before the host's settings are exchanged below.
        std::unique_ptr<GAttributeComposite> settled;
        {
            GSettingsSession session(host.context());
            session.addRule(new GPagesPerSheetRule(session));
            GRuleCatalogue::addRuleSet(session);
            session.evaluateRules(true);
            EXPECT_LE(session.lastPassCount(), 5);
            // A snapshot of the whole tree with its UI state, so a second evaluation that rewrote
            // just a message would be noticed too.
            const std::unique_ptr<GObject> first(session.documentSettings()->deepCopy());
            session.evaluateRules(true);
            EXPECT_LE(session.lastPassCount(), 5);
            EXPECT_TRUE(session.documentSettings()->equalTo(first.get())) << "a second evaluation changes nothing";
            EXPECT_TRUE(asked().empty());
            // Stripped here because the trip through the DEVMODE and the later session are
            // compared by settings alone.
            settled = withoutUiState(*session.documentSettings());
        }

        // What the rules settled on travels through the DEVMODE unchanged...
        RoundTripDevMode devMode(&host.host());
        devMode.setDefaults();
        ASSERT_EQ(devMode.storeSettings(settled.get()), 1);
        std::unique_ptr<GAttributeComposite> back(devMode.restoreSettings());
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->equalTo(settled.get()));

        // ...and a session opened on it finds nothing to change.
        delete host.context().settings;
        // The context takes over the restored tree; release() keeps the unique_ptr from deleting
        // it a second time. The new session is opened after this, so it starts from what came out
        // of the DEVMODE.
        host.context().settings = back.release();
        GSettingsSession again(host.context());
        again.addRule(new GPagesPerSheetRule(again));
        GRuleCatalogue::addRuleSet(again);
        again.evaluateRules(true);
        EXPECT_LE(again.lastPassCount(), 5);
        EXPECT_TRUE(withoutUiState(*again.documentSettings())->equalTo(settled.get()));
    }
}

TEST_F(PaperRulesTest, RandomSettingsTreesSettle)
{
    const char* outputs[] = {"", "R6211", "R6213", "R6215", "R6217", "R6218", "R6219", "TRV-60",
                             "GRANDBIN OUTPUT UNIT", "X"};
    const char* inputs[] = {"", "R6102", "R6103", "KELDRAN 4-BIN", "KELDRAN 6-BIN"};
    const char* media[] = {"", "Plain", "Transparency", "Labels", "Card Stock", "Prepunched", "Bond", "Glossy"};
    // Listed and unlisted ids, the test papers, the custom sizes and values such as 0 and -1 are
    // mixed, so rules also meet papers they cannot look up.
    const std::int16_t papers[] = {0, 1, 5, 6, 9, 13, 17, 21, 23, 39, 41, 42, 44, 50, kNarrowPaper, kExactPaper,
                                   kLongPaper, kLetterLike, kUnknownPaper, 16385, kEightK, 16430, -1};
    const std::int16_t small[] = {0, 1, 2, 3, 4, 5, 6, 7, 18, 19, 20, -1, INT16_MAX};
    const std::uint32_t smallKeys[] = {248, 253, 258, 263, 264, 270, 275, 278, 279, 287, 288, 289,
                                       308, 311, 520, 579, 612, 613, 239, 293};
    // A fixed seed gives the same sequence on each run, so the tree and round printed by a failure
    // lead back to the same settings. An additional draw anywhere in the loop shifts all that
    // follow it.
    std::mt19937 random(67);
    auto pick = [&](const auto& array) { return array[random() % std::size(array)]; };
    // Twelve trees of 250 rounds make 3000 evaluations. Even trees use the plain printer and odd
    // ones the one with assigned trays, and trees 0, 3, 6 and 9 also have capability 611, so both
    // printers are run with and without it.
    for (int tree = 0; tree < 12; ++tree) {
        drvtest::PrinterDescription d = tree % 2 == 0 ? rulePrinter() : assignedPrinter();
        Rig rig(d, static_cast<std::int32_t>(random() % 3), tree % 3 == 0 ? Values{{611, 1}} : Values{});
        rig.session().addRule(new GPagesPerSheetRule(rig.session()));
        GRuleCatalogue::addRuleSet(rig.session());
        for (int round = 0; round < 250; ++round) {
            // The rig is kept for the whole tree, and a round overwrites just part of the
            // settings. The rest is what earlier rounds settled on, so the rules also start from
            // their own results and not from fresh values alone.
            rig.setup({}, {{316, pick(outputs)}, {315, pick(inputs)}});
            for (const std::uint32_t key : {261u, 262u})
                if (random() % 2 == 0)
                    rig.putString(key, pick(media));
            for (const std::uint32_t key : {260u, 272u, 280u})
                if (random() % 2 == 0)
                    rig.put(key, pick(papers));
            // One of 0, 90, 180 and 270 degrees.
            rig.put(265, static_cast<std::int16_t>(90 * (random() % 4)));
            for (const std::uint32_t key : smallKeys)
                if (random() % 3 == 0)
                    rig.put(key, pick(small));
            // Collected first and applied in one change below. With 20 keys and a chance of one in
            // six, a round edits about three settings at once, so several rules have to react to
            // the same change.
            Values edits;
            for (const std::uint32_t key : smallKeys)
                if (random() % 6 == 0)
                    edits.push_back({key, pick(small)});
            if (random() % 4 == 0)
                edits.push_back({260, pick(papers)});
            winshim::ui::reset();
            // A default answer and not a queue, because the number of questions in a round is not
            // known beforehand. A round accepts or declines them all.
            winshim::ui::setDefaultMessageBoxAnswer(random() % 2 == 0 ? IDOK : IDCANCEL);
            rig.edit(edits, {}, random() % 2 == 0);
            // Fewer passes than the limit means that the rules came to rest by themselves. The
            // assertion stops at the first failure, since later rounds build on its settings.
            ASSERT_LT(rig.session().lastPassCount(), GSettingsSession::maxRulePasses) << tree << " " << round;
            // State keys the rules write for the pages, with 0x4000007F for the staple options.
            // Whatever went in, a state has to be 0, 1 or 2, or not written yet.
            for (const std::uint32_t key : {0x4000001Cu, 0x4000002Eu, 0x4000003Au, 0x40000043u, 0x40000052u,
                                            0x40000079u, 0x4000007Fu}) {
                const std::int16_t state = rig.ui(key);
                ASSERT_TRUE(state == kAbsent || (state >= 0 && state <= 2)) << std::hex << key << " " << state;
            }
        }
    }
}

} // namespace
