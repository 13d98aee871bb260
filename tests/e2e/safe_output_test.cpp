// Outputs on a real medium: a disk that fills up during an export, a program stopped by a
// signal while it writes, and two runs writing one output at once. In every case an
// earlier file of the output's name is left whole, and nothing half-written stays.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/floppy.h"
#include "e2e/harness.h"

namespace {

using e2e::Disk;
using e2e::Floppy;
using e2e::ReadFile;
using e2e::TempDir;
using e2e::WriteFile;

std::string Le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char((v >> (8 * i)) & 0xFF);
    return s;
}

std::string FileTypeHeader(int kind) {
    static const char* const kSig[] = {"DX462 Display File", "DX462 Cap/Arb File", "",
                                       "", "DX462 MDsk Cap/Arb"};
    return std::string(kSig[kind]) + "\x1Av1" + char(kind) + '\0';
}

// An earlier output that a program may write over: one of the kind it writes (only the
// file type header is real), or text.
std::string Earlier(int kind = -1) {
    return (kind < 0 ? std::string() : FileTypeHeader(kind)) + "earlier output";
}

// A capture/arb file of lenKpts kilopoints; seed varies the samples.
std::string CaptureFile(int16_t lenKpts, uint32_t seed = 1) {
    std::string head(24, '\0');
    head[0] = char(lenKpts & 0xFF);
    head[1] = char(lenKpts >> 8);
    head[4] = 19;
    uint8_t sum = 0xB1;
    for (char c : head) sum ^= uint8_t(c);
    std::string s = FileTypeHeader(1) + Le32(24) + head + char(sum);
    s.reserve(s.size() + size_t(lenKpts) * 4096 + 1);
    for (uint32_t i = 0; i < uint32_t(lenKpts) * 1024; ++i) s += Le32((i + seed) * 2654435761u);
    return s + '\xBA';
}

std::set<std::string> Names(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.insert(e->d_name);
        ::closedir(d);
    }
    return names;
}

// A program started in cwd with its output thrown away; the caller waits or signals.
pid_t Start(const std::string& program, const std::vector<std::string>& args,
            const std::string& cwd) {
    std::string exe = e2e::ProgramPath(program);
    pid_t pid = fork();
    if (pid == 0) {
        // As from a terminal, whatever the test runner ignores.
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
        int null = ::open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        e2e::ExecProgram(exe, args);
    }
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Starts program and signals it with sig as soon as writing() holds, before the run is
// over; its exit status then. On a loaded machine a run may end before the test has looked
// at it: it is then started again, a few times. -1 when no run was caught while writing.
int SignalWhileWriting(const std::string& program, const std::vector<std::string>& args,
                       const std::string& cwd, int sig, const std::function<void()>& before,
                       const std::function<bool(pid_t)>& writing) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        before();
        pid_t pid = Start(program, args, cwd);
        for (int i = 0; i < 20000; ++i) {
            if (writing(pid)) {
                kill(pid, sig);
                return Wait(pid);
            }
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;  // over before it was seen writing
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (pid > 0) {
            kill(pid, SIGKILL);
            Wait(pid);
        }
    }
    return -1;
}

