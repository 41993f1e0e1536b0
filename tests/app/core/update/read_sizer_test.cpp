#include "read_sizer.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "background_writer.h"

using update::ReadSizer;

TEST(ReadSizer, GrowsOnFastFullReadsShrinksOnSlowOnesWithinBounds) {
    constexpr std::size_t kMin = ReadSizer::kSmallest;
    constexpr std::size_t kMax = ReadSizer::kLargest;
    struct Step {
        const char* what;
        double filled;  // part of the request the read returned
        uint64_t micros;
        std::size_t after;
    };
    const Step steps[] = {
        {"fast full read doubles", 1.0, 1000, 2 * kMin},
        {"fast partial read stays", 0.5, 1000, 2 * kMin},
        {"between the limits stays", 1.0, 50000, 2 * kMin},
        {"slow read halves", 1.0, 200000, kMin},
        {"never below the smallest", 0.1, 900000, kMin},
        {"fast again", 1.0, 10, 2 * kMin},
        {"", 1.0, 10, 4 * kMin},
        {"", 1.0, 10, 8 * kMin},
        {"", 1.0, 10, 16 * kMin},
        {"capped at the largest", 1.0, 10, kMax},
        {"stays there", 1.0, 10, kMax},
        {"slow read halves the largest", 1.0, 150000, kMax / 2},
    };
    static_assert(16 * kMin < kMax && 32 * kMin > kMax, "the table's doublings");
    ReadSizer sizer;
    EXPECT_EQ(sizer.Request(), kMin);
    for (const Step& step : steps) {
        sizer.Completed(static_cast<std::size_t>(sizer.Request() * step.filled), step.micros);
        EXPECT_EQ(sizer.Request(), step.after) << step.what;
    }
}

// A disk that fills up: the shortfall shows at the next write and at the end, and
// nothing more is written after it.
TEST(BackgroundWriter, ShortWriteIsReportedByTheNextStartAndByWait) {
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
    std::setvbuf(full, nullptr, _IONBF, 0);
    const char block[100] = {};
    {
        update::BackgroundWriter writer(full);
        EXPECT_TRUE(writer.Start(block, sizeof block));  // the failure is not known yet
        EXPECT_FALSE(writer.Start(block, sizeof block));
        EXPECT_FALSE(writer.Wait());
        EXPECT_FALSE(writer.Start(block, sizeof block));
    }
    std::fclose(full);
}
