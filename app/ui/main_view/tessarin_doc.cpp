/*
 * Connects the measurement data model to the document framework's file operations. The constructor
 * links the model back to the document and registers the Save, Save As, Export ASCII and Comment
 * commands. Opening reads a file into the model after clearing the old data; saving writes a
 * histogram file under a temporary name and renames it into place. Each save prompt asks
 * document_rules which step comes next, given the current save state, and RunSaveAction carries
 * out that step. The destructor switches the instrument's trigger output off and closes the device
 * before the model is freed.
 */
#include "tessarin_doc.h"

#include <cstdio>
#include <vector>

#include "atomic_save.h"
#include "file_dialog.h"
#include "histogram.h"
#include "incomplete_recording.h"
#include "instrument_api.h"
#include "measurement_files.h"
#include "process_globals.h"
#include "prompt_overwrite.h"
#include "resource.h"
#include "settings_rules.h"
#include "view_hints.h"

namespace dr = document_rules;

// Shown by SaveModified, with Discard offered; the Save command uses the next text, without
// Discard.
const char* const kOverwritePromptText =
    "The current data was loaded from an existing file and has changed.\nTo save the changes "
    "you can overwrite the old file contents.\nIf you want to keep the old file choose 'Save "
    "As'.";
const char* const kOverwritePromptSaveText =
    "The current data was loaded from an existing file and has changed.\nTo save the changes "
    "you can overwrite the old file contents.\nIf you want to keep the old file choose 'Save "
    "As'";

