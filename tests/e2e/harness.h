// Runs a built program in a directory with given standard input and collects its
// standard output, standard error and exit code, for the end-to-end tests. Also a fresh
// temporary directory per test and small file helpers, which are portable (the unit tests
// use them on Windows too); running programs is the Linux host's part.
//
// The programs run are those of this build, or, with DX_EXE_DIR set, the .exe files of a
// Windows build in that directory, started through DX_EXE_RUNNER (wine).
#pragma once

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

// The unit tests, which run no program, have no build directory of programs.
#ifndef DX_BIN_DIR
#define DX_BIN_DIR ""
#endif

namespace e2e {

namespace fs = std::filesystem;

// True when the programs under test are Windows .exe files (DX_EXE_DIR set).
inline bool TestingWindowsBuild() {
    const char* dir = std::getenv("DX_EXE_DIR");
    return dir && *dir;
}

struct RunResult {
    std::string out;
    std::string err;
    int code = -1;  // exit code; 128 + signal when killed
};

// A host path as the programs under test take it: unchanged, or, for a Windows build under
// Wine, an absolute path as Wine's drive Z: (the host's root) with backslashes.
inline std::string ArgPath(const std::string& hostPath) {
    if (!TestingWindowsBuild() || hostPath.empty() || hostPath[0] != '/') return hostPath;
    std::string s = "Z:" + hostPath;
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

inline std::string ProgramPath(const std::string& program) {
    if (TestingWindowsBuild())
        return std::string(std::getenv("DX_EXE_DIR")) + "/" + program + ".exe";
    return std::string(DX_BIN_DIR) + "/" + program;
}

#ifndef _WIN32
// Replaces the calling (child) process by exe with args, through DX_EXE_RUNNER when the
// programs are Windows ones.
[[noreturn]] inline void ExecProgram(const std::string& exe,
                                     const std::vector<std::string>& args) {
    std::vector<char*> argv;
    const char* runner = std::getenv("DX_EXE_RUNNER");
    bool viaRunner = TestingWindowsBuild() && runner && *runner;
    if (viaRunner) argv.push_back(const_cast<char*>(runner));
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (viaRunner)
        execvp(runner, argv.data());
    else
        execv(exe.c_str(), argv.data());
    _exit(127);
}

// Runs program (a name from the build directory, or a path) with args in cwd, feeding
// input on standard input and closing it after. killAfterSeconds guards against a hang.
inline RunResult Run(const std::string& program, const std::vector<std::string>& args,
                     const std::string& cwd, const std::string& input = "",
                     int killAfterSeconds = 60) {
    std::string exe = program.find('/') == std::string::npos ? ProgramPath(program) : program;
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe(inPipe) || pipe(outPipe) || pipe(errPipe)) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(inPipe[1]); close(outPipe[0]); close(errPipe[0]);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        ExecProgram(exe, args);
    }
    close(inPipe[0]); close(outPipe[1]); close(errPipe[1]);
    signal(SIGPIPE, SIG_IGN);
    RunResult r;
    size_t written = 0;
    int inFd = inPipe[1];
    if (input.empty()) { close(inFd); inFd = -1; }
    int outFd = outPipe[0], errFd = errPipe[0];
    time_t deadline = time(nullptr) + killAfterSeconds;
    while (outFd >= 0 || errFd >= 0) {
        pollfd fds[3];
        int n = 0;
        if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
        if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
        if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
        int rc = poll(fds, n, 1000);
        if (time(nullptr) > deadline) { kill(pid, SIGKILL); break; }
        if (rc <= 0) continue;
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == inFd) {
                ssize_t w = write(inFd, input.data() + written, input.size() - written);
                if (w > 0) written += size_t(w);
                if (w < 0 || written == input.size()) { close(inFd); inFd = -1; }
                continue;
            }
            char buf[65536];
            ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got <= 0) {
                close(fds[i].fd);
                if (fds[i].fd == outFd) outFd = -1; else errFd = -1;
            } else {
                (fds[i].fd == outFd ? r.out : r.err).append(buf, size_t(got));
            }
        }
    }
    if (inFd >= 0) close(inFd);
    if (outFd >= 0) close(outFd);
    if (errFd >= 0) close(errFd);
    int status = 0;
    waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}
#endif  // !_WIN32

