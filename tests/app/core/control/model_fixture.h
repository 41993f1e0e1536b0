/*
 * Gives each test an active CHistogram model over fakes the fixture owns (profile store,
 * environment, scripted lib, recording host), with a 10000 acquisition time and 65536 histogram
 * bins. TearDown restores the process-wide first-reset flag and count-buffer refusal. model is
 * declared last, so it is destroyed before the fakes it was handed.
 */
#pragma once
// A data model with an active instrument behind the scripted library interface.

#include <gtest/gtest.h>

#include <memory>

#include "control_access.h"
#include "fake_environment.h"
#include "fake_instrument.h"
#include "process_globals.h"

class ModelFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        CHistogram::SetFirstResetPending(false);
        model = NewActiveModel(WithInstrument(TestServices(profile, environment), &lib, &host), 2);
        model->m_instrument.features = FEATURE_PROG_TD | FEATURE_PROG_HYST;
        model->m_meas.acqTime = 10000;
        model->m_instrument.histLen = 65536;
    }
    void TearDown() override {
        control::SetCountBufferRefusalForTests(false);
        CHistogram::SetFirstResetPending(true);
    }

    MemoryProfileStore profile;
    FakeEnvironment environment;
    FakeInstrument lib;
    RecordingHost host;
    std::unique_ptr<CHistogram> model;
};
