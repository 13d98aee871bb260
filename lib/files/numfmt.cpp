// Exact decimal formatting of binary floating-point values for "%15.7f" and "%15.7g".
// A finite value is m * 2^e with an integer m; the digits printf shows are
// round-half-even(m * 2^e * 10^s) for the right s, computed here in 64- or 128-bit
// integers whenever the product fits, which covers every value the exports meet. The
// floats of the point lines take a shorter path: one scaling, no branch on the digits or
// the layout of the text.
#include "files/numfmt.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <tmmintrin.h>
#endif

namespace {

using u128 = unsigned __int128;

const char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr int kWidth = 15;

// Writes the n-digit decimal form of v (leading zeros included) ending just before end.
inline char* PutDigits(char* end, uint64_t v, int n) {
    while (n >= 2) {
        unsigned d = unsigned(v % 100) * 2;
        v /= 100;
        end -= 2;
        end[0] = kDigitPairs[d];
        end[1] = kDigitPairs[d + 1];
        n -= 2;
    }
    if (n) *--end = char('0' + v % 10);
    return end;
}

inline int DigitCount(uint64_t v) {
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

// Right-aligns the text [begin, end) in kWidth characters at out.
inline int Place(const char* begin, const char* end, char* out) {
    int len = int(end - begin);
    int pad = len < kWidth ? kWidth - len : 0;
    std::memset(out, ' ', size_t(pad));
    std::memcpy(out + pad, begin, size_t(len));
    return pad + len;
}

inline int BitLength(u128 v) {
    uint64_t hi = uint64_t(v >> 64);
    if (hi) return 128 - __builtin_clzll(hi);
    uint64_t lo = uint64_t(v);
    return lo ? 64 - __builtin_clzll(lo) : 0;
}

u128 Pow5(int n) {
    u128 p = 1;
    while (n-- > 0) p *= 5;
    return p;
}

// The powers of 5 that fit in 64 bits.
constexpr uint64_t kPow5[28] = {1ull, 5ull, 25ull, 125ull, 625ull, 3125ull, 15625ull,
                                78125ull, 390625ull, 1953125ull, 9765625ull, 48828125ull,
                                244140625ull, 1220703125ull, 6103515625ull, 30517578125ull,
                                152587890625ull, 762939453125ull, 3814697265625ull,
                                19073486328125ull, 95367431640625ull, 476837158203125ull,
                                2384185791015625ull, 11920928955078125ull,
                                59604644775390625ull, 298023223876953125ull,
                                1490116119384765625ull, 7450580596923828125ull};

inline int BitLength64(uint64_t v) { return v ? 64 - __builtin_clzll(v) : 0; }

// Scale (below) in 64 bits, for the common magnitudes; false when it does not fit.
inline bool Scale64(uint64_t m, int e, int s, u128* q, int* cmp) {
    int p = e + s;
    if (s >= 0) {
        if (s > 27 || BitLength64(m) + BitLength64(kPow5[s]) > 63) return false;
        uint64_t num = m * kPow5[s];
        if (p >= 0) {
            if (BitLength64(num) + p > 63) return false;
            *q = num << p;
            *cmp = -1;
            return true;
        }
        int sh = -p;
        if (sh > 62) return false;
        uint64_t r = num & ((uint64_t(1) << sh) - 1), half = uint64_t(1) << (sh - 1);
        *q = num >> sh;
        *cmp = r < half ? -1 : (r == half ? 0 : 1);
        return true;
    }
    if (-s > 27) return false;
    uint64_t den = kPow5[-s], num;
    if (p >= 0) {
        if (BitLength64(m) + p > 63 || BitLength64(den) > 62) return false;
        num = m << p;
    } else {
        if (BitLength64(den) - p > 62) return false;
        num = m;
        den <<= -p;
    }
    *q = num / den;
    uint64_t r2 = (num % den) * 2;
    *cmp = r2 < den ? -1 : (r2 == den ? 0 : 1);
    return true;
}

// q = floor(m * 2^e * 10^s) and cmp, the remainder against one half (-1 below, 0 equal,
// 1 above). False when the computation would not fit in 128 bits.
bool Scale(uint64_t m, int e, int s, u128* q, int* cmp) {
    if (Scale64(m, e, s, q, cmp)) return true;
    // 5^54 < 2^126 keeps twice any remainder below 2^128.
    if (s > 54 || s < -54) return false;
    int p = e + s;
    u128 num, den;
    if (s >= 0) {
        u128 f = Pow5(s);
        if (BitLength(m) + BitLength(f) > 127) return false;
        num = u128(m) * f;
        if (p >= 0) {
            if (BitLength(num) + p > 127) return false;
            *q = num << p;
            *cmp = -1;
            return true;
        }
        int sh = -p;
        if (sh > 126) return false;
        *q = num >> sh;
        u128 r = num & ((u128(1) << sh) - 1), half = u128(1) << (sh - 1);
        *cmp = r < half ? -1 : (r == half ? 0 : 1);
        return true;
    }
    den = Pow5(-s);
    if (p >= 0) {
        if (BitLength(m) + p > 127) return false;
        num = u128(m) << p;
    } else {
        if (BitLength(den) - p > 126) return false;
        num = m;
        den <<= -p;
    }
    *q = num / den;
    u128 r2 = (num % den) * 2;
    *cmp = r2 < den ? -1 : (r2 == den ? 0 : 1);
    return true;
}

inline bool RoundUp(u128 q, int cmp) { return cmp > 0 || (cmp == 0 && (q & 1)); }

// Splits a finite non-zero double magnitude into m * 2^e with m odd.
inline void Split(double v, uint64_t* m, int* e) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    int be = int((bits >> 52) & 0x7FF);
    uint64_t f = bits & ((uint64_t(1) << 52) - 1);
    if (be) {
        f |= uint64_t(1) << 52;
        *e = be - 1075;
    } else {
        *e = -1074;
    }
    int tz = __builtin_ctzll(f);
    *m = f >> tz;
    *e += tz;
}

int Fallback(const char* fmt, double v, char* out) {
    char tmp[kNumTextMax + 8];
    int n = std::snprintf(tmp, sizeof tmp, fmt, v);
    if (n < 0) n = 0;
    if (n > kNumTextMax) n = kNumTextMax;
    std::memcpy(out, tmp, size_t(n));
    return n;
}

// q = round-half-even(|v| * 10^7) for a finite v; false when q would reach 2^63.
inline bool FixedUnits(float v, uint64_t* q, bool* neg) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    *neg = bits >> 31;
    int be = int((bits >> 23) & 0xFF);
    uint64_t m = bits & 0x7FFFFF;
    int e;
    if (be) {
        m |= 0x800000;
        e = be - 150;
    } else {
        e = -149;
    }
    // |v| * 10^7 = m * 78125 * 2^(e + 7), with m * 78125 below 2^41.
    uint64_t num = m * 78125u;
    int p = e + 7;
    if (p >= 0) {
        if (p > 22) return false;
        *q = num << p;
    } else if (-p > 42) {
        *q = 0;  // below one half of the last decimal
    } else {
        int sh = -p;
        *q = (num + (uint64_t(1) << (sh - 1)) - 1 + ((num >> sh) & 1)) >> sh;  // half to even
    }
    return true;
}

