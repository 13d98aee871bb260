// Windows implementation of the Env: C runtime streams opened by wide-character name for
// open files, MoveFileExW for the replace in one step, DeleteFileW, SetEndOfFile, exclusive
// creation of temporary files, and a console control handler that removes pending
// temporary files when Ctrl+C, Ctrl+Break or closing the console ends the program.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>

#include "platform/env.h"
#include "platform/pending_files.h"

namespace platform {

namespace {

std::wstring Widen(const std::string& s) {
    if (s.empty()) return std::wstring();
    int n = ::MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), &w[0], n);
    return w;
}

std::wstring NativeWide(const std::string& path) { return Widen(platform::NativePath(path)); }

Status Errno() { return Status::Error(std::strerror(errno)); }
Status Errno(int e) { return Status::Error(std::strerror(e)); }

// Whether the volume that holds an open file has less room left than one stream buffer:
// a write that failed there failed for want of space.
bool VolumeFull(std::FILE* f) {
    HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(f)));
    if (h == INVALID_HANDLE_VALUE) return false;
    wchar_t buf[MAX_PATH * 4];
    DWORD n = ::GetFinalPathNameByHandleW(h, buf, DWORD(sizeof buf / sizeof buf[0]),
                                          FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= sizeof buf / sizeof buf[0]) return false;
    std::wstring dir(buf, n);
    size_t sep = dir.find_last_of(L'\\');
    if (sep == std::wstring::npos) return false;
    dir.resize(sep + 1);
    ULARGE_INTEGER avail;
    return ::GetDiskFreeSpaceExW(dir.c_str(), &avail, nullptr, nullptr) &&
           avail.QuadPart < 65536;
}

// A failed write or flush: a full disk is told as on every other system (the C runtime
// may report it with another number, as EINVAL under Wine), anything else by the
// runtime's reason.
Status WriteErrno(std::FILE* f) {
    DWORD last = ::GetLastError();
    if (last == ERROR_DISK_FULL || last == ERROR_HANDLE_DISK_FULL || errno == ENOSPC ||
        VolumeFull(f))
        return Errno(ENOSPC);
    return errno ? Errno() : Errno(EIO);
}

// The system's text for the last Win32 error, without its line end.
Status LastError() {
    DWORD code = ::GetLastError();
    char text[256] = {};
    DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), text,
                               sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.'))
        text[--n] = '\0';
    if (n == 0) std::snprintf(text, sizeof text, "Windows error %lu", (unsigned long)code);
    return Status::Error(text);
}

std::time_t ToTime(const FILETIME& ft) {
    ULARGE_INTEGER u;
    u.LowPart = ft.dwLowDateTime;
    u.HighPart = ft.dwHighDateTime;
    const uint64_t kEpochDiff = 116444736000000000ull;  // 1601 to 1970 in 100 ns steps
    if (u.QuadPart < kEpochDiff) return 0;
    return std::time_t((u.QuadPart - kEpochDiff) / 10000000ull);
}

class WinFile : public File {
public:
    WinFile(std::FILE* f, bool readOnly) : f_(f), readOnly_(readOnly) {}
    ~WinFile() override {
        if (f_) std::fclose(f_);
    }

