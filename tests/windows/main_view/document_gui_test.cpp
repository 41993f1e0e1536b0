// The document in-process, through the main frame's commands, on a model without an
// instrument: Export ASCII writes every bin of the shown curves while Copy keeps to the
// time axis; data from a time-tagged file, once saved, are saved over again only after
// the overwrite prompt; every failure of Save and Export shows its message, leaves
// the data modified and the old file as it was; and after New the main view's comment
// line and its open axis panel and trace map show the data the model holds.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "axis_pan.h"
#include "box_answerer.h"
#include "doc_template.h"
#include "fake_instrument.h"
#include "framework.h"
#include "gui_harness.h"
#include "histogram.h"
#include "main_frame.h"
#include "memory_profile_store.h"
#include "process_globals.h"
#include "program_doc_template.h"
#include "resource.h"
#include "settings_environment.h"
#include "tessarin_doc.h"
#include "tessarin_view.h"
#include "test_folders.h"
#include "trace_map_dlg.h"
#include "trace_map_ids.h"
#include "view_readouts.h"
#include "view_trace_map.h"

namespace {

constexpr DWORD kWaitMs = 20000;
constexpr double kResolutionPs = 16;  // 65,536 bins span 1,048 ns
constexpr uint32_t kAxisToNs = 100;   // the time axis shows the first 6,250 bins

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

// Rows of counts in an ASCII histogram text.
int CountRows(const std::string& text) {
    const std::string head = "#counts\r\n";
    const size_t start = text.find(head);
    if (start == std::string::npos) return -1;
    int rows = 0;
    for (size_t at = start + head.size(); (at = text.find("\r\n", at)) != std::string::npos;
         at += 2) {
        ++rows;
    }
    return rows;
}

// Names in a folder, but "." and "..".
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (::FindNextFileA(find, &found));
    ::FindClose(find);
    return names;
}

// Another program holding a file open without letting it be replaced.
class HeldOpen {
  public:
    explicit HeldOpen(const std::string& path)
        : m_handle(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr)) {}
    ~HeldOpen() {
        if (m_handle != INVALID_HANDLE_VALUE) ::CloseHandle(m_handle);
    }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    bool held() const { return m_handle != INVALID_HANDLE_VALUE; }

  private:
    HANDLE m_handle;
};

class DocumentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gui::StartWatchdog(300);
        AfxInitControls();
        char base[MAX_PATH] = {};
        ::GetTempPathA(MAX_PATH, base);
        m_folder = std::string(base) + "ts770doc" + std::to_string(::GetCurrentProcessId());
        gui::RemoveFolder(m_folder);
        ASSERT_TRUE(::CreateDirectoryA(m_folder.c_str(), nullptr));
        m_template = gui::ProgramDocTemplate(m_profile, m_environment);
        ASSERT_NE(m_template->OpenDocumentFile("", SW_SHOWNORMAL), nullptr);
        m_frame = dynamic_cast<CMainFrame*>(m_template->GetFrame());
        ASSERT_NE(m_frame, nullptr);
        m_doc = dynamic_cast<CTessarinDoc*>(m_template->GetDocument());
        ASSERT_NE(m_doc, nullptr);
        m_model = &m_doc->Model();
        m_doc->askOverwrite = [this](const std::string&, bool) {
            ++m_overwritePrompts;
            return static_cast<int>(m_overwriteAnswer);
        };
    }
    void TearDown() override {
        m_template.reset();
        CurrentDeviceIndex = -1;
        // The file dialogs made the folder the working directory, which keeps it.
        char base[MAX_PATH] = {};
        ::GetTempPathA(MAX_PATH, base);
        ::SetCurrentDirectoryA(base);
        gui::RemoveFolder(m_folder);
    }

    // Curves in the blocks of the given traces, shown, with counts that differ per bin.
    void ShowCurves(int traces, uint32_t scale = 1) {
        for (int k = 0; k < kDisplayTraces; ++k)
            m_model->m_display.traceMap[k] = TraceMapEntry{k, 0};
        for (int k = 0; k < traces; ++k) {
            uint32_t* counts = m_model->AllocateCountBuffer(k);
            ASSERT_NE(counts, nullptr);
            for (int i = 0; i < kHistogramBins; ++i) {
                counts[i] = scale * static_cast<uint32_t>(i % 1000 + k);
            }
            m_model->m_curves[static_cast<size_t>(k)].resolution = kResolutionPs;
            m_model->m_curves[static_cast<size_t>(k)].numberOfBins = kHistogramBins;
            m_model->m_blockValid[k] = 1;
            m_model->m_display.traceMap[k] = TraceMapEntry{k, 1};
        }
        m_model->m_display.timeAxisFrom = 0;
        m_model->m_display.timeAxisTo = kAxisToNs;
    }
    // A menu command of the main window; a file dialog it opens is answered with path.
    std::string Command(UINT id, const std::string& path = "") {
        std::future<std::string> answer;
        if (!path.empty()) {
            HWND owner = m_frame->m_hWnd;
            answer = std::async(std::launch::async, [owner, path] {
                return gui::AnswerFileDialog(owner, path, kWaitMs);
            });
        }
        ::SendMessageA(m_frame->m_hWnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        return path.empty() ? "" : answer.get();
    }
    // A histogram file of the current data at path, as the document's path.
    void SavedAs(const std::string& path) {
        ASSERT_EQ(Command(ID_FILE_SAVE_AS, path), "");
        ASSERT_EQ(m_doc->GetPathName(), path);
        ASSERT_FALSE(m_doc->IsModified());
    }
    std::string Path(const std::string& name) const { return m_folder + "\\" + name; }
    // A name of 140 characters that Windows allows but the disk does not: each u-umlaut
    // of the code page takes two bytes there, beyond its 255 bytes a name.
    std::string RefusedName(const char* extension) const {
        return Path(std::string(140, '\xFC') + extension);
    }

    CWinApp m_app{"Tessarin 770"};
    MemoryProfileStore m_profile;
    HeadlessSettingsEnvironment m_environment;
    std::unique_ptr<CSingleDocTemplate> m_template;
    CMainFrame* m_frame = nullptr;
    CTessarinDoc* m_doc = nullptr;
    CHistogram* m_model = nullptr;
    std::string m_folder;
    int m_overwritePrompts = 0;
    document_rules::OverwriteAnswer m_overwriteAnswer = document_rules::OverwriteAnswer::Cancel;
};

TEST_F(DocumentTest, ExportHoldsEveryBinWhileCopyKeepsToTheTimeAxis) {
    ShowCurves(2);
    BoxAnswerer boxes;
    const std::string path = Path("all.dat");
    ASSERT_EQ(Command(ID_EXPORT_ASCII, path), "");
    const std::string exported = ReadBytes(path);
    EXPECT_EQ(CountRows(exported), kHistogramBins);
    EXPECT_NE(exported.find("#channels per curve\r\n65536"), std::string::npos);
    // The last bin of both curves: 65,535 % 1,000 + trace.
    EXPECT_NE(exported.find("\r\n535\t536\t\r\n", exported.size() - 16), std::string::npos);

    Command(ID_EDIT_COPY);
    const std::string copied = gui::ClipboardText();
    const int windowBins = static_cast<int>(kAxisToNs * 1000 / kResolutionPs);
    EXPECT_EQ(CountRows(copied), windowBins);
    EXPECT_NE(copied.find("#channels per curve\r\n" + std::to_string(windowBins)),
              std::string::npos);
    EXPECT_EQ(boxes.Take(), std::vector<std::string>{});
}

