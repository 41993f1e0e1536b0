#pragma once
// CFormView: a view whose window is a dialog template of the program (a child dialog
// filling the frame's client area). Its controls are the view's children, reached
// with GetDlgItem and SetDlgItemText; drawing still goes through OnDraw, under the
// controls.

#include "view.h"

class CFormView : public CView {
  public:
    explicit CFormView(UINT templateId) : m_templateId(templateId) { m_isDialog = true; }

    UINT GetTemplateId() const { return m_templateId; }
    // The template's size in pixels (as created).
    SIZE GetFormSize() const { return m_formSize; }

  protected:
    BOOL CreateViewWindow(HWND parent, UINT id) override;
    void OnDraw(CDC& /*dc*/) override {}
    // The dialog manager paints the form; OnDraw adds to it.
    void OnPaint() override;

  private:
    UINT m_templateId;
    SIZE m_formSize{};
};
