// Date-time values of the tagged format: days since 1899-12-30 in local time, the
// fraction being the time of day. The time-zone offset is the one in force now.
#include <chrono>
#include <cmath>
#include <ctime>

#include "os.h"
#include "tagged_file.h"

namespace {

constexpr double kDaysTo1970 = 25569.0;
constexpr double kSecondsPerDay = 86400.0;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

int64_t SecondsOf(const std::tm& t) {
    return DaysFromCivil(t.tm_year + 1900, static_cast<unsigned>(t.tm_mon + 1),
                         static_cast<unsigned>(t.tm_mday)) *
               86400 +
           t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
}

// Local time minus UTC in seconds, daylight saving included, as in force now.
int64_t LocalOffsetSecondsNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    std::tm utc{};
    if (!OsLocalTime(now, &local) || !OsUtcTime(now, &utc)) return 0;
    return SecondsOf(local) - SecondsOf(utc);
}

double SecondsSince1970(double value) {
    return (value - kDaysTo1970) * kSecondsPerDay - static_cast<double>(LocalOffsetSecondsNow());
}

}  // namespace

double TffTimebToDateTime(int64_t seconds, int milliseconds, int tzMinutes, int dst) {
    double local = static_cast<double>(seconds) + dst * 3600.0 - tzMinutes * 60.0;
    return local / kSecondsPerDay + kDaysTo1970 + milliseconds / 86400000.0;
}

double TffTimeToDateTime(int64_t seconds) {
    return static_cast<double>(seconds + LocalOffsetSecondsNow()) / kSecondsPerDay + kDaysTo1970;
}

double TffNowDateTime() {
    using namespace std::chrono;
    int64_t ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    int64_t offsetMinutes = LocalOffsetSecondsNow() / 60;
    return TffTimebToDateTime(ms / 1000, static_cast<int>(ms % 1000),
                              static_cast<int>(-offsetMinutes), 0);
}

int64_t TffDateTimeToTime64(double value) {
    // Whole seconds, after snapping to the millisecond: the day fraction of a
    // stored whole second often comes back a hair below it, which would lose a
    // second on every round trip.
    double t = std::trunc(std::round(SecondsSince1970(value) * 1000.0) / 1000.0);
    if (std::isnan(t)) return 0;
    if (t >= 9223372036854775807.0) return INT64_MAX;
    if (t <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(t);
}

int32_t TffDateTimeToTime(double value) {
    int64_t t = TffDateTimeToTime64(value);
    if (t > INT32_MAX) return INT32_MAX;
    if (t < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(t);
}