// The seven decimals of q % 10^7 at out.
inline void PutSevenDecimals(char* out, uint32_t frac) {
    uint32_t hi = frac / 10000, lo = frac % 10000;
    out[0] = char('0' + hi / 100);
    std::memcpy(out + 1, kDigitPairs + 2 * (hi % 100), 2);
    std::memcpy(out + 3, kDigitPairs + 2 * (lo / 100), 2);
    std::memcpy(out + 5, kDigitPairs + 2 * (lo % 100), 2);
}

// The four ASCII digits of 0..9999, the first in the lowest byte when stored with memcpy.
struct DigitQuads {
    uint32_t q[10000];
    constexpr DigitQuads() : q() {
        for (uint32_t i = 0; i < 10000; ++i) {
            uint32_t d0 = '0' + i / 1000, d1 = '0' + i / 100 % 10, d2 = '0' + i / 10 % 10,
                     d3 = '0' + i % 10;
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            q[i] = d0 << 24 | d1 << 16 | d2 << 8 | d3;
#else
            q[i] = d0 | d1 << 8 | d2 << 16 | d3 << 24;
#endif
        }
    }
};
constexpr DigitQuads kDigitQuads;

// The eight decimal digits of v < 10^8 as ASCII in one word, the first digit in the lowest
// byte: two four-digit lanes split into two-digit and then one-digit lanes, each division
// by 100 and by 10 a multiplication that is exact for the lane's range.
inline uint64_t EightDigits(uint32_t v) {
    const uint64_t merged = uint64_t(v / 10000) | uint64_t(v % 10000) << 32;
    const uint64_t top = ((merged * 10486) >> 20) & 0x0000007F0000007Full;  // lane / 100
    const uint64_t hundreds = ((merged - 100 * top) << 16) + top;
    const uint64_t tens = ((hundreds * 103) >> 10) & 0x000F000F000F000Full;  // lane / 10
    return (tens + ((hundreds - 10 * tens) << 8)) + 0x3030303030303030ull;
}

