// File sockets: the file objects behind every read and write of the format code. A
// DiskSocket is one file on disk, a SpanSocket adds the multi-disk form of capture/arb and
// waterfall files, a MemSocket is a memory block written to and read from files as a
// framed block (length, bytes, XOR checksum). Also the disk queries, the yes/no question,
// the stream copy and the one shared big buffer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// Error bits of a disk stream, as operations return them.
constexpr int16_t kFailBit = 2;  // the operation failed (end of file, open failed)
constexpr int16_t kBadBit = 4;   // the stream is unusable

class FileSocket {
public:
    int16_t mode = 1;  // 0 read, 1 write (create or truncate), 2 append

    virtual ~FileSocket() = default;
    virtual int16_t open() = 0;
    virtual int16_t write(const void* buf, uint16_t n) = 0;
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

class DiskSocket : public FileSocket {
public:
    explicit DiskSocket(const char* path);
    ~DiskSocket() override;

    int16_t open() override;
    int16_t write(const void* buf, uint16_t n) override;
    int16_t writeStr(const char* s) override;
    int16_t writeText(const char* s) override;
    int16_t close() override;
    int16_t reset() override { return 0; }
    int16_t setName(const char* s) override;
    int16_t read(void* buf, int32_t n) override;
    int16_t readWord(char* buf) override;
    int16_t isGood() override;

    // Moves the read/write position to offset bytes from the start of the file.
    int16_t seek(uint32_t offset);
    // Modification time of the open file as local time, "Wed Jan 02 02:03:55 1980\n"
    // (25 characters); empty when the file's status cannot be read.
    const char* timeStamp();
    bool isOpen() const { return stream != nullptr; }

    int16_t drive = 0;   // 1 for A:, 2 for B:, ...; 0 without a drive prefix
    std::string name;    // the file-name component of the path
    std::string dir;     // drive and directory part, final separator included
    std::string path;    // dir followed by name: what is opened

protected:
    std::FILE* stream = nullptr;
    std::unique_ptr<char[]> streamBuf;  // the stream's buffer; outlives the stream
    int16_t state = 0;   // error bits, sticky until a successful close
    char stampText[32] = {};
};

class SpanSocket : public DiskSocket {
public:
    explicit SpanSocket(const char* path) : DiskSocket(path) {}

    int16_t open() override { return 1; }  // opened through openGuarded or openSpan
    int16_t write(const void* buf, uint16_t n) override;
    int16_t close() override;
    void closeReset() override;
    int16_t read(void* buf, int32_t n) override;
    int16_t readToken(char* buf, int16_t size) override;

    // Opens with the checks of access, space and existence; 0 open, 1 open failed (no
    // message), 10 no room, 11 missing or empty input, 12 access denied (reason printed).
    int16_t openGuarded(uint32_t need);

    // Multi-disk form.
    int16_t openSpan(uint32_t total, int16_t kind);
    int16_t openSpanRead(int16_t kind);
    int16_t nextDisk(int16_t prompt);
    int16_t insertDisk(int16_t prompt);

    // Copies this input's whole stream to out in chunks of 20000 bytes through bigBuf.
    // With patch, patchLen bytes replace those behind the "Vector Data:" marker.
    int16_t copyTo(FileSocket* out, const void* patch, int32_t patchLen);

    uint32_t total = 0;
    uint32_t pos = 0xFFFFFFFFu;  // all ones: no disk header handled yet
    uint32_t room = 0;
    int16_t kind = -1;           // -1 plain file; 4 or 5 spans
    int16_t diskNo = 0;
};

// Closes and frees a socket the caller owns and clears the pointer; nothing for a null one.
void CloseAndFree(SpanSocket*& soc);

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
