// The firmware update dialog in a test host (the program never shows it): what it
// hides and shows, the risk confirmation, the do-not-ask choice stored on closing
// only when checked, and the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "dialog_driving.h"
#include "firmware_update_logic.h"
#include "gui_harness.h"
#include "modfw_update.h"
#include "profile_store.h"
#include "resource.h"

namespace {

// Every value written to the profile, as "section/key=value". (Its members carry the
// names that <windows.h> gives them here, as in every Windows caller of the store.)
class RecordingProfile : public ProfileStore {
  public:
    int GetProfileInt(const char*, const char*, int defaultValue) override { return defaultValue; }
    std::string GetProfileString(const char*, const char*, const char* defaultValue) override {
        return defaultValue;
    }
    bool WriteProfileInt(const char* section, const char* key, int value) override {
        return Write(section, key, std::to_string(value));
    }
    bool WriteProfileString(const char* section, const char* key, const char* value) override {
        return Write(section, key, value);
    }
    std::vector<std::string> writes;

  private:
    bool Write(const char* section, const char* key, const std::string& value) {
        writes.push_back(std::string(section) + "/" + key + "=" + value);
        return true;
    }
};

constexpr DWORD kWaitMs = 10000;
constexpr const char* kCaption = "Tessarin 770 - Firmware Update";

// Writes to the log as an update procedure would, once the dialog is up.
class LoggingModfwUpdate : public CModfwUpdate {
  public:
    using CModfwUpdate::CModfwUpdate;

  protected:
    BOOL OnInitDialog() override {
        CModfwUpdate::OnInitDialog();
        LogPrintf("%s\n", std::string(3000, 'x').c_str());
        LogPrintf("Module %d: firmware %s\n", 1, "2.4");
        AppendLog("Checking flash...\nDone.");
        return TRUE;
    }
};

std::string WithoutCr(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

std::string FullText(HWND control) {
    const int n = static_cast<int>(::SendMessageA(control, WM_GETTEXTLENGTH, 0, 0));
    std::string text(static_cast<size_t>(n) + 1, '\0');
    ::SendMessageA(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Checks or clears a box the dialog hides, as its click would.
void ClickHiddenBox(HWND dialog, int id, bool checked) {
    HWND box = ::GetDlgItem(dialog, id);
    ::SendMessageA(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(box));
}

class FirmwareUpdateGuiTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gui::StartWatchdog(100);
        AfxInitControls();
    }
};

TEST_F(FirmwareUpdateGuiTest, ShowsOnlyTheLogAndCancelAndConfirmsTheRisks) {
    RecordingProfile profile;
    auto driver = std::async(std::launch::async, [] {
        HWND dialog = gui::WaitForCaption(kCaption, kWaitMs);
        if (!dialog) return std::string("dialog did not appear");
        std::string problems;
        for (int id : {IDC_MODFW_ACCEPT_RISKS, IDC_MODFW_ACCEPT_LABEL, IDC_MODFW_DO_NOT_ASK,
                       IDC_MODFW_DO_NOT_ASK_LABEL, IDC_MODFW_START_UPDATE, IDOK}) {
            if (gui::ControlVisible(dialog, id)) problems += std::to_string(id) + " shown; ";
        }
        for (int id : {IDC_MODFW_LOG, IDC_MODFW_WARNING, IDC_MODFW_PROGRESS, IDCANCEL}) {
            if (!gui::ControlVisible(dialog, id)) problems += std::to_string(id) + " hidden; ";
        }
        if (gui::ControlText(dialog, IDC_MODFW_WARNING) != "Checking Firmware versions...")
            problems += "warning text; ";
        if (::SendMessageA(dialog, DM_GETDEFID, 0, 0) != MAKELRESULT(IDOK, DC_HASDEFID))
            problems += "OK is not the default; ";
        const std::string log = WithoutCr(FullText(::GetDlgItem(dialog, IDC_MODFW_LOG)));
        // The long line is cut before its line feed.
        const std::string expected = std::string(service::kLogLineLimit - 1, 'x') +
                                     "Module 1: firmware 2.4\nChecking flash...\nDone.";
        if (log != expected) problems += "log text (" + std::to_string(log.size()) + "); ";
        service_gui::Screenshot(dialog, "firmware_update.png");

        // The Start Update button follows the acceptance box.
        HWND start = ::GetDlgItem(dialog, IDC_MODFW_START_UPDATE);
        if (::IsWindowEnabled(start)) problems += "Start Update enabled at first; ";
        ClickHiddenBox(dialog, IDC_MODFW_ACCEPT_RISKS, true);
        if (!::IsWindowEnabled(start)) problems += "Start Update not enabled; ";
        ClickHiddenBox(dialog, IDC_MODFW_ACCEPT_RISKS, false);
        if (::IsWindowEnabled(start)) problems += "Start Update not disabled again; ";

        gui::ClickButton(dialog, IDCANCEL);
        if (!gui::WaitForWindowGone(dialog, kWaitMs)) problems += "dialog stayed open; ";
        return problems;
    });
    LoggingModfwUpdate dialog(nullptr, &profile);
    EXPECT_EQ(0, dialog.IsUpdateNeeded());
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_EQ("", driver.get());
    EXPECT_TRUE(profile.writes.empty());
}

// Closing with OK (Enter on the invisible default button) or Cancel stores the
// do-not-ask choice when its box is checked, and nothing otherwise.
TEST_F(FirmwareUpdateGuiTest, ClosingStoresDoNotAskOnlyWhenChecked) {
    struct Case {
        const char* name;
        bool checked;
        bool enter;
        INT_PTR result;
        std::vector<std::string> stored;
    };
    const Case cases[] = {
        {"checked, Cancel", true, false, IDCANCEL, {"Settings/FwUpdDoNotAskAgain=1"}},
        {"checked, Enter", true, true, IDOK, {"Settings/FwUpdDoNotAskAgain=1"}},
        {"unchecked, Cancel", false, false, IDCANCEL, {}},
        {"unchecked, Enter", false, true, IDOK, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingProfile profile;
        auto driver = std::async(std::launch::async, [&c] {
            HWND dialog = gui::WaitForCaption(kCaption, kWaitMs);
            if (!dialog) return std::string("dialog did not appear");
            if (c.checked) ClickHiddenBox(dialog, IDC_MODFW_DO_NOT_ASK, true);
            if (c.enter) {
                gui::PressKey(dialog, VK_RETURN);
            } else {
                gui::ClickButton(dialog, IDCANCEL);
            }
            return std::string(gui::WaitForWindowGone(dialog, kWaitMs) ? "" : "dialog stayed open");
        });
        CModfwUpdate dialog(nullptr, &profile);
        EXPECT_EQ(c.result, dialog.DoModal());
        EXPECT_EQ("", driver.get());
        EXPECT_EQ(c.stored, profile.writes);
    }
}

}  // namespace
