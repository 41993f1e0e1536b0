#include "text_file_save.h"

#include <cstdio>

#include "atomic_save.h"

namespace ts770 {

namespace {

// Line ends as a text-mode stream of the platform would write them: CRLF on Windows.
std::string PlatformLineEnds(const std::string& text) {
#ifdef _WIN32
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
#else
    return text;
#endif
}

}  // namespace

TextSaveResult SaveTextFile(const std::string& path, const std::string& text) {
    const std::string bytes = PlatformLineEnds(text);
    AtomicSaveResult result = AtomicSave(path, [&bytes](std::FILE* file) {
        return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    });
    if (result.ok) return TextSaveResult::Saved;
    return result.created ? TextSaveResult::WriteFailed : TextSaveResult::CannotOpen;
}

}  // namespace ts770
