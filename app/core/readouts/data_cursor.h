#pragma once
// The main view's data cursor apart from its windows: which point of the selected trace
// is picked (current) and which is the reference, how Shift and Caps Lock hold the
// reference, and what a click or an arrow key picks.
//
// Hold: Shift held keeps the reference point; Caps Lock fixes it until the next Shift.
// Every change of hold is handed to the cursor dialog as well (HoldSink).

#include <functional>

#include "model_records.h"

class HoldSink {
  public:
    virtual ~HoldSink() = default;
    virtual void SetDialogHold(bool hold) = 0;
};

// The point of points[first .. first + count) nearest to (x, y) (Euclidean distance);
// ties keep the earlier point; -1 when the range is empty.
int NearestPoint(const DisplayCurveBuffer& buffer, int x, int y);

class DataCursorState {
  public:
    explicit DataCursorState(HoldSink* sink = nullptr) : m_sink(sink) {}
    void SetSink(HoldSink* sink) { m_sink = sink; }

    // The data cursor opened: the current cross at the plot's centre once, nothing
    // placed, no hold.
    void Open();

    // Keys while the cursor is open.
    void CapsLockDown();
    void ShiftDown();
    void ShiftUp();

    void SetHold();
    void ClearHold();
    void SetHoldLock() { m_holdLocked = true; }
    void ClearHoldLock() { m_holdLocked = false; }
    bool IsHoldLocked() const { return m_holdLocked; }
    bool Hold() const { return m_hold; }

    // An arrow (+1 right, -1 left) or a click at (x, y) relative to the plot area on a
    // trace's display buffer. False when the trace has no points: nothing changes and
    // no bin is read. On true the current point is the one to hand to the dialog.
    bool Step(const DisplayCurveBuffer& buffer, int direction);
    bool Click(const DisplayCurveBuffer& buffer, int x, int y);

    // The current cross goes to the plot's centre on the next drawing (then false).
    bool TakeCentreOnOpen();

    int currentIndex = 0;
    int referenceIndex = 0;
    bool cursorPlaced = false;

  private:
    static bool Empty(const DisplayCurveBuffer& buffer);
    void TakeReference();
    void SetHoldBoth(bool hold);

    HoldSink* m_sink;
    bool m_centreOnOpen = false;
    bool m_hold = false;
    bool m_holdLocked = false;
    int m_clicksHeld = 0;  // picks since hold was set, saturating at 10
};
