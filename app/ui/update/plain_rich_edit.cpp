/*
 * Loads the rich edit library once per process and fills a rich edit control from a std::string
 * through EM_STREAMIN in plain-text form. SetPlainRichText first raises the control's limit to the
 * text's size plus one, then streams the text through ReadChunk, which copies from a StreamSource
 * and advances its offset until it hands back zero bytes.
 */
#include "plain_rich_edit.h"

#include <richedit.h>

#include <cstring>

#include "system_library.h"

void EnsureRichEditLoaded() {
    // A function-local static, so the library is loaded on the first call only.
    static const HMODULE library = LoadSystemLibrary("Riched20.dll");
    (void)library;  // stays loaded for the process: the class must outlive every dialog
}

namespace {

struct StreamSource {
    const std::string* text;
    std::size_t offset;
};

DWORD CALLBACK ReadChunk(DWORD_PTR cookie, LPBYTE buffer, LONG capacity, LONG* done) {
    auto* source = reinterpret_cast<StreamSource*>(cookie);
    const std::size_t left = source->text->size() - source->offset;
    // Each call copies at most the capacity: a 10000-byte text read in 4096-byte chunks gives
    // 4096, 4096, 1808, then 0, which ends the stream.
    const std::size_t n = left < static_cast<std::size_t>(capacity) ? left : capacity;
    std::memcpy(buffer, source->text->data() + source->offset, n);
    source->offset += n;
    *done = static_cast<LONG>(n);
    return 0;
}

}  // namespace

bool SetPlainRichText(HWND control, const std::string& text) {
    if (control == nullptr) return false;
    ::SendMessageA(control, EM_EXLIMITTEXT, 0, static_cast<LPARAM>(text.size() + 1));
    StreamSource source{&text, 0};
    EDITSTREAM stream{};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
    stream.pfnCallback = ReadChunk;
    ::SendMessageA(control, EM_STREAMIN, SF_TEXT, reinterpret_cast<LPARAM>(&stream));
    return stream.dwError == 0;
}
