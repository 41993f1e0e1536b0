/*
 * Builds the cursor read-out texts from a picked bin and the stored reference point, then moves
 * the reference to the pick unless hold is set.
 */
#include "cursor_readouts.h"

#include <cmath>
#include <cstdio>

namespace {

std::string TimeText(double resolutionPs, double ns) {
    char text[64];
    std::snprintf(text, sizeof text, resolutionPs < 1000.0 ? "%6.3f" : "%9.0f", ns);
    return text;
}

std::string Unsigned(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", value);
    return text;
}

}  // namespace

CursorReadouts PickReadouts(double resolutionPs, uint32_t count, float time, bool hold,
                            CursorReference& reference) {
    CursorReadouts r;
    r.x2 = TimeText(resolutionPs, reference.time);
    r.y2 = Unsigned(reference.count);
    r.dx = TimeText(resolutionPs, std::fabs(static_cast<double>(time) - reference.time));
    // The distance is taken in signed 64 bits, so a count below the reference still gives a
    // positive distance instead of wrapping around as unsigned.
    const long long dy =
        std::llabs(static_cast<long long>(count) - static_cast<long long>(reference.count));
    char text[32];
    std::snprintf(text, sizeof text, "%lld", dy);
    r.dy = text;
    // x2, y2, dx and dy have already been formatted from the old reference, so they show the
    // previous pick before it is replaced.
    if (!hold) reference = CursorReference{count, time};
    r.x1 = TimeText(resolutionPs, time);
    r.y1 = Unsigned(count);
    return r;
}
