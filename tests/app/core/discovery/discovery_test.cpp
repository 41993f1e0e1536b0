// Opening the instrument at start-up through a scripted instrument interface: splash
// texts, failure boxes, busy counting, the retry of a failed clock switch, the
// re-initialisation of a device that is open already, and the report of a failure.
#include <gtest/gtest.h>

#include "device_discovery.h"
#include "failure_text.h"
#include "fake_instrument.h"
#include "recording_ui.h"
#include "ts770lib.h"

namespace {

// The ending of each failure box that leaves the software without hardware; the too-old-firmware
// text has no such ending.
const char* const kDisabled = "\n\nThe software will run with hardware disabled.";

class DiscoveryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fake = FakeInstrument{};
        // BusyDeviceCount is global, so it is zeroed here to keep one test's count out of the
        // next.
        BusyDeviceCount = 0;
    }

    // Returns 1 when the instrument is usable and 0 otherwise, reporting index, serial and model
    // through slot and the model and version into hardware; most tests use the internal clock
    // source.
    int Open() { return OpenHardware(fake, slot, ui, REFSRC_INTERNAL, &hardware); }

    FakeInstrument fake;
    // -1 and nodev are what remain when no instrument is found.
    std::atomic<int> index{-1};
    std::string serial = "nodev";
    std::string model;
    // Declared after the three members it is built from, so they are initialised first; tests read
    // them after Open to see what was reported.
    DeviceSlot slot{index, serial, model};
    RecordingUi ui;
    OpenedHardware hardware;
};

// With no instrument, all eight indices are tried, the splash gets a second status, and one
// exclamation box explains the failure with the disabled-hardware ending; one pause of 200 is
// recorded.
TEST_F(DiscoveryTest, NoDeviceReportsOnSplashAndInOneBox) {
    EXPECT_EQ(Open(), 0);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(serial, "nodev");
    EXPECT_EQ(fake.Count("OpenDevice"), 8);
    ASSERT_EQ(ui.statuses.size(), 2u);
    EXPECT_EQ(ui.statuses[0], "Looking for devices...");
    EXPECT_EQ(ui.statuses[1], "Looking for devices...\nFailed. No device found.");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].kind, BoxKind::OkExclamation);
    EXPECT_EQ(
        ui.boxes[0].text,
        std::string(
            "TS770_Init:    TS770_ERROR_DEVICE_OPEN_FAIL\n\nCould not open any Tessarin 770 "
            "device.\n"
            "Is there one connected and switched on?\nHas the device driver been installed?") +
            kDisabled);
    EXPECT_EQ(ui.pauses, std::vector<int>{200});
}

struct BusyCase {
    int busy;
    const char* splash;
    const char* explanation;
};

// Busy instruments turn the splash text into a no-free-device note with a count, worded in the
// singular for one, and add a busy note to the box under the DEVICE_OPEN_FAIL head line.
TEST_F(DiscoveryTest, BusyDevicesAreCountedOnSplashAndInBox) {
    const BusyCase cases[] = {
        {1, "Looking for devices...\nFailed. No free device found.\nNote: 1 busy device was found.",
         "\nCould not open any Tessarin 770 device.\nNote: one device was found but it is already "
         "in use."},
        {2,
         "Looking for devices...\nFailed. No free device found.\nNote: 2 busy devices were found.",
         "\nCould not open any Tessarin 770 device.\nNote: 2 devices were found but already in "
         "use."},
        {8,
         "Looking for devices...\nFailed. No free device found.\nNote: 8 busy devices were found.",
         "\nCould not open any Tessarin 770 device.\nNote: 8 devices were found but already in "
         "use."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.busy);
        // Called by hand because all cases run in one test: it resets the fake and the global
        // count.
        SetUp();
        ui = RecordingUi{};
        // Busy instruments at the odd indices, nothing at the others.
        for (int i = 0, n = 0; i < 8 && n < c.busy; ++i) {
            // With 8, every index is busy; otherwise the odd ones are, so 2 gives indices 1 and 3.
            if (c.busy == 8 || i % 2 == 1) {
                fake.openResults[i] = TS770_ERROR_DEVICE_BUSY;
                ++n;
            }
        }
        EXPECT_EQ(Open(), 0);
        // The count is set because no free instrument turned up; the pass-over test shows it
        // staying 0 when one does.
        EXPECT_EQ(BusyDeviceCount, c.busy);
        EXPECT_EQ(ui.statuses.back(), c.splash);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, std::string("TS770_Init:    TS770_ERROR_DEVICE_OPEN_FAIL\n") +
                                        c.explanation + kDisabled);
    }
}

