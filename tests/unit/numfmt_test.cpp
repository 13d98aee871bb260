// The fast formatters against snprintf over large samples of float32 and double bit
// patterns, with the values that trouble decimal conversion picked out: exact ties at the
// last shown digit, denormals, the extremes, and the scaled capture samples.
#include "files/numfmt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

float FloatBits(uint32_t b) {
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}
double DoubleBits(uint64_t b) {
    double d;
    std::memcpy(&d, &b, 8);
    return d;
}

// Counts the values whose text differs from printf's, reporting the first few.
struct Checker {
    int failures = 0;
    void Compare(const char* fmt, double v, const std::string& want, const char* got, int n) {
        if (std::string(got, size_t(n)) == want) return;
        if (++failures <= 10)
            ADD_FAILURE() << fmt << " of " << std::hexfloat << v << ": printf \"" << want
                          << "\", got \"" << std::string(got, size_t(n)) << "\"";
    }
    void Fixed(float v) {
        char want[128], got[kNumTextMax + 2];
        std::snprintf(want, sizeof want, "%15.7f\r\n", double(v));
        std::string line = want, text = line.substr(0, line.size() - 2);
        Compare("%15.7f", v, text, got, FormatFixed7(v, got));
        Compare("%15.7f\r\n", v, line, got, FormatSampleLine(v, got));
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&v);
        Compare("%15.7f\r\n", v, line, got, int(FormatSampleLines(bytes, 1, got) - got));
    }
    void General(double v) {
        char want[128], got[kNumTextMax];
        std::snprintf(want, sizeof want, "%15.7g", v);
        Compare("%15.7g", v, want, got, FormatGeneral7(v, got));
    }
    // Both paths for a float: the double one and the float one.
    void General(float v) {
        char want[128], got[kNumTextMax];
        std::snprintf(want, sizeof want, "%15.7g", double(v));
        Compare("%15.7g", v, want, got, FormatGeneral7(double(v), got));
        Compare("%15.7g (float)", v, want, got, FormatGeneral7f(v, got));
    }
};

// A spread of float bit patterns over the whole code space, both signs, with the odd
// stride reaching every exponent and mantissa pattern class.
std::vector<float> FloatSample() {
    std::vector<float> v;
    for (uint64_t b = 0; b <= 0xFFFFFFFFu; b += 2053) v.push_back(FloatBits(uint32_t(b)));
    const float specials[] = {0.0f, -0.0f, std::numeric_limits<float>::denorm_min(),
                              -std::numeric_limits<float>::denorm_min(),
                              std::numeric_limits<float>::min(),
                              std::numeric_limits<float>::max(),
                              -std::numeric_limits<float>::max(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(),
                              -std::numeric_limits<float>::quiet_NaN()};
    for (float f : specials) v.push_back(f);
    // Every denormal pattern of a coarse grid and each side of the normal boundary.
    for (uint32_t b = 1; b < 0x800000; b += 97) {
        v.push_back(FloatBits(b));
        v.push_back(FloatBits(b | 0x80000000u));
    }
    for (uint32_t b = 0x7FFF00; b < 0x800100; ++b) v.push_back(FloatBits(b));
    return v;
}

TEST(NumFmt, FixedMatchesPrintfOverFloatPatterns) {
    Checker c;
    for (float f : FloatSample()) c.Fixed(f);
    EXPECT_EQ(c.failures, 0);
}

TEST(NumFmt, FixedRoundsTiesOfTheSeventhDecimalToEven) {
    // n / 256 with n odd is exactly halfway between two values of the 7th decimal
    // (0.00390625 lies between 0.0039062 and 0.0039063); n / 512 and beyond are not ties.
    Checker c;
    for (int n = 1; n < (1 << 20); n += 2) {
        c.Fixed(float(n) / 256.0f);
        c.Fixed(-float(n) / 256.0f);
        c.Fixed(float(n) / 512.0f);
    }
    char out[kNumTextMax];
    EXPECT_EQ(std::string(out, size_t(FormatFixed7(1.0f / 256, out))), "      0.0039062");
    EXPECT_EQ(std::string(out, size_t(FormatFixed7(3.0f / 256, out))), "      0.0117188");
    EXPECT_EQ(c.failures, 0);
}

TEST(NumFmt, FixedMatchesPrintfForScaledCaptureSamples) {
    // Every sample integer the analyser can store, on a fine stride, scaled as the export
    // does; the neighbourhood of full scale in every position.
    Checker c;
    auto scaled = [](int64_t s) { return float(double(s) * (1.0 / 1073741824.0) * 1.25); };
    for (int64_t s = INT32_MIN; s <= INT32_MAX; s += 4099) c.Fixed(scaled(s));
    for (int64_t s = -2000; s <= 2000; ++s) {
        c.Fixed(scaled(s));
        c.Fixed(scaled((1 << 30) - 1 + s));
        c.Fixed(scaled(-(1 << 30) + 1 + s));
    }
    EXPECT_EQ(c.failures, 0);
}

TEST(NumFmt, GeneralMatchesPrintfOverFloatPatterns) {
    Checker c;
    for (float f : FloatSample()) c.General(f);
    EXPECT_EQ(c.failures, 0);
}

TEST(NumFmt, GeneralOfFloatsRoundsTiesAndCarriesAtEveryExponent) {
    Checker c;
    // Exact ties at the 7th significant digit (k + 1/2 scaled by powers of two), the last
    // float of each binade and the first of the next, and the floats on each side of every
    // power of ten a float can hold, where the 8-digit step and the carry take over.
    for (int k = 1000000; k < 8388608; k += 41) {
        for (int sh = -60; sh <= 60; sh += 15) {
            c.General(std::ldexp(float(k) + 0.5f, sh));
            c.General(-std::ldexp(float(k) + 0.5f, sh));
        }
        c.General(float(k) * 10.0f + 5.0f);
    }
    for (uint32_t be = 1; be < 255; ++be) {
        c.General(FloatBits(be << 23));
        c.General(FloatBits((be << 23) - 1));
        c.General(FloatBits((be << 23) | 0x80000000u));
    }
    for (int ten = -38; ten <= 38; ++ten) {
        float p = std::strtof(("1e" + std::to_string(ten)).c_str(), nullptr);
        for (float f = p, n = 0; n < 40; ++n) f = std::nextafter(f, 0.0f), c.General(f);
        for (float f = p, n = 0; n < 40; ++n) c.General(f), f = std::nextafter(f, std::numeric_limits<float>::infinity());
        c.General(p * 9.9999995f);
        c.General(p * 0.99999995f);
    }
    EXPECT_EQ(c.failures, 0);
}

TEST(NumFmt, GeneralMatchesPrintfOverDoublePatterns) {
    Checker c;
    uint64_t x = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 1500000; ++i) {
        x = x * 6364136223846793005u + 1442695040888963407u;
        c.General(DoubleBits(x));
        // The same mantissa at exponents of everyday magnitudes, 1e-12 to 1e12.
        c.General(DoubleBits((x & 0x800FFFFFFFFFFFFFu) | (uint64_t(983 + (x >> 52) % 80) << 52)));
    }
    const double specials[] = {0.0, -0.0, 5e-324, -5e-324, 2.2250738585072014e-308,
                               1.7976931348623157e308, -1.7976931348623157e308,
                               std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()};
    for (double d : specials) c.General(d);
    EXPECT_EQ(c.failures, 0);
}

