#pragma once
// A spin control's click as its parent receives it (UDN_DELTAPOS in WM_NOTIFY): the
// spin's id and the step of the click. Parents that step their values themselves
// answer 1, so the control keeps its own position.

#include <windows.h>
// (needs windows.h first)
#include <commctrl.h>

struct SpinClick {
    int id;
    int delta;  // > 0 up, < 0 down
};

inline bool ReadSpinClick(const NMHDR& header, SpinClick* click) {
    if (header.code != static_cast<UINT>(UDN_DELTAPOS)) return false;
    const auto& updown = reinterpret_cast<const NMUPDOWN&>(header);
    click->id = static_cast<int>(header.idFrom);
    click->delta = updown.iDelta;
    return true;
}
