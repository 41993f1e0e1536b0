// Writing into a client process's memory: the client is found among the processes at
// the other end of this one's Unix sockets by what it holds at an address (never this
// process, which holds the same after a fork), and the bytes land in its memory.

#include "client_memory.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kBytes = 256 * 1024;

TEST(ClientMemory, FindsTheOtherProcessAndWritesIntoIt) {
    std::vector<uint8_t> buffer(kBytes);
    for (size_t i = 0; i < kBytes; ++i) buffer[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> data(kBytes);
    for (size_t i = 0; i < kBytes; ++i) data[i] = static_cast<uint8_t>(i * 13 + 1);
    const uint64_t address = reinterpret_cast<uint64_t>(buffer.data());
    // The child connects, as umockdev's preload library does (the credentials of a
    // socket are its connecter's).
    sockaddr_un name{};
    name.sun_family = AF_UNIX;
    const std::string path = "#ts770-client-memory-" + std::to_string(getpid());
    std::memcpy(name.sun_path, path.data(), path.size());
    name.sun_path[0] = '\0';  // abstract
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&name), length));
    ASSERT_EQ(0, listen(listener, 1));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {  // holds the buffer until told, then checks what it holds now
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        char go = 0;
        const bool told =
            connect(fd, reinterpret_cast<sockaddr*>(&name), length) == 0 && read(fd, &go, 1) == 1;
        _exit(told && std::memcmp(buffer.data(), data.data(), kBytes) == 0 ? 0 : 1);
    }
    const int conn = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    ASSERT_GE(conn, 0);
    if (!sim::ProcessHolds(child, address, buffer.data(), 64)) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(conn);
        GTEST_SKIP() << "no access to another process's memory here";
    }
    EXPECT_EQ(0, sim::FindPeerHolding(address, data.data(), 64));  // nobody holds that
    EXPECT_EQ(child, sim::FindPeerHolding(address, buffer.data(), 64));
    // What this process holds at an address is another's too: the address names no one.
    EXPECT_TRUE(sim::PeerMayHold(address, buffer.data(), 64));
    EXPECT_FALSE(sim::PeerMayHold(address, data.data(), 64));
    EXPECT_TRUE(sim::WriteToProcess(child, address, data.data(), kBytes));
    EXPECT_FALSE(sim::WriteToProcess(child, 8, data.data(), 64));  // not mapped there
    ASSERT_EQ(1, write(conn, "g", 1));
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    close(conn);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
