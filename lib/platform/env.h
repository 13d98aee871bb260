// The Env: every operating-system service the tools use on files, behind one interface.
// Opening, reading, writing, flushing and closing files, rename, remove, truncate,
// temporary files, the directory queries and the clean-up of pending temporary files when
// a signal ends the program. env_posix.cpp holds the POSIX implementation; FaultEnv (in
// fault_env.h) wraps another Env and makes chosen operations fail, for the tests.
//
// No system type crosses this interface: errors travel as a Status with the system's text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

// Outcome of one operation: ok, or failed with the system's reason ("No space left on
// device"). Every result must be looked at.
class [[nodiscard]] Status {
public:
    Status() = default;
    static Status Ok() { return Status(); }
    static Status Error(std::string reason) { return Status(std::move(reason)); }

    bool ok() const { return !failed_; }
    const std::string& reason() const { return reason_; }
    // Keeps the first failure: this status unless it is ok, else other.
    Status& Update(const Status& other) {
        if (!failed_ && !other.ok()) *this = other;
        return *this;
    }
    // Marks a result as seen on purpose, where a failure changes nothing (clean-up).
    void Ignore() const {}

private:
    explicit Status(std::string reason) : failed_(true), reason_(std::move(reason)) {}
    bool failed_ = false;
    std::string reason_;
};

// One open file. Reads and writes are buffered by the implementation.
class File {
public:
    virtual ~File() = default;

    // Reads up to n bytes; *got says how many came (fewer at the end of the file).
    virtual Status Read(void* buf, size_t n, size_t* got) = 0;
    // The next byte, or -1 at the end of the file or after a read error (see ReadFailed).
    virtual int GetChar() = 0;
    virtual bool ReadFailed() const = 0;
    virtual Status Write(const void* buf, size_t n) = 0;
    virtual Status Flush() = 0;
    // Flushes and closes; the status of the last flush and of the close. Nothing else may be
    // done with the file after it.
    virtual Status Close() = 0;
    virtual Status Seek(uint64_t offset) = 0;
    // Modification time of the open file; false when it cannot be read.
    virtual bool ModTime(std::time_t* t) = 0;
    // Size of the buffer the implementation keeps; 0 for none (the caller moves big blocks).
    virtual void SetBuffer(size_t bytes) = 0;
};

enum class OpenMode {
    Read,    // an existing file, from its start
    Write,   // created or emptied
    Append,  // created or written at its end
    Update,  // an existing file, read and written
};

class Env {
public:
    virtual ~Env() = default;

    // Paths are given as the user typed them (either separator, names matched without
    // regard to case, as NativePath describes).
    virtual Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) = 0;
    // Creates a new file of a unique name in directory dir ("" for the current one) for
    // writing, with the permissions a plain create gives; *path receives its name.
    virtual Status CreateTemp(const std::string& dir, std::string* path,
                              std::unique_ptr<File>* file) = 0;
    // Creates a file for writing in directory dir ("" for the current one) that has no name
    // yet, with the permissions a plain create gives: it appears only when Publish names it,
    // and the system drops it when it is closed unnamed or the program ends in any way, a
    // kill included. Ok with *file left empty where this system or file system has no such
    // files: the caller then makes a named temporary file.
    virtual Status CreateUnnamed(const std::string& dir, std::unique_ptr<File>* file) {
        (void)dir;
        file->reset();
        return Status::Ok();
    }
    // Gives a file CreateUnnamed made, flushed, its name to. Where a file of that name has
    // appeared since the caller looked (another run writing the same output), it is
    // replaced in one step, as Rename replaces one.
    virtual Status Publish(File* file, const std::string& to) {
        (void)file;
        (void)to;
        return Status::Error("Operation not supported");
    }
    // Replaces to with from in one step.
    virtual Status Rename(const std::string& from, const std::string& to) = 0;
    virtual Status Remove(const std::string& path) = 0;
    virtual Status Truncate(const std::string& path, uint64_t length) = 0;
    // Gives to the access permissions of from.
    virtual Status CopyPermissions(const std::string& from, const std::string& to) = 0;

    // The file a symbolic link finally names, as an absolute path; empty when path is no
    // link or the link leads nowhere.
    virtual std::string LinkTarget(const std::string& path) = 0;

    virtual std::string NativePath(const std::string& path) { return platform::NativePath(path); }
    virtual FileInfo Stat(const std::string& path) { return platform::Stat(path); }
    virtual std::vector<std::string> FindFiles(const std::string& pattern) {
        return platform::FindFiles(pattern);
    }
    virtual bool FreeSpace(const std::string& path, uint64_t* bytes) {
        return platform::FreeSpace(path, bytes);
    }
    virtual std::string SelfPath(const char* argv0) { return platform::SelfPath(argv0); }

    // Files that must not outlive the program when SIGINT, SIGTERM or SIGHUP ends it: a
    // pending file is removed (keepLength < 0) or cut back to keepLength bytes, and then
    // the program ends with the signal's conventional status. Adding the first one installs
    // the handlers.
    virtual void AddPending(const std::string& path, int64_t keepLength) = 0;
    virtual void DropPending(const std::string& path) = 0;
};

// The Env in use: the system's, unless a test installed another (null restores it).
Env* GetEnv();
void SetEnv(Env* env);

}  // namespace platform
