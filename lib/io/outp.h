// File sockets: the file objects behind every read and write of the format code. A
// DiskSocket is one file on disk, a SpanSocket adds the multi-disk form of capture/arb and
// waterfall files, a MemSocket is a memory block written to and read from files as a
// framed block (length, bytes, XOR checksum). Also the disk queries, the yes/no question,
// the stream copy and the one shared big buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/env.h"

// Error bits of a disk stream, as operations return them.
constexpr int16_t kFailBit = 2;  // the operation failed (end of file, open failed)
constexpr int16_t kBadBit = 4;   // the stream is unusable

// Kind codes of the two multi-disk forms, as the file type header of each disk holds them.
constexpr int16_t kSpanCapArbKind = 4;
constexpr int16_t kSpanWaterfallKind = 5;

// The result of a conversion whose output could not be written (a failed write, flush,
// close or rename); other failures of a conversion are 1.
constexpr int16_t kOutputFailed = 2;

class FileSocket {
public:
    int16_t mode = 1;  // 0 read, 1 write (create or truncate), 2 append

    virtual ~FileSocket() = default;
    virtual int16_t open() = 0;
    virtual int16_t write(const void* buf, uint16_t n) = 0;
    // Writes n bytes, any number: a file writes them in one call, others in parts.
    virtual int16_t writeLarge(const void* buf, size_t n);
    virtual int16_t writeStr(const char* s) = 0;
    virtual int16_t writeText(const char* s) = 0;
    virtual int16_t close() = 0;
    virtual int16_t reset() = 0;
    virtual void closeReset() {}
    virtual int16_t setName(const char*) { return 0; }
    virtual int16_t setMode(int16_t m) { mode = m; return m; }
    virtual int16_t read(void* buf, int32_t n);
    virtual int16_t readWord(char* buf);
    virtual int16_t readToken(char* buf, int16_t size);
    virtual int16_t isGood() { return 1; }
};

// A file on disk. An output (mode 1) replaces an existing regular file only when it is
// complete: it is written under a temporary name in the same directory and renamed over
// the target by close(). A new output is written, where the system allows, to a file
// without a name that close() names. Where the medium has no room for a second copy the file is
// written in place; a terminal, pipe or device is written directly. Appending (mode 2)
// remembers the length before, so that a failed conversion cuts the file back to it.
// The first failed write, flush, close or rename is reported ("Error writing output file
// NAME: REASON: Process aborted"); after it nothing more is written and close() discards.
class DiskSocket : public FileSocket {
public:
    explicit DiskSocket(const char* path);
    ~DiskSocket() override;
    DiskSocket(const DiskSocket&) = delete;
    DiskSocket& operator=(const DiskSocket&) = delete;

    int16_t open() override;
    int16_t write(const void* buf, uint16_t n) override;
    int16_t writeLarge(const void* buf, size_t n) override { return writeBytes(buf, n); }
    int16_t writeStr(const char* s) override;
    int16_t writeText(const char* s) override;
    // Ends the file. An output is kept only when every write, the last flush, the close
    // and the rename succeeded; otherwise it is discarded as abandon() does. 0 on success.
    [[nodiscard]] int16_t close() override;
    int16_t reset() override { return 0; }
    int16_t setName(const char* s) override;
    int16_t read(void* buf, int32_t n) override;
    int16_t readWord(char* buf) override;
    int16_t isGood() override;

    // No buffer between writes and the file, for a caller that moves big blocks.
    void unbuffered() {
        if (file) file->SetBuffer(0);
    }
    // Writes n bytes, any number, in one call.
    int16_t writeBytes(const void* buf, size_t n);
    // Ends an output without keeping what was written: the temporary file is removed, an
    // appended file is cut back to its length before, a file written in place is removed
    // (and the user told). An input is simply closed.
    void abandon();
    // True after a write, flush, close or rename of this output failed.
    bool writeFailed() const { return !writeError.empty(); }
    // True while the output is written beside the file it replaces at close, which
    // occupies its space until then.
    bool replacesOnClose() const { return output == Output::Temp; }
    const std::string& writeErrorText() const { return writeError; }

    // Moves the read/write position to offset bytes from the start of the file.
    int16_t seek(uint32_t offset);
    // Modification time of the open file as local time, "Wed Jan 02 02:03:55 1980\n"
    // (25 characters); empty when the file's status cannot be read.
    const char* timeStamp();
    bool isOpen() const { return file != nullptr; }

    int16_t drive = 0;   // 1 for A:, 2 for B:, ...; 0 without a drive prefix
    std::string name;    // the file-name component of the path
    std::string dir;     // drive and directory part, final separator included
    std::string path;    // dir followed by name: what is opened
    // The size an output is expected to reach, when known (0 otherwise): an existing file
    // of that name is replaced in place when the medium cannot hold both.
    uint64_t expectBytes = 0;
    // The output goes on onto another disk where this one is full (the multi-disk form):
    // it takes whatever room the disk has, an older file's space included.
    bool spreads = false;

protected:
    // Unnamed: a new file without a name until close gives it one (Published).
    enum class Output { None, Direct, Temp, Unnamed, Published, InPlace, Append };

    // What the checks before an output's open learnt of its name, for the open to use
    // rather than ask again: the file's status and, when taken, the free space beside it.
    struct Probe {
        platform::FileInfo info;
        bool freeTaken = false;
        bool freeOk = false;
        uint64_t free = 0;
    };