// Each program writing onto a medium that fills up: the system's reason is told, the
// earlier file of that name is unchanged and no other file is left on the medium.
TEST(SafeOutputs, DiskFullMidExportInEveryProgram) {
    TempDir dir;
    Floppy floppy(dir / "floppy");
    FLOPPY_OR_SKIP(floppy);
    WriteFile(dir / "RUN1.46C", CaptureFile(4));
    WriteFile(dir / "NUMBERS.TXT", "0.5\n-0.25\n0.75\n");
    WriteFile(dir / "DISK1.46C", FileTypeHeader(4) + Le32(16409) + Le32(0) + Le32(16409) +
                                     CaptureFile(4));
#ifdef DX_SHARED_DATA
    // A file that gives a 9174-byte display.
    std::string sdf = ReadFile(std::string(DX_SHARED_DATA) + "/sdf/HP35670A.DAT");
#else
    std::string sdf;
#endif
    if (!sdf.empty()) WriteFile(dir / "TRACE.DAT", sdf);
    struct Case {
        const char* program;
        std::vector<std::string> args;
        const char* out;    // on the medium
        const char* shown;  // the output's name as the program says it
        int kind;           // of the earlier output
    };
    const Case cases[] = {
        {"datexp", {"RUN1.46C", "floppy/OUT.ASC"}, "OUT.ASC", "floppy/OUT.ASC", -1},
        {"trcimp", {"TRACE.DAT", "floppy/OUT.46D"}, "OUT.46D", "floppy/OUT.46D", 0},
        {"arbgen", {"NUMBERS.TXT", "floppy/OUT.46C", "/L4"}, "OUT.46C", "floppy/OUT.46C", 1},
        {"dskjoin", {"DISK1.46C", "floppy/ONE.46C"}, "ONE.46C", "floppy/ONE.46C", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        if (std::string(c.program) == "trcimp" && sdf.empty()) continue;
        // 8 KiB free once the earlier output is on the medium: less than any output here.
        const Disk before = {{"FILLER", std::string(1474560 - 3 * 4096, 'f')},
                             {c.out, Earlier(c.kind)}};
        ASSERT_TRUE(floppy.Insert(before));
        e2e::RunResult r = e2e::Run(c.program, c.args, dir.path());
        const std::string said = std::string("Error writing output file ") + c.shown +
                                 ": No space left on device: Process aborted";
        EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
        Disk after = floppy.Files();
        EXPECT_TRUE(after == before) << after.size() << " files, " << after[c.out].size()
                                     << " bytes in the output";
    }
}

// Ctrl-C in the middle of a large export: the program ends as the signal ends it, no
// partial file stays and the earlier output is whole.
TEST(SafeOutputs, InterruptedExportLeavesTheEarlierOutput) {
    if (e2e::TestingWindowsBuild())
        GTEST_SKIP() << "POSIX signals reach no Windows program";
    TempDir dir;
    WriteFile(dir / "BIG.46C", CaptureFile(2048));  // about 35 MB of text
    WriteFile(dir / "BIG.ASC", "earlier output");
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        // Signalled once the new text is being written beside the old file.
        auto writing = [&](pid_t) {
            for (const std::string& n : Names(dir.path())) {
                struct stat st;
                if (n != "BIG.46C" && n != "BIG.ASC" && ::stat((dir / n).c_str(), &st) == 0 &&
                    st.st_size > 100000)
                    return true;
            }
            return false;
        };
        auto earlier = [&] { WriteFile(dir / "BIG.ASC", "earlier output"); };
        EXPECT_EQ(SignalWhileWriting("datexp", {"BIG.46C", "BIG.ASC"}, dir.path(), sig, earlier,
                                     writing),
                  128 + sig);
        EXPECT_TRUE(ReadFile(dir / "BIG.ASC") == "earlier output");
        EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"BIG.46C", "BIG.ASC"}));
    }
}

#ifdef __linux__
// The size of what a running program writes to a file of dir that has no name yet (its
// descriptor's link reads "DIR/#INODE (deleted)"); -1 while it has none open.
long long UnnamedBytes(pid_t pid, const std::string& dir) {
    long long size = -1;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd/";
    if (DIR* d = ::opendir(fds.c_str())) {
        while (dirent* e = ::readdir(d)) {
            char link[4096];
            ssize_t n = ::readlink((fds + e->d_name).c_str(), link, sizeof link - 1);
            if (n <= 0) continue;
            std::string target(link, size_t(n));
            struct stat st;
            if (target.compare(0, dir.size() + 2, dir + "/#") == 0 &&
                target.find("(deleted)") != std::string::npos &&
                ::stat((fds + e->d_name).c_str(), &st) == 0)
                size = st.st_size;
        }
        ::closedir(d);
    }
    return size;
}

// A new output is written without a name until it is complete: a run ended by any signal,
// SIGKILL included, which no handler sees, leaves no file behind.
TEST(SafeOutputs, KilledWhileWritingANewOutputLeavesNothing) {
    TempDir dir;
    WriteFile(dir / "BIG.46C", CaptureFile(4096));  // about 70 MB of text
    bool named = false;  // a temporary file with a name was seen: no unnamed files here
    for (int sig : {SIGKILL, SIGINT}) {
        SCOPED_TRACE(sig);
        auto writing = [&](pid_t pid) {
            for (const std::string& n : Names(dir.path()))
                named = named || n.compare(0, 7, ".dx462-") == 0;
            return UnnamedBytes(pid, dir.path()) >= 100000;
        };
        auto fresh = [&] { ::unlink((dir / "NEW.ASC").c_str()); };
        int status =
            SignalWhileWriting("datexp", {"BIG.46C", "NEW.ASC"}, dir.path(), sig, fresh, writing);
        if (status < 0 && named)
            GTEST_SKIP() << "this file system has no unnamed files: a temporary file is named";
        EXPECT_EQ(status, 128 + sig);
        EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"BIG.46C"}));
    }
}
#endif

