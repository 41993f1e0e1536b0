/*
 * Holds the fixture's out-of-line parts. Each test gets a fresh temporary folder, a reset fake
 * instrument and a two-curve model set to T2. Runs are built from a setup whose measuring-thread
 * sleeps advance a fake clock instead of pausing, started only after the data file is opened and
 * its header written, and awaited through the recorder the run state holds. Finished files are
 * read back as header length, checksum verdict, whole 4-byte records and selected result tags, and
 * SummariseRecords decodes records into photon and marker counts and the span they cover.
 */
#include "recorder_fixture.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <thread>

#include "header_checksum.h"
#include "recording_file.h"
#include "tttr_run_texts.h"

using measfile::TagInt;
using measfile::TagOffset;

std::string NewTestFolder(const char* stem) {
    static std::atomic<unsigned> counter{0};
    std::error_code error;
    const auto base = std::filesystem::temp_directory_path(error);
    // Each attempt gets a new name from the steady clock's ticks and the process-wide counter, so
    // a name already taken is retried; after 100 failures the result is "".
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
        const auto path = base / (std::string(stem) + std::to_string(ticks % 1000000007) + "_" +
                                  std::to_string(counter++));
        if (std::filesystem::create_directory(path, error)) return path.string();
    }
    return "";
}

void RecorderTest::SetUp() {
    MeasFileTest::SetUp();
    // FakeTTTRDevice holds a std::atomic, so it cannot be assigned a new value; destroying it and
    // constructing it again in place resets every script field and counter.
    device.~FakeTTTRDevice();  // a fresh instrument for every run of a test
    new (&device) FakeTTTRDevice();
    folder = NewTestFolder("ts770rec");
    ASSERT_FALSE(folder.empty());
    model = FilledModel(2);
    model->m_tttr.mode = MODE_T2;
    model->m_tttr.acquisitionTime = 1000;
    model->m_tttr.markerEdges[1] = 1;
    model->m_tttr.markerHoldoff = 70;
    SetCorrelatorFeed(0);
    clockMs = 0;
}

void RecorderTest::TearDown() {
    if (model) {
        // Any run still going is awaited before the model that holds its run state is destroyed.
        if (TTTRRecorder* r = RunRecorder(model->m_tttr)) r->WaitEnded(std::chrono::hours(1));
        model.reset();
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

RecorderSetup RecorderTest::RunSetup() {
    RecorderSetup setup;
    setup.device = &device;
    // Measuring-thread sleeps never pause: each one counts for the device's late reads and
    // advances the fake clock, so three 100 ms sleeps make the clock read 300. The writing thread
    // pauses 200 µs for real.
    setup.sleep = [this](RecorderThread thread, int ms) {
        if (thread == RecorderThread::kMeasuring) {
            ++device.measureSleeps;
            clockMs += ms;
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    };
    setup.clock = [this] { return clockMs.load(); };
    return setup;
}

void RecorderTest::Start(RecordSink* sink, RecorderPlatform* platform) {
    TTTRRunState& run = model->m_tttr;
    // File, then header, then threads; a failed step ends Start with the threads never started.
    ASSERT_TRUE(OpenRecordingFile(run, path()));
    ASSERT_TRUE(WriteTTTRHeader(*model));
    RecorderSetup setup = RunSetup();
    setup.sink = sink;
    setup.platform = platform;
    ASSERT_TRUE(StartTTTRWorkers(run, setup));
    recorder = RunRecorder(run);
}

void RecorderTest::WaitEnd() {
    WaitRecorderExit(recorder, nullptr, nullptr);
    EXPECT_FALSE(recorder->Running());
}

namespace {

double TagDouble(const std::vector<uint8_t>& bytes, int64_t head) {
    double value = -1;
    // The double sits 40 bytes into the tag entry, so the entry needs 48 bytes; -1 when the tag is
    // missing or cut short.
    if (head < 0 || static_cast<size_t>(head) + 48 > bytes.size()) return value;
    std::memcpy(&value, &bytes[static_cast<size_t>(head) + 40], sizeof value);
    return value;
}

int64_t IntTag(const std::vector<uint8_t>& bytes, const char* ident, int32_t index = -1) {
    const int64_t head = TagOffset(bytes, ident, index);
    // -12345 marks a missing tag, apart from the -1 defaults of RecordedFile.
    return head < 0 ? -12345 : TagInt(bytes, head);
}

}  // namespace

RecordedFile RecorderTest::ReadRecording() const {
    return ReadRecordedFile(path());
}

RecordedFile ReadRecordedFile(const std::string& path) {
    RecordedFile f;
    std::ifstream in(path, std::ios::binary);
    f.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    f.headerLength = measfile::HeaderLengthOf(f.bytes);
    // On a header length under 8 or past the file's end only bytes and headerLength are set, and
    // the checksum counts as invalid.
    if (f.headerLength < 8 || static_cast<size_t>(f.headerLength) > f.bytes.size()) return f;
    const size_t p = static_cast<size_t>(f.headerLength);
    uint32_t stored = 0;
    std::memcpy(&stored, &f.bytes[p - 4], 4);
    f.checksumValid = HeaderChecksum(f.bytes.data(), f.headerLength) == stored;
    // A partial record at the end is dropped: 10 bytes after the header give 2 records.
    f.records.resize((f.bytes.size() - p) / 4);
    if (!f.records.empty()) std::memcpy(f.records.data(), &f.bytes[p], f.records.size() * 4);
    f.numberOfRecords = IntTag(f.bytes, "TTResult_NumberOfRecords");
    f.stopReason = IntTag(f.bytes, "TTResult_StopReason");
    f.stopAfter = IntTag(f.bytes, "TTResult_StopAfter");
    f.warningFlags = IntTag(f.bytes, "TTResult_MDescWarningFlags");
    f.syncRate = IntTag(f.bytes, "TTResult_SyncRate");
    for (int i = 0; i < 2; ++i) f.inputRate[i] = IntTag(f.bytes, "TTResult_InputRate", i);
    f.globalResolution = TagDouble(f.bytes, TagOffset(f.bytes, "MeasDesc_GlobalResolution", -1));
    return f;
}

StreamSummary SummariseRecords(const std::vector<uint32_t>& records, int mode, double resolutionS,
                               double syncHz) {
    StreamSummary s;
    // Overflow records (channel 63) add count × wrap to the time base, a count of 0 counting as
    // one wrap; in T3 a count of 3 adds 3072 sync periods.
    const uint32_t wrap = mode == 3 ? 1024u : 1u << 25;
    const uint32_t mask = wrap - 1;
    uint64_t base = 0;
    uint64_t last = 0;
    for (uint32_t r : records) {
        const uint32_t channel = (r >> 25) & 0x3Fu;
        if ((r & 0x80000000u) != 0) {
            if (channel == 63) {
                const uint32_t count = r & mask;
                base += uint64_t{wrap} * (count == 0 ? 1 : count);
                continue;
            }
            ++s.other;
            // Marker records: bit k of the channel field is marker k + 1.
            for (int k = 0; k < 4 && channel <= 15; ++k) {
                if (channel & (1u << k)) ++s.markers[k];
            }
            continue;
        }
        ++s.photons;
        last = base + (r & mask);
    }
    s.spanSeconds =
        mode == 3 ? static_cast<double>(last) / syncHz : static_cast<double>(last) * resolutionS;
    return s;
}

std::vector<std::string> RecorderTest::FolderEntries() const {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a missing folder gives an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}
