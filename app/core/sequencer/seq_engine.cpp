/*
 * Holds the sequencer's dialog values and the settings in use, and drives a SEQ run one step at a
 * time. StartNextStep gives each step a fresh StepRecord and, when the step runs a program or
 * pauses, starts a thread running RunStep on it. GetStepState polls that record, AcknowledgeStep
 * returns a finished step to idle, and Reset or the next start cuts short a pause through
 * EndPause. The thread keeps its record and the runner alive through shared pointers, so it never
 * reaches into the engine itself.
 */
#include "seq_engine.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "program_launch.h"

// Shared between the engine and one step thread; the state moves idle → running or pausing →
// finished.
struct SeqEngine::StepRecord {
    std::atomic<int> state{kStepIdle};
    std::mutex lock;  // guards the results and the wake flag
    std::condition_variable wake;
    bool woken = false;
    int startResult = 0;  // 0, -1 not started, -2 exit code unreadable
    int exitCode = 0;
    std::string errorText;
};

// Copied into the thread's lambda, so the thread never reads the engine's settings.
struct SeqEngine::StepJob {
    bool run = false;
    ProgramLaunch launch;
    int pauseMs = 0;
};

namespace {
// The result is limited to 95 characters by the fixed buffer.
std::string Format(const char* format, int a) {
    char text[96];
    std::snprintf(text, sizeof text, format, a);
    return text;
}
}  // namespace

SeqEngine::SeqEngine(std::shared_ptr<ProcessRunner> runner)
    : m_runner(std::move(runner)), m_step(std::make_shared<StepRecord>()) {
    dialog.nCycles = 1;
    dialog.executablePath = kSeqPathNotConfigured;
}

SeqEngine::~SeqEngine() {
    // Only a pause is ended; a thread still waiting on its program holds its own record and
    // finishes later.
    if (m_step->state.load(std::memory_order_acquire) == kStepPausing) {
        std::lock_guard<std::mutex> hold(m_step->lock);
        m_step->woken = true;
        m_step->wake.notify_all();
    }
}

int SeqEngine::State() const {
    return m_step->state.load(std::memory_order_acquire);
}

bool SeqEngine::ProgramUsable(const std::string& path) const {
    return ::ProgramUsable(*m_runner, path);
}

int SeqEngine::CheckSettings(const SeqSettings& s) {
    bool usable = true;
    // Fields out of range leave both the dialog value and the value in use as they were.
    if (s.nCycles >= 1 && s.nCycles <= kSeqMaxSteps) {
        dialog.nCycles = m_steps = s.nCycles;
    } else {
        usable = false;
    }
    // The unsigned cast rejects negatives in the same test: -1 becomes 4294967295, which is above
    // 3,600,000.
    if (static_cast<unsigned>(s.pause) <= static_cast<unsigned>(kSeqMaxPauseMs)) {
        dialog.pause = m_pause = s.pause;
    } else {
        usable = false;
    }
    dialog.runExecutable = m_run = s.runExecutable ? 1 : 0;
    dialog.hideWindow = m_hide = s.hideWindow ? 1 : 0;
    dialog.p2Value = s.p2Value;
    dialog.p2Name = s.p2Name;
    dialog.p2Unit = s.p2Unit;
    dialog.p3Name = s.p3Name;
    dialog.p3Unit = s.p3Unit;
    // An over-long path is kept out; it only makes the settings unusable when the run flag is set.
    if (s.executablePath.size() <= kMaxProgramPath) {
        dialog.executablePath = m_path = s.executablePath;
    } else if (m_run) {
        usable = false;
    }
    // This probes the path in use, which can be the earlier path when a new path was refused
    // above.
    if (m_run && !ProgramUsable(m_path)) usable = false;
    return usable ? 1 : 0;
}

void SeqEngine::GetSettings(SeqSettings& s) const {
    s.nCycles = m_steps;
    s.pause = m_pause;
    s.executablePath = m_path;
    s.runExecutable = m_run;
    s.hideWindow = m_hide;
    s.p2Value = dialog.p2Value;
    s.p2Name = dialog.p2Name;
    s.p2Unit = dialog.p2Unit;
    s.p3Name = dialog.p3Name;
    s.p3Unit = dialog.p3Unit;
}

bool SeqEngine::CommitDialog() {
    m_run = dialog.runExecutable ? 1 : 0;
    if (m_run) {
        // The run flag is already stored when an unusable path is refused here, but the other
        // values stay unchanged.
        if (!ProgramUsable(dialog.executablePath)) return false;
        m_path = dialog.executablePath;
    }
    m_steps = dialog.nCycles;
    m_hide = dialog.hideWindow ? 1 : 0;
    m_pause = dialog.pause;
    return true;
}

// The flag is set under the lock so that the waiting predicate cannot miss it, then the caller
// spins until RunStep stores the finished state.
void SeqEngine::EndPause() {
    {
        std::lock_guard<std::mutex> hold(m_step->lock);
        m_step->woken = true;
    }
    m_step->wake.notify_all();
    while (m_step->state.load(std::memory_order_acquire) != kStepFinished) {
        std::this_thread::yield();
    }
}

int SeqEngine::Reset() {
    const int state = State();
    // A program that is still running cannot be interrupted, so the reset is refused with -3.
    if (state == kStepRunning) return -3;
    if (state == kStepPausing) EndPause();
    // A new record detaches the engine from any old one; a thread that still holds the old record
    // keeps it alive.
    m_step = std::make_shared<StepRecord>();
    m_index = -1;
    m_polls = 0;
    return 0;
}

