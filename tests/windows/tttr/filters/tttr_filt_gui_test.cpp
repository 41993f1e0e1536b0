// The filtered time-tagged dialog in a test host: the filter test's totals from the
// filter counters, closing during a test, settings files saved and loaded through the
// system's file dialogs, and the boxes of a one-channel instrument.
// First: it settles the Windows profile macros before any profile header.
#include "tttr_variant_fixture.h"

#include <future>
#include <vector>

#include "filter_device_api.h"
#include "resource.h"
#include "tttr_filt_dlg.h"

namespace {

using variants::kWaitMs;

// The instrument's filter calls, in the order they came.
class FakeFilterApi : public ts770::FilterDeviceApi {
  public:
    // Each override except the two rate getters appends one string naming the call and its
    // arguments, so a test can compare the whole order of filter calls with a fixed list.
    std::vector<std::string> calls;
    // The getters hand back these rates; the T2 totals the dialog shows add the sync to both
    // inputs: 1000 + 2000 + 3000 = 6000, shown as "6.00e3", and 100 + 500 + 700 = 1300, shown as
    // "1.30e3".
    int inputSync = 1000, inputRates[2] = {2000, 3000};
    int outputSync = 100, outputRates[2] = {500, 700};

    int SetEventFilterParams(int range, int match, int inverse) override {
        calls.push_back("params " + std::to_string(range) + " " + std::to_string(match) + " " +
                        std::to_string(inverse));
        return 0;
    }
    int SetEventFilterChannels(int use, int pass) override {
        calls.push_back("channels " + std::to_string(use) + " " + std::to_string(pass));
        return 0;
    }
    int EnableEventFilter(int on) override {
        calls.push_back("enable " + std::to_string(on));
        return 0;
    }
    int SetFilterTestMode(int on) override {
        calls.push_back("testmode " + std::to_string(on));
        return 0;
    }
    // Records nothing, so however many idle ticks poll the rates during a filter test, the
    // expected call list stays the same; the caller's rates array must hold at least two entries.
    int GetFilterInputRates(int* sync, int* rates) override {
        *sync = inputSync;
        rates[0] = inputRates[0];
        rates[1] = inputRates[1];
        return 0;
    }
    int GetFilterOutputRates(int* sync, int* rates) override {
        *sync = outputSync;
        rates[0] = outputRates[0];
        rates[1] = outputRates[1];
        return 0;
    }
    int StartMeas(int) override {
        calls.push_back("start");
        return 0;
    }
    int StopMeas() override {
        calls.push_back("stop");
        return 0;
    }
};

// Runs the real filtered dialog against the fixture's model and folder, with every filter call
// going to the fake instrument below.
class TTTRFiltGuiTest : public variants::VariantDialogTest {
  protected:
    // Runs the dialog with the driver on a second thread; the driver's problems.
    std::string Run(const std::function<std::string(HWND)>& drive,
                    const ts770::FilterModelSettings& settings = {}) {
        // DoModal blocks this thread until the dialog closes, so the driver runs on a second
        // thread, finds the dialog by caption and closes it with Cancel if drive left it open;
        // drive is captured by reference, which holds because Run waits in driver.get() before it
        // returns.
        auto driver = std::async(std::launch::async, [&drive] {
            HWND dialog = gui::WaitForCaption("Tessarin 770 Filtered TTTR Mode", kWaitMs);
            if (!dialog) return std::string("dialog did not appear");
            std::string problems = drive(dialog);
            if (IsWindow(dialog)) {
                gui::ClickButton(dialog, IDCANCEL);
                if (!gui::WaitForWindowGone(dialog, kWaitMs)) problems += "dialog stayed open; ";
            }
            return problems;
        });
        CTTTRFilt dialog(nullptr);
        dialog.m_pModel = model.get();
        dialog.m_acquisitionTime = 1;
        dialog.m_mode = 2;
        dialog.m_folder = folder;
        // Points the dialog at the fake, so each instrument filter call lands in api.calls.
        dialog.m_filterApi = &api;
        // Given before DoModal, so the dialog opens showing these settings; the default argument
        // gives the default settings.
        dialog.SetFilterSettings(settings);
        dialog.DoModal();
        // The driver's problem text; an empty string means every check passed.
        return driver.get();
    }

