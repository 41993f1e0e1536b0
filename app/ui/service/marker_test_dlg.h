#pragma once
// CMarkerTest: "Markertest    (counting for t=1sec)". Opening it puts the open
// instrument into T2 (and leaves it there); Start enables all four markers, measures
// for one second and shows how many marker records of each marker arrived. Nothing in
// the program opens it.

#include "framework.h"

class InstrumentApi;

class CMarkerTest : public CDialog {
  public:
    // api: the instrument that opening the dialog puts into T2.
    explicit CMarkerTest(InstrumentApi& api, CWnd* parent = nullptr);

  protected:
    BOOL OnInitDialog() override;

    void OnStart();

  private:
    InstrumentApi& m_api;
};
