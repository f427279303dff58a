// The watermark's kept drawing: sent again only after two recordings alike
// of an equal command, and never after the printer lost a font.

#include "GWatermarkPlacement.h"

#include "GBrush.h"
#include "GColorPaint.h"
#include "GGraphicBundle.h"
#include "GRGBColor.h"
#include "GRectangleGraphic.h"
#include "GSettingKeys.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

GCommandRef mark(std::uint8_t grey)
{
    auto* state = new GGraphicBundle();
    state->setBrush(new GBrush(new GColorPaint(new GRGBColor(grey, grey, grey, 255)), SettingKey::brush));
    return GCommandRef(new GRectangleGraphic(GRect(10, 10, 90, 90), state, GWatermarkPlacement::commandKey));
}

const std::vector<std::uint8_t> first = {1, 2, 3}; // with a font sent
const std::vector<std::uint8_t> later = {2, 3};

TEST(WatermarkPlacement, SendsAgainWhatTwoRecordingsAlikeOfAnEqualCommandCameTo)
{
    GWatermarkPlacement placement;
    const GCommandRef a = mark(200);
    EXPECT_TRUE(GWatermarkPlacement::marks(a.get()));
    EXPECT_EQ(placement.bytesFor(*a, 0), nullptr);
    placement.recorded(*a, first, 0);
    EXPECT_EQ(placement.bytesFor(*a, 0), nullptr) << "the first recording sent the font";
    placement.recorded(*a, later, 0);
    EXPECT_EQ(placement.bytesFor(*a, 0), nullptr) << "one recording without it is not yet two alike";
    placement.recorded(*a, later, 0);
    const std::vector<std::uint8_t>* kept = placement.bytesFor(*mark(200), 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(*kept, later);
    // Another colour is another drawing.
    EXPECT_EQ(placement.bytesFor(*mark(100), 0), nullptr);
    // A font gone from the printer: drawn and recorded twice again.
    EXPECT_EQ(placement.bytesFor(*a, 1), nullptr);
    placement.recorded(*a, first, 1);
    EXPECT_EQ(placement.bytesFor(*a, 1), nullptr);
}

TEST(WatermarkPlacement, KeepsADrawingForEachOfSeveralPlacesAndTheLatestUsed)
{
    GWatermarkPlacement placement;
    std::vector<GCommandRef> marks;
    for (std::size_t i = 0; i <= GWatermarkPlacement::capacity; ++i) {
        marks.push_back(mark(static_cast<std::uint8_t>(i)));
        placement.recorded(*marks.back(), later, 0);
        placement.recorded(*marks.back(), later, 0);
    }
    EXPECT_EQ(placement.bytesFor(*marks.front(), 0), nullptr) << "the oldest made room";
    for (std::size_t i = 1; i < marks.size(); ++i)
        EXPECT_NE(placement.bytesFor(*marks[i], 0), nullptr) << i;
    // An unmarked command is drawn as any other.
    const GCommandRef plain(new GRectangleGraphic(GRect(10, 10, 90, 90), nullptr, 0));
    EXPECT_FALSE(GWatermarkPlacement::marks(plain.get()));
}

} // namespace
