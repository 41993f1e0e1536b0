// libts770.so exports exactly the library's TS770_ functions, by their plain names: every
// function of the public header, and nothing else (nothing of the back-end, the C++
// runtime or the library's internals).

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// Reads the command's standard output in 4096-byte chunks until fread returns 0; standard error is
// not captured. If popen fails the result is empty, so any symbol set built from it is empty.
std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char chunk[4096];
    size_t n = 0;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    pclose(pipe);
    return out;
}

// Symbols of `nm` output lines "<value> <type> <name>" whose type is in `types`.
std::set<std::string> Symbols(const std::string& nmOutput, const std::string& types) {
    // A line that doesn't split into three fields is skipped, as is a type longer than one letter.
    // That drops blank lines and archive member headers like "x.o:", which have one field.
    std::set<std::string> names;
    std::istringstream lines(nmOutput);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string value, type, name;
        if (!(fields >> value >> type >> name)) continue;
        if (type.size() == 1 && types.find(type[0]) != std::string::npos) names.insert(name);
    }
    return names;
}

std::set<std::string> HeaderFunctions() {
    std::ifstream header(TS770_PUBLIC_HEADER);
    std::stringstream text;
    text << header.rdbuf();
    std::string all = text.str();
    std::set<std::string> names;
    // Captures the name in a prototype such as "TS770_API int TS770_OpenDevice(" as
    // TS770_OpenDevice. If the header can't be opened the text is empty and the set stays empty,
    // which HeaderIsReadable catches.
    const std::regex prototype(R"(TS770_API\s+[A-Za-z_ ]+[\s\*]+(TS770_[A-Za-z0-9_]+)\s*\()");
    for (auto it = std::sregex_iterator(all.begin(), all.end(), prototype);
         it != std::sregex_iterator(); ++it) {
        names.insert((*it)[1].str());
    }
    return names;
}

class LibraryExports : public ::testing::Test {
  protected:
    // Runs once before the suite's first test and fills the static sets every test shares. The
    // type letters cover text, data, bss, read-only, weak, indirect and unique symbols, both
    // global and local.
    static void SetUpTestSuite() {
        header_ = HeaderFunctions();
        exported_ =
            Symbols(RunCommand("nm -D --defined-only '" TS770_SHARED_LIBRARY "'"), "TtDdBbRrVWiu");
        // Only global text symbols of the core archive count. Errors are discarded, so a missing
        // archive gives an empty set and EveryFunctionOfTheCoreIsExported then checks nothing.
        coreDefined_ =
            Symbols(RunCommand("nm --defined-only '" TS770_CORE_ARCHIVE "' 2>/dev/null"), "T");
    }
    static std::set<std::string> header_, exported_, coreDefined_;
};
// Static data members declared in the class need these definitions outside it.
std::set<std::string> LibraryExports::header_, LibraryExports::exported_,
    LibraryExports::coreDefined_;

TEST_F(LibraryExports, HeaderIsReadable) {
    // The header declares the whole interface; a parse that finds few is a broken test.
    EXPECT_GE(header_.size(), 50u);
    EXPECT_TRUE(header_.count("TS770_OpenDevice"));
}

TEST_F(LibraryExports, OnlyFunctionsOfTheHeaderAreExported) {
    for (const std::string& name : exported_) {
        EXPECT_TRUE(header_.count(name)) << "exported but not in the header: " << name;
    }
}

TEST_F(LibraryExports, EveryFunctionOfTheHeaderIsExported) {
    for (const std::string& name : header_) {
        EXPECT_TRUE(exported_.count(name)) << "declared but not exported: " << name;
    }
}

TEST_F(LibraryExports, EveryFunctionOfTheCoreIsExported) {
    for (const std::string& name : coreDefined_) {
        // rfind with position 0 is a starts-with test; core helpers without the TS770_ prefix are
        // skipped.
        if (name.rfind("TS770_", 0) != 0) continue;
        EXPECT_TRUE(header_.count(name)) << "defined but not declared: " << name;
        EXPECT_TRUE(exported_.count(name)) << "defined but not exported: " << name;
    }
}

TEST_F(LibraryExports, BackEndStaysInside) {
    for (const char* name : {"g_transport", "UsbOpenDevice", "UsbBulkRead", "cb_in",
                             "GetLibraryPath", "GetExecutablePath", "Crc32"}) {
        EXPECT_FALSE(exported_.count(name)) << name;
    }
    const std::string all = RunCommand("nm -D --defined-only '" TS770_SHARED_LIBRARY "'");
    // Mangled C++ names begin with _Z, and the leading blank anchors the match at the start of
    // nm's name field.
    EXPECT_EQ(all.find(" _Z"), std::string::npos) << "a C++ symbol leaks:\n" << all;
}

}  // namespace
