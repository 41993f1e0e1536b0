#include "data_cursor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct RecordingSink : HoldSink {
    void SetDialogHold(bool hold) override { dialogHold = hold; }
    bool dialogHold = false;
};

// A trace of points 10..19 on a line, 10 pixels apart.
std::unique_ptr<DisplayCurveBuffer> Line() {
    auto b = std::make_unique<DisplayCurveBuffer>();
    b->first = 10;
    b->count = 10;
    for (int i = 10; i < 20; ++i) b->points[i] = DisplayPoint{(i - 10) * 10, 50};
    return b;
}

TEST(DataCursor, NearestPointKeepsTheEarlierOnATie) {
    auto b = Line();
    EXPECT_EQ(NearestPoint(*b, 0, 0), 10);
    EXPECT_EQ(NearestPoint(*b, 34, 50), 13);
    EXPECT_EQ(NearestPoint(*b, 35, 90), 13);  // halfway between 13 and 14
    EXPECT_EQ(NearestPoint(*b, 36, 50), 14);
    EXPECT_EQ(NearestPoint(*b, 5000, -5000), 19);
    b->count = 0;
    EXPECT_EQ(NearestPoint(*b, 0, 0), -1);
}

// One step of a key/hold sequence and the state after it.
struct CursorStep {
    const char* action;  // "open", "caps", "shift", "shift-up", "left", "right", "click:x"
    int current;
    int reference;
    bool hold;
    bool locked;
};

void Act(DataCursorState& s, const DisplayCurveBuffer& b, const std::string& a) {
    if (a == "open") s.Open();
    if (a == "caps") s.CapsLockDown();
    if (a == "shift") s.ShiftDown();
    if (a == "shift-up") s.ShiftUp();
    if (a == "left") s.Step(b, -1);
    if (a == "right") s.Step(b, +1);
    if (a.rfind("click:", 0) == 0) s.Click(b, std::stoi(a.substr(6)), 50);
}

TEST(DataCursor, KeyAndHoldSequence) {
    auto b = Line();
    RecordingSink sink;
    DataCursorState s(&sink);
    const CursorStep steps[] = {
        {"open", 0, 0, false, false},
        {"click:30", 13, 0, false, false},
        {"right", 14, 13, false, false},
        {"right", 15, 14, false, false},
        // Shift held: the first pick takes the reference, later ones keep it.
        {"shift", 15, 14, true, false},
        {"right", 16, 15, true, false},
        {"right", 17, 15, true, false},
        {"click:0", 10, 15, true, false},
        {"left", 10, 15, true, false},  // stays on the first point
        {"shift-up", 10, 15, false, false},
        {"right", 11, 10, false, false},
        // Caps Lock fixes the reference until the next Shift.
        {"caps", 11, 10, true, true},
        {"shift-up", 11, 10, true, true},
        {"right", 12, 11, true, true},
        {"right", 13, 11, true, true},
        {"caps", 13, 11, true, true},
        {"shift", 13, 11, false, false},
        {"shift-up", 13, 11, false, false},
        {"click:1000", 19, 13, false, false},
        {"right", 19, 19, false, false},  // stays on the last point
        // Opening again clears hold and lock.
        {"caps", 19, 19, true, true},
        {"open", 19, 19, false, false},
    };
    int n = 0;
    for (const CursorStep& step : steps) {
        Act(s, *b, step.action);
        SCOPED_TRACE(std::to_string(n++) + " " + step.action);
        EXPECT_EQ(s.currentIndex, step.current);
        EXPECT_EQ(s.referenceIndex, step.reference);
        EXPECT_EQ(s.Hold(), step.hold);
        EXPECT_EQ(sink.dialogHold, step.hold);
        EXPECT_EQ(s.IsHoldLocked(), step.locked);
    }
    EXPECT_FALSE(s.cursorPlaced);
    EXPECT_TRUE(s.TakeCentreOnOpen());
    EXPECT_FALSE(s.TakeCentreOnOpen());
}

TEST(DataCursor, EmptyTraceChangesNothingAndReadsNoBin) {
    auto b = std::make_unique<DisplayCurveBuffer>();
    DataCursorState s;
    s.Open();
    s.currentIndex = 7;
    s.referenceIndex = 3;
    // A poisoned first index: a read there would be out of the buffer.
    for (auto [first, count] :
         {std::pair{-1, 5}, std::pair{4, 0}, std::pair{-1, 0}, std::pair{kHistogramBins, 3}}) {
        b->first = first;
        b->count = count;
        EXPECT_FALSE(s.Step(*b, +1));
        EXPECT_FALSE(s.Step(*b, -1));
        EXPECT_FALSE(s.Click(*b, 10, 10));
        EXPECT_EQ(s.currentIndex, 7);
        EXPECT_EQ(s.referenceIndex, 3);
        EXPECT_FALSE(s.cursorPlaced);
    }
}

}  // namespace
