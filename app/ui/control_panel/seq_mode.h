#pragma once
// CSeqMode: the modal "SEQ Mode Configuration" dialog (template 246) and the
// sequencer the view's run control drives (Engine()). The view owns one for its whole
// life.

#include <memory>

#include "pers_pos_dialog.h"
#include "seq_engine.h"

class CHistogram;

// It reopens where it was closed (profile section "SeqMode").
class CSeqMode : public CPersPosDialog {
  public:
    // runner: the operating system's threads and processes (null: the Windows one).
    explicit CSeqMode(CWnd* owner, std::shared_ptr<ProcessRunner> runner = nullptr);

    SeqEngine& Engine() { return m_engine; }
    int CheckSettings(const SeqSettings& settings) { return m_engine.CheckSettings(settings); }
    void GetSettings(SeqSettings& settings) const { m_engine.GetSettings(settings); }

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(int id, int code, HWND control) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT type) override;

  private:
    void EnableProgramGroup();
    void RefreshPathLabel();
    void Browse();

    SeqEngine m_engine;
};

// The view's SEQ configuration command: the live settings into the dialog, the
// dialog, and on OK its values into the live settings and the profile copy.
void RunSeqConfig(CSeqMode& seqMode, CHistogram& model);
