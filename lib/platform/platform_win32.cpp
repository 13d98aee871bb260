// Windows implementation of the operating-system services, through the wide-character
// Win32 API: names are UTF-8 inside the programs and UTF-16 towards the system. As on DOS,
// a drive letter names a drive (and its free space), a leading '/' is always a switch, and
// the file system itself matches names case-insensitively.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/platform.h"

// Arguments reach main as typed: the C runtime does not expand * and ? (the programs run
// their own DOS search over a pattern).
extern "C" {
int _dowildcard = 0;
}

namespace platform {

namespace {

// The path with the system's own separators.
std::string Separators(const std::string& path) {
    std::string s = path;
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

std::wstring Widen(const std::string& s) {
    if (s.empty()) return std::wstring();
    int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), int(s.size()),
                                  nullptr, 0);
    if (n <= 0) {
        // Not UTF-8: taken byte for byte as code page 437, the analyser's own.
        n = ::MultiByteToWideChar(437, 0, s.data(), int(s.size()), nullptr, 0);
        std::wstring w(size_t(n > 0 ? n : 0), L'\0');
        if (n > 0) ::MultiByteToWideChar(437, 0, s.data(), int(s.size()), &w[0], n);
        return w;
    }
    std::wstring w(size_t(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), &w[0], n);
    return w;
}

std::string Narrow(const wchar_t* w, size_t len) {
    if (len == 0) return std::string();
    int n = ::WideCharToMultiByte(CP_UTF8, 0, w, int(len), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, w, int(len), &s[0], n, nullptr, nullptr);
    return s;
}

std::string Narrow(const wchar_t* w) { return Narrow(w, std::wcslen(w)); }

// Seconds since 1970 of a FILETIME (100 ns steps since 1601).
std::time_t ToTime(const FILETIME& ft) {
    ULARGE_INTEGER u;
    u.LowPart = ft.dwLowDateTime;
    u.HighPart = ft.dwHighDateTime;
    const uint64_t kEpochDiff = 116444736000000000ull;
    if (u.QuadPart < kEpochDiff) return 0;
    return std::time_t((u.QuadPart - kEpochDiff) / 10000000ull);
}

bool Attributes(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA* data) {
    if (path.empty()) return false;
    return ::GetFileAttributesExW(Widen(Separators(path)).c_str(), GetFileExInfoStandard,
                                  data) != 0;
}

// The directory part of a path (final separator or drive prefix included); empty for a
// bare name.
std::string DirectoryPart(const std::string& path) {
    size_t sep = path.find_last_of("/\\");
    if (sep != std::string::npos) return path.substr(0, sep + 1);
    return path.substr(0, DrivePrefixLength(path));
}

// The unique identity of an existing file or directory: volume and file index.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION* info) {
    HANDLE h = ::CreateFileW(Widen(Separators(path)).c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = ::GetFileInformationByHandle(h, info) != 0;
    ::CloseHandle(h);
    return ok;
}

}  // namespace

std::string NativePath(const std::string& path) {
    // The system matches names whatever their case and takes either separator: the
    // separators are made its own, and the last component of an existing entry is spelled
    // as the directory holds it ("run1.46d" for RUN1.46D on disk), as the other platforms'
    // lookup gives it.
    std::string s = Separators(path);
    if (s.empty() || s.find_first_of("*?") != std::string::npos) return s;
    const size_t cut = s.find_last_of("\\:");
    const std::string last = s.substr(cut == std::string::npos ? 0 : cut + 1);
    if (last.empty() || last == "." || last == ".." || IsDeviceName(s)) return s;
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW(Widen(s).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return s;
    ::FindClose(h);
    const std::string found = Narrow(fd.cFileName);
    // Only a spelling of the same name: never the short 8.3 alias the search may match.
    if (found.size() != last.size()) return s;
    for (size_t i = 0; i < found.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(found[i])) !=
            std::toupper(static_cast<unsigned char>(last[i])))
            return s;
    return s.substr(0, s.size() - last.size()) + found;
}

