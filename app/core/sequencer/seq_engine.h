#pragma once
// The sequencer's step engine: the values of its dialog, the settings in use, and
// the steps of a SEQ run. Before each step's measurement a thread of its own may run
// the user's program (with the step index and the auxiliary value as arguments) and
// then pause; the view polls the step's state from its timer.
//
// Each step has a record of its own, shared with its thread, so a thread that
// outlives the engine (its program still running when the view goes) only ever
// touches its own record. The state is atomic; the results sit behind a lock.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "model_records.h"
#include "process_runner.h"
#include "sequencer.h"

constexpr int kSeqMaxSteps = 512;
constexpr int kSeqMaxPauseMs = 3600000;
constexpr const char* kSeqPathNotConfigured = "not yet configured";

class SeqEngine : public Sequencer {
  public:
    explicit SeqEngine(std::shared_ptr<ProcessRunner> runner);
    // A pause in progress is ended; a running program's thread keeps its own record.
    ~SeqEngine() override;
    SeqEngine(const SeqEngine&) = delete;
    SeqEngine& operator=(const SeqEngine&) = delete;

    // The values the dialog shows and edits (path, auxiliary value, names, flags).
    SeqSettings dialog;

    // The settings into the dialog's values and into use; non-zero when usable for a
    // run (number 1..512, pause 0..3,600,000 ms, and with the run flag an existing
    // program). The path, auxiliary value and names are taken whatever the run flag,
    // so that OK with the flag off keeps them.
    int CheckSettings(const SeqSettings& settings) override;
    // The settings in use, and the dialog's auxiliary value and names.
    void GetSettings(SeqSettings& settings) const;
    // OK of the dialog: false when the run flag is set and the program is not usable
    // (the dialog then says so and stays open); else the dialog's values go into use.
    bool CommitDialog();
    bool ProgramUsable(const std::string& path) const;

    int Reset() override;
    int StartNextStep(int* index, std::string* text) override;
    int GetStepState(int* index, std::string* text, int* exitCode) override;
    int AcknowledgeStep() override;

    int StepIndex() const { return m_index; }
    int State() const;

  private:
    struct StepRecord;
    struct StepJob;
    static void RunStep(const std::shared_ptr<StepRecord>& record, const StepJob& job,
                        ProcessRunner& runner);
    void EndPause();

    std::shared_ptr<ProcessRunner> m_runner;
    std::shared_ptr<StepRecord> m_step;  // the current step's record
    // In use.
    int m_steps = 1;
    int m_pause = 0;
    int m_run = 0;
    int m_hide = 0;
    std::string m_path = kSeqPathNotConfigured;
    int m_index = -1;
    unsigned m_polls = 0;
};
