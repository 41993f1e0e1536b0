#pragma once
// CBigMeter: a resizable window without controls (template 152) that repeats one
// read-out of the main view in a large bold font, to be read from a distance. Each
// paint copies the read-out's text and enabled state; the window deletes itself once
// it is gone.

#include <string>

#include "dialog.h"

class ReadoutOwner;

class CBigMeter : public CDialog {
  public:
    CBigMeter(ReadoutOwner& owner, int index);

    BOOL Create();
    int Index() const { return m_index; }
    // Repaints when the read-out's label, text or enabled state differ from what the
    // window shows; true when it did.
    bool FollowReadout();
    // What the last paint showed, and in which colour.
    const std::string& ShownText() const { return m_shownText; }
    COLORREF ShownColour() const { return m_shownColour; }

  protected:
    BOOL OnInitDialog() override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnCancel() override;
    void PostNcDestroy() override;

  private:
    void Place();
    // What the window should show now, as the read-out has it.
    struct Shown {
        std::string label, text;
        COLORREF colour;
    };
    Shown ReadoutNow() const;

    ReadoutOwner& m_owner;
    int m_index;
    HICON m_icon = nullptr;
    std::string m_shownText;
    COLORREF m_shownColour = 0;
};