// The search stops at the first index that opens, so index 2, also free, is never tried.
TEST_F(DiscoveryTest, FirstFreeIndexIsOpenedAndInitialised) {
    fake.openResults[1] = TS770_ERROR_NONE;
    fake.openResults[2] = TS770_ERROR_NONE;
    fake.serials[1] = "12345678";  // all 8 bytes used, no terminator from the library
    fake.version = "2.1";
    EXPECT_EQ(Open(), 1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(serial, "12345678");
    EXPECT_EQ(model, "Tessarin 770");
    EXPECT_STREQ(hardware.model, "Tessarin 770");
    EXPECT_STREQ(hardware.version, "2.1");
    EXPECT_EQ(fake.Count("OpenDevice"), 2);
    EXPECT_EQ(fake.Count("InitializeAt 1 0 0"), 1);
    // Three statuses: searching, opened, then initialised with the model and serial.
    EXPECT_EQ(
        (std::vector<std::string>{
            "Looking for devices...", "Successfully opened device #1\nInitializing the device...",
            "Successfully initialized device #1\nTessarin 770  S/N 12345678\nConfiguring..."}),
        ui.statuses);
    EXPECT_TRUE(ui.boxes.empty());
}

// Instruments in use by another program are passed over: the search goes on to the
// first free one, which is opened with its own serial, and no box tells of the busy ones.
TEST_F(DiscoveryTest, BusyDevicesAheadOfAFreeOneArePassedOver) {
    fake.openResults[0] = TS770_ERROR_DEVICE_BUSY;
    fake.openResults[1] = TS770_ERROR_DEVICE_BUSY;
    fake.openResults[3] = TS770_ERROR_NONE;
    fake.serials[3] = "3333333";
    EXPECT_EQ(Open(), 1);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(serial, "3333333");
    EXPECT_EQ(
        fake.Matching("OpenDevice"),
        (std::vector<std::string>{"OpenDevice 0", "OpenDevice 1", "OpenDevice 2", "OpenDevice 3"}));
    EXPECT_EQ(fake.Count("InitializeAt 3 0 0"), 1);
    // Passing over a busy index closes nothing, and once a free instrument is found the busy count
    // stays 0.
    EXPECT_EQ(fake.Count("CloseDeviceAt"), 0);
    EXPECT_EQ(BusyDeviceCount, 0);
    EXPECT_EQ(ui.statuses[1], "Successfully opened device #3\nInitializing the device...");
    EXPECT_TRUE(ui.boxes.empty());
}

// Unlike a busy result, an unexpected code stops the search at once, so index 1 is never tried;
// the box gives the code's name and the clipboard line.
TEST_F(DiscoveryTest, UnexpectedOpenResultEndsSearchWithDebugInformation) {
    fake.openResults[0] = TS770_ERROR_DEVICE_LOCKED;
    fake.openResults[1] = TS770_ERROR_NONE;
    EXPECT_EQ(Open(), 0);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(fake.Count("OpenDevice"), 1);
    ASSERT_EQ(ui.boxes.size(), 1u);
    // No device is current, so the library has no report to give: no stale text.
    EXPECT_EQ(
        ui.boxes[0].text,
        std::string("TS770_Init:    TS770_ERROR_DEVICE_LOCKED\n\n\nYou can copy this message to "
                    "the clipboard with Ctrl+C.") +
            kDisabled);
}

// A failed initialisation leaves the instrument open, names the error on the splash and puts the
// debug text in the box; the next Open initialises index 0 again without calling OpenDevice.
TEST_F(DiscoveryTest, InitialisationFailureShowsNameOnSplashAndDebugTextInBox) {
    fake.openResults[0] = TS770_ERROR_NONE;
    // Only the first InitializeAt gets the timeout; the second Open below initialises
    // successfully.
    fake.initResults = {TS770_ERROR_MB_ACK_TIMEOUT};
    fake.debugInfo = "last error: TS770_ERROR_MB_ACK_TIMEOUT \n";
    EXPECT_EQ(Open(), 0);
    EXPECT_EQ(index, 0);  // stays open and current
    EXPECT_EQ(ui.statuses.back(),
              "Device initialization failed with\nerror TS770_ERROR_MB_ACK_TIMEOUT");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text,
              std::string("TS770_Init:    TS770_ERROR_MB_ACK_TIMEOUT\n\nlast error: "
                          "TS770_ERROR_MB_ACK_TIMEOUT \n\n"
                          "You can copy this message to the clipboard with Ctrl+C.") +
                  kDisabled);
    // The next attempt initialises the open device without a new search.
    ui = RecordingUi{};
    EXPECT_EQ(Open(), 1);
    EXPECT_EQ(fake.Count("OpenDevice"), 1);
    EXPECT_EQ(ui.statuses.front(), "Initializing device #0...");
}

