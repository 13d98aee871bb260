// The Env: temporary files, rename, truncate and links of the POSIX implementation, the
// fault-injecting Env's counting, and the test harness's own temporary directories.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "platform/env.h"
#include "platform/fault_env.h"

#ifndef DX_BIN_DIR
#define DX_BIN_DIR ""
#endif
#include "e2e/harness.h"

namespace {

using e2e::ReadFile;
using e2e::TempDir;
using e2e::WriteFile;

#ifndef _WIN32  // modes, links and the environment as POSIX systems have them

mode_t ModeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::string Write(platform::Env* env, const std::string& dir, const std::string& bytes) {
    std::string path;
    std::unique_ptr<platform::File> f;
    EXPECT_TRUE(env->CreateTemp(dir, &path, &f).ok());
    if (!f) return path;
    EXPECT_TRUE(f->Write(bytes.data(), bytes.size()).ok());
    EXPECT_TRUE(f->Close().ok());
    return path;
}

// Temporary files are new, distinct, in the directory asked for, with the permissions of
// a plain create under the umask; rename puts one over a target in one step.
TEST(PosixEnv, TemporaryFilesThenRenameAndTruncate) {
    TempDir dir;
    platform::Env* env = platform::GetEnv();
    mode_t old = ::umask(027);
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) names.insert(Write(env, dir.path(), "x"));
    ::umask(old);
    EXPECT_EQ(names.size(), 20u);
    for (const std::string& n : names) {
        EXPECT_EQ(n.compare(0, dir.path().size() + 1, dir.path() + "/"), 0) << n;
        EXPECT_EQ(ModeOf(n), mode_t(0640)) << n;
    }

    WriteFile(dir / "OUT.ASC", "old");
    std::string t = Write(env, dir.path(), "new contents");
    EXPECT_TRUE(env->Rename(t, dir / "out.asc").ok());  // the existing name, any case
    EXPECT_EQ(ReadFile(dir / "OUT.ASC"), "new contents");
    EXPECT_FALSE(e2e::Exists(t));

    EXPECT_TRUE(env->Truncate(dir / "OUT.ASC", 3).ok());
    EXPECT_EQ(ReadFile(dir / "OUT.ASC"), "new");

    platform::Status missing = env->Rename(dir / "NONE", dir / "OUT.ASC");
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.reason(), std::strerror(ENOENT));
    std::unique_ptr<platform::File> none;
    EXPECT_FALSE(env->CreateTemp(dir / "NODIR", &t, &none).ok());
    EXPECT_EQ(none, nullptr);
}

#ifdef __linux__
// A file made without a name is not in its directory until it is published; closed
// unnamed it is gone. Published onto a name that has appeared meanwhile (a second run
// writing the same output), it replaces that file whole, as a rename would.
TEST(PosixEnv, UnnamedFilesAppearOnlyWhenPublished) {
    TempDir dir;
    platform::Env* env = platform::GetEnv();
    auto entries = [&] {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            names.insert(e.path().filename().string());
        return names;
    };
    std::unique_ptr<platform::File> f;
    ASSERT_TRUE(env->CreateUnnamed(dir.path() + "/", &f).ok());
    if (!f) GTEST_SKIP() << "no unnamed files on this file system";
    ASSERT_TRUE(f->Write("dropped", 7).ok());
    ASSERT_TRUE(f->Close().ok());
    EXPECT_TRUE(entries().empty());

    mode_t old = ::umask(027);
    ASSERT_TRUE(env->CreateUnnamed(dir.path() + "/", &f).ok());
    ::umask(old);
    ASSERT_TRUE(f->Write("first", 5).ok());
    ASSERT_TRUE(f->Flush().ok());
    EXPECT_TRUE(entries().empty());
    ASSERT_TRUE(env->Publish(f.get(), dir / "A.ASC").ok());
    ASSERT_TRUE(f->Close().ok());
    EXPECT_EQ(ReadFile(dir / "A.ASC"), "first");
    EXPECT_EQ(ModeOf(dir / "A.ASC"), mode_t(0640));

    ASSERT_TRUE(env->CreateUnnamed("", &f).ok() && f);  // the current directory
    ASSERT_TRUE(f->Close().ok());

    ASSERT_TRUE(env->CreateUnnamed(dir.path(), &f).ok() && f);
    ASSERT_TRUE(f->Write("second", 6).ok());
    ASSERT_TRUE(f->Flush().ok());
    WriteFile(dir / "A.ASC", "appeared meanwhile");
    ASSERT_TRUE(env->Publish(f.get(), dir / "a.asc").ok());  // the existing name, any case
    ASSERT_TRUE(f->Close().ok());
    EXPECT_EQ(ReadFile(dir / "A.ASC"), "second");
    EXPECT_EQ(entries(), (std::set<std::string>{"A.ASC"}));

    std::unique_ptr<platform::File> none;
    EXPECT_FALSE(env->CreateUnnamed(dir / "NODIR/", &none).ok());
    EXPECT_EQ(none, nullptr);
}
#endif

TEST(PosixEnv, LinkTargetIsTheFileALinkNames) {
    TempDir dir;
    WriteFile(dir / "REAL.ASC", "x");
    ASSERT_EQ(::symlink("REAL.ASC", (dir / "LINK.ASC").c_str()), 0);
    ASSERT_EQ(::symlink("GONE.ASC", (dir / "DANGLING.ASC").c_str()), 0);
    platform::Env* env = platform::GetEnv();
    EXPECT_EQ(env->LinkTarget(dir / "LINK.ASC"), dir / "REAL.ASC");
    EXPECT_EQ(env->LinkTarget(dir / "REAL.ASC"), "");
    EXPECT_EQ(env->LinkTarget(dir / "DANGLING.ASC"), "");
}