void SeqEngine::RunStep(const std::shared_ptr<StepRecord>& record, const StepJob& job,
                        ProcessRunner& runner) {
    if (job.run) {
        int exitCode = 0;
        std::string error;
        // Runs outside the lock; the results are published together under the lock afterwards.
        const int rc = runner.RunAndWait(job.launch, &exitCode, &error);
        std::lock_guard<std::mutex> hold(record->lock);
        record->startResult = rc;
        // The exit code is stored only for a started program whose code could be read; otherwise
        // it is 0.
        record->exitCode = rc == 0 ? exitCode : 0;
        record->errorText = error;
    }
    if (job.pauseMs > 0) {
        // Stored before the wait, so a poll during the pause reports pausing and EndPause knows
        // there is something to wake.
        record->state.store(kStepPausing, std::memory_order_release);
        std::unique_lock<std::mutex> hold(record->lock);
        // Returns when the pause expires or when woken is set; the predicate ignores spurious
        // wake-ups.
        record->wake.wait_for(hold, std::chrono::milliseconds(job.pauseMs),
                              [&] { return record->woken; });
    }
    record->state.store(kStepFinished, std::memory_order_release);
}

int SeqEngine::StartNextStep(int* index, std::string* text) {
    const int state = State();
    // The state read before EndPause is still used below; a paused step is ended and the next step
    // is started.
    if (state == kStepPausing) EndPause();
    if (state == kStepRunning) {
        if (text) *text = "SEQ exe is still running.";
        return -3;
    }
    // m_index starts at -1, so with m_steps 3 the indices given out are 0, 1 and 2, and the fourth
    // call stops.
    if (m_index >= m_steps - 1) {
        if (text) *text = "Stop index reached.";
        return kSeqStopIndexReached;
    }
    ++m_index;
    if (index) *index = m_index;
    char arguments[64];
    // Index 3 with auxiliary value 7 gives " 3 7".
    std::snprintf(arguments, sizeof arguments, " %d %d", m_index, dialog.p2Value);

    StepJob job;
    job.run = m_run != 0;
    job.pauseMs = m_pause;
    if (job.run) job.launch = BuildLaunch(m_path, arguments, m_hide != 0, m_runner->SystemFolder());
    // A fresh record per step; its first state is set before the thread runs, so a
    // poll in between never takes the step for idle.
    auto record = std::make_shared<StepRecord>();
    m_step = record;
    // A step with neither a program nor a pause is finished at once and starts no thread.
    if (!job.run && job.pauseMs <= 0) {
        record->state.store(kStepFinished, std::memory_order_release);
        return 0;
    }
    record->state.store(job.run ? kStepRunning : kStepPausing, std::memory_order_release);
    std::shared_ptr<ProcessRunner> runner = m_runner;
    std::string error;
    // The lambda captures copies of the record, the job and the runner, so the thread keeps all
    // three alive whatever happens to the engine.
    if (!m_runner->StartThread([record, job, runner] { RunStep(record, job, *runner); }, &error)) {
        // On a failed start the fresh record is left idle, with its start result still 0.
        record->state.store(kStepIdle, std::memory_order_release);
        if (text) *text = error;
        return -2;
    }
    return 0;
}

int SeqEngine::GetStepState(int* index, std::string* text, int* exitCode) {
    if (index) *index = m_index;
    std::string message = "No error.";
    int result = kStepIdle;
    // The trailing star alternates on successive polls while running or pausing: on poll 0 it is
    // absent, on poll 1 it is present.
    const bool odd = (m_polls & 1u) != 0;
    switch (State()) {
        case kStepRunning:
            message =
                Format(odd ? " SEQ exec running at index %d  *" : " SEQ exec running at index %d  ",
                       m_index);
            ++m_polls;
            result = kStepRunning;
            break;
        case kStepPausing:
            message =
                Format(odd ? " SEQ pausing at index %d  *" : " SEQ pausing at index %d  ", m_index);
            ++m_polls;
            // A pause is reported to the caller as running.
            result = kStepRunning;
            break;
        case kStepFinished: {
            std::lock_guard<std::mutex> hold(m_step->lock);
            if (exitCode) *exitCode = m_step->exitCode;
            message = Format(" SEQ finished at index %d", m_index);
            result = kStepFinished;
            break;
        }
        // Idle and any other state: failures are read here, so a failed start or a negative exit
        // code shows once the step is idle.
        default: {
            std::lock_guard<std::mutex> hold(m_step->lock);
            char line[1200];
            if (m_step->startResult < 0) {
                std::snprintf(line, sizeof line,
                              " Calling SEQ exe failed at index % d with error: %s", m_index,
                              m_step->errorText.c_str());
                message = line;
                result = kStepFailed;
            } else if (m_step->exitCode < 0) {
                if (exitCode) *exitCode = m_step->exitCode;
                std::snprintf(line, sizeof line, " SEQ exe failed at index % d with retcode % d",
                              m_index, m_step->exitCode);
                message = line;
                result = kStepFailed;
            }
            break;
        }
    }
    if (text) *text = message;
    return result;
}

int SeqEngine::AcknowledgeStep() {
    m_polls = 0;
    int expected = kStepFinished;
    // Only a finished step can be acknowledged; any other state leaves the record alone and
    // returns -5.
    return m_step->state.compare_exchange_strong(expected, kStepIdle, std::memory_order_acq_rel)
               ? 0
               : -5;
}