// The "%15.7g" text of the seven significant digits d (10^6 to 10^7, the rounding
// done) of a value of decimal exponent x: fixed or exponent style by x, trailing zeros
// dropped, right-aligned in 15 characters. The bytes from out + 15 to out + 24 may be
// overwritten as scratch; the callers write what follows the text after it.
inline int EmitGeneral(bool neg, uint64_t d, int x, char* out) {
    if (d == 10000000u) {
        d = 1000000u;
        ++x;
    }
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The seven digits in bytes 0 to 6, then a '0'.
    const uint64_t w = EightDigits(uint32_t(d)) >> 8 | uint64_t('0') << 56;
    const uint64_t z = w ^ 0x3030303030303030ull;  // a '0' becomes a zero byte
    const int nd = (63 - __builtin_clzll(z)) / 8 + 1;  // digits left once trailing zeros go
    std::memset(out, ' ', kWidth);
    if (x < -4 || x >= 7) {
        const int ax = x < 0 ? -x : x;
        const int len = neg + (nd > 1 ? nd + 1 : 1) + 2 + (ax >= 100 ? 3 : 2);
        char* c = out + kWidth - len;
        *c = '-';
        c += neg;
        c[0] = char(w);
        c[1] = '.';
        const uint64_t rest = w >> 8;
        std::memcpy(c + 2, &rest, 8);
        c += nd > 1 ? nd + 1 : 1;
        c[0] = 'e';
        c[1] = x < 0 ? '-' : '+';
        c += 2;
        if (ax >= 100) *c++ = char('0' + ax / 100);
        std::memcpy(c, kDigitPairs + 2 * (ax % 100), 2);
    } else if (x >= 0) {
        // The integer digits, then the point and the rest when any is left.
        const int len = neg + (nd > x + 1 ? nd + 1 : x + 1);
        char* c = out + kWidth - len;
        *c = '-';
        c += neg;
        std::memcpy(c, &w, 8);
        c[x + 1] = '.';
        const uint64_t rest = w >> (8 * (x + 1));
        std::memcpy(c + x + 2, &rest, 8);
    } else {
        const int len = neg + 1 - x + nd;
        char* c = out + kWidth - len;
        *c = '-';
        c += neg;
        std::memcpy(c, "0.0000", 6);
        std::memcpy(c + 1 - x, &w, 8);
    }
    return kWidth;
#else
    char digits[8];
    PutDigits(digits + 7, d, 7);
    int nd = 7;
    while (nd > 1 && digits[nd - 1] == '0') --nd;
    char tmp[40];
    char* c = tmp;
    if (neg) *c++ = '-';
    if (x < -4 || x >= 7) {
        *c++ = digits[0];
        if (nd > 1) {
            *c++ = '.';
            std::memcpy(c, digits + 1, size_t(nd - 1));
            c += nd - 1;
        }
        *c++ = 'e';
        *c++ = x < 0 ? '-' : '+';
        int ax = x < 0 ? -x : x;
        if (ax >= 100) *c++ = char('0' + ax / 100);
        *c++ = char('0' + ax / 10 % 10);
        *c++ = char('0' + ax % 10);
    } else if (x >= 0) {
        std::memcpy(c, digits, size_t(x + 1));
        c += x + 1;
        if (nd > x + 1) {
            *c++ = '.';
            std::memcpy(c, digits + x + 1, size_t(nd - x - 1));
            c += nd - x - 1;
        }
    } else {
        *c++ = '0';
        *c++ = '.';
        for (int k = -x - 1; k > 0; --k) *c++ = '0';
        std::memcpy(c, digits, size_t(nd));
        c += nd;
    }
    return Place(tmp, c, out);
#endif
}

}  // namespace