    int16_t openOutput(const Probe* probe = nullptr);
    void failWrite(const platform::Status& s);
    void discard();

    std::unique_ptr<platform::File> file;
    int16_t state = 0;   // error bits, sticky until a successful close
    char stampText[32] = {};
    Output output = Output::None;
    std::string target;     // native name of the output
    std::string tempName;   // the temporary file while replacing
    int64_t lengthBefore = -1;  // appending: the file's length before; -1 when new
    std::string writeError;     // the first failure's reason
};

class SpanSocket : public DiskSocket {
public:
    explicit SpanSocket(const char* path) : DiskSocket(path) {}

    int16_t open() override { return 1; }  // opened through openGuarded or openSpan
    int16_t write(const void* buf, uint16_t n) override;
    int16_t writeLarge(const void* buf, size_t n) override;
    [[nodiscard]] int16_t close() override;
    void closeReset() override;
    int16_t read(void* buf, int32_t n) override;
    int16_t readToken(char* buf, int16_t size) override;

    // Opens with the checks of access, space and existence; 0 open, 1 open failed (no
    // message), 10 no room, 11 missing or empty input, 12 access denied (reason printed).
    int16_t openGuarded(uint32_t need);

    // Multi-disk form. Every disk's file opens with the file type header, which headerIo
    // writes (write non-zero) or reads and checks (0 when valid), for the format layer.
    using KindHeaderIo = int16_t (*)(FileSocket* file, int16_t& kind, int16_t write);
    int16_t openSpan(uint32_t total, int16_t kind, KindHeaderIo headerIo);
    int16_t openSpanRead(int16_t kind, KindHeaderIo headerIo);
    int16_t nextDisk(int16_t prompt);
    int16_t insertDisk(int16_t prompt);

    // Copies this input's whole stream to out in chunks of 20000 bytes through bigBuf. With
    // a hook, each chunk passes through it before it is written: len bytes that lie at
    // offset in the stream.
    using ChunkHook = void (*)(uint8_t* chunk, int32_t len, uint32_t offset, void* context);
    int16_t copyTo(FileSocket* out, ChunkHook hook = nullptr, void* context = nullptr);

    uint32_t total = 0;
    uint32_t pos = 0xFFFFFFFFu;  // all ones: no disk header handled yet
    uint32_t room = 0;
    int16_t kind = -1;           // -1 plain file; 4 or 5 spans
    int16_t diskNo = 0;
    KindHeaderIo kindHeader = nullptr;
};

// Closes and frees a socket the caller owns and clears the pointer; nothing for a null one.
// For an input; an output ends through FinishOutput or DropOutput.
void CloseAndFree(SpanSocket*& soc);
// Ends an output the caller owns and frees it: kept when result is 0 (closed with every
// status checked), discarded otherwise. Returns kOutputFailed when the output could not be
// written, otherwise result.
[[nodiscard]] int16_t FinishOutput(SpanSocket*& soc, int16_t result);
// Discards an output the caller owns (a failed or abandoned conversion) and frees it.
void DropOutput(SpanSocket*& soc);

class MemSocket : public FileSocket {
public:
    explicit MemSocket(int32_t capacity);
    // A block over a buffer the caller owns (ownsBuf 0), such as bigBuf.
    MemSocket(uint8_t* buffer, int32_t capacity);
    ~MemSocket() override;
    MemSocket(const MemSocket&) = delete;
    MemSocket& operator=(const MemSocket&) = delete;

    int16_t open() override { return 0; }
    int16_t write(const void* buf, uint16_t n) override;
    int16_t writeStr(const char* s) override;
    int16_t writeText(const char* s) override;
    int16_t close() override { return 0; }
    int16_t reset() override;
    int16_t read(void* buf, int32_t n) override;
    int16_t readWord(char* buf) override;
    // 0 after a read past the bytes written, until the next reset or transfer.
    int16_t isGood() override { return overrun ? 0 : 1; }

    // Writes the block to file as a framed block (toFile non-zero) or reads and verifies
    // one from it. 0 or 1.
    int16_t transfer(FileSocket* file, int16_t toFile);
    // Back to the start of the block for parsing, keeping len and sum.
    void rewindRead();

    uint8_t* base = nullptr;
    uint8_t* cur = nullptr;
    int32_t bufSz = 0;
    int32_t len = 0;
    uint8_t sum = 0xB1;
    int16_t ownsBuf = 1;

private:
    bool overrun = false;
};

// Size of the file at path, 0 when no normal file matches (saturated at 0xFFFFFFFF).
uint32_t FileSize(const char* path);
// Free bytes on the file system of path's directory, saturated at 0xFFFFFFFF. A failed
// query gives 0 and *ok false.
uint32_t DiskFree(const char* path, bool* ok = nullptr);
// DiskFree of the path's drive plus FileSize of the path, saturated.
uint32_t RoomFor(const char* path, bool* ok = nullptr);
int16_t HasRoom(const char* path, uint32_t need);

// Console question: text1, text2 when not empty, "Continue? (y/n) "; 1 for y or Y.
int16_t AskContinue(const char* text1, const char* text2);

// The shared big buffer, lent to one user at a time.
constexpr int32_t kBigBufSize = 65536;
extern bool bbInUse;
uint8_t* GetBigBuf();
void FreeBigBuf();
