// The recorder fixture's runs on the library (the emulated recorder tests alone link it).
#include "process_globals.h"
#include "recorder_fixture.h"
#include "recording_file.h"
#include "ts770lib.h"

void RecorderTest::OpenLibraryInstrument() {
    char serial[8] = {};
    ASSERT_EQ(TS770_OpenDevice(0, serial), TS770_ERROR_NONE);
    ASSERT_EQ(TS770_Initialize(0, MODE_T2, REFSRC_INTERNAL), TS770_ERROR_NONE);
    CurrentDeviceIndex = 0;
}

void RecorderTest::StartOnLibrary(TTTRDevice& device) {
    TTTRRunState& run = model->m_tttr;
    ASSERT_TRUE(OpenRecordingFile(run, path()));
    ASSERT_TRUE(WriteTTTRHeader(*model));
    RecorderSetup setup = RunSetup();
    setup.device = &device;
    setup.sleep = nullptr;  // the real pauses and clock
    setup.clock = nullptr;
    ASSERT_TRUE(StartTTTRWorkers(run, setup));
    recorder = RunRecorder(run);
}
