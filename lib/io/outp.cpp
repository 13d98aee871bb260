// File sockets: disk files, memory blocks with framing, the disk queries, the yes/no
// question, the stream copy and the shared big buffer. The multi-disk form of SpanSocket
// is in span.cpp.
#include "io/outp.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "frame/console.h"
#include "frame/frame.h"
#include "io/bytes.h"
#include "platform/platform.h"

namespace {

constexpr size_t kStreamBuffer = 65536;
constexpr int32_t kCopyChunk = 20000;
constexpr int32_t kMaxMove = 32767;  // the most one read or write of a block moves
constexpr size_t kWordMax = 79;      // readWord stores at most this many characters

// Aligned for the readers that view it as floats or 32-bit samples.
alignas(8) uint8_t bigBuf[kBigBufSize];

bool IsSep(int c) { return c == ' ' || c == ',' || c == '\n' || c == '\t' || c == '\r' || c == 0; }

uint32_t Saturate(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(v); }

}  // namespace

bool bbInUse = false;

// ---- FileSocket defaults --------------------------------------------------------------

int16_t FileSocket::read(void*, int32_t) { return 0; }
int16_t FileSocket::readWord(char* buf) {
    buf[0] = '\0';
    return 0;
}
int16_t FileSocket::readToken(char* buf, int16_t size) {
    if (size > 0) buf[0] = '\0';
    return 0;
}

// ---- DiskSocket ----------------------------------------------------------------------

// Splits the path into drive, directory (final separator included) and name. Both '\' and
// '/' separate directories; the name component is kept whole.
DiskSocket::DiskSocket(const char* p) {
    std::string s = p ? p : "";
    size_t start = 0;
    if (s.size() >= 2 && s[1] == ':') {
        drive = int16_t(static_cast<unsigned char>(s[0]) - 64);
        start = 2;
    }
    size_t sep = s.find_last_of("/\\");
    if (sep != std::string::npos && sep >= start) {
        dir = s.substr(0, sep + 1);
        name = s.substr(sep + 1);
    } else {
        dir = s.substr(0, start);
        name = s.substr(start);
    }
    path = dir + name;
    mode = 1;
}

DiskSocket::~DiskSocket() {
    if (stream) std::fclose(stream);
}

int16_t DiskSocket::open() {
    if (stream) {
        state |= kFailBit;
        return 1;
    }
    const char* how = mode == 0 ? "rb" : mode == 2 ? "ab" : "wb";
    const std::string native = platform::NativePath(path);
    stream = std::fopen(native.c_str(), how);
    if (!stream) {
        state |= kFailBit;
        return 1;
    }
    if (mode != 0) platform::NoteCreated(native);
    // A buffer of our own: the C library ignores the size when it allocates the buffer.
    if (!streamBuf) streamBuf.reset(new char[kStreamBuffer]);
    std::setvbuf(stream, streamBuf.get(), _IOFBF, kStreamBuffer);
    state = 0;
    return 0;
}

int16_t DiskSocket::write(const void* buf, uint16_t n) {
    if (n == 0) return 0;
    if (!stream) return state |= kFailBit | kBadBit;
    if (std::fwrite(buf, 1, n, stream) != n) state |= kFailBit | kBadBit;
    return state;
}

int16_t DiskSocket::writeStr(const char* s) {
    size_t n = std::strlen(s);
    if (n == 0) return 0;
    if (!stream) return state |= kFailBit | kBadBit;
    if (std::fwrite(s, 1, n, stream) != n) state |= kFailBit | kBadBit;
    return state;
}

int16_t DiskSocket::writeText(const char* s) { return writeStr(s); }

int16_t DiskSocket::close() {
    if (!stream) return state |= kFailBit;
    int rc = std::fclose(stream);
    stream = nullptr;
    state = rc == 0 ? 0 : int16_t(kFailBit | kBadBit);
    return state;
}

int16_t DiskSocket::setName(const char* s) {
    name = s ? s : "";
    return 0;
}

int16_t DiskSocket::read(void* buf, int32_t n) {
    if (n <= 0) return n == 0 ? state : (state |= kFailBit);
    size_t got = 0;
    if (stream) got = std::fread(buf, 1, size_t(n), stream);
    if (got < size_t(n)) {
        // Never leave stale bytes behind a short read.
        std::memset(static_cast<uint8_t*>(buf) + got, 0, size_t(n) - got);
        state |= kFailBit;
        if (stream && std::ferror(stream)) state |= kBadBit;
    }
    return state;
}

int16_t DiskSocket::readWord(char* buf) {
    buf[0] = '\0';
    if (!stream) return state |= kFailBit;
    int c;
    do c = std::fgetc(stream);
    while (c != EOF && std::isspace(c));
    size_t n = 0;
    while (c != EOF && !std::isspace(c)) {
        if (n < kWordMax) buf[n++] = char(c);
        c = std::fgetc(stream);
    }
    buf[n] = '\0';
    if (n == 0) state |= kFailBit;
    return state;
}

