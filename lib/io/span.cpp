// The multi-disk form of capture/arb and waterfall files: one logical stream spread over
// numbered floppies, each file opening with the multi-disk file type header and a 12-byte
// disk header (total, pos, room), the stream bytes from pos on after it.
#include <algorithm>
#include <cstdio>

#include "frame/console.h"
#include "io/bytes.h"
#include "io/outp.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t kNoHeader = 0xFFFFFFFFu;
constexpr uint32_t kMinDiskRoom = 2048;  // a disk takes part only with this much space
constexpr uint32_t kDiskReserve = 1024;  // left free of stream data on every disk
constexpr uint32_t kFloppyBytes = 1440000;

bool Spans(int16_t kind) { return kind == kSpanCapArbKind || kind == kSpanWaterfallKind; }

}  // namespace

int16_t SpanSocket::openSpan(uint32_t streamTotal, int16_t spanKind, KindHeaderIo headerIo) {
    kindHeader = headerIo;
    if (mode != 0) {
        total = streamTotal;
        bool ok = true;
        uint32_t space = RoomFor(path.c_str(), &ok);
        if (ok && streamTotal > space) {
            // Only where the path names a medium may the user be asked for more disks.
            if (!platform::NamesRemovableMedium(path)) {
                // No drive to change disks in: refused, but never without a reason.
                Msg("Insufficient Disk Space:");
                return 12;
            }
            char text[64];
            std::snprintf(text, sizeof text, "This data will require approximately %d",
                          int((streamTotal - space) / kFloppyBytes + 1));
            if (!AskContinue(text, "additional 1.44M floppys")) return 12;
        }
    }
    expectBytes = mode != 0 ? streamTotal : 0;
    spreads = mode != 0;
    int16_t result = openGuarded(kMinDiskRoom);
    pos = kNoHeader;
    kind = spanKind;
    diskNo = 1;
    return result;
}

// The next disk while writing: ask for it (prompt set), open the file there and write its
// headers. 0, or 1 when the user declines.
int16_t SpanSocket::nextDisk(int16_t prompt) {
    if (prompt) {
        for (;;) {
            char text[32];
            std::snprintf(text, sizeof text, "(number %d )", int(diskNo));
            if (!AskContinue("Please insert another disk", text)) return 1;
            if (DiskFree(path.c_str()) < kMinDiskRoom) {
                Msg("This disk is full!");
                continue;
            }
            if (platform::GetEnv()->Stat(path).exists && !platform::IsWritable(path)) {
                Msg("%s cannot be written on this disk: the file is read-only", path.c_str());
                continue;
            }
            mode = 1;
            expectBytes = total - pos;
            if (DiskSocket::open() != 0) {
                Msg("%s cannot be created on this disk (write-protected?)", path.c_str());
                state = 0;  // told; the user may try another disk or stop
                continue;
            }
            break;
        }
    }
    ++diskNo;
    // A file of that name counts as free space only when it is being written over.
    uint32_t space = replacesOnClose() ? DiskFree(path.c_str()) : RoomFor(path.c_str());
    room = space > kDiskReserve ? space - kDiskReserve : 0;
    int16_t spanKind = kind;
    kind = -1;  // the headers go straight to the file
    if (!kindHeader || kindHeader(this, spanKind, 1) != 0) return state |= kFailBit;
    kind = spanKind;
    uint8_t head[12];
    PutLE32(head, total);
    PutLE32(head + 4, pos);
    PutLE32(head + 8, room);
    return DiskSocket::write(head, 12);
}

int16_t SpanSocket::writeLarge(const void* buf, size_t n) {
    // The multi-disk form counts every part against the room of its disk.
    if (Spans(kind)) return FileSocket::writeLarge(buf, n);
    return writeBytes(buf, n);
}

