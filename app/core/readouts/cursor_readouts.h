#pragma once
// Texts of the data cursor's read-outs: the picked bin (x1, y1), the reference point
// (x2, y2) and their distances (dx, dy).

#include <cstdint>
#include <string>

// The reference point (one for the program run; 0 at start).
struct CursorReference {
    uint32_t count = 0;
    float time = 0;  // ns
};

struct CursorReadouts {
    std::string x1, y1, x2, y2, dx, dy;
};

constexpr const char* kNoReadout = "----";

// Texts for a picked bin of count and time (ns) on a block of the given resolution
// (ps): three decimals below 1,000 ps, none above. Without hold the pick becomes the
// next reference.
CursorReadouts PickReadouts(double resolutionPs, uint32_t count, float time, bool hold,
                            CursorReference& reference);