// A model other than those accepted is refused with a version-mismatch box but stays open at index
// 3; the next Open re-initialises it without a model check.
TEST_F(DiscoveryTest, ForeignModelIsRefusedButStaysOpenAndIsLaterAccepted) {
    fake.openResults[3] = TS770_ERROR_NONE;
    fake.serials[3] = "7654321";
    fake.model = "Tessarin 990";
    EXPECT_EQ(Open(), 0);
    EXPECT_EQ(index, 3);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text,
              std::string("TS770_Init:    TS770_ERROR_DEVICE_VERSION_MISMATCH\n\nMismatch between "
                          "hardware/firmware "
                          "and software version.\nMake sure you are using the latest software!") +
                  kDisabled);
    // Reconfiguration: no search and no model check.
    ui = RecordingUi{};
    EXPECT_EQ(Open(), 1);
    // Still the four calls of the first search, indices 0 to 3.
    EXPECT_EQ(fake.Count("OpenDevice"), 4);
    EXPECT_EQ(model, "Tessarin 990");
    EXPECT_EQ(ui.statuses.back(),
              "Successfully initialized device #3\nTessarin 990  S/N 7654321\nConfiguring...");
}

// A kept instrument that is gone (closed after its loss, or its link failed) is let
// go and the instruments are searched anew: it may be back under another index.
TEST_F(DiscoveryTest, KeptDeviceThatIsGoneIsClosedAndSearchedAnew) {
    // Either code on re-initialisation makes OpenHardware close the kept index and search again,
    // here finding the instrument at index 5 with no box.
    for (int gone : {TS770_ERROR_DEVICE_NOT_OPEN, TS770_ERROR_USB_VCMD_FAIL}) {
        SCOPED_TRACE(gone);
        fake = FakeInstrument{};
        index = -1;
        fake.openResults[2] = TS770_ERROR_NONE;
        EXPECT_EQ(Open(), 1);
        EXPECT_EQ(index, 2);
        // Unplugged and plugged in again: the old index fails, the device returns as #5.
        fake.openResults[2] = TS770_ERROR_DEVICE_OPEN_FAIL;
        fake.openResults[5] = TS770_ERROR_NONE;
        fake.serials[5] = "1112223";
        // The re-initialisation of index 2 returns the code under test.
        fake.initResults = {gone};
        fake.calls.clear();
        ui = RecordingUi{};
        EXPECT_EQ(Open(), 1);
        EXPECT_EQ(index, 5);
        EXPECT_EQ(serial, "1112223");
        EXPECT_EQ(fake.Count("CloseDeviceAt 2"), 1);
        EXPECT_EQ(fake.Count("InitializeAt 5 0 0"), 1);
        EXPECT_TRUE(ui.boxes.empty());
    }
}

