// Name lookup of the POSIX implementation, shared by platform_posix.cpp and env_posix.cpp:
// NativePath together with the status the lookup took on its way, so that resolving a name
// and asking about its file costs one status call where the name exists as given.
#pragma once

#include <sys/stat.h>

#include <string>

namespace platform {

// NativePath(path); *found says whether an entry of that native name exists, and *st then
// holds its lstat (a symbolic link itself). With st null only the name is wanted: *found
// is then true where the name was found as it stands, and may be false for an entry that
// the listing gave.
std::string ResolveEntry(const std::string& path, struct stat* st, bool* found);
// The same, with *st the status of the file a symbolic link leads to (stat); *found false
// for a link that leads nowhere.
std::string Resolve(const std::string& path, struct stat* st, bool* found);

// A rename by the program within the kept listings: NoteRemoved(from), NoteCreated(to),
// with one status call for a directory that holds both.
void NoteRenamed(const std::string& nativeFrom, const std::string& nativeTo);

}  // namespace platform
