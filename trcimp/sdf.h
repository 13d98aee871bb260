// Reader of HP Standard Data Format (SDF) files, revision 3.0 and older: a table of five
// open files addressed by handles 1 to 5, header records located by kind and index and
// returned in native byte order in their revision-3.0 layout, and the y values of a vector
// converted to a requested numeric type and scaled to engineering units. It prints nothing.
//
// Records are byte arrays of the sizes below; after a header operation every field sits at
// its revision-3.0 offset in host byte order, read with the SdfGet... helpers.
#pragma once

#include <cstdint>
#include <cstring>

namespace trcimp {

// Record types and their revision-3.0 sizes.
constexpr int16_t kSdfFileHdr = 10;
constexpr int16_t kSdfMeasHdr = 11;
constexpr int16_t kSdfDataHdr = 12;
constexpr int16_t kSdfVectHdr = 13;
constexpr int16_t kSdfChanHdr = 14;
constexpr int16_t kSdfScanStruct = 15;
constexpr int16_t kSdfXdata = 16;
constexpr int16_t kSdfYdata = 17;

constexpr int kSdfFileHdrSize = 80;
constexpr int kSdfMeasHdrSize = 156;
constexpr int kSdfDataHdrSize = 148;
constexpr int kSdfVectHdrSize = 18;
constexpr int kSdfChanHdrSize = 212;
constexpr int kSdfScanStructSize = 36;

constexpr int kSdfMaxFiles = 5;
constexpr int kSdfNameSize = 4096;  // paths up to the system's 4095 bytes; longer are refused

// Element types of y values (data header offset 48) and of SdfYdata's output.
constexpr int16_t kSdfInt16 = 1;
constexpr int16_t kSdfInt32 = 2;
constexpr int16_t kSdfFloat32 = 3;
constexpr int16_t kSdfFloat64 = 4;

// Attaches a file: handle 1 to 5, or 0 when the name is too long, the file cannot be
// opened for reading and updating, is no SDF file, its file header cannot be read, or all
// five slots are taken.
int16_t SdfAttach(const char* name);
int16_t SdfDetach(int16_t handle);

// Header records into dest (of the record's revision-3.0 size); 0, or -1 on failure.
int16_t SdfFileHdr(int16_t handle, uint8_t* dest);
int16_t SdfMeasHdr(int16_t handle, uint8_t* dest);
int16_t SdfDataHdr(int16_t handle, int16_t d, uint8_t* dest);
int16_t SdfVectHdr(int16_t handle, int16_t d, int16_t i, int16_t j, uint8_t* dest);
int16_t SdfChanHdr(int16_t handle, int16_t c, uint8_t* dest);

// count values of vector (i, j) of data header d in the given scan, from position start
// (values; a negative start is minus a byte offset), as outType (1 to 4; 0 or less: the
// file's own type, unscaled) into dest, which holds destBytes bytes. Positions beyond the
// vector give 0. 0, or -1 on failure (nothing of the file read short, nothing written
// beyond destBytes).
int16_t SdfYdata(int16_t handle, int32_t start, int16_t d, int16_t i, int16_t j, int32_t scan,
                 int32_t count, int16_t outType, void* dest, int32_t destBytes);

// Values clipped by the conversion since the file was attached; -1 for a bad handle.
int32_t SdfClipCount(int16_t handle);
// Reads of header bytes from the file since the attach, in blocks of 4096 bytes (the y
// values not counted): each block is read once, however often its records are asked for.
// -1 for a bad handle.
int32_t SdfHeaderReads(int16_t handle);

// The record-level steps, open for tests: the upgrade of an older record still in file
// byte order (rec holds the record's revision-3.0 size), and the conversion to host order.
void SdfUpgradeRecord(uint8_t* rec);
void SdfRecordToNative(uint8_t* rec, int16_t type);

// Converts n values of srcType at src (host order) into dstType at dst, counting clips.
void SdfConvertValues(int32_t n, int16_t srcType, const uint8_t* src, int16_t dstType, uint8_t* dst,
                      double scale, double intScale, double offset, int32_t* clipCount);

// Fields of a record in host byte order.
inline int16_t SdfGet16(const uint8_t* rec, int off) {
    int16_t v;
    std::memcpy(&v, rec + off, 2);
    return v;
}
inline int32_t SdfGet32(const uint8_t* rec, int off) {
    int32_t v;
    std::memcpy(&v, rec + off, 4);
    return v;
}
inline float SdfGetF32(const uint8_t* rec, int off) {
    float v;
    std::memcpy(&v, rec + off, 4);
    return v;
}
inline double SdfGetF64(const uint8_t* rec, int off) {
    double v;
    std::memcpy(&v, rec + off, 8);
    return v;
}

}  // namespace trcimp
