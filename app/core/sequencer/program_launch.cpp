/*
 * Decides which step-program paths the sequencer accepts, how a path is shortened for display, and
 * builds the exact launch for a step. ProgramUsable adds a file probe through the ProcessRunner to
 * the text checks. BuildLaunch starts a plain program directly and routes a .bat or .cmd file
 * through cmd.exe from the system folder.
 */
#include "program_launch.h"

#include <cctype>

namespace {
// Only the path's characters are lower-cased, so the suffix must be passed in lower case.
bool EndsWithNoCase(const std::string& s, const char* suffix) {
    const std::string tail(suffix);
    if (s.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[s.size() - tail.size() + i]);
        if (std::tolower(c) != tail[i]) return false;
    }
    return true;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}
}  // namespace

bool IsBatchFile(const std::string& path) {
    return EndsWithNoCase(path, ".bat") || EndsWithNoCase(path, ".cmd");
}

bool ProgramPathAcceptable(const std::string& path) {
    // A path is refused when it is too long, never shortened.
    if (path.empty() || path.size() > kMaxProgramPath) return false;
    // A NUL or a quote would break the quoting that BuildLaunch puts around the path.
    if (path.find('\0') != std::string::npos || path.find('"') != std::string::npos) return false;
    // "C:\x" passes as a drive path; "\\server\x" passes as a network path, but "\\\x" does not,
    // because its third character is a separator.
    const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
                       path[1] == ':' && IsSeparator(path[2]);
    const bool network =
        path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]);
    if (!drive && !network) return false;
    if (IsSeparator(path.back())) return false;
    return !(IsBatchFile(path) && path.find('%') != std::string::npos);
}

bool ProgramUsable(ProcessRunner& runner, const std::string& path) {
    return ProgramPathAcceptable(path) && runner.Probe(path) == PathKind::RegularFile;
}

std::string FolderOfPath(const std::string& path) {
    const std::size_t last = path.find_last_of("\\/");
    if (last == std::string::npos) return "";
    // A program in the root keeps its separator: "C:\a.exe" gives "C:\", while "C:\x\a.exe" gives
    // "C:\x"; a path with no separator gives "".
    if (last == 2 && path[1] == ':') return path.substr(0, 3);
    return path.substr(0, last);
}

std::string PathLabel(const std::string& path) {
    if (path.size() <= 42) return path;
    // A 50-character path becomes its first 3 characters, " ... ", and its last 32, which is 40 in
    // all.
    return path.substr(0, 3) + " ... " + path.substr(path.size() - 32);
}

ProgramLaunch BuildLaunch(const std::string& path, const std::string& arguments, bool hide,
                          const std::string& systemFolder) {
    ProgramLaunch launch;
    launch.folder = FolderOfPath(path);
    launch.hide = hide;
    // The arguments already start with a space, so a space follows the closing quote, e.g.
    // "\"C:\T\a.exe\"  3 7".
    const std::string quoted = "\"" + path + "\" " + arguments;
    if (!IsBatchFile(path)) {
        launch.application = path;
        launch.commandLine = quoted;
        return launch;
    }
    // /s takes the text after /c literally once its outer quotes are gone; /d skips
    // the user's start-up commands and /v:off keeps '!' as it is.
    launch.application = systemFolder + "\\cmd.exe";
    // For C:\T\a.bat the command line becomes "\"<system>\cmd.exe\" /d /v:off /s /c
    // \"\"C:\T\a.bat\"  3 7\"".
    launch.commandLine = "\"" + launch.application + "\" /d /v:off /s /c \"" + quoted + "\"";
    return launch;
}
