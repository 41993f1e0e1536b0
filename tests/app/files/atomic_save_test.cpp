// The atomic save: the target is replaced only by a completely written file; every
// failure leaves the old file byte-identical and no temporary file behind.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "atomic_save.h"
#include "measfile_fixture.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own folder under the system temp directory, holding a target data.bhu with
// known old contents. A failed save can then be checked byte for byte, and the folder listing
// shows any leftover temporary file.
class AtomicSaveTest : public measfile::MeasFileTest {
  protected:
    void SetUp() override {
        MeasFileTest::SetUp();
        // The steady-clock tick count keeps folder names apart between runs.
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        dir_ = fs::temp_directory_path() / ("ts770_atomic_" + std::to_string(stamp));
        fs::create_directories(dir_);
        target_ = (dir_ / "data.bhu").string();
        WriteText(target_, "old contents");
    }
    void TearDown() override {
        std::error_code ec;
        // Write permission goes back first because ReadOnlyFolder takes it away, and remove_all
        // could not delete the entries without it. The error_code overloads keep cleanup from
        // throwing.
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }
    static void WriteText(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string ReadText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Lists bare file names in the test folder. A lone data.bhu shows that no temporary file was
    // left behind.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        return names;
    }

    fs::path dir_;
    std::string target_;
};

TEST_F(AtomicSaveTest, ReplacesTheTargetWithTheWholeNewFile) {
    auto model = FilledModel();
    AddCurve(*model, 3, 100, 1);
    AtomicSaveResult r =
        AtomicSave(target_, [&](FILE* f) { return WriteHistogramFile(*model, f); });
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(Entries(), std::vector<std::string>{"data.bhu"});
    std::vector<uint8_t> saved;
    {
        std::ifstream in(target_, std::ios::binary);
        saved.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto loaded = NewModel();
    // The saved bytes must load back, with the curve added to block 3 still marked valid.
    ASSERT_TRUE(Load(*loaded, saved));
    EXPECT_EQ(loaded->m_blockValid[3], 1);
}

TEST_F(AtomicSaveTest, FailuresLeaveTheOldFileAlone) {
    struct Case {
        const char* name;
        SaveWriter writer;
    };
    // These are three ways a writer can fail. It writes 7 bytes and then reports failure (the &&
    // false forces false), it is empty, or it fails before writing anything.
    const Case cases[] = {
        {"writer reports a short write",
         [](FILE* f) { return std::fwrite("partial", 1, 7, f) == 7 && false; }},
        {"no writer", SaveWriter()},
        {"writer closes nothing but fails at once", [](FILE*) { return false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AtomicSaveResult r = AtomicSave(target_, c.writer);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.empty());
        // Every case runs against the same target, so a case that touched it would also fail the
        // cases after it.
        EXPECT_EQ(ReadText(target_), "old contents");
        EXPECT_EQ(Entries(), std::vector<std::string>{"data.bhu"});
    }
}

TEST_F(AtomicSaveTest, AFolderThatCannotTakeTheFileChangesNothing) {
    // The "folder" is a file: nothing can be created in it.
    std::string notAFolder = (dir_ / "plain").string();
    WriteText(notAFolder, "x");
    // A temporary file cannot be opened inside a plain file, and the error must say "Cannot
    // create".
    AtomicSaveResult r = AtomicSave(notAFolder + "/data.bhu", [](FILE*) { return true; });
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("Cannot create"), std::string::npos) << r.error;
    // A target that is a folder cannot be replaced; the temporary file goes again.
    fs::create_directories(dir_ / "folder.bhu");
    r = AtomicSave((dir_ / "folder.bhu").string(),
                   [](FILE* f) { return std::fputs("new", f) >= 0; });
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(fs::is_directory(dir_ / "folder.bhu"));
    // The three entries are data.bhu, plain and folder.bhu. The temporary file written for the
    // folder target must be gone after the replace failed.
    EXPECT_EQ(Entries().size(), 3u);
    EXPECT_EQ(ReadText(target_), "old contents");
}

#ifdef _WIN32
// Another program reads the new file for a moment (a virus scanner, an indexer) without
// letting it be deleted: the move into place waits for it instead of failing.
TEST_F(AtomicSaveTest, AMoveThatAnotherReaderRefusesForAMomentIsTriedAgain) {
    const std::string source = (dir_ / "data.bhu.new").string();
    WriteText(source, "new contents");
    // The share flags leave out FILE_SHARE_DELETE, so while this handle is open Windows refuses to
    // rename or replace the file. The thread closes it after 100 ms, and ReplaceTarget must keep
    // trying until then.
    HANDLE reader = CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    std::thread release([reader] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        CloseHandle(reader);
    });
    const bool replaced = atomic_save_detail::ReplaceTarget(source, target_);
    release.join();
    EXPECT_TRUE(replaced);
    EXPECT_EQ(ReadText(target_), "new contents");
    EXPECT_EQ(Entries(), std::vector<std::string>{"data.bhu"});
}
#else
TEST_F(AtomicSaveTest, AStreamThatWritesShortFailsTheSave) {
    // A file-size limit makes the stream's writes come back short (EFBIG), as a
    // full disk would.
    auto model = FilledModel();
    // 65536 bins at 32 bits each come to 262144 bytes, far over the 64 KiB limit set below.
    AddCurve(*model, 3, 65536, 1);
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Ignoring SIGXFSZ keeps the process alive when the limit is reached, so the write comes back
    // short instead.
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    AtomicSaveResult r =
        AtomicSave(target_, [&](FILE* f) { return WriteHistogramFile(*model, f); });
    // The limit and handler are restored right after the save, before any check, so later tests
    // run without them.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(ReadText(target_), "old contents");
    EXPECT_EQ(Entries(), std::vector<std::string>{"data.bhu"});
}

TEST_F(AtomicSaveTest, ReadOnlyFolder) {
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    std::FILE* probe = std::fopen((dir_ / "probe").string().c_str(), "wb");
    // If fopen still works, this user can write despite the permissions and the test could show
    // nothing.
    if (probe != nullptr) {  // privileged users write anywhere
        std::fclose(probe);
        std::remove((dir_ / "probe").string().c_str());
        GTEST_SKIP() << "the folder stays writable for this user";
    }
    AtomicSaveResult r = AtomicSave(target_, [](FILE* f) { return std::fputs("new", f) >= 0; });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(ReadText(target_), "old contents");
}
#endif

}  // namespace
