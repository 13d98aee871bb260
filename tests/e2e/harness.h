// Runs a built program in a directory with given standard input and collects its
// standard output, standard error and exit code, for the end-to-end tests. Also a fresh
// temporary directory per test and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace e2e {

struct RunResult {
    std::string out;
    std::string err;
    int code = -1;  // exit code; 128 + signal when killed
};

inline std::string ProgramPath(const std::string& program) {
    return std::string(DX_BIN_DIR) + "/" + program;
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
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(exe.c_str()));
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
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

// A fresh directory under the system's temporary directory ($TMPDIR, else /tmp), removed
// with the object. When none can be made the test fails at once: it must never go on to
// write into the current or the root directory.
class TempDir {
public:
    TempDir() {
        const char* env = std::getenv("TMPDIR");
        std::string base = env && *env ? env : "/tmp";
        std::string tmpl = base + "/dx462-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        char* made = mkdtemp(buf.data());
        char* real = made ? realpath(made, nullptr) : nullptr;
        if (!real) {
            std::string why = std::strerror(errno);
            if (made) rmdir(made);
            ADD_FAILURE() << "cannot make a temporary directory under " << base << ": " << why;
            throw std::runtime_error("no temporary directory");
        }
        path_ = real;
        std::free(real);
    }
    ~TempDir() {
        if (!path_.empty()) {
            std::string cmd = "rm -rf '" + path_ + "'";
            if (std::system(cmd.c_str()) != 0) {}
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
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

inline bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Sets the modification (and access) time of path to the given local time.
inline void SetMtime(const std::string& path, int year, int mon, int day, int hour, int min,
                     int sec) {
    std::tm t{};
    t.tm_year = year - 1900, t.tm_mon = mon - 1, t.tm_mday = day;
    t.tm_hour = hour, t.tm_min = min, t.tm_sec = sec;
    t.tm_isdst = -1;
    utimbuf times{std::mktime(&t), std::mktime(&t)};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

}  // namespace e2e
