// The document's File Comment command.
#include "edit_comment.h"
#include "histogram.h"
#include "tessarin_doc.h"
#include "tessarin_view.h"

void CTessarinDoc::OnFileComment() {
    CTessarinView* view = FirstView();
    if (RunFileComment(view, *m_model)) SetModifiedFlag(TRUE);
    // Also after Cancel: the comment line shows what the data holds.
    if (view) view->ShowComment();
}
