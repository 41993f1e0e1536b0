// The rate warnings: worked out from kept rates and settings, collected and cleared
// atomically, and explained in their texts.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "atomic_word.h"
#include "device_fixture.h"
#include "meas_internal.h"
#include "ts770lib.h"

namespace {

// Opens the fixture's device in histogram mode on USB 3, so each test starts from a record that
// ComputeWarnings and TS770_GetWarnings accept.
class WarningsTest : public DeviceFixture {
  protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        OpenDevice();
        MarkInitialised(MODE_HIST);
        Record().state.usb3 = 1;
    }
    // Writes every input ComputeWarnings reads into the state block and returns the resulting
    // word. It clears the warning word first so that only this run's bits come back. The channel
    // count follows the number of rates given.
    uint32_t Compute(int mode, int R, int D, std::vector<int> rates, int usb3 = 1, int offsetNs = 0,
                     int binning = 0, int histLen = DFLTHISTLEN) {
        StateBlock& s = Record().state;
        s.mode = mode;
        s.syncRate = R;
        s.syncDivider = D;
        s.inputChannels = static_cast<int>(rates.size());
        for (size_t i = 0; i < rates.size(); ++i) s.channelRates[i] = rates[i];
        s.usb3 = usb3;
        s.offsetNs = offsetNs;
        s.binning = binning;
        s.histLen = histLen;
        AtomicStoreWord(&s.warnings, 0);
        ComputeWarnings(kDev);
        return AtomicLoadWord(&s.warnings);
    }
};

TEST_F(WarningsTest, ComputedFromRatesAndSettings) {
    // 5 ps base resolution, binning 0, length 65,536: a span of 327.68 ns.
    constexpr uint32_t kSpan = WARNING_TIME_SPAN_TOO_SMALL;
    struct Case {
        const char* name;
        int mode, R, D;
        std::vector<int> rates;
        int usb3, offset, binning;
        uint32_t expected;
    };
    // At 1 MHz sync, 60,000 counts is 6 %, over the 5 % limit, while 50,000 is exactly 5 % and
    // gives nothing, so the comparison is strict. A 99 Hz sync has a period of about 10 ms, far
    // beyond the 327.68 ns span. On USB 2, 5 M plus 5 M in T2 and 4 M plus 6 M in T3 each sum to
    // 10 M, over the 9 M limit. In T3 at binning 0, 5 ps times 32,768 bins is 163.84 ns, shorter
    // than the 1 µs period of a 1 MHz sync.
    const Case cases[] = {
        {"no sync, ratio not tested",
         MODE_HIST,
         0,
         1,
         {90000000, 5},
         1,
         0,
         0,
         WARNING_SYNC_RATE_ZERO},
        {"ratio above 5 %", MODE_HIST, 1000000, 1, {60000, 0}, 1, 0, 8, WARNING_INPT_RATE_RATIO},
        {"ratio exactly 5 %", MODE_HIST, 1000000, 1, {50000, 0}, 1, 0, 8, 0},
        {"no input", MODE_HIST, 1000000, 1, {0, 0}, 1, 0, 8, WARNING_INPT_RATE_ZERO},
        {"very low sync", MODE_HIST, 99, 1, {1}, 1, 0, 0, WARNING_SYNC_RATE_VERY_LOW | kSpan},
        {"81 MHz, divider 1",
         MODE_HIST,
         81000000,
         1,
         {10},
         1,
         0,
         0,
         WARNING_SYNC_RATE_TOO_HIGH | WARNING_DIVIDER_TOO_SMALL},
        {"T3 81 MHz, divider 1", MODE_T3, 81000000, 1, {10}, 1, 0, 0, WARNING_DIVIDER_TOO_SMALL},
        {"T3 above 81 MHz",
         MODE_T3,
         81000001,
         1,
         {10},
         1,
         0,
         0,
         WARNING_SYNC_RATE_TOO_HIGH | WARNING_DIVIDER_TOO_SMALL},
        {"divider 8 at 648 MHz",
         MODE_HIST,
         648000000,
         8,
         {10},
         1,
         0,
         0,
         WARNING_SYNC_RATE_TOO_HIGH},
        {"divider 2 below 81 MHz",
         MODE_HIST,
         10000000,
         2,
         {10},
         1,
         0,
         0,
         WARNING_DIVIDER_GREATER_ONE},
        {"divider 2 at 81 MHz", MODE_HIST, 81000000, 2, {10}, 1, 0, 0, 0},
        {"offset with room to spare",
         MODE_HIST,
         10000000,
         1,
         {10},
         1,
         5,
         6,
         WARNING_OFFSET_UNNECESSARY},
        {"T3 span is 32,768 bins", MODE_T3, 10000000, 1, {10}, 1, 0, 9, 0},
        {"T3 span too small", MODE_T3, 1000000, 1, {10}, 1, 0, 0, kSpan},
        {"T3 inputs over the USB 3 limit",
         MODE_T3,
         10000000,
         1,
         {50000000, 40000000},
         1,
         0,
         9,
         WARNING_INPT_RATE_RATIO | WARNING_INPT_RATE_TOO_HIGH},
        {"T2 divider 2 at any rate",
         MODE_T2,
         100000000,
         2,
         {10, 10},
         1,
         0,
         0,
         WARNING_DIVIDER_GREATER_ONE},
        {"T2 sync over the limit", MODE_T2, 86000000, 1, {10}, 1, 0, 0, WARNING_SYNC_RATE_TOO_HIGH},
        {"T2 nothing at the inputs", MODE_T2, 0, 1, {0, 0}, 1, 0, 0, WARNING_INPT_RATE_ZERO},
        {"USB 2 in T2: 9 M limit",
         MODE_T2,
         1000,
         1,
         {5000000, 5000000},
         0,
         0,
         0,
         WARNING_USB20_SPEED_ONLY | WARNING_INPT_RATE_TOO_HIGH},
        {"USB 2 in HIST", MODE_HIST, 1000000, 1, {10}, 0, 0, 8, WARNING_USB20_SPEED_ONLY},
        {"USB 2 in T3: 9 M limit",
         MODE_T3,
         10000000,
         1,
         {4000000, 6000000},
         0,
         0,
         9,
         WARNING_USB20_SPEED_ONLY | WARNING_INPT_RATE_RATIO | WARNING_INPT_RATE_TOO_HIGH},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE names the case in any failure, since all the cases share one EXPECT.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Compute(c.mode, c.R, c.D, c.rates, c.usb3, c.offset, c.binning), c.expected);
    }
}

