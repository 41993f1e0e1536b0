// Under Wine, a host module that is only on the process's DLL search path (a folder the
// program added, or made current), neither in the library's own folder nor in the system
// folder, is never loaded: the search by name looks in the program's folder and the
// system folder only. (The system folder, where a Wine user may install the module once
// per prefix, is tried in tests/windows/dll/run-host-search-test.sh.)

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "transport/transport_table.h"
#include "wine_binding.h"

#ifndef TS770_FAKE_MODULE_DIR
#error "TS770_FAKE_MODULE_DIR must name the folder of the stand-in module"
#endif

namespace {

std::wstring WindowsPath(const char* unixPath) {
    std::wstring path = L"Z:";
    for (const char* p = unixPath; *p; ++p) path += (*p == '/') ? L'\\' : static_cast<wchar_t>(*p);
    return path;
}

TEST(WineBindingSearchPath, ModuleOnlyOnTheSearchPathIsNotLoaded) {
    const std::wstring dir = WindowsPath(TS770_FAKE_MODULE_DIR);
    ASSERT_EQ(nullptr, GetModuleHandleW(L"bvusbhost.dll"));
    ASSERT_TRUE(SetDllDirectoryW(dir.c_str()));
    ASSERT_TRUE(SetCurrentDirectoryW(dir.c_str()));
    TransportTable table{};
    table.interfaceVersion = kTransportInterfaceVersion;
    EXPECT_EQ(-1, BindWineTransport(&table)) << "no module found";
    EXPECT_EQ(0, table.hostFlag);
    EXPECT_EQ(nullptr, GetModuleHandleW(L"bvusbhost.dll"));
    SetDllDirectoryW(nullptr);
}

}  // namespace
