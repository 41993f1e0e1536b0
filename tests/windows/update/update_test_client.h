#pragma once
// What the Windows update tests share: the running test server's ports (from the file
// TS770_UPDATE_INFO names), its base address, and its test-only control addresses.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "wininet_transport_win.h"

namespace updatetest {

constexpr uint32_t kTimeoutMs = 2000;

inline std::map<std::string, int> ReadPorts() {
    std::map<std::string, int> ports;
    const char* info = std::getenv("TS770_UPDATE_INFO");
    if (info == nullptr) return ports;
    std::ifstream in(info);
    std::string name;
    int port = 0;
    while (in >> name >> port) ports[name] = port;
    return ports;
}

inline bool ServerIsSecure() {
    return std::getenv("TS770_UPDATE_TLS") != nullptr;
}

inline std::string Base(bool secure, int port) {
    return std::string(secure ? "https" : "http") + "://127.0.0.1:" + std::to_string(port);
}

// Switches what the server answers.
inline void Scenario(const std::string& base, const std::string& name) {
    update::WinInetTransport control(base, kTimeoutMs);
    ASSERT_TRUE(control.Open());
    ASSERT_EQ(control.Get(base + "/scenario/" + name, 100).status, 200) << name;
}

// "/log" (requests seen) or "/status" (connection counts) of the server.
inline std::string ServerText(const std::string& base, const char* what) {
    update::WinInetTransport control(base, kTimeoutMs);
    EXPECT_TRUE(control.Open());
    return control.Get(base + what, 1 << 20).body;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace updatetest
