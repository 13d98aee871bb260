// The SDF reader. Every number in an SDF file is big-endian. Records are read whole at
// their revision-3.0 size, upgraded while still in file byte order, and then turned into
// host order field by field from one descriptor table per record type. Every count, index
// and offset taken from the file is checked before it is used, and a read that delivers
// less than the record or the values asked for is a failure.
#include "sdf.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "io/bytes.h"
#include "platform/env.h"

namespace trcimp {

namespace {

// One aligned block of an attached file, kept so that the header records are read from
// the file once however often the operations ask for them: they lie close together, and
// one block usually holds them all.
constexpr int64_t kSdfBlock = 4096;
constexpr size_t kSdfKeptBlocks = 16;
struct SdfBlock {
    int64_t start = 0;  // a multiple of kSdfBlock
    size_t got = 0;     // fewer than kSdfBlock only at the end of the file
    uint8_t bytes[kSdfBlock] = {};
};

struct SdfSlot {
    std::unique_ptr<platform::File> stream;
    uint8_t fileHdr[kSdfFileHdrSize] = {};  // as read at attach, upgraded, file byte order
    int32_t clipCount = 0;
    std::vector<SdfBlock> blocks;  // read since attach; emptied at detach
    int32_t fileReads = 0;         // reads of header blocks from the file since attach
};

SdfSlot slots[kSdfMaxFiles];
char nameBuf[kSdfNameSize];

// Offsets beyond this are absurd for a file of 32-bit record offsets.
constexpr int64_t kMaxOffset = int64_t(1) << 40;

void PutBE16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
void PutBE32(uint8_t* p, uint32_t v) {
    PutBE16(p, uint16_t(v >> 16));
    PutBE16(p + 2, uint16_t(v));
}
void PutBE64(uint8_t* p, uint64_t v) {
    PutBE32(p, uint32_t(v >> 32));
    PutBE32(p + 4, uint32_t(v));
}
void PutBEDouble(uint8_t* p, double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    PutBE64(p, v);
}
int16_t BE16(const uint8_t* rec, int off) { return int16_t(GetBE16(rec + off)); }
int32_t BE32(const uint8_t* rec, int off) { return int32_t(GetBE32(rec + off)); }

// A float32 of an older revision widened to float64: zero exponent gives 0.0, an
// all-ones exponent the float32 nearest 1.0e38.
double Widen(const uint8_t* p) {
    uint32_t bits = GetBE32(p);
    uint32_t exponent = (bits >> 23) & 0xFF;
    if (exponent == 0) return 0.0;
    if (exponent == 0xFF) return double(1.0e38f);
    return double(GetBEFloat(p));
}

// a * b + c with every operand non-negative and the result within kMaxOffset.
bool MulAdd(int64_t a, int64_t b, int64_t c, int64_t* r) {
    if (a < 0 || b < 0 || c < 0) return false;
    if (a != 0 && b > kMaxOffset / a) return false;
    int64_t v = a * b;
    if (c > kMaxOffset - v) return false;
    *r = v + c;
    return true;
}

bool SeekTo(platform::File* f, int64_t offset) {
    if (offset < 0 || offset > kMaxOffset) return false;
    return f->Seek(uint64_t(offset)).ok();
}

// Up to n bytes; the count delivered (a read error delivers what came before it).
size_t ReadSome(platform::File* f, void* buf, size_t n) {
    size_t got = 0;
    f->Read(buf, n, &got).Ignore();
    return got;
}

bool ReadExact(platform::File* f, void* buf, size_t n) { return ReadSome(f, buf, n) == n; }

// Reads a record of fixed revision-3.0 size from the current position (the file header at
// attach). An older, shorter record may be the last thing in the file, so the read must
// deliver the record's own bytes (at most size); what lies beyond them and beyond the end
// of the file is zero.
bool ReadRecord(platform::File* f, uint8_t* rec, int size) {
    size_t got = ReadSome(f, rec, size_t(size));
    if (got < size_t(size)) std::memset(rec + got, 0, size_t(size) - got);
    if (got < 6) return false;
    int64_t own = BE32(rec, 2);
    if (own > size) own = size;
    return int64_t(got) >= own;
}

// The kept block that starts at start, read from the file when it is not kept yet; null
// when the offset cannot be reached.
const SdfBlock* BlockAt(SdfSlot& s, int64_t start) {
    for (const SdfBlock& b : s.blocks)
        if (b.start == start) return &b;
    if (!SeekTo(s.stream.get(), start)) return nullptr;
    // A few blocks at most: a damaged file that points all over itself must not make the
    // reader keep it all. Beyond them the oldest kept block is replaced.
    SdfBlock* kept;
    if (s.blocks.size() < kSdfKeptBlocks) {
        s.blocks.reserve(kSdfKeptBlocks);
        s.blocks.emplace_back();
        kept = &s.blocks.back();
    } else {
        kept = &s.blocks[size_t(s.fileReads) % kSdfKeptBlocks];  // filled in read order
    }
    SdfBlock& b = *kept;
    b.start = start;
    b.got = ReadSome(s.stream.get(), b.bytes, sizeof b.bytes);
    ++s.fileReads;
    return &b;
}

// Up to n bytes at offset into buf, from the kept blocks; the count delivered (fewer at
// the end of the file), or -1 when the offset cannot be reached.
int64_t ReadAt(SdfSlot& s, int64_t offset, uint8_t* buf, size_t n) {
    if (offset < 0 || offset > kMaxOffset) return -1;
    size_t done = 0;
    while (done < n) {
        const int64_t at = offset + int64_t(done);
        const SdfBlock* b = BlockAt(s, at - at % kSdfBlock);
        if (!b) return done ? int64_t(done) : -1;
        const size_t in = size_t(at - b->start);
        if (in >= b->got) break;  // the end of the file
        const size_t take = std::min(n - done, b->got - in);
        std::memcpy(buf + done, b->bytes + in, take);
        done += take;
        if (b->got < size_t(kSdfBlock)) break;
    }
    return int64_t(done);
}

bool PeekAt(SdfSlot& s, int64_t offset, uint8_t* buf, size_t n) {
    return ReadAt(s, offset, buf, n) == int64_t(n);
}

// A record of fixed revision-3.0 size at offset. An older, shorter record may be the last
// thing in the file, so the read must deliver the record's own bytes (at most size); what
// lies beyond them and beyond the end of the file is zero. kAbsent: the offset cannot be
// reached or holds another record type; kShort: the record is cut off.
enum RecordRead { kAbsent, kShort, kRead };
RecordRead ReadRecordAt(SdfSlot& s, int64_t offset, int16_t type, uint8_t* rec, int size) {
    int64_t got = ReadAt(s, offset, rec, size_t(size));
    if (got < 2 || int16_t(GetBE16(rec)) != type) return kAbsent;
    if (got < size) std::memset(rec + got, 0, size_t(size - got));
    if (got < 6) return kShort;
    int64_t own = BE32(rec, 2);
    if (own > size) own = size;
    return got >= own ? kRead : kShort;
}

bool HandleOk(int16_t handle) {
    return handle >= 1 && handle <= kSdfMaxFiles && slots[handle - 1].stream != nullptr;
}

// Record locations, from the counts and offsets of the slot's file-header copy.
int64_t MeasOffset(const SdfSlot& s) { return 2 + int64_t(BE32(s.fileHdr, 2)); }

// One of a run of records of a kind (data or channel headers): index k of count, the run
// at offset; the first record's size is the size of every record of the run.
bool RunOffset(SdfSlot& s, int16_t k, int countOff, int offsetOff, int64_t* offset) {
    int32_t first = BE32(s.fileHdr, offsetOff);
    if (k < 0 || k >= BE16(s.fileHdr, countOff) || first == -1) return false;
    *offset = first;
    if (k > 0) {
        uint8_t size[4];
        if (!PeekAt(s, int64_t(first) + 2, size, 4)) return false;
        if (!MulAdd(int32_t(GetBE32(size)), k, first, offset)) return false;
    }
    return true;
}

bool DataOffset(SdfSlot& s, int16_t d, int64_t* at) { return RunOffset(s, d, 24, 36, at); }
bool ChanOffset(SdfSlot& s, int16_t c, int64_t* at) { return RunOffset(s, c, 28, 44, at); }

// Data header d read and upgraded, still in file byte order.
bool ReadDataRaw(SdfSlot& s, int16_t d, uint8_t* rec) {
    int64_t at;
    if (!DataOffset(s, d, &at) || ReadRecordAt(s, at, kSdfDataHdr, rec, kSdfDataHdrSize) != kRead)
        return false;
    SdfUpgradeRecord(rec);
    return true;
}

bool VectOffset(SdfSlot& s, int16_t d, int16_t i, int16_t j, int64_t* offset) {
    int32_t first = BE32(s.fileHdr, 40);
    if (i < 0 || j < 0 || d < 0 || d >= BE16(s.fileHdr, 24) || first == -1) return false;
    uint8_t size[4];
    if (!PeekAt(s, int64_t(first) + 2, size, 4)) return false;
    uint8_t dh[kSdfDataHdrSize];
    if (!ReadDataRaw(s, d, dh)) return false;
    int64_t record;
    if (!MulAdd(j, BE16(dh, 64), i, &record) || !MulAdd(1, record, BE32(dh, 60), &record))
        return false;
    return MulAdd(int32_t(GetBE32(size)), record, first, offset);
}

int ElementSize(int16_t type) { return type == kSdfInt16 ? 2 : type == kSdfFloat64 ? 8 : 4; }
bool ElementTypeOk(int16_t type) { return type >= kSdfInt16 && type <= kSdfFloat64; }

// Values in one vector of an upgraded data header in file byte order.
bool VectorValues(const uint8_t* dh, int64_t* values) {
    int64_t perPoint;
    if (!MulAdd(BE32(dh, 134), BE16(dh, 50), 0, &perPoint)) return false;
    return MulAdd(perPoint, BE16(dh, 52) != 0 ? 2 : 1, 0, values);
}

// Bytes of n vectors of a data header.
bool VectorBytes(const uint8_t* dh, int64_t n, int64_t* bytes) {
    int16_t type = BE16(dh, 48);
    int64_t values;
    if (!ElementTypeOk(type) || !VectorValues(dh, &values)) return false;
    return MulAdd(values, ElementSize(type), 0, &values) && MulAdd(n, values, 0, bytes);
}

// Positions the stream at the first y value of vector (i, j) of data header d in the scan.
bool LocateYdata(SdfSlot& s, int16_t d, int16_t i, int16_t j, int32_t scan, int64_t* at) {
    int16_t dataCount = BE16(s.fileHdr, 24);
    int32_t yOffset = BE32(s.fileHdr, 60);
    if (i < 0 || j < 0 || d < 0 || d >= dataCount || yOffset == -1) return false;
    uint8_t head[2];
    if (!PeekAt(s, yOffset, head, 2) || int16_t(GetBE16(head)) != kSdfYdata) return false;
    int64_t offset = int64_t(yOffset) + 6;

    int64_t scans = 1;
    int16_t scanOrder = 0;
    uint8_t ss[kSdfScanStructSize];
    RecordRead scanRec = BE16(s.fileHdr, 32) < 1 || BE32(s.fileHdr, 52) == -1
                          ? kAbsent
                          : ReadRecordAt(s, BE32(s.fileHdr, 52), kSdfScanStruct, ss,
                                         kSdfScanStructSize);
    if (scanRec == kShort) return false;
    if (scanRec == kRead) {
        SdfUpgradeRecord(ss);
        scans = BE16(ss, 6);
        scanOrder = BE16(ss, 10);
    }
    int64_t used = scan;
    if (used > scans - 1) used = scans - 1;
    if (used < 0) used = 0;

    uint8_t dh[kSdfDataHdrSize];
    if (!ReadDataRaw(s, d, dh)) return false;
    if (i >= BE16(dh, 64) || j >= BE16(dh, 66)) return false;
    bool dScanned = BE16(dh, 130) != 0;
    int64_t within;  // vectors before (i, j) inside header d's block
    if (!MulAdd(j, BE16(dh, 64), i, &within)) return false;

    for (int16_t k = 0; k < (scanOrder == 0 || !dScanned ? d : dataCount); ++k) {
        uint8_t kh[kSdfDataHdrSize];
        if (!ReadDataRaw(s, k, kh)) return false;
        bool kScanned = BE16(kh, 130) != 0;
        int64_t block, n, bytes;
        if (!MulAdd(BE16(kh, 64), BE16(kh, 66), 0, &block)) return false;
        if (scanOrder == 0 || !dScanned) {
            n = kScanned ? scans : 1;
        } else {
            n = (kScanned ? used : 0) + (k < d ? 1 : 0);
        }
        if (!MulAdd(block, n, 0, &n)) return false;
        if (scanOrder != 0 && dScanned && k == d && !MulAdd(1, n, within, &n)) return false;
        if (!VectorBytes(kh, n, &bytes) || !MulAdd(1, offset, bytes, &offset)) return false;
    }
    if (scanOrder == 0 || !dScanned) {
        int64_t block, n, bytes;
        if (!MulAdd(BE16(dh, 64), BE16(dh, 66), 0, &block)) return false;
        if (!MulAdd(block, dScanned ? used : 0, within, &n)) return false;
        if (!VectorBytes(dh, n, &bytes) || !MulAdd(1, offset, bytes, &offset)) return false;
    }
    if (!SeekTo(s.stream.get(), offset)) return false;
    *at = offset;
    return true;
}

// Field descriptor tables: the byte-order conversion walks them from offset 0.
enum FieldKind : uint8_t {
    kEnd,
    kInt8,
    kInt16,
    kEnum16,
    kInt32,
    kFloat32,
    kFloat64,
    kBytes,
    kSubBegin,
    kSubEnd
};
struct Field {
    FieldKind kind;
    uint8_t count;  // byte count of kBytes entries
};

#define SDF_UNIT                                                                                 \
    {kSubBegin, 0}, {kBytes, 10}, {kFloat32, 0}, {kInt8, 0}, {kInt8, 0}, {kInt8, 0}, {kInt8, 0}, \
        {kInt8, 0}, {kInt8, 0}, {kInt8, 0}, {kInt8, 0}, {                                        \
        kSubEnd, 0                                                                               \
    }

const Field kFileHdrFields[] = {
    {kInt16, 0}, {kInt32, 0}, {kInt16, 0}, {kEnum16, 0}, {kInt16, 0}, {kInt16, 0}, {kInt16, 0},
    {kBytes, 8}, {kInt16, 0}, {kInt16, 0}, {kInt16, 0},  {kInt16, 0}, {kInt16, 0}, {kInt16, 0},
    {kInt32, 0}, {kInt32, 0}, {kInt32, 0}, {kInt32, 0},  {kInt32, 0}, {kInt32, 0}, {kInt32, 0},
    {kInt16, 0}, {kInt16, 0}, {kInt32, 0}, {kInt32, 0},  {kInt32, 0}, {kEnd, 0}};
const Field kMeasHdrFields[] = {
    {kInt16, 0},   {kInt32, 0},   {kInt32, 0},  {kFloat32, 0}, {kFloat32, 0},
    {kInt32, 0},   {kInt16, 0},   {kInt16, 0},  {kInt16, 0},   {kEnum16, 0},
    {kInt32, 0},   {kFloat32, 0}, {kBytes, 60}, {kFloat32, 0}, {kFloat64, 0},
    {kFloat64, 0}, {kFloat64, 0}, {kEnum16, 0}, {kInt16, 0},   {kEnum16, 0},
    {kFloat64, 0}, {kInt32, 0},   {kInt32, 0},  {kFloat64, 0}, {kEnd, 0}};
const Field kDataHdrFields[] = {
    {kInt16, 0}, {kInt32, 0},   {kInt32, 0},   {kBytes, 16},  {kEnum16, 0}, {kEnum16, 0},
    {kInt16, 0}, {kInt16, 0},   {kFloat32, 0}, {kFloat32, 0}, {kEnum16, 0}, {kEnum16, 0},
    {kInt16, 0}, {kEnum16, 0},  {kInt16, 0},   {kInt16, 0},   {kInt16, 0},  {kInt16, 0},
    {kInt16, 0}, {kInt32, 0},   {kInt16, 0},   {kInt16, 0},   SDF_UNIT,     {kInt16, 0},
    SDF_UNIT,    {kFloat64, 0}, {kFloat64, 0}, {kInt16, 0},   {kInt16, 0},  {kInt32, 0},
    {kInt32, 0}, {kInt16, 0},   {kInt16, 0},   {kInt16, 0},   {kEnd, 0}};
const Field kVectHdrFields[] = {{kInt16, 0}, {kInt32, 0}, {kInt32, 0}, {kInt16, 0},
                                {kInt16, 0}, {kInt16, 0}, {kInt16, 0}, {kEnd, 0}};
const Field kChanHdrFields[] = {
    {kInt16, 0},    {kInt32, 0},   {kInt32, 0},   {kBytes, 30},  {kBytes, 12},  {kBytes, 12},
    {kSubBegin, 0}, {kEnum16, 0},  {kEnum16, 0},  {kFloat32, 0}, {kFloat32, 0}, {kFloat32, 0},
    {kFloat32, 0},  {kFloat32, 0}, {kSubEnd, 0},  {kEnum16, 0},  {kFloat32, 0}, {kFloat32, 0},
    {kEnum16, 0},   {kInt16, 0},   {kEnum16, 0},  {kEnum16, 0},  {kBytes, 10},  SDF_UNIT,
    {kFloat32, 0},  {kFloat32, 0}, {kEnum16, 0},  {kInt16, 0},   {kInt16, 0},   {kFloat64, 0},
    {kFloat64, 0},  {kFloat64, 0}, {kFloat64, 0}, {kFloat64, 0}, {kFloat64, 0}, {kFloat64, 0},
    {kInt16, 0},    {kInt16, 0},   {kEnd, 0}};
const Field kScanStructFields[] = {{kInt16, 0},  {kInt32, 0},  {kInt16, 0}, {kInt16, 0},
                                   {kEnum16, 0}, {kEnum16, 0}, SDF_UNIT,    {kEnd, 0}};
const Field kDataRecordFields[] = {{kInt16, 0}, {kInt32, 0}, {kEnd, 0}};
const Field kScanDesc20Fields[] = {{kInt16, 0}, {kInt32, 0},  {kInt32, 0}, {kInt32, 0},
                                   {kInt32, 0}, {kEnum16, 0}, {kEnd, 0}};
const Field kScanDesc54Fields[] = {{kInt16, 0},  {kInt32, 0},  {kInt32, 0}, {kInt32, 0},
                                   {kEnum16, 0}, {kEnum16, 0}, {kInt16, 0}, {kBytes, 10},
                                   {kEnum16, 0}, SDF_UNIT,     {kEnd, 0}};
const Field kByteAreaFields[] = {{kInt16, 0},  {kInt32, 0},  {kInt32, 0}, {kInt32, 0}, {kInt32, 0},
                                 {kEnum16, 0}, {kEnum16, 0}, {kInt16, 0}, {kEnd, 0}};

#undef SDF_UNIT

const Field* FieldsOf(int16_t type) {
    switch (type) {
        case 10:
            return kFileHdrFields;
        case 11:
            return kMeasHdrFields;
        case 12:
            return kDataHdrFields;
        case 13:
            return kVectHdrFields;
        case 14:
            return kChanHdrFields;
        case 15:
            return kScanStructFields;
        case 16:
        case 17:
            return kDataRecordFields;
        case 18:
            return kScanDesc20Fields;
        case 19:
            return kScanDesc54Fields;
        case 20:
            return kByteAreaFields;
        default:
            return nullptr;
    }
}

// Reads the header of a kind and fixed size at offset, upgrades it and converts it into dest.
int16_t ReadHeader(SdfSlot& s, int64_t offset, uint8_t* dest, int size, int16_t type) {
    if (ReadRecordAt(s, offset, type, dest, size) != kRead) return -1;
    SdfUpgradeRecord(dest);
    SdfRecordToNative(dest, type);
    return 0;
}

// Value i of a chunk in file byte order, as a host-order value in out.
void ValueToHost(const uint8_t* in, int16_t type, uint8_t* out) {
    switch (type) {
        case kSdfInt16: {
            uint16_t v = GetBE16(in);
            std::memcpy(out, &v, 2);
            break;
        }
        case kSdfFloat64: {
            uint64_t v = GetBE64(in);
            std::memcpy(out, &v, 8);
            break;
        }
        default: {
            uint32_t v = GetBE32(in);
            std::memcpy(out, &v, 4);
            break;
        }
    }
}

// Scale, integer scale and offset of vector (i, j) of data header d (host order).
bool ScaleFactors(int16_t handle, const uint8_t* dh, int16_t d, int16_t i, int16_t j, double* scale,
                  double* intScale, double* offset) {
    *scale = 1.0;
    *intScale = 1.0;
    *offset = 0.0;
    uint8_t vh[kSdfVectHdrSize];
    if (SdfVectHdr(handle, d, i, j, vh) != 0) return false;
    int16_t yType = SdfGet16(dh, 48);
    for (int ch = 0; ch < 2; ++ch) {
        int16_t index = SdfGet16(vh, 10 + 2 * ch);
        double p = SdfGet16(vh, 14 + 2 * ch) / 48.0;
        if (index < 0 || p == 0.0) continue;
        uint8_t chh[kSdfChanHdrSize];
        if (SdfChanHdr(handle, index, chh) != 0) return false;
        double f = 1.0;
        int16_t domain = SdfGet16(dh, 26);
        if (SdfGet16(dh, 132) != 0 && (domain == 0 || domain == 4)) {
            int16_t mode = SdfGet16(chh, 66);
            double a = SdfGetF32(chh, 80), b = SdfGetF32(chh, 84);
            if (mode == 0)
                f *= b;
            else if (mode == 2)
                f *= b / a;
        }
        float divisor = SdfGetF32(chh, 138);
        if (divisor != 0.0f) f /= divisor;
        if (yType == kSdfInt16 || yType == kSdfInt32) {
            *intScale *= SdfGetF64(chh, 152);
            *offset += SdfGetF64(chh, 160);
        }
        *scale *= std::pow(f, p);
    }
    return true;
}

// y rounded into an integer of limit, counting the values clipped at the limit.
int64_t RoundClip(double y, double limit, int32_t* clips) {
    if (y > limit + 0.5) {
        ++*clips;
        return int64_t(limit);
    }
    if (y < -limit - 0.5) {
        ++*clips;
        return -int64_t(limit);
    }
    if (std::isnan(y)) return 0;
    // A value just at the limit plus one half rounds to the limit, not beyond the type.
    int64_t v = int64_t(std::floor(y + 0.5));
    return v > int64_t(limit) ? int64_t(limit) : v;
}

}  // namespace

// The fields an older revision lacks are filled in and its record size becomes the
// revision-3.0 size; a record that needs no filling in keeps the size it has.
void SdfUpgradeRecord(uint8_t* rec) {
    int16_t type = BE16(rec, 0);
    int32_t size = BE32(rec, 2);
    switch (type) {
        case kSdfFileHdr:
            if (size <= 64) {
                PutBE16(rec + 64, 0);
                PutBE16(rec + 66, 0);
                PutBE32(rec + 68, 0xFFFFFFFFu);
                PutBE32(rec + 72, 0xFFFFFFFFu);
                PutBE32(rec + 76, 0xFFFFFFFFu);
            }
            break;
        case kSdfMeasHdr:
            if (size <= 102) {
                PutBEDouble(rec + 102, Widen(rec + 10));
                PutBEDouble(rec + 110, Widen(rec + 14));
                PutBEDouble(rec + 118, 0.0);
                PutBE16(rec + 126, uint16_t(-99));
                PutBE16(rec + 128, 0);
                PutBE16(rec + 130, uint16_t(-99));
                PutBEDouble(rec + 132, 0.0);
            }
            if (size <= 140) {
                PutBE32(rec + 140, uint32_t(int32_t(BE16(rec, 24))));
                PutBE32(rec + 144, uint32_t(int32_t(BE16(rec, 26))));
                PutBEDouble(rec + 148, double(BE32(rec, 30)));
            }
            if (size <= 140) PutBE32(rec + 2, kSdfMeasHdrSize);
            break;
        case kSdfDataHdr:
            if (size <= 114) {
                PutBEDouble(rec + 114, Widen(rec + 34));
                PutBEDouble(rec + 122, Widen(rec + 38));
                PutBE16(rec + 130, 1);
                PutBE16(rec + 132, 1);
            }
            if (size <= 134) {
                PutBE32(rec + 134, uint32_t(int32_t(BE16(rec, 30))));
                PutBE32(rec + 138, uint32_t(int32_t(BE16(rec, 32))));
                PutBE16(rec + 142, 1);
                PutBE16(rec + 144, 0);
                PutBE16(rec + 146, 0);
            }
            if (size <= 134) PutBE32(rec + 2, kSdfDataHdrSize);
            break;
        case kSdfVectHdr:
            PutBE32(rec + 2, kSdfVectHdrSize);
            break;
        case kSdfChanHdr:
            if (size <= 146) {
                PutBE16(rec + 146, 0);
                PutBE16(rec + 148, 1);
                PutBE16(rec + 150, 0);
                PutBEDouble(rec + 152, 1.0);
                for (int off = 160; off <= 184; off += 8) PutBEDouble(rec + off, 0.0);
            }
            if (size <= 192) {
                PutBEDouble(rec + 192, Widen(rec + 90));
                PutBEDouble(rec + 200, 0.0);
                PutBE16(rec + 208, 0);
                PutBE16(rec + 210, 0);
            }
            if (size <= 192) PutBE32(rec + 2, kSdfChanHdrSize);
            break;
        case 18:
            PutBE32(rec + 2, 20);
            break;
        default:
            break;
    }
}

void SdfRecordToNative(uint8_t* rec, int16_t type) {
    const Field* f = FieldsOf(type);
    if (f == nullptr) return;
    uint8_t* p = rec;
    for (; f->kind != kEnd; ++f) {
        switch (f->kind) {
            case kInt8:
                p += 1;
                break;
            case kInt16:
            case kEnum16: {
                uint16_t v = GetBE16(p);
                std::memcpy(p, &v, 2);
                p += 2;
                break;
            }
            case kInt32: {
                uint32_t v = GetBE32(p);
                std::memcpy(p, &v, 4);
                p += 4;
                break;
            }
            case kFloat32: {
                uint32_t v = GetBE32(p);
                float x;
                if (v == 0xFFFFFFFFu)
                    x = -FLT_MAX;
                else if (v == 0x7FFFFFFFu)
                    x = FLT_MAX;
                else
                    std::memcpy(&x, &v, 4);
                std::memcpy(p, &x, 4);
                p += 4;
                break;
            }
            case kFloat64: {
                uint64_t v = GetBE64(p);
                std::memcpy(p, &v, 8);
                p += 8;
                break;
            }
            case kBytes:
                p += f->count;
                break;
            default:
                break;  // sub-structure markers occupy no bytes
        }
    }
}

void SdfConvertValues(int32_t n, int16_t srcType, const uint8_t* src, int16_t dstType, uint8_t* dst,
                      double scale, double intScale, double offset, int32_t* clipCount) {
    int srcSize = ElementSize(srcType), dstSize = ElementSize(dstType);
    for (int32_t k = 0; k < n; ++k, src += srcSize, dst += dstSize) {
        double x;
        switch (srcType) {
            case kSdfInt16:
                x = SdfGet16(src, 0) * intScale + offset;
                break;
            case kSdfInt32:
                x = SdfGet32(src, 0) * intScale + offset;
                break;
            case kSdfFloat32:
                x = SdfGetF32(src, 0);
                break;
            default:
                x = SdfGetF64(src, 0);
                break;
        }
        x *= scale;
        switch (dstType) {
            case kSdfInt16: {
                int16_t v = int16_t(RoundClip((x - offset) / intScale, 32767.0, clipCount));
                std::memcpy(dst, &v, 2);
                break;
            }
            case kSdfInt32: {
                int32_t v = int32_t(RoundClip((x - offset) / intScale, 2147483647.0, clipCount));
                std::memcpy(dst, &v, 4);
                break;
            }
            case kSdfFloat32: {
                float v;
                if (x > 3.4028234663852886e38) {
                    v = FLT_MAX;
                    ++*clipCount;
                } else if (x < -3.4028234663852886e38) {
                    v = -FLT_MAX;
                    ++*clipCount;
                } else
                    v = float(x);
                std::memcpy(dst, &v, 4);
                break;
            }
            default:
                std::memcpy(dst, &x, 8);
                break;
        }
    }
}

int16_t SdfAttach(const char* name) {
    if (name == nullptr || std::strlen(name) >= size_t(kSdfNameSize)) return 0;
    std::strcpy(nameBuf, name);
    // Read only: a file on read-only media or owned by another user converts too.
    std::unique_ptr<platform::File> file;
    if (!platform::GetEnv()->Open(nameBuf, platform::OpenMode::Read, &file).ok()) return 0;
    platform::File* f = file.get();
    uint8_t id[2];
    int slot = 0;
    while (slot < kSdfMaxFiles && slots[slot].stream != nullptr) ++slot;
    uint8_t hdr[kSdfFileHdrSize];
    if (!SeekTo(f, 0) || !ReadExact(f, id, 2) || id[0] != 0x42 || !SeekTo(f, 2) ||
        slot == kSdfMaxFiles || !ReadRecord(f, hdr, kSdfFileHdrSize) ||
        BE16(hdr, 0) != kSdfFileHdr) {
        // The first record must be a file header: the upgrade widens a record by the kind
        // it claims, and only a file header fits this buffer.
        file->Close().Ignore();  // read only
        return 0;
    }
    SdfUpgradeRecord(hdr);
    SdfSlot& s = slots[slot];
    s.stream = std::move(file);
    s.clipCount = 0;
    std::memcpy(s.fileHdr, hdr, sizeof hdr);
    return int16_t(slot + 1);
}

int16_t SdfDetach(int16_t handle) {
    if (!HandleOk(handle)) return -1;
    SdfSlot& s = slots[handle - 1];
    s.stream->Close().Ignore();  // read only
    s.stream.reset();
    s.blocks.clear();
    s.fileReads = 0;
    return 0;
}

int16_t SdfFileHdr(int16_t handle, uint8_t* dest) {
    if (!HandleOk(handle) || dest == nullptr) return -1;
    std::memcpy(dest, slots[handle - 1].fileHdr, kSdfFileHdrSize);
    SdfRecordToNative(dest, kSdfFileHdr);
    return 0;
}

int16_t SdfMeasHdr(int16_t handle, uint8_t* dest) {
    if (!HandleOk(handle) || dest == nullptr) return -1;
    SdfSlot& s = slots[handle - 1];
    return ReadHeader(s, MeasOffset(s), dest, kSdfMeasHdrSize, kSdfMeasHdr);
}

int16_t SdfDataHdr(int16_t handle, int16_t d, uint8_t* dest) {
    if (!HandleOk(handle) || dest == nullptr) return -1;
    SdfSlot& s = slots[handle - 1];
    int64_t at;
    if (!DataOffset(s, d, &at)) return -1;
    return ReadHeader(s, at, dest, kSdfDataHdrSize, kSdfDataHdr);
}

int16_t SdfVectHdr(int16_t handle, int16_t d, int16_t i, int16_t j, uint8_t* dest) {
    if (!HandleOk(handle) || dest == nullptr) return -1;
    SdfSlot& s = slots[handle - 1];
    int64_t at;
    if (!VectOffset(s, d, i, j, &at)) return -1;
    return ReadHeader(s, at, dest, kSdfVectHdrSize, kSdfVectHdr);
}

int16_t SdfChanHdr(int16_t handle, int16_t c, uint8_t* dest) {
    if (!HandleOk(handle) || dest == nullptr) return -1;
    SdfSlot& s = slots[handle - 1];
    int64_t at;
    if (!ChanOffset(s, c, &at)) return -1;
    return ReadHeader(s, at, dest, kSdfChanHdrSize, kSdfChanHdr);
}

int16_t SdfYdata(int16_t handle, int32_t start, int16_t d, int16_t i, int16_t j, int32_t scan,
                 int32_t count, int16_t outType, void* dest, int32_t destBytes) {
    if (!HandleOk(handle) || dest == nullptr) return -1;
    SdfSlot& s = slots[handle - 1];
    uint8_t dh[kSdfDataHdrSize];
    if (SdfDataHdr(handle, d, dh) != 0 || count < 0) return -1;
    int16_t type = SdfGet16(dh, 48);
    if (!ElementTypeOk(type) || outType > kSdfFloat64) return -1;

    double scale = 1.0, intScale = 1.0, offset = 0.0;
    if (outType <= 0)
        outType = type;
    else if (!ScaleFactors(handle, dh, d, i, j, &scale, &intScale, &offset))
        return -1;
    int outSize = ElementSize(outType), size = ElementSize(type);
    if (int64_t(count) * outSize > destBytes) return -1;

    // Only values that lie inside the vector are read; positions beyond it give zeros.
    int64_t at, startByte = start >= 0 ? int64_t(start) * size : -int64_t(start);
    int64_t values = SdfGet32(dh, 134), points;
    if (!MulAdd(values < 0 ? 0 : values, SdfGet16(dh, 50) < 0 ? 0 : SdfGet16(dh, 50), 0, &points) ||
        !MulAdd(points, SdfGet16(dh, 52) != 0 ? 2 : 1, 0, &values))
        return -1;
    int64_t inside = values * size > startByte ? (values * size - startByte) / size : 0;
    int64_t toRead = inside < count ? inside : count;
    if (!LocateYdata(s, d, i, j, scan, &at)) return -1;
    if (toRead > 0 && (!MulAdd(1, at, startByte, &at) || !SeekTo(s.stream.get(), at))) return -1;

    uint8_t chunk[512], host[512];
    uint8_t* out = static_cast<uint8_t*>(dest);
    int perChunk = 512 / size;
    for (int64_t left = toRead; left > 0;) {
        int n = left < perChunk ? int(left) : perChunk;
        if (!ReadExact(s.stream.get(), chunk, size_t(n) * size)) return -1;
        for (int k = 0; k < n; ++k) ValueToHost(chunk + k * size, type, host + k * size);
        SdfConvertValues(n, type, host, outType, out, scale, intScale, offset, &s.clipCount);
        out += n * outSize;
        left -= n;
    }
    std::memset(out, 0, size_t(count - toRead) * outSize);
    return 0;
}

int32_t SdfClipCount(int16_t handle) { return HandleOk(handle) ? slots[handle - 1].clipCount : -1; }

int32_t SdfHeaderReads(int16_t handle) { return HandleOk(handle) ? slots[handle - 1].fileReads : -1; }

}  // namespace trcimp