// An instrument that is there but fails its re-initialisation stays open under its
// index: the failure is explained, and the next reconfiguration initialises it again.
TEST_F(DiscoveryTest, KeptDeviceThatFailsItsReinitialisationStaysOpen) {
    fake.openResults[2] = TS770_ERROR_NONE;
    EXPECT_EQ(Open(), 1);
    fake.initResults = {TS770_ERROR_MB_ACK_TIMEOUT};
    fake.calls.clear();
    ui = RecordingUi{};
    EXPECT_EQ(Open(), 0);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(fake.Count("CloseDeviceAt"), 0);
    EXPECT_EQ(fake.Count("OpenDevice"), 0) << "no search";
    ASSERT_EQ(ui.boxes.size(), 1u);
    // rfind from position 0 checks that the box text begins with the head line.
    EXPECT_EQ(ui.boxes[0].text.rfind("TS770_Init:    TS770_ERROR_MB_ACK_TIMEOUT\n", 0), 0u)
        << ui.boxes[0].text;
    fake.calls.clear();
    // The third Open initialises index 2 again and succeeds once the scripted failure is spent.
    EXPECT_EQ(Open(), 1);
    EXPECT_EQ(fake.Count("InitializeAt 2 0 0"), 1);
}

// The two-channel name is accepted along with the plain model.
TEST_F(DiscoveryTest, TwoChannelModelIsAccepted) {
    fake.openResults[0] = TS770_ERROR_NONE;
    fake.model = "Tessarin 770 2P";
    EXPECT_EQ(Open(), 1);
    EXPECT_EQ(model, "Tessarin 770 2P");
}

// Each REFSEL_FAIL shows a Retry/Cancel box; each Retry calls InitializeAt again on index 0
// without a new search, and the third call's success gives 1.
TEST_F(DiscoveryTest, FailedClockSwitchRetriesOnTheOpenDevice) {
    fake.openResults[0] = TS770_ERROR_NONE;
    fake.initResults = {TS770_ERROR_REFSEL_FAIL, TS770_ERROR_REFSEL_FAIL, TS770_ERROR_NONE};
    // Answers are used in order, one per box.
    ui.answers = {BoxAnswer::Retry, BoxAnswer::Retry};
    EXPECT_EQ(OpenHardware(fake, slot, ui, REFSRC_EXTERNAL_100MHZ, &hardware), 1);
    EXPECT_EQ(fake.Count("OpenDevice"), 1);
    EXPECT_EQ(fake.Count("InitializeAt 0 0 2"), 3);
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].kind, BoxKind::RetryCancelExclamation);
    EXPECT_EQ(
        ui.boxes[0].text.rfind("The Tessarin 770 software is set to use an external 10 MHz\n", 0),
        0u);
    EXPECT_NE(ui.boxes[0].text.find("to change the clock source selection.\n"), std::string::npos);
}

// Cancel on the first box gives 0 after a single initialisation.
TEST_F(DiscoveryTest, FailedClockSwitchCancelledRunsWithoutHardware) {
    fake.openResults[0] = TS770_ERROR_NONE;
    fake.initResults = {TS770_ERROR_REFSEL_FAIL};
    ui.answers = {BoxAnswer::Cancel};
    EXPECT_EQ(OpenHardware(fake, slot, ui, REFSRC_EXTERNAL_10MHZ, &hardware), 0);
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(fake.Count("InitializeAt"), 1);
}

TEST_F(DiscoveryTest, FailingHardwareInfoAfterOpenIsReported) {
    fake.openResults[0] = TS770_ERROR_NONE;
    EXPECT_EQ(Open(), 1);
    // The named call now returns this code; the first Open has already succeeded, so only the
    // re-initialisation meets it.
    fake.results["GetHardwareInfoAt"] = TS770_ERROR_INVALID_RDATA;
    ui = RecordingUi{};
    ui.answers = {BoxAnswer::Cancel};
    // Re-initialisation reads the hardware info first: its failure ends the attempt.
    EXPECT_EQ(Open(), 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find("TS770_Init:    TS770_ERROR_INVALID_RDATA\n"),
              std::string::npos);
}

