// ARBGEN: a column of numbers in a text file becomes a capture/arb source file (single-file
// form) that the analyser loads as its arbitrary-source buffer. Options come from the ini
// file and the command line; hidden switches give a self test, a value trace and a header
// inspection. Text is read and the output written through plain buffered streams.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "files/capture.h"
#include "platform/env.h"

namespace arbgen {

// The options, as the switches set them (16-bit signed unless stated).
extern int16_t optBase;    // /B base frequency index: 0 = 100 kHz, 1 = 102.4 kHz
extern int16_t optLength;  // /L buffer length in kilopoints
extern int16_t optRate;    // /S n: sampling frequency 262144 / 2^n or 256000 / 2^n Hz
extern int16_t optStamp;   // /T non-zero: stamp from the input file's date and time
extern int16_t optRange1;  // /X channel 1 input range in dBV
extern int16_t optRange2;  // /Y channel 2 input range in dBV
extern int16_t testFlags;  // /D 1 no padding nor header rewrite, 2 self test, 4 square, 8 sum trace
extern double binFreq;     // /F self-test frequency in radians per sample
extern int16_t printEvery;  // /P print every value whose index is a multiple of it
extern int16_t inspect;     // /Q only show the header of the input file

// The stage the program is in; every failure message ends with it.
extern const char* stage;

// Puts every option back to its default (the program starts so; tests call it).
void ResetOptions();

// The 51-byte image the output starts with: file type header, block length, capture header.
constexpr int kImageLen = 51;
void BuildImage(const CaptureHeader& cap, uint8_t image[kImageLen]);

int16_t DoSwitch(const char* token);
int16_t ConvertAscii(const char* in, const char* out);
void StampHeader(CaptureHeader& cap, const char* name);
uint8_t HeaderSum(uint8_t seed, const uint8_t* bytes, int count);
void ShowHeader(const uint8_t* signature, const CaptureHeader& cap);
void InspectFile(const char* name);
void SelfTest();
void Help();

// DOS packed date and time of a local broken-down time, clamped to 1980..2107 as a FAT
// directory entry holds it; seconds are kept in steps of two.
void DosPack(const std::tm& t, uint16_t* dosDate, uint16_t* dosTime);

// The stored sample of a value: clamped to +-1.25 by the caller, then scaled so that
// +-1.25 gives +-(2^30 - 1), rounded half away from zero.
inline int32_t SampleOf(double x) {
    // x * 858993458.4 + 0.5 when x > 0, x * 858993458.4 - 0.5 otherwise; for x = 0 either
    // half truncates to 0, so the sign of x may choose it, without a branch on the data.
    return int32_t(x * 858993458.4 + std::copysign(0.5, x));
}

// Reads the numbers of a text stream one at a time, as a formatted stream extraction of
// a double does: white space is skipped, then decimal text with an optional sign, point
// and exponent is taken. The value is the one strtod gives for the same text; the common
// short forms are converted directly, exactly as strtod rounds them.
class NumberScanner {
public:
    enum Result {
        kNumber,  // a number, followed by more input
        kLast,    // a number that ends at the end of the input: not taken
        kNone,    // no number here (end of input, or text that is not a number)
        kError,   // the stream reported a read error
    };

    explicit NumberScanner(platform::File* f, size_t bufSize = 256 * 1024);
    ~NumberScanner();
    NumberScanner(const NumberScanner&) = delete;
    NumberScanner& operator=(const NumberScanner&) = delete;

    // The next number into *x (also for kLast). After kNone or kError it stays so.
    Result Next(double* x);

    // Up to max numbers into xs, as max calls of Next would give them; returns how many
    // were taken. *last is kNumber when max were taken, otherwise the result that ended
    // the data (xs[count] then holds a kLast number, so xs has room for max + 1).
    int Batch(double* xs, int max, Result* last);

    // After kNone: true when a word that is not a number ended the data before the end of
    // the input, with the word (at most 40 characters, control bytes shown as '?') and the
    // number of its line (counted from 1, by reading the input again from its start).
    bool DataEndWord(std::string* word, int64_t* line);

private:
    int Peek() { return pos_ < end_ ? buf_[pos_] : Refill(); }
    void Advance() { ++pos_; }
    int Refill();
    void Compact();
    void Discard(size_t n);
    bool AtLineStart() const;
    void SkipLine();
    double Convert();

    static constexpr size_t kFastSpan = 64;
    static constexpr size_t kBlock = 64;  // bytes whose white space is found at once

    platform::File* file_;
    unsigned char* buf_;
    size_t size_, pos_ = 0, end_ = 0;
    bool eof_ = false, error_ = false, done_ = false;
    // Lines that start with '#' or '%' are comments (the headers numpy.savetxt and Octave
    // write). Whether the buffer's first byte starts a line, as the bytes dropped before
    // it tell, and how many bytes were dropped: the input offset of buf_[0].
    bool frontStartsLine_ = true;
    int64_t discarded_ = 0;
    int64_t endWordAt_ = -1;  // input offset of the word that ended the data
    std::string endWord_;

    // The token being read: its text while it is short, and its significant digits for
    // one of any length.
    static constexpr int kRawMax = 512;
    static constexpr int kSigMax = 800;
    char raw_[kRawMax + 1];
    int rawLen_ = 0;
    bool rawOverflow_ = false;
    bool negative_ = false;
    char sig_[kSigMax + 2];
    int sigLen_ = 0;
    bool sticky_ = false;   // a non-zero digit beyond the kept ones
    int64_t pointPos_ = 0;  // value = 0.sig x 10^(pointPos_ + exp_)
    int64_t exp_ = 0;
    uint64_t mant_ = 0;  // the first significant digits as an integer
    int mantDigits_ = 0;
    bool mantExact_ = true;   // mant_ holds every significant digit
    int64_t fracDigits_ = 0;  // digits after the point (for the short form)
};

int Main(int argc, char** argv);

}  // namespace arbgen