TEST_F(WarningsTest, AccumulateUntilCollected) {
    StateBlock& s = Record().state;
    AtomicStoreWord(&s.warnings, WARNING_COUNTS_DROPPED);
    s.usb3 = 0;
    ComputeWarnings(kDev);  // ORs, never clears
    int w = 0;
    // Collecting returns both the bit stored beforehand and the USB 2 bit added by
    // ComputeWarnings, and clears the word, so the second call gets 0.
    EXPECT_EQ(TS770_GetWarnings(kDev, &w), 0);
    EXPECT_EQ(static_cast<uint32_t>(w) & (WARNING_COUNTS_DROPPED | WARNING_USB20_SPEED_ONLY),
              static_cast<uint32_t>(WARNING_COUNTS_DROPPED | WARNING_USB20_SPEED_ONLY));
    EXPECT_EQ(TS770_GetWarnings(kDev, &w), 0);
    EXPECT_EQ(w, 0);
    // No API lock: a running call does not keep the warnings from being collected.
    Record().apiLock.store(1);
    EXPECT_EQ(TS770_GetWarnings(kDev, &w), 0);
    Record().apiLock.store(0);
    // A null output is refused as argument 2. A record no longer marked initialised is refused
    // with TS770_ERROR_NOT_INITIALIZED.
    EXPECT_EQ(TS770_GetWarnings(kDev, nullptr), TS770_ERROR_INVALID_ARGUMENT_2);
    Record().initialised = 0;
    EXPECT_EQ(TS770_GetWarnings(kDev, &w), TS770_ERROR_NOT_INITIALIZED);
}

TEST_F(WarningsTest, CollectingUnderAConcurrentWriterLosesNoBit) {
    // The writer sets one bit at a time and waits until the collector has seen it; a
    // bit lost between collection and clearing would never be seen.
    constexpr int kRounds = 20000;
    std::atomic<uint32_t> seen{0};
    std::atomic<bool> lost{false}, done{false};
    uint32_t* word = &Record().state.warnings;
    std::thread writer([&] {
        for (int i = 0; i < kRounds && !lost; ++i) {
            // Bits 0 to 14 are used in turn. The collector ORs whatever it collects into seen, and
            // the writer then clears its bit from seen, so the next round with the same bit must
            // be seen afresh.
            const uint32_t bit = 1u << (i % 15);
            AtomicOrWord(word, bit);
            long spins = 0;
            while ((seen.load() & bit) == 0) {
                // The spin limit turns a lost bit into a failed test rather than a hang, and
                // setting lost also ends the writer's loop.
                if (++spins > 200000000L) {
                    lost = true;
                    break;
                }
                std::this_thread::yield();
            }
            seen.fetch_and(~bit);
        }
        done = true;
    });
    // Collects as fast as it can until the writer has finished all its rounds.
    while (!done) {
        int w = 0;
        ASSERT_EQ(TS770_GetWarnings(kDev, &w), 0);
        if (w != 0) seen.fetch_or(static_cast<uint32_t>(w));
    }
    writer.join();
    EXPECT_FALSE(lost.load());
}

