// Floppies for the multi-disk tests: a 1.44 MB tmpfs mounted on a directory, whose "disk"
// is changed by saving its files, unmounting it and mounting another one there. Also a
// driver for a program's console dialogue, answering its questions as they appear.
// Mounting needs root; where it is not permitted, tests call FLOPPY_OR_SKIP and report
// themselves skipped.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace e2e {

// The files of one disk: name -> bytes.
using Disk = std::map<std::string, std::string>;

class Floppy {
public:
    // Mounts a fresh 1.44 MB medium on dir (created if missing).
    explicit Floppy(const std::string& dir) : dir_(dir) {
        ::mkdir(dir_.c_str(), 0755);
        mounted_ = MountFresh();
    }
    ~Floppy() {
        if (mounted_) ::umount(dir_.c_str());
    }
    Floppy(const Floppy&) = delete;
    Floppy& operator=(const Floppy&) = delete;

    bool ok() const { return mounted_; }
    const std::string& dir() const { return dir_; }

    // The files now on the medium.
    Disk Files() const {
        Disk disk;
        if (DIR* d = ::opendir(dir_.c_str())) {
            while (dirent* e = ::readdir(d)) {
                std::string name = e->d_name;
                if (name == "." || name == "..") continue;
                disk[name] = ReadFile(dir_ + "/" + name);
            }
            ::closedir(d);
        }
        return disk;
    }

    // Takes the disk out: returns its files and leaves a fresh, empty medium mounted.
    Disk Eject() {
        Disk old = Files();
        Insert(Disk());
        return old;
    }

    // Puts in a disk holding these files (a fresh medium). readOnly mounts it read-only,
    // as a write-protected floppy.
    bool Insert(const Disk& disk, bool readOnly = false) {
        if (mounted_) ::umount(dir_.c_str());
        mounted_ = MountFresh();
        if (!mounted_) return false;
        for (const auto& f : disk) WriteFile(dir_ + "/" + f.first, f.second);
        if (readOnly)
            mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs",
                               MS_REMOUNT | MS_RDONLY, "size=1440k") == 0;
        return mounted_;
    }

private:
    bool MountFresh() {
        return ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=1440k") == 0;
    }

    std::string dir_;
    bool mounted_ = false;
};

#define FLOPPY_OR_SKIP(floppy)                                                 \
    do {                                                                       \
        if (!(floppy).ok()) GTEST_SKIP() << "mounting a tmpfs is not permitted"; \
    } while (0)

// A running program whose standard output is watched and whose questions are answered
// one at a time through its standard input.
class Dialogue {
public:
    Dialogue(const std::string& program, const std::vector<std::string>& args,
             const std::string& cwd) {
        std::string exe = program.find('/') == std::string::npos ? ProgramPath(program) : program;
        int inPipe[2], outPipe[2];
        if (pipe(inPipe) || pipe(outPipe)) return;
        pid_ = fork();
        if (pid_ == 0) {
            // As from a terminal, whatever the test runner ignores.
            for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
            dup2(inPipe[0], 0);
            dup2(outPipe[1], 1);
            dup2(outPipe[1], 2);
            close(inPipe[1]);
            close(outPipe[0]);
            if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(exe.c_str()));
            for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        close(inPipe[0]);
        close(outPipe[1]);
        in_ = inPipe[1];
        out_ = outPipe[0];
        signal(SIGPIPE, SIG_IGN);
    }
    ~Dialogue() {
        if (pid_ > 0 && code_ < 0) {
            kill(pid_, SIGKILL);
            Finish();
        }
    }
    Dialogue(const Dialogue&) = delete;
    Dialogue& operator=(const Dialogue&) = delete;

    // Reads output until it ends with suffix (true) or the program closes it (false).
    bool WaitFor(const std::string& suffix, int seconds = 30) {
        time_t deadline = time(nullptr) + seconds;
        for (;;) {
            if (text_.size() >= seen_ + suffix.size() &&
                text_.compare(text_.size() - suffix.size(), suffix.size(), suffix) == 0) {
                seen_ = text_.size();
                return true;
            }
            if (out_ < 0 || time(nullptr) > deadline) return false;
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 500) <= 0) continue;
            char buf[4096];
            ssize_t n = read(out_, buf, sizeof buf);
            if (n <= 0) {
                close(out_);
                out_ = -1;
            } else {
                text_.append(buf, size_t(n));
            }
        }
    }

    void Send(const std::string& line) {
        if (in_ >= 0 && write(in_, line.data(), line.size()) < 0) {}
    }

    // Closes the input, collects the rest of the output and the exit code.
    int Finish(int seconds = 60) {
        if (in_ >= 0) {
            close(in_);
            in_ = -1;
        }
        WaitFor("\x01never\x02", seconds);
        if (out_ >= 0) {
            kill(pid_, SIGKILL);
            close(out_);
            out_ = -1;
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return code_;
    }

    const std::string& output() const { return text_; }

    // Sends sig to the program, as a user's Ctrl-C or a closing terminal would.
    void Signal(int sig) {
        if (pid_ > 0) kill(pid_, sig);
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int code_ = -1;
    size_t seen_ = 0;  // output up to here has been answered
    std::string text_;
};

}  // namespace e2e
