// Self-location: the library's own file and the running program, resolved, also from a
// folder whose name has blanks and through a symbolic link.

#include "self_location.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using PathFn = int (*)(char*, int, int*);

std::string Resolved(const std::string& path) {
    char out[PATH_MAX];
    // Gives an empty string when realpath fails, so the comparisons fail instead of reading an
    // unset buffer.
    return realpath(path.c_str(), out) != nullptr ? std::string(out) : std::string();
}

// Asks a path function the way the debug report does: length first, then the text.
std::string AskPath(PathFn fn, int* lastSlash) {
    // The first call passes a null buffer and only asks for the length. The second call must
    // report that same length after writing the text.
    int length = fn(nullptr, 0, nullptr);
    if (length < 0) return "<failed>";
    std::string text(static_cast<size_t>(length), '\0');
    EXPECT_EQ(fn(text.data(), length, lastSlash), length);
    return text;
}

// A temporary folder with blanks in its name; removed again at the end.
class SpacedFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tmp = getenv("TMPDIR");
        // The process id in the name keeps parallel runs apart, and an empty TMPDIR counts as
        // unset.
        root_ = fs::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") /
                ("ts770 self location " + std::to_string(getpid()));
        fs::create_directories(root_ / "lib dir");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path root_;
};

TEST(SelfLocation, ExecutablePathIsTheResolvedProgram) {
    // -2 is a sentinel: any other value afterwards shows the function wrote the index.
    int lastSlash = -2;
    std::string path = AskPath(&GetExecutablePath, &lastSlash);
    EXPECT_EQ(path, Resolved("/proc/self/exe"));
    ASSERT_GT(lastSlash, 0);
    // lastSlash is the index of the final '/', so what follows it is the file name.
    EXPECT_EQ(path.substr(static_cast<size_t>(lastSlash) + 1), fs::path(path).filename().string());
}

TEST(SelfLocation, CodeBuiltIntoAProgramNamesTheProgram) {
    // In the test program this code is linked in, not loaded as a shared object, so the "library"
    // path is the executable itself.
    EXPECT_EQ(AskPath(&GetLibraryPath, nullptr), Resolved("/proc/self/exe"));
}

TEST(SelfLocation, ABufferTooSmallGetsOnlyTheLength) {
    int length = GetExecutablePath(nullptr, 0, nullptr);
    ASSERT_GT(length, 1);
    std::string buffer(static_cast<size_t>(length), '#');
    int lastSlash = -2;
    // Too small by one: the call still returns the full length, and neither the buffer (still all
    // '#') nor lastSlash may change.
    EXPECT_EQ(GetExecutablePath(buffer.data(), length - 1, &lastSlash), length);
    EXPECT_EQ(buffer, std::string(static_cast<size_t>(length), '#'));
    EXPECT_EQ(lastSlash, -2);
    // A negative size is treated the same as a buffer that is too small.
    EXPECT_EQ(GetExecutablePath(buffer.data(), -5, &lastSlash), length);
    EXPECT_EQ(lastSlash, -2);
}

TEST_F(SpacedFolder, LibraryInAFolderWithBlanksFindsItself) {
    const fs::path copy = root_ / "lib dir" / "libprobe with blanks.so";
    // copy_file without overwrite throws if the file exists, which the per-process folder avoids.
    fs::copy_file(TS770_SELFLOC_PROBE, copy);
    const fs::path link = root_ / "link to probe.so";
    fs::create_symlink(copy, link);

    // Opened through the copy or through the link, the reported path must be the resolved copy, so
    // the link is followed.
    for (const fs::path& opened : {copy, link}) {
        void* module = dlopen(opened.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        auto fn = reinterpret_cast<PathFn>(dlsym(module, "GetLibraryPath"));
        ASSERT_NE(fn, nullptr);
        // If lastSlash is never written, the -1 turns into npos and the substring is the whole
        // path, which fails the directory comparison.
        int lastSlash = -1;
        std::string path = AskPath(fn, &lastSlash);
        EXPECT_EQ(path, Resolved(copy.string())) << "opened as " << opened;
        EXPECT_EQ(path.substr(0, static_cast<size_t>(lastSlash)),
                  Resolved((root_ / "lib dir").string()));
        dlclose(module);
    }
}

}  // namespace
