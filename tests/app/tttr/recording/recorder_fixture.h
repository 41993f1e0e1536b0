#pragma once
// Fixture of the recording engine's tests: a model with a written time-tagged
// header in a fresh folder, a scripted instrument, runs started and awaited, and the
// finished file read back tag by tag.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fake_tttr_device.h"
#include "measfile_fixture.h"
#include "measurement_files.h"
#include "tttr_recorder.h"

// A finished recording as read back from its file.
struct RecordedFile {
    std::vector<uint8_t> bytes;
    int64_t headerLength = 0;
    std::vector<uint32_t> records;  // the data part
    int64_t numberOfRecords = -1;
    int64_t stopReason = 99;
    int64_t stopAfter = -1;
    int64_t warningFlags = -1;
    int64_t syncRate = -1;  // the rate tags are integers
    int64_t inputRate[2] = {-1, -1};
    double globalResolution = -1;
    bool checksumValid = false;
};

// A finished recording read back from the file at path.
RecordedFile ReadRecordedFile(const std::string& path);

// What a recording's records say: photons, markers (per marker input), and the
// counting time they span.
struct StreamSummary {
    uint64_t photons = 0;
    uint64_t other = 0;  // markers and any record neither photon nor overflow
    uint64_t markers[4] = {};
    double spanSeconds = 0;
};

// Decodes T2 (mode 2) or T3 (mode 3) records: T3 time runs in sync periods (syncHz),
// T2 time in units of resolutionS seconds.
StreamSummary SummariseRecords(const std::vector<uint32_t>& records, int mode, double resolutionS,
                               double syncHz);

// A new empty folder in the system's temporary folder; "" when none could be made.
std::string NewTestFolder(const char* stem);

class RecorderTest : public measfile::MeasFileTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The run's setup: the fake device, sleeps that move the fake clock (measuring
    // thread: the device's sleep count and the drain's milliseconds) or pause briefly
    // (writing thread).
    RecorderSetup RunSetup();
    // Opens the data file at path(), writes the header (mode and acquisition time as
    // set in model->m_tttr) and starts the threads.
    void Start(RecordSink* sink = nullptr, RecorderPlatform* platform = nullptr);
    // Opens the instrument at index 0 through the library in T2 as the program's device.
    void OpenLibraryInstrument();
    // Writes the header and starts a run on `device` (the library's calls) with the
    // real pauses and clock.
    void StartOnLibrary(TTTRDevice& device);
    // Waits for the run's threads to end.
    void WaitEnd();
    RecordedFile ReadRecording() const;
    // Names in the folder (the recording and nothing else after a run).
    std::vector<std::string> FolderEntries() const;
    std::string path() const { return folder + "/run.btu"; }

    std::string folder;
    std::unique_ptr<CHistogram> model;
    FakeTTTRDevice device;
    std::atomic<int64_t> clockMs{0};  // the measuring thread's fake clock
    TTTRRecorder* recorder = nullptr;
};
