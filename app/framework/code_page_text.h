#pragma once
// Text between the system's wide characters and the program's single-byte code page.
// The program's texts, paths and files are single-byte; a name the user chose in a
// system dialog comes as wide text. A character the code page cannot hold is never
// replaced by a look-alike ("best fit") or a '?': the name is refused instead, since
// such a path would name a folder or file the user never chose.

#include <windows.h>

#include <string>

// The wide text as the code page's bytes; false when a character has no exact
// counterpart there (text is then left empty).
bool CodePageTextOf(const std::wstring& wide, std::string* text);
// Single-byte text of the code page as wide text.
std::wstring WideTextOf(const std::string& text);
// The message shown when a chosen folder or file name cannot be held.
std::string UnheldNameMessage();
