// The operating-system services the tools need, behind one small interface: directory
// search with DOS wildcards, the program's own path, free space, file tests, sizes and
// times, and the console. platform_posix.cpp implements it; a Windows build supplies its own.
//
// Paths reach this layer as the user typed them: '\' and '/' both separate directories,
// and a leading "X:" names no drive here. Every lookup of an existing file matches names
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

}  // namespace platform