TEST(NumFmt, GeneralRoundsTiesAndCarriesIntoTheNextPower) {
    Checker c;
    // Exact ties at the 7th significant digit, in fixed and exponent style.
    for (int k = 1000000; k < 10000000; k += 37) {
        c.General(k + 0.5);
        c.General(-(k + 0.5));
        c.General(k * 10.0 + 5);         // 8 digits, the last a 5
        c.General((k + 0.5) / 1048576);  // ties of small magnitudes
        c.General(double(k) * 1e20 + 5e19);
    }
    // Nines that carry into a new power and so into the other style.
    const double edges[] = {9999999.5, 9999999.4999, 99999995.0, 0.000099999995, 0.0001,
                            0.00009999999, 1e-5, 1e7, 9999999.0, 123456.75, 100.0, 0.5,
                            262144.0, 0.1, 1e16, 1e-300};
    for (double d : edges) c.General(d);
    char out[kNumTextMax];
    EXPECT_EQ(std::string(out, size_t(FormatGeneral7(9999999.5, out))), "          1e+07");
    EXPECT_EQ(std::string(out, size_t(FormatGeneral7(1234567.5, out))), "        1234568");
    EXPECT_EQ(c.failures, 0);
}

TEST(NumFmt, LinesJoinTheFieldsAsTheFormatsDo) {
    char out[4 * kNumTextMax], want[256];
    int n = FormatSampleLine(-1.25f, out);
    EXPECT_EQ(std::string(out, size_t(n)), "     -1.2500000\r\n");
    n = FormatPointLine(12.5, 0.25f, -3e-9f, out);
    std::snprintf(want, sizeof want, "%15.7lg\t  %15.7g\t  %15.7g\r\n", 12.5, double(0.25f),
                  double(-3e-9f));
    EXPECT_EQ(std::string(out, size_t(n)), want);
    n = FormatPointLineViewed(1e-3, 1.0f, 2.0f, -120.5f, out);
    std::snprintf(want, sizeof want, "%15.7lg\t  %15.7g\t  %15.7g\t  %15.7g\r\n", 1e-3, 1.0, 2.0,
                  -120.5);
    EXPECT_EQ(std::string(out, size_t(n)), want);
}

}  // namespace
