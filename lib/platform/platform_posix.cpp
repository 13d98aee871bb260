// POSIX implementation of the operating-system services: paths with either separator and
// case-insensitive lookup of existing names, the wildcard search, free space, file tests.
// A drive prefix "X:" names no drive here and is dropped.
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
#include <unordered_set>

#include "platform/platform.h"
#include "platform/posix_paths.h"

namespace platform {

namespace {

// The path with '/' for '\' and without a leading drive prefix "X:", which names no drive.
std::string Normalise(const std::string& path) {
    std::string s = path;
    std::replace(s.begin(), s.end(), '\\', '/');
    if (DrivePrefixLength(s) && std::isalpha(static_cast<unsigned char>(s[0]))) s.erase(0, 2);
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
    // The spellings the directory read showed as regular files, so that the search needs
    // no status call for them; an entry the program made itself is not among them.
    std::unordered_set<std::string> regular;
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
    while (dirent* e = ::readdir(d)) {
        fresh.byUpper[UpperName(e->d_name)].push_back(e->d_name);
        if (e->d_type == DT_REG) fresh.regular.insert(e->d_name);
    }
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

// Names found missing within the open lookup scopes, by the path as given: its native
// spelling.
int openScopes = 0;
std::unordered_map<std::string, std::string>& Missing() {
    static std::unordered_map<std::string, std::string> missing;
    return missing;
}

// The native spelling of a path found missing: remembered while a scope is open.
std::string RememberMissing(const std::string& path, const std::string& native) {
    if (openScopes > 0) Missing()[path] = native;
    return native;
}

// The directory part (with its '/') and the last component of a native path.
void SplitNative(const std::string& path, std::string* dir, std::string* name) {
    size_t slash = path.rfind('/');
    *dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// After the program's own changes to a kept listing: the spellings added (created) or
// dropped, and the directory's new modification time, taken once, as the listing's.
void NoteChange(const std::string& nativePath, bool created, const std::string* alsoPath = nullptr,
                bool alsoCreated = false) {
    ForgetLookups();  // a name found missing may be there now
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
    auto apply = [&l](const std::string& n, bool add) {
        const std::string key = UpperName(n);
        if (add) {
            std::vector<std::string>& spellings = l.byUpper[key];
            if (std::find(spellings.begin(), spellings.end(), n) == spellings.end())
                spellings.push_back(n);
        } else {
            // A name gone leaves no entry behind: the temporary files of a long batch, each
            // of another name, would otherwise grow the listing by one entry per output.
            auto entry = l.byUpper.find(key);
            if (entry != l.byUpper.end()) {
                std::vector<std::string>& spellings = entry->second;
                auto at = std::find(spellings.begin(), spellings.end(), n);
                if (at != spellings.end()) spellings.erase(at);
                if (spellings.empty()) l.byUpper.erase(entry);
            }
        }
        l.regular.erase(n);  // made or removed by the program: its kind is asked again
    };
    apply(name, created);
    if (alsoPath) {
        std::string alsoDir, alsoName;
        SplitNative(*alsoPath, &alsoDir, &alsoName);
        if (!alsoName.empty()) apply(alsoName, alsoCreated);
    }
    l.mtime = st.st_mtim;
}

}  // namespace

LookupScope::LookupScope() { ++openScopes; }

LookupScope::~LookupScope() {
    if (--openScopes == 0) ForgetLookups();
}

void ForgetLookups() {
    if (!Missing().empty()) Missing().clear();
}

std::string ResolveEntry(const std::string& path, struct stat* st, bool* found) {
    *found = false;
    if (openScopes > 0) {
        auto known = Missing().find(path);
        if (known != Missing().end()) return known->second;
    }
    std::string s = Normalise(path);
    if (s.empty()) return s;
    // The path with its separators collapsed, as the lookup below spells an existing path.
    std::string typed;
    typed.reserve(s.size());
    for (char c : s)
        if (c != '/' || typed.empty() || typed.back() != '/') typed += c;
    bool single = typed.find('/') == std::string::npos;
    struct stat last;
    bool lastKnown = false;  // last holds the lstat of the path built so far
    bool typedMissing = false;
    if (!single) {
        // Every component of a path that exists as given is spelled as given.
        struct stat any;
        if (::lstat(typed.c_str(), st ? st : &any) == 0) {
            *found = true;
            return typed;
        }
        typedMissing = true;
    }
    std::string out = s[0] == '/' ? "/" : "";
    bool resolving = true;
    bool asTyped = true;  // every component so far spelled as given
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '/') {
            ++i;
            continue;
        }
        size_t end = s.find('/', i);
        if (end == std::string::npos) end = s.size();
        std::string comp = s.substr(i, end - i);
        bool isLast = end >= s.size() || s.find_first_not_of('/', end) == std::string::npos;
        lastKnown = false;
        if (resolving && comp != "." && comp != "..") {
            bool exists = false;
            // The whole path as given is known to be missing; no need to ask again.
            if (!(isLast && asTyped && typedMissing)) {
                exists = ::lstat((out + comp).c_str(), &last) == 0;
                lastKnown = exists;
            }
            if (!exists) {
                // The upper-case spelling, when it exists, is the first of all spellings in
                // sorted order, the one the listing would give.
                std::string upper = UpperName(comp);
                std::string found;
                if (upper != comp && ::lstat((out + upper).c_str(), &last) == 0) {
                    found = upper;
                    lastKnown = true;
                } else {
                    found = FindCaseless(out, comp);
                }
                if (found.empty())
                    resolving = false;  // the rest is new: spelled as given
                else {
                    comp = found;
                    asTyped = false;
                }
            }
        }
        out += comp;
        if (end < s.size()) out += '/';
        i = end;
    }
    if (!resolving) return RememberMissing(path, out);  // some component is missing
    if (!st) return out;  // the name alone was asked for
    if (lastKnown && out.back() != '/') {
        *st = last;
        *found = true;
    } else {
        *found = ::lstat(out.c_str(), st) == 0;
    }
    return *found ? out : RememberMissing(path, out);
}

std::string Resolve(const std::string& path, struct stat* st, bool* found) {
    std::string native = ResolveEntry(path, st, found);
    if (*found && S_ISLNK(st->st_mode)) *found = ::stat(native.c_str(), st) == 0;
    return native;
}

std::string NativePath(const std::string& path) {
    bool found = false;
    return ResolveEntry(path, nullptr, &found);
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
            if (!l->regular.count(name)) {
                struct stat st;
                if (::stat((native + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            }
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
    bool found = false;
    if (path.empty()) return info;
    Resolve(path, &st, &found);
    if (!found) return info;
    info.exists = true;
    info.regular = S_ISREG(st.st_mode);
    info.size = uint64_t(st.st_size);
    info.mtime = st.st_mtime;
    return info;
}

bool IsWritable(const std::string& path) {
    struct stat st;
    bool found = false;
    std::string native = Resolve(path, &st, &found);
    if (!found) return false;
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
    bool fa = false, fb = false;
    Resolve(a, &sa, &fa);
    if (!fa) return false;
    Resolve(b, &sb, &fb);
    if (!fb) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool RootEntryExists(const std::string& name) {
    if (name.empty()) return false;
    if (Exists("/" + name)) return true;
    return !FindCaseless("/", name).empty();
}

void NoteCreated(const std::string& nativePath) { NoteChange(nativePath, true); }

void NoteRemoved(const std::string& nativePath) { NoteChange(nativePath, false); }

void NoteRenamed(const std::string& nativeFrom, const std::string& nativeTo) {
    std::string fromDir, toDir, name;
    SplitNative(nativeFrom, &fromDir, &name);
    SplitNative(nativeTo, &toDir, &name);
    if (fromDir == toDir) {
        NoteChange(nativeFrom, false, &nativeTo, true);
    } else {
        NoteChange(nativeFrom, false);
        NoteChange(nativeTo, true);
    }
}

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

void StartProcess(int*, char***) {}

bool SlashTokenIsPath(const std::string& token) {
    if (token.empty() || token[0] != '/') return false;
    size_t end = token.find('/', 1);
    std::string first = token.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    return !first.empty() && RootEntryExists(first);
}

bool IsDeviceName(const std::string& native) {
    bool system = native.compare(0, 5, "/dev/") == 0 || native.compare(0, 6, "/proc/") == 0;
    return system && Stat(native).exists;
}

bool NamesRemovableMedium(const std::string& path) {
    return DrivePrefixLength(path) != 0 || path.find_first_of("/\\") != std::string::npos;
}

}  // namespace platform
