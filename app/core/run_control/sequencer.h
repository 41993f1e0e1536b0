#pragma once
// The sequencer as the view's run control drives it: settings check, reset, the next
// step, the state of the current step and its acknowledgement.

#include <string>

#include "model_records.h"

// States of a sequencer step. GetStepState answers a pause as running and a failed
// step as kStepFailed.
enum SeqStepState : int {
    kStepFailed = -1,
    kStepIdle = 0,
    kStepRunning = 1,
    kStepPausing = 2,
    kStepFinished = 3,
};

// StartNextStep's answer when the stop index was reached: the sequence ends.
constexpr int kSeqStopIndexReached = -4;

class Sequencer {
  public:
    virtual ~Sequencer() = default;
    // Non-zero when the settings are usable for a run.
    virtual int CheckSettings(const SeqSettings& settings) = 0;
    // 0, or negative while the step program of an earlier run still runs.
    virtual int Reset() = 0;
    // 0 when the next step started; kSeqStopIndexReached when the stop index was
    // reached; other negative values are failures described by the text.
    virtual int StartNextStep(int* index, std::string* text) = 0;
    // kStepRunning (also while pausing), kStepFinished, kStepIdle or kStepFailed.
    virtual int GetStepState(int* index, std::string* text, int* exitCode) = 0;
    virtual int AcknowledgeStep() = 0;
};
