#include "text_file_save.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace ts770 {

TextSaveResult SaveTextFile(const std::string& path, const std::string& text) {
    namespace fs = std::filesystem;
    const fs::path target = fs::u8path(path);
    fs::path temp = target;
    temp += ".tmp~";
    std::error_code ignored;
    {
        std::ofstream out(temp);  // text mode on purpose
        if (!out) return TextSaveResult::CannotOpen;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (out.fail()) {
            fs::remove(temp, ignored);
            return TextSaveResult::WriteFailed;
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ignored);
        return TextSaveResult::WriteFailed;
    }
    return TextSaveResult::Saved;
}

}  // namespace ts770
