// File date-times in a fixed time zone: the stored values are local days since
// 1899-12-30, so a mix-up of local time and UTC shows as an absolute error.
#include <gtest/gtest.h>

#include <cstring>

#include "file_header_texts.h"
#include "fixed_time_zone.h"
#include "measfile_fixture.h"
#include "tagged_file.h"

namespace measfile {
namespace {

// 1,700,000,000 s = 2023-11-14 22:13:20 UTC = 17:13:20 at UTC-5.
constexpr double kLocalDays = 45244.0 + (17 * 3600 + 13 * 60 + 20) / 86400.0;

class FileDateTimes : public MeasFileTest {
  protected:
    FixedTimeZone zone_{"EST5"};
};

TEST_F(FileDateTimes, ConversionsUseLocalTime) {
    EXPECT_NEAR(TffTimeToDateTime(kFixedClock), kLocalDays, 1e-9);
    EXPECT_EQ(TffDateTimeToTime(kLocalDays), 1700000000);
    EXPECT_EQ(TffDateTimeToTime64(kLocalDays + 1), 1700086400);
    // Explicit zone: 300 minutes west, no daylight saving, 500 ms.
    EXPECT_NEAR(TffTimebToDateTime(kFixedClock, 500, 300, 0), kLocalDays + 0.5 / 86400, 1e-9);
    char text[18];
    FormatLocalTimeText(kFixedClock, text);
    EXPECT_STREQ(text, "14/11/23 17:13:20");
}

TEST_F(FileDateTimes, FilesStoreAndShowLocalTimes) {
    auto a = FilledModel(1);
    AddCurve(*a, 0, 2, 1);
    a->m_curves[0].timeOfRecording = 1600000000;  // 2020-09-13 12:26:40 UTC
    std::vector<uint8_t> file = Save(*a);
    EXPECT_STREQ(a->m_header.creationTime, "14/11/23 17:13:20");
    double created, recorded;
    int64_t at = TagOffset(file, "File_CreatingTime", -1);
    std::memcpy(&created, &file[static_cast<size_t>(at) + 40], 8);
    at = TagOffset(file, "HistResDscr_TimeOfRecording", 0);
    std::memcpy(&recorded, &file[static_cast<size_t>(at) + 40], 8);
    EXPECT_NEAR(created, kLocalDays, 1e-9);
    EXPECT_NEAR(recorded, 44087.0 + (7 * 3600 + 26 * 60 + 40) / 86400.0, 1e-9);

    // A file made elsewhere at 2024-02-29 08:00:00 local time.
    SetTagDouble(file, "File_CreatingTime", -1, 45351.0 + 8.0 / 24);
    Resign(file);
    auto b = NewModel();
    ASSERT_TRUE(Load(*b, file));
    EXPECT_STREQ(b->m_header.creationTime, "29/02/24 08:00:00");
    EXPECT_EQ(b->m_curves[0].timeOfRecording, 1600000000u);
}

}  // namespace
}  // namespace measfile
