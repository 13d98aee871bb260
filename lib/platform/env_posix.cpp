// POSIX implementation of the Env: stdio streams for open files, rename(2), unlink(2),
// truncate(2), mkstemp-like creation of temporary files, and the signal handlers that
// remove pending temporary files before the program ends.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/env.h"

namespace platform {

namespace {

Status Errno() { return Status::Error(std::strerror(errno)); }
Status Errno(int e) { return Status::Error(std::strerror(e)); }

class PosixFile : public File {
public:
    explicit PosixFile(std::FILE* f) : f_(f) {}
    ~PosixFile() override {
        if (f_) std::fclose(f_);
    }

    Status Read(void* buf, size_t n, size_t* got) override {
        size_t k = n ? std::fread(buf, 1, n, f_) : 0;
        if (got) *got = k;
        if (k < n && std::ferror(f_)) return Errno(EIO);
        return Status::Ok();
    }
    int GetChar() override { return getc_unlocked(f_); }
    bool ReadFailed() const override { return std::ferror(f_) != 0; }
    Status Write(const void* buf, size_t n) override {
        if (n == 0) return Status::Ok();
        errno = 0;
        if (std::fwrite(buf, 1, n, f_) != n) return errno ? Errno() : Errno(EIO);
        return Status::Ok();
    }
    Status Flush() override {
        if (std::fflush(f_) != 0) return Errno();
        return Status::Ok();
    }
    Status Close() override {
        Status s;
        if (std::fflush(f_) != 0) s = Errno();
        if (std::fclose(f_) != 0) s.Update(Errno());
        f_ = nullptr;
        return s;
    }
    Status Seek(uint64_t offset) override {
        if (offset > uint64_t(LLONG_MAX)) return Errno(EINVAL);
        if (::fseeko(f_, off_t(offset), SEEK_SET) != 0) return Errno();
        std::clearerr(f_);
        return Status::Ok();
    }
    bool ModTime(std::time_t* t) override {
        struct stat st;
        if (::fstat(fileno(f_), &st) != 0) return false;
        *t = st.st_mtime;
        return true;
    }
    void SetBuffer(size_t bytes) override {
        if (bytes == 0) {
            std::setvbuf(f_, nullptr, _IONBF, 0);
            return;
        }
        // A buffer of our own: the C library ignores the size when it allocates the buffer.
        buf_.reset(new char[bytes]);
        std::setvbuf(f_, buf_.get(), _IOFBF, bytes);
    }

private:
    std::FILE* f_;
    std::unique_ptr<char[]> buf_;  // outlives the stream: freed after fclose
};

// ---- pending files for the signal handlers --------------------------------------------
// Fixed storage, so that the handler touches nothing but plain memory and system calls.

constexpr int kPendingSlots = 8;
constexpr size_t kPendingPath = 4096;

struct PendingSlot {
    std::atomic<int> used{0};
    int64_t keepLength = -1;
    char path[kPendingPath] = {};
};
PendingSlot pending[kPendingSlots];
std::atomic<bool> handlersInstalled{false};

extern "C" void OnEndingSignal(int sig) {
    for (PendingSlot& p : pending) {
        if (p.used.load() != 1) continue;
        if (p.keepLength < 0)
            ::unlink(p.path);
        else if (::truncate(p.path, off_t(p.keepLength)) != 0) {
        }
    }
    // The conventional end: the default action of the same signal.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void InstallHandlers() {
    if (handlersInstalled.exchange(true)) return;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnEndingSignal;
    sigemptyset(&sa.sa_mask);
    sigaddset(&sa.sa_mask, SIGINT);
    sigaddset(&sa.sa_mask, SIGTERM);
    sigaddset(&sa.sa_mask, SIGHUP);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old;
        // A signal the caller chose to ignore (nohup) stays ignored.
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &sa, nullptr);
    }
}

