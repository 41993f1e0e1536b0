// Recordings through the real program's time-tagged dialogs, run after run, as the user
// makes them: the Tessarin770 under Wine on an emulated instrument, the dialog opened by
// its menu command, the mode radio and the acquisition time set, START clicked, the
// end awaited, the dialog's status line read. Not a test: the figures depend on the
// machine (its disk, its load). Run it with run-tttr-dialog-series.sh beside it, which
// starts the X server, the Wine prefix and the emulated instrument:
//
//   --runs N        recordings in a row (default 2)
//   --seconds S     acquisition time of each (default 10; the goal's run is 60)
//   --mode t2|t3    the dialog's mode radio (default t3)
//   --dialog plain|filtered|correlating   which dialog (default plain: "TTTR mode")
//   --folder DIR    where the dialog records (the profile's last TTTR folder; default
//                   the temporary folder); each run's file is deleted after it
//   --writer MBPS   another program writing MBPS MB/s to the same folder meanwhile
//                   (other_disk_writer.h); 0 (default): none
//
// Per run it prints the stop time to the second (the dialog's elapsed read-out), the
// stop's reason as the user reads it (the program's message box, answered with its
// first button; none: the time was over), the status line after the run (the warnings
// may stand there), the records read-out, the file's size, the wall time from START to
// the end and the machine's load before and after; the last line counts the runs that
// ran the whole time without a stop. Exit status 0 when all did.
#include <windows.h>
// (needs windows.h first)
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_load.h"
#include "gui_harness.h"
#include "other_disk_writer.h"
#include "program_main_window.h"
#include "resource.h"

namespace {

constexpr DWORD kWaitMs = 60000;
constexpr DWORD kBoxAfterEndMs = 3000;
constexpr const char* kReadyText = "                                   READY";
constexpr const char* kWarningsText = "                           CHECK WARNINGS      --->";

struct Options {
    int runs = 2;
    int seconds = 10;
    int mode = 3;
    std::string dialog = "plain";
    std::string folder;
    double writerMBps = 0;
};

bool Parse(int argc, char** argv, Options* o) {
    if (argc % 2 != 1) return false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* v = argv[i + 1];
        if (key == "--runs") {
            o->runs = std::atoi(v);
        } else if (key == "--seconds") {
            o->seconds = std::atoi(v);
        } else if (key == "--mode") {
            o->mode = std::strcmp(v, "t2") == 0 ? 2 : 3;
        } else if (key == "--dialog") {
            o->dialog = v;
        } else if (key == "--folder") {
            o->folder = v;
        } else if (key == "--writer") {
            o->writerMBps = std::atof(v);
        } else {
            return false;
        }
    }
    o->folder = FolderOrTemporary(o->folder);
    const bool knownDialog =
        o->dialog == "plain" || o->dialog == "filtered" || o->dialog == "correlating";
    return knownDialog && o->runs > 0 && o->seconds > 0 && o->seconds <= 360000;
}

struct DialogKind {
    UINT command;
    const char* caption;
};

DialogKind KindOf(const std::string& dialog) {
    if (dialog == "filtered") return {ID_FILTERED_TTTR, "Tessarin 770 Filtered TTTR Mode"};
    if (dialog == "correlating") return {ID_TTTR_CORRELATION, "TTTR Mode Real-Time Correlator"};
    return {ID_TTTR_MODE, "Tessarin 770 TTTR Mode"};
}

bool StartProgram(PROCESS_INFORMATION* pi) {
    const char* program = std::getenv("TS770_PROGRAM");
    if (program == nullptr) return false;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    std::string commandLine = std::string("\"") + program + "\"";
    return CreateProcessA(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &si, pi) != FALSE;
}

bool Enabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