int16_t SpanSocket::write(const void* buf, uint16_t n) {
    if (!Spans(kind)) return DiskSocket::write(buf, n);
    if (pos == kNoHeader) {
        pos = 0;
        if (int16_t r = nextDisk(0)) return r;
    }
    const uint8_t* p = static_cast<const uint8_t*>(buf);
    uint32_t left = n;
    while (room < left) {
        // Fill this disk, close it (a failed flush means the disk is not complete: its file
        // is removed), go on with the next one. A disk's file appears only when complete.
        uint32_t part = room;
        if (int16_t r = DiskSocket::write(p, uint16_t(part))) return r;
        if (int16_t r = DiskSocket::close()) return r;
        pos += part;
        p += part;
        left -= part;
        room = 0;
        if (int16_t r = nextDisk(1)) return r;
    }
    pos += left;
    room -= left;
    return DiskSocket::write(p, uint16_t(left));
}

int16_t SpanSocket::openSpanRead(int16_t spanKind, KindHeaderIo headerIo) {
    kindHeader = headerIo;
    kind = spanKind;
    diskNo = 1;
    uint8_t head[12];
    int16_t r = DiskSocket::read(head, 12);
    total = GetLE32(head);
    pos = GetLE32(head + 4);
    room = GetLE32(head + 8);
    if (r != 0 || pos != 0) {
        pos = 0;
        static_cast<void>(close());  // an input
        MsgRaw("Incorrect disk");
        return insertDisk(1);
    }
    diskNo = 2;
    return 0;
}

// The next disk while reading: ask for it (prompt set), open the file there and check that
// its headers continue the stream. 0, or 1 when the user declines.
int16_t SpanSocket::insertDisk(int16_t prompt) {
    const uint32_t expected = pos;
    const uint32_t streamTotal = total;
    for (;;) {
        if (prompt) {
            char text[32];
            std::snprintf(text, sizeof text, "number %d", int(diskNo));
            if (!AskContinue("Please insert disk", text)) return 1;
            mode = 0;
            if (FileSize(path.c_str()) == 0 || DiskSocket::open() != 0) {
                state = 0;  // a missing or unreadable file: another disk is asked for
                MsgRaw("Incorrect disk");
                continue;
            }
        }
        int16_t spanKind = kind;
        int16_t found = -1;
        kind = -1;
        bool ok = kindHeader && kindHeader(this, found, 0) == 0;
        kind = spanKind;
        // The first disk sets the stream's kind; every later one must match it.
        ok = ok && (expected == 0 ? Spans(found) : found == kind);
        if (ok) {
            uint8_t head[12];
            ok = DiskSocket::read(head, 12) == 0;
            total = GetLE32(head);
            pos = GetLE32(head + 4);
            room = GetLE32(head + 8);
            ok = ok && pos == expected && (expected == 0 || total == streamTotal);
        }
        if (ok) {
            if (expected == 0) kind = found;
            ++diskNo;
            return 0;
        }
        pos = expected;
        total = streamTotal;
        prompt = 1;
        static_cast<void>(close());  // an input
        MsgRaw("Incorrect disk");
    }
}

int16_t SpanSocket::read(void* buf, int32_t n) {
    if (!Spans(kind)) return DiskSocket::read(buf, n);
    if (n < 0) return state |= kFailBit;
    if (pos == kNoHeader) {
        pos = 0;
        if (int16_t r = insertDisk(0)) return r;
    }
    uint8_t* p = static_cast<uint8_t*>(buf);
    uint32_t left = uint32_t(n);
    while (room < left) {
        uint32_t part = room;
        if (int16_t r = DiskSocket::read(p, int32_t(part))) return r;
        static_cast<void>(close());  // an input
        pos += part;
        p += part;
        left -= part;
        room = 0;
        if (int16_t r = insertDisk(1)) {
            std::fill(p, p + left, uint8_t(0));
            return r;
        }
    }
    pos += left;
    room -= left;
    return DiskSocket::read(p, int32_t(left));
}
