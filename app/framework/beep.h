#pragma once
// The system's beeps of the dialogs (a spin at its limit, an edit that takes no more
// characters). Tests can count them through a hook.

#include <windows.h>

void AfxBeep(UINT type = 0);
// Called with the type of every beep (instead of sounding it) while set; null: sound.
void AfxSetBeepHook(void (*hook)(UINT type));
