/*
 * Tells whether another process holds given bytes at a given address by reading that address with
 * process_vm_readv and comparing, and writes into another process with process_vm_writev. The
 * candidate processes are the peers of this process's Unix sockets: each open descriptor under
 * /proc/self/fd that is a socket is asked for its peer's credentials. ProcessHolds requires a
 * positive match, PeerMayHold also counts a peer whose memory cannot be read, and FindPeerHolding
 * gives up when more than one peer matches.
 */
#include "client_memory.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace sim {

namespace {

// kUnreadable is kept apart from kNo so that a caller can decide whether memory it could not read
// still counts.
enum class Holding { kYes, kNo, kUnreadable };

Holding WhatProcessHolds(pid_t pid, uint64_t address, const void* bytes, size_t size) {
    std::vector<uint8_t> there(size);
    iovec local{there.data(), size};
    iovec remote{reinterpret_cast<void*>(address), size};
    const ssize_t got = process_vm_readv(pid, &local, 1, &remote, 1, 0);
    if (got < 0) {
        // Not mapped there, or the process has gone: not there. Anything else (no right
        // to read it): it may hold them.
        return errno == EFAULT || errno == ESRCH ? Holding::kNo : Holding::kUnreadable;
    }
    // A short read means part of the range is unmapped in that process, so the bytes cannot all be
    // there.
    if (got != static_cast<ssize_t>(size)) return Holding::kNo;  // partly not mapped
    return std::memcmp(there.data(), bytes, size) == 0 ? Holding::kYes : Holding::kNo;
}

// The processes at the other end of this process's Unix sockets.
std::vector<pid_t> SocketPeers() {
    std::vector<pid_t> peers;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return peers;
    // The descriptor of the directory stream itself is listed in /proc/self/fd while it is being
    // read, so it is skipped.
    const int own = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Entries that are not whole decimal numbers, such as "." and "..", are skipped.
        if (end == entry->d_name || *end != '\0' || fd == own) continue;
        struct stat st;
        if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
        ucred cred{};
        socklen_t length = sizeof cred;
        if (getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 ||
            cred.pid <= 0 || cred.pid == getpid()) {
            continue;
        }
        // Several sockets to one peer add that pid only once, so a single process is never counted
        // as two candidates.
        if (std::find(peers.begin(), peers.end(), cred.pid) == peers.end()) {
            peers.push_back(cred.pid);
        }
    }
    closedir(dir);
    return peers;
}

}  // namespace

bool ProcessHolds(pid_t pid, uint64_t address, const void* bytes, size_t size) {
    return WhatProcessHolds(pid, address, bytes, size) == Holding::kYes;
}

bool PeerMayHold(uint64_t address, const void* bytes, size_t size) {
    for (pid_t pid : SocketPeers()) {
        // A peer whose memory read failed with neither EFAULT nor ESRCH counts as a possible
        // holder.
        if (WhatProcessHolds(pid, address, bytes, size) != Holding::kNo) return true;
    }
    return false;
}

pid_t FindPeerHolding(uint64_t address, const void* bytes, size_t size) {
    // 0 is the answer both when no peer matches and when several do.
    pid_t found = 0;
    for (pid_t pid : SocketPeers()) {
        if (!ProcessHolds(pid, address, bytes, size)) continue;
        if (found != 0) return 0;  // two candidates (a fork): no guessing
        found = pid;
    }
    return found;
}

bool WriteToProcess(pid_t pid, uint64_t address, const void* data, size_t size) {
    iovec local{const_cast<void*>(data), size};
    iovec remote{reinterpret_cast<void*>(address), size};
    // A partial write counts as a failure, but the bytes already written stay in the other
    // process.
    return process_vm_writev(pid, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

}  // namespace sim