// Every open makes one firmware-update dialog before its first library call and drops
// it at its end. Its check answers "not outdated", so nothing is shown; were it to
// answer "outdated", the recommendation box and then the dialog would follow the open.
TEST_F(DiscoveryTest, EachOpenAsksOneFirmwareUpdateDialogBetweenItsStartAndEnd) {
    const char* const kOutdated =
        "The firmware of your Tessarin 770 device is outdated and an update is recommended. "
        "\n\nYou can (but need not) perform a firmware update right here. \nAs to the "
        "implications, please read the following instructions carefully. \n";
    struct Case {
        int openResult;
        int updateNeeded;
        std::vector<std::string> calls;
        size_t boxes;
    };
    const Case cases[] = {
        {TS770_ERROR_NONE,
         0,
         {"made", "OpenDevice 0", "InitializeAt 0 0 0", "GetHardwareInfoAt 0",
          "GetHardwareInfoAt 0", "asked", "gone"},
         0},
        {TS770_ERROR_NONE,
         1,
         {"made", "OpenDevice 0", "InitializeAt 0 0 0", "GetHardwareInfoAt 0",
          "GetHardwareInfoAt 0", "asked", "box", "shown", "gone"},
         1},
        // no instrument: the failure box, then the same check
        {TS770_ERROR_DEVICE_OPEN_FAIL, 0, {"made", "OpenDevice 0", "box", "asked", "gone"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.updateNeeded);
        fake = FakeInstrument{};
        // Every index gets the same result, so either index 0 opens or the whole search fails.
        for (int i = 0; i < MAXDEVNUM; ++i) fake.openResults[i] = c.openResult;
        index = -1;
        ui = RecordingUi{};
        ui.firmwareUpdateNeeded = c.updateNeeded;
        // Both hooks write into fake.calls, so dialog and box events fall in order among the
        // library calls.
        ui.onFirmware = [this](const std::string& what) { fake.calls.push_back(what); };
        ui.onBox = [this] { fake.calls.push_back("box"); };
        Open();
        std::vector<std::string> calls;
        // The filtered calls keep their order; in each case the dialog is made first and dropped
        // last, and when nothing opens its check comes after the failure box.
        for (const std::string& call : fake.calls) {
            if (call.rfind("OpenDevice ", 0) == 0 && call != "OpenDevice 0")
                continue;  // the rest of the search
            if (call.rfind("GetErrorString", 0) == 0) continue;  // the box text's name
            calls.push_back(call);
        }
        EXPECT_EQ(c.calls, calls);
        ASSERT_EQ(c.boxes, ui.boxes.size());
        // Only a recommended update adds a box: the outdated text with an exclamation.
        if (c.updateNeeded) {
            EXPECT_EQ(kOutdated, ui.boxes[0].text);
            EXPECT_EQ(BoxKind::OkExclamation, ui.boxes[0].kind);
        }
    }
}

struct ExplanationCase {
    int rc;
    const char* text;
};

// OpenFailureText joins the head line, the code's explanation and the disabled ending; module
// firmware too high shares the mismatch text, and INVALID_RDATA gets the debug text followed by
// the clipboard line.
TEST(OpenFailureTextTest, EachCodeHasItsExplanation) {
    FakeInstrument fake;
    const ExplanationCase cases[] = {
        {TS770_ERROR_DEVICE_BUSY, "\nAnother program is using the Tessarin 770 device(s)."},
        {TS770_ERROR_INSTANCE_RUNNING, "\nAnother software instance is already running."},
        {TS770_ERROR_USB_HISPEED_FAIL,
         "\nThe Tessarin 770 device is not running in USB 3.0 Super Speed \nor at least USB 2.0 "
         "High Speed Mode.\n"
         "Please check: Is it attached to a USB 3.0 port?\nAre the correct host controller drivers "
         "installed?\n"
         "Are outdated cables or hubs being used?"},
        {TS770_ERROR_USB_DRIVERVER_MISMATCH,
         "\nMismatch between driver and software version.\nMake sure you are using the latest "
         "software!"},
        {TS770_ERROR_MODFWVER_MISMATCH,
         "\nMismatch between module firmware and software version.\nMake sure you are using the "
         "latest software!"},
        {TS770_ERROR_MODFWVER_TOO_HIGH,
         "\nMismatch between module firmware and software version.\nMake sure you are using the "
         "latest software!"},
        {TS770_ERROR_INVALID_RDATA,
         "\nDEBUG\nYou can copy this message to the clipboard with Ctrl+C."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rc);
        EXPECT_EQ(OpenFailureExplanation(c.rc, 0, "DEBUG"), c.text);
        EXPECT_EQ(OpenFailureText(fake, c.rc, 0, "DEBUG"),
                  OpenFailureHeadLine(fake, c.rc) + c.text + kDisabled);
    }
}

// Firmware that is too old gets its own advice with no disabled ending, and the empty debug text
// adds nothing.
TEST(OpenFailureTextTest, TooOldFirmwareHasItsOwnText) {
    FakeInstrument fake;
    EXPECT_EQ(
        OpenFailureText(fake, TS770_ERROR_MODFWVER_TOO_LOW, 0, ""),
        "TS770_Init:    TS770_ERROR_MODFWVER_TOO_LOW\n\nThe firmware of your Tessarin 770 device "
        "is too old for "
        "running this software. Please try Help -> Check for Updates \nor contact support.\n");
}

class ReportApiErrorTest : public ::testing::Test {
  protected:
    FakeInstrument fake;
    RecordingUi ui;
};

// Zero and a positive code are not failures and show no box.
TEST_F(ReportApiErrorTest, SuccessCodesShowNothing) {
    ReportApiError(fake, ui, 0, TS770_ERROR_NONE);
    ReportApiError(fake, ui, 0, 5);
    EXPECT_TRUE(ui.boxes.empty());
}

// With no scripted answer the first box counts as OK, so a second box shows the debug text fetched
// for index 2, followed by the clipboard line.
TEST_F(ReportApiErrorTest, OkShowsTheDebugInformation) {
    fake.debugInfo = "last error: TS770_ERROR_DEVICE_LOCKED \n";
    ReportApiError(fake, ui, 2, TS770_ERROR_DEVICE_LOCKED);
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].kind, BoxKind::OkCancel);
    EXPECT_EQ(ui.boxes[0].text,
              "TS770_ERROR_DEVICE_LOCKED\n\nClick OK for debug details or Cancel to close this "
              "message box.");
    EXPECT_EQ(ui.boxes[1].kind, BoxKind::Ok);
    EXPECT_EQ(ui.boxes[1].text,
              "last error: TS770_ERROR_DEVICE_LOCKED \n\n\nYou can copy this information to the "
              "clipboard with Ctrl+C.");
    EXPECT_EQ(fake.Count("GetDebugInfoAt 2"), 1);
}

