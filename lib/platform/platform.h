// The operating-system services the tools need, behind one small interface: directory
// search with DOS wildcards, the program's own path, free space, file tests, sizes and
// times, and the console. platform_posix.cpp and platform_win32.cpp implement it for their
// systems; platform_common.cpp holds the rules both share.
//
// Paths reach this layer as the user typed them, in UTF-8: '\' and '/' both separate
// directories. On Windows a leading "X:" names a drive, as on DOS; on POSIX systems it
// names none and is dropped. Every lookup of an existing file matches names
// case-insensitively, as on DOS.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace platform {

// The path as this system opens it: separators made native and every existing component
// spelled as it is on disk (case-insensitive match). A missing last component keeps the
// spelling given, so a new file is created with the name the user typed; when a file of
// that name exists in another case, that file is reused.
std::string NativePath(const std::string& path);

// Directory search: the names (not paths) of the regular, non-hidden files in the
// pattern's directory whose names match the pattern's last component by DOS's * and ?
// rules, case-insensitively, in sorted order. Taken once, so files written later are not
// listed. Empty when nothing matches or the directory cannot be read.
std::vector<std::string> FindFiles(const std::string& pattern);

// The program's own path as the operating system reports it; argv0 when it cannot tell.
std::string SelfPath(const char* argv0);

struct FileInfo {
    bool exists = false;     // some entry exists under that name
    bool regular = false;    // ... and it is a regular file
    uint64_t size = 0;
    std::time_t mtime = 0;   // modification time
};
FileInfo Stat(const std::string& path);

// True when the file exists and this process may write to it.
bool IsWritable(const std::string& path);

// Free bytes, in 64 bits, on the file system that holds the directory of path (the
// directory plays the drive of DOS). False when the query fails.
bool FreeSpace(const std::string& path, uint64_t* bytes);

// True when both paths name one existing file (same device and inode).
bool SameFile(const std::string& a, const std::string& b);

// True when the root directory has an entry of that name (matched case-insensitively).
bool RootEntryExists(const std::string& name);

// One step of the program, such as the conversion of one file: while a scope is open, a
// name found missing is not asked of the system again, until the program creates,
// renames or removes a file itself or waits for the user (ForgetLookups), who may change
// files or disks meanwhile. Scopes nest; the last one to close forgets.
class LookupScope {
public:
    LookupScope();
    ~LookupScope();
    LookupScope(const LookupScope&) = delete;
    LookupScope& operator=(const LookupScope&) = delete;
};
void ForgetLookups();

// The program itself created (or truncated) or removed the file at nativePath, a path as
// NativePath gives it: the directory listings kept for the case-insensitive lookup and the
// search learn of it without reading the directory again. A rename is a removal of the old
// name and a creation of the new one.
void NoteCreated(const std::string& nativePath);
void NoteRemoved(const std::string& nativePath);

// How many distinct names (apart from case) the listing kept for dir holds, "." and ".."
// included; 0 when none is kept. dir as NativePath gives it, with its final '/'. For
// checks that the kept listings hold only names that exist.
size_t KeptListingSize(const std::string& dir);

bool StdoutIsTerminal();

// Local broken-down time of t.
std::tm LocalTime(std::time_t t);

// Called first by every program's entry: the console streams carry bytes unchanged (no
// "\n" to "\r\n" translation on Windows), and argv holds the arguments in UTF-8 exactly as
// typed (on Windows without wildcard expansion). argv may be replaced.
void StartProcess(int* argc, char*** argv);

// ---- rules the platforms decide ----------------------------------------------------

// Whether a command-line token that starts with '/' is a file name rather than a switch.
// On DOS and Windows never; on POSIX systems when its first component names an entry of
// the root directory ("/home/me/RUN1.46D"), so "/U", "/B2", "/Q/tmp/x" and "//" stay
// switches.
bool SlashTokenIsPath(const std::string& token);

// Whether a path names the medium its file goes to, so the user may be asked to change
// disks there. On Windows only a drive letter does ("A:RUN1.46C"); on POSIX systems a
// drive prefix or any directory part ("/mnt/floppy/RUN1.46C").
bool NamesRemovableMedium(const std::string& path);

// Whether a native path names one of the system's devices or open streams, which is
// written as a stream and never replaced: an existing /dev/... or /proc/... entry on POSIX
// systems; NUL, CON, PRN, AUX, COM1 to COM9 and LPT1 to LPT9 (any case, any extension, in
// any directory) on Windows.
bool IsDeviceName(const std::string& native);

// ---- rules shared by every platform (platform_common.cpp) --------------------------

// DOS's * and ? over one name, case-insensitively; "NAME.*" also takes a name without
// extension and "NAME." only such names.
bool WildcardMatch(const std::string& pattern, const std::string& name);

// 2 when the path starts with a drive prefix (its second character is ':'), else 0.
size_t DrivePrefixLength(const std::string& path);

// The DOS drive number of a path's prefix: the letter's code minus 64 (A: gives 1); 0 for
// a path without one (the current drive).
int16_t DriveNumber(const std::string& path);

}  // namespace platform
