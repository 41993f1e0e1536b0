#pragma once
// The run control over a model with a scripted instrument, recorded windows and a
// sequencer without step program.

#include <memory>

#include "fake_run_ui.h"
#include "model_fixture.h"
#include "run_control.h"

class RunFixture : public ModelFixture {
  protected:
    void SetUp() override {
        ModelFixture::SetUp();
        model->m_profile.dispRate = 100;
        model->m_instrument.numInputChannels = 1;
        run = std::make_unique<RunControl>(*model, ui, seq);
    }
    // Puts counts into channel 0 so that polls give this run data.
    void SomeCounts() { lib.histograms[100] = 1000; }
    bool KeepAwakeReleased() const {
        return !host.executionStates.empty() && host.executionStates.back() == 0x80000000u;
    }

    FakeRunUi ui;
    FakeSequencer seq;
    std::unique_ptr<RunControl> run;
};
