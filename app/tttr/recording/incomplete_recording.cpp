/*
 * Builds the temporary name a recording has until it is finished, recognises such names, and lists
 * them in a folder. IncompleteRecordingName and IsIncompleteRecordingName are inverses over the
 * same two constants, and FindIncompleteRecordings filters a directory listing with the second
 * one. The two text functions build the user's messages from those paths.
 */
#include "incomplete_recording.h"

#include <dirent.h>

#include <algorithm>

#include "tttr_run_texts.h"

namespace {

constexpr char kMark[] = ".incomplete-";
constexpr char kExtension[] = ".btu";

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only the name's last four characters are lowered, so "RUN.BTU" matches the lower-case
// kExtension.
bool EndsWithExtension(const std::string& name) {
    const size_t n = sizeof kExtension - 1;
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (Lower(name[name.size() - n + i]) != kExtension[i]) return false;
    }
    return true;
}

}  // namespace

std::string IncompleteRecordingName(const std::string& target, const std::string& unique) {
    // For example, "run_003.BTU" becomes "run_003.incomplete-ab.btu", while "run_003.dat" keeps
    // its whole name: "run_003.dat.incomplete-ab.btu".
    const std::string stem = EndsWithExtension(target)
                                 ? target.substr(0, target.size() - (sizeof kExtension - 1))
                                 : target;
    return stem + kMark + unique + kExtension;
}

bool IsIncompleteRecordingName(const std::string& fileName) {
    if (!EndsWithExtension(fileName)) return false;
    // rfind takes the last mark. Position 0 is refused because nothing would come before the mark.
    // The mark itself is matched case-sensitively.
    const size_t mark = fileName.rfind(kMark);
    if (mark == std::string::npos || mark == 0) return false;
    const size_t unique = mark + sizeof kMark - 1;
    // The unique text must not be empty. For "a.incomplete-.btu", unique is 13 and the size less
    // four is also 13, so it is rejected.
    return unique < fileName.size() - (sizeof kExtension - 1);
}

std::vector<std::string> FindIncompleteRecordings(const std::string& folder) {
    std::vector<std::string> found;
    // Where RecordingPath puts the files of the folder (an empty one: the root).
    const std::string where = folder.empty() ? std::string(1, kRecordingPathSeparator) : folder;
    DIR* dir = opendir(where.c_str());
    if (dir == nullptr) return found;
    // readdir gives no order, hence the sort below.
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (IsIncompleteRecordingName(name))
            found.push_back(folder + kRecordingPathSeparator + name);
    }
    closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

std::string IncompleteRecordingsText(const std::vector<std::string>& paths) {
    std::string text = paths.size() == 1 ? "A recording that did not end normally was found:\n"
                                         : "Recordings that did not end normally were found:\n";
    for (const std::string& path : paths) text += path + "\n";
    text += "\nThe program may have been ended during the measurement.\n";
    text += paths.size() == 1 ? "Its records can be loaded with File Open."
                              : "Their records can be loaded with File Open.";
    return text;
}

std::string UnplacedRecordingText(const std::string& target, const std::string& left) {
    return "The recording could not be saved as " + target + ".\nIts records are kept in:\n" +
           left + "\n\nThey can be loaded with File Open.";
}
