#pragma once
// Waiting that tests must be able to shorten: the acquisition lock's try limit and
// every sleep of the library (mailbox pauses, ready polls, lock yields). Production
// code never changes them.

#include <cstdint>

constexpr int64_t kDefaultAcqLockTryLimit = 2000000000;

// Tries before AcquireAcqLock gives up. A value of 0 or below restores the default.
void SetAcqLockTryLimitForTests(int64_t tries);
int64_t AcqLockTryLimit();

// Replaces the library's sleep (nullptr restores the operating system's). The function
// receives the milliseconds asked for; 0 means a zero-length sleep (a yield).
using SleepFunction = void (*)(int milliseconds);
void SetSleepFunctionForTests(SleepFunction fn);

// Every sleep of the library goes through here.
void LibrarySleepMs(int milliseconds);