int FormatFixed7(float v, char* out) {
    uint64_t q;
    bool neg;
    if (!std::isfinite(v) || !FixedUnits(v, &q, &neg)) return Fallback("%15.7f", double(v), out);
    char tmp[40];
    char* end = tmp + sizeof tmp;
    uint64_t ip = q / 10000000u;
    PutSevenDecimals(end - 7, uint32_t(q % 10000000u));
    char* c = end - 8;
    *c = '.';
    c = PutDigits(c, ip, DigitCount(ip));
    if (neg) *--c = '-';
    return Place(c, end, out);
}

int FormatGeneral7(double v, char* out) {
    if (!std::isfinite(v)) return Fallback("%15.7g", v, out);
    bool neg = std::signbit(v);
    double a = std::fabs(v);
    if (a == 0) {
        const char* zero = neg ? "-0" : "0";
        return Place(zero, zero + (neg ? 2 : 1), out);
    }
    uint64_t m;
    int e;
    Split(a, &m, &e);
    // X: the decimal exponent of a, estimated and then settled by the digit count.
    // From the binary exponent b, 2^b <= a < 2^(b+1): floor(b * log10(2)) is X or X - 1.
    int b = e + BitLength64(m) - 1;
    int x = (b * 78913) >> 18;  // an arithmetic shift: floors for negative b too
    u128 q = 0;
    int cmp = 0;
    for (int tries = 0;; ++tries) {
        if (tries == 4 || !Scale(m, e, 6 - x, &q, &cmp)) return Fallback("%15.7g", v, out);
        if (q >= 10000000u)
            ++x;
        else if (q < 1000000u)
            --x;
        else
            break;
    }
    uint64_t d = uint64_t(q);
    if (RoundUp(q, cmp)) ++d;
    return EmitGeneral(neg, d, x, out);
}