// A fresh directory under the system's temporary directory ($TMPDIR, else /tmp; %TEMP% on
// Windows), removed with the object, its path with links resolved. When none can be made
// the test fails at once: it must never go on to write into the current or the root
// directory.
class TempDir {
public:
    TempDir() {
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
        if (ec) {
            const char* env = std::getenv("TMPDIR");
            ADD_FAILURE() << "cannot make a temporary directory under " << (env ? env : "")
                          << ": " << ec.message();
            throw std::runtime_error("no temporary directory");
        }
        std::random_device rd;
        std::mt19937_64 gen((uint64_t(rd()) << 32) ^ rd() ^
                            uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
        for (int attempt = 0; attempt < 100; ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, "dx462-%012llx",
                          static_cast<unsigned long long>(gen() & 0xFFFFFFFFFFFFull));
            fs::path p = base / name;
            if (fs::create_directory(p, ec) && !ec) {
                fs::path real = fs::canonical(p, ec);
                path_ = (ec ? p : real).generic_string();
                return;
            }
        }
        ADD_FAILURE() << "cannot make a temporary directory under " << base.string() << ": "
                      << ec.message();
        throw std::runtime_error("no temporary directory");
    }
    ~TempDir() {
        if (!path_.empty()) {
            std::error_code ec;
            fs::remove_all(fs::path(path_), ec);
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream f(fs::u8path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(fs::u8path(path), std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

inline bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::u8path(path), ec);
}

// The file clock's time of a time_t. The two clocks' epochs differ by whole seconds, which
// are measured here and rounded, so the result is exact to the second.
inline fs::file_time_type ToFileTime(std::time_t t) {
    using namespace std::chrono;
    auto fileNow = fs::file_time_type::clock::now();
    auto sysNow = system_clock::now();
    auto offset = duration_cast<milliseconds>(fileNow.time_since_epoch()) -
                  duration_cast<milliseconds>(sysNow.time_since_epoch());
    auto offsetSeconds = seconds((offset.count() + (offset.count() >= 0 ? 500 : -500)) / 1000);
    return fs::file_time_type(duration_cast<fs::file_time_type::duration>(
        seconds(t) + offsetSeconds));
}

// Sets the modification time of path to t.
inline void SetMtime(const std::string& path, std::time_t t) {
    std::error_code ec;
    fs::last_write_time(fs::u8path(path), ToFileTime(t), ec);
    ASSERT_FALSE(ec) << path << ": " << ec.message();
}

// Sets the modification time of path to the given local time.
inline void SetMtime(const std::string& path, int year, int mon, int day, int hour, int min,
                     int sec) {
    std::tm t{};
    t.tm_year = year - 1900, t.tm_mon = mon - 1, t.tm_mday = day;
    t.tm_hour = hour, t.tm_min = min, t.tm_sec = sec;
    t.tm_isdst = -1;
    SetMtime(path, std::mktime(&t));
}

// Sets the time zone of this process (for the local times the programs print).
inline void SetTimeZone(const char* tz) {
#ifdef _WIN32
    _putenv_s("TZ", tz);
    _tzset();
#else
    setenv("TZ", tz, 1);
    tzset();
#endif
}

// Makes a file read-only (no write permission for anyone; the read-only attribute on
// Windows).
inline void MakeReadOnly(const std::string& path) {
    std::error_code ec;
    fs::permissions(fs::u8path(path),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, ec);
    ASSERT_FALSE(ec) << path << ": " << ec.message();
}

// Whether a file made read-only here cannot be written any more: not so for the superuser
// (nor under Wine run by it), where tests of read-only files skip themselves.
inline bool ReadOnlyIsEnforced(const std::string& dir) {
    std::string probe = dir + "/readonly.probe";
    WriteFile(probe, "x");
    MakeReadOnly(probe);
    bool refused = !std::ofstream(fs::u8path(probe), std::ios::app).is_open();
    std::error_code ec;
    fs::permissions(fs::u8path(probe), fs::perms::owner_write, fs::perm_options::add, ec);
    fs::remove(fs::u8path(probe), ec);
    return refused;
}

// Makes a directory (and its parents); fails the test when it cannot.
inline void MakeDir(const std::string& path) {
    std::error_code ec;
    fs::create_directories(fs::u8path(path), ec);
    ASSERT_FALSE(ec) << path << ": " << ec.message();
}

}  // namespace e2e
