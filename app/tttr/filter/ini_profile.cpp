#include "ini_profile.h"

#include <cstdio>
#include <memory>

namespace ts770 {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// One matching pair of quotes around a value is dropped, as the profile functions do.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Calls visit(line) for every line of text until it returns true.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (visit(Trim(line))) return;
        if (end == std::string_view::npos) return;
        text.remove_prefix(end + 1);
    }
}

}  // namespace

std::optional<std::string> IniFindValue(std::string_view text, std::string_view section,
                                        std::string_view key) {
    // Editors that save UTF-8 put a byte-order mark before the first line; the
    // profile functions pass over it, and so do we, else the first section is lost.
    constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    if (text.substr(0, kUtf8Mark.size()) == kUtf8Mark) text.remove_prefix(kUtf8Mark.size());
    section = Trim(section);
    key = Trim(key);
    enum class Where { Before, Inside, After } where = Where::Before;
    std::optional<std::string> found;
    ForEachLine(text, [&](std::string_view line) {
        if (!line.empty() && line.front() == '[') {
            std::size_t close = line.rfind(']');
            if (close == line.npos) return false;  // not a section header: ignored
            if (where == Where::Inside) {
                where = Where::After;  // only the first matching section is searched
                return true;
            }
            std::string_view name = Trim(line.substr(1, close - 1));
            if (SameName(name, section)) where = Where::Inside;
            return false;
        }
        if (where != Where::Inside || line.empty() || line.front() == ';') return false;
        std::size_t eq = line.find('=');
        if (!SameName(Trim(line.substr(0, eq)), key)) return false;
        std::string_view value =
            eq == line.npos ? std::string_view() : Unquote(Trim(line.substr(eq + 1)));
        found = std::string(value.substr(0, kIniValueMaxChars));
        return true;
    });
    return found;
}

bool ReadWholeFile(const std::string& path, std::string* contents) {
    // The path is text of the system's code page, as the file dialogs give it: it is
    // opened as it is, never converted (a folder name with an umlaut in that code page
    // is no valid UTF-8).
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) return false;
    contents->clear();
    char chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) contents->append(chunk, n);
    return std::ferror(file.get()) == 0;
}

}  // namespace ts770
