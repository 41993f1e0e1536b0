#pragma once
// Puts the process into a fixed time zone for a test and back afterwards, so that
// local date-times have absolute expected values.

#include <cstdlib>
#include <ctime>
#include <string>

class FixedTimeZone {
  public:
    // tz: a POSIX zone text such as "EST5" (UTC-5, no daylight saving).
    explicit FixedTimeZone(const char* tz) {
        const char* old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
        Set(tz);
    }
    ~FixedTimeZone() {
        if (hadOld_) Set(old_.c_str());
        else Unset();
    }
    FixedTimeZone(const FixedTimeZone&) = delete;
    FixedTimeZone& operator=(const FixedTimeZone&) = delete;

  private:
    static void Set(const char* tz) {
#ifdef _WIN32
        _putenv_s("TZ", tz);
        _tzset();
#else
        setenv("TZ", tz, 1);
        tzset();
#endif
    }
    static void Unset() {
#ifdef _WIN32
        _putenv_s("TZ", "");
        _tzset();
#else
        unsetenv("TZ");
        tzset();
#endif
    }
    bool hadOld_ = false;
    std::string old_;
};
