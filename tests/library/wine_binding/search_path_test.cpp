// Under Wine, a host module that is only on the DLL search path, not in the library's own
// folder, is found by name (a Wine user may install it once per prefix).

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

TEST(WineBindingSearchPath, ModuleOnlyOnTheSearchPathIsLoadedByName) {
    const std::wstring dir = WindowsPath(TS770_FAKE_MODULE_DIR);
    ASSERT_EQ(nullptr, GetModuleHandleW(L"bvusbhost.dll"));
    ASSERT_TRUE(SetDllDirectoryW(dir.c_str()));
    TransportTable table{};
    table.interfaceVersion = kTransportInterfaceVersion;
    EXPECT_EQ(0, BindWineTransport(&table));
    EXPECT_EQ(1, table.hostFlag);
    EXPECT_NE(nullptr, GetModuleHandleW(L"bvusbhost.dll"));
    SetDllDirectoryW(nullptr);
}

}  // namespace