class PosixEnv : public Env {
public:
    Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
        const char* how = mode == OpenMode::Read     ? "rb"
                          : mode == OpenMode::Write  ? "wb"
                          : mode == OpenMode::Append ? "ab"
                                                     : "r+b";
        const std::string native = platform::NativePath(path);
        std::FILE* f = std::fopen(native.c_str(), how);
        if (!f) return Errno();
        if (mode == OpenMode::Write || mode == OpenMode::Append) platform::NoteCreated(native);
        file->reset(new PosixFile(f));
        return Status::Ok();
    }

    Status CreateTemp(const std::string& dir, std::string* path,
                      std::unique_ptr<File>* file) override {
        std::string base = dir.empty() ? std::string() : platform::NativePath(dir);
        if (!base.empty() && base.back() != '/') base += '/';
        static std::mt19937_64 rng{std::random_device{}() ^ uint64_t(::getpid())};
        for (int attempt = 0; attempt < 100; ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, ".dx462-%012llx.tmp",
                          (unsigned long long)(rng() & 0xFFFFFFFFFFFFull));
            std::string candidate = base + name;
            // 0666 and the umask: the permissions a plain create gives.
            int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                if (errno == EEXIST) continue;
                return Errno();
            }
            std::FILE* f = ::fdopen(fd, "wb");
            if (!f) {
                Status s = Errno();
                ::close(fd);
                ::unlink(candidate.c_str());
                return s;
            }
            platform::NoteCreated(candidate);
            *path = candidate;
            file->reset(new PosixFile(f));
            return Status::Ok();
        }
        return Errno(EEXIST);
    }

    Status Rename(const std::string& from, const std::string& to) override {
        const std::string nativeFrom = platform::NativePath(from);
        const std::string nativeTo = platform::NativePath(to);
        if (::rename(nativeFrom.c_str(), nativeTo.c_str()) != 0) return Errno();
        platform::NoteRemoved(nativeFrom);
        platform::NoteCreated(nativeTo);
        return Status::Ok();
    }
    Status Remove(const std::string& path) override {
        const std::string native = platform::NativePath(path);
        if (::unlink(native.c_str()) != 0) return Errno();
        platform::NoteRemoved(native);
        return Status::Ok();
    }
    Status Truncate(const std::string& path, uint64_t length) override {
        if (length > uint64_t(LLONG_MAX)) return Errno(EINVAL);
        if (::truncate(platform::NativePath(path).c_str(), off_t(length)) != 0) return Errno();
        return Status::Ok();
    }
    Status CopyPermissions(const std::string& from, const std::string& to) override {
        struct stat st;
        if (::stat(platform::NativePath(from).c_str(), &st) != 0) return Errno();
        if (::chmod(platform::NativePath(to).c_str(), st.st_mode & 07777) != 0) return Errno();
        return Status::Ok();
    }

    std::string LinkTarget(const std::string& path) override {
        std::string native = platform::NativePath(path);
        struct stat st;
        if (::lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::string();
        char* real = ::realpath(native.c_str(), nullptr);
        if (!real) return std::string();
        std::string target = real;
        std::free(real);
        return target;
    }

    void AddPending(const std::string& path, int64_t keepLength) override {
        InstallHandlers();
        if (path.size() >= kPendingPath) return;
        for (PendingSlot& p : pending) {
            if (p.used.load() != 0) continue;
            p.used.store(2);  // being filled: the handler passes it over
            p.keepLength = keepLength;
            std::memcpy(p.path, path.c_str(), path.size() + 1);
            p.used.store(1);
            return;
        }
    }
    void DropPending(const std::string& path) override {
        for (PendingSlot& p : pending) {
            if (p.used.load() == 1 && path == p.path) {
                p.used.store(0);
                return;
            }
        }
    }
};

Env* current = nullptr;

}  // namespace

Env* GetEnv() {
    static PosixEnv system;
    return current ? current : &system;
}

void SetEnv(Env* env) { current = env; }

}  // namespace platform
