// File sockets: disk files, memory blocks with framing, the disk queries, the yes/no
// question, the stream copy and the shared big buffer. The multi-disk form of SpanSocket
// is in span.cpp.
#include "io/outp.h"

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

int16_t FileSocket::writeLarge(const void* buf, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(buf);
    int16_t r = 0;
    while (n > 0) {
        uint16_t part = uint16_t(std::min<size_t>(n, size_t(kMaxMove)));
        r |= write(p, part);
        p += part;
        n -= part;
    }
    return r;
}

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
    size_t start = platform::DrivePrefixLength(s);
    drive = platform::DriveNumber(s);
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
    // An output nobody closed is not complete.
    if (file) abandon();
}

namespace {

// The directory part of a native path, "" for the current directory.
// The directory part of a native path, final separator or Windows drive prefix ("A:")
// included, so a file made there lands on the same drive; empty for a bare name.
std::string DirOf(const std::string& native) {
    size_t slash = native.find_last_of("/\\");
    if (slash != std::string::npos) return native.substr(0, slash + 1);
    // A native POSIX path has lost its drive prefix already; only Windows keeps one.
    if (!native.empty() && std::isalpha(static_cast<unsigned char>(native[0])))
        return native.substr(0, platform::DrivePrefixLength(native));
    return std::string();
}

}  // namespace

int16_t DiskSocket::open() {
    if (file) {
        state |= kFailBit;
        return 1;
    }
    writeError.clear();
    if (mode == 1 || mode == 2) return openOutput(nullptr);
    platform::Status s = platform::GetEnv()->Open(path, platform::OpenMode::Read, &file);
    if (!s.ok()) {
        state |= kFailBit;
        return 1;
    }
    file->SetBuffer(kStreamBuffer);
    state = 0;
    return 0;
}

int16_t DiskSocket::openOutput(const Probe* probe) {
    platform::Env* env = platform::GetEnv();
    // The name is resolved once; what follows is asked of the native path.
    const std::string given = env->NativePath(path);
    target = given;
    // Through a symbolic link the file it names is replaced, and the link stays. Where the
    // checks found nothing of that name, no link leads anywhere.
    std::string linked = probe && !probe->info.exists ? std::string() : env->LinkTarget(target);
    if (!linked.empty()) target = linked;
    // The status the checks took of the name is that of the file a link leads to.
    platform::FileInfo info = probe ? probe->info : env->Stat(target);
    platform::Status s;
    // Names of the system's devices and open streams (/dev/stdout, /proc/self/fd/1; NUL and
    // CON on Windows) mean the stream itself, even where it leads to a regular file.
    const bool device = platform::IsDeviceName(given);
    if (device || (info.exists && !info.regular)) {
        // A terminal, a pipe, a device: a stream, written as it comes.
        target = given;
        output = Output::Direct;
        s = env->Open(target, mode == 2 ? platform::OpenMode::Append : platform::OpenMode::Write,
                      &file);
    } else if (mode == 2) {
        output = Output::Append;
        lengthBefore = info.exists ? int64_t(info.size) : -1;
        s = env->Open(target, platform::OpenMode::Append, &file);
        if (s.ok()) env->AddPending(target, lengthBefore);
    } else {
        // A replacement needs room for the new file beside the old one. Where the medium
        // holds it only in the old file's space (a floppy holding an older file of that
        // name, which the room check counts as free), the file is written in place as
        // before; so too a disk of the multi-disk form that would otherwise hold less.
        // Without a known size the new file is taken to be as large as the old.
        bool inPlace = false;
        uint64_t free = 0;
        bool freeOk = false;
        if (info.exists) {
            if (probe && probe->freeTaken) {
                freeOk = probe->freeOk;
                free = probe->free;
            } else {
                freeOk = env->FreeSpace(target, &free);
            }
        }
        if (freeOk) {
            uint64_t need = expectBytes ? expectBytes : info.size;
            inPlace = free < need && (spreads || free + info.size >= need);
        }
        if (!inPlace && !info.exists) {
            // A new file: made without a name, it appears only when complete and leaves
            // nothing behind however the program ends.
            s = env->CreateUnnamed(DirOf(target), &file);
            if (!s.ok()) inPlace = true;  // as where no temporary file can be made
            else if (file) output = Output::Unnamed;
        }
        if (!inPlace && output != Output::Unnamed) {
            s = env->CreateTemp(DirOf(target), &tempName, &file);
            if (s.ok()) {
                output = Output::Temp;
                // The replacement keeps the permissions of the file it replaces.
                if (info.exists) env->CopyPermissions(target, tempName).Ignore();
                env->AddPending(tempName, -1);
            } else {
                // No new file can be made beside it (a directory closed to writing that
                // holds a writable file): written in place.
                inPlace = true;
            }
        }
        if (inPlace) {
            output = Output::InPlace;
            s = env->Open(target, platform::OpenMode::Write, &file);
            if (s.ok()) env->AddPending(target, -1);
        }
    }
    if (!s.ok()) {
        output = Output::None;
        state |= kFailBit;
        return 1;
    }
    file->SetBuffer(kStreamBuffer);
    state = 0;
    return 0;
}

