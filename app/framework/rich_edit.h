#pragma once
// CRichEditCtrl: a rich-edit control of a dialog (the class "RICHEDIT50W", registered
// when AfxInitControls loads the rich-edit library), used as a read-only log.

#include "wnd.h"

class CRichEditCtrl : public CWnd {
  public:
    int GetLineCount() const {
        return static_cast<int>(::SendMessageA(m_hWnd, EM_GETLINECOUNT, 0, 0));
    }
    // Scrolls the text up by lines (down the document).
    void LineScroll(int lines) { SendMessage(EM_LINESCROLL, 0, lines); }
};
