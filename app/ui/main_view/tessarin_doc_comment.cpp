// The document's File Comment command.
#include "edit_comment.h"
#include "histogram.h"
#include "tessarin_doc.h"
#include "view_hints.h"

void CTessarinDoc::OnFileComment() {
    // The dialog belongs to the document's window, the main view.
    CWnd* parent = GetViews().empty() ? nullptr : GetViews().front();
    if (RunFileComment(parent, *m_model)) SetModifiedFlag(TRUE);
    // Also after Cancel: the comment line shows what the data holds.
    UpdateAllViews(nullptr, kHintComment);
}
