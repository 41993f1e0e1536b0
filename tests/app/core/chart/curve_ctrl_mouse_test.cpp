// Mouse actions of the chart control and what the parent's replies do to them.
#include <gtest/gtest.h>

#include "chart_fixture.h"

namespace {

// Screen positions in the fixture's layout; the tooltip test shows that kPointA1 sits on data
// point (200, 100) of "a".
constexpr ChartPoint kPointA1{200, 405};     // point 1 of curve "a"
constexpr ChartPoint kSegmentA01{150, 405};  // between points 0 and 1 of "a"
// A position on no curve; a plain click here clears the selection and ends edit mode.
constexpr ChartPoint kNothing{600, 100};

// `chart.reply` is the parent's answer to each notification, where 1 undoes the change and 0 lets
// it stand; `chart.seen` records the notifications.
class ChartMouseTest : public ChartFixture {
  protected:
    // Selects "a" and enters edit mode.
    void EditA() {
        // Edit mode is refused without a selected curve, so this click has to come before
        // SetEditMode.
        chart.OnLeftDown(kPointA1, false);
        ASSERT_EQ(chart.SetEditMode(1), 1);
        // Drops the selection's -104 so that a test's Codes() list holds only its own
        // notifications.
        chart.seen.clear();
    }
};

// A plain click on a curve sends -104 with the curve and point index and makes that curve the only
// selected one; a click on nothing sends -106 and clears the selection.
TEST_F(ChartMouseTest, PlainClicksSelectOneCurveOrNone) {
    chart.OnLeftDown(kPointA1, false);
    EXPECT_EQ(Codes(), (std::vector<int>{-104}));
    EXPECT_EQ(chart.seen[0].curve, &A());
    EXPECT_EQ(chart.seen[0].index, 1);
    EXPECT_EQ(A().m_selected, 1);
    chart.OnLeftDown({500, 258}, false);  // on curve "b"
    EXPECT_EQ(A().m_selected, 0);
    EXPECT_EQ(chart.GetCurve("b")->m_selected, 1);
    chart.OnLeftDown(kNothing, false);
    EXPECT_EQ(Codes(), (std::vector<int>{-104, -104, -106}));
    EXPECT_EQ(chart.GetSelectedCount(), 0);
}

TEST_F(ChartMouseTest, RefusingParentUndoesTheSelectionChange) {
    chart.reply = 1;
    chart.OnLeftDown(kPointA1, false);
    EXPECT_EQ(A().m_selected, 0);
    chart.reply = 0;
    chart.OnLeftDown(kPointA1, true);  // Shift or Ctrl toggles
    EXPECT_EQ(A().m_selected, 1);
    chart.reply = 1;
    // A refused toggle has to restore the earlier state, which here is selected, not merely leave
    // the curve unselected.
    chart.OnLeftDown(kPointA1, true);
    EXPECT_EQ(A().m_selected, 1);  // the deselection was refused
    chart.reply = 0;
    chart.OnLeftDown(kPointA1, true);
    EXPECT_EQ(A().m_selected, 0);
    chart.OnLeftDown(kNothing, true);  // a toggle click on nothing sends nothing
    EXPECT_EQ(Codes(), (std::vector<int>{-104, -104, -105, -105}));
}

TEST_F(ChartMouseTest, EditModeNeedsASelectedCurveAndEndsOnAClickOnNothing) {
    // SetEditMode returns the mode it actually entered: 0 here because nothing is selected.
    EXPECT_EQ(chart.SetEditMode(1), 0);
    EXPECT_EQ(chart.GetEditMode(), 0);
    EditA();
    EXPECT_EQ(chart.GetEditMode(), 1);
    chart.OnLeftDown(kNothing, false);
    EXPECT_EQ(Codes(), (std::vector<int>{-106}));
    EXPECT_EQ(chart.GetEditMode(), 0);
}

TEST_F(ChartMouseTest, DraggedPointFollowsTheMouseAndARefusalPutsItBack) {
    // Runs the same drag once with the parent accepting (0) and once refusing (1); each pass
    // rebuilds the chart with RemoveAll and SetUp and resets the counters first.
    for (long reply : {0L, 1L}) {
        chart.RemoveAll();
        chart.dragsEnded = 0;
        // Reset before EditA so that the previous pass's refusal does not undo the selection
        // click.
        chart.reply = 0;
        SetUp();
        EditA();
        chart.OnLeftDown(kPointA1, false);
        ASSERT_TRUE(chart.IsDragging());
        // The point moves only in y: dragging from screen y 405 to 5 raises its value from 100 to
        // 500 while x stays 200.
        EXPECT_TRUE(chart.OnMouseMoveAt({230, 5}).sizeCursor);  // x stays
        EXPECT_FLOAT_EQ(A().m_y[1], 500);
        EXPECT_EQ(A().m_x[1], 200);
        chart.reply = reply;
        // Releasing sends one -102 carrying the new y, ends the drag and counts one drag end,
        // whatever the reply.
        chart.OnLeftUp({230, 5});
        ASSERT_EQ(Codes(), (std::vector<int>{-102}));
        EXPECT_FLOAT_EQ(chart.seen[0].y, 500);
        EXPECT_FALSE(chart.IsDragging());
        EXPECT_EQ(chart.dragsEnded, 1);
        if (reply) {
            // A refused drop puts back the y from before the drag.
            EXPECT_EQ(A().m_y[1], 100);
        } else {
            EXPECT_FLOAT_EQ(A().m_y[1], 500);
            EXPECT_FLOAT_EQ(chart.GetYMax(), 510);  // 500 + 10
        }
    }
}

// A segment click in edit mode proposes a point at index 1 with x 150 and y 100, the segment's
// height there; reply 1 keeps the count at 4, and reply 0 inserts the point between x 100 and 200.
TEST_F(ChartMouseTest, ClickOnASegmentInsertsAPointUnlessRefused) {
    EditA();
    chart.reply = 1;
    chart.OnLeftDown(kSegmentA01, false);
    EXPECT_EQ(A().GetPointCount(), 4);
    chart.reply = 0;
    chart.OnLeftDown(kSegmentA01, false);
    ASSERT_EQ(Codes(), (std::vector<int>{-101, -101}));
    EXPECT_EQ(chart.seen[1].index, 1);
    EXPECT_FLOAT_EQ(chart.seen[1].x, 150);
    EXPECT_FLOAT_EQ(chart.seen[1].y, 100);
    EXPECT_EQ(A().m_x, (std::vector<float>{100, 150, 200, 300, 400}));
}

// Each right click on a point of the selected curve sends -103; reply 1 keeps the point, 0 deletes
// it, and deleting the last point removes the whole curve, which also ends edit mode.
TEST_F(ChartMouseTest, RightClickDeletesWithReplyZeroAndTheLastPointTakesTheCurve) {
    EditA();
    chart.reply = 1;
    chart.OnRightDown(kPointA1);
    EXPECT_EQ(A().GetPointCount(), 4);
    chart.reply = 0;
    chart.OnRightDown(kPointA1);
    EXPECT_EQ(A().m_x, (std::vector<float>{100, 300, 400}));
    // The three points of "a" that are left, at their screen positions.
    for (ChartPoint p : {ChartPoint{100, 405}, ChartPoint{300, 205}, ChartPoint{400, 405}}) {
        chart.OnRightDown(p);
    }
    EXPECT_EQ(chart.GetCurve("a"), nullptr);
    EXPECT_EQ(chart.GetCurveCount(), 1);
    EXPECT_EQ(chart.GetEditMode(), 0);  // no selected curve is left
    EXPECT_EQ(Codes(), (std::vector<int>{-103, -103, -103, -103, -103}));
    chart.OnRightDown({500, 258});  // "b" is not selected: nothing
    EXPECT_EQ(chart.seen.size(), 5u);
}

// The tooltip appears only over a point of a selected curve, one pixel off still counts, and the
// size cursor shows only in edit mode.
TEST_F(ChartMouseTest, TooltipOnAPointOfASelectedCurve) {
    EXPECT_FALSE(chart.OnMouseMoveAt(kPointA1).onSelectedPoint);
    chart.OnLeftDown(kPointA1, false);
    auto moved = chart.OnMouseMoveAt({201, 404});
    EXPECT_TRUE(moved.onSelectedPoint);
    EXPECT_EQ(moved.tooltip, "a[1]: 200.0,100.0");
    EXPECT_FALSE(moved.sizeCursor);
    chart.SetEditMode(1);
    EXPECT_TRUE(chart.OnMouseMoveAt(kPointA1).sizeCursor);
    EXPECT_FALSE(chart.OnMouseMoveAt(kSegmentA01).onSelectedPoint);
    EXPECT_TRUE(chart.MouseInPlot());
}

// Removing a curve or a point ends a drag that refers to it.
TEST_F(ChartMouseTest, RemovalsEndTheDragThatRefersToThem) {
    // Each case removes the dragged curve or the dragged point, each by a different path.
    struct Case {
        const char* what;
        std::function<void(RecordingChart&)> remove;
    } cases[] = {
        {"RemoveCurve by name", [](RecordingChart& c) { c.RemoveCurve("a"); }},
        {"RemoveCurve by index", [](RecordingChart& c) { c.RemoveCurve(0); }},
        {"RemoveAll", [](RecordingChart& c) { c.RemoveAll(); }},
        {"right click on the dragged point", [](RecordingChart& c) { c.OnRightDown(kPointA1); }},
    };
    // Every pass starts from a rebuilt chart in edit mode with point 1 of "a" held.
    for (const auto& k : cases) {
        chart.RemoveAll();
        chart.dragsEnded = 0;
        SetUp();
        EditA();
        chart.OnLeftDown(kPointA1, false);
        ASSERT_TRUE(chart.IsDragging());
        k.remove(chart);
        EXPECT_FALSE(chart.IsDragging()) << k.what;
        EXPECT_EQ(chart.GetDragPoint(), -1) << k.what;
        // The removal itself ends the drag and counts it once; the move and release that follow
        // must not end it again.
        EXPECT_EQ(chart.dragsEnded, 1) << k.what;
        chart.OnMouseMoveAt({200, 100});  // no stale point follows the mouse
        chart.OnLeftUp({200, 100});
        EXPECT_EQ(chart.dragsEnded, 1) << k.what;
    }
}

// Indices shift down after a deletion, so the drag index follows its point from 2 to 1.
TEST_F(ChartMouseTest, DeletingAnEarlierPointKeepsDraggingTheSamePoint) {
    EditA();
    chart.OnLeftDown({300, 205}, false);  // point 2
    chart.OnRightDown({100, 405});        // point 0 goes
    ASSERT_TRUE(chart.IsDragging());
    EXPECT_EQ(chart.GetDragPoint(), 1);
    chart.OnMouseMoveAt({300, 105});
    // Dragging to screen y 105 gives 400, and it is the point with x 300 that moves.
    EXPECT_FLOAT_EQ(A().m_y[1], 400);
    EXPECT_EQ(A().m_x[1], 300);
}

TEST_F(ChartMouseTest, ParentRemovingTheCurveWhileRefusingLeavesNothingDangling) {
    // The parent's callback removes "a" while it handles the notification; the refusal that
    // follows must not undo the change on the removed curve.
    chart.duringNotify = [this](int) { chart.RemoveCurve("a"); };
    chart.reply = 1;
    chart.OnLeftDown(kPointA1, false);  // -104 refused, but the curve is gone
    EXPECT_EQ(chart.GetCurve("a"), nullptr);
    chart.duringNotify = nullptr;
    chart.reply = 0;
    chart.RemoveAll();
    SetUp();
    EditA();
    chart.OnLeftDown(kPointA1, false);
    chart.duringNotify = [this](int) { chart.RemoveCurve("a"); };
    // A refused drop would normally put the point back; here the curve is gone, so the drag only
    // ends.
    chart.OnLeftUp(kPointA1);  // -102 refused, the curve went meanwhile
    EXPECT_FALSE(chart.IsDragging());
    EXPECT_EQ(chart.GetCurve("a"), nullptr);
}

}  // namespace
