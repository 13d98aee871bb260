// ASCII data into a display file: a copy of the display file in which the first vector's
// points are those of an ASCII file (the count N, then N pairs of real and imaginary
// part, separated by blanks, commas, tabs, line ends or NUL bytes). Points beyond N are
// zero; everything else is copied unchanged.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "files/buffer.h"
#include "files/filetype.h"
#include "frame/console.h"
#include "frame/frame.h"
#include "io/bytes.h"

namespace {

constexpr int16_t kTokenSize = 40;  // at most 39 characters a token

// A token longer than the buffer is refused whole, never split into two numbers: the
// reader stops at the limit with the stream still good, where the end of the file would
// have left it failed.
bool NextToken(SpanSocket* in, char* tok) {
    return in->readToken(tok, kTokenSize) == 0 || !in->isGood();
}

// A count, read in 64 bits and held within 32, the same on every platform.
bool NextCount(SpanSocket* in, int32_t* v) {
    char tok[kTokenSize];
    int64_t value = 0;
    if (!NextToken(in, tok) || !tok[0] || !ClampedDecimal(tok, INT32_MIN, INT32_MAX, &value))
        return false;
    *v = int32_t(value);
    return true;
}

bool NextFloat(SpanSocket* in, float* v) {
    char tok[kTokenSize];
    return NextToken(in, tok) && tok[0] && std::sscanf(tok, "%f", v) == 1;
}

// The replacement points and where they go in the copy: the bytes that follow the first
// "Vector Data:" tag of the file, wherever the copy's chunks divide them.
struct Patch {
    const uint8_t* bytes;
    uint32_t start;  // offset in the file
    uint32_t len;
};

void ApplyPatch(uint8_t* chunk, int32_t len, uint32_t offset, void* context) {
    const Patch& p = *static_cast<const Patch*>(context);
    uint64_t from = std::max<uint64_t>(offset, p.start);
    uint64_t to = std::min<uint64_t>(uint64_t(offset) + uint32_t(len), uint64_t(p.start) + p.len);
    if (from < to)
        std::memcpy(chunk + (from - offset), p.bytes + (from - p.start), size_t(to - from));
}

// Offset just past the first "Vector Data:" tag of the file, read from its start; false
// when there is none with room for len bytes behind it.
bool FindVectorData(SpanSocket* in, uint32_t len, uint32_t* start) {
    static const char kTag[] = "Vector Data:";
    constexpr size_t kTagLen = sizeof kTag - 1;
    constexpr uint32_t kMaxDisplayFile = 1u << 24;  // far beyond any display's size
    uint32_t size = FileSize(in->path.c_str());
    if (size > kMaxDisplayFile) return false;
    std::vector<uint8_t> all(size);
    if (in->seek(0) != 0 || (size && in->read(all.data(), int32_t(size)) != 0)) return false;
    auto at = std::search(all.begin(), all.end(), kTag, kTag + kTagLen);
    if (at == all.end()) return false;
    uint64_t behind = uint64_t(at - all.begin()) + kTagLen;
    if (behind + len > size) return false;
    *start = uint32_t(behind);
    return true;
}

}  // namespace

int16_t ReplaceData(SpanSocket* inSoc, FileSocket* outSoc, const char* asciiName, DisplayBuf& d) {
    SpanSocket* asciiSoc = new (std::nothrow) SpanSocket(asciiName);
    if (!asciiSoc) AssertFail("asciiSoc", __FILE__, __LINE__);
    asciiSoc->setMode(0);
    if (asciiSoc->openGuarded(100) != 0) {
        if (!asciiSoc->isGood()) Msg("Error opening input file: Process aborted");
        delete asciiSoc;
        return 1;
    }

    int32_t n = 0;
    if (!NextCount(asciiSoc, &n)) {
        CloseAndFree(asciiSoc);
        Msg("Error Reading File: %s , bad point count: Process aborted", asciiName);
        return 1;
    }

    d.inSoc = inSoc;
    d.outSoc = outSoc;
    d.settings.reset();
    if (TransferTag(inSoc, "Settings Header:", 0) != 0 || d.settings.transfer(inSoc, 0) != 0) {
        CloseAndFree(asciiSoc);
        Msg("Invalid file format: process aborted");
        return 3;
    }
    if (!CheckDisplayVersion(d)) {
        CloseAndFree(asciiSoc);
        Msg("Invalid file version: process aborted");
        return 3;
    }
    ReadDisplayPrefix(d);
    // The stored vector must be one the reader accepts.
    if (!d.settings.isGood() || d.numPts <= 0 || d.numPts > kMaxDisplayPoints) {
        CloseAndFree(asciiSoc);
        Msg("Invalid file format: process aborted");
        return 3;
    }
    int32_t numPts = d.numPts;
    if (n > numPts) n = numPts;

    // Zeroed, so the points after the last pair read are 0.0 + 0.0i.
    std::unique_ptr<uint8_t[]> patch(new (std::nothrow) uint8_t[size_t(numPts + 1) * 8]());
    if (!patch) {
        CloseAndFree(asciiSoc);
        return 1;
    }
    if (n < 0) {
        CloseAndFree(asciiSoc);
        Msg("Error Reading File: %s , bad point count: Process aborted", asciiName);
        return 1;
    }
    for (int32_t i = 0; i < n; ++i) {
        float re = 0.0f, im = 0.0f;
        if (!NextFloat(asciiSoc, &re) || !NextFloat(asciiSoc, &im)) {
            // The output stays empty; the user is told which pair stopped it.
            CloseAndFree(asciiSoc);
            Msg("Error Reading File: %s , bad number in pair %ld: Process aborted", asciiName,
                long(i) + 1);
            return 1;
        }
        PutLEFloat(&patch[size_t(i) * 8], re);
        PutLEFloat(&patch[size_t(i) * 8 + 4], im);
    }
    CloseAndFree(asciiSoc);

    Patch p{patch.get(), 0, uint32_t(numPts) * 8};
    if (!FindVectorData(inSoc, p.len, &p.start)) return 1;
    inSoc->seek(0);
    return inSoc->copyTo(outSoc, ApplyPatch, &p);
}