TEST_F(WarningsTest, TextsInTheirOrder) {
    // The buffer is filled with 'x' and terminated at its last byte, so the string comparisons
    // stay inside it even if a text were left unterminated.
    std::vector<char> text(16384, 'x');
    text[16383] = '\0';
    // 0x1400 selects exactly the two texts shown, and each text ends in three newlines.
    EXPECT_EQ(TS770_GetWarningsText(kDev, text.data(), 0x1400), 0);
    EXPECT_EQ(std::string(text.data()),
              "WARNING_DIVIDER_TOO_SMALL: \nThe sync divider is too small for the \ncurrent "
              "sync rate.  \n\n\n"
              "WARNING_TIME_SPAN_TOO_SMALL: \nThe sync period is/was longer than the "
              "measurable time \nspan at the current resolution. Events falling outside \n"
              "this span will not be recorded.  \n\n\n");
    // Written from the start again: the earlier text is not appended to.
    EXPECT_EQ(TS770_GetWarningsText(kDev, text.data(), WARNING_INPT_RATE_RATIO), 0);
    EXPECT_EQ(std::string(text.data()),
              "WARNING_INPT_RATE_RATIO: \nThe pulse rate ratio R(ch)/R(sync) is/was over 5% \n"
              "for at least one input channel. \nThis may cause pile-up and deadtime "
              "artefacts.  \n\n\n");
    // No known bit: untouched.
    std::strcpy(text.data(), "keep");
    // Bits that have no text leave the buffer as it was; not even an empty string is written.
    EXPECT_EQ(TS770_GetWarningsText(kDev, text.data(), 0x0008 | 0x0020 | 0x0080 | 0x8000), 0);
    EXPECT_EQ(std::string(text.data()), "keep");
    // All twelve, in order.
    EXPECT_EQ(TS770_GetWarningsText(kDev, text.data(), 0x7FFF), 0);
    const std::string all = text.data();
    const char* order[] = {"WARNING_SYNC_RATE_ZERO:",      "WARNING_SYNC_RATE_VERY_LOW:",
                           "WARNING_SYNC_RATE_TOO_HIGH:",  "WARNING_INPT_RATE_ZERO:",
                           "WARNING_INPT_RATE_TOO_HIGH:",  "WARNING_INPT_RATE_RATIO:",
                           "WARNING_DIVIDER_GREATER_ONE:", "WARNING_DIVIDER_TOO_SMALL:",
                           "WARNING_TIME_SPAN_TOO_SMALL:", "WARNING_OFFSET_UNNECESSARY:",
                           "WARNING_COUNTS_DROPPED:",      "WARNING_USB20_SPEED_ONLY:"};
    // Each heading must start exactly where the previous text's three newlines end, so the texts
    // follow one another in this order with nothing between them. pos equal to the size at the end
    // means nothing follows the last text.
    size_t pos = 0;
    for (const char* head : order) {
        const size_t at = all.find(head);
        ASSERT_NE(at, std::string::npos) << head;
        EXPECT_EQ(at, pos) << head;
        pos = all.find("\n\n\n", at) + 3;
    }
    EXPECT_EQ(pos, all.size());
    EXPECT_NE(all.find("The Tessarin 770 is designed for USB-3 superspeed (5Gbits/s) \nbut it is "
                       "currently connected only at USB-2 speed (480Mbits/s).\nThis will result "
                       "in severely limited throughput.  \n\n\n"),
              std::string::npos);
}

TEST_F(WarningsTest, TextLooksAtNoDevice) {
    std::vector<char> text(16384);
    Record().headGuard = 0;  // not even the guards are looked at
    EXPECT_EQ(TS770_GetWarningsText(kDev, text.data(), WARNING_SYNC_RATE_ZERO), 0);
    Record().headGuard = kGuardWord;
    // An index of 99 is accepted, since the texts depend only on the bits given.
    EXPECT_EQ(TS770_GetWarningsText(99, text.data(), WARNING_SYNC_RATE_ZERO), 0);
    // The argument checks still apply: a null buffer is refused even with index 99, and -1 is
    // refused as argument 3. After that call, the record names this function as the last one
    // called.
    EXPECT_EQ(TS770_GetWarningsText(99, nullptr, 1), TS770_ERROR_INVALID_ARGUMENT_2);
    EXPECT_EQ(TS770_GetWarningsText(kDev, text.data(), -1), TS770_ERROR_INVALID_ARGUMENT_3);
    EXPECT_EQ(std::string(Record().state.lastFunctionName), "TS770_GetWarningsText");
}

}  // namespace