void DiskSocket::failWrite(const platform::Status& s) {
    state |= kFailBit | kBadBit;
    if (!writeError.empty()) return;
    writeError = s.reason().empty() ? "unknown error" : s.reason();
    Msg("Error writing output file %s: %s: Process aborted", path.c_str(), writeError.c_str());
}

int16_t DiskSocket::writeBytes(const void* buf, size_t n) {
    if (n == 0) return 0;
    if (!file) return state |= kFailBit | kBadBit;
    // After a failure nothing more is written: the file is discarded at close.
    if (!writeError.empty()) return state |= kFailBit | kBadBit;
    platform::Status s = file->Write(buf, n);
    if (!s.ok()) failWrite(s);
    return state;
}

int16_t DiskSocket::write(const void* buf, uint16_t n) { return writeBytes(buf, n); }

int16_t DiskSocket::writeStr(const char* s) { return writeBytes(s, std::strlen(s)); }

int16_t DiskSocket::writeText(const char* s) { return writeStr(s); }

// What a discarded output leaves: nothing new, and an earlier file as it was.
void DiskSocket::discard() {
    platform::Env* env = platform::GetEnv();
    switch (output) {
        case Output::Temp:
            env->Remove(tempName).Ignore();
            env->DropPending(tempName);
            break;
        case Output::Published:  // named, then its close failed: it was new
            env->Remove(target).Ignore();
            break;
        case Output::InPlace:
            env->DropPending(target);
            if (env->Remove(target).ok()) Msg("Incomplete output file %s removed", path.c_str());
            break;
        case Output::Append:
            env->DropPending(target);
            if (lengthBefore < 0)
                env->Remove(target).Ignore();
            else
                env->Truncate(target, uint64_t(lengthBefore)).Ignore();
            break;
        default:
            break;
    }
    output = Output::None;
}

int16_t DiskSocket::close() {
    if (!file) return state |= kFailBit;
    // The last flush and the close, each checked: either may be where a full disk shows.
    platform::Status s = output == Output::None ? platform::Status::Ok() : file->Flush();
    if (s.ok() && writeError.empty() && output == Output::Unnamed) {
        s = platform::GetEnv()->Publish(file.get(), target);
        if (s.ok()) output = Output::Published;
    }
    s.Update(file->Close());
    file.reset();
    if (output == Output::None) {  // an input
        state = s.ok() ? 0 : int16_t(kFailBit | kBadBit);
        return state;
    }
    if (!s.ok()) failWrite(s);
    if (writeError.empty() && output == Output::Temp) {
        platform::Env* env = platform::GetEnv();
        platform::Status r = env->Rename(tempName, target);
        if (!r.ok()) failWrite(r);
        else {
            env->DropPending(tempName);
            output = Output::None;
        }
    }
    if (!writeError.empty()) {
        discard();
        return state |= kFailBit | kBadBit;
    }
    if (output != Output::None) platform::GetEnv()->DropPending(target);
    output = Output::None;
    state = 0;
    return 0;
}

void DiskSocket::abandon() {
    if (file) {
        file->Close().Ignore();
        file.reset();
    }
    discard();
}

int16_t DiskSocket::setName(const char* s) {
    name = s ? s : "";
    return 0;
}

int16_t DiskSocket::read(void* buf, int32_t n) {
    if (n <= 0) return n == 0 ? state : (state |= kFailBit);
    size_t got = 0;
    bool bad = false;
    if (file) bad = !file->Read(buf, size_t(n), &got).ok();
    if (got < size_t(n)) {
        // Never leave stale bytes behind a short read.
        std::memset(static_cast<uint8_t*>(buf) + got, 0, size_t(n) - got);
        state |= kFailBit;
        if (bad) state |= kBadBit;
    }
    return state;
}

int16_t DiskSocket::readWord(char* buf) {
    buf[0] = '\0';
    if (!file) return state |= kFailBit;
    int c;
    do c = file->GetChar();
    while (c != EOF && std::isspace(c));
    size_t n = 0;
    while (c != EOF && !std::isspace(c)) {
        if (n < kWordMax) buf[n++] = char(c);
        c = file->GetChar();
    }
    buf[n] = '\0';
    if (n == 0) state |= kFailBit;
    return state;
}

