// Little-endian (instrument files) and big-endian (SDF files) encoding of fixed-width
// values, in one place. Format code never copies structs to or from bytes.
#pragma once

#include <cstdint>
#include <cstring>

// Shifts work on the value, not on memory, so the result is the same on any host: 0x1234 is stored
// as 34 12.
inline void PutLE16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void PutLE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}
// Copying the bits with memcpy avoids an aliasing violation; 1.0f is 0x3F800000 and is stored as
// 00 00 80 3F.
inline void PutLEFloat(uint8_t* p, float f) { uint32_t v; std::memcpy(&v, &f, 4); PutLE32(p, v); }
inline void PutLEDouble(uint8_t* p, double d) {
    uint64_t v; std::memcpy(&v, &d, 8);
    PutLE32(p, uint32_t(v)); PutLE32(p + 4, uint32_t(v >> 32));
}

inline uint16_t GetLE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t GetLE32(const uint8_t* p) {
    // Each byte is widened before its shift: as a plain int, a byte of 0x80 or more shifted by 24
    // would reach the sign bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline float GetLEFloat(const uint8_t* p) { uint32_t v = GetLE32(p); float f; std::memcpy(&f, &v, 4); return f; }
inline double GetLEDouble(const uint8_t* p) {
    // The upper half must be 64 bits wide before the shift, since shifting a 32-bit value by 32 is
    // undefined.
    uint64_t v = GetLE32(p) | (uint64_t(GetLE32(p + 4)) << 32);
    double d; std::memcpy(&d, &v, 8); return d;
}

inline uint16_t GetBE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t GetBE32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
// The high word comes first here, the reverse of GetLEDouble.
inline uint64_t GetBE64(const uint8_t* p) { return (uint64_t(GetBE32(p)) << 32) | GetBE32(p + 4); }
inline float GetBEFloat(const uint8_t* p) { uint32_t v = GetBE32(p); float f; std::memcpy(&f, &v, 4); return f; }
inline double GetBEDouble(const uint8_t* p) { uint64_t v = GetBE64(p); double d; std::memcpy(&d, &v, 8); return d; }
