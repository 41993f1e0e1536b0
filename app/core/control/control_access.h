#pragma once
// Shared helpers of the instrument control files: the library calls and the host of
// a model, with silent stand-ins when the program gave none.

#include "control_host.h"
#include "histogram.h"
#include "instrument_api.h"

namespace control {

// The model's host, or one that shows nothing, never runs and keeps nothing awake.
ControlHost& Host(const CHistogram& model);
// The library calls while the instrument is usable (hardware active and calls
// given), else null.
InstrumentApi* UsableApi(const CHistogram& model);

// The count buffer of a block, allocated when it has none; null when memory runs out.
uint32_t* EnsureCountBuffer(CHistogram& model, int block);
// Makes EnsureCountBuffer fail as if memory had run out (tests of that path).
void SetCountBufferRefusalForTests(bool refuse);

}  // namespace control
