#include "big_meter_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(BigMeterPlacement, IndexFourWithThreeRowsGoesToTheSecondColumnSecondRow) {
    // Two monitors side by side; the right one has a task bar at its bottom.
    const MeterRect virtualScreen{0, 0, 3200, 1200};
    const std::vector<MonitorArea> monitors = {
        {{0, 0, 1600, 1200}, {0, 0, 1600, 1160}},
        {{1600, 0, 3200, 1200}, {1600, 0, 3200, 1160}},
    };
    const int w = 300;
    const int h = 350;  // (1160 - 25) / 350 = 3 rows
    MeterPoint at{};
    ASSERT_TRUE(PlaceBigMeter(virtualScreen, monitors, w, h, 4, &at));
    EXPECT_EQ(at.x, 3200 - 300 - 300);  // column 1: right edge one width in
    EXPECT_EQ(at.y, 25 + 350);          // row 1
    ASSERT_TRUE(PlaceBigMeter(virtualScreen, monitors, w, h, 0, &at));
    EXPECT_EQ(at.x, 2900);
    EXPECT_EQ(at.y, 25);
}

TEST(BigMeterPlacement, MonitorChoiceAndNoPlace) {
    // A lower right monitor beside a tall left one: the strip at the virtual screen's
    // right edge lies on the right monitor, whose work area starts below 0.
    const MeterRect virtualScreen{-1280, 0, 1920, 1600};
    const std::vector<MonitorArea> monitors = {
        {{-1280, 0, 0, 1600}, {-1280, 0, 0, 1600}},
        {{0, 400, 1920, 1480}, {0, 430, 1920, 1480}},
    };
    EXPECT_EQ(TopRightMonitor(virtualScreen, monitors, 200), 1);
    MeterPoint at{};
    ASSERT_TRUE(PlaceBigMeter(virtualScreen, monitors, 200, 2000, 2, &at));
    EXPECT_EQ(at.x, 1920 - 3 * 200);  // a window taller than the area: one row per column
    EXPECT_EQ(at.y, 430 + 25);
    EXPECT_FALSE(PlaceBigMeter({0, 0, 0, 0}, monitors, 200, 100, 0, &at));
    EXPECT_FALSE(PlaceBigMeter(virtualScreen, {}, 200, 100, 0, &at));
}

TEST(BigMeterFont, SevenCharactersGetANarrowerFontAndTinyWindowsStillOne) {
    EXPECT_EQ(LongestLineLength("1.23e5\r\n "), 6);
    EXPECT_EQ(LongestLineLength("12\n1234567"), 7);
    EXPECT_EQ(LongestLineLength("123"), 3);
    // Tall window: 360 x 600 -> a = 10, b = 3.
    const MeterFont six = BigMeterFont(360, 600, 6);
    const MeterFont seven = BigMeterFont(360, 600, 7);
    EXPECT_EQ(six.marginX, 10);
    EXPECT_EQ(six.marginY, 3);
    EXPECT_EQ(six.width, (360 - 50) / 7);    // n + 1
    EXPECT_EQ(seven.width, (360 - 50) / 9);  // n + 2: one character more of room
    EXPECT_LT(seven.width, six.width);
    EXPECT_EQ(six.height, 5 * six.width);  // at most five widths high
    // Height-bound window: the width follows the height.
    const MeterFont flat = BigMeterFont(2000, 100, 6);
    EXPECT_EQ(flat.height, 50);
    EXPECT_EQ(flat.width, 25);
    for (int w : {0, 1, 5, 40}) {
        for (int h : {0, 1, 3}) {
            const MeterFont tiny = BigMeterFont(w, h, 12);
            EXPECT_GE(tiny.width, 1) << w << " x " << h;
            EXPECT_GE(tiny.height, 1) << w << " x " << h;
        }
    }
}

TEST(BigMeterSize, SpringsBackBelowFiftyPixels) {
    const MeterRect window{100, 200, 400, 260};  // client top at 230 on the screen
    EXPECT_EQ(SpringBackHeight(window, 230, 30), 80);
    EXPECT_EQ(SpringBackHeight(window, 230, 50), 80);
    EXPECT_EQ(SpringBackHeight(window, 230, 51), -1);
}

}  // namespace
