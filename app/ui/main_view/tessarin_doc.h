#pragma once
// CTessarinDoc: the program's one document. It owns the measurement data model and
// connects it to the file commands: New, Open (histogram and time-tagged files), Save
// and Save As (histogram files), the save prompts and Export ASCII. Destroying it
// switches the trigger output off and closes the instrument. The decisions live in
// document_rules (portable); this class carries them out. It tells its views of new
// data and of the comment through UpdateAllViews (view_hints.h).

#include <functional>
#include <memory>
#include <string>

#include "document_rules.h"
#include "framework.h"
#include "model_services.h"

class CHistogram;

extern const char* const kOverwritePromptText;      // before close, New, Open
extern const char* const kOverwritePromptSaveText;  // the Save command (no full stop)

class CTessarinDoc : public CDocument, public ModelDocument {
  public:
    explicit CTessarinDoc(std::unique_ptr<CHistogram> model);
    ~CTessarinDoc() override;

    CHistogram& Model() { return *m_model; }
    int HasFile() const { return m_hasFile; }

    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(const std::string& path) override;
    BOOL OnSaveDocument(const std::string& path) override;
    BOOL SaveModified() override;
    void SetPathName(const std::string& path, BOOL addToMRU = TRUE) override;
    std::string SavedPathName(const std::string& path) const override;
    std::string GetPathName() const override { return CDocument::GetPathName(); }

    void OnFileSave();
    void OnExportAscii();
    // The comment dialog on the model's comment (tessarin_doc_comment.cpp).
    void OnFileComment();

    // The folder itself when it can be made the working directory (it stays so), else
    // the user's documents folder, else "".
    std::string GetDefaultDataFolder(const std::string& folder);

    // Test seam: the answer of the overwrite prompt, shown with or without Discard.
    std::function<int(const std::string& text, bool discard)> askOverwrite;

  private:
    document_rules::SaveState CurrentSaveState() const;
    int AskOverwrite(const std::string& text, bool discard);
    BOOL RunSaveAction(document_rules::SaveAction action);
    bool ConfirmAppendedName(const std::string& path);

    std::unique_ptr<CHistogram> m_model;
    int m_hasFile = 0;
};