#endif  // !_WIN32

// A file opened for reading gives the file's bytes whatever the mix of reads, single
// characters, seeks back and forth (inside and outside what is buffered, past the end) and
// buffer sizes, including none: checked against the bytes themselves over many steps.
TEST(PosixEnv, ReadFileMatchesTheBytesUnderAnyMixOfReadsAndSeeks) {
    TempDir dir;
    std::string bytes(20000, '\0');
    std::mt19937 rng(462);
    for (char& c : bytes) c = char(rng());
    WriteFile(dir / "IN.DAT", bytes);
    platform::Env* env = platform::GetEnv();
    for (size_t bufferSize : {size_t(0), size_t(1), size_t(7), size_t(4096), size_t(65536)}) {
        std::unique_ptr<platform::File> f;
        ASSERT_TRUE(env->Open(dir / "in.dat", platform::OpenMode::Read, &f).ok());
        f->SetBuffer(bufferSize);
        size_t pos = 0;
        for (int step = 0; step < 3000; ++step) {
            SCOPED_TRACE("buffer " + std::to_string(bufferSize) + ", step " + std::to_string(step));
            switch (rng() % 5) {
                case 0: {  // seek near the position, far away or past the end
                    size_t to = rng() % 2 ? (pos + rng() % 64) - std::min<size_t>(pos, 32)
                                          : rng() % (bytes.size() + 100);
                    ASSERT_TRUE(f->Seek(to).ok());
                    pos = to;
                    break;
                }
                case 1: {
                    int want = pos < bytes.size() ? static_cast<unsigned char>(bytes[pos]) : -1;
                    ASSERT_EQ(f->GetChar(), want);
                    if (pos < bytes.size()) ++pos;
                    break;
                }
                case 2:  // a new buffer size keeps what was buffered
                    if (rng() % 8 == 0) f->SetBuffer(rng() % 2 ? bufferSize : size_t(rng() % 300));
                    break;
                default: {
                    size_t n = rng() % 3 ? rng() % 100 : rng() % 70000;
                    std::string got(n, 'x');
                    size_t k = 99999;
                    ASSERT_TRUE(f->Read(&got[0], n, &k).ok());
                    size_t expect = pos < bytes.size() ? std::min(n, bytes.size() - pos) : 0;
                    ASSERT_EQ(k, expect);
                    ASSERT_EQ(got.substr(0, k), bytes.substr(std::min(pos, bytes.size()), k));
                    pos += k;
                    break;
                }
            }
        }
        EXPECT_FALSE(f->ReadFailed());
        EXPECT_FALSE(f->Write("x", 1).ok());  // opened for reading only
        EXPECT_TRUE(f->Close().ok());
    }
    std::unique_ptr<platform::File> none;
    EXPECT_FALSE(env->Open(dir / "MISSING.DAT", platform::OpenMode::Read, &none).ok());
}

// The nth operation of a kind fails with the reason given, once or from then on; writes
// that fail write nothing, a close that fails still releases the file.
TEST(FaultEnv, NthOperationFails) {
    TempDir dir;
    platform::FaultEnv env(platform::GetEnv());
    std::unique_ptr<platform::File> f;
    ASSERT_TRUE(env.Open(dir / "A", platform::OpenMode::Write, &f).ok());
    env.FailNth(platform::FaultOp::Write, 2, "No space left on device");
    EXPECT_TRUE(f->Write("1", 1).ok());
    platform::Status s = f->Write("2", 1);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.reason(), "No space left on device");
    EXPECT_TRUE(f->Write("3", 1).ok());  // once only
    env.FailNth(platform::FaultOp::Close, 1, "Input/output error");
    EXPECT_EQ(f->Close().reason(), "Input/output error");
    EXPECT_EQ(ReadFile(dir / "A"), "13");

    ASSERT_TRUE(env.Open(dir / "B", platform::OpenMode::Write, &f).ok());
    env.FailNth(platform::FaultOp::Write, 1, "Disk quota exceeded", true);
    EXPECT_FALSE(f->Write("1", 1).ok());
    EXPECT_FALSE(f->Write("2", 1).ok());  // sticky
    EXPECT_TRUE(f->Close().ok());
    EXPECT_EQ(ReadFile(dir / "B"), "");

    env.FailNth(platform::FaultOp::Rename, 1, "Read-only file system");
    EXPECT_FALSE(env.Rename(dir / "A", dir / "C").ok());
    EXPECT_TRUE(env.Rename(dir / "A", dir / "C").ok());
    EXPECT_EQ(env.Seen(platform::FaultOp::Rename), 2);

    env.FakeFreeSpace(1234);
    uint64_t free = 0;
    EXPECT_TRUE(env.FreeSpace(dir / "C", &free));
    EXPECT_EQ(free, 1234u);
}

#ifndef _WIN32
// A test whose temporary directory cannot be made fails instead of writing elsewhere.
TEST(Harness, TempDirFailsWithoutAUsableBase) {
    const char* old = std::getenv("TMPDIR");
    std::string saved = old ? old : "";
    ::setenv("TMPDIR", "/nonexistent-dx462-base/deeper", 1);
    EXPECT_NONFATAL_FAILURE(
        {
            bool threw = false;
            try {
                TempDir d;
            } catch (const std::exception&) {
                threw = true;
            }
            EXPECT_TRUE(threw);
        },
        "cannot make a temporary directory under /nonexistent-dx462-base/deeper");
    if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

#endif  // !_WIN32

}  // namespace
