/*
 * Repeats one read-out of the main view's read-out strip in its own large window. Create shows the
 * window, and OnInitDialog places it through PlaceBigMeter using the virtual screen and the
 * monitor list. Each OnPaint reads the read-out's label, text and enabled state through
 * ReadoutNow, remembers the text and colour it drew, and draws through a memory bitmap.
 * FollowReadout compares a fresh read against what was remembered, so the owner can poll it
 * without causing needless repaints. OnCancel tells the owner before the window is destroyed, and
 * PostNcDestroy then deletes the object.
 */
#include "big_meter.h"

#include <string>
#include <vector>

#include "big_meter_layout.h"
#include "readout_owner.h"
#include "readout_texts.h"
#include "resource.h"

namespace {

// Copies the four edges field for field, so the placement helpers work without Windows types.
MeterRect ToMeterRect(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// EnumDisplayMonitors callback. data is the address of the vector that Place passes, and each
// monitor appends its full area and its work area. A monitor whose info cannot be read is skipped,
// and returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!::GetMonitorInfoA(monitor, &info)) return TRUE;
    reinterpret_cast<std::vector<MonitorArea>*>(data)->push_back(
        {ToMeterRect(info.rcMonitor), ToMeterRect(info.rcWork)});
    return TRUE;
}

std::string ItemText(HWND window, int id) {
    // The buffer starts zeroed, so a failed read gives an empty string. Text longer than 255
    // characters is cut.
    char text[256] = {};
    ::GetDlgItemTextA(window, id, text, sizeof text);
    return text;
}

}  // namespace

CBigMeter::CBigMeter(ReadoutOwner& owner, int index)
    : CDialog(IDD_BIG_METER, nullptr), m_owner(owner), m_index(index) {
    // The icon comes from the program's own module and may be null, which OnInitDialog checks for.
    m_icon = ::LoadIconA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME));
}

BOOL CBigMeter::Create() {
    if (!CDialog::Create(IDD_BIG_METER, nullptr)) return FALSE;
    ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CBigMeter::OnInitDialog() {
    CDialog::OnInitDialog();
    // The caption starts empty, and the first paint sets it to the read-out's label.
    SetWindowText("");
    if (m_icon) SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    // Placed after the base init, so GetWindowRect gives the window's created size, and that size
    // is kept.
    Place();
    return TRUE;
}

void CBigMeter::Place() {
    RECT r{};
    GetWindowRect(&r);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    const int x = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    const MeterRect virtualScreen{x, y, x + ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                                  y + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    std::vector<MonitorArea> monitors;
    ::EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
    MeterPoint at{};
    // When PlaceBigMeter returns false, the window stays where it was created. Otherwise it moves
    // to the chosen point at unchanged size.
    if (PlaceBigMeter(virtualScreen, monitors, w, h, m_index, &at)) MoveWindow(at.x, at.y, w, h);
}

bool CBigMeter::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (msg == WM_ERASEBKGND) {  // the paint covers the whole client area
        *result = 1;
        return true;
    }
    return CDialog::OnMessage(msg, wParam, lParam, result);
}

void CBigMeter::OnPaint() {
    PAINTSTRUCT ps;
    HDC screen = ::BeginPaint(m_hWnd, &ps);
    RECT client{};
    GetClientRect(&client);
    const int cw = client.right;
    const int ch = client.bottom;
    // Drawing goes to a memory bitmap and reaches the screen in one BitBlt. The bitmap is kept at
    // least 1×1, so an empty client still gets one.
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, cw > 0 ? cw : 1, ch > 0 ? ch : 1);
    HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    HBRUSH grey = ::CreateSolidBrush(RGB(0xE9, 0xE9, 0xE9));
    ::FillRect(dc, &client, grey);
    ::DeleteObject(grey);

    const Shown now = ReadoutNow();
    // The caption is only reset when it differs, so a paint does not redraw an unchanged caption.
    if (GetWindowText() != now.label) SetWindowText(now.label);
    const std::string& text = now.text;
    // Remembered so that FollowReadout and ShownText/ShownColour report what this paint drew.
    m_shownText = now.text;
    m_shownColour = now.colour;
    ::SetTextColor(dc, m_shownColour);
    ::SetBkMode(dc, TRANSPARENT);

    const MeterFont f = BigMeterFont(cw, ch, LongestLineLength(text));
    HFONT font = ::CreateFontA(f.height, f.width, 0, 0, 600, FALSE, FALSE, FALSE, ANSI_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_CHARACTER_PRECIS, PROOF_QUALITY,
                               DEFAULT_PITCH, "Arial");
    HGDIOBJ oldFont = ::SelectObject(dc, font);
    // The area is shrunk by twice each margin on its far edges only. For example, cw 400 and
    // marginX 10 give a right edge of 380 for the right-aligned text.
    RECT area{0, 0, cw - 2 * f.marginX, ch - 2 * f.marginY};
    ::DrawTextA(dc, text.c_str(), -1, &area, DT_RIGHT | DT_VCENTER | DT_EXTERNALLEADING);
    ::SelectObject(dc, oldFont);
    ::DeleteObject(font);

    ::BitBlt(screen, 0, 0, cw, ch, dc, 0, 0, SRCCOPY);
    ::SelectObject(dc, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    ::EndPaint(m_hWnd, &ps);
}

CBigMeter::Shown CBigMeter::ReadoutNow() const {
    HWND source = m_owner.ReadoutWindow();
    HWND value = ::GetDlgItem(source, kReadoutValueIds[m_index]);
    // A missing or disabled value control is drawn grey.
    const bool enabled = value != nullptr && ::IsWindowEnabled(value);
    return {ItemText(source, kReadoutBoxIds[m_index]), ItemText(source, kReadoutValueIds[m_index]),
            enabled ? RGB(0, 0, 0) : RGB(0x9B, 0x9B, 0x9B)};
}

bool CBigMeter::FollowReadout() {
    const Shown now = ReadoutNow();
    // All three must match for no repaint. A changed label alone still triggers one, and that
    // paint then updates the caption.
    if (now.text == m_shownText && now.colour == m_shownColour && now.label == GetWindowText())
        return false;
    Invalidate(FALSE);
    return true;
}

void CBigMeter::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    if (type != SIZE_MINIMIZED) {
        RECT window{};
        GetWindowRect(&window);
        POINT clientTop{0, 0};
        ::ClientToScreen(m_hWnd, &clientTop);
        // Gets the window rect, the client top in screen coordinates and the new client height.
        // Only a positive result is applied, and then only the height changes.
        const int height = SpringBackHeight(ToMeterRect(window), clientTop.y, cy);
        if (height > 0) {
            SetWindowPos(nullptr, 0, 0, window.right - window.left, height,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    // Repaint without erase after every size change, because the font depends on the client size.
    Invalidate(FALSE);
}

void CBigMeter::OnCancel() {
    // The owner is told first so it drops its pointer. After DestroyWindow the object is deleted
    // in PostNcDestroy, so no member may be used.
    m_owner.BigMeterClosed(m_index);
    DestroyWindow();
}

void CBigMeter::PostNcDestroy() {
    delete this;
}