namespace {
// The formatted export must be strictly shorter than this buffer; a length that reaches it counts
// as too much data.
constexpr int kExportBufferBytes = 6000000;

// Either separator counts, e.g. "C:\d/x.btu" gives "x.btu"; a name without any separator comes
// back as it is.
std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

// The model must not be null; its back pointer lets the model reach this document and is cleared
// again in the destructor before the model goes.
CTessarinDoc::CTessarinDoc(std::unique_ptr<CHistogram> model) : m_model(std::move(model)) {
    m_model->m_pDocument = this;
    AddCommand(ID_FILE_SAVE, [this] { OnFileSave(); });
    AddCommand(ID_FILE_SAVE_AS, [this] { DoSave(""); });
    AddCommand(ID_EXPORT_ASCII, [this] { OnExportAscii(); });
    AddCommand(ID_FILE_COMMENT, [this] { OnFileComment(); });
}

CTessarinDoc::~CTessarinDoc() {
    // The instrument is left with its trigger output off and closed.
    if (InstrumentApi* api = m_model->Services().instrument) {
        api->SetTriggerOutput(0);
        api->CloseDevice();
    }
    m_model->m_pDocument = nullptr;
    m_model.reset();
}


BOOL CTessarinDoc::OnNewDocument() {
    if (!CDocument::OnNewDocument()) return FALSE;
    // The reset comes before the data hint, so the views redraw from the reset model; m_hasFile is
    // cleared before the comment hint so the views handling it see no file.
    m_model->ResetForNewDocument();
    UpdateAllViews(nullptr, kHintDataChanged);
    m_hasFile = 0;
    UpdateAllViews(nullptr, kHintComment);
    return TRUE;
}

BOOL CTessarinDoc::OnOpenDocument(const std::string& path) {
    // The model is reset only once. The file is opened before any data are dropped, so a path that
    // cannot be opened leaves the shown data unchanged.
    if (!m_model->m_docState.resetDone) m_model->ResetForNewDocument();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        AfxMessageBox("Unable to open " + path + "  ");
        return FALSE;
    }
    // From here on the old data are gone: an unknown kind or a failed read ends with an empty,
    // unmodified document and FALSE.
    DeleteContents();
    SetModifiedFlag(TRUE);
    const int kind = dr::FileKindForOpen(path);
    bool ok = false;
    if (kind != dr::kFileKindNone) {
        m_model->m_docState.fileKind = kind;
        // The flag passed along tells ReadFile whether the file's name marks it as an incomplete
        // recording.
        ok = ReadFile(*m_model, file, IsIncompleteRecordingName(FileNameOf(path)));
    }
    std::fclose(file);
    if (!ok) {
        DeleteContents();
        SetModifiedFlag(FALSE);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    UpdateAllViews(nullptr, kHintDataChanged);
    m_hasFile = 1;
    UpdateAllViews(nullptr, kHintComment);
    return TRUE;
}

std::string CTessarinDoc::SavedPathName(const std::string& path) const {
    return dr::SaveNameFor(path);
}

// The file written may carry a different name than the one chosen (SaveNameFor), so the question
// about replacing it concerns that name; document_rules decides, from the path and whether that
// file exists, whether to ask at all.
bool CTessarinDoc::ConfirmAppendedName(const std::string& path) {
    const std::string written = dr::SaveNameFor(path);
    const bool exists = ::GetFileAttributesA(written.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!dr::NeedsAppendedNameConfirmation(path, exists)) return true;
    return AfxMessageBox(written + " already exists.\nDo you want to replace it?",
                         MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

BOOL CTessarinDoc::OnSaveDocument(const std::string& path) {
    if (!ConfirmAppendedName(path)) return FALSE;
    const std::string written = dr::SaveNameFor(path);
    // The file is written under a temporary name and renamed into place: a failed
    // write keeps the old file.
    AtomicSaveResult result =
        AtomicSave(written, [this](std::FILE* file) { return WriteHistogramFile(*m_model, file); });
    // created false means the temporary file could not be made; ok false means the model failed to
    // write it. Both leave the modified flag and the path state unchanged.
    if (!result.created) {
        AfxMessageBox("Unable to open " + written + " for writing. ");
        return FALSE;
    }
    if (!result.ok) {
        AfxMessageBox("Saving Failed!");
        return FALSE;
    }
    // The data now live in a histogram file of their own: changed again, they are
    // saved over it only after the overwrite prompt.
    const dr::SaveState saved = dr::StateAfterSave(CurrentSaveState());
    SetModifiedFlag(saved.modified ? TRUE : FALSE);
    m_model->m_docState.tttrSourceData = saved.fromTimeTaggedFile ? 1 : 0;
    m_hasFile = 1;
    return TRUE;
}

void CTessarinDoc::SetPathName(const std::string& path, BOOL addToMRU) {
    CDocument::SetPathName(path, addToMRU);
    SetTitle(dr::TitleForPath(path));
}

dr::SaveState CTessarinDoc::CurrentSaveState() const {
    dr::SaveState s;
    s.modified = IsModified() != FALSE;
    s.hasPath = !CDocument::GetPathName().empty();
    s.fromTimeTaggedFile = m_model->m_docState.tttrSourceData != 0;
    s.promptOverwrite = m_model->m_profile.promptOverwrite != 0;
    return s;
}

// The test seam, when set, replaces the dialog; otherwise the dialog's DoModal result is the
// answer.
int CTessarinDoc::AskOverwrite(const std::string& text, bool discard) {
    if (askOverwrite) return askOverwrite(text, discard);
    CWinApp* app = AfxGetApp();
    CPromptOverwrite prompt(app ? app->m_pMainWnd : nullptr, text, CDocument::GetPathName(),
                            discard ? 1 : 0);
    return static_cast<int>(prompt.DoModal());
}

BOOL CTessarinDoc::RunSaveAction(dr::SaveAction action) {
    switch (action) {
        case dr::SaveAction::Proceed:
            return TRUE;
        case dr::SaveAction::Stop:
            return FALSE;
        case dr::SaveAction::SaveAs:
            return DoSave("");
        case dr::SaveAction::SaveToPath:
            return DoSave(CDocument::GetPathName());
        // Both asking steps are handled by the callers before they reach this switch, so here they
        // only end as FALSE.
        case dr::SaveAction::AskOverwrite:
        case dr::SaveAction::AskSaveChanges:
            break;
    }
    return FALSE;
}

BOOL CTessarinDoc::SaveModified() {
    const dr::SaveState state = CurrentSaveState();
    const dr::SaveAction first = dr::SaveModifiedFirstStep(state);
    // After the overwrite prompt the answer picks the next step, e.g. overwrite, Save As, discard
    // or cancel; an ordinary "save changes?" question is left to the framework.
    if (first == dr::SaveAction::AskOverwrite) {
        const auto answer =
            static_cast<dr::OverwriteAnswer>(AskOverwrite(kOverwritePromptText, true));
        return RunSaveAction(dr::SaveModifiedAfterOverwrite(answer));
    }
    if (first == dr::SaveAction::AskSaveChanges) return CDocument::SaveModified();
    return RunSaveAction(first);
}

void CTessarinDoc::OnFileSave() {
    const dr::SaveAction first = dr::FileSaveFirstStep(CurrentSaveState());
    if (first == dr::SaveAction::AskOverwrite) {
        const auto answer =
            static_cast<dr::OverwriteAnswer>(AskOverwrite(kOverwritePromptSaveText, false));
        // The result is not needed: a failed or cancelled save already left its message or the
        // data unchanged.
        RunSaveAction(dr::FileSaveAfterOverwrite(answer));
        return;
    }
    RunSaveAction(first);
}

void CTessarinDoc::OnExportAscii() {
    std::vector<char> buffer;
    // The fixed 6 MB buffer may fail to allocate; that is reported and nothing is written.
    try {
        buffer.resize(kExportBufferBytes);
    } catch (const std::bad_alloc&) {
        AfxMessageBox("Error allocating Memory. Export aborted.");
        return;
    }
    // The export holds every bin of the shown curves; only Copy keeps to the time axis.
    const int length = m_model->FormatAsciiHistogram(buffer.data(), kExportBufferBytes, 1);
    // A length of zero or less ends the export silently, before the file dialog.
    if (length <= 0) return;
    if (length >= kExportBufferBytes) {
        AfxMessageBox("Error exporting to ASCII. Too much Data.");
        return;
    }
    FileDialogRequest request;
    request.save = true;
    request.defaultExt = "dat";
    request.filter = "ASCII Data Files (*.dat)|*.dat||";
    request.fileName = dr::ExportDefaultName(CDocument::GetPathName());
    request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    FileDialogResult chosen = AfxRunFileDialog(request);
    if (!chosen.ok) return;
    // Only the formatted length is written, and the write counts as failed unless fwrite takes all
    // of it; a failed write keeps any file already under that name.
    AtomicSaveResult result = AtomicSave(chosen.path, [&](std::FILE* file) {
        return std::fwrite(buffer.data(), 1, static_cast<size_t>(length), file) ==
               static_cast<size_t>(length);
    });
    if (!result.created) {
        AfxMessageBox("Could not open file for writing");
    } else if (!result.ok) {
        AfxMessageBox("Export to ASCII failed!");
    }
}

// The model's environment service must be set, since it is dereferenced without a check.
std::string CTessarinDoc::GetDefaultDataFolder(const std::string& folder) {
    return ::GetDefaultDataFolder(folder, *m_model->Services().environment);
}