    Status Read(void* buf, size_t n, size_t* got) override {
        size_t k = n ? std::fread(buf, 1, n, f_) : 0;
        if (got) *got = k;
        if (k < n && std::ferror(f_)) return Errno(EIO);
        return Status::Ok();
    }
    int GetChar() override { return _getc_nolock(f_); }
    bool ReadFailed() const override { return std::ferror(f_) != 0; }
    Status Write(const void* buf, size_t n) override {
        if (n == 0) return Status::Ok();
        // Refused before the runtime marks the stream failed, which would fail its close.
        if (readOnly_) return Errno(EBADF);
        errno = 0;
        ::SetLastError(0);
        if (std::fwrite(buf, 1, n, f_) != n) return WriteErrno(f_);
        return Status::Ok();
    }
    Status Flush() override {
        // The C runtime may report a failed write only here: a full disk shows at the flush.
        errno = 0;
        ::SetLastError(0);
        if (std::fflush(f_) != 0) return WriteErrno(f_);
        return Status::Ok();
    }
    Status Close() override {
        Status s;
        errno = 0;
        ::SetLastError(0);
        if (std::fflush(f_) != 0) s = WriteErrno(f_);
        if (std::ferror(f_)) s.Update(WriteErrno(f_));
        const bool full = !s.ok() || VolumeFull(f_);
        if (std::fclose(f_) != 0) s.Update(full ? Errno(ENOSPC) : Errno());
        f_ = nullptr;
        return s;
    }
    Status Seek(uint64_t offset) override {
        if (offset > uint64_t(LLONG_MAX)) return Errno(EINVAL);
        if (::_fseeki64(f_, static_cast<long long>(offset), SEEK_SET) != 0) return Errno();
        std::clearerr(f_);
        return Status::Ok();
    }
    bool ModTime(std::time_t* t) override {
        HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(f_)));
        FILETIME written;
        if (h == INVALID_HANDLE_VALUE || !::GetFileTime(h, nullptr, nullptr, &written))
            return false;
        *t = ToTime(written);
        return true;
    }
    void SetBuffer(size_t bytes) override {
        // The runtime drops what its buffer holds when the buffer changes in use: the stream
        // is first set to its own position (writes flushed, read-ahead let go), and the old
        // buffer freed only once the new one is in place.
        const long long at = ::_ftelli64(f_);
        if (at >= 0) ::_fseeki64(f_, at, SEEK_SET);
        // The runtime takes no buffer of fewer than two bytes: those are unbuffered. Where
        // it refuses the new buffer, the stream keeps the old one.
        if (bytes < 2) {
            if (std::setvbuf(f_, nullptr, _IONBF, 0) == 0) buf_.reset();
            return;
        }
        std::unique_ptr<char[]> fresh(new char[bytes]);
        if (std::setvbuf(f_, fresh.get(), _IOFBF, bytes) == 0) buf_ = std::move(fresh);
    }

private:
    std::FILE* f_;
    bool readOnly_;
    std::unique_ptr<char[]> buf_;  // outlives the stream: freed after fclose
};

// ---- pending files for the console control handler ----------------------------------

PendingFiles<wchar_t> pending;
std::atomic<bool> handlerInstalled{false};

void CutBack(const wchar_t* path, int64_t length) {
    HANDLE h = ::CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER at;
    at.QuadPart = length;
    if (::SetFilePointerEx(h, at, nullptr, FILE_BEGIN)) ::SetEndOfFile(h);
    ::CloseHandle(h);
}

BOOL WINAPI OnConsoleEnd(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    // The streams of the pending files are closed first: Windows removes no open file.
    ::_fcloseall();
    pending.ForEach([](const wchar_t* path, int64_t keepLength) {
        if (keepLength < 0)
            ::DeleteFileW(path);
        else
            CutBack(path, keepLength);
    });
    return FALSE;  // the default handler then ends the program
}

