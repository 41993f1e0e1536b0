#pragma once
// CToolBar: a row of buttons, each naming a command. A click sends the command to the
// parent frame like a menu item; the frame's update handlers enable and check the
// buttons at idle time (frame_wnd.h).

#include <windows.h>
// (needs windows.h first)
#include <commctrl.h>

#include <vector>

#include "wnd.h"

constexpr UINT AFX_IDW_TOOLBAR = 0xE800;

class CToolBar : public CWnd {
  public:
    ~CToolBar() override;
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_TOP,
                UINT id = AFX_IDW_TOOLBAR);
    // The buttons: command ids in order, ID_SEPARATOR (0) for a gap. Button n (gaps
    // not counted) shows image n of the bitmap added by LoadBitmap.
    BOOL SetButtons(const UINT* ids, int count);
    // Adds the images of a bitmap resource of the program (16 x 15 pixels each).
    BOOL LoadBitmap(UINT bitmapId, int imageCount);
    // The buttons and images of a TOOLBAR resource and the bitmap of the same id
    // (tool_bar_load.cpp).
    BOOL LoadToolBar(UINT id);
    // Turns button index into a gap of width pixels that keeps the id (a place for a
    // control on the bar).
    void SetButtonSeparator(int index, UINT id, int width);
    // Button index's rectangle in the bar's client coordinates.
    void GetItemRect(int index, RECT* rect) const;
    int CommandToIndex(UINT id) const;
    int GetCount() const { return static_cast<int>(m_ids.size()); }
    UINT GetItemID(int index) const;

    bool IsButtonEnabled(UINT id) const;
    bool IsButtonChecked(UINT id) const;
    // Runs the update handlers of the buttons.
    void OnUpdateCmdUI(CCmdTarget* target, bool disableIfNoHandler);
    // Fits the bar to its parent's width (call on the parent's WM_SIZE); its height.
    int RecalcLayout();

  private:
    std::vector<UINT> m_ids;
    std::vector<bool> m_gaps;
    HIMAGELIST m_images = nullptr;  // of LoadToolBar: masked, so disabled buttons show their shape
                                    // // per button: a gap (no update handler runs for it)
};
