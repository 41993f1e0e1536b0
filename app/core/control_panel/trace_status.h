#pragma once
// The control panel's block labels: which display traces show the model's current
// block (the colour label) and whether the panel's block already holds a curve (the
// "Trc/Block" label in red).

#include <cstdint>
#include <string>

class CHistogram;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlockTakenColour = 0x0000E6;  // RGB(230, 0, 0) as 0x00BBGGRR

struct TraceStatus {
    std::string blockText;     // "    ", or three marks in a hidden trace's colour
    uint32_t blockBackground;  // white, or the colour of a shown trace of the block
    uint32_t blockTextColour;
    uint32_t titleTextColour;  // of "Trc/Block"
};

// buttonText: the system's button-text colour (0x00BBGGRR).
TraceStatus ComputeTraceStatus(const CHistogram& model, int panelBlock, uint32_t buttonText);
