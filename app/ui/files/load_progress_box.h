#pragma once
// The box of a long file load: a bar that shows how far the histogramming of a T3
// file's records has come, and Cancel (or Esc) to stop it. It appears only when the
// step lasts: short loads show nothing. While it is up the window that was active is
// disabled, as under a modal dialog, and the box's messages run between the pieces of
// the load. GUI thread only.

#include <memory>

#include "model_services.h"

// The program's ModelServices::beginLoadProgress.
std::unique_ptr<LoadProgress> BeginLoadProgressBox();
