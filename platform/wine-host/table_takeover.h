#pragma once
// The host module's take-over of a Windows library's transport table: the checks of
// bvusbhostentry and the writes that follow them. Portable, so that it is tested
// natively too; the write probe is passed in (under Wine it is IsBadWritePtr).

#include <cstddef>

// Results of bvusbhostentry.
constexpr int kHostTableNull = -1;
constexpr int kHostTableNotWritable = -2;
constexpr int kHostTableWrongVersion = -4;

// True when `bytes` bytes from `address` can be written.
using WriteProbeFn = bool (*)(void* address, size_t bytes);

// Checks the table (null, writable for its 160 bytes, interface version) and writes
// nothing unless all pass; then sets the host flag and puts this module's 18 slot
// functions into the table. 0, or one of the codes above.
int TakeOverTransportTable(void* table, WriteProbeFn writable);