int16_t DiskSocket::isGood() { return state == 0 ? 1 : 0; }

int16_t DiskSocket::seek(uint32_t offset) {
    if (!platform::SeekStart(stream, offset)) return state |= kFailBit;
    std::clearerr(stream);
    state = 0;
    return 0;
}

const char* DiskSocket::timeStamp() {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    stampText[0] = '\0';
    struct stat st;
    if (!stream || ::fstat(fileno(stream), &st) != 0) return stampText;
    std::tm t = platform::LocalTime(st.st_mtime);
    if (t.tm_wday < 0 || t.tm_wday > 6 || t.tm_mon < 0 || t.tm_mon > 11) return stampText;
    std::snprintf(stampText, sizeof stampText, "%s %s %02d %02d:%02d:%02d %04d\n",
                  kDays[t.tm_wday], kMonths[t.tm_mon], t.tm_mday, t.tm_hour, t.tm_min,
                  t.tm_sec, t.tm_year + 1900);
    return stampText;
}

// ---- SpanSocket (plain part) -----------------------------------------------------------

int16_t SpanSocket::close() {
    if (stream) DiskSocket::close();
    return 0;
}

void SpanSocket::closeReset() {
    close();
    reset();
}

void CloseAndFree(SpanSocket*& soc) {
    if (!soc) return;
    soc->close();
    delete soc;
    soc = nullptr;
}

int16_t SpanSocket::readToken(char* buf, int16_t size) {
    if (size > 0) buf[0] = '\0';
    if (size < 2 || !stream) return 1;
    int c;
    for (;;) {  // skip separators
        if (state) return 1;
        c = std::fgetc(stream);
        if (c == EOF) {
            state |= kFailBit;
            continue;
        }
        if (!IsSep(c)) break;
    }
    int16_t n = 0;
    buf[n++] = char(c);
    for (;;) {
        if (state) {
            buf[n] = '\0';
            return 1;
        }
        c = std::fgetc(stream);
        if (c == EOF) {
            state |= kFailBit;
            continue;
        }
        if (IsSep(c)) {
            buf[n] = '\0';
            return 0;
        }
        if (n >= size - 1) {
            buf[n] = '\0';
            return 1;
        }
        buf[n++] = char(c);
    }
}

int16_t SpanSocket::openGuarded(uint32_t need) {
    if (mode == 1 || mode == 2) {
        platform::FileInfo info = platform::Stat(path);
        if (info.exists && !platform::IsWritable(path)) {
            Msg("File access denied: Process aborted");
            return 12;
        }
        bool ok = true;
        uint32_t roomFor = RoomFor(path.c_str(), &ok);
        if (!ok) {
            Msg("Cannot find the drive or directory of %s: Process aborted", path.c_str());
            return 10;
        }
        if (roomFor < need) {
            Msg("Insufficient Disk Space:");
            return 10;
        }
    } else if (FileSize(path.c_str()) == 0) {
        Msg("Error Reading File: %s", path.c_str());
        return 11;
    }
    kind = -1;
    return DiskSocket::open();
}

int16_t SpanSocket::copyTo(FileSocket* out, const void* patch, int32_t patchLen) {
    static const char kMarker[] = "Vector Data:";
    constexpr int32_t kMarkerLen = 12;
    MsgRaw("\n");
    uint8_t* buf = GetBigBuf();
    int32_t remaining;
    if (kind == 4 || kind == 5)
        remaining = int32_t(total);
    else
        remaining = int32_t(FileSize(path.c_str()));
    int16_t status = 0;
    if (remaining < 1) {
        MsgErr("Invalid number of bytes");
        status = 1;
    } else {
        do {
            int32_t chunk = std::min(remaining, kCopyChunk);
            MsgRaw("*");
            int16_t r = read(buf, chunk);
            MsgRaw("*");
            ConsoleFlush();
            if (r == 0 && patch) {
                bool found = false;
                if (patchLen >= 0) {
                    for (int32_t off = 0; off + kMarkerLen + patchLen <= chunk; ++off) {
                        if (std::memcmp(buf + off, kMarker, kMarkerLen) == 0) {
                            std::memcpy(buf + off + kMarkerLen, patch, size_t(patchLen));
                            found = true;
                            break;
                        }
                    }
                }
                if (!found) r = 1;
            }
            status = r != 0 ? r : out->write(buf, uint16_t(chunk));
            remaining -= kCopyChunk;
        } while (remaining > 0 && status == 0);
    }
    FreeBigBuf();
    return status;
}

// ---- MemSocket -----------------------------------------------------------------------

MemSocket::MemSocket(int32_t capacity) {
    bufSz = capacity > 0 ? capacity : 0;
    base = new uint8_t[size_t(bufSz) + 1]();
    cur = base;
    ownsBuf = 1;
}

MemSocket::MemSocket(uint8_t* buffer, int32_t capacity) {
    base = buffer;
    bufSz = buffer && capacity > 0 ? capacity : 0;
    cur = base;
    ownsBuf = 0;
}

MemSocket::~MemSocket() {
    if (ownsBuf) delete[] base;
}

