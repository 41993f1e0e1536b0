// The sequencer's step engine over a scripted operating system: states, texts,
// results, pauses and the settings in use.
#include "seq_engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "fake_runner.h"
#include "program_launch.h"

namespace {

// A full path with a space in it; SetUp registers it as a regular file, and the launch test
// expects it quoted on the command line.
const char* const kHelper = "C:\\my tools\\helper.exe";

// Each test gets a fresh FakeRunner shared with a fresh SeqEngine, so path kinds, thread refusal
// and program outcomes can be scripted through runner while the engine acts on them.
class SeqEngineTest : public ::testing::Test {
  protected:
    // Only these two paths are known to the fake runner; with the run flag on, any other path is
    // refused.
    void SetUp() override {
        runner->paths[kHelper] = PathKind::RegularFile;
        runner->paths["C:\\my tools"] = PathKind::Folder;
    }
    // The auxiliary values stay fixed so later tests can see them survive a commit and see 42
    // reach the command line.
    SeqSettings Settings(int steps, int pause, bool run) {
        SeqSettings s;
        s.nCycles = steps;
        s.pause = pause;
        s.runExecutable = run ? 1 : 0;
        s.executablePath = kHelper;
        s.p2Value = 42;
        s.p2Name = "Temp";
        s.p2Unit = "K";
        s.p3Name = "Ret";
        s.p3Unit = "-";
        return s;
    }
    // Waits (without a fixed sleep) until the step leaves the running and pausing states.
    int WaitForState(int wanted) {
        while (engine->State() != wanted) std::this_thread::yield();
        return wanted;
    }
    // The index written by GetStepState is dropped. Results seen in these tests: 0 with nothing to
    // report, 1 while running or pausing, 3 for a finished step not yet acknowledged, -1 for a
    // failure after acknowledgement.
    std::string Poll(int* result, int* exitCode = nullptr) {
        int index = -9;
        std::string text;
        *result = engine->GetStepState(&index, &text, exitCode);
        return text;
    }

