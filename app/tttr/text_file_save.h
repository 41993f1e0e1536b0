// Saves a text file without ever leaving a half-written one in place: the text goes to a
// temporary file beside the target, which replaces the target only once it is complete.
// Line ends follow the platform (CRLF on Windows), as a text-mode file would have them.
#pragma once

#include <string>

namespace ts770 {

enum class TextSaveResult {
    Saved,
    CannotOpen,   // the temporary file could not be created
    WriteFailed,  // writing, closing or replacing the target failed
};

TextSaveResult SaveTextFile(const std::string& path, const std::string& text);

}  // namespace ts770
