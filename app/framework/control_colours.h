#pragma once
// Colours of a dialog's controls from its OnCtlColor: the text and background a
// control is drawn with, and the brush that fills the rest of it. Static texts send
// STN_CLICKED (routed as a command of their id) when they have the SS_NOTIFY style.

#include <windows.h>

// Sets text and background colour on dc; returns brush for the control's background.
inline HBRUSH ColourControl(HDC dc, COLORREF text, COLORREF background, HBRUSH brush) {
    ::SetTextColor(dc, text);
    ::SetBkColor(dc, background);
    return brush;
}
// Only the text colour, on the dialog's own face colour. A dialog that colours a
// control returns this brush itself (without calling the default handling, which
// would colour the control its own way).
inline HBRUSH ColourControlText(HDC dc, COLORREF text) {
    ::SetTextColor(dc, text);
    ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    return ::GetSysColorBrush(COLOR_BTNFACE);
}