    // A fixture member, so its calls and rates are still there to inspect after Run has closed the
    // dialog.
    FakeFilterApi api;
};

// 4100 ps appears as "4.1" in the range box, so the box is in ns. The sync use flag joins the
// channel bits on bit 8: chanUseBits 3 with syncUse 1 is sent as 3 | 0x100 = 259.
TEST_F(TTTRFiltGuiTest, FilterTestShowsTotalsBeforeAndAfterTheFilterAndStops) {
    ts770::FilterModelSettings settings;
    settings.timeRangePs = 4100;
    settings.matchCount = 2;
    settings.enable = 1;
    settings.chanUseBits = 3;
    settings.chanPassBits = 1;
    settings.syncUse = 1;
    const std::string problems = Run(
        [this](HWND dialog) {
            std::string p;
            if (gui::ControlText(dialog, IDC_FILT_RANGE) != "4.1") p += "range shown; ";
            if (variants::IsEnabled(dialog, IDC_FILT_TEST_STOP)) p += "stop enabled idle; ";
            gui::ClickButton(dialog, IDC_FILT_TEST_RUN);
            // T2: the sync rate counts. In 1000+2000+3000, out 100+500+700.
            if (!variants::WaitForText(dialog, IDC_FILT_INPUT_RATE, "6.00e3")) {
                p += "input total '" + gui::ControlText(dialog, IDC_FILT_INPUT_RATE) + "'; ";
            }
            if (!variants::WaitForText(dialog, IDC_FILT_OUTPUT_RATE, "1.30e3")) {
                p += "output total '" + gui::ControlText(dialog, IDC_FILT_OUTPUT_RATE) + "'; ";
            }
            // While the test runs, START, the T2 and T3 modes and a second test run are all
            // disabled.
            for (int id : {IDC_TTTR_START, IDC_TTTR_T2, IDC_TTTR_T3, IDC_FILT_TEST_RUN}) {
                if (variants::IsEnabled(dialog, id)) p += "control " + std::to_string(id) + " on; ";
            }
            variants::Snapshot(dialog, "tttr_filt_test_running.png");
            gui::ClickButton(dialog, IDC_FILT_TEST_STOP);
            // Stopping the test empties the read-outs; WaitForText with "" waits for that.
            if (!variants::WaitForText(dialog, IDC_FILT_INPUT_RATE, "")) p += "not cleared; ";
            if (!variants::IsEnabled(dialog, IDC_TTTR_START)) p += "start off after test; ";
            // Apply again without a change: nothing is sent.
            gui::ClickButton(dialog, IDOK);
            return p;
        },
        settings);
    EXPECT_EQ(problems, "");
    // Closing switches the instrument's filter off.
    const std::vector<std::string> expected = {"params 4100 2 0", "channels 259 1", "enable 1",
                                               "testmode 1",      "start",          "stop",
                                               "testmode 0",      "enable 0"};
    EXPECT_EQ(api.calls, expected);
    // The applied range reaches the model's hardware state, its profile and one event-filter
    // header row.
    EXPECT_EQ(model->m_hw.filterTimeRange, 4100);
    EXPECT_EQ(model->m_profile.filtTimeRange, 4100);
    EXPECT_EQ(model->m_tttr.eventFilterRows, 1);
}

// Idle: Browse shows its folder picture and the elapsed time "00:00:00" shows whole.
TEST_F(TTTRFiltGuiTest, IdleBrowsePictureAndElapsedTimeShowWhole) {
    // Default settings; the check functions each return their problems as text, empty when all is
    // well.
    EXPECT_EQ(Run([](HWND dialog) {
                  variants::Snapshot(dialog, "tttr_filt_idle.png");
                  return variants::BrowseShowsFolder(dialog) +
                         variants::TextWhole(dialog, IDC_TTTR_ELAPSED);
              }),
              "");
}

// drive returns while the test is still running, so Run's Cancel closes the dialog mid-test. The
// last three calls must then be stop, leave test mode, and filter off, in that order.
TEST_F(TTTRFiltGuiTest, ClosingDuringATestStopsItAndLeavesTestModeFirst) {
    const std::string problems = Run([](HWND dialog) {
        gui::ClickButton(dialog, IDC_FILT_TEST_RUN);
        // Both branches return string literals, which the std::function turns into std::string.
        if (!variants::WaitForEnabled(dialog, IDC_FILT_TEST_STOP, true)) return "no test; ";
        return "";
    });
    EXPECT_EQ(problems, "");
    // Then the instrument's filter goes off.
    ASSERT_GE(api.calls.size(), 3u);
    EXPECT_EQ(api.calls[api.calls.size() - 3], "stop");
    EXPECT_EQ(api.calls[api.calls.size() - 2], "testmode 0");
    EXPECT_EQ(api.calls.back(), "enable 0");
}

// Worked values for the file: 12.5 ns is written as 12500 ps. Using channel 2 alone gives usechans
// 0x002. Passing the sync sets bit 8, so passchans is 0x100. enable stays 0 from the default
// settings.
TEST_F(TTTRFiltGuiTest, SettingsFileSavedAndLoadedBack) {
    const std::string path = folder + "\\settings.efs";
    const std::string problems = Run([&path](HWND dialog) {
        std::string p;
        gui::SetControlText(dialog, IDC_FILT_RANGE, "12.5");
        gui::SetControlText(dialog, IDC_FILT_MATCH, "3");
        variants::SetCheck(dialog, IDC_FILT_USE_CH2, true);
        variants::SetCheck(dialog, IDC_FILT_PASS_SYNC, true);
        variants::SetCheck(dialog, IDC_FILT_INVERSE, true);
        gui::ClickButton(dialog, IDC_FILT_SAVE);
        p += variants::AnswerFileDialog(dialog, path);
        // Changed values come back from the file.
        gui::SetControlText(dialog, IDC_FILT_RANGE, "1");
        gui::SetControlText(dialog, IDC_FILT_MATCH, "6");
        variants::SetCheck(dialog, IDC_FILT_USE_CH2, false);
        variants::SetCheck(dialog, IDC_FILT_INVERSE, false);
        gui::ClickButton(dialog, IDC_FILT_LOAD);
        p += variants::AnswerFileDialog(dialog, path);
        if (gui::ControlText(dialog, IDC_FILT_RANGE) != "12.5") p += "range not loaded; ";
        if (gui::ControlText(dialog, IDC_FILT_MATCH) != "3") p += "match not loaded; ";
        if (!variants::IsChecked(dialog, IDC_FILT_USE_CH2)) p += "use 2 not loaded; ";
        if (!variants::IsChecked(dialog, IDC_FILT_INVERSE)) p += "inverse not loaded; ";
        variants::Snapshot(dialog, "tttr_filt_loaded.png");
        return p;
    });
    EXPECT_EQ(problems, "");
    // Read as raw bytes, so the "\r\n" line ends of a text-mode write stay visible.
    const std::string text = variants::ReadFileBytes(path);
    // Text-mode lines under Windows; the values as written.
    EXPECT_EQ(text.rfind("; Brondvale Tessarin 770 Event Filter Settings\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("\r\n[MainFilter]\r\n\r\nenable = 0 ; must be 0 or 1\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("timerange = 12500 ; must be 0..160000\r\n"), std::string::npos);
    EXPECT_NE(text.find("matchcnt = 3 ;"), std::string::npos);
    EXPECT_NE(text.find("usechans = 0x002 ;"), std::string::npos);
    EXPECT_NE(text.find("passchans = 0x100 ;"), std::string::npos);
}

TEST_F(TTTRFiltGuiTest, SettingsFileInAFolderWithAnUmlautSavesAndLoads) {
    // "Mueller" with its u-umlaut in the system's code page (0xFC in 1252), as the file
    // dialogs hand such a folder to the program.
    const std::string umlautFolder = folder + "\\M\xFCller";
    // Built from the byte string above, so the path holds the 0xFC byte just as a file dialog in
    // that code page returns it.
    const std::string path = umlautFolder + "\\settings.efs";
    // The fixture removes the files of its folder, not this one.
    struct Cleanup {
        // Holds references to the two strings declared before it, which are destroyed after it;
        // the file is deleted before the folder, since RemoveDirectoryA fails on a folder that is
        // not empty.
        const std::string& folder;
        const std::string& file;
        ~Cleanup() {
            ::DeleteFileA(file.c_str());
            ::RemoveDirectoryA(folder.c_str());
        }
    } cleanup{umlautFolder, path};
    ::DeleteFileA(path.c_str());
    // A folder left over from an earlier run is accepted as well.
    ASSERT_TRUE(::CreateDirectoryA(umlautFolder.c_str(), nullptr) ||
                ::GetLastError() == ERROR_ALREADY_EXISTS);
    const std::string problems = Run([&path](HWND dialog) {
        std::string p;
        gui::SetControlText(dialog, IDC_FILT_RANGE, "7");
        gui::SetControlText(dialog, IDC_FILT_MATCH, "4");
        gui::ClickButton(dialog, IDC_FILT_SAVE);
        p += variants::AnswerFileDialog(dialog, path);
        gui::SetControlText(dialog, IDC_FILT_RANGE, "1");
        gui::SetControlText(dialog, IDC_FILT_MATCH, "6");
        gui::ClickButton(dialog, IDC_FILT_LOAD);
        p += variants::AnswerFileDialog(dialog, path);
        if (gui::ControlText(dialog, IDC_FILT_RANGE) != "7") p += "range not loaded; ";
        if (gui::ControlText(dialog, IDC_FILT_MATCH) != "4") p += "match not loaded; ";
        // A short wait: a box here means the save or the load complained about the path.
        const gui::MessageBoxSeen box = gui::WaitForMessageBox(500);
        if (box.window) {
            p += "message '" + box.text + "'; ";
            gui::AnswerMessageBox(box, IDOK);
        }
        return p;
    });
    EXPECT_EQ(problems, "");
    // 7 ns was written as 7000 ps.
    EXPECT_NE(variants::ReadFileBytes(path).find("timerange = 7000 ;"), std::string::npos);
}

// The file has timerange, matchcnt and inverse but no enable. The loader reads keys in its own
// order, range, match, then enable, and stops at the missing one. So range (160000 ps, shown
// "160") and match are applied, while inverse, though present in the file, is not.
TEST_F(TTTRFiltGuiTest, LoadStopsAtABadKeyWithTheMessage) {
    const std::string path = folder + "\\bad.efs";
    {
        // Text mode with "\n" lines, as opposed to the "\r\n" lines of the next test's file.
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("[MainFilter]\ntimerange = 160000\nmatchcnt = 2\ninverse = 1\n", f);
        std::fclose(f);
    }
    const std::string problems = Run([&path](HWND dialog) {
        std::string p;
        gui::ClickButton(dialog, IDC_FILT_LOAD);
        p += variants::AnswerFileDialog(dialog, path);
        const gui::MessageBoxSeen box = gui::WaitForMessageBox(kWaitMs);
        if (box.text != "Cannot find parameter 'enable' in section 'MainFilter' in file " + path)
            p += "message '" + box.text + "'; ";
        gui::AnswerMessageBox(box, IDOK);
        if (gui::ControlText(dialog, IDC_FILT_RANGE) != "160") p += "range before it; ";
        if (gui::ControlText(dialog, IDC_FILT_MATCH) != "2") p += "match before it; ";
        if (variants::IsChecked(dialog, IDC_FILT_INVERSE)) p += "inverse after it; ";
        return p;
    });
    EXPECT_EQ(problems, "");
}

// Editors that save UTF-8 begin the file with a byte-order mark.
TEST_F(TTTRFiltGuiTest, SettingsFileWithAByteOrderMarkLoads) {
    const std::string path = folder + "\\marked.efs";
    {
        // Binary mode, so the byte-order mark and the "\r\n" line ends reach the file exactly as
        // given.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(
            "\xEF\xBB\xBF[MainFilter]\r\ntimerange = 7000\r\nmatchcnt = 4\r\nenable = 1\r\n"
            "inverse = 1\r\nusechans = 0x002\r\npasschans = 0x001\r\n",
            f);
        std::fclose(f);
    }
    const std::string problems = Run([&path](HWND dialog) {
        std::string p;
        gui::ClickButton(dialog, IDC_FILT_LOAD);
        p += variants::AnswerFileDialog(dialog, path);
        // A refusal would put its box up instead of the values.
        if (!variants::WaitForText(dialog, IDC_FILT_MATCH, "4", 3000)) {
            const gui::MessageBoxSeen box = gui::WaitForMessageBox(kWaitMs);
            p += "refused: '" + box.text + "'; ";
            gui::AnswerMessageBox(box, IDOK);
        }
        if (gui::ControlText(dialog, IDC_FILT_RANGE) != "7") p += "range not loaded; ";
        if (!variants::IsChecked(dialog, IDC_FILT_INVERSE)) p += "inverse not loaded; ";
        // usechans 0x002 ticks use channel 2, and passchans 0x001 ticks pass channel 1.
        if (!variants::IsChecked(dialog, IDC_FILT_USE_CH2)) p += "use 2 not loaded; ";
        if (!variants::IsChecked(dialog, IDC_FILT_PASS_CH1)) p += "pass 1 not loaded; ";
        return p;
    });
    EXPECT_EQ(problems, "");
}

TEST_F(TTTRFiltGuiTest, OneChannelInstrumentKeepsChannelTwoBoxesOff) {
    // Rebuilds the model for a one-channel instrument before the dialog opens.
    MakeModel(1);
    ts770::FilterModelSettings settings;
    // Asks to use both channels; the dialog must keep the channel-1 tick and drop the channel-2
    // one.
    settings.chanUseBits = 3;
    const std::string problems = Run(
        [](HWND dialog) {
            std::string p;
            for (int id : {IDC_FILT_USE_CH2, IDC_FILT_PASS_CH2, IDC_FILT_CH2_LABEL}) {
                if (variants::IsEnabled(dialog, id)) p += "box " + std::to_string(id) + " on; ";
            }
            if (variants::IsChecked(dialog, IDC_FILT_USE_CH2)) p += "use 2 ticked; ";
            if (!variants::IsChecked(dialog, IDC_FILT_USE_CH1)) p += "use 1 not ticked; ";
            // T3: no sync boxes.
            gui::ClickButton(dialog, IDC_TTTR_T3);
            if (!variants::WaitForEnabled(dialog, IDC_FILT_USE_SYNC, false)) p += "sync on in T3; ";
            variants::Snapshot(dialog, "tttr_filt_one_channel_t3.png");
            return p;
        },
        settings);
    EXPECT_EQ(problems, "");
}

TEST_F(TTTRFiltGuiTest, ARecordingAppliesTheFilterAndItsHeaderCarriesTheFilterRows) {
    // The recording ends by itself; START coming back on marks its end.
    device->reads = {1000};
    ts770::FilterModelSettings settings;
    settings.timeRangePs = 2000;
    settings.matchCount = 1;
    settings.enable = 1;
    const std::string problems = Run(
        [](HWND dialog) {
            std::string p;
            gui::ClickButton(dialog, IDC_TTTR_START);
            // During the run the filter test is off. Once the run ends, the test button and the
            // filter controls such as Load come back on.
            if (!variants::WaitForEnabled(dialog, IDC_TTTR_START, false)) p += "no start; ";
            if (variants::IsEnabled(dialog, IDC_FILT_TEST_RUN)) p += "test run on in a run; ";
            if (!variants::WaitForEnabled(dialog, IDC_TTTR_START, true)) p += "no end; ";
            if (!variants::WaitForEnabled(dialog, IDC_FILT_TEST_RUN, true)) p += "test run off; ";
            if (!variants::WaitForEnabled(dialog, IDC_FILT_LOAD, true)) p += "filter controls off; ";
            return p;
        },
        settings);
    EXPECT_EQ(problems, "");
    // The run first sends the filter: 2000 ps range, match count 1, not inverted.
    EXPECT_EQ(api.calls.front(), "params 2000 1 0");
    // The recording is written to default.btu in the fixture's folder; each named filter row must
    // appear in its header.
    const std::string file = variants::ReadFileBytes(folder + "\\default.btu");
    for (const char* row : {"HW_MainFilt_Enabled", "HW_MainFilt_TimeRange", "HW_MainFiltSync_Used",
                            "HW_MainFiltChan_Pass"}) {
        EXPECT_NE(file.find(row), std::string::npos) << row;
    }
}

}  // namespace
