// The media type option: names and ids, the list with user types and
// assignments, an imposed media type, the section written, and the one
// naming shared with named paper sources.

#include "GSettingKeys.h"
#include "PaperPageSupport.h"

#include "GMediaType.h"
#include "GPaperSource.h"
#include "GUiHelpers.h"

#include "winshim/dialogdriver.h"
#include "winshim/uicontrol.h"
#include "winshim/user.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace papertest;

// A row with control id 0 ends the table; the row before it gives item 2018 its help id 203.
const GControlTableEntry kMediaTable[] = {{2018, 203}, {0, 0}};

class MediaTypeTest : public PaperTest {
protected:
    /// Runs page 2000 with the media type control and `script`.
    void runPage(const std::function<void(winshim::DialogDriver&)>& script)
    {
        // The script is registered before `run`, which puts the page up and lets the script drive
        // it. It is captured by reference, which holds because the page has closed before
        // `runPage` returns.
        winshim::ui::onModal(2000, [&](winshim::DialogDriver& d) {
            script(d);
        });
        GSubDialog page(2000, *session, 0, 0xFFFF);
        page.addControl(new GMediaTypeControl(*session, kMediaTable));
        page.run(nullptr, 0);
        // A failed ASSERT in a script leaves only the lambda, so control still comes here and
        // recorded incidents are still reported.
        EXPECT_TRUE(winshim::ui::incidents().empty());
    }
};

TEST_F(MediaTypeTest, NamesAndIds)
{
    struct Case {
        const char* name;
        std::int16_t id;
    };
    // Matching is case sensitive: "Plain" is the standard 11102, while "plain" gets 11133, the
    // same id as the unlisted "Heavy". The empty name is 11101.
    const Case cases[] = {{"", 11101},      {"Plain", 11102}, {"Color", 11110}, {"Rough", 11112},
                          {"plain", 11133}, {"Heavy", 11133}, {"Card Stock", 11111}};
    for (const Case& c : cases)
        EXPECT_EQ(mediaTypeId(RWCString(c.name)), c.id) << c.name;
    // The shown text counts only for a user type: 11134 stores "Heavy" as passed, 11107 stores
    // "Labels" whatever is shown, and 11101 and 11100 store an empty name.
    EXPECT_EQ(mediaTypeStoredName(11101, RWCString("Any")), RWCString());
    EXPECT_EQ(mediaTypeStoredName(11107, RWCString("shown")), RWCString("Labels"));
    EXPECT_EQ(mediaTypeStoredName(11100, RWCString("shown")), RWCString());
    EXPECT_EQ(mediaTypeStoredName(11134, RWCString("Heavy")), RWCString("Heavy"));
}

TEST_F(MediaTypeTest, ListUserTypesAndSelection)
{
    drvtest::PrinterDescription printer = paperPrinter();
    printer.userMediaTypes = {"Heavy", "Plain", "Glossy", "Thin", "Film", "Sixth", "Seventh"};
    auto job = paperJob();
    job.firstMediaType = "Labels";
    open(printer, job);
    runPage([&](winshim::DialogDriver& d) {
        const auto items = d.items(2018);
        // Any, 11 standard, the first 5 of the 7 user types but "Plain", the
        // standard one, listed once; each user type keeps its place's id.
        ASSERT_EQ(items.size(), 16u);
        EXPECT_EQ(std::count(items.begin(), items.end(), u"Plain"), 1);
        // Any and the 11 standard types fill rows 0 to 11, so user types start at row 12. Dropping
        // "Plain" moves "Glossy" up to row 13, but its id still counts from its place in the
        // printer's list: 11133 + 2 = 11135.
        EXPECT_EQ(items[12], u"Heavy");
        EXPECT_EQ(items[13], u"Glossy");
        EXPECT_EQ(items[15], u"Film");
        const auto data = d.itemData(2018);
        EXPECT_EQ(data[12], 11133);
        EXPECT_EQ(data[13], 11135);
        EXPECT_EQ(data[15], 11137);
        EXPECT_EQ(d.text(2018), u"Labels");
        ASSERT_TRUE(d.select(2018, 1));
        EXPECT_EQ(text(261), "Plain");
        EXPECT_EQ(d.text(2018), u"Plain");
        ASSERT_TRUE(d.select(2018, 12));
        EXPECT_EQ(text(261), "Heavy");
        // With no section chosen the pick goes to both names, 261 and 262.
        EXPECT_EQ(text(262), "Heavy");
        ASSERT_TRUE(d.select(2018, 0));
        EXPECT_EQ(text(261), "");
    });
}