// An unknown code is named TS770_ERROR_UNKNOWN, and Cancel ends the report without asking for
// debug text.
TEST_F(ReportApiErrorTest, CancelShowsOneBox) {
    ui.answers = {BoxAnswer::Cancel};
    ReportApiError(fake, ui, 0, -12345);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text.rfind("TS770_ERROR_UNKNOWN\n\n", 0), 0u);
    EXPECT_EQ(fake.Count("GetDebugInfoAt"), 0);
}

// A report made while a box is open is dropped, so nested failures do not stack boxes.
TEST_F(ReportApiErrorTest, FailureWhileBoxIsOpenIsNotShown) {
    ui.answers = {BoxAnswer::Cancel};
    ui.onBox = [this] { ReportApiError(fake, ui, 0, TS770_ERROR_DEVICE_BUSY); };
    ReportApiError(fake, ui, 0, TS770_ERROR_DEVICE_LOCKED);
    EXPECT_EQ(ui.boxes.size(), 1u);
    // Once closed, the next failure is shown again.
    ui.onBox = nullptr;
    // The first report used up its Cancel answer.
    ui.answers = {BoxAnswer::Cancel};
    ReportApiError(fake, ui, 0, TS770_ERROR_DEVICE_BUSY);
    EXPECT_EQ(ui.boxes.size(), 2u);
}

// A refused GetDebugInfoAt yields an empty text whatever the index; on success the library's text
// is returned unchanged.
TEST_F(ReportApiErrorTest, RefusedDebugReportGivesNoText) {
    fake.results["GetDebugInfoAt"] = TS770_ERROR_INVALID_MEMORY;
    EXPECT_EQ(GetDebugInfoText(fake, 0), "");
    EXPECT_EQ(GetDebugInfoText(fake, -1), "");
    fake.results["GetDebugInfoAt"] = 0;
    fake.debugInfo = "Device state: 5 = STATE_INITDONE\n";
    EXPECT_EQ(GetDebugInfoText(fake, 4), "Device state: 5 = STATE_INITDONE\n");
}

}  // namespace
