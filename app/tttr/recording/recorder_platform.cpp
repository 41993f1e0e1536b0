#include "recorder_platform.h"

#include <cstdlib>

void* RecorderPlatform::AllocateHeap(size_t bytes) {
    return std::malloc(bytes);
}

void RecorderPlatform::FreeHeap(void* memory) {
    std::free(memory);
}
