#pragma once
// The comment of the current data as the comment dialog edits it.

#include <string>

class CHistogram;

constexpr int kMaxCommentChars = 255;

// The model's comment, as the dialog starts with it.
std::string CommentOfModel(const CHistogram& model);
// OK of the dialog: the comment field cleared and the text put in (255 characters at
// most). Returns whether the document is to be marked modified (the user edited).
bool StoreComment(CHistogram& model, const std::string& text, int modified);