    // Declared before engine, so it is built first and can be handed to the engine's constructor;
    // members are initialised in declaration order.
    std::shared_ptr<FakeRunner> runner = std::make_shared<FakeRunner>();
    std::unique_ptr<SeqEngine> engine = std::make_unique<SeqEngine>(runner);
};

// Without a program or a pause, each step finishes before StartNextStep returns; nCycles of 2
// allows indices 0 and 1 only.
TEST_F(SeqEngineTest, StepsWithoutProgramOrPauseFinishAtOnceUpToTheStopIndex) {
    // A nonzero result means the settings were accepted, as the table test also reads it.
    ASSERT_NE(0, engine->CheckSettings(Settings(2, 0, false)));
    ASSERT_EQ(0, engine->Reset());
    int result = 0;
    EXPECT_EQ("No error.", Poll(&result));
    EXPECT_EQ(0, result);
    for (int step = 0; step < 2; ++step) {
        int index = -1;
        std::string text;
        ASSERT_EQ(0, engine->StartNextStep(&index, &text));
        EXPECT_EQ(step, index);
        EXPECT_EQ(" SEQ finished at index " + std::to_string(step), Poll(&result));
        EXPECT_EQ(3, result);
        EXPECT_EQ(0, engine->AcknowledgeStep());
        // A second acknowledgement of the same step is refused with -5.
        EXPECT_EQ(-5, engine->AcknowledgeStep());
    }
    int index = -1;
    std::string text;
    // Index 2 is the stop index, so -4 comes back and nothing starts.
    EXPECT_EQ(-4, engine->StartNextStep(&index, &text));
    EXPECT_EQ("Stop index reached.", text);
}

// Each poll while the program runs flips the tail of the text between two spaces and a star; Reset
// and StartNextStep are both refused with -3.
TEST_F(SeqEngineTest, ARunningProgramBlinksAndBlocksResetAndTheNextStep) {
    engine->CheckSettings(Settings(3, 0, true));
    engine->Reset();
    int index = -1;
    std::string text;
    ASSERT_EQ(0, engine->StartNextStep(&index, &text));
    int result = 0;
    EXPECT_EQ(" SEQ exec running at index 0  ", Poll(&result));
    EXPECT_EQ(1, result);
    EXPECT_EQ(" SEQ exec running at index 0  *", Poll(&result));
    EXPECT_EQ(-3, engine->Reset());
    EXPECT_EQ(-3, engine->StartNextStep(&index, &text));
    EXPECT_EQ("SEQ exe is still running.", text);
    EXPECT_EQ(0, engine->StepIndex());

    // The middle field is the exit code; a first field of 0 means the launch itself worked.
    runner->Finish({0, 7, ""});
    // The step ends asynchronously after Finish, hence the wait before polling for the exit code.
    WaitForState(kStepFinished);
    int exitCode = 0;
    EXPECT_EQ(" SEQ finished at index 0", Poll(&result, &exitCode));
    EXPECT_EQ(7, exitCode);
    engine->AcknowledgeStep();
    EXPECT_EQ("No error.", Poll(&result));  // a positive exit code is no failure
    EXPECT_EQ(0, result);
}

// The success or failure text and its result appear only after AcknowledgeStep; the failure texts
// put two spaces before the index.
TEST_F(SeqEngineTest, FailuresAreReportedAfterTheStepWithTheirExactTexts) {
    engine->CheckSettings(Settings(4, 0, true));
    engine->Reset();
    const FakeRunner::Outcome outcomes[] = {
        {0, 7, ""},
        {-1, 0, "CreateProcess failed with error 2: File not found.\r\n\n"},
        {0, -1, ""},
    };
    const char* const texts[] = {
        "No error.",
        (" Calling SEQ exe failed at index  1 with error: CreateProcess failed with error 2: "
         "File not found.\r\n\n"),
        " SEQ exe failed at index  2 with retcode -1",
    };
    for (int step = 0; step < 3; ++step) {
        int index = -1;
        std::string text;
        ASSERT_EQ(0, engine->StartNextStep(&index, &text)) << step;
        runner->Finish(outcomes[step]);
        WaitForState(kStepFinished);
        int result = 0;
        // Seeded with 99 to prove the exit code is written every time, 0 for the launch that
        // failed.
        int exitCode = 99;
        Poll(&result, &exitCode);
        // A start that failed leaves no exit code of an earlier step behind.
        EXPECT_EQ(outcomes[step].exitCode, exitCode) << step;
        engine->AcknowledgeStep();
        EXPECT_EQ(texts[step], Poll(&result)) << step;
        EXPECT_EQ(step == 0 ? 0 : -1, result) << step;
    }
}

// A pause of 3600000 cannot elapse during the test; unlike a running program, it blocks neither
// StartNextStep nor Reset.
TEST_F(SeqEngineTest, APauseIsCutShortByTheNextStepAndByReset) {
    engine->CheckSettings(Settings(3, 3600000, false));
    engine->Reset();
    int index = -1;
    std::string text;
    ASSERT_EQ(0, engine->StartNextStep(&index, &text));
    int result = 0;
    EXPECT_EQ(" SEQ pausing at index 0  ", Poll(&result));
    EXPECT_EQ(1, result);
    EXPECT_EQ(" SEQ pausing at index 0  *", Poll(&result));
    ASSERT_EQ(0, engine->StartNextStep(&index, &text));  // cuts the hour short
    EXPECT_EQ(1, index);
    // Step 1 has its own pause, so the engine is pausing again.
    EXPECT_EQ(kStepPausing, engine->State());
    EXPECT_EQ(0, engine->Reset());
    EXPECT_EQ(kStepIdle, engine->State());
    // Reset sends the index back to -1, so the next start is index 0 again.
    EXPECT_EQ(-1, engine->StepIndex());
}

TEST_F(SeqEngineTest, AThreadThatCannotStartIsReported) {
    engine->CheckSettings(Settings(3, 10, false));
    engine->Reset();
    runner->refuseThreads = true;
    int index = -1;
    std::string text;
    // The system's error text comes back with -2, and the engine stays idle.
    EXPECT_EQ(-2, engine->StartNextStep(&index, &text));
    EXPECT_EQ("CreateThread failed with error 8: Not enough memory.\n", text);
    EXPECT_EQ(kStepIdle, engine->State());
}

// Command line: the quoted path, two spaces, the step index, a space and p2Value; the working
// folder is the one holding the program.
TEST_F(SeqEngineTest, TheProgramGetsIndexAndAuxiliaryValueInItsOwnFolder) {
    engine->CheckSettings(Settings(2, 0, true));
    engine->Reset();
    for (int step = 0; step < 2; ++step) {
        int index = -1;
        std::string text;
        ASSERT_EQ(0, engine->StartNextStep(&index, &text));
        runner->Finish({0, 0, ""});
        WaitForState(kStepFinished);
        engine->AcknowledgeStep();
    }
    const std::vector<ProgramLaunch> launches = runner->Launches();
    ASSERT_EQ(2u, launches.size());
    EXPECT_EQ(kHelper, launches[0].application);
    EXPECT_EQ("\"C:\\my tools\\helper.exe\"  0 42", launches[0].commandLine);
    EXPECT_EQ("\"C:\\my tools\\helper.exe\"  1 42", launches[1].commandLine);
    EXPECT_EQ("C:\\my tools", launches[0].folder);
}

TEST_F(SeqEngineTest, TheStepRecordOutlivesTheEngine) {
    engine->CheckSettings(Settings(2, 50, true));
    engine->Reset();
    int index = -1;
    std::string text;
    ASSERT_EQ(0, engine->StartNextStep(&index, &text));
    // Ensures the step thread has launched the program before the engine is destroyed.
    runner->WaitForLaunches(1);
    engine.reset();  // the view goes while the program still runs
    runner->Finish({0, 3, ""});
    // The thread ends on its own record; the sanitizers see any use of the engine.
    std::weak_ptr<FakeRunner> watch = runner;
    // Drops the test's own reference; the loop below waits until no reference to the runner is
    // left.
    runner.reset();
    while (!watch.expired()) std::this_thread::yield();
}

// Accepted here: nCycles 1 to 512, pause 0 to 3600000 and, only with the run flag on, a full path
// of an existing regular file; a path of 4000 characters is refused.
TEST_F(SeqEngineTest, CheckSettingsTable) {
    struct Case {
        int steps;
        int pause;
        bool run;
        std::string path;
        int expected;
    } cases[] = {
        {1, 0, false, kHelper, 1},
        {512, 3600000, true, kHelper, 1},
        {0, 0, false, kHelper, 0},
        {513, 0, false, kHelper, 0},
        {1, -1, false, kHelper, 0},
        {1, 3600001, false, kHelper, 0},
        {1, 0, true, "C:\\my tools", 0},  // a folder
        {1, 0, true, "C:\\missing.exe", 0},
        {1, 0, false, "C:\\missing.exe", 1},  // not needed without the run flag
        {1, 0, true, "helper.exe", 0},        // not a full path
        {1, 0, true, std::string(4000, 'a'), 0},
    };
    for (const Case& c : cases) {
        SeqSettings s = Settings(c.steps, c.pause, c.run);
        s.executablePath = c.path;
        // Any nonzero result folds to 1, so each case reads as accepted or refused.
        EXPECT_EQ(c.expected, engine->CheckSettings(s) != 0 ? 1 : 0)
            << c.steps << " " << c.pause << " " << c.run << " " << c.path.substr(0, 40);
    }
}

// CheckSettings loads the settings into the public dialog; CommitDialog stores the dialog for
// GetSettings, keeping the path and names while the run flag is off.
TEST_F(SeqEngineTest, OkWithTheRunFlagOffKeepsTheStoredProgramAndNames) {
    const SeqSettings stored = Settings(5, 200, false);
    engine->CheckSettings(stored);
    EXPECT_EQ(kHelper, engine->dialog.executablePath);
    EXPECT_EQ(42, engine->dialog.p2Value);
    engine->dialog.nCycles = 6;
    ASSERT_TRUE(engine->CommitDialog());
    SeqSettings out;
    engine->GetSettings(out);
    EXPECT_EQ(6, out.nCycles);
    EXPECT_EQ(200, out.pause);
    EXPECT_EQ(stored.executablePath, out.executablePath);
    EXPECT_EQ(42, out.p2Value);
    EXPECT_EQ("Temp", out.p2Name);
    EXPECT_EQ("K", out.p2Unit);
    EXPECT_EQ("Ret", out.p3Name);
    EXPECT_EQ(0, out.runExecutable);

    // With the run flag on, the commit checks the path against the runner's known paths.
    engine->dialog.runExecutable = 1;
    engine->dialog.executablePath = "C:\\missing.exe";
    EXPECT_FALSE(engine->CommitDialog());  // "The specified executable does not exist"
}

}  // namespace