// New tells the main view of the new data: its comment line, the open axis panel and
// the open trace map show what the model now holds, before anything else repaints.
TEST_F(DocumentTest, NewDataShowInTheCommentLineAxisPanelAndTraceMap) {
    BoxAnswerer boxes;
    ShowCurves(2);
    m_model->m_display.traceMap[1] = TraceMapEntry{5, 1};
    CTessarinView* view = m_frame->TessarinView();
    ASSERT_NE(view, nullptr);
    ::SetDlgItemTextA(view->m_hWnd, IDC_COMMENT, "Before New");
    Command(ID_AXIS_PANEL);
    Command(ID_TRACE_MAP);
    ASSERT_NE(view->Readouts().AxisPanel(), nullptr);
    ASSERT_NE(view->TraceMap().Dialog(), nullptr);
    const HWND axis = view->Readouts().AxisPanel()->m_hWnd;
    const HWND map = view->TraceMap().Dialog()->m_hWnd;
    ASSERT_EQ(gui::ControlText(axis, IDC_AP_TIME_MAX), std::to_string(kAxisToNs));
    ASSERT_EQ(gui::ControlText(map, trace_map_ids::kBlock[1]), "5");
    // A time axis the panel does not show yet.
    m_model->m_display.timeAxisTo = 2 * kAxisToNs;

    // What the program's New command does.
    ASSERT_NE(m_template->OpenDocumentFile(""), nullptr);
    EXPECT_EQ(gui::ControlText(view->m_hWnd, IDC_COMMENT), "Untitled");
    EXPECT_EQ(gui::ControlText(axis, IDC_AP_TIME_MAX),
              std::to_string(m_model->m_display.timeAxisTo));
    EXPECT_NE(gui::ControlText(axis, IDC_AP_TIME_MAX), std::to_string(kAxisToNs));
    EXPECT_EQ(m_model->m_display.traceMap[1].block, 1);  // new data map trace k to block k
    EXPECT_EQ(gui::ControlText(map, trace_map_ids::kBlock[1]), "1");
    EXPECT_EQ(boxes.Take(), std::vector<std::string>{});
}

TEST_F(DocumentTest, SavedTimeTaggedDataAreSavedOverOnlyAfterThePrompt) {
    ShowCurves(1);
    m_model->m_profile.promptOverwrite = 1;
    // As after loading run.btu: the data were histogrammed from a time-tagged file.
    m_model->m_docState.tttrSourceData = 1;
    m_doc->SetPathName(Path("run.btu"), FALSE);
    m_doc->SetModifiedFlag(TRUE);
    BoxAnswerer boxes;
    Command(ID_FILE_SAVE);  // no prompt: a new histogram file beside it
    const std::string saved = Path("run.btu.bhu");
    ASSERT_EQ(m_doc->GetPathName(), saved);
    EXPECT_EQ(m_overwritePrompts, 0);
    const std::string first = ReadBytes(saved);
    ASSERT_FALSE(first.empty());

    // Changed again, the data are no longer new to that file: Save asks first, and
    // Cancel keeps the file.
    m_doc->SetModifiedFlag(TRUE);
    Command(ID_FILE_SAVE);
    EXPECT_EQ(m_overwritePrompts, 1);
    EXPECT_TRUE(ReadBytes(saved) == first) << "the file was overwritten";
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_EQ(boxes.Take(), std::vector<std::string>{});
}

// Each failure of Save and Export: its message, the data still modified, the old file
// as it was and no file left behind.
TEST_F(DocumentTest, SaveFailuresTellAndKeepDataAndOldFile) {
    ShowCurves(1);
    const std::string old = Path("run.bhu");
    SavedAs(old);
    const std::string oldBytes = ReadBytes(old);
    BoxAnswerer boxes;

    // A name the file system refuses although Windows takes it.
    m_doc->SetModifiedFlag(TRUE);
    const std::string refused = RefusedName(".bhu");
    ASSERT_EQ(Command(ID_FILE_SAVE_AS, refused), "");
    EXPECT_EQ(boxes.Take(),
              std::vector<std::string>{"Unable to open " + refused + " for writing. "});
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_EQ(m_doc->GetPathName(), old);
    EXPECT_TRUE(ReadBytes(old) == oldBytes) << "the old file changed";

    // The old file held open by another program: it cannot be replaced.
    m_overwriteAnswer = document_rules::OverwriteAnswer::Overwrite;
    {
        HeldOpen holder(old);
        ASSERT_TRUE(holder.held());
        Command(ID_FILE_SAVE);
    }
    EXPECT_EQ(boxes.Take(), std::vector<std::string>{"Saving Failed!"});
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_TRUE(ReadBytes(old) == oldBytes) << "the old file changed";
    EXPECT_EQ(FolderEntries(m_folder), std::vector<std::string>{"run.bhu"});
}

