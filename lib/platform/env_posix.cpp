// POSIX implementation of the Env: stdio streams for open files, rename(2), unlink(2),
// truncate(2), mkstemp-like creation of temporary files, and the signal handlers that
// remove pending temporary files before the program ends.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/env.h"
#include "platform/pending_files.h"
#include "platform/posix_paths.h"

namespace platform {

namespace {

Status Errno() { return Status::Error(std::strerror(errno)); }
Status Errno(int e) { return Status::Error(std::strerror(e)); }

class PosixFile : public File {
public:
    explicit PosixFile(std::FILE* f) : f_(f) {}
    int Descriptor() const { return f_ ? fileno(f_) : -1; }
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

// A file opened for reading: a descriptor and a buffer of our own. A seek that lands in the
// bytes buffered moves within them, so a reader that goes back and forth over a small
// file's headers reads the file once; no position is set back when it closes.
class PosixReadFile : public File {
public:
    explicit PosixReadFile(int fd) : fd_(fd) {}
    ~PosixReadFile() override {
        if (fd_ >= 0) ::close(fd_);
    }

    Status Read(void* buf, size_t n, size_t* got) override {
        uint8_t* out = static_cast<uint8_t*>(buf);
        size_t k = 0;
        while (k < n) {
            if (cur_ < len_) {
                size_t part = std::min(n - k, len_ - cur_);
                std::memcpy(out + k, buf_.get() + cur_, part);
                cur_ += part;
                k += part;
                continue;
            }
            if (eof_ || error_) break;
            if (n - k >= size_) {  // a large read goes straight to the caller's memory
                ssize_t r = Raw(out + k, n - k);
                if (r <= 0) break;
                k += size_t(r);
                continue;
            }
            if (!Fill()) break;
        }
        if (got) *got = k;
        if (k < n && error_) return Errno(EIO);
        return Status::Ok();
    }
    int GetChar() override {
        if (cur_ < len_) return buf_[cur_++];
        if (eof_ || error_) return -1;
        if (size_ == 0) {
            unsigned char c;
            return Raw(&c, 1) == 1 ? c : -1;
        }
        if (!Fill()) return -1;
        return buf_[cur_++];
    }
    bool ReadFailed() const override { return error_; }
    Status Write(const void*, size_t n) override {
        if (n == 0) return Status::Ok();
        return Errno(EBADF);
    }
    Status Flush() override { return Status::Ok(); }
    Status Close() override {
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) return Errno();
        return Status::Ok();
    }
    Status Seek(uint64_t offset) override {
        if (offset > uint64_t(LLONG_MAX)) return Errno(EINVAL);
        eof_ = error_ = false;
        if (offset >= bufStart_ && offset <= bufStart_ + len_) {
            cur_ = size_t(offset - bufStart_);
            return Status::Ok();
        }
        if (::lseek(fd_, off_t(offset), SEEK_SET) < 0) return Errno();
        filePos_ = offset;
        bufStart_ = offset;
        cur_ = len_ = 0;
        return Status::Ok();
    }
    bool ModTime(std::time_t* t) override {
        struct stat st;
        if (::fstat(fd_, &st) != 0) return false;
        *t = st.st_mtime;
        return true;
    }
    void SetBuffer(size_t bytes) override {
        // What is buffered already stays readable; the new size holds from the next fill.
        if (cur_ < len_) {
            std::unique_ptr<uint8_t[]> keep(new uint8_t[std::max(bytes, len_ - cur_)]);
            std::memcpy(keep.get(), buf_.get() + cur_, len_ - cur_);
            bufStart_ += cur_;
            len_ -= cur_;
            cur_ = 0;
            buf_ = std::move(keep);
            capacity_ = std::max(bytes, len_);
        } else {
            bufStart_ = filePos_;
            cur_ = len_ = 0;
            buf_.reset();
            capacity_ = 0;
        }
        size_ = bytes;
    }

private:
    // One read(2) at the file's position, retried when a signal interrupts it.
    ssize_t Raw(void* p, size_t n) {
        ssize_t r;
        do r = ::read(fd_, p, n);
        while (r < 0 && errno == EINTR);
        if (r < 0) error_ = true;
        if (r == 0) eof_ = true;
        if (r > 0) filePos_ += uint64_t(r);
        // Called with every buffered byte taken: the buffer starts again at the position.
        bufStart_ = filePos_;
        cur_ = len_ = 0;
        return r;
    }
    // Refills the empty buffer from the file's position; false at the end or on an error.
    bool Fill() {
        if (capacity_ < size_) {
            buf_.reset(new uint8_t[size_]);
            capacity_ = size_;
        }
        uint64_t start = filePos_;
        ssize_t r = Raw(buf_.get(), size_);
        if (r <= 0) return false;
        bufStart_ = start;
        cur_ = 0;
        len_ = size_t(r);
        return true;
    }

