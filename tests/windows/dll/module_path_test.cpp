// The DLL's self-location functions, linked directly into the test program.

#include "module_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Reference value taken straight from GetModuleFileNameA, to compare GetModuleFilePath against.
std::string SystemPath(HMODULE module) {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
    return std::string(path, n);
}

TEST(ModulePath, LengthFirstThenTheText) {
    const std::string expected = SystemPath(nullptr);
    // A null buffer with size 0 asks for the length only.
    const int length = GetModuleFilePath(nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(static_cast<int>(expected.size()), length);

    // One extra '#' byte past the path shows whether a terminator is written. The test expects it
    // to survive, so the function writes exactly length characters.
    std::string text(length + 1, '#');
    // -7 is a sentinel: it changes only if the function writes lastBackslash.
    int lastBackslash = -7;
    EXPECT_EQ(length, GetModuleFilePath(nullptr, &text[0], length + 1, &lastBackslash));
    EXPECT_EQ(expected, text.substr(0, length));
    EXPECT_EQ('#', text[length]) << "the text is not terminated";
    EXPECT_EQ(static_cast<int>(expected.find_last_of('\\')), lastBackslash);
}

TEST(ModulePath, ExactFitIsWrittenAndSearched) {
    const int length = GetModuleFilePath(nullptr, nullptr, 0, nullptr);
    ASSERT_GT(length, 0);
    // Because no terminator is written, a buffer of exactly length bytes is enough.
    std::string text(length, '#');
    int lastBackslash = -7;
    EXPECT_EQ(length, GetModuleFilePath(nullptr, &text[0], length, &lastBackslash));
    EXPECT_EQ(SystemPath(nullptr), text);
    EXPECT_GE(lastBackslash, 0);
}

TEST(ModulePath, TooSmallBufferReportsTheLengthOnly) {
    const int length = GetModuleFilePath(nullptr, nullptr, 0, nullptr);
    ASSERT_GT(length, 4);
    char text[4] = {'#', '#', '#', '#'};
    int lastBackslash = -7;
    // Even when the buffer is too small, the full length comes back so the caller can size a new
    // buffer. lastBackslash keeps its sentinel.
    EXPECT_EQ(length, GetModuleFilePath(nullptr, text, sizeof text, &lastBackslash));
    EXPECT_EQ(-7, lastBackslash) << "nothing was written, so nothing is searched";
}

TEST(ModulePath, NullBufferWithASizeIsNotSearched) {
    int lastBackslash = -7;
    // A null buffer is treated as a length query whatever size is passed.
    const int length = GetModuleFilePath(nullptr, nullptr, 4096, &lastBackslash);
    EXPECT_EQ(GetModuleFilePath(nullptr, nullptr, 0, nullptr), length);
    EXPECT_EQ(-7, lastBackslash);
}

TEST(ModulePath, LibraryPathIsTheModuleHoldingTheCode) {
    // Linked into the program, "the library" is the program itself.
    const int length = GetLibraryPath(nullptr, 0, nullptr);
    ASSERT_GT(length, 0);
    std::string text(length, '\0');
    ASSERT_EQ(length, GetLibraryPath(&text[0], length, nullptr));
    EXPECT_EQ(SystemPath(nullptr), text);
}

TEST(ModulePath, UnknownModuleIsMinusOne) {
    // A handle value that names no loaded module, so the lookup fails and the function returns -1.
    HMODULE notAModule = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x10));
    char text[MAX_PATH];
    EXPECT_EQ(-1, GetModuleFilePath(notAModule, text, sizeof text, nullptr));
}

}  // namespace