int16_t MemSocket::write(const void* buf, uint16_t n) {
    int64_t after = int64_t(cur - base) + n;
    if (int64_t(len) + n > bufSz || after > bufSz) AssertFail("len <= bufSz", __FILE__, __LINE__);
    len += n;
    const uint8_t* p = static_cast<const uint8_t*>(buf);
    for (uint16_t i = 0; i < n; ++i) sum ^= p[i];
    if (n) std::memcpy(cur, p, n);
    cur += n;
    return 0;
}

int16_t MemSocket::writeStr(const char* s) {
    size_t n = std::strlen(s);
    while (n > 0) {
        uint16_t part = uint16_t(std::min<size_t>(n, size_t(kMaxMove)));
        write(s, part);
        s += part;
        n -= part;
    }
    return 0;
}

int16_t MemSocket::writeText(const char* s) {
    writeStr(s);
    if (cur < base + bufSz) *cur = '\0';  // not counted: the next write overwrites it
    return 0;
}

int16_t MemSocket::reset() {
    cur = base;
    len = 0;
    sum = 0xB1;
    overrun = false;
    return 0;
}

int16_t MemSocket::read(void* buf, int32_t n) {
    if (n == 0) return 0;
    int64_t avail = int64_t(len) - int64_t(cur - base);
    if (n < 0 || n > avail) {
        // A read past the bytes written fails; it never hands out stale contents.
        if (n > 0) std::memset(buf, 0, size_t(n));
        overrun = true;
        return kFailBit;
    }
    std::memcpy(buf, cur, size_t(n));
    cur += n;
    return 0;
}

int16_t MemSocket::readWord(char* buf) {
    int64_t left = int64_t(len) - int64_t(cur - base);
    size_t avail = left > 0 ? size_t(left) : 0;
    size_t n = 0;
    while (n < avail && cur[n] != '\0') ++n;
    size_t keep = std::min(n, kWordMax);
    std::memcpy(buf, cur, keep);
    buf[keep] = '\0';
    if (n == avail) {  // no terminating NUL among the bytes written
        cur += n;
        overrun = true;
        return kFailBit;
    }
    cur += n + 1;
    return 0;
}

void MemSocket::rewindRead() {
    cur = base;
    overrun = false;
}

// Framed block: 32-bit length, the bytes, then 0xB1 XOR every byte.
int16_t MemSocket::transfer(FileSocket* file, int16_t toFile) {
    uint8_t head[4];
    if (toFile) {
        PutLE32(head, uint32_t(len));
        file->write(head, 4);
        for (int32_t done = 0; done < len;) {
            int32_t part = std::min(len - done, kMaxMove);
            file->write(base + done, uint16_t(part));
            done += part;
        }
        file->write(&sum, 1);
        return 0;
    }
    reset();
    if (file->read(head, 4) != 0) return 1;
    int32_t blockLen = int32_t(GetLE32(head));
    if (blockLen < 0 || blockLen > bufSz) return 1;
    for (int32_t done = 0; done < blockLen;) {
        int32_t part = std::min(blockLen - done, kMaxMove);
        if (file->read(base + done, part) != 0) return 1;
        done += part;
    }
    uint8_t stored = 0;
    if (file->read(&stored, 1) != 0) return 1;
    uint8_t check = 0xB1;
    for (int32_t i = 0; i < blockLen; ++i) check ^= base[i];
    if (check != stored) return 1;
    len = blockLen;
    sum = check;
    cur = base + blockLen;
    return 0;
}

// ---- disk queries, question, big buffer -----------------------------------------------

uint32_t FileSize(const char* path) {
    platform::FileInfo info = platform::Stat(path);
    return info.exists && info.regular ? Saturate(info.size) : 0;
}

uint32_t DiskFree(const char* path, bool* ok) {
    uint64_t bytes = 0;
    bool good = platform::FreeSpace(path, &bytes);
    if (ok) *ok = good;
    return good ? Saturate(bytes) : 0;
}

uint32_t RoomFor(const char* path, bool* ok) {
    uint64_t free = DiskFree(path, ok);
    return Saturate(free + FileSize(path));
}

int16_t HasRoom(const char* path, uint32_t need) {
    bool ok = true;
    uint32_t room = RoomFor(path, &ok);
    return ok && room >= need ? 1 : 0;
}

int16_t AskContinue(const char* text1, const char* text2) {
    Msg("%s", text1);
    if (text2 && *text2) Msg("%s", text2);
    Msg("Continue? (y/n) ");
    ConsoleFlush();
    std::string line;
    if (!ConsoleReadLine(&line)) {
        // Without this line a run with no console input would stop without a word.
        Msg("No answer on standard input: taken as n");
        return 0;
    }
    if (line.empty()) return 0;
    return line[0] == 'y' || line[0] == 'Y' ? 1 : 0;
}

uint8_t* GetBigBuf() {
    ASSERT(!bbInUse);
    bbInUse = true;
    return bigBuf;
}

void FreeBigBuf() { bbInUse = false; }