    int fd_;
    std::unique_ptr<uint8_t[]> buf_;
    size_t size_ = 4096;  // bytes one fill reads; 0 for no buffer
    size_t capacity_ = 0;
    uint64_t bufStart_ = 0;  // file offset of buf_[0]
    uint64_t filePos_ = 0;   // the descriptor's position
    size_t cur_ = 0, len_ = 0;
    bool eof_ = false, error_ = false;
};

// ---- pending files for the signal handlers --------------------------------------------

PendingFiles<char> pending;
std::atomic<bool> handlersInstalled{false};

extern "C" void OnEndingSignal(int sig) {
    pending.ForEach([](const char* path, int64_t keepLength) {
        if (keepLength < 0)
            ::unlink(path);
        else if (::truncate(path, off_t(keepLength)) != 0) {
        }
    });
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

// A fresh name for a temporary file: ".dx462-" and 12 random hexadecimal digits.
std::string TempName() {
    static std::mt19937_64 rng{std::random_device{}() ^ uint64_t(::getpid())};
    char name[32];
    std::snprintf(name, sizeof name, ".dx462-%012llx.tmp",
                  (unsigned long long)(rng() & 0xFFFFFFFFFFFFull));
    return name;
}

class PosixEnv : public Env {
public:
    Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
        const char* how = mode == OpenMode::Read     ? "rb"
                          : mode == OpenMode::Write  ? "wb"
                          : mode == OpenMode::Append ? "ab"
                                                     : "r+b";
        const std::string native = platform::NativePath(path);
        if (mode == OpenMode::Read) {
            int fd;
            do fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
            while (fd < 0 && errno == EINTR);
            if (fd < 0) return Errno();
            file->reset(new PosixReadFile(fd));
            return Status::Ok();
        }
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
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string candidate = base + TempName();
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

    Status CreateUnnamed(const std::string& dir, std::unique_ptr<File>* file) override {
        file->reset();
#ifdef O_TMPFILE
        // The file is named later through its entry under /proc, the one way open to a
        // process without special privileges; without /proc there is no unnamed file.
        static const bool procFds = ::access("/proc/self/fd", X_OK) == 0;
        if (!procFds) return Status::Ok();
        std::string base = dir.empty() ? std::string(".") : platform::NativePath(dir);
        int fd;
        do fd = ::open(base.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            // A file system or kernel without unnamed files says so in one of these ways.
            if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return Status::Ok();
            return Errno();
        }
        std::FILE* f = ::fdopen(fd, "wb");
        if (!f) {
            Status s = Errno();
            ::close(fd);
            return s;
        }
        file->reset(new PosixFile(f));
#else
        (void)dir;
#endif
        return Status::Ok();
    }

    Status Publish(File* file, const std::string& to) override {
        auto* f = dynamic_cast<PosixFile*>(file);
        if (!f || f->Descriptor() < 0) return Errno(EBADF);
        char self[48];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", f->Descriptor());
        const std::string native = platform::NativePath(to);
        if (::linkat(AT_FDCWD, self, AT_FDCWD, native.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            platform::NoteCreated(native);
            return Status::Ok();
        }
        if (errno != EEXIST) return Errno();
        // The name was taken meanwhile: named beside it first, then renamed over it.
        size_t slash = native.rfind('/');
        const std::string dir =
            slash == std::string::npos ? std::string() : native.substr(0, slash + 1);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string candidate = dir + TempName();
            if (::linkat(AT_FDCWD, self, AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                if (errno == EEXIST) continue;
                return Errno();
            }
            if (::rename(candidate.c_str(), native.c_str()) != 0) {
                Status s = Errno();
                ::unlink(candidate.c_str());
                return s;
            }
            platform::NoteCreated(native);
            return Status::Ok();
        }
        return Errno(EEXIST);
    }

    Status Rename(const std::string& from, const std::string& to) override {
        const std::string nativeFrom = platform::NativePath(from);
        const std::string nativeTo = platform::NativePath(to);
        if (::rename(nativeFrom.c_str(), nativeTo.c_str()) != 0) return Errno();
        platform::NoteRenamed(nativeFrom, nativeTo);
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
        struct stat st, now;
        bool found = false, toFound = false;
        platform::Resolve(from, &st, &found);
        if (!found) return Errno(ENOENT);
        const std::string nativeTo = platform::Resolve(to, &now, &toFound);
        // Nothing to change where the file has those permissions already.
        if (toFound && (now.st_mode & 07777) == (st.st_mode & 07777)) return Status::Ok();
        if (::chmod(nativeTo.c_str(), st.st_mode & 07777) != 0) return Errno();
        return Status::Ok();
    }

    std::string LinkTarget(const std::string& path) override {
        struct stat st;
        bool found = false;
        std::string native = platform::ResolveEntry(path, &st, &found);
        if (!found || !S_ISLNK(st.st_mode)) return std::string();
        char* real = ::realpath(native.c_str(), nullptr);
        if (!real) return std::string();
        std::string target = real;
        std::free(real);
        return target;
    }

    void AddPending(const std::string& path, int64_t keepLength) override {
        InstallHandlers();
        pending.Add(path, keepLength);
    }
    void DropPending(const std::string& path) override { pending.Drop(path); }
};

Env* current = nullptr;

}  // namespace

Env* GetEnv() {
    static PosixEnv system;
    return current ? current : &system;
}

void SetEnv(Env* env) { current = env; }

}  // namespace platform
