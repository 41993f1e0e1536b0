#pragma once
// The main view's trace map, as its owner: opening the dialog, filling it from the
// model with the statistics texts it shows, taking its mapping into the model, and
// closing it at exit.

#include "trace_map_owner.h"
#include "trace_map_state.h"

class MainViewParts;
class CTraceMap;

class ViewTraceMap : public TraceMapOwner {
  public:
    explicit ViewTraceMap(MainViewParts& view) : m_view(view) {}
    ViewTraceMap(const ViewTraceMap&) = delete;
    ViewTraceMap& operator=(const ViewTraceMap&) = delete;

    // The Trace Map command: opens the dialog or brings it forward.
    void Open();
    void Close();
    // The open dialog, or null.
    CTraceMap* Dialog() const { return m_dialog; }

    CHistogram& TraceMapModel() override;
    bool IsMeasuring() const override;
    void RefreshTraceMap() override;
    void TakeTraceMapFromDialog() override;
    void UpdateControlPanelTraceStatus() override;
    void RedrawAllViews() override;
    void RepaintPlotArea() override;
    void OpenCurveDetails(int trace, int block) override;
    void TraceMapClosed() override { m_dialog = nullptr; }

  private:
    MainViewParts& m_view;
    CTraceMap* m_dialog = nullptr;
    TraceMapReadouts m_stats;  // the five texts per display trace
};
