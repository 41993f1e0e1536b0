#pragma once
// CTraceMap: the modeless "Tessarin 770 Trace Mapping" dialog. Per display trace it
// chooses whether the trace is shown and which memory block it shows, shows the
// block's read-outs, opens the curve details and clears a block. Every change is
// applied at once (OnOK is the apply step; "Close" is Cancel). The dialog deletes
// itself when its window is gone.
// It reopens where it was closed (profile section "TraceMap").

#include <cstdint>
#include <string>

#include "controls.h"
#include "pers_pos_dialog.h"
#include "trace_map_owner.h"
#include "trace_map_state.h"

class CTraceMap : public CPersPosDialog {
  public:
    static constexpr const char* kSection = "TraceMap";

    explicit CTraceMap(TraceMapOwner* view, CWnd* ownerWindow = nullptr);
    ~CTraceMap() override;

    // Creates the modeless window from its template and shows it.
    BOOL Create();

    // The view's refresh hands these over; the dialog only shows them.
    void SetTraceColors(const uint32_t* colours) { m_traceColors = colours; }
    void SetReadouts(const TraceMapReadouts* readouts) { m_readouts = readouts; }
    void SetMapping(const TraceMapState& state) { m_state = state; }
    const TraceMapState& GetMapping() const { return m_state; }

    // Sets the check boxes from the mask and maps trace k to block k, then applies.
    void ResetMapping(unsigned showMask);
    // Caption, read-outs, enabling of "view" and "Clear"; the block fields when asked.
    void UpdateBlockList(bool withBlockFields);
    // Ends the dialog as "Close" does (the program's exit).
    void Close() { OnCancel(); }

    void OnShowClicked(int row);
    void OnBlockChanged(int row);
    void OnCurveDetails(int row);
    void DeleteBlock(int row);
    void OnShowAll();
    void OnShowNone();
    void OnMapPreset(int base);

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(int id, int code, HWND control) override;
    void OnPaint() override;
    void PostNcDestroy() override;

  private:
    // Runs f with the ready flag held at 0, so that the fields it writes apply nothing.
    template <typename F>
    void WithoutApply(F f) {
        const int ready = m_ready;
        m_ready = 0;
        f();
        m_ready = ready;
    }
    void ShowBlockFields();
    void SetAllChecks(int check);

    TraceMapState m_state;
    CSpinButtonCtrl m_spin[kDisplayTraces];
    HICON m_icon = nullptr;
    HICON m_clearIcon = nullptr;
    const uint32_t* m_traceColors = nullptr;
    const TraceMapReadouts* m_readouts = nullptr;
    TraceMapOwner* m_view;
    int m_ready = 0;
    std::string m_baseTitle;
};
