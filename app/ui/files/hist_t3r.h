#pragma once
// CHistT3R: "Load TTTR Mode File". Loading a T3 file asks through it which records to
// sort into histograms: From and To, record numbers of the file, the range inclusive.
// The spin buttons only step the values (their own position stays put); a step that
// meets a limit keeps the value there and beeps.

#include "framework.h"

class CHistT3R : public CDialog {
  public:
    explicit CHistT3R(CWnd* parent = nullptr);

    double m_records = 0;  // set before DoModal
    double m_from = 0;     // "Histog. From", after OK
    double m_to = 0;       // "Histog. To", after OK

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    bool OnNotify(const NMHDR& header, LRESULT* result) override;

    void OnSpinFrom(int delta);
    void OnSpinTo(int delta);

  private:
    double LastRecord() const;
};

// The T3 loader's question (ModelServices::chooseT3Range): runs CHistT3R modally with
// the file's record count; false when it was cancelled.
bool ChooseT3RangeWithDialog(double records, double& from, double& to);
