/*
 * Converts text between the system's wide characters and the ANSI code page, refusing any wide
 * name that the code page cannot carry exactly. CodePageTextOf converts twice, first to learn the
 * size and then to fill the bytes, rejects any replaced character, and finally reads the bytes
 * back through WideTextOf and requires the same wide text. UnheldNameMessage puts the code page
 * number into the refusal the caller shows.
 */
#include "code_page_text.h"

#include <cstdio>

bool CodePageTextOf(const std::wstring& wide, std::string* text) {
    text->clear();
    if (wide.empty()) return true;
    // Code page UTF-8 holds every character, and takes neither of the two checks.
    const bool utf8 = ::GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    // For CP_UTF8 the conversion must get no used-default pointer, so only the other code pages
    // report a substituted character through usedDefault.
    BOOL* defaulted = utf8 ? nullptr : &usedDefault;
    const int length = static_cast<int>(wide.size());
    const int bytes =
        ::WideCharToMultiByte(CP_ACP, flags, wide.data(), length, nullptr, 0, nullptr, defaulted);
    if (bytes <= 0 || usedDefault) return false;
    std::string narrow(static_cast<size_t>(bytes), '\0');
    if (::WideCharToMultiByte(CP_ACP, flags, wide.data(), length, &narrow[0], bytes, nullptr,
                              defaulted) != bytes ||
        usedDefault) {
        return false;
    }
    // Only a name that reads back as the same characters is the one the user chose.
    if (WideTextOf(narrow) != wide) return false;
    *text = std::move(narrow);
    return true;
}

std::wstring WideTextOf(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int length = static_cast<int>(text.size());
    // A failed size query gives empty text, the same result as empty input.
    const int chars = ::MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    if (chars <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(chars), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), length, &wide[0], chars);
    return wide;
}

std::string UnheldNameMessage() {
    char text[400];
    std::snprintf(text, sizeof text,
                  "The chosen folder or file name has characters that the code page of this "
                  "system (%u) cannot hold.\nThe program cannot use this name. Please choose a "
                  "folder and file name without these characters.",
                  ::GetACP());
    return text;
}
