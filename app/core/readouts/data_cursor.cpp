/*
 * Keeps the data cursor's current and reference indices into a trace's display buffer. Step and
 * Click both call TakeReference first, which moves the reference to the old current point unless
 * hold applies, and only then move the current point. Every change of hold goes through
 * SetHoldBoth, so the sink's dialog follows it. Open resets all of this when the cursor is opened.
 */
#include "data_cursor.h"

#include <algorithm>
#include <cstdint>

int NearestPoint(const DisplayCurveBuffer& buffer, int x, int y) {
    if (buffer.first < 0 || buffer.count <= 0) return -1;
    // The end is clamped to kHistogramBins, so a count running past the array never reads beyond
    // points.
    const int end = std::min(buffer.first + buffer.count, kHistogramBins);
    int best = -1;
    int64_t bestDistance = 0;
    for (int i = buffer.first; i < end; ++i) {
        const int64_t dx = static_cast<int64_t>(buffer.points[i].x) - x;
        const int64_t dy = static_cast<int64_t>(buffer.points[i].y) - y;
        // The squares are taken in 64 bits, so points far from (x, y) cannot overflow int.
        const int64_t d = dx * dx + dy * dy;
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void DataCursorState::Open() {
    m_centreOnOpen = true;
    cursorPlaced = false;
    m_holdLocked = false;
    m_clicksHeld = 0;
    SetHoldBoth(false);
}

void DataCursorState::SetHoldBoth(bool hold) {
    if (hold && !m_hold) m_clicksHeld = 0;  // the next pick is the first one held
    m_hold = hold;
    if (m_sink) m_sink->SetDialogHold(hold);
}

void DataCursorState::SetHold() {
    SetHoldBoth(true);
}

void DataCursorState::ClearHold() {
    SetHoldBoth(false);
}

void DataCursorState::CapsLockDown() {
    if (m_holdLocked) return;
    m_holdLocked = true;
    SetHoldBoth(true);
}

void DataCursorState::ShiftDown() {
    // Without the lock, Shift turns hold on. With the lock, Shift ends the lock and clears hold.
    // Sequence: Caps Lock gives locked hold, the next Shift down clears it, and Shift up leaves it
    // off.
    if (!m_hold) SetHoldBoth(true);
    if (m_holdLocked) {
        m_holdLocked = false;
        SetHoldBoth(false);
    }
}

void DataCursorState::ShiftUp() {
    if (!m_holdLocked) SetHoldBoth(false);
}

bool DataCursorState::Empty(const DisplayCurveBuffer& buffer) {
    return buffer.first < 0 || buffer.count <= 0 || buffer.first >= kHistogramBins;
}

void DataCursorState::TakeReference() {
    // Until the cursor has been placed once, the reference follows the current point even under
    // hold.
    if (m_hold && cursorPlaced) {
        // Only the first pick after hold was set moves the reference.
        if (m_clicksHeld == 0) referenceIndex = currentIndex;
        m_clicksHeld = std::min(m_clicksHeld + 1, 10);
    } else {
        referenceIndex = currentIndex;
        m_clicksHeld = 0;
    }
}

bool DataCursorState::Step(const DisplayCurveBuffer& buffer, int direction) {
    if (Empty(buffer)) return false;
    TakeReference();
    // The new index is clamped to the buffer's range, so an arrow at either end leaves the cursor
    // where it is.
    const int last = std::min(buffer.first + buffer.count, kHistogramBins) - 1;
    currentIndex = std::clamp(currentIndex + (direction > 0 ? 1 : -1), buffer.first, last);
    cursorPlaced = true;
    return true;
}

bool DataCursorState::Click(const DisplayCurveBuffer& buffer, int x, int y) {
    if (Empty(buffer)) return false;
    TakeReference();
    // Empty has already ruled out an empty range, so NearestPoint returns a valid index here.
    currentIndex = NearestPoint(buffer, x, y);
    cursorPlaced = true;
    return true;
}

bool DataCursorState::TakeCentreOnOpen() {
    const bool centre = m_centreOnOpen;
    m_centreOnOpen = false;
    return centre;
}
