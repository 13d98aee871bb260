// POSIX implementation of the operating-system services: paths with either separator and
// case-insensitive lookup of existing names, the wildcard search, free space, file tests.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "platform/platform.h"

namespace platform {

namespace {

// The path with '/' for '\' and without a leading drive prefix "X:", which names no drive.
std::string Normalise(const std::string& path) {
    std::string s = path;
    std::replace(s.begin(), s.end(), '\\', '/');
    if (s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0])))
        s.erase(0, 2);
    return s;
}

bool Exists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// The entry of dir spelled as name apart from case; the first in sorted order when several
// spellings exist. Empty when there is none.
std::string FindCaseless(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return std::string();
    std::string best;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0 && (best.empty() || best > e->d_name))
            best = e->d_name;
    }
    ::closedir(d);
    return best;
}

char Upper(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

// DOS's * and ? over one name, case-insensitively.
bool GlobMatch(const char* p, const char* s) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*s) {
        if (*p == '?' || (*p && *p != '*' && Upper(*p) == Upper(*s))) {
            ++p, ++s;
        } else if (*p == '*') {
            star = p++;
            resume = s;
        } else if (star) {
            p = star + 1;
            s = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == '\0';
}

bool WildcardMatch(const std::string& pattern, const std::string& name) {
    if (GlobMatch(pattern.c_str(), name.c_str())) return true;
    // As on DOS, "NAME.*" also takes a name without extension and "NAME." only such names.
    if (name.find('.') == std::string::npos && !pattern.empty()) {
        if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0)
            return GlobMatch(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
        if (pattern.back() == '.')
            return GlobMatch(pattern.substr(0, pattern.size() - 1).c_str(), name.c_str());
    }
    return false;
}

}  // namespace

std::string NativePath(const std::string& path) {
    std::string s = Normalise(path);
    if (s.empty()) return s;
    std::string out = s[0] == '/' ? "/" : "";
    bool resolving = true;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '/') {
            ++i;
            continue;
        }
        size_t end = s.find('/', i);
        if (end == std::string::npos) end = s.size();
        std::string comp = s.substr(i, end - i);
        if (resolving && comp != "." && comp != ".." && !Exists(out + comp)) {
            std::string found = FindCaseless(out, comp);
            if (found.empty())
                resolving = false;  // the rest is new: spelled as given
            else
                comp = found;
        }
        out += comp;
        if (end < s.size()) out += '/';
        i = end;
    }
    return out;
}

std::vector<std::string> FindFiles(const std::string& pattern) {
    std::string s = Normalise(pattern);
    size_t slash = s.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
    std::string mask = slash == std::string::npos ? s : s.substr(slash + 1);
    std::string native = dir.empty() ? std::string() : NativePath(dir);
    if (!native.empty() && native.back() != '/') native += '/';
    std::vector<std::string> names;
    DIR* d = ::opendir(native.empty() ? "." : native.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;  // hidden
        if (!WildcardMatch(mask, e->d_name)) continue;
        struct stat st;
        if (::stat((native + e->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        names.push_back(e->d_name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

std::string SelfPath(const char* argv0) {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) return std::string(buf, size_t(n));
    return argv0 ? argv0 : "";
}

FileInfo Stat(const std::string& path) {
    FileInfo info;
    struct stat st;
    if (path.empty() || ::stat(NativePath(path).c_str(), &st) != 0) return info;
    info.exists = true;
    info.regular = S_ISREG(st.st_mode);
    info.size = uint64_t(st.st_size);
    info.mtime = st.st_mtime;
    return info;
}

bool IsWritable(const std::string& path) {
    std::string native = NativePath(path);
    struct stat st;
    if (::stat(native.c_str(), &st) != 0) return false;
    // A file without any write permission is read-only, as the DOS attribute says, even
    // for a user whom the system would let write it.
    if ((st.st_mode & 0222) == 0) return false;
    return ::access(native.c_str(), W_OK) == 0;
}

bool FreeSpace(const std::string& path, uint64_t* bytes) {
    std::string native = NativePath(path);
    std::string dir;
    size_t slash = native.rfind('/');
    if (slash == std::string::npos)
        dir = ".";
    else if (slash == 0)
        dir = "/";
    else
        dir = native.substr(0, slash);
    struct statvfs vs;
    if (::statvfs(dir.c_str(), &vs) != 0) return false;
    if (bytes) *bytes = uint64_t(vs.f_bavail) * uint64_t(vs.f_frsize);
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (::stat(NativePath(a).c_str(), &sa) != 0 || ::stat(NativePath(b).c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool RootEntryExists(const std::string& name) {
    if (name.empty()) return false;
    return !FindCaseless("/", name).empty();
}

bool StdoutIsTerminal() { return ::isatty(1) == 1; }

std::tm LocalTime(std::time_t t) {
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return tm;
}

}  // namespace platform
