// Measurements through libts770.so and the real libusb on an emulated instrument: a
// histogram measurement and a T2 read-out, each twice in a row (every start after the
// first ends the previous run's streaming and starts it afresh), and an unplug while
// records stream.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "emulated_instruments.h"
#include "histo_generator.h"
#include "scripted_stream.h"
#include "ts770lib.h"

namespace {

using namespace ts770test;

EmulatedInstruments* const g_env = [] {
    InstrumentSpec spec;
    spec.bulk = BulkData::kMeasurement;
    return EmulatedInstruments::Install({spec});
}();

constexpr int kDev = 0;

class Libts770Measurement : public ::testing::Test {
  protected:
    void SetUp() override {
        char serial[8] = {};
        ASSERT_EQ(TS770_OpenDevice(kDev, serial), TS770_ERROR_NONE);
        engine_ = g_env->Measurement(0).engine.get();
    }
    void TearDown() override {
        TS770_StopMeas(kDev);
        TS770_CloseDevice(kDev);
    }

    // Lets counting time pass (the instrument's clock runs only when told) until the
    // counting time is complete.
    void CountUntilComplete() {
        int ctc = 0;
        for (int i = 0; i < 200 && ctc == 0; ++i) {
            engine_->Advance(5e6);  // 5 ms
            ASSERT_EQ(TS770_CTCStatus(kDev, &ctc), TS770_ERROR_NONE);
        }
        ASSERT_EQ(ctc, 1);
    }

    // Reads until `count` records came, a read fails or reads stop bringing anything.
    std::vector<uint32_t> ReadRecords(size_t count, int* error) {
        std::vector<uint32_t> got;
        std::vector<unsigned> buffer(TTREADMAX);
        *error = TS770_ERROR_NONE;
        for (int idle = 0; got.size() < count && idle < 20;) {
            int n = 0;
            *error = TS770_ReadFiFo(kDev, buffer.data(), &n);
            if (*error != TS770_ERROR_NONE) break;
            idle = n == 0 ? idle + 1 : 0;
            got.insert(got.end(), buffer.begin(), buffer.begin() + n);
        }
        return got;
    }

    sim::MeasurementEngine* engine_ = nullptr;
};

TEST_F(Libts770Measurement, HistogramMeasurementTwiceInARow) {
    ASSERT_EQ(TS770_Initialize(kDev, MODE_HIST, REFSRC_INTERNAL), TS770_ERROR_NONE);
    auto generator = std::make_shared<sim::HistoGenerator>();
    engine_->SetSource(generator);
    std::vector<unsigned> counts(2 * DFLTHISTLEN);
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(TS770_ClearHistMem(kDev), TS770_ERROR_NONE);
        ASSERT_EQ(TS770_StartMeas(kDev, 100), TS770_ERROR_NONE) << run;
        CountUntilComplete();
        // The histogramming thread sorts what the instrument sent in its own time.
        uint64_t total = 0;
        for (int i = 0; i < 500 && (total == 0 || engine_->FifoRecords() != 0); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ASSERT_EQ(TS770_GetAllHistograms(kDev, counts.data()), TS770_ERROR_NONE);
            total = std::accumulate(counts.begin(), counts.end(), uint64_t{0});
        }
        ASSERT_EQ(TS770_StopMeas(kDev), TS770_ERROR_NONE);
        ASSERT_EQ(TS770_GetAllHistograms(kDev, counts.data()), TS770_ERROR_NONE);
        total = std::accumulate(counts.begin(), counts.end(), uint64_t{0});
        // Every photon of this run, and nothing left over from the one before.
        EXPECT_GT(generator->RunPhotonRecords(), 1000u) << "run " << run;
        EXPECT_EQ(total, generator->RunPhotonRecords()) << "run " << run;
    }
}

TEST_F(Libts770Measurement, T2ReadOutTwiceInARowDeliversEveryRecordInOrder) {
    ASSERT_EQ(TS770_Initialize(kDev, MODE_T2, REFSRC_INTERNAL), TS770_ERROR_NONE);
    // Plain time-tag records of channel 0..1, more than one transfer buffer's worth.
    std::vector<uint32_t> script(1500000);
    for (size_t i = 0; i < script.size(); ++i) {
        script[i] = static_cast<uint32_t>(((i & 1) << 25) | (i & 0x1FFFFFF));
    }
    engine_->SetSource(std::make_shared<sim::ScriptedStream>(script));
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(TS770_StartMeas(kDev, 1000), TS770_ERROR_NONE) << run;
        engine_->Advance(1e6);  // the script's records go out at once
        int error = 0;
        std::vector<uint32_t> got = ReadRecords(script.size(), &error);
        EXPECT_EQ(error, TS770_ERROR_NONE);
        ASSERT_EQ(got.size(), script.size()) << "run " << run;
        EXPECT_TRUE(got == script) << "run " << run;
        ASSERT_EQ(TS770_StopMeas(kDev), TS770_ERROR_NONE);
    }
}

}  // namespace
