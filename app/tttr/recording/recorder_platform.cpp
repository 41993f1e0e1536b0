/*
 * The default heap and presence hooks: malloc and free, and a volatile zero written at byte 0 and
 * every 4096th byte after it.
 */
#include "recorder_platform.h"

#include <cstdlib>

void* RecorderPlatform::AllocateHeap(size_t bytes) {
    return std::malloc(bytes);
}

void RecorderPlatform::FreeHeap(void* memory) {
    std::free(memory);
}

void RecorderPlatform::MakePresent(void* memory, size_t bytes) {
    constexpr size_t kPageBytes = 4096;  // the smallest page
    volatile unsigned char* first = static_cast<unsigned char*>(memory);
    for (size_t at = 0; at < bytes; at += kPageBytes) first[at] = 0;
}
