// The recorder on libts770 through the real libusb, with the emulated instrument
// unplugged in the middle of the run: the run ends with a transfer error, the file
// says "Data xfer fail" and holds every record read before, with a valid header.
#include <gtest/gtest.h>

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
#include "tttr_engine_error.h"

namespace {

using namespace ts770test;

EmulatedInstruments* const g_env = EmulatedInstruments::InstallMeasuring();

// The program's library calls, with the plug pulled just before the sixth read.
class UnpluggingDevice : public LibraryTTTRDevice {
  public:
    int ReadFiFo(unsigned int* buffer, int* nactual) override {
        if (++m_reads == 6) g_env->Bus().Unplug(0);
        return LibraryTTTRDevice::ReadFiFo(buffer, nactual);
    }

  private:
    int m_reads = 0;
};

TEST_F(RecorderTest, UnpluggedInstrumentEndsWithTransferErrorAndACompleteFile) {
    ASSERT_NO_FATAL_FAILURE(OpenLibraryInstrument());
    sim::MeasurementEngine& engine = *g_env->Measurement(0).engine;
    auto stream = std::make_shared<sim::ScriptedStream>(std::vector<uint32_t>(4096, 0x00000123));
    stream->SetLoop(true);
    engine.SetSource(stream);
    engine.SetFreeRunning(true);

    model->m_tttr.acquisitionTime = 100000;
    UnpluggingDevice library;
    TTTRRunState& run = model->m_tttr;
    ASSERT_NO_FATAL_FAILURE(StartOnLibrary(library));
    WaitEnd();

    EXPECT_EQ(run.engineError.load(), kTTTRTransferFailed);
    EXPECT_EQ(run.stopReason.load(), kStopXferFail);
    const RecordedFile f = ReadRecording();
    EXPECT_TRUE(f.checksumValid);
    EXPECT_EQ(f.stopReason, kStopXferFail);
    EXPECT_GT(f.records.size(), 0u);
    EXPECT_EQ(f.numberOfRecords, static_cast<int64_t>(f.records.size()));
    EXPECT_EQ(f.records.front(), 0x00000123u);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"run.btu"});
    EXPECT_EQ(TS770_CloseDevice(0), TS770_ERROR_NONE);
    CurrentDeviceIndex = -1;
}

}  // namespace