int16_t DiskSocket::isGood() { return state == 0 ? 1 : 0; }

int16_t DiskSocket::seek(uint32_t offset) {
    if (!file) return state |= kFailBit;
    platform::Status s = file->Seek(offset);
    if (!s.ok()) {
        // Moving an output's position writes out what it buffered.
        if (output != Output::None) failWrite(s);
        return state |= kFailBit;
    }
    if (!writeError.empty()) return state;
    state = 0;
    return 0;
}

const char* DiskSocket::timeStamp() {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    stampText[0] = '\0';
    std::time_t mtime = 0;
    if (!file || !file->ModTime(&mtime)) return stampText;
    std::tm t = platform::LocalTime(mtime);
    if (t.tm_wday < 0 || t.tm_wday > 6 || t.tm_mon < 0 || t.tm_mon > 11) return stampText;
    std::snprintf(stampText, sizeof stampText, "%s %s %02d %02d:%02d:%02d %04d\n",
                  kDays[t.tm_wday], kMonths[t.tm_mon], t.tm_mday, t.tm_hour, t.tm_min,
                  t.tm_sec, t.tm_year + 1900);
    return stampText;
}

// ---- SpanSocket (plain part) -----------------------------------------------------------

int16_t SpanSocket::close() {
    if (file) return DiskSocket::close();
    return 0;
}

void SpanSocket::closeReset() {
    static_cast<void>(close());  // a failure has been told and undone
    reset();
}

void CloseAndFree(SpanSocket*& soc) {
    if (!soc) return;
    static_cast<void>(soc->close());  // an input: nothing to keep or report
    delete soc;
    soc = nullptr;
}

int16_t FinishOutput(SpanSocket*& soc, int16_t result) {
    if (!soc) return result;
    if (soc->writeFailed()) {  // whatever else went wrong, the output could not be written
        soc->abandon();
        result = kOutputFailed;
    } else if (result != 0) {
        soc->abandon();
    } else if (soc->close() != 0) {
        result = kOutputFailed;
    }
    delete soc;
    soc = nullptr;
    return result;
}

void DropOutput(SpanSocket*& soc) {
    if (!soc) return;
    soc->abandon();
    delete soc;
    soc = nullptr;
}

int16_t SpanSocket::readToken(char* buf, int16_t size) {
    if (size > 0) buf[0] = '\0';
    if (size < 2 || !file) return 1;
    int c;
    for (;;) {  // skip separators
        if (state) return 1;
        c = file->GetChar();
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
        c = file->GetChar();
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
        platform::Env* env = platform::GetEnv();
        Probe probe;
        probe.info = env->Stat(path);
        if (probe.info.exists && !platform::IsWritable(path)) {
            Msg("File access denied: Process aborted");
            return 12;
        }
        probe.freeTaken = true;
        probe.freeOk = env->FreeSpace(path, &probe.free);
        bool ok = probe.freeOk;
        // The room for the output: the free space and the file it replaces, as RoomFor.
        uint32_t free = ok ? Saturate(probe.free) : 0;
        uint32_t size = probe.info.exists && probe.info.regular ? Saturate(probe.info.size) : 0;
        uint32_t roomFor = Saturate(uint64_t(free) + size);
        if (!ok) {
            Msg("Cannot find the drive or directory of %s: Process aborted", path.c_str());
            return 10;
        }
        if (roomFor < need) {
            Msg("Insufficient Disk Space:");
            return 10;
        }
        kind = -1;
        if (file) {
            state |= kFailBit;
            return 1;
        }
        writeError.clear();
        return openOutput(&probe);
    } else if (FileSize(path.c_str()) == 0) {
        Msg("Error Reading File: %s", path.c_str());
        return 11;
    }
    kind = -1;
    return DiskSocket::open();
}

int16_t SpanSocket::copyTo(FileSocket* out, ChunkHook hook, void* context) {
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
        uint32_t offset = 0;
        do {
            int32_t chunk = std::min(remaining, kCopyChunk);
            MsgRaw("*");
            int16_t r = read(buf, chunk);
            MsgRaw("*");
            ConsoleFlush();
            if (r == 0 && hook) hook(buf, chunk, offset, context);
            status = r != 0 ? r : out->write(buf, uint16_t(chunk));
            remaining -= kCopyChunk;
            offset += uint32_t(chunk);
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
    platform::FileInfo info = platform::GetEnv()->Stat(path);
    return info.exists && info.regular ? Saturate(info.size) : 0;
}

uint32_t DiskFree(const char* path, bool* ok) {
    uint64_t bytes = 0;
    bool good = platform::GetEnv()->FreeSpace(path, &bytes);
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