class WinEnv : public Env {
public:
    Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
        const wchar_t* how = mode == OpenMode::Read     ? L"rb"
                             : mode == OpenMode::Write  ? L"wb"
                             : mode == OpenMode::Append ? L"ab"
                                                        : L"r+b";
        std::FILE* f = ::_wfopen(NativeWide(path).c_str(), how);
        if (!f) return Errno();
        file->reset(new WinFile(f, mode == OpenMode::Read));
        return Status::Ok();
    }

    Status CreateTemp(const std::string& dir, std::string* path,
                      std::unique_ptr<File>* file) override {
        std::string base = dir.empty() ? std::string() : platform::NativePath(dir);
        if (!base.empty() && base.back() != '\\' && base.back() != ':') base += '\\';
        static std::mt19937_64 rng{std::random_device{}() ^ uint64_t(::GetCurrentProcessId())};
        for (int attempt = 0; attempt < 100; ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, ".dx462-%012llx.tmp",
                          (unsigned long long)(rng() & 0xFFFFFFFFFFFFull));
            std::string candidate = base + name;
            int fd = ::_wopen(Widen(candidate).c_str(),
                              _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                              _S_IREAD | _S_IWRITE);
            if (fd < 0) {
                if (errno == EEXIST) continue;
                return Errno();
            }
            std::FILE* f = ::_fdopen(fd, "wb");
            if (!f) {
                Status s = Errno();
                ::_close(fd);
                ::DeleteFileW(Widen(candidate).c_str());
                return s;
            }
            *path = candidate;
            file->reset(new WinFile(f, false));
            return Status::Ok();
        }
        return Errno(EEXIST);
    }

    Status Rename(const std::string& from, const std::string& to) override {
        // One step that replaces an existing target, as rename(2) does. Windows refuses the
        // replace for a moment while another process holds the target (a second run
        // replacing the same output, a virus scanner, an indexer): asked again for up to
        // about a second before the refusal is the answer.
        const std::wstring wideFrom = NativeWide(from), wideTo = NativeWide(to);
        for (int attempt = 0;; ++attempt) {
            if (::MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                return Status::Ok();
            const DWORD error = ::GetLastError();
            const bool held = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
                              error == ERROR_LOCK_VIOLATION;
            if (!held || attempt == 40) return LastError();
            ::Sleep(25);
        }
    }
    Status Remove(const std::string& path) override {
        if (!::DeleteFileW(NativeWide(path).c_str())) return LastError();
        return Status::Ok();
    }
    Status Truncate(const std::string& path, uint64_t length) override {
        if (length > uint64_t(LLONG_MAX)) return Errno(EINVAL);
        HANDLE h = ::CreateFileW(NativeWide(path).c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return LastError();
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(length);
        Status s;
        if (!::SetFilePointerEx(h, at, nullptr, FILE_BEGIN) || !::SetEndOfFile(h))
            s = LastError();
        ::CloseHandle(h);
        return s;
    }
    Status CopyPermissions(const std::string& from, const std::string& to) override {
        // Windows keeps one permission a file can copy: the read-only attribute.
        DWORD a = ::GetFileAttributesW(NativeWide(from).c_str());
        if (a == INVALID_FILE_ATTRIBUTES) return LastError();
        std::wstring target = NativeWide(to);
        DWORD b = ::GetFileAttributesW(target.c_str());
        if (b == INVALID_FILE_ATTRIBUTES) return LastError();
        DWORD want = (b & ~DWORD(FILE_ATTRIBUTE_READONLY)) | (a & FILE_ATTRIBUTE_READONLY);
        if (want != b && !::SetFileAttributesW(target.c_str(), want)) return LastError();
        return Status::Ok();
    }

    std::string LinkTarget(const std::string& path) override {
        std::wstring native = NativeWide(path);
        DWORD a = ::GetFileAttributesW(native.c_str());
        if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_REPARSE_POINT)) return {};
        HANDLE h = ::CreateFileW(native.c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return {};
        wchar_t buf[MAX_PATH * 4];
        DWORD n = ::GetFinalPathNameByHandleW(h, buf, DWORD(sizeof buf / sizeof buf[0]),
                                              FILE_NAME_NORMALIZED);
        ::CloseHandle(h);
        if (n == 0 || n >= sizeof buf / sizeof buf[0]) return {};
        std::wstring w(buf, n);
        if (w.compare(0, 4, L"\\\\?\\") == 0) w.erase(0, 4);
        int len = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0,
                                        nullptr, nullptr);
        std::string out(size_t(len > 0 ? len : 0), '\0');
        if (len > 0)
            ::WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), &out[0], len, nullptr,
                                  nullptr);
        return out;
    }

    void AddPending(const std::string& path, int64_t keepLength) override {
        if (!handlerInstalled.exchange(true)) ::SetConsoleCtrlHandler(OnConsoleEnd, TRUE);
        pending.Add(NativeWide(path), keepLength);
    }
    void DropPending(const std::string& path) override { pending.Drop(NativeWide(path)); }
};

Env* current = nullptr;

}  // namespace

Env* GetEnv() {
    static WinEnv system;
    return current ? current : &system;
}

void SetEnv(Env* env) { current = env; }

}  // namespace platform