namespace {


// One sample line of the usual sample, a normal float from about 1.5e-8 to 16 (biased
// exponent 101 to 142), so that |v| * 10^7 = num / 2^sh with 1 <= sh <= 42; 0 for any
// other value. Rounded half to even without a branch: adding half - 1 and the quotient's
// low bit carries exactly when the remainder is above one half, or equal to it with an
// odd quotient.
inline int QuickSampleLine(float v, char* out) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    uint32_t be = (bits >> 23) & 0xFF;
    if (be - 101u > 41u) return 0;
    uint64_t num = uint64_t((bits & 0x7FFFFF) | 0x800000) * 78125u;
    unsigned sh = 143 - be;
    uint64_t q = (num + (uint64_t(1) << (sh - 1)) - 1 + ((num >> sh) & 1)) >> sh;
    if (q >= 100000000u) return 0;  // more than one integer digit
    // The eight digits of q: the integer digit, then the seven decimals.
    uint32_t hi = uint32_t((q * 3518437209u) >> 45);  // q / 10000
    uint32_t lo = uint32_t(q) - hi * 10000;
    char sign = char(' ' + (bits >> 31) * ('-' - ' '));
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Five blanks, the sign, the integer digit, the point; then the other seven digits
    // and CR: two words built in registers.
    uint64_t h = kDigitQuads.q[hi], l = kDigitQuads.q[lo];
    uint64_t w1 = 0x2020202020ull | uint64_t(uint8_t(sign)) << 40 | (h & 0xFF) << 48 |
                  uint64_t('.') << 56;
    uint64_t w2 = h >> 8 | l << 24 | uint64_t('\r') << 56;
    std::memcpy(out, &w1, 8);
    std::memcpy(out + 8, &w2, 8);
#else
    std::memcpy(out + 6, &kDigitQuads.q[hi], 4);
    std::memcpy(out + 11, &kDigitQuads.q[lo], 4);
    out[10] = out[9];  // the point goes after the first digit
    out[9] = out[8];
    out[8] = out[7];
    out[7] = '.';
    std::memcpy(out, "     ", 5);
    out[5] = sign;
    out[15] = '\r';
#endif
    out[16] = '\n';
    return 17;
}

// The powers of 5 up to 5^44, the largest the float path below needs.
struct Pow5Table {
    u128 p[45];
    constexpr Pow5Table() : p() {
        p[0] = 1;
        for (int i = 1; i < 45; ++i) p[i] = p[i - 1] * 5;
    }
};
constexpr Pow5Table kPow5Wide;

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The texts of "%15.7g" for a float, as the bytes of a 16-byte source picked by a mask per
// layout: seven digits, the point, a '0', a blank, the minus sign, 'e', the exponent's
// sign and its two digits. A layout is the style (x from -4 to 6 in fixed style, or the
// exponent style, which for a float always has two exponent digits), the number of
// significant digits and the sign; each mask right-aligns its text in 15 characters.
enum : uint8_t { kSrcPoint = 7, kSrcZero = 8, kSrcBlank = 9, kSrcMinus = 10, kSrcE = 11 };
struct FloatLayouts {
    uint8_t mask[12][8][2][16];
    constexpr FloatLayouts() : mask() {
        for (int kind = 0; kind < 12; ++kind)
            for (int nd = 1; nd <= 7; ++nd)
                for (int neg = 0; neg < 2; ++neg) {
                    uint8_t t[16] = {};
                    int n = 0;
                    if (neg) t[n++] = kSrcMinus;
                    if (kind == 11) {
                        t[n++] = 0;
                        if (nd > 1) t[n++] = kSrcPoint;
                        for (int k = 1; k < nd; ++k) t[n++] = uint8_t(k);
                        for (int k = 0; k < 4; ++k) t[n++] = uint8_t(kSrcE + k);
                    } else if (kind >= 4) {
                        const int x = kind - 4;
                        for (int k = 0; k <= x; ++k) t[n++] = uint8_t(k);
                        if (nd > x + 1) t[n++] = kSrcPoint;
                        for (int k = x + 1; k < nd; ++k) t[n++] = uint8_t(k);
                    } else {
                        const int x = kind - 4;
                        t[n++] = kSrcZero;
                        t[n++] = kSrcPoint;
                        for (int k = 0; k < -x - 1; ++k) t[n++] = kSrcZero;
                        for (int k = 0; k < nd; ++k) t[n++] = uint8_t(k);
                    }
                    uint8_t* m = mask[kind][nd][neg];
                    for (int k = 0; k < 16; ++k) m[k] = kSrcBlank;
                    for (int k = 0; k < n; ++k) m[kWidth - n + k] = t[k];
                }
    }
};
constexpr FloatLayouts kFloatLayouts;

