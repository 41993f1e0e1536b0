#pragma once
// Text into a rich edit control as plain text: streamed in as text, so that a text
// that happens to begin with "{\rtf" is shown as it is and never parsed as rich text.

#include <windows.h>

#include <string>

// Loads the rich edit library the dialogs' templates name ("RichEdit20A"); once.
void EnsureRichEditLoaded();

// Replaces the control's whole content; false when the control refused it.
bool SetPlainRichText(HWND control, const std::string& text);
