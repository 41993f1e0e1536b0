#pragma once
// What the filtered and correlating dialog tests share: a model over a scripted
// instrument, a folder of their own, and the system's file dialogs answered.
#include <gtest/gtest.h>
#include <windows.h>
// The profile store's names, not the Windows profile functions of the same names.
#undef GetProfileInt
#undef WriteProfileString

#include <memory>
#include <string>

#include "fake_instrument.h"
#include "fake_tttr_device.h"
#include "gui_harness.h"
#include "histogram.h"
#include "memory_profile_store.h"
#include "settings_environment.h"
#include "test_folders.h"

namespace variants {

constexpr DWORD kWaitMs = 20000;

std::string NewFolder();
using gui::RemoveFolder;
std::string ReadFileBytes(const std::string& path);
bool WaitForEnabled(HWND dialog, int id, bool enabled, DWORD timeoutMs = kWaitMs);
bool WaitForText(HWND dialog, int id, const std::string& text, DWORD timeoutMs = kWaitMs);
bool IsEnabled(HWND dialog, int id);
bool IsChecked(HWND dialog, int id);
void SetCheck(HWND dialog, int id, bool on);
// Repaints the dialog and all its controls, then saves what the screen shows of it.
void Snapshot(HWND dialog, const std::string& fileName);
// "" when the Browse button shows the folder picture (its yellow pixels) as the user
// sees it, else what it shows instead.
std::string BrowseShowsFolder(HWND dialog);
// "" when the text of the control keeps clear of its right edge (no dark pixel in the
// last two columns: a glyph cut off there shows a 0 as a C), else what is cut.
std::string TextWhole(HWND dialog, int id);
// Answers the system's open or save dialog owned by owner with path; the problems seen.
std::string AnswerFileDialog(HWND owner, const std::string& path);

class VariantDialogTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    MemoryProfileStore profile;
    HeadlessSettingsEnvironment environment;
    FakeInstrument instrument;
    RecordingHost host;
    std::unique_ptr<FakeTTTRDevice> device = std::make_unique<FakeTTTRDevice>();
    std::unique_ptr<CHistogram> model;
    std::string folder;
    void MakeModel(int inputChannels);
};

}  // namespace variants
