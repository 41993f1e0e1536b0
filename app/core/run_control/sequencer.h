#pragma once
// The sequencer as the view's run control drives it: settings check, reset, the next
// step, the state of the current step and its acknowledgement.

#include <string>

#include "model_records.h"

class Sequencer {
  public:
    virtual ~Sequencer() = default;
    // Non-zero when the settings are usable for a run.
    virtual int CheckSettings(const SeqSettings& settings) = 0;
    // 0, or negative while the step program of an earlier run still runs.
    virtual int Reset() = 0;
    // 0 when the next step started; -4 when the stop index was reached; other
    // negative values are failures described by the text.
    virtual int StartNextStep(int* index, std::string* text) = 0;
    // 1 running or pausing, 3 finished, 0 idle, -1 failed.
    virtual int GetStepState(int* index, std::string* text, int* exitCode) = 0;
    virtual int AcknowledgeStep() = 0;
};
