#pragma once
// What the document tells its views through UpdateAllViews(sender, hint, object): the
// document never calls the main view itself. A view that does not know a hint (the
// print preview) repaints, which is always safe.

#include <windows.h>

enum ViewHint : LPARAM {
    // The whole view repaints (the framework's default hint).
    kHintRedraw = 0,
    // The object is a RECT of the form, in client coordinates before scrolling, that
    // repaints alone.
    kHintRect = 1,
    // New or loaded data: the open panels and the trace map follow the model.
    kHintDataChanged = 2,
    // The comment line shows the model's comment.
    kHintComment = 3,
};
