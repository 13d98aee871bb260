// FaultEnv: the wrapped files count their writes, flushes and closes against the armed
// faults; a failing write writes nothing, a failing close still releases the file.
#include "platform/fault_env.h"

namespace platform {

namespace {

// Write, Flush and Close first ask the env's Trip whether to fail, so files opened through one
// FaultEnv share its counts; the other calls go straight to the wrapped file. env_ is not owned
// and must outlive the file.
class FaultFile : public File {
public:
    FaultFile(FaultEnv* env, std::unique_ptr<File> base) : env_(env), base_(std::move(base)) {}

    Status Read(void* buf, size_t n, size_t* got) override { return base_->Read(buf, n, got); }
    int GetChar() override { return base_->GetChar(); }
    bool ReadFailed() const override { return base_->ReadFailed(); }
    Status Write(const void* buf, size_t n) override {
        std::string why;
        if (env_->Trip(FaultOp::Write, &why)) return Status::Error(why);
        return base_->Write(buf, n);
    }
    Status Flush() override {
        std::string why;
        if (env_->Trip(FaultOp::Flush, &why)) return Status::Error(why);
        return base_->Flush();
    }
    Status Close() override {
        std::string why;
        // Trip is asked first but its answer is used only after the base has closed; an injected
        // reason then replaces the base's own status.
        bool fail = env_->Trip(FaultOp::Close, &why);
        Status s = base_->Close();
        if (fail) return Status::Error(why);
        return s;
    }
    Status Seek(uint64_t offset) override { return base_->Seek(offset); }
    bool ModTime(std::time_t* t) override { return base_->ModTime(t); }
    void SetBuffer(size_t bytes) override { base_->SetBuffer(bytes); }
    File* base() { return base_.get(); }

private:
    FaultEnv* env_;
    std::unique_ptr<File> base_;
};

}  // namespace

void FaultEnv::FailNth(FaultOp op, int n, const std::string& reason, bool sticky) {
    Fault& f = faults_[int(op)];
    // An n below 1 is armed as 1, since a countdown of 0 means not armed. Arming again replaces
    // the earlier fault of that kind.
    f.countdown = n > 0 ? n : 1;
    f.sticky = sticky;
    f.tripped = false;
    f.reason = reason;
}

// Disarms the faults but leaves seen_ alone, so Seen keeps its totals.
void FaultEnv::Clear() {
    for (Fault& f : faults_) f = Fault();
    fakeFree_ = false;
}

bool FaultEnv::Trip(FaultOp op, std::string* reason) {
    ++seen_[int(op)];
    Fault& f = faults_[int(op)];
    // Tested before the countdown, which stays at 0 once tripped and would let the operation pass.
    if (f.tripped && f.sticky) {
        *reason = f.reason;
        return true;
    }
    // Armed with 3, two calls lower the countdown to 2 and 1 and pass; the third reaches 0 and
    // fails. Zero is tested before the decrement, so an idle fault never goes negative.
    if (f.countdown == 0 || --f.countdown != 0) return false;
    f.tripped = true;
    *reason = f.reason;
    return true;
}

Status FaultEnv::Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) {
    if (mode == OpenMode::Read) return base_->Open(path, mode, file);
    std::string why;
    if (Trip(FaultOp::Open, &why)) return Status::Error(why);
    std::unique_ptr<File> base;
    Status s = base_->Open(path, mode, &base);
    if (s.ok()) file->reset(new FaultFile(this, std::move(base)));
    return s;
}

Status FaultEnv::CreateTemp(const std::string& dir, std::string* path,
                            std::unique_ptr<File>* file) {
    std::string why;
    // Tripping before the base is called leaves no temporary file behind.
    if (Trip(FaultOp::CreateTemp, &why)) return Status::Error(why);
    std::unique_ptr<File> base;
    Status s = base_->CreateTemp(dir, path, &base);
    if (s.ok()) file->reset(new FaultFile(this, std::move(base)));
    return s;
}

Status FaultEnv::CreateUnnamed(const std::string& dir, std::unique_ptr<File>* file) {
    file->reset();
    std::unique_ptr<File> base;
    Status s = base_->CreateUnnamed(dir, &base);
    if (!s.ok() || !base) return s;  // a system without unnamed files: no temporary file yet
    std::string why;
    if (Trip(FaultOp::CreateTemp, &why)) return Status::Error(why);  // closed, so dropped
    file->reset(new FaultFile(this, std::move(base)));
    return s;
}

Status FaultEnv::Publish(File* file, const std::string& to) {
    std::string why;
    if (Trip(FaultOp::Rename, &why)) return Status::Error(why);
    // The cast is unchecked: file must be a FaultFile, so not one from Open in Read mode, which is
    // handed out unwrapped.
    return base_->Publish(static_cast<FaultFile*>(file)->base(), to);
}

Status FaultEnv::Rename(const std::string& from, const std::string& to) {
    std::string why;
    // Shares its countdown with Publish: armed with 2, a Publish followed by a Rename fails at the
    // Rename.
    if (Trip(FaultOp::Rename, &why)) return Status::Error(why);
    return base_->Rename(from, to);
}

}  // namespace platform
