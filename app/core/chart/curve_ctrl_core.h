#pragma once
// Everything of the chart control that is not a window: its curves, the data ranges and
// the visible x range, the mapping between data and device positions, the view
// operations and what a mouse action does. The window (CCurveCtrl) supplies the hooks:
// repaint, the notification to its parent, mouse capture and cursor.

#include <memory>
#include <string>
#include <vector>

#include "curve.h"

// Notification codes sent to the parent; a non-zero reply refuses the change.
enum CurveNotifyCode {
    kCurveNotifyPointInserted = -101,
    kCurveNotifyPointMoved = -102,
    kCurveNotifyPointDeleting = -103,
    kCurveNotifySelected = -104,
    kCurveNotifyDeselected = -105,
    kCurveNotifyNothingHit = -106,
};

struct ChartRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class CurveCtrlCore {
  public:
    static constexpr float kRangeSentinel = 1.7014117e38f;

    CurveCtrlCore() = default;
    CurveCtrlCore(const CurveCtrlCore&) = delete;
    CurveCtrlCore& operator=(const CurveCtrlCore&) = delete;
    virtual ~CurveCtrlCore() = default;

    // Curves.
    int AddCurve(const std::string& name, uint32_t colour, int penStyle, int penWidth);
    int AddData(const std::string& name, const std::vector<float>& xs,
                const std::vector<float>& ys);
    int AddPoint(const std::string& name, float x, float y);
    int AddPoint(CCurve* curve, float x, float y);
    int RemoveCurve(int index);
    int RemoveCurve(const std::string& name);
    void RemoveAll();
    CCurve* GetCurve(int index) const;
    CCurve* GetCurve(const std::string& name) const;
    int GetIndex(const CCurve* curve) const;
    int GetCurveCount() const { return static_cast<int>(m_curves.size()); }
    int GetSelectedCount() const;

    // Settings.
    void SetTitle(const std::string& t) { m_title = t; }
    const std::string& GetTitle() const { return m_title; }
    void SetXAxisLabel(const std::string& t) { m_xLabel = t; }
    const std::string& GetXAxisLabel() const { return m_xLabel; }
    void SetYAxisLabel(const std::string& t) { m_yLabel = t; }
    const std::string& GetYAxisLabel() const { return m_yLabel; }
    void SetMargin(const ChartRect& m) { m_margin = m; }
    const ChartRect& GetMargin() const { return m_margin; }
    void EnableCrossHair(int on) { m_crossHair = on; }
    int IsCrossHairEnabled() const { return m_crossHair; }
    void SetGridLineStyle(int style) { m_gridStyle = style; }
    int GetGridLineStyle() const { return m_gridStyle; }
    // Edit mode only with a selected curve; returns the number of selected curves.
    int SetEditMode(int on);
    int GetEditMode() const { return m_editMode; }

    // View.
    void Shift(bool right);
    void Page(bool right);
    int Zoom(bool in);
    void ReCalcRanges();
    void ExtendYRange(float value, bool upper);

    // Curve operations.
    void MoveCurveX(CCurve* curve, float dx, bool right);
    void MirrorX(CCurve* curve, float x);
    void MirrorY(CCurve* curve, float y);

    // Mapping (plot rectangle as of the last layout). Outside the view: (-1, -1).
    ChartPoint DataToScreen(float x, float y) const;
    // The same mapping without the view test, for lines that are clipped to the plot;
    // false for an empty range.
    bool DataToDevice(double x, double y, ChartPoint* p) const;
    // False outside the plot rectangle or without curves.
    bool ScreenToData(ChartPoint p, float* x, float* y) const;
    // Plot rectangle := client rectangle minus the margins; screen points recomputed.
    void Layout(const ChartRect& client);
    const ChartRect& GetPlotRect() const { return m_plot; }

    // Mouse. Positions are client coordinates.
    struct MoveResult {
        bool onSelectedPoint = false;  // tooltip shows `tooltip`
        bool sizeCursor = false;       // four-way arrow
        std::string tooltip;
    };
    MoveResult OnMouseMoveAt(ChartPoint p);
    void OnLeftDown(ChartPoint p, bool shiftOrCtrl);
    void OnLeftUp(ChartPoint p);
    void OnRightDown(ChartPoint p);
    void OnMouseLeft() { m_mouseInside = false; }
    bool IsDragging() const { return m_dragCurve != nullptr; }
    const CCurve* GetDragCurve() const { return m_dragCurve; }
    int GetDragPoint() const { return m_dragPoint; }

    // Read by the painter.
    float GetXMin() const { return m_xMin; }
    float GetXMax() const { return m_xMax; }
    float GetViewXMin() const { return m_viewXMin; }
    float GetViewXMax() const { return m_viewXMax; }
    float GetYMin() const { return m_yMin; }
    float GetYMax() const { return m_yMax; }
    int GetZoomStep() const { return m_zoomStep; }
    bool MouseInPlot() const;
    ChartPoint GetMousePoint() const { return m_mouse; }

    uint32_t m_backColour = 0xFFFFFF;
    uint32_t m_gridColour = 0xC0C0C0;
    uint32_t m_axisColour = 0;

  protected:
    // Hooks of the window.
    virtual void RequestRepaint() {}
    // The parent's reply to a notification (0 without a parent).
    virtual long NotifyParent(int /*code*/, CCurve* /*curve*/, int /*index*/, float /*x*/,
                              float /*y*/) {
        return 0;
    }
    virtual void OnDragStarted() {}  // capture the mouse, four-way cursor
    virtual void OnDragEnded() {}    // release, arrow cursor

  private:
    int InsertPoint(CCurve* curve, float x, float y);  // the new point's index
    void ExtendRanges(const CCurve& curve);
    void ViewMove(bool right, float distance);
    void ForgetCurve(const CCurve* curve);
    void ForgetPoint(const CCurve* curve, int index);
    void EndDrag();
    int FirstHit(ChartPoint p, CCurve** curve) const;
    void ToggleSelection(CCurve* curve, int index, float x, float y);
    void SelectOnly(CCurve* hit, int index, float x, float y);
    void EditClick(CCurve* curve, int index, ChartPoint p);
    void DeletePoint(CCurve* curve, int index);
    void UpdateScreenPoints();
    bool HasPoints() const;

    std::string m_title;
    float m_xMax = -kRangeSentinel;
    float m_xMin = kRangeSentinel;
    float m_viewXMin = 0;
    float m_viewXMax = 0;
    float m_yMax = -kRangeSentinel;
    float m_yMin = kRangeSentinel;
    ChartRect m_plot;
    ChartRect m_margin{80, 50, 70, 40};
    int m_gridStyle = 2;  // dotted
    int m_crossHair = 0;
    std::string m_xLabel;
    std::string m_yLabel;
    int m_editMode = 0;
    CCurve* m_dragCurve = nullptr;
    int m_dragPoint = -1;
    float m_dragOriginX = 0;
    float m_dragOriginY = 0;
    int m_zoomStep = 0;
    std::vector<std::unique_ptr<CCurve>> m_curves;
    unsigned m_removals = 0;  // curves removed so far: a notification may remove some
    ChartPoint m_mouse{-1, -1};
    bool m_mouseInside = false;
};
