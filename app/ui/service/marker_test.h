#pragma once
// CMarkerTest: "Markertest    (counting for t=1sec)". Opening it puts the open
// instrument into T2 (and leaves it there); Start enables all four markers, measures
// for one second and shows how many marker records of each marker arrived. Nothing in
// the program opens it.

#include "framework.h"

class CMarkerTest : public CDialog {
  public:
    explicit CMarkerTest(CWnd* parent = nullptr);

  protected:
    BOOL OnInitDialog() override;

    void OnStart();
};
