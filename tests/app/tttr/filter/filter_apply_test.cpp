/*
 * Tests ApplyFilterSettings, which sends a FilterForm to the device through FilterLibrary as three
 * calls: params, channels and enable. On the first apply all three go out; after that only the
 * calls whose values differ from those in FilterLastSent are sent. The FilterModelSettings values
 * are updated from what was sent. FakeLibrary logs each call as text and can fail chosen calls.
 * Further tests cover the spin steps and the test-rate total.
 */
#include "filter_apply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter_device_api.h"

namespace ts770 {
namespace {

class FakeLibrary : public FilterLibrary {
  public:
    std::vector<std::string> calls;
    // Any call whose logged text starts with this string fails.
    std::string failOn;
    int SetEventFilterParams(int timeRangePs, int matchCount, int inverse) override {
        return Record("params " + std::to_string(timeRangePs) + " " + std::to_string(matchCount) +
                      " " + std::to_string(inverse));
    }
    int SetEventFilterChannels(int useMask, int passMask) override {
        return Record("channels " + std::to_string(useMask) + " " + std::to_string(passMask));
    }
    int EnableEventFilter(int enable) override {
        return Record("enable " + std::to_string(enable));
    }

  private:
    int Record(const std::string& call) {
        calls.push_back(call);
        // An empty failOn is a prefix of every call, so the emptiness check keeps it from failing
        // them all.
        return call.rfind(failOn, 0) == 0 && !failOn.empty() ? -17 : 0;
    }
};

FilterForm Form() {
    FilterForm f;
    f.timeRangeNs = 4.1f;
    f.matchCount = 2;
    f.enable = true;
    f.syncUse = true;
    f.chanUse[0] = true;
    f.chanPass[1] = true;
    return f;
}

// Keeps the state that must persist between applies; calls is cleared before each apply, so every
// check sees that apply's calls alone.
struct Applier {
    FakeLibrary lib;
    FilterLastSent lastSent;
    FilterModelSettings model;
    int firstApply = 1;
    FilterApplyResult Apply(const FilterForm& form, bool t2) {
        lib.calls.clear();
        return ApplyFilterSettings(lib, form, t2, &firstApply, &lastSent, &model);
    }
};

TEST(FilterApply, SendsEverythingFirstThenOnlyWhatChanged) {
    Applier a;
    FilterForm form = Form();
    EXPECT_EQ(a.Apply(form, true).ok, 1);
    // 4.1 ns gives 4100 ps. useMask 257 is 0x101: the sync bit 0x100 plus channel 0. passMask 2 is
    // channel 1.
    EXPECT_EQ(a.lib.calls,
              (std::vector<std::string>{"params 4100 2 0", "channels 257 2", "enable 1"}));
    a.Apply(form, true);
    EXPECT_TRUE(a.lib.calls.empty());

    form.matchCount = 3;
    a.Apply(form, true);
    EXPECT_EQ(a.lib.calls, std::vector<std::string>{"params 4100 3 0"});

    form.chanPass[0] = true;
    form.enable = false;
    a.Apply(form, true);
    // Adding channel 0 to the pass set makes passMask 3; params did not change and are not sent.
    EXPECT_EQ(a.lib.calls, (std::vector<std::string>{"channels 257 3", "enable 0"}));
}

TEST(FilterApply, ModeSwitchSendsAllAndT3DropsTheSyncBit) {
    Applier a;
    const FilterForm form = Form();
    a.Apply(form, true);
    a.firstApply = 1;  // what switching to T3 does
    // A set first-apply flag sends all three calls again. In T3 useMask loses the sync bit, 257
    // becoming 1, while the model keeps syncUse from the T2 apply.
    a.Apply(form, false);
    EXPECT_EQ(a.lib.calls,
              (std::vector<std::string>{"params 4100 2 0", "channels 1 2", "enable 1"}));
    EXPECT_EQ(a.model.syncUse, 1);  // kept from the T2 apply
    EXPECT_EQ(a.model.chanUseBits, 1u);
    EXPECT_EQ(a.model.chanPassBits, 2u);
    EXPECT_EQ(a.model.timeRangePs, 4100);
}

TEST(FilterApply, FailingCommandIsReportedAndNothingAfterItIsSent) {
    Applier a;
    a.lib.failOn = "channels";
    const FilterApplyResult r = a.Apply(Form(), true);
    EXPECT_EQ(r.ok, 0);
    EXPECT_EQ(r.error, -17);
    EXPECT_EQ(r.failedCall, "TS770_SetEventFilterChannels");
    // Params and channels were sent, but enable was not. No state is recorded, so the next apply
    // sends all three.
    EXPECT_EQ(a.lib.calls.size(), 2u);
    EXPECT_EQ(a.firstApply, 1);  // the next apply sends everything again
    EXPECT_EQ(a.model.timeRangePs, 0);

    a.lib.failOn.clear();
    EXPECT_EQ(a.Apply(Form(), true).ok, 1);
    EXPECT_EQ(a.lib.calls.size(), 3u);
}

TEST(FilterApply, LastSentValuesOutliveTheDialog) {
    FilterLastSent& shared = ProcessFilterLastSent();
    // ProcessFilterLastSent hands out the same object each time, so its values outlive any one
    // dialog.
    EXPECT_EQ(&shared, &ProcessFilterLastSent());
    FakeLibrary lib;
    FilterModelSettings model;
    int first = 1;
    ApplyFilterSettings(lib, Form(), true, &first, &shared, &model);
    // A new dialog starts with its first-apply flag set, so it still sends everything; its
    // later applies compare against what the earlier dialog sent.
    lib.calls.clear();
    int second = 0;
    ApplyFilterSettings(lib, Form(), true, &second, &shared, &model);
    EXPECT_TRUE(lib.calls.empty());
}

TEST(FilterApply, SpinsStepAndStopAtTheLimits) {
    bool beep = false;
    // The time range steps 1 ns at a time inside 0..160, and the match count inside 1..6; beep is
    // set only when a step is clamped.
    EXPECT_FLOAT_EQ(FilterTimeRangeSpin(4.1f, 1, &beep), 5.1f);
    EXPECT_FALSE(beep);
    EXPECT_FLOAT_EQ(FilterTimeRangeSpin(159.5f, 1, &beep), 160.0f);
    EXPECT_TRUE(beep);
    EXPECT_FLOAT_EQ(FilterTimeRangeSpin(0.5f, -1, &beep), 0.0f);
    EXPECT_TRUE(beep);
    EXPECT_EQ(FilterMatchCountSpin(6, 1, &beep), 6);
    EXPECT_TRUE(beep);
    EXPECT_EQ(FilterMatchCountSpin(1, -1, &beep), 1);
    EXPECT_TRUE(beep);
    EXPECT_EQ(FilterMatchCountSpin(3, 1, &beep), 4);
    EXPECT_FALSE(beep);
}

TEST(FilterApply, TestTotalsCountSyncOnlyInT2AndOnlyExistingInputs) {
    const int rates[8] = {2000, 3000, 1 << 30, 7, 7, 7, 7, 7};
    // The total is the sync rate (in T2 only) plus the first n input rates: 1000+2000+3000 = 6000,
    // 5000 in T3, and 3000 with one input. The last case sums 2^30 + 2000 + 3000 + 2^30.
    EXPECT_EQ(FilterTestTotal(1000, rates, 2, true), 6000);
    EXPECT_EQ(FilterTestTotal(1000, rates, 2, false), 5000);
    EXPECT_EQ(FilterTestTotal(1000, rates, 1, true), 3000);
    // Large rates add up without overflowing an int.
    EXPECT_EQ(FilterTestTotal(1 << 30, rates, 3, true), (1LL << 31) + 5000);
}

}  // namespace
}  // namespace ts770