// out[0..16) = byte m[k] of the source (lo, then hi) for each k: one byte shuffle where
// the processor has it. The source is put together in a register: loaded from the two
// words just stored, it would wait for them.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("ssse3"), noinline)) void ShuffleSsse3(uint64_t lo, uint64_t hi,
                                                              const uint8_t* m, char* out) {
    const __m128i v = _mm_set_epi64x(int64_t(hi), int64_t(lo));
    const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(v, k));
}
const bool kHaveSsse3 = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
#else
constexpr bool kHaveSsse3 = false;
inline void ShuffleSsse3(uint64_t, uint64_t, const uint8_t*, char*) {}
#endif

// EmitGeneral for the seven digits d of a float: no branch on the layout.
inline int EmitFloat(bool neg, uint64_t d, int x, char* out) {
    const unsigned carry = d == 10000000u;
    d -= carry * 9000000u;
    x += int(carry);
    const uint64_t w = EightDigits(uint32_t(d)) >> 8 | uint64_t('0') << 56;
    const int nd = (63 - __builtin_clzll(w ^ 0x3030303030303030ull)) / 8 + 1;
    const bool expo = x < -4 || x >= 7;
    const int kind = expo ? 11 : x + 4;
    const unsigned ax = unsigned(x < 0 ? -x : x);
    const uint64_t lo = (w & 0x00FFFFFFFFFFFFFFull) | uint64_t('.') << 56;
    const uint64_t hi = uint64_t('0') | uint64_t(' ') << 8 | uint64_t('-') << 16 |
                        uint64_t('e') << 24 | uint64_t(x < 0 ? '-' : '+') << 32 |
                        uint64_t(uint8_t(kDigitPairs[2 * (ax % 100)])) << 40 |
                        uint64_t(uint8_t(kDigitPairs[2 * (ax % 100) + 1])) << 48;
    const uint8_t* m = kFloatLayouts.mask[kind][nd][neg];
    if (kHaveSsse3) {
        ShuffleSsse3(lo, hi, m, out);
    } else {
        uint8_t src[16];
        std::memcpy(src, &lo, 8);
        std::memcpy(src + 8, &hi, 8);
#pragma GCC unroll 16
        for (int k = 0; k < kWidth; ++k) out[k] = char(src[m[k]]);
    }
    return kWidth;
}
#else
inline int EmitFloat(bool neg, uint64_t d, int x, char* out) { return EmitGeneral(neg, d, x, out); }
#endif