// Stopped at a disk prompt of a merge, with part of the stream written: the same.
TEST(SafeOutputs, InterruptedAtADiskPromptLeavesNoPartialMerge) {
    if (e2e::TestingWindowsBuild())
        GTEST_SKIP() << "POSIX signals reach no Windows program";
    TempDir dir;
    std::string stream = CaptureFile(8);
    const uint32_t total = uint32_t(stream.size());
    WriteFile(dir / "DISK1.46C",
              FileTypeHeader(4) + Le32(total) + Le32(0) + Le32(20000) + stream.substr(0, 20000));
    WriteFile(dir / "ONE.46C", Earlier(1));
    e2e::Dialogue d("dskjoin", {"DISK1.46C", "ONE.46C"}, dir.path());
    ASSERT_TRUE(d.WaitFor("Continue? (y/n) ")) << d.output();
    d.Signal(SIGINT);
    EXPECT_EQ(d.Finish(), 128 + SIGINT);
    EXPECT_EQ(ReadFile(dir / "ONE.46C"), Earlier(1));
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"DISK1.46C", "ONE.46C"}));
}

// A merge declined at a disk prompt, or ended there by the end of the input: no partial
// file, the earlier one whole, and the user is told.
TEST(SafeOutputs, DeclinedMergeLeavesTheEarlierFile) {
    TempDir dir;
    std::string stream = CaptureFile(8);
    const uint32_t total = uint32_t(stream.size());
    WriteFile(dir / "DISK1.46C",
              FileTypeHeader(4) + Le32(total) + Le32(0) + Le32(20000) + stream.substr(0, 20000));
    for (const char* answer : {"n\n", ""}) {
        SCOPED_TRACE(answer);
        WriteFile(dir / "ONE.46C", Earlier(1));
        e2e::RunResult r = e2e::Run("dskjoin", {"DISK1.46C", "ONE.46C"}, dir.path(), answer);
        EXPECT_NE(r.out.find("Please insert disk"), std::string::npos) << r.out;
        const std::string told = "\nONE.46C not written";
        ASSERT_GE(r.out.size(), told.size());
        EXPECT_EQ(r.out.substr(r.out.size() - told.size()), told);
        EXPECT_EQ(ReadFile(dir / "ONE.46C"), Earlier(1));
        EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"DISK1.46C", "ONE.46C"}));
    }
}

// Standard output named as the output is the stream itself, a pipe or a file the shell
// opened: the export goes there among the messages, and nothing is replaced.
TEST(SafeOutputs, StandardOutputAsTheOutput) {
    if (e2e::TestingWindowsBuild())
        GTEST_SKIP() << "/dev/stdout is a POSIX name";
    TempDir dir;
    WriteFile(dir / "RUN1.46C", CaptureFile(1));
    e2e::RunResult piped = e2e::Run("datexp", {"RUN1.46C", "/dev/stdout"}, dir.path());
    EXPECT_EQ(piped.code, 0);
    EXPECT_NE(piped.out.find("Length:    1 kPts\r\n"), std::string::npos);
    const std::string cmd = "cd '" + dir.path() + "' && '" + e2e::ProgramPath("datexp") +
                            "' RUN1.46C /dev/stdout > SHELL.TXT";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string text = ReadFile(dir / "SHELL.TXT");
    EXPECT_NE(text.find("Starting file conversion"), std::string::npos);
    EXPECT_NE(text.find("Length:    1 kPts\r\n"), std::string::npos);
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"RUN1.46C", "SHELL.TXT"}));
}

// Two runs writing one output at the same time leave one complete result, never a mix.
TEST(SafeOutputs, TwoRunsWritingOneOutputLeaveOneCompleteResult) {
    TempDir dir;
    WriteFile(dir / "A.46C", CaptureFile(256, 1));
    WriteFile(dir / "B.46C", CaptureFile(256, 7));
    ASSERT_EQ(Wait(Start("datexp", {"A.46C", "A.ASC"}, dir.path())), 0);
    ASSERT_EQ(Wait(Start("datexp", {"B.46C", "B.ASC"}, dir.path())), 0);
    const std::string a = ReadFile(dir / "A.ASC"), b = ReadFile(dir / "B.ASC");
    ASSERT_NE(a, b);
    for (int round = 0; round < 3; ++round) {
        pid_t p1 = Start("datexp", {"A.46C", "OUT.ASC"}, dir.path());
        pid_t p2 = Start("datexp", {"B.46C", "OUT.ASC"}, dir.path());
        EXPECT_EQ(Wait(p1), 0);
        EXPECT_EQ(Wait(p2), 0);
        const std::string out = ReadFile(dir / "OUT.ASC");
        EXPECT_TRUE(out == a || out == b) << "a mix of " << out.size() << " bytes";
        EXPECT_EQ(Names(dir.path()).size(), 5u);  // inputs, their exports and OUT.ASC
    }
}

}  // namespace