// A click on a check box or radio that the dialog reacts to at once.
void ClickCheckTo(HWND dialog, int id, bool on) {
    SendDlgItemMessageA(dialog, id, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The boxes the program shows now, answered with their first button; their texts.
std::string AnswerBoxes(DWORD pid) {
    std::string texts;
    for (;;) {
        const gui::MessageBoxSeen box = gui::WaitForMessageBox(0, pid);
        if (!box.window) return texts;
        texts += (texts.empty() ? "" : " | ") + box.text;
        gui::AnswerMessageBox(box, box.buttons.empty() ? IDOK : box.buttons[0]);
    }
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

std::string Load() {
    return Trimmed(LoadAverageLine());
}

int64_t FileBytes(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info)) return -1;
    return (static_cast<int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

// After a run that did not end well: every file the recording left under its name
// ("default*": the file, or an unfinished one that was never put in place), with its
// size, so that the output tells what happened to the file; then they are deleted, so
// that the next runs find the disk as before.
std::string LeftFilesRemoved(const std::string& folder) {
    std::string listed;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\default*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return "none";
    do {
        const int64_t bytes =
            (static_cast<int64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        char line[400];
        std::snprintf(line, sizeof line, "%s%s %.3f GB", listed.empty() ? "" : ", ",
                      found.cFileName, bytes / 1e9);
        listed += line;
        DeleteFileA((folder + "\\" + found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return listed;
}

// The dialog's "Elapsed Time" read-out ("h:mm:ss") in seconds; -1 when unreadable.
int ReadoutSeconds(const std::string& text) {
    int h = 0, m = 0, s = 0;
    return std::sscanf(text.c_str(), "%d:%d:%d", &h, &m, &s) == 3 ? h * 3600 + m * 60 + s : -1;
}

// One run from START to the dialog's end of it; true when it ended after the whole time
// without a box (every engine error shows one, with the stop's reason).
bool RecordOnce(HWND dialog, DWORD pid, const Options& o, int number) {
    const std::string load = Load();
    gui::ClickButton(dialog, IDC_TTTR_START);
    if (!gui::WaitUntil([&] { return !Enabled(dialog, IDC_TTTR_START); }, kWaitMs)) {
        std::printf("run %d: START did not start (status \"%s\"; boxes: %s)\n", number,
                    gui::ControlText(dialog, IDC_TTTR_STATUS).c_str(), AnswerBoxes(pid).c_str());
        return false;
    }
    const DWORD start = GetTickCount();
    std::string boxes;
    const DWORD limitMs = static_cast<DWORD>(o.seconds) * 1000 + 300000;
    while (!Enabled(dialog, IDC_TTTR_START) && GetTickCount() - start < limitMs) {
        const std::string seen = AnswerBoxes(pid);
        if (!seen.empty()) boxes += (boxes.empty() ? "" : " | ") + seen;
        Sleep(100);
    }
    const double wall = (GetTickCount() - start) / 1000.0;
    // The dialog shows an engine error's box after it has ended the run.
    if (gui::WaitForMessageBox(kBoxAfterEndMs, pid).window) {
        const std::string seen = AnswerBoxes(pid);
        boxes += (boxes.empty() ? "" : " | ") + seen;
    }
    const std::string status = Trimmed(gui::ControlText(dialog, IDC_TTTR_STATUS));
    const std::string elapsed = Trimmed(gui::ControlText(dialog, IDC_TTTR_ELAPSED));
    const std::string records = gui::ControlText(dialog, IDC_TTTR_RECORDS);
    const std::string file = o.folder + "\\default.btu";
    const int64_t bytes = FileBytes(file);
    const bool ended = Enabled(dialog, IDC_TTTR_START);
    const int stopSeconds = ReadoutSeconds(elapsed);
    std::printf(
        "run %d: stopped at about %d s of %d s (elapsed read-out %s), reason: %s; status line "
        "\"%s\"; records read-out %s; file %.3f GB; %.1f s from START to the end%s; load %s "
        "-> %s\n",
        number, stopSeconds, o.seconds, elapsed.c_str(),
        boxes.empty() ? "time over (no box)" : boxes.c_str(), status.c_str(), records.c_str(),
        bytes / 1e9, wall, ended ? "" : " (NOT ENDED)", load.c_str(), Load().c_str());
    std::fflush(stdout);
    DeleteFileA(file.c_str());
    const bool completed = ended && boxes.empty() && stopSeconds >= o.seconds;
    if (!completed)
        std::printf("run %d: files left: %s\n", number, LeftFilesRemoved(o.folder).c_str());
    return completed;
}

// The program up to its main window, the dialog open in the mode asked, ready to start.
HWND OpenDialog(const PROCESS_INFORMATION& pi, const Options& o, gui::ProgramMainWindow* w) {
    *w = gui::WaitForProgramMainWindow(pi.dwProcessId, 120000);
    if (!w->frame) return nullptr;
    if (!gui::WaitUntil(
            [&] {
                const std::string pane = gui::StatusPaneText(w->statusBar, 1);
                return pane == kReadyText || pane == kWarningsText;
            },
            kWaitMs)) {
        return nullptr;
    }
    const DialogKind kind = KindOf(o.dialog);
    gui::WaitUntil(
        [&] { return SendMessageA(w->toolBar, TB_ISBUTTONENABLED, kind.command, 0) != 0; },
        kWaitMs);
    PostMessageA(w->frame, WM_COMMAND, MAKEWPARAM(kind.command, 0), 0);
    const DWORD pid = pi.dwProcessId;
    const std::string caption = kind.caption;
    HWND dialog = gui::WaitForWindow(
        [pid, &caption](HWND h) {
            DWORD owner = 0;
            GetWindowThreadProcessId(h, &owner);
            return owner == pid && IsWindowVisible(h) && gui::WindowText(h) == caption;
        },
        kWaitMs);
    if (!dialog) return nullptr;
    ClickCheckTo(dialog, o.mode == 3 ? IDC_TTTR_T2 : IDC_TTTR_T3, false);
    ClickCheckTo(dialog, o.mode == 3 ? IDC_TTTR_T3 : IDC_TTTR_T2, true);
    // Idle, the status line reads "ready to start" or, at a rate that raises warnings,
    // points to them.
    if (!gui::WaitUntil(
            [&] {
                const std::string status = gui::ControlText(dialog, IDC_TTTR_STATUS);
                return Enabled(dialog, IDC_TTTR_START) &&
                       (status == "ready to start" ||
                        status.find("CHECK WARNINGS") != std::string::npos);
            },
            kWaitMs)) {
        std::printf("the dialog is not ready: \"%s\"\n",
                    gui::ControlText(dialog, IDC_TTTR_STATUS).c_str());
        return nullptr;
    }
    gui::SetControlText(dialog, IDC_TTTR_ACQTIME, std::to_string(o.seconds));
    SendDlgItemMessageA(dialog, IDC_TTTR_WARNOVERWRITE, BM_SETCHECK, BST_UNCHECKED, 0);
    SendDlgItemMessageA(dialog, IDC_TTTR_APPENDNUMBERS, BM_SETCHECK, BST_UNCHECKED, 0);
    return dialog;
}

// EXIT, then the program closed ("save changes": No); killed when it does not end.
void CloseProgram(const PROCESS_INFORMATION& pi, HWND dialog, const gui::ProgramMainWindow& w) {
    if (dialog) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    if (w.frame) {
        if (dialog) gui::WaitForWindowGone(dialog, kWaitMs);
        PostMessageA(w.frame, WM_CLOSE, 0, 0);
    }
    const DWORD start = GetTickCount();
    while (WaitForSingleObject(pi.hProcess, 100) == WAIT_TIMEOUT && GetTickCount() - start < 30000) {
        const gui::MessageBoxSeen box = gui::WaitForMessageBox(0, pi.dwProcessId);
        if (box.window) gui::AnswerMessageBox(box, IDNO);
    }
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 1);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, &o)) {
        std::printf(
            "usage: tttr_dialog_series_wine.exe [--runs N] [--seconds S] [--mode t2|t3] "
            "[--dialog plain|filtered|correlating] [--folder DIR] [--writer MBPS]\n");
        return 2;
    }
    // The dialogs record into the profile's last TTTR folder.
    RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\Brondvale\\Tessarin 770\\FileLoadSave",
                    "LastPathTTTRMode", REG_SZ, o.folder.c_str(),
                    static_cast<DWORD>(o.folder.size() + 1));
    PROCESS_INFORMATION pi{};
    if (!StartProgram(&pi)) {
        std::printf("TS770_PROGRAM does not name a program that starts\n");
        return 1;
    }
    gui::ProgramMainWindow window;
    HWND dialog = OpenDialog(pi, o, &window);
    int completed = 0;
    double otherMB = 0;
    if (dialog) {
        const bool filterOn = SendDlgItemMessageA(dialog, IDC_FILT_ENABLE, BM_GETCHECK, 0, 0) ==
                              BST_CHECKED;
        std::printf("%s dialog, T%d, %d s runs into %s%s; load %s\n", o.dialog.c_str(), o.mode,
                    o.seconds, o.folder.c_str(),
                    o.dialog == "filtered" ? (filterOn ? "; filter on" : "; filter off") : "",
                    Load().c_str());
        OtherDiskWriter writer(o.folder + "\\ts770_series_other_writer.bin", o.writerMBps);
        for (int i = 1; i <= o.runs; ++i) completed += RecordOnce(dialog, pi.dwProcessId, o, i);
        otherMB = writer.WrittenMB();
    } else {
        std::printf("the dialog did not open ready to start (boxes: %s)\n",
                    AnswerBoxes(pi.dwProcessId).c_str());
    }
    CloseProgram(pi, dialog, window);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::printf("%d of %d runs of %d s (%s dialog, T%d) ran the whole time without a stop; "
                "other writer %.0f MB\n",
                completed, o.runs, o.seconds, o.dialog.c_str(), o.mode, otherMB);
    return completed == o.runs ? 0 : 1;
}
