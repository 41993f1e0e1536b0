#pragma once
// The document's decisions, apart from any window: which files open as what, the name
// a save really writes, when the overwrite prompt replaces the usual save prompt and
// what each answer does, the proposed name of an ASCII export, and the comment's
// length limits. The document glue asks these and only carries out the answer.

#include <cstddef>
#include <string>

namespace document_rules {

// Model file kinds chosen by the extension.
constexpr int kFileKindNone = 0;
constexpr int kFileKindTimeTagged = 1;  // ".btu"
constexpr int kFileKindHistogram = 2;   // ".bhu"

// The file kind of a path to open, by its last four characters in any case (a file
// saved as "RUN1.BHU" opens again); kFileKindNone for every other path.
int FileKindForOpen(const std::string& path);

// The name a save writes: the path itself when it ends in ".bhu" (any case), else the
// path with ".bhu" appended ("a.txt" -> "a.txt.bhu").
std::string SaveNameFor(const std::string& path);

// True when saving under chosenPath writes another name that already exists: the user
// confirmed (or was never asked about) chosenPath, not the appended name, so that file
// must not be overwritten unasked.
bool NeedsAppendedNameConfirmation(const std::string& chosenPath, bool appendedNameExists);

// What decides between the overwrite prompt and the usual "Save changes" prompt.
struct SaveState {
    bool modified = false;
    bool hasPath = false;
    bool fromTimeTaggedFile = false;  // histogrammed from a time-tagged file on load
    bool promptOverwrite = false;     // the profile's PromptOverwrite
};

// The overwrite prompt replaces the usual one for changed data loaded from (or saved
// to) a histogram file, when the profile asks for it.
bool UsesOverwritePrompt(const SaveState& state);

// The state once the data were written to a histogram file: they have its path and
// are no longer new to it, whatever file they were loaded from; changed again, they
// meet the overwrite prompt when the profile asks for it.
SaveState StateAfterSave(const SaveState& before);

// Answers of the overwrite prompt (the values its dialog returns).
enum class OverwriteAnswer { SaveAs = 1, Cancel = 2, Overwrite = 3, Discard = 4 };
// Answers of the usual "Save changes to %1?" prompt.
enum class SaveChangesAnswer { Yes, No, Cancel };

// What to do next.
enum class SaveAction {
    Proceed,         // nothing to save, or the changes are dropped: the caller goes on
    Stop,            // the caller does not go on (close, New, Open cancelled)
    SaveAs,          // ask for a name and save; its result decides
    SaveToPath,      // save to the document's path; its result decides
    AskOverwrite,    // show the overwrite prompt (with Discard) and decide again
    AskSaveChanges,  // show "Save changes to %1?" and decide again
};

// Before close, New and Open: the first step (no prompt shown yet).
SaveAction SaveModifiedFirstStep(const SaveState& state);
// After the overwrite prompt (shown with the Discard button).
SaveAction SaveModifiedAfterOverwrite(OverwriteAnswer answer);
// After "Save changes to %1?": Yes saves (asking for a name when there is no path).
SaveAction SaveModifiedAfterSaveChanges(SaveChangesAnswer answer, bool hasPath);

// The Save command: with the overwrite prompt (no Discard) its answer alone decides;
// Cancel saves nothing.
SaveAction FileSaveFirstStep(const SaveState& state);
SaveAction FileSaveAfterOverwrite(OverwriteAnswer answer);

// The proposed name of an ASCII export: the document's file name (without folder) with
// ".dat" in place of ".bhu" when its path ends in ".bhu" (any case), else "ts770export".
std::string ExportDefaultName(const std::string& documentPath);

// The comment: at most 256 characters go into the editor; at most 255 are stored.
constexpr std::size_t kCommentEditLength = 256;
constexpr std::size_t kCommentStoreLength = 255;
std::string CommentForEditing(const std::string& comment);
// Copies text into the zeroed 256-character comment, cut to 255 characters.
void StoreComment(const std::string& text, char (&comment)[kCommentEditLength]);

// The window title for a document path (the full path).
std::string TitleForPath(const std::string& path);

// "Save changes to %1?" with the document's title in place of %1.
std::string SaveChangesPrompt(const std::string& title);

}  // namespace document_rules
