/*
 * Implements the document decisions as pure functions of paths and flags. Every extension test
 * goes through LowerTail4, so letter case never matters. The save prompts form a small state
 * machine: a first-step function picks a prompt or an action, and an after-answer function maps
 * the user's answer to the next SaveAction.
 */
#include "document_rules.h"

#include <algorithm>
#include <cstring>

namespace document_rules {

namespace {

// The last four characters in lower case (ASCII only: extensions are ASCII).
std::string LowerTail4(const std::string& path) {
    // A path shorter than four characters gives an empty tail, which matches no extension: "a"
    // opens as nothing and saves as "a.bhu".
    if (path.size() < 4) return {};
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return tail;
}

std::string FileNameOf(const std::string& path) {
    // Backslash, slash and colon each end a folder or drive part: "C:run.bhu" gives "run.bhu".
    const std::size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int FileKindForOpen(const std::string& path) {
    const std::string tail = LowerTail4(path);
    if (tail == ".bhu") return kFileKindHistogram;
    if (tail == ".btu") return kFileKindTimeTagged;
    return kFileKindNone;
}

std::string SaveNameFor(const std::string& path) {
    return LowerTail4(path) == ".bhu" ? path : path + ".bhu";
}

bool NeedsAppendedNameConfirmation(const std::string& chosenPath, bool appendedNameExists) {
    // SaveNameFor differs from chosenPath only when ".bhu" is appended. "a.txt" with an existing
    // "a.txt.bhu" needs confirmation; "a.bhu" never does.
    return SaveNameFor(chosenPath) != chosenPath && appendedNameExists;
}

bool UsesOverwritePrompt(const SaveState& s) {
    // Data histogrammed from a time-tagged file always get the usual prompt, even when a path is
    // set.
    return s.modified && s.hasPath && !s.fromTimeTaggedFile && s.promptOverwrite;
}

SaveState StateAfterSave(const SaveState& before) {
    SaveState after = before;
    after.modified = false;
    after.hasPath = true;
    after.fromTimeTaggedFile = false;
    return after;
}

SaveAction SaveModifiedFirstStep(const SaveState& state) {
    if (UsesOverwritePrompt(state)) return SaveAction::AskOverwrite;
    return state.modified ? SaveAction::AskSaveChanges : SaveAction::Proceed;
}

SaveAction SaveModifiedAfterOverwrite(OverwriteAnswer answer) {
    switch (answer) {
        case OverwriteAnswer::SaveAs:
            return SaveAction::SaveAs;
        case OverwriteAnswer::Overwrite:
            return SaveAction::SaveToPath;
        case OverwriteAnswer::Discard:
            return SaveAction::Proceed;
        case OverwriteAnswer::Cancel:
            // Cancel, and any value outside the enumerators, falls through to Stop.
            break;
    }
    return SaveAction::Stop;
}

SaveAction SaveModifiedAfterSaveChanges(SaveChangesAnswer answer, bool hasPath) {
    switch (answer) {
        case SaveChangesAnswer::Yes:
            return hasPath ? SaveAction::SaveToPath : SaveAction::SaveAs;
        case SaveChangesAnswer::No:
            return SaveAction::Proceed;
        case SaveChangesAnswer::Cancel:
            break;
    }
    return SaveAction::Stop;
}

SaveAction FileSaveFirstStep(const SaveState& state) {
    if (UsesOverwritePrompt(state)) return SaveAction::AskOverwrite;
    return state.hasPath ? SaveAction::SaveToPath : SaveAction::SaveAs;
}

SaveAction FileSaveAfterOverwrite(OverwriteAnswer answer) {
    switch (answer) {
        case OverwriteAnswer::Overwrite:
            return SaveAction::SaveToPath;
        case OverwriteAnswer::SaveAs:
            return SaveAction::SaveAs;
        case OverwriteAnswer::Cancel:
        case OverwriteAnswer::Discard:  // not offered by the Save command
            break;
    }
    return SaveAction::Stop;
}

std::string ExportDefaultName(const std::string& documentPath) {
    if (LowerTail4(documentPath) != ".bhu") return "ts770export";
    std::string name = FileNameOf(documentPath);
    // ".bhu" holds no separator, so the file name still ends in it and cutting four characters
    // stays in range: "C:\d\Run.BHU" gives "Run.dat".
    return name.substr(0, name.size() - 4) + ".dat";
}

std::string CommentForEditing(const std::string& comment) {
    // Shorter comments come back whole; longer ones are cut to 256 characters.
    return comment.substr(0, std::min(comment.size(), kCommentEditLength));
}

void StoreComment(const std::string& text, char (&comment)[kCommentEditLength]) {
    std::memset(comment, 0, sizeof comment);
    // At most 255 bytes go into the 256 zeroed ones, so the last byte always stays zero and the
    // text is terminated.
    std::memcpy(comment, text.data(), std::min(text.size(), kCommentStoreLength));
}

std::string TitleForPath(const std::string& path) {
    return path;
}

std::string SaveChangesPrompt(const std::string& title) {
    return "Save changes to " + title + "?";
}

}  // namespace document_rules