std::vector<std::string> FindFiles(const std::string& pattern) {
    std::string dir = DirectoryPart(pattern);
    std::string mask = pattern.substr(dir.size());
    std::vector<std::string> names;
    // Every entry of the directory is listed and matched by the shared DOS rules, so a
    // pattern means what it means on every platform (the system's own matching would also
    // look at generated short names).
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW(Widen(Separators(dir) + "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        const DWORD skip =
            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        if (fd.dwFileAttributes & skip) continue;
        std::string name = Narrow(fd.cFileName);
        if (WildcardMatch(mask, name)) names.push_back(name);
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

std::string SelfPath(const char* argv0) {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = ::GetModuleFileNameW(nullptr, &buf[0], DWORD(buf.size()));
        if (n == 0) break;
        if (n < buf.size()) return Narrow(buf.data(), n);
        if (buf.size() >= 32768) break;
        buf.resize(buf.size() * 2);
    }
    return argv0 ? argv0 : "";
}

FileInfo Stat(const std::string& path) {
    FileInfo info;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!Attributes(path, &data)) return info;
    info.exists = true;
    info.regular = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    info.size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    info.mtime = ToTime(data.ftLastWriteTime);
    return info;
}

bool IsWritable(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!Attributes(path, &data)) return false;
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // The attribute is DOS's test; the access rights of the file system may refuse too.
    HANDLE h = ::CreateFileW(Widen(Separators(path)).c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_SHARING_VIOLATION;
    ::CloseHandle(h);
    return true;
}

bool FreeSpace(const std::string& path, uint64_t* bytes) {
    // The drive of the path, asked through the directory that holds the file (which may be
    // a volume mounted there); "X:" alone is that drive's current directory.
    std::string dir = DirectoryPart(path);
    if (dir.empty() || (dir.size() == 2 && DrivePrefixLength(dir))) dir += '.';
    ULARGE_INTEGER avail;
    BOOL ok = ::GetDiskFreeSpaceExW(Widen(Separators(dir)).c_str(), &avail, nullptr, nullptr);
    if (!ok) return false;
    if (bytes) *bytes = avail.QuadPart;
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION ia, ib;
    if (!FileIdentity(a, &ia) || !FileIdentity(b, &ib)) return false;
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

bool RootEntryExists(const std::string& name) {
    if (name.empty() || name.find_first_of("/\\:*?") != std::string::npos) return false;
    return ::GetFileAttributesW(Widen("\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool StdoutIsTerminal() { return ::_isatty(::_fileno(stdout)) != 0; }

std::tm LocalTime(std::time_t t) {
    std::tm tm{};
    ::localtime_s(&tm, &t);
    return tm;
}

void StartProcess(int* argc, char*** argv) {
    // Console bytes as on every other system: a line the programs end in "\r\n" must not
    // become "\r\r\n", and a typed answer arrives as typed.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    ::_setmode(::_fileno(stdin), _O_BINARY);

    // The arguments again from the wide command line, in UTF-8; kept for the whole run.
    int n = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &n);
    if (!wide || n < 1) return;
    static std::vector<std::string> args;
    static std::vector<char*> ptrs;
    args.clear();
    for (int i = 0; i < n; ++i) args.push_back(Narrow(wide[i]));
    ::LocalFree(wide);
    ptrs.clear();
    for (std::string& a : args) ptrs.push_back(&a[0]);
    ptrs.push_back(nullptr);
    *argc = n;
    *argv = ptrs.data();
}

bool IsDeviceName(const std::string& native) {
    // DOS's reserved names: the last component up to its first '.'.
    size_t sep = native.find_last_of("/\\:");
    std::string base = native.substr(sep == std::string::npos ? 0 : sep + 1);
    base = base.substr(0, base.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (base == "NUL" || base == "CON" || base == "PRN" || base == "AUX") return true;
    bool port = base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0;
    return base.size() == 4 && port && base[3] >= '1' && base[3] <= '9';
}

// The system's own directory search is asked every time: no listing is kept to update.
// Every lookup asks the system: nothing is remembered between them.
LookupScope::LookupScope() {}
LookupScope::~LookupScope() {}
void ForgetLookups() {}

void NoteCreated(const std::string&) {}
void NoteRemoved(const std::string&) {}

bool SlashTokenIsPath(const std::string&) { return false; }

bool NamesRemovableMedium(const std::string& path) { return DrivePrefixLength(path) != 0; }

}  // namespace platform
