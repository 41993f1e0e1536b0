/*
 * Supports the dialog tests by giving each test its own fresh temp folder and reading back whole
 * files. It also polls controls until they reach a wanted state or text and checks what controls
 * actually paint by counting matching pixels. Each test's fixture builds a model over the fake
 * instrument, host and device with fixed hardware settings, and removes its folder afterwards.
 */
#include "tttr_variant_fixture.h"

#include <fstream>
#include <sstream>

#include "framework.h"
#include "headless_model.h"
#include "resource.h"

namespace variants {

std::string NewFolder() {
    static int counter = 0;
    char base[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, base);
    // The name joins the process id with a per-process counter, so each call in one process yields
    // a distinct folder.
    std::string folder = std::string(base) + "ts770var" + std::to_string(GetCurrentProcessId()) +
                         "_" + std::to_string(counter++);
    // Clears whatever an earlier process with the same id left there before creating the folder
    // again.
    RemoveFolder(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // If the file cannot be opened, nothing is inserted and the result is an empty string.
    out << in.rdbuf();
    return out.str();
}

bool WaitForEnabled(HWND dialog, int id, bool enabled, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    // Unsigned subtraction keeps the elapsed time right across a tick wrap: start 0xFFFFFF00 and
    // now 0x100 give 0x200.
    while (GetTickCount() - start < timeoutMs) {
        if (IsEnabled(dialog, id) == enabled) return true;
        Sleep(10);
    }
    return false;
}

bool WaitForText(HWND dialog, int id, const std::string& text, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        if (gui::ControlText(dialog, id) == text) return true;
        Sleep(20);
    }
    return false;
}

bool IsEnabled(HWND dialog, int id) {
    return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE;
}

bool IsChecked(HWND dialog, int id) {
    return ::SendMessageA(::GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetCheck(HWND dialog, int id, bool on) {
    // Clicks only when the state differs, since each click flips the box.
    if (IsChecked(dialog, id) != on) gui::ClickButton(dialog, id);
}

void Snapshot(HWND dialog, const std::string& fileName) {
    // Sent to the dialog's thread: the paint is done when it returns.
    RedrawWindow(dialog, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    gui::SaveScreenshot(dialog, gui::ArtifactPath(fileName));
}

namespace {

// Pixels of a control's client area, freshly painted, from column fromRight off its
// right edge (all columns for 0), that match.
int CountPixels(HWND control, int fromRight, bool (*match)(COLORREF)) {
    // Paints synchronously first so the pixels read reflect the control's current state.
    RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    RECT r{};
    GetClientRect(control, &r);
    HDC dc = GetDC(control);
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        // fromRight 2 on a control 100 wide scans columns 98 and 99, while 0 scans from the left
        // edge.
        for (int x = fromRight > 0 ? r.right - fromRight : r.left; x < r.right; ++x) {
            if (match(GetPixel(dc, x, y))) ++count;
        }
    }
    ReleaseDC(control, dc);
    return count;
}

}  // namespace

std::string BrowseShowsFolder(HWND dialog) {
    HWND button = GetDlgItem(dialog, IDC_TTTR_BROWSE);
    if (button == nullptr) return "no Browse button; ";
    const int yellow = CountPixels(button, 0, [](COLORREF c) {
        return GetRValue(c) > 180 && GetGValue(c) > 130 && GetBValue(c) < 120;
    });
    // Ten or more yellow pixels count as the folder picture being shown.
    if (yellow >= 10) return "";
    return "Browse shows '" + gui::ControlText(dialog, IDC_TTTR_BROWSE) + "' without the folder (" +
           std::to_string(yellow) + " yellow pixels); ";
}

std::string TextWhole(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr) return "no control " + std::to_string(id) + "; ";
    const int dark = CountPixels(control, 2, [](COLORREF c) {
        // Dark means a channel sum under 300: (90,90,90) sums to 270 and counts, while
        // (110,100,100) sums to 310 and does not.
        return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 100;
    });
    if (dark == 0) return "";
    return "'" + gui::ControlText(dialog, id) + "' cut at the right edge (" + std::to_string(dark) +
           " dark pixels); ";
}

std::string AnswerFileDialog(HWND owner, const std::string& path) {
    return gui::AnswerFileDialog(owner, path, kWaitMs);
}

void VariantDialogTest::SetUpTestSuite() {
    gui::StartWatchdog(300);
    AfxInitControls();
}

void VariantDialogTest::SetUp() {
    // Every test starts with two inputs, and a test wanting another count calls MakeModel again.
    MakeModel(2);
    folder = NewFolder();
}

void VariantDialogTest::MakeModel(int inputChannels) {
    // The model gets the device as a raw pointer, and since device is declared before model, the
    // model is destroyed first.
    model = NewActiveModel(
        WithInstrument(HeadlessServices(profile, environment), &instrument, &host, device.get()),
        inputChannels);
    model->m_hw.numInputChannels = inputChannels;
    model->m_hw.baseResolution = 5;
    model->m_profile.warningsMask = 0;
    // Keeps the fake device's channel count equal to the model's input channels.
    device->channels = inputChannels;
    instrument.syncRate = 20000000;
}

void VariantDialogTest::TearDown() {
    RemoveFolder(folder);
}

}  // namespace variants
