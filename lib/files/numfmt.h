// Number formatting for the bulk text exports, giving exactly the bytes of the printf
// formats named below (C locale, round-to-nearest), several times faster than printf.
// Values the fast paths cannot handle exactly (infinities, NaN, extreme magnitudes) are
// handed to snprintf, so every input gives printf's bytes.
#pragma once

#include <cstdint>

// Room for any one formatted text of this module, terminator not included. A formatter
// may also use the bytes behind its text, within kNumTextMax of out, as scratch: the
// callers write what follows a text after it.
constexpr int kNumTextMax = 96;

// "%15.7f" of v; returns the number of characters written to out (no terminator).
int FormatFixed7(float v, char* out);
// "%15.7g" of v (the same bytes as "%15.7lg"); returns the number of characters.
int FormatGeneral7(double v, char* out);
// "%15.7g" of a float, the same bytes as FormatGeneral7(double(v)), by a shorter path.
int FormatGeneral7f(float v, char* out);

// One sample line of a capture/arb export: "%15.7f\r\n".
int FormatSampleLine(float v, char* out);
// The sample lines of count floats (host order, unaligned) at values, one after the
// other from out; returns the end of the text. At most count * kNumTextMax characters.
char* FormatSampleLines(const uint8_t* values, int32_t count, char* out);
// One point line of a waterfall export: "%15.7lg\t  %15.7g\t  %15.7g\r\n".
int FormatPointLine(double x, float re, float im, char* out);
// The same with the viewed value: "%15.7lg\t  %15.7g\t  %15.7g\t  %15.7g\r\n".
int FormatPointLineViewed(double x, float re, float im, float viewed, char* out);
// What follows the x text of a point line: "\t  %15.7g\t  %15.7g\r\n", and with the
// viewed value "\t  %15.7g\t  %15.7g\t  %15.7g\r\n".
int FormatPointValues(float re, float im, char* out);
int FormatPointValuesViewed(float re, float im, float viewed, char* out);