// A normal float is m * 2^e with m of 24 bits; its binary exponent b = e + 23 gives the
// decimal exponent x = floor(b * log10(2)) exactly, or one less than the true one, so a
// single exact scaling by 10^(6 - x) gives seven or eight digits, never fewer: 2^b >= 10^x
// puts the product at or above 10^6, and 2^(b+1) < 2 * 10^(x+1) keeps it below 2 * 10^7.
// With eight, the last digit and the remainder decide the rounding. For every normal float
// the product m * 5^(6 - x) fits in 128 bits (5^44 for the smallest), and the division
// for the large ones (10^7 and above) is by 5^(x - 6) of at most 75 bits.
__attribute__((always_inline)) inline int FormatGeneral7fCore(float v, char* out) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    const uint32_t be = (bits >> 23) & 0xFF;
    if (__builtin_expect(be == 0 || be == 0xFF, 0))
        return FormatGeneral7(double(v), out);  // zero, denormal, inf, NaN
    const bool neg = bits >> 31;
    const uint64_t m = (bits & 0x7FFFFF) | 0x800000;
    const int e = int(be) - 150;
    int x = ((int(be) - 127) * 78913) >> 18;  // an arithmetic shift: floors for negative b
    const int s = 6 - x, p = e + s;
    // q and the remainder against one half of its last unit: above it, exactly it, or
    // not zero. Bits, not branches: the values of a trace follow no pattern.
    uint64_t q;
    unsigned above, tie, inexact;
    if (__builtin_expect(s >= 0 && s <= 16, 1)) {
        // From about 1e-10 up: m * 5^s < 2^61. Doubled, so that the shift is 1 or more
        // also at 2^23 <= v < 2^24, where p is 0; it stays below 64.
        const uint64_t num = (m * kPow5[s]) << 1;
        const int sh = 1 - p;
        const uint64_t r = num & ((uint64_t(1) << sh) - 1), half = uint64_t(1) << (sh - 1);
        q = num >> sh;
        above = r > half;
        tie = r == half;
        inexact = r != 0;
    } else if (s >= 0) {
        const u128 num = (u128(m) * kPow5Wide.p[s]) << 1;  // below 2^127
        const int sh = 1 - p;
        const u128 r = num & ((u128(1) << sh) - 1), half = u128(1) << (sh - 1);
        q = uint64_t(num >> sh);
        above = r > half;
        tie = r == half;
        inexact = r != 0;
    } else {
        // p >= 0 here: v >= 10^7 means b >= 24, and then e + 6 - x >= 0.
        const u128 num = u128(m) << p, den = kPow5Wide.p[-s];
        u128 r;
        if ((num >> 64) == 0 && (den >> 64) == 0) {
            q = uint64_t(num) / uint64_t(den);
            r = uint64_t(num) % uint64_t(den);
        } else {
            q = uint64_t(num / den);
            r = num % den;
        }
        const u128 r2 = r * 2;
        above = r2 > den;
        tie = r2 == den;
        inexact = r != 0;
    }
    // Eight digits: the last one goes, and with the remainder decides the rounding. Both
    // cases are computed and one is chosen.
    const unsigned eight = q >= 10000000u;
    const uint64_t q10 = q / 10;
    const unsigned last = unsigned(q - q10 * 10);
    const unsigned up8 = (last > 5) | ((last == 5) & (inexact | unsigned(q10 & 1)));
    const unsigned up7 = above | (tie & unsigned(q & 1));
    const uint64_t d = eight ? q10 + up8 : q + up7;
    return EmitFloat(neg, d, x + int(eight), out);
}

}  // namespace

int FormatGeneral7f(float v, char* out) { return FormatGeneral7fCore(v, out); }

int FormatSampleLine(float v, char* out) {
    if (int n = QuickSampleLine(v, out)) return n;
    int n = FormatFixed7(v, out);
    out[n] = '\r';
    out[n + 1] = '\n';
    return n + 2;
}

char* FormatSampleLines(const uint8_t* values, int32_t count, char* out) {
    for (int32_t i = 0; i < count; ++i) {
        float v;
        std::memcpy(&v, values + 4 * i, 4);
        int n = QuickSampleLine(v, out);
        out += n ? n : FormatSampleLine(v, out);
    }
    return out;
}

int FormatPointValues(float re, float im, char* out) {
    char* c = out;
    std::memcpy(c, "\t  ", 3);
    c += 3;
    c += FormatGeneral7fCore(re, c);
    std::memcpy(c, "\t  ", 3);
    c += 3;
    c += FormatGeneral7fCore(im, c);
    *c++ = '\r';
    *c++ = '\n';
    return int(c - out);
}

int FormatPointValuesViewed(float re, float im, float viewed, char* out) {
    char* c = out;
    c += FormatPointValues(re, im, c) - 2;
    std::memcpy(c, "\t  ", 3);
    c += 3;
    c += FormatGeneral7fCore(viewed, c);
    *c++ = '\r';
    *c++ = '\n';
    return int(c - out);
}

int FormatPointLine(double x, float re, float im, char* out) {
    int n = FormatGeneral7(x, out);
    return n + FormatPointValues(re, im, out + n);
}

int FormatPointLineViewed(double x, float re, float im, float viewed, char* out) {
    int n = FormatGeneral7(x, out);
    return n + FormatPointValuesViewed(re, im, viewed, out + n);
}
