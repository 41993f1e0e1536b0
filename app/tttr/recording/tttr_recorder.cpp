// The two threads of a run and their start.
#include "tttr_recorder.h"

#include "correlator_engine.h"
#include "histogram.h"

namespace {

std::function<void(RecorderThread, int)> DefaultPauses(TTTRRing& ring) {
    return [&ring](RecorderThread thread, int ms) {
        if (thread == RecorderThread::kWriting) {
            ring.WaitForBlock(ms);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
    };
}

void FeedCorrelator(const uint32_t* records, int count) {
    CorrFeedRecords(records, count);
}

RecordSink& SinkOf(const RecorderSetup& setup, std::unique_ptr<FileRecordSink>& fileSink,
                   TTTRRunState& run) {
    if (setup.sink != nullptr) return *setup.sink;
    fileSink = std::make_unique<FileRecordSink>(run.dataFile);
    return *fileSink;
}

std::function<void(const uint32_t*, int)> FeedOf(const RecorderSetup& setup) {
    if (!CorrelatorFeedOn()) return nullptr;
    if (setup.correlate) return setup.correlate;
    // The read-out never waits for a compute pass: blocks wait in the correlator's pending
    // batch for the next pass, and a correlator that falls behind beyond it drops
    // correlation work, never records.
    CorrSetFeedNeverWaits(1);
    return FeedCorrelator;
}

}  // namespace

TTTRRecorder::TTTRRecorder(TTTRRunState& run, const RecorderSetup& setup)
    : m_context{run,
                *setup.device,
                setup.ring != nullptr ? *setup.ring : ProcessTTTRRing(),
                SinkOf(setup, m_fileSink, run),
                setup.platform != nullptr ? *setup.platform : SystemRecorderPlatform(),
                setup.sleep
                    ? setup.sleep
                    : DefaultPauses(setup.ring != nullptr ? *setup.ring : ProcessTTTRRing()),
                FeedOf(setup),
                setup.clock} {}

TTTRRecorder::~TTTRRecorder() {
    if (m_measure.joinable()) m_measure.join();
    if (m_write.joinable()) m_write.join();
}

void TTTRRecorder::Start() {
    TTTRRunState& run = m_context.run;
    run.recordCount = 0;
    // The reason is set before the threads start: a stop requested at once keeps its own.
    run.BeginRun(0);
    m_context.ring.ResetWriterDone();
    m_started = true;
    m_measure = std::thread([this] {
        m_measureResult = TTTRMeasureThread(m_context);
        Finished();
    });
    m_write = std::thread([this] {
        TTTRWriteThread(m_context);
        Finished();
    });
}

void TTTRRecorder::Finished() {
    std::lock_guard<std::mutex> lock(m_doneLock);
    ++m_threadsDone;
    m_doneEvent.notify_all();
}

bool TTTRRecorder::Running() const {
    std::lock_guard<std::mutex> lock(m_doneLock);
    return m_started && m_threadsDone < 2;
}

bool TTTRRecorder::WaitEnded(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_doneLock);
    return m_doneEvent.wait_for(lock, timeout, [this] { return !m_started || m_threadsDone == 2; });
}

TTTRRecorder* RunRecorder(TTTRRunState& run) {
    return static_cast<TTTRRecorder*>(run.workers.get());
}

bool StartTTTRWorkers(TTTRRunState& run, const RecorderSetup& setup) {
    TTTRRecorder* previous = RunRecorder(run);
    if (setup.device == nullptr || (previous != nullptr && previous->Running())) return false;
    run.workers.reset();  // the previous run's threads have ended: joined here
    auto recorder = std::make_shared<TTTRRecorder>(run, setup);
    recorder->Start();
    run.workers = recorder;
    return true;
}

bool StartTTTRWorkers(CHistogram& model) {
    RecorderSetup setup;
    setup.device = model.Services().tttrDevice;
    return StartTTTRWorkers(model.m_tttr, setup);
}
