#pragma once
// CFormView: a view whose window is a dialog template of the program (a child dialog
// filling the frame's client area). Its controls are the view's children, reached
// with GetDlgItem and SetDlgItemText; drawing still goes through OnDraw, under the
// controls.
//
// A window smaller than the template scrolls: each direction in which the client area
// is narrower than the template gets a scroll bar whose range is the template's size,
// and scrolling moves the controls with the drawing. OnDraw draws in template
// coordinates (the screen's device context has its origin at the scroll position);
// the controls' own rectangles are where they are now, in client coordinates.

#include "view.h"

class CFormView : public CView {
  public:
    explicit CFormView(UINT templateId) : m_templateId(templateId) { m_isDialog = true; }

    UINT GetTemplateId() const { return m_templateId; }
    // The template's size in pixels (as created).
    SIZE GetFormSize() const { return m_formSize; }
    // The template point shown at the client area's top-left corner.
    POINT GetScrollPosition() const { return m_scroll; }
    // Scrolls so that the template point pos is at the client's top-left (limited to
    // what the bars allow), moving the controls along.
    void ScrollToPosition(POINT pos);

  protected:
    BOOL CreateViewWindow(HWND parent, UINT id) override;
    void OnDraw(CDC& /*dc*/) override {}
    // The dialog manager paints the form; OnDraw adds to it.
    void OnPaint() override;
    // Shows or hides the scroll bars for the new client size.
    void OnSize(UINT type, int cx, int cy) override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // The scroll position changed (the controls have moved already).
    virtual void OnScrolled() {}

  private:
    void UpdateScrollBars();
    void OnScroll(int bar, UINT code);
    void OnMouseWheel(int delta);

    UINT m_templateId;
    SIZE m_formSize{};
    POINT m_scroll{};
    SIZE m_scrollLimit{};  // the largest scroll position in each direction
    SIZE m_page{};         // the client size the bars were set for
    bool m_updatingBars = false;
};
