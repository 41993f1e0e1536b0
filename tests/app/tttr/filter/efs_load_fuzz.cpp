// libFuzzer target: any bytes as an event-filter settings file load or are refused with
// one of the two messages, without crashing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "efs_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ts770::FilterForm form;
    std::string message;
    if (ts770::LoadEfsText(text, "fuzz.efs", 2, &form, &message)) {
        // What loaded must save in the file's own ranges.
        const std::string saved = ts770::FormatEfsText(form, true, {"1.0.0.0", "Dec 15 2023"});
        ts770::FilterForm again;
        if (!ts770::LoadEfsText(saved, "fuzz.efs", 2, &again, &message)) std::abort();
    } else if (message.rfind("Cannot find parameter '", 0) != 0 &&
               message.rfind("Invalid value for parameter '", 0) != 0) {
        std::abort();
    }
    return 0;
}
