#include "read_sizer.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "background_writer.h"

using update::ReadSizer;

TEST(ReadSizer, GrowsAfterRunsOfFastFullReadsDropsOnASlowOneWithinBounds) {
    constexpr std::size_t kMin = ReadSizer::kSmallest;
    constexpr std::size_t kMax = ReadSizer::kLargest;
    constexpr int kRun = ReadSizer::kFastReadsToGrow;
    static_assert(kRun == 4, "the table counts runs of four");
    struct Step {
        const char* what;
        int reads;        // this many reads in a row ...
        double filled;    // ... each returning this part of the request ...
        uint64_t micros;  // ... in this time
        std::size_t after;
    };
    const Step steps[] = {
        {"a short fast burst does not grow", kRun - 1, 1.0, 1000, kMin},
        {"a partial read breaks the run", 1, 0.5, 1000, kMin},
        {"so do three more fast ones", kRun - 1, 1.0, 1000, kMin},
        {"a whole run doubles", 1, 1.0, 1000, 2 * kMin},
        {"a read that is not quick breaks the run", 2, 1.0, 1000, 2 * kMin},
        {"", 1, 1.0, 50000, 2 * kMin},
        {"", 2, 1.0, 1000, 2 * kMin},
        {"runs keep doubling", 2 * kRun, 1.0, 1000, 8 * kMin},
        {"", kRun, 1.0, 1000, 16 * kMin},
        {"capped at the largest", kRun, 1.0, 1000, kMax},  // not 32 * kMin
        {"and stays there", 3 * kRun, 1.0, 1000, kMax},
        {"one slow read drops to the smallest", 1, 1.0, 150000, kMin},
        {"never below it", 1, 0.1, 900000, kMin},
    };
    static_assert(16 * kMin < kMax && 32 * kMin > kMax, "the table's doublings");
    ReadSizer sizer;
    EXPECT_EQ(sizer.Request(), kMin);
    for (const Step& step : steps) {
        for (int i = 0; i < step.reads; ++i)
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