// A folder whose name the code page cannot hold: Save As says so, saves nowhere (not
// under a look-alike name either) and keeps the data modified and unnamed.
TEST_F(DocumentTest, SaveAsIntoAFolderTheCodePageCannotHoldTellsAndSavesNothing) {
    ShowCurves(1);
    m_doc->SetModifiedFlag(TRUE);
    const std::wstring folder = std::wstring(m_folder.begin(), m_folder.end()) + L"\\\u03a9";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    // The folder that the best fit of the name would give: the user never chose it.
    const std::string lookAlike = Path("O");
    ASSERT_TRUE(::CreateDirectoryA(lookAlike.c_str(), nullptr));
    BoxAnswerer boxes;
    std::future<std::string> answer = std::async(std::launch::async, [this, &folder] {
        return gui::AnswerFileDialog(m_frame->m_hWnd, folder + L"\\run.bhu", kWaitMs);
    });
    ::SendMessageA(m_frame->m_hWnd, WM_COMMAND, MAKEWPARAM(ID_FILE_SAVE_AS, 0), 0);
    EXPECT_EQ(answer.get(), "");
    const std::string codePage = std::to_string(::GetACP());
    EXPECT_EQ(boxes.Take(),
              std::vector<std::string>{
                  "The chosen folder or file name has characters that the code page of this "
                  "system (" + codePage + ") cannot hold.\nThe program cannot use this name. "
                  "Please choose a folder and file name without these characters."});
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_EQ(m_doc->GetPathName(), "");
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileW((folder + L"\\*.*").c_str(), &found);
    int inside = 0;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (found.cFileName[0] != L'.') ++inside;
        } while (::FindNextFileW(find, &found));
        ::FindClose(find);
    }
    EXPECT_EQ(inside, 0) << "a file was saved in the folder";
    EXPECT_EQ(FolderEntries(lookAlike), std::vector<std::string>{}) << "saved under a look-alike";
    EXPECT_EQ(FolderEntries(m_folder).size(), 2u) << "something was saved beside the folders";
    EXPECT_TRUE(::RemoveDirectoryW(folder.c_str()));
    gui::RemoveFolder(lookAlike);
}

TEST_F(DocumentTest, ExportFailuresTellAndKeepDataAndOldFile) {
    ShowCurves(1);
    m_doc->SetModifiedFlag(TRUE);
    const std::string old = Path("run.dat");
    ASSERT_TRUE(WriteBytes(old, "an earlier export"));
    BoxAnswerer boxes;  // also confirms the dialog's "replace?"

    const std::string refused = RefusedName(".dat");
    ASSERT_EQ(Command(ID_EXPORT_ASCII, refused), "");
    EXPECT_EQ(boxes.Take(), std::vector<std::string>{"Could not open file for writing"});

    {
        HeldOpen holder(old);
        ASSERT_TRUE(holder.held());
        ASSERT_EQ(Command(ID_EXPORT_ASCII, old), "");
    }
    std::vector<std::string> seen = boxes.Take();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "Export to ASCII failed!");  // after the dialog's "replace?"
    EXPECT_EQ(ReadBytes(old), "an earlier export");

    // Sixteen curves of large counts do not fit the text buffer: nothing is asked or
    // written.
    ShowCurves(kDisplayTraces, 4000000);
    Command(ID_EXPORT_ASCII);
    EXPECT_EQ(boxes.Take(), std::vector<std::string>{"Error exporting to ASCII. Too much Data."});
    EXPECT_EQ(ReadBytes(old), "an earlier export");
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_EQ(FolderEntries(m_folder), std::vector<std::string>{"run.dat"});
}

// The document's end reaches the instrument through the model's instrument calls: the
// trigger output off, then the device closed, and nothing else.
TEST(DocumentInstrumentTest, ClosingTheDocumentTurnsTheTriggerOutputOffAndClosesTheDevice) {
    gui::StartWatchdog(120);
    AfxInitControls();
    CWinApp app{"Tessarin 770"};
    MemoryProfileStore profile;
    HeadlessSettingsEnvironment environment;
    FakeInstrument instrument;
    std::unique_ptr<CSingleDocTemplate> docTemplate =
        gui::ProgramDocTemplate(profile, environment, &instrument);
    ASSERT_NE(docTemplate->OpenDocumentFile("", SW_SHOWNORMAL), nullptr);
    instrument.calls.clear();
    docTemplate.reset();
    EXPECT_EQ((std::vector<std::string>{"SetTriggerOutput 0", "CloseDevice"}), instrument.calls);
}

}  // namespace
