#pragma once
// CPromptOverwrite: "Overwrite file data". Asks whether changed data loaded from a
// file is to be written over that file, saved under a new name, discarded, or the
// action cancelled. DoModal returns 1 Save As, 2 Cancel, 3 Overwrite, 4 Discard.

#include <string>

#include "framework.h"

class CPromptOverwrite : public CDialog {
  public:
    enum Result { kSaveAs = 1, kCancel = 2, kOverwrite = 3, kDiscard = 4 };

    CPromptOverwrite(CWnd* parent, const std::string& message, const std::string& question,
                     int showDiscard);

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override;  // Save As: no data to exchange

  private:
    std::string m_message;
    std::string m_question;
    int m_showDiscard;
};
