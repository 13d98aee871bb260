// POSIX implementation of the operating-system services: paths with either separator and
// case-insensitive lookup of existing names, the wildcard search, free space, file tests.
//
// A name that is not on disk as given, nor in upper case (the form the programs store),
// is looked up in the directory's listing. Each listing is read once and kept for the run,
// keyed by directory, so a batch over N files of a directory reads it a constant number of
// times: the program reports what it creates and removes (NoteCreated, NoteRemoved), and a
// listing whose directory changed behind the program's back (another modification time)
// is read again.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <unordered_map>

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

char Upper(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

std::string UpperName(const std::string& name) {
    std::string u = name;
    for (char& c : u) c = Upper(c);
    return u;
}

// One directory's entries (every kind, "." and ".." included), by their upper-case name:
// the spellings on disk that match it apart from case.
struct Listing {
    dev_t dev = 0;  // the directory the listing was read from: a relative key such as ""
    ino_t ino = 0;  // names another one after a change of the current directory
    struct timespec mtime {};
    std::unordered_map<std::string, std::vector<std::string>> byUpper;
};

std::unordered_map<std::string, Listing>& Listings() {
    static std::unordered_map<std::string, Listing> listings;
    return listings;
}

// Whether the listing still shows the directory of that status: the same directory, not
// modified since.
bool Current(const Listing& l, const struct stat& st) {
    return l.dev == st.st_dev && l.ino == st.st_ino && l.mtime.tv_sec == st.st_mtim.tv_sec &&
           l.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

// The listing of dir ("" the current directory, otherwise ending in '/'), read when it is
// not kept yet or its directory was modified since. Null when the directory cannot be read.
const Listing* ListingOf(const std::string& dir) {
    const char* native = dir.empty() ? "." : dir.c_str();
    auto& listings = Listings();
    struct stat st;
    if (::stat(native, &st) != 0) {
        listings.erase(dir);
        return nullptr;
    }
    auto it = listings.find(dir);
    if (it != listings.end() && Current(it->second, st)) return &it->second;
    DIR* d = ::opendir(native);
    if (!d) {
        listings.erase(dir);
        return nullptr;
    }
    Listing fresh;
    fresh.dev = st.st_dev;
    fresh.ino = st.st_ino;
    fresh.mtime = st.st_mtim;  // taken before the read: a change during it shows next time
    while (dirent* e = ::readdir(d)) fresh.byUpper[UpperName(e->d_name)].push_back(e->d_name);
    ::closedir(d);
    Listing& kept = listings[dir];
    kept = std::move(fresh);
    return &kept;
}

// The entry of dir spelled as name apart from case; the first in sorted order when several
// spellings exist. Empty when there is none.
std::string FindCaseless(const std::string& dir, const std::string& name) {
    const Listing* l = ListingOf(dir);
    if (!l) return std::string();
    auto it = l->byUpper.find(UpperName(name));
    if (it == l->byUpper.end() || it->second.empty()) return std::string();
    return *std::min_element(it->second.begin(), it->second.end());
}

// The directory part (with its '/') and the last component of a native path.
void SplitNative(const std::string& path, std::string* dir, std::string* name) {
    size_t slash = path.rfind('/');
    *dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// After the program's own change to a kept listing: the spelling added or dropped, and the
// directory's new modification time taken as the listing's.
void NoteChange(const std::string& nativePath, bool created) {
    std::string dir, name;
    SplitNative(nativePath, &dir, &name);
    auto& listings = Listings();
    auto it = listings.find(dir);
    if (it == listings.end() || name.empty()) return;
    struct stat st;
    if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0 || st.st_dev != it->second.dev ||
        st.st_ino != it->second.ino) {
        listings.erase(it);
        return;
    }
    Listing& l = it->second;
    const std::string key = UpperName(name);
    if (created) {
        std::vector<std::string>& spellings = l.byUpper[key];
        if (std::find(spellings.begin(), spellings.end(), name) == spellings.end())
            spellings.push_back(name);
    } else {
        // A name gone leaves no entry behind: the temporary files of a long batch, each
        // of another name, would otherwise grow the listing by one entry per output.
        auto entry = l.byUpper.find(key);
        if (entry != l.byUpper.end()) {
            std::vector<std::string>& spellings = entry->second;
            auto at = std::find(spellings.begin(), spellings.end(), name);
            if (at != spellings.end()) spellings.erase(at);
            if (spellings.empty()) l.byUpper.erase(entry);
        }
    }
    l.mtime = st.st_mtim;
}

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
            // The upper-case spelling, when it exists, is the first of all spellings in
            // sorted order, the one the listing would give.
            std::string upper = UpperName(comp);
            std::string found =
                upper != comp && Exists(out + upper) ? upper : FindCaseless(out, comp);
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
    const Listing* l = ListingOf(native);
    if (!l) return names;
    for (const auto& entry : l->byUpper) {
        for (const std::string& name : entry.second) {
            if (name[0] == '.') continue;  // hidden
            if (!WildcardMatch(mask, name)) continue;
            struct stat st;
            if (::stat((native + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            names.push_back(name);
        }
    }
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
    if (Exists("/" + name)) return true;
    return !FindCaseless("/", name).empty();
}

void NoteCreated(const std::string& nativePath) { NoteChange(nativePath, true); }

void NoteRemoved(const std::string& nativePath) { NoteChange(nativePath, false); }

size_t KeptListingSize(const std::string& dir) {
    auto& listings = Listings();
    auto it = listings.find(dir);
    return it == listings.end() ? 0 : it->second.byUpper.size();
}

bool StdoutIsTerminal() { return ::isatty(1) == 1; }

std::tm LocalTime(std::time_t t) {
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return tm;
}

}  // namespace platform
