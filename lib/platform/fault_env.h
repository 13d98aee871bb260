// An Env for tests that passes every call to another Env and makes chosen operations fail:
// "the 3rd write fails with No space left on device". Counts run over all files the Env
// opened for writing, from the moment the fault is armed; files opened for reading are
// the wrapped Env's own. It can also report a chosen amount of free space.
#pragma once

#include <string>

#include "platform/env.h"

namespace platform {

enum class FaultOp { Write, Flush, Close, Rename, Open, CreateTemp, Count };

class FaultEnv : public Env {
public:
    explicit FaultEnv(Env* base) : base_(base) {}

    // The nth (1 for the next) operation of that kind from now on fails with reason; with
    // sticky, every later one of that kind fails too.
    void FailNth(FaultOp op, int n, const std::string& reason, bool sticky = false);
    void Clear();
    // FreeSpace reports bytes from now on (a nearly full medium).
    void FakeFreeSpace(uint64_t bytes) {
        fakeFree_ = true;
        free_ = bytes;
    }
    // Operations of that kind seen since the Env was made.
    int Seen(FaultOp op) const { return seen_[int(op)]; }

    // Called by the files this Env opened: true when the operation is to fail.
    bool Trip(FaultOp op, std::string* reason);

    Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
    Status CreateTemp(const std::string& dir, std::string* path,
                      std::unique_ptr<File>* file) override;
    // An unnamed file counts as a temporary file, and naming it as a rename.
    Status CreateUnnamed(const std::string& dir, std::unique_ptr<File>* file) override;
    Status Publish(File* file, const std::string& to) override;
    Status Rename(const std::string& from, const std::string& to) override;
    Status Remove(const std::string& path) override { return base_->Remove(path); }
    Status Truncate(const std::string& path, uint64_t length) override {
        return base_->Truncate(path, length);
    }
    Status CopyPermissions(const std::string& from, const std::string& to) override {
        return base_->CopyPermissions(from, to);
    }
    std::string LinkTarget(const std::string& path) override { return base_->LinkTarget(path); }
    std::string NativePath(const std::string& path) override { return base_->NativePath(path); }
    FileInfo Stat(const std::string& path) override { return base_->Stat(path); }
    std::vector<std::string> FindFiles(const std::string& pattern) override {
        return base_->FindFiles(pattern);
    }
    bool FreeSpace(const std::string& path, uint64_t* bytes) override {
        if (!fakeFree_) return base_->FreeSpace(path, bytes);
        if (bytes) *bytes = free_;
        return true;
    }
    std::string SelfPath(const char* argv0) override { return base_->SelfPath(argv0); }
    void AddPending(const std::string& path, int64_t keepLength) override {
        base_->AddPending(path, keepLength);
    }
    void DropPending(const std::string& path) override { base_->DropPending(path); }

private:
    struct Fault {
        int countdown = 0;  // 0: not armed
        bool sticky = false;
        bool tripped = false;
        std::string reason;
    };
    Env* base_;
    Fault faults_[int(FaultOp::Count)];
    int seen_[int(FaultOp::Count)] = {};
    bool fakeFree_ = false;
    uint64_t free_ = 0;
};

}  // namespace platform
