#pragma once
// Direct access to the memory of a usbfs client in another process (a process that has
// the device node open through umockdev's preload library), so that bulk data goes
// straight into its transfer buffer with one copy by the kernel instead of through
// umockdev's socket protocol (which reads the buffer over first, then writes it back).
// It needs the right to trace the client (the same user; the launcher's clients are its
// own children); without it the callers keep the socket protocol.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace sim {

// The one process other than this one that is connected to this process by a Unix
// socket and holds `bytes` at `address`; 0 when there is none or more than one.
pid_t FindPeerHolding(uint64_t address, const void* bytes, size_t size);

// True when `bytes` is what process `pid` (this one too) holds at `address`.
bool ProcessHolds(pid_t pid, uint64_t address, const void* bytes, size_t size);

// True when a process connected to this one by a Unix socket holds `bytes` at `address`,
// or may (its memory cannot be read). Same contents at the same address in two
// processes are common: after a fork, and between processes whose allocators place
// blocks at fixed addresses (AddressSanitizer's do); then the address names no process.
bool PeerMayHold(uint64_t address, const void* bytes, size_t size);

// Writes `size` bytes at `address` in process `pid`; false unless all of them went.
bool WriteToProcess(pid_t pid, uint64_t address, const void* data, size_t size);

}  // namespace sim
