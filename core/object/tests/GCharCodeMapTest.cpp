// The character-code map: kept ranges, dense renumbering in order of first
// use, and clear.

#include "GCharCodeMap.h"

#include <gtest/gtest.h>

namespace {

// Counts its calls and moves the next code on by one.
class CountingMap : public GCharCodeMap {
public:
    int calls = 0;

protected:
    void nextCode() override
    {
        ++calls;
        setNext(static_cast<std::uint16_t>(next() + 1));
    }
};

TEST(GCharCodeMap, KeptRangesAndRenumbering)
{
    CountingMap map;
    for (std::uint16_t kept : {0x0000, 0x00FF, 0x2000, 0x20FF, 0xFF00, 0xFFFF}) {
        SCOPED_TRACE(kept);
        EXPECT_EQ(map.mapCode(kept), kept);
    }
    EXPECT_EQ(map.calls, 0); // nothing recorded

    EXPECT_EQ(map.mapCode(0x0100), 256);
    EXPECT_EQ(map.mapCode(0x1FFF), 257);
    EXPECT_EQ(map.mapCode(0x2100), 258);
    EXPECT_EQ(map.mapCode(0xFEFF), 259); // the last bank
    EXPECT_EQ(map.calls, 4);

    // A code met before keeps its number without calling nextCode.
    EXPECT_EQ(map.mapCode(0x0100), 256);
    EXPECT_EQ(map.mapCode(0xFEFF), 259);
    EXPECT_EQ(map.calls, 4);

    map.clear();
    EXPECT_EQ(map.mapCode(0x1FFF), 256);
    EXPECT_EQ(map.mapCode(0x0100), 257);
}

// A subclass whose nextCode clears the map: the received code still comes back.
class ClearingMap : public GCharCodeMap {
protected:
    void nextCode() override { clear(); }
};

TEST(GCharCodeMap, NextCodeMayClearTheMap)
{
    ClearingMap map;
    EXPECT_EQ(map.mapCode(0x0400), 256);
    EXPECT_EQ(map.mapCode(0x0400), 256);
}

} // namespace