TEST_F(MediaTypeTest, ImposedMediaTypes)
{
    struct Case {
        std::int16_t imposed;
        std::int16_t state;
        const char* written;
    };
    // An imposed 11101 or 11132 is written as "Plain". 11133 and 0 impose nothing: the state is 0
    // and the job's own names stay.
    const Case cases[] = {{11110, 1, "Plain"},  {11105, 1, "Transparency"}, {11107, 1, "Labels"},
                          {11108, 1, "Bond"},   {11111, 1, "Card Stock"},   {11112, 1, "Rough"},
                          {11101, 1, "Plain"},  {11132, 1, "Plain"},        {11133, 0, "Letterhead"},
                          {0, 0, "Letterhead"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.imposed);
        auto job = paperJob({{923, c.imposed}});
        // Both names start as one that no imposing row writes, so a name left untouched shows up
        // in the comparison.
        job.firstMediaType = "Letterhead";
        job.laterMediaType = "Letterhead";
        open(paperPrinter(), job);
        GMediaTypeBinding binding(*session);
        session->beginChange(nullptr);
        EXPECT_EQ(binding.state(), c.state);
        session->endChange();
        EXPECT_EQ(text(261), c.written);
        EXPECT_EQ(text(262), c.written);
    }
}

TEST_F(MediaTypeTest, AssignmentsSectionsAndTheNamedSource)
{
    drvtest::PrinterDescription printer = paperPrinter();
    // The second number is the paper size, 1 for Letter and 5 for Legal, and the third the media
    // type id. "Heavy" has no row here, so the list leaves it out although the printer defines it.
    printer.formToTray = {{1, 1, 11102}, {2, 1, 11105}, {3, 5, 11108}};
    printer.userMediaTypes = {"Heavy"};
    open(printer, paperJob());
    runPage([&](winshim::DialogDriver& d) {
        // Letter has Plain and Transparency; Bond only with Legal.
        EXPECT_EQ(d.items(2018), (std::vector<std::u16string>{u"Any", u"Plain", u"Transparency"}));
        // In section state 1 the choice changes 262 alone; 261 keeps its "Plain".
        session->uiStateAccessor().setValue(SettingKey::paperSectionState, 1);
        ASSERT_TRUE(d.selectText(2018, u"Transparency"));
        EXPECT_EQ(text(261), "Plain");
        EXPECT_EQ(text(262), "Transparency");
    });
    session->uiStateAccessor().setValue(SettingKey::paperSectionState, 2);
    GMediaTypeBinding binding(*session);
    EXPECT_EQ(binding.state(), 2);

    // A named source and the media type write the one name.
    open(paperPrinter(), paperJob({{923, 0}}));
    GPaperSourceBinding source(*session);
    GMediaTypeBinding media(*session);
    session->beginChange(nullptr);
    // Setting the source to 11105 has the same effect as imposing that media type: the media
    // binding reports state 1 and both names become "Transparency".
    source.setValue(11105);
    EXPECT_EQ(media.state(), 1);
    session->endChange();
    EXPECT_EQ(text(261), "Transparency");
    EXPECT_EQ(text(262), "Transparency");
    EXPECT_EQ(media.currentName(), RWCString("Transparency"));
}

} // namespace
