#pragma once
// The main view's read-out windows, as their owner: the axis panel, the seven big
// read-outs and the data cursor with its crosses over the plot; the double clicks that
// open them, the axis panel's reopening after start-up and its record at exit.

#include <memory>

#include "data_cursor.h"
#include "readout_owner.h"

class CAxisPan;
class CBigMeter;
class CDC;
class CDataPointer;
class MainViewParts;

class ViewReadouts : public ReadoutOwner {
  public:
    explicit ViewReadouts(MainViewParts& view);
    ~ViewReadouts() override;
    ViewReadouts(const ViewReadouts&) = delete;
    ViewReadouts& operator=(const ViewReadouts&) = delete;

    static constexpr int kBigMeters = 7;

    // Axis panel (view_readouts.cpp).
    void OnAxisPanel();
    void SyncAxisPanel();
    void ReopenAxisPanel();
    // 1 when the panel was open (it is closed now), else 0.
    int CloseAxisPanelForExit();
    void OpenBigMeter(int index);
    // Every display tick: the open big read-outs follow their sources.
    void RepaintBigMeters();
    // A mouse message of the view: double clicks open the read-out windows, clicks pick.
    void OnMouse(UINT msg, LPARAM lParam);
    // The windows refer to the view: none may outlive it.
    void CloseWindows();

    // Data cursor (view_readouts_cursor.cpp).
    void OnDataCursor();
    // The data-cursor crosses over the plot (after the plot is drawn).
    void DrawCursorCross(CDC& dc);
    // An arrow key's step of the cursor (+1 right, -1 left).
    void StepCursor(int direction);
    // Shift, Caps Lock and the arrow keys while the cursor is open; true when the key
    // was used up.
    bool TranslateCursorKey(const MSG& msg);

    CAxisPan* AxisPanel() const { return m_axisPan; }
    CBigMeter* BigMeter(int index) const { return m_bigMeters[index]; }
    CDataPointer* DataCursor() const { return m_dataCursor; }
    const DataCursorState& Cursor() const { return m_cursor; }

    CHistogram& ReadoutModel() override;
    HWND ReadoutWindow() override;
    void RedrawPlot() override;
    void AxisPanelClosed() override { m_axisPan = nullptr; }
    void BigMeterClosed(int index) override;
    bool HoldActive() override { return m_cursor.Hold(); }
    void RedrawAllViews() override;
    void UpdateCursorColor() override;
    void CursorKey(WPARAM virtualKey, bool down) override;
    void DataCursorClosed() override { m_dataCursor = nullptr; }

  private:
    RECT PlotFrameNow() const;
    RECT PlotAreaNow() const;
    void OnCursorClick(POINT at);
    void RedrawCursorArea(RECT plotArea);

    MainViewParts& m_view;
    CAxisPan* m_axisPan = nullptr;
    CBigMeter* m_bigMeters[kBigMeters] = {};
    CDataPointer* m_dataCursor = nullptr;
    std::unique_ptr<HoldSink> m_holdSink;
    DataCursorState m_cursor;
};
