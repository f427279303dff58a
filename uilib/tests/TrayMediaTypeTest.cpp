// Page 12000: forms and media types assigned to the input trays.

#include "DevicePageSupport.h"

#include "GTrayMediaType.h"

#include "GFormToTrayDatabase.h"

#include "winshim/dialogdriver.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace devicetest;

// Runs the tray control in dialog 12000 against a printer with four trays and compares what its
// lists show with what the form-to-tray database holds. The choices are made through the dialog
// driver, and after each one the database is read again through the session's document settings.
// The steps build on each other, so their order matters.
class TrayMediaTypeTest : public DevicePageTest {
protected:
    GFormToTrayDatabase* database()
    {
        return dynamic_cast<GFormToTrayDatabase*>(session->documentSettings()->findByKey(510));
    }
    // Gives form and media type as one text, so a single comparison covers both: form 6 with media
    // type 11102 reads "6/11102". A missing database reads "none" instead of crashing the test.
    std::string assignment(std::int16_t tray)
    {
        GFormToTrayDatabase* db = database();
        return db == nullptr ? "none"
                             : std::to_string(db->formForTray(tray)) + "/" + std::to_string(db->mediaTypeForTray(tray));
    }
};

TEST_F(TrayMediaTypeTest, AssignmentsAsATable)
{
    drvtest::PrinterDescription printer = papertest::paperPrinter();
    // Devices without the output flag are dropped, so that the tray list can be checked exactly
    // against the trays pushed next.
    std::erase_if(printer.devices, [](const drvtest::PaperDeviceDescription& d) { return !d.output; });
    printer.devices.push_back({"Trays", false, false, true,
                               {{"Upper", 6, 0}, {"Lower", 7, 0}, {"Envelope", 18, 0}, {"Manual", 19, 0}},
                               {1}});
    printer.formToTray = {{7, 6, 11102}};
    printer.userMediaTypes = {"Heavy", "Thin", "Film", "Glossy", "Matte", "Sixth", "Seventh"};
    openWithTrayHost(printer, papertest::paperJob());
    ASSERT_NE(database(), nullptr);

    GSubDialog page(12000, *session, 0, 0xFFFF);
    page.addControl(new GTrayMediaTypeControl(*session, GTrayMediaTypeControl::table12000));
    run(page, [&](winshim::DialogDriver& d) {
        // Of the four trays only 6 and 7 are offered; 18 and 19 are not.
        EXPECT_EQ(d.itemData(12003), (std::vector<LONG>{6, 7}));
        const auto forms = d.itemData(12006);
        ASSERT_FALSE(forms.empty());
        EXPECT_EQ(forms[0], 0);
        EXPECT_EQ(d.items(12006)[0], u"Printer default");
        const auto media = d.itemData(12008);
        // One leading entry, 12 built-in types and the 7 user types make 20. The user types start
        // at index 13 with 11133, so the seventh has 11133 + 6 = 11139.
        ASSERT_EQ(media.size(), 1u + 12u + 7u);
        EXPECT_EQ(media[0], 11913);
        EXPECT_EQ(media[1], 11101);
        EXPECT_EQ(media[13], 11133);
        EXPECT_EQ(media.back(), 11139);
        EXPECT_EQ(d.items(12008).back(), u"Seventh");
        EXPECT_EQ(d.selection(12003), 0);

        struct Step {
            int item;
            LONG data;
            const char* tray6;
            const char* tray7;
        };
        const Step steps[] = {
            // A media type without a form takes the default paper with it.
            {12008, 11105, "1/11105", "6/11102"},
            {12006, 6, "6/11105", "6/11102"},
            // No form resets the media type.
            {12006, 0, "0/11913", "6/11102"},
            {12008, 11137, "1/11137", "6/11102"},
        };
        // Each step starts from the assignment the one before it left. Tray 7 is compared as well,
        // since a change to the selected tray 6 must not touch it.
        for (const Step& s : steps) {
            const auto data = d.itemData(s.item);
            const auto at = std::find(data.begin(), data.end(), s.data);
            ASSERT_NE(at, data.end()) << s.data;
            ASSERT_TRUE(d.select(s.item, static_cast<INT>(at - data.begin())));
            EXPECT_EQ(assignment(6), s.tray6) << s.item << " " << s.data;
            EXPECT_EQ(assignment(7), s.tray7);
        }
        // Another tray shows its own assignment.
        ASSERT_TRUE(d.select(12003, 1));
        EXPECT_EQ(d.itemData(12006)[static_cast<std::size_t>(d.selection(12006))], 6);
        EXPECT_EQ(d.itemData(12008)[static_cast<std::size_t>(d.selection(12008))], 11102);
        // Reset removes every assignment.
        ASSERT_TRUE(d.click(12009));
        EXPECT_FALSE(database()->hasAssignments());
        EXPECT_EQ(d.itemData(12006)[static_cast<std::size_t>(d.selection(12006))], 0);
    });
    // Each assignment is a recorded change: the rules judge the paper as it
    // is made, and the sheet's Cancel undoes it.
    EXPECT_TRUE(std::any_of(session->changeRecords().begin(), session->changeRecords().end(),
                            [](const auto& record) { return record->key() == 510u; }));
}

} // namespace
