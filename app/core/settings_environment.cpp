/*
 * Lower-cases text one byte at a time with std::tolower for the desktop-less environment.
 */
#include "settings_environment.h"

#include <cctype>

std::string HeadlessSettingsEnvironment::LowerCase(const std::string& text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}
