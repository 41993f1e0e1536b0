// The end of a recording on libts770 through the real libusb, whose empty reads wait
// 300 ms for data: once the acquisition time is over the run ends after half a second
// without records, not after fifty more empty reads, and the file holds every record
// the instrument made, in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "emulated_instruments.h"
#include "library_tttr_device.h"
#include "process_globals.h"
#include "recorder_fixture.h"
#include "recording_file.h"
#include "scripted_stream.h"
#include "stop_reason.h"
#include "ts770lib.h"

namespace {

using namespace ts770test;

EmulatedInstruments* const g_env = EmulatedInstruments::InstallMeasuring();

// The program's library calls, counting the empty reads made after the instrument
// reported the acquisition time as over.
class DrainWatchingDevice : public LibraryTTTRDevice {
  public:
    int ReadFiFo(unsigned int* buffer, int* nactual) override {
        const int result = LibraryTTTRDevice::ReadFiFo(buffer, nactual);
        if (m_timeOver && result == TS770_ERROR_NONE && *nactual == 0) ++emptyReadsAfterTime;
        return result;
    }
    int CTCStatus(int* ctcstatus) override {
        const int result = LibraryTTTRDevice::CTCStatus(ctcstatus);
        if (result == TS770_ERROR_NONE && *ctcstatus != 0) m_timeOver = true;
        return result;
    }
    int emptyReadsAfterTime = 0;

  private:
    bool m_timeOver = false;
};

TEST_F(RecorderTest, RunEndsSoonAfterItsTimeWithEveryRecordTheInstrumentMade) {
    ASSERT_NO_FATAL_FAILURE(OpenLibraryInstrument());
    sim::MeasurementEngine& engine = *g_env->Measurement(0).engine;
    // Records that count up, made as the host's clock runs: the stream flows until the
    // acquisition time ends.
    const std::vector<uint32_t> script = CountingRecords(1, 8u << 20);
    auto stream = std::make_shared<sim::ScriptedStream>(script);
    stream->SetRate(2e6);
    engine.SetSource(stream);
    engine.SetWallClock(true);

    model->m_tttr.acquisitionTime = 1000;
    DrainWatchingDevice library;
    TTTRRunState& run = model->m_tttr;
    ASSERT_NO_FATAL_FAILURE(StartOnLibrary(library));
    WaitEnd();
    engine.SetWallClock(false);

    EXPECT_EQ(run.engineError.load(), 0);
    const RecordedFile f = ReadRecording();
    EXPECT_TRUE(f.checksumValid);
    EXPECT_EQ(f.stopReason, kStopTimeOver);
    // Every record made in the second of counting, record by record.
    const uint64_t made = stream->Delivered();
    EXPECT_GT(made, 1000000u);
    ASSERT_EQ(f.records.size(), made);
    EXPECT_TRUE(std::equal(f.records.begin(), f.records.end(), script.begin()));
    EXPECT_EQ(f.numberOfRecords, static_cast<int64_t>(made));
    EXPECT_EQ(engine.LostRecords(), 0u);
    // Half a second of empty reads of up to 300 ms each (one when a busy machine stretched
    // a read), counted from the start of the first one that ended after the time.
    EXPECT_GE(library.emptyReadsAfterTime, 1);
    EXPECT_LE(library.emptyReadsAfterTime, 3);
    EXPECT_EQ(TS770_CloseDevice(0), TS770_ERROR_NONE);
    CurrentDeviceIndex = -1;
}

}  // namespace
