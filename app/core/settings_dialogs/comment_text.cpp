/*
 * Moves the data's comment between the header's fixed-size field and the dialog's text.
 */
#include "comment_text.h"

#include <cstring>

#include "histogram.h"

std::string CommentOfModel(const CHistogram& model) {
    const char* field = model.m_header.comment;
    // strnlen stops at the field's size, so a comment filling the field with no zero is still read
    // within it.
    return std::string(field, strnlen(field, sizeof model.m_header.comment));
}

bool StoreComment(CHistogram& model, const std::string& text, int modified) {
    const std::string kept = text.substr(0, kMaxCommentChars);
    CopyFixedText(model.m_header.comment, kept.c_str());
    return modified != 0;
}
