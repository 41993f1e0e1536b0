#pragma once
// What the chart control paints, computed apart from the drawing: label texts, the
// crosshair's text and the polyline of a curve cut at the edges of the view.

#include <string>
#include <vector>

#include "curve_ctrl_core.h"

// The 11 x labels under the vertical grid lines (and the plot's edges), left to right.
std::vector<std::string> XLabelTexts(float viewMin, float viewMax);
// The 6 y labels at the plot's bottom, the 4 horizontal grid lines and its top, bottom
// first, rounded to two decimals.
std::vector<std::string> YLabelTexts(float yMin, float yMax);
// The mouse's data position shown beside the crosshair.
std::string CrosshairText(float x, float y);
// Device points of the curve inside the view; the line starts and ends on the view's
// edges where a segment crosses them. Empty when nothing of it lies in the view.
std::vector<ChartPoint> CurvePolyline(const CurveCtrlCore& chart, const CCurve& curve);
