#pragma once
// A chart whose device mapping is the identity in x and y' = 505 - y: plot rectangle
// (0, 0)-(1000, 505), x from 0 to 1000, y from 0 to 505. It records the notifications
// and answers them as the test says.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "curve_ctrl_core.h"

struct Notification {
    int code;
    const CCurve* curve;
    int index;
    float x;
    float y;
};

class RecordingChart : public CurveCtrlCore {
  public:
    std::vector<Notification> seen;
    long reply = 0;
    std::function<void(int code)> duringNotify;  // the parent acting while it decides
    int dragsEnded = 0;
    int repaints = 0;

  protected:
    long NotifyParent(int code, CCurve* curve, int index, float x, float y) override {
        seen.push_back({code, curve, index, x, y});
        if (duringNotify) duringNotify(code);
        return reply;
    }
    void OnDragEnded() override { ++dragsEnded; }
    void RequestRepaint() override { ++repaints; }
};

class ChartFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        chart.SetMargin(ChartRect{0, 0, 0, 0});
        // Curve "a": device points (100,405) (200,405) (300,205) (400,405).
        ASSERT_EQ(chart.AddData("a", {100, 200, 300, 400}, {100, 100, 300, 100}), 1);
        // Curve "b" sets the ranges: x 0..1000, y 0..495 widened to 505 at the top.
        ASSERT_EQ(chart.AddData("b", {0, 1000}, {0, 495}), 1);
        Layout();
    }
    void Layout() { chart.Layout(ChartRect{0, 0, 1000, 505}); }
    CCurve& A() { return *chart.GetCurve("a"); }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const auto& n : chart.seen) codes.push_back(n.code);
        return codes;
    }
    RecordingChart chart;
};
