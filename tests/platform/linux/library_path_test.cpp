// libts770.so names its own file in the debug report, also when it was loaded from a
// folder with blanks in its name.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(LibraryPath, DebugReportNamesTheLoadedFile) {
    const char* tmp = getenv("TMPDIR");
    const fs::path dir = fs::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") /
                         ("ts770 lib path " + std::to_string(getpid())) / "lib dir";
    fs::create_directories(dir);
    const fs::path copy = dir / "libts770.so";
    fs::copy_file(TS770_SHARED_LIBRARY, copy, fs::copy_options::overwrite_existing);

    void* lib = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    // The Linux library makes its device records valid at the first open (a refused index
    // is enough); before that the report refuses the record.
    using OpenFn = int (*)(int, char*);
    auto open = reinterpret_cast<OpenFn>(dlsym(lib, "TS770_OpenDevice"));
    ASSERT_NE(open, nullptr);
    char serial[8] = {};
    EXPECT_NE(open(-1, serial), 0);
    using DebugInfoFn = int (*)(int, char*);
    auto debugInfo = reinterpret_cast<DebugInfoFn>(dlsym(lib, "TS770_GetDebugInfo"));
    ASSERT_NE(debugInfo, nullptr);
    std::vector<char> report(16384, '\0');
    EXPECT_EQ(debugInfo(0, report.data()), 0);
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(copy.c_str(), resolved), nullptr);
    EXPECT_NE(std::string(report.data()).find(std::string("Lib path: ") + resolved + "\n"),
              std::string::npos)
        << report.data();
    dlclose(lib);
    std::error_code ec;
    fs::remove_all(dir.parent_path(), ec);
}

}  // namespace
