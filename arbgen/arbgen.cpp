// ARBGEN: switches, the conversion of a text column into a capture/arb file, the header
// stamp, checksum, summary and inspection, and the self test that writes txt.dat.
#include "arbgen.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "files/filetype.h"
#include "files/outguard.h"
#include "frame/console.h"
#include "frame/frame.h"
#include "io/bytes.h"
#include "io/outp.h"
#include "platform/env.h"
#include "platform/platform.h"

namespace arbgen {

int16_t optBase, optLength, optRate, optStamp, optRange1, optRange2;
int16_t testFlags, printEvery, inspect;
double binFreq;
const char* stage = " in ini file.";

namespace {

constexpr double kRadiansPerBin = 0.006135923150390625;  // 2 pi / 1024
constexpr double kBinsPerRadian = 162.9746617566972;

// The files of the conversion in progress. When a failure ends the program the input is
// closed and the output discarded: a file of that name before is left as it was.
std::unique_ptr<platform::File> inFile;
DiskSocket* outFile = nullptr;

void CloseInput() {
    if (inFile) inFile->Close().Ignore();  // read only
    inFile.reset();
}

[[noreturn]] void Quit(int code) {
    CloseInput();
    if (outFile) outFile->abandon();
    delete outFile;
    outFile = nullptr;
    ConsoleEnd();
    std::exit(code);
}

// A failure while the ini file or the command line is parsed is an argument error (exit
// status 1); from then on it is a failed conversion (2).
int FailureStatus() {
    return std::strcmp(stage, " in ini file.") == 0 || std::strcmp(stage, " on command line.") == 0
               ? 1
               : 2;
}

// A write, flush or close of the output failed: the socket has said so; the conversion
// ends without an output.
[[noreturn]] void WriteFailed() { Quit(kOutputFailed); }

// Every failure: the item text, " Failed" and the stage, then the program ends.
[[noreturn]] void Fail(const char* item, bool newline = false) {
    Msg("%s Failed%s", item, stage);
    if (newline) MsgRaw("\n");
    Quit(FailureStatus());
}

// A switch's value, saturated to the 16 bits the option holds (so that /L70000 does not
// wrap round to a small length).
int16_t Value16(int32_t v) {
    return int16_t(std::max<int32_t>(INT16_MIN, std::min<int32_t>(INT16_MAX, v)));
}

void CheckRange(int value, int low, int high, const char* check) {
    if (value < low || value > high) Fail(check);
}

// An input range: odd values go up to the next 2 dB step, then the range is checked.
int16_t RangeValue(const char* text, const char* warning, const char* check) {
    int32_t v = Value16(SwitchValue(text));
    if (v % 2 != 0) {
        Msg("%s", warning);
        ++v;
    }
    CheckRange(v, -50, 34, check);
    return int16_t(v);
}

std::unique_ptr<platform::File> OpenRead(const char* name) {
    std::unique_ptr<platform::File> f;
    platform::Env* env = platform::GetEnv();
    std::string path = env->NativePath(name);
    if (!env->Stat(path).regular) return f;
    if (!env->Open(path, platform::OpenMode::Read, &f).ok()) f.reset();
    return f;
}

// Opens the output (replacing a file of that name only once it is complete); a failure
// ends the program with the stage's message.
void OpenOutput(const char* name) {
    outFile = new DiskSocket(name);
    outFile->setMode(1);
    if (outFile->open() != 0) {
        delete outFile;
        outFile = nullptr;
        Fail("out", true);
    }
}

// Closes the output, keeping it only when everything reached the file.
void CloseOutput() {
    int16_t r = outFile->close();
    delete outFile;
    outFile = nullptr;
    if (r != 0) WriteFailed();
}

// Buffered little-endian sample output.
class SampleSink {
public:
    explicit SampleSink(DiskSocket* f) : file_(f) {}
    // Room for count samples (at most a buffer's worth) in the buffer, for the caller to
    // fill and then put in file order with InFileOrder. Samples come before the end byte.
    int32_t* Room(int count) {
        if (len_ + size_t(count) * 4 > sizeof buf_) Flush();
        int32_t* room = buf_ + len_ / 4;
        len_ += size_t(count) * 4;
        return room;
    }
    static void InFileOrder(int32_t* s, int count) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        (void)s, (void)count;  // already so
#else
        for (int i = 0; i < count; ++i) {
            uint8_t b[4];
            PutLE32(b, uint32_t(s[i]));
            std::memcpy(&s[i], b, 4);
        }
#endif
    }
    void PutZeros(int64_t count) {
        while (count > 0) {
            if (len_ + 4 > sizeof buf_) Flush();
            size_t n = std::min<int64_t>(count, int64_t((sizeof buf_ - len_) / 4));
            std::memset(Bytes() + len_, 0, n * 4);
            len_ += n * 4;
            count -= int64_t(n);
        }
    }
    void PutByte(uint8_t b) {
        if (len_ + 1 > sizeof buf_) Flush();
        Bytes()[len_++] = b;
    }
    void Flush() {
        if (len_ && file_->writeBytes(buf_, len_) != 0) WriteFailed();
        len_ = 0;
    }

private:
    unsigned char* Bytes() { return reinterpret_cast<unsigned char*>(buf_); }

    DiskSocket* file_;
    int32_t buf_[16 * 1024];  // 64 KiB
    size_t len_ = 0;          // bytes
};

// The samples of n values, clamped to +-1.25; returns the larger of peak and the
// largest magnitude among them. A loop of its own, without branches on the data, two
// values at a time where the processor has the instructions for it.
double ScaleBatch(const double* xs, int n, double peak, int32_t* samples) {
    int i = 0;
#if defined(__SSE2__)
    const __m128d high = _mm_set1_pd(1.25), low = _mm_set1_pd(-1.25), signs = _mm_set1_pd(-0.0),
                  half = _mm_set1_pd(0.5), scale = _mm_set1_pd(858993458.4);
    __m128d peaks = _mm_set1_pd(peak);
    for (; i + 2 <= n; i += 2) {
        __m128d x = _mm_loadu_pd(xs + i);
        peaks = _mm_max_pd(_mm_andnot_pd(signs, x), peaks);
        // As SampleOf: clamped, times the scale, plus 0.5 with the sign of x, truncated.
        __m128d c = _mm_min_pd(_mm_max_pd(x, low), high);
        __m128d r = _mm_add_pd(_mm_mul_pd(c, scale), _mm_or_pd(_mm_and_pd(c, signs), half));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(samples + i), _mm_cvttpd_epi32(r));
    }
    double two[2];
    _mm_storeu_pd(two, peaks);
    peak = std::max(two[0], two[1]);
#endif
    for (; i < n; ++i) {
        double x = xs[i];
        double mag = std::fabs(x);
        peak = mag > peak ? mag : peak;
        samples[i] = SampleOf(std::min(1.25, std::max(-1.25, x)));
    }
    return peak;
}

void WriteImage(DiskSocket* f, const uint8_t image[kImageLen + 1]) {
    if (f->writeBytes(image, kImageLen + 1) != 0) WriteFailed();
}

void OnStage(ParseStage s, int argCount) {
    if (s == ParseStage::IniFile) {
        stage = " in ini file.";
        return;
    }
    stage = " on command line.";
    if (argCount > 0) {
        Msg("%s", "");
        Msg("Parsing command line");
    }
}

}  // namespace

void ResetOptions() {
    optBase = 0;
    optLength = 4;
    optRate = 0;
    optStamp = 0;
    optRange1 = optRange2 = 0;
    testFlags = 0;
    binFreq = 100 * kRadiansPerBin;
    printEvery = 0;
    inspect = 0;
    stage = " in ini file.";
}

namespace {
struct DefaultsAtStart {
    DefaultsAtStart() { ResetOptions(); }
} defaultsAtStart;
}  // namespace

int16_t DoSwitch(const char* token) {
    const char* rest = token[1] ? token + 2 : token + 1;
    switch (std::toupper(static_cast<unsigned char>(token[1]))) {
        case 'B':
            optBase = Value16(SwitchValue(rest));
            CheckRange(optBase, 0, 1, "ParamRange(BaseFreq,0,1)");
            return 0;
        case 'L': {
            int32_t v = Value16(SwitchValue(rest));
            if (v % 2 != 0) {
                // The largest length is odd: it goes down to the page boundary below,
                // where no way up is left to announce.
                if (v == INT16_MAX) {
                    --v;
                } else {
                    Msg("WARNING: adjusting length up to next page boundary");
                    ++v;
                }
            }
            optLength = int16_t(v);
            return 0;
        }
        case 'S':
            optRate = Value16(SwitchValue(rest));
            CheckRange(optRate, 0, 19, "ParamRange(SampleFreq,0,19)");
            return 0;
        case 'T':
            optStamp = Value16(SwitchValue(rest));
            return 0;
        case 'X':
            optRange1 = RangeValue(rest, "WARNING: adjusting Ch1 input range up to next step",
                                   "ParamRange(inputRng[0],-50,34)");
            return 0;
        case 'Y':
            optRange2 = RangeValue(rest, "WARNING: adjusting Ch2 input range up to next step",
                                   "ParamRange(inputRng[1],-50,34)");
            return 0;
        case 'D':
            testFlags = Value16(SwitchValue(rest));
            return 0;
        case 'F':
            binFreq = std::strtod(rest, nullptr) * kRadiansPerBin;
            return 0;
        case 'P':
            printEvery = Value16(SwitchValue(rest));
            return 0;
        case 'Q':
            inspect = Value16(SwitchValue(rest));
            return 0;
        default:
            return CommonSwitch(token, false);
    }
}

void BuildImage(const CaptureHeader& cap, uint8_t image[kImageLen]) {
    std::memcpy(image, FileSignature(kCapArbFile), kSignatureLen);
    PutLE16(image + kSignatureLen, uint16_t(kCapArbFile));
    PutLE32(image + kFileTypeHeaderLen, kCaptureHeaderLen);
    cap.Encode(image + kFileTypeHeaderLen + 4);
}

void DosPack(const std::tm& t, uint16_t* dosDate, uint16_t* dosTime) {
    int year = t.tm_year + 1900, month = t.tm_mon + 1, day = t.tm_mday;
    int hour = t.tm_hour, min = t.tm_min, sec = std::min(t.tm_sec, 59);
    if (year < 1980) {
        year = 1980, month = 1, day = 1, hour = 0, min = 0, sec = 0;
    } else if (year > 2107) {
        year = 2107, month = 12, day = 31, hour = 23, min = 59, sec = 58;
    }
    *dosDate = uint16_t(((year - 1980) << 9) | (month << 5) | day);
    *dosTime = uint16_t((hour << 11) | (min << 5) | (sec / 2));
}

void StampHeader(CaptureHeader& cap, const char* name) {
    if (name) {
        platform::FileInfo info = platform::GetEnv()->Stat(name);
        if (!info.exists || !info.regular) Fail("inFileDateFail==0");
        uint16_t d, t;
        DosPack(platform::LocalTime(info.mtime), &d, &t);
        cap.hour = uint8_t(t >> 11);
        cap.min = uint8_t((t >> 5) & 0x3F);
        cap.sec = uint8_t(2 * (t & 0x1F));
        cap.day = uint8_t(d & 0x1F);
        cap.month = uint8_t((d >> 5) & 0x0F);
        cap.year = uint8_t((d >> 9) + 80);
        cap.dosDate = d;
        cap.dosTime = t;
    } else {
        std::tm now = platform::LocalTime(std::time(nullptr));
        cap.hour = uint8_t(now.tm_hour);
        cap.min = uint8_t(now.tm_min);
        cap.sec = uint8_t(now.tm_sec);
        cap.day = uint8_t(now.tm_mday);
        cap.month = uint8_t(now.tm_mon + 1);
        cap.year = uint8_t(now.tm_year);
        cap.dosDate = cap.dosTime = 0;
    }
}

uint8_t HeaderSum(uint8_t seed, const uint8_t* bytes, int count) {
    uint8_t sum = seed;
    for (int i = 0; i < count; ++i) {
        if (testFlags & 8) Msg("%02X %02X", sum, bytes[i]);
        sum = uint8_t(sum ^ bytes[i]);
    }
    if (testFlags & 8) Msg("%02X", sum);
    return sum;
}

void ShowHeader(const uint8_t* signature, const CaptureHeader& cap) {
    MsgRaw("\n\n");
    for (int i = 0; i < 18; ++i) MsgRaw("%c", signature[i]);
    Msg("Length = %dk points", cap.lenKpts);
    Msg("Base Frequency = %d%s", cap.baseIdx, cap.baseIdx ? " (102.4 kHz)" : " (100 kHz)");
    int n = 19 - cap.rateCode;
    const char* base = cap.baseIdx ? " (262.1 kHz" : " (256 kHz";
    if (n == 0)
        Msg("Sampling Frequency = %d%s)", n, base);
    else if (n > 0 && n < 63)
        Msg("Sampling Frequency = %d%s / %llu)", n, base, 1ULL << n);
    else  // only a damaged header gets here
        Msg("Sampling Frequency = %d%s / %g)", n, base, std::ldexp(1.0, n));
    Msg("Date = %02d/%02d/%02d", cap.month, cap.day, cap.year % 100);
    Msg("Time = %02d:%02d:%02d", cap.hour, cap.min, cap.sec);
    Msg("Channel 1 input range = %+d dBV", cap.rangeCh1);
    Msg("Channel 2 input range = %+d dBV", cap.rangeCh2);
}

void InspectFile(const char* name) {
    inFile = OpenRead(name);
    if (!inFile) Fail("ins");
    uint8_t image[kImageLen + 1];
    size_t got = 0;
    inFile->Read(image, sizeof image, &got).Ignore();  // a short read is told below
    CloseInput();
    if (got < sizeof image) {
        Msg("Error reading file: %s holds %u bytes, shorter than the %d-byte header", name,
            unsigned(got), kImageLen + 1);
        Quit(1);
    }
    Msg("%s", "");
    for (int i = 0; i < 18; ++i) MsgRaw("%c", image[i]);
    uint32_t blockLen = GetLE32(image + kFileTypeHeaderLen);
    const uint8_t* capBytes = image + kFileTypeHeaderLen + 4;
    Msg("File type = %d", int16_t(GetLE16(image + kSignatureLen)));
    Msg("Header checksum found = 0x%02X", image[kImageLen]);
    uint8_t calced =
        HeaderSum(0xB1, capBytes, int(std::min<uint32_t>(blockLen, kCaptureHeaderLen)));
    Msg("Header checksum calced = 0x%02X", calced);
    ShowHeader(image, CaptureHeader::Decode(capBytes));
}

void SelfTest() {
    bool square = (testFlags & 4) != 0;
    Msg("Generating %s wave at bin #%g", square ? "square" : "sine", binFreq * kBinsPerRadian);
    stage = " self test output file (txt.dat).";
    outFile = new DiskSocket("txt.dat");
    outFile->setMode(1);
    if (outFile->open() != 0) {
        delete outFile;
        outFile = nullptr;
        Fail("out");
    }
    for (int k = 0; k < optLength; ++k) {
        for (int i = 0; i < 1024; ++i) {
            double v = std::sin((i + 0.5) * binFreq);
            if (square) v = v < 0 ? -1.0 : 1.0;
            char line[40];
            std::snprintf(line, sizeof line, "%.15g\r\n", v);
            if (outFile->writeStr(line) != 0) WriteFailed();
        }
    }
    CloseOutput();
}

int16_t ConvertAscii(const char* in, const char* out) {
    platform::LookupScope lookups;  // the conversion's names are looked up once
    stage = " opening input file.";
    inFile = OpenRead(in);
    if (!inFile) Fail("in", true);
    // Both streams move whole buffers of the program's own, so the system's buffers
    // would only add a copy.
    inFile->SetBuffer(0);

    stage = " opening output file.";
    // Only a capture/arb file is written over: a text file there is more likely the second
    // match of a pattern the shell expanded (arbgen *.txt) than an older output.
    if (RefuseSameFile(in, out) ||
        RefuseOutput(out, Allow(FileContent::CapArb), "a DX462 capture/arb file"))
        Quit(2);
    OpenOutput(out);
    outFile->unbuffered();

    stage = " date stamping header.";
    CaptureHeader cap;
    cap.lenKpts = optLength;
    cap.baseIdx = optBase;
    cap.rateCode = int16_t(19 - optRate);
    cap.rangeCh1 = optRange1;
    cap.rangeCh2 = optRange2;
    StampHeader(cap, optStamp ? in : nullptr);

    stage = " writing output file.";
    uint8_t image[kImageLen + 1];
    BuildImage(cap, image);
    image[kImageLen] = 0xB1;  // placeholder until the header is written again
    WriteImage(outFile, image);

    Msg("Processing data points ");
    NumberScanner scan(inFile.get());
    SampleSink sink(outFile);
    int64_t c = 0;
    double peak = 0;
    constexpr int kBatch = 1024;
    double xs[kBatch + 1];
    NumberScanner::Result last = NumberScanner::kNumber;
    while (last == NumberScanner::kNumber) {
        int n = scan.Batch(xs, kBatch, &last);
        // The samples, with the peak and the clamp, in a loop without branches on the
        // data; then the overrange warnings, one for each value beyond the clamp.
        int32_t* samples = sink.Room(n);
        double batchPeak = ScaleBatch(xs, n, 0.0, samples);
        SampleSink::InFileOrder(samples, n);
        if (batchPeak > peak) peak = batchPeak;
        if (printEvery != 0 || batchPeak > 1.25) {
            // Traces and warnings in the order of the values; the last value read is
            // traced too when the file ends in it, though it is not taken.
            int traced = n + (printEvery != 0 && last == NumberScanner::kLast);
            for (int i = 0; i < traced; ++i) {
                if (printEvery != 0 && (c + i) % printEvery == 0) MsgRaw("%g\n", xs[i]);
                if (i < n && std::fabs(xs[i]) > 1.25)
                    Msg("WARNING: Data overrange. Value adjusted");
            }
        }
        c += n;
    }
    if (last == NumberScanner::kError) {
        stage = " reading input file.";
        Fail("in");
    }
    std::string word;
    int64_t wordLine = 0;
    if (scan.DataEndWord(&word, &wordLine))
        Msg("WARNING: data end at line %lld: %s", static_cast<long long>(wordLine), word.c_str());
    CloseInput();
    const int64_t samplesRead = c;

    if (peak < 0.1) Msg("WARNING: Poor data scaling. Peak magnitude = %#g\n", peak);
    // The header tells the analyser how much of the buffer to play; what lies beyond it is
    // in the file but never played.
    const int64_t played = int64_t(std::max<int16_t>(optLength, 0)) * 1024;
    if (samplesRead > played)
        Msg("WARNING: %lld samples beyond the buffer length: the analyser plays only the first "
            "%dk points",
            static_cast<long long>(samplesRead - played), int(std::max<int16_t>(optLength, 0)));

    if (!(testFlags & 1)) {
        stage = " padding output file.";
        int64_t target = std::max<int64_t>((c + 1023) / 1024 * 1024, int64_t(optLength) * 1024);
        if (c < target) {
            Msg("Padding output file.");
            sink.PutZeros(target - c);
            c = target;
        }
        sink.PutByte(kCaptureEndByte);
        sink.Flush();

        stage = " re-writing header.";
        image[kImageLen] = HeaderSum(0xB1, image + kFileTypeHeaderLen + 4, kCaptureHeaderLen);
        // Moving back writes out what is buffered; a stream (a pipe) cannot go back.
        if (outFile->seek(0) != 0) WriteFailed();
        WriteImage(outFile, image);
    }
    sink.Flush();
    CloseOutput();

    ShowHeader(image, cap);
    Msg("Samples read = %lld", static_cast<long long>(samplesRead));
    return 0;
}

void Help() {
    PrintBanner("");
    MsgRaw("\n\n");
    static const char* const kLines[] = {
        "This program takes an ascii data file and generates",
        "an DX462 Capture/Arb. Source binary data file.",
        "The output file may be send \"as is\" to the DX462",
        "via GPIB commands.  If you need to load it on the DX462",
        "via disks, you must first run the output of this utility",
        "through the DSKJOIN.EXE utility (type DSKJOIN.EXE /? for more details)",
        "If the output file name is not included then the input",
        "file name may contain wildcards (* and ?) and the output",
    };
    for (const char* line : kLines) MsgRaw("%s\n", line);
    MsgRaw("file will have the same name with the extension of .%s\n", "46C");
    MsgRaw("\n");
    MsgRaw("Usage: ARBGEN inFile [outFile] [options]\n");
    MsgRaw("\n");
    MsgRaw(" Switch                   Default\n");
    MsgRaw(" /B BaseFreq                 %d\n", optBase);
    MsgRaw("       0=100kHz, 1=102.4kHz  \n");
    MsgRaw(" /L buffer length (kpts)     %d\n", optLength);
    MsgRaw(" /S SampleFreq (n)           %d\n", optRate);
    MsgRaw("       262kHz / 2^n   \n");
    MsgRaw(" /T use current DOS date     %d\n", optStamp);
    MsgRaw(" /X ch1 input range (dBV)    %d\n", optRange1);
    MsgRaw(" /Y ch2 input range (dBV)    %d\n", optRange2);
    MsgRaw(" /? help\n\n");
}

int Main(int argc, char** argv) {
    static Tool tool;
    tool.name = "arbgen";
    tool.doSwitch = DoSwitch;
    tool.convertFile = ConvertAscii;
    tool.help = Help;
    tool.onStage = OnStage;
    SetTool(&tool);

    fileNames.name[0][0] = fileNames.name[1][0] = '\0';
    fileNames.count = 0;
    int16_t result = ParseArgs(argc, argv, &fileNames, 2);

    if (inspect) {
        InspectFile(fileNames.name[0]);
        ConsoleEnd();
        return 0;
    }
    if (testFlags & 2) SelfTest();

    int code = 0;
    if (result == -1) {
        code = 1;
    } else if (result == 1) {
        if (RunBatch(&fileNames, "46C") != 0) code = 1;
    } else if (result == 2) {
        if (RefuseWildcardOutput(fileNames.name[1]))
            code = 1;
        else
            ConvertAscii(fileNames.name[0], fileNames.name[1]);
    } else {
        Help();
        code = 1;
    }
    if (code == 0 && testFlags != 0) Msg("Program Finished");
    ConsoleEnd();
    return ExitStatus(code);
}

// ---- reading numbers ----

NumberScanner::NumberScanner(platform::File* f, size_t bufSize)
    : file_(f), buf_(new unsigned char[bufSize ? bufSize : 1]), size_(bufSize ? bufSize : 1) {}

NumberScanner::~NumberScanner() { delete[] buf_; }

int NumberScanner::Refill() {
    if (eof_ || error_) return -1;
    Discard(end_);  // called only when every byte of the buffer was read
    pos_ = end_ = 0;
    size_t got = 0;
    bool failed = !file_->Read(buf_, size_, &got).ok();
    if (got == 0) {
        if (failed)
            error_ = true;
        else
            eof_ = true;
        return -1;
    }
    end_ = got;
    return buf_[0];
}

// Before the first n bytes of the buffer are dropped: what they tell of the line start
// and of the input offset.
void NumberScanner::Discard(size_t n) {
    size_t i = n;
    while (i > 0 && (buf_[i - 1] == ' ' || buf_[i - 1] == '\t')) --i;
    if (i > 0) frontStartsLine_ = buf_[i - 1] == '\n' || buf_[i - 1] == '\r';
    discarded_ += int64_t(n);
}

// Whether only blanks stand between the start of the line and the read position.
bool NumberScanner::AtLineStart() const {
    size_t i = pos_;
    while (i > 0 && (buf_[i - 1] == ' ' || buf_[i - 1] == '\t')) --i;
    if (i == 0) return frontStartsLine_;
    return buf_[i - 1] == '\n' || buf_[i - 1] == '\r';
}

// Past the next line end, a line feed or a carriage return (the line ends of old Mac
// files), or to the end of the input. The line feed of a CR LF pair is blank space after.
void NumberScanner::SkipLine() {
    for (;;) {
        const void* nl = std::memchr(buf_ + pos_, '\n', end_ - pos_);
        const size_t upTo = nl ? size_t(static_cast<const unsigned char*>(nl) - buf_) : end_;
        const void* cr = std::memchr(buf_ + pos_, '\r', upTo - pos_);
        if (cr || nl) {
            pos_ = size_t(static_cast<const unsigned char*>(cr ? cr : nl) - buf_) + 1;
            return;
        }
        pos_ = end_;
        if (Refill() < 0) return;
    }
}

bool NumberScanner::DataEndWord(std::string* word, int64_t* line) {
    if (endWordAt_ < 0) return false;
    *word = endWord_;
    // The data are over, so the buffer is free to count the line ends before the word: a
    // line feed, a CR LF pair or a carriage return alone.
    int64_t lines = 0, left = endWordAt_;
    bool afterCr = false;
    if (file_->Seek(0).ok()) {
        while (left > 0) {
            size_t got = 0;
            const size_t want = size_t(std::min<int64_t>(left, int64_t(size_)));
            if (!file_->Read(buf_, want, &got).ok() || got == 0) break;
            for (size_t k = 0; k < got; ++k) {
                const unsigned char c = buf_[k];
                if (afterCr && c != '\n') ++lines;  // the carriage return ended a line
                afterCr = c == '\r';
                if (c == '\n') ++lines;
            }
            left -= int64_t(got);
        }
    }
    if (afterCr) ++lines;
    *line = lines + 1;
    return true;
}

namespace {
// ' ' and '\t' to '\r', with one test of a bit.
inline bool IsSpace(int c) { return unsigned(c) <= ' ' && ((0x100003E00ULL >> c) & 1); }
inline bool IsDigit(int c) { return c >= '0' && c <= '9'; }
// Sixteen entries, so that an index masked to four bits stays inside.
const uint64_t kPow10Int[16] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The 8 bytes at p as one word, the first in the low byte.
inline uint64_t Load8(const unsigned char* p) {
    uint64_t x;
    std::memcpy(&x, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    x = __builtin_bswap64(x);  // the first character in the low byte
#endif
    return x;
}

// Eight digit values, one a byte and the most significant in the low byte, as one decimal
// number: pairs, then fours, then all eight combined by multiplications.
inline uint64_t EightDigits(uint64_t v) {
    v = v * 10 + (v >> 8);
    return (((v & 0x000000FF000000FFULL) * 0x000F424000000064ULL) +
            (((v >> 16) & 0x000000FF000000FFULL) * 0x0000271000000001ULL)) >>
           32;
}

// The leading decimal digits of the 8 bytes at p: their count (0 to 8) and value, found
// without a branch per byte.
inline int Digits8(const unsigned char* p, uint64_t* value) {
    uint64_t x = Load8(p);
    const uint64_t high = 0x8080808080808080ULL;
    uint64_t low7 = x & ~high;
    // A byte is a digit when its 7 low bits are at least 0x30, below 0x3A, and its top bit
    // is clear; the additions cannot carry from one byte into the next.
    uint64_t digit = (low7 + 0x5050505050505050ULL) & ~(low7 + 0x4646464646464646ULL) & ~x & high;
    uint64_t other = ~digit & high;
    int n = other ? __builtin_ctzll(other) >> 3 : 8;
    if (n == 0) {
        *value = 0;
        return 0;
    }
    // The digits' values, moved up so that zero bytes lead; then eight digits at once.
    *value = EightDigits((x - 0x3030303030303030ULL) << (8 * (8 - n)));
    return n;
}

// Powers of ten that are exact in a double.
const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// A number of at most 19 digits (at most 8 before the point) with an exponent of at
// most 5 digits, read straight from the buffer: the common case. The caller guarantees
// kFastSpan bytes from p on, so the number cannot end the file and every 8-byte load
// stays inside. Returns the end of the number, or null when the general reader must
// decide.
__attribute__((always_inline)) inline const unsigned char* ShortNumber(const unsigned char* p,
                                                                       double* x) {
    const unsigned char* const start = p;
    // The sign without a branch: signs of random data are not predictable.
    bool negative = *p == '-';
    p += negative | (*p == '+');
    uint64_t m, v;
    int n;
    if (IsDigit(p[0]) && p[1] == '.') {  // one digit before the point, as most samples have
        m = uint64_t(p[0] - '0');
        n = 1;
    } else {
        n = Digits8(p, &m);
        if (n == 8) return nullptr;
    }
    p += n;
    int digits = n, frac = 0;
    if (*p == '.') {
        ++p;
        n = Digits8(p, &v);
        p += n;
        m = m * kPow10Int[n] + v;
        frac = n;
        if (n == 8) {
            n = Digits8(p, &v);
            if (n == 8 || digits + frac + n > 19) return nullptr;
            p += n;
            m = m * kPow10Int[n] + v;
            frac += n;
        }
        digits += frac;
    }
    if (digits == 0) return nullptr;
    int exp = 0;
    if ((*p | 0x20) == 'e') {
        const unsigned char* s = p + 1;
        bool negExp = *s == '-';
        s += negExp | (*s == '+');
        const unsigned char* t = s;
        while (IsDigit(*s) && s - t < 5) exp = exp * 10 + (*s++ - '0');
        if (s == t || IsDigit(*s)) return nullptr;
        if (negExp) exp = -exp;
        p = s;
    }
    int e10 = exp - frac;
    if (m == 0) {
        *x = negative ? -0.0 : 0.0;
    } else if (m <= (uint64_t(1) << 53) && e10 >= -22 && e10 <= 22) {
        // Both exact, so one multiplication or division rounds once: strtod's double.
        double d = e10 < 0 ? double(int64_t(m)) / kPow10[-e10] : double(int64_t(m)) * kPow10[e10];
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        bits |= uint64_t(negative) << 63;
        std::memcpy(x, &bits, 8);
    } else {
        char text[64];
        size_t len = size_t(p - start);
        std::memcpy(text, start, len);
        text[len] = '\0';
        *x = std::strtod(text, nullptr);
    }
    return p;
}

// Bit i set when p[i] is white space, for the 64 bytes from p.
inline uint64_t SpaceMask(const unsigned char* p) {
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'), four = _mm_set1_epi8(4);
    uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        __m128i t = _mm_sub_epi8(c, tab);  // '\t' to '\r' become 0 to 4
        __m128i white =
            _mm_or_si128(_mm_cmpeq_epi8(c, blank), _mm_cmpeq_epi8(_mm_min_epu8(t, four), t));
        mask |= uint64_t(uint32_t(_mm_movemask_epi8(white))) << (16 * k);
    }
    return mask;
#else
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) mask |= uint64_t(IsSpace(p[i])) << i;
    return mask;
#endif
}

// The top bit of each of the first n bytes of a word.
const uint64_t kFirstBytes[16] = {
    0, 0x80, 0x8080, 0x808080, 0x80808080, 0x8080808080, 0x808080808080, 0x80808080808080,
    0x8080808080808080,
};

// A token of len characters at p (white space follows it) of the form nearly every sample
// has: an optional sign, one digit, the point and at most 8 digits. Read with the
// positions known from len and no branch on the text; false for any other form (*x is
// then undefined). The caller guarantees kFastSpan bytes from p on.
__attribute__((always_inline)) inline bool PointNumber(const unsigned char* p, unsigned len,
                                                       double* x) {
    unsigned c = p[0];
    uint64_t negative = c == '-';
    unsigned sign = unsigned(negative) | (c == '+');
    const unsigned char* q = p + sign;
    unsigned first = unsigned(q[0]) - '0';
    unsigned frac = len - sign - 2;  // digits after the point; huge when len is too short
    unsigned k = frac & 15;
    // The bytes after the point less '0': a digit gives 0 to 9, any other byte has its
    // top bit set here or after adding 0x76 (from the first such byte on, the rest does
    // not matter).
    uint64_t t = Load8(q + 2) - 0x3030303030303030ULL;
    uint64_t other = (t | (t + 0x7676767676767676ULL)) & 0x8080808080808080ULL;
    bool ok = (first <= 9) & (q[1] == '.') & (frac <= 8) & ((other & kFirstBytes[k]) == 0);
    // The digits moved up so that zero bytes lead (two shifts: all eight go when there
    // are none), then eight digits at once.
    unsigned shift = (32 - 4 * k) & 63;
    uint64_t v = EightDigits((t << shift) << shift);
    // Below 10^9 and a power of ten up to 1e8: both exact, so the one division rounds as
    // strtod does.
    double d = double(int64_t(first * kPow10Int[k] + v)) / kPow10[k];
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    bits |= negative << 63;
    std::memcpy(x, &bits, 8);
    return ok;
}

}  // namespace

// Keeps at least kFastSpan bytes ahead of the read position while the file has them, so
// that nearly every number lies whole in the buffer.
void NumberScanner::Compact() {
    if (pos_ > 0) {
        Discard(pos_);
        std::memmove(buf_, buf_ + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    while (end_ < size_ && !eof_ && !error_) {
        size_t got = 0;
        bool failed = !file_->Read(buf_ + end_, size_ - end_, &got).ok();
        if (got == 0) {
            if (failed)
                error_ = true;
            else
                eof_ = true;
        }
        end_ += got;
    }
}

int NumberScanner::Batch(double* xs, int max, Result* last) {
    int n = 0;
    while (n < max) {
        // Numbers that lie whole in the buffer, a block of kBlock bytes at a time. The
        // white space of a block is found first, so where each token starts and ends is
        // known before any is converted, and the conversions do not wait on one another.
        // A block starts at white space or at the start of a token.
        if (size_ >= kBlock + kFastSpan && !done_) {
            const unsigned char* b = buf_ + pos_;
            const unsigned char* e = buf_ + end_;
            bool stop = false;
            while (!stop) {
                if (size_t(e - b) < kBlock + kFastSpan) {
                    pos_ = size_t(b - buf_);
                    if (eof_ || error_) break;
                    Compact();
                    b = buf_ + pos_;
                    e = buf_ + end_;
                    if (size_t(e - b) < kBlock + kFastSpan) break;
                }
                uint64_t space = SpaceMask(b);
                uint64_t starts = ~space & ((space << 1) | 1);
                const unsigned char* next = b + kBlock;
                while (starts) {
                    int at = __builtin_ctzll(starts);
                    starts &= starts - 1;
                    uint64_t after = space >> at;
                    const unsigned char* p = b + at;
                    // A token that runs on into the next block starts that block; one as
                    // long as a block, one of another form that is not a short number as
                    // a whole, and the token after the last of a batch go to the general
                    // reader.
                    if (after == 0) {
                        next = p;
                        stop = at == 0;
                        break;
                    }
                    int len = __builtin_ctzll(after);
                    if (n < max && (PointNumber(p, unsigned(len), &xs[n]) ||
                                    ShortNumber(p, &xs[n]) == p + len)) {
                        ++n;
                        continue;
                    }
                    next = p;
                    stop = true;
                    break;
                }
                b = next;
            }
            pos_ = size_t(b - buf_);
        }
        if (n == max) break;
        Result r = Next(&xs[n]);
        if (r != kNumber) {
            *last = r;
            return n;
        }
        ++n;
    }
    *last = kNumber;
    return n;
}

NumberScanner::Result NumberScanner::Next(double* x) {
    if (done_) return error_ ? kError : kNone;
    for (;;) {
        while (pos_ < end_ && IsSpace(buf_[pos_])) ++pos_;
        if (pos_ < end_) {
            if ((buf_[pos_] == '#' || buf_[pos_] == '%') && AtLineStart()) {
                SkipLine();
                continue;
            }
            break;
        }
        if (Refill() < 0) break;
    }
    const int64_t tokenAt = discarded_ + int64_t(pos_);
    int c = Peek();
    rawLen_ = 0;
    rawOverflow_ = false;
    negative_ = false;
    sigLen_ = 0;
    sticky_ = false;
    pointPos_ = exp_ = fracDigits_ = 0;
    mant_ = 0;
    mantDigits_ = 0;
    mantExact_ = true;

    auto push = [this](int ch) {
        if (rawLen_ < kRawMax)
            raw_[rawLen_++] = char(ch);
        else
            rawOverflow_ = true;
    };
    auto digit = [this](int d, bool intPart) {
        bool significant = sigLen_ > 0 || sticky_ || d != 0;
        if (intPart) {
            if (significant) ++pointPos_;
        } else {
            ++fracDigits_;
            if (!significant) --pointPos_;
        }
        if (significant) {
            if (sigLen_ < kSigMax)
                sig_[sigLen_++] = char('0' + d);
            else if (d != 0)
                sticky_ = true;
            if (mantDigits_ < 19) {
                mant_ = mant_ * 10 + uint64_t(d);
                ++mantDigits_;
            } else {
                mantExact_ = false;
            }
        }
    };

    if (c == '+' || c == '-') {
        negative_ = c == '-';
        push(c);
        Advance();
        c = Peek();
    }
    bool any = false;
    while (IsDigit(c)) {
        any = true;
        digit(c - '0', true);
        push(c);
        Advance();
        c = Peek();
    }
    if (c == '.') {
        push(c);
        Advance();
        c = Peek();
        while (IsDigit(c)) {
            any = true;
            digit(c - '0', false);
            push(c);
            Advance();
            c = Peek();
        }
    }
    if (!any) {
        done_ = true;
        if (c >= 0 || rawLen_ > 0) {  // a word, not the end of the input
            endWordAt_ = tokenAt;
            endWord_.assign(raw_, size_t(std::min(rawLen_, 40)));
            while (c >= 0 && !IsSpace(c) && endWord_.size() < 40) {
                endWord_.push_back(char(c));
                Advance();
                c = Peek();
            }
            for (char& ch : endWord_)
                if (static_cast<unsigned char>(ch) < ' ' || ch == 0x7F) ch = '?';
        }
        return error_ ? kError : kNone;
    }
    if (c == 'e' || c == 'E') {
        int keepLen = rawLen_;
        bool keepOverflow = rawOverflow_;
        push(c);
        Advance();
        c = Peek();
        bool negExp = false;
        if (c == '+' || c == '-') {
            negExp = c == '-';
            push(c);
            Advance();
            c = Peek();
        }
        if (!IsDigit(c)) {
            // "1e" or "1e+": the number ends before the 'e', and the text from there on
            // is not a number, so it ends the data. At the end of the input the number is
            // unfinished, as a final "1" is, and is not taken.
            rawLen_ = keepLen;
            rawOverflow_ = keepOverflow;
            done_ = true;
            *x = Convert();
            if (error_) return kError;
            return c < 0 ? kLast : kNumber;
        }
        int64_t e = 0;
        while (IsDigit(c)) {
            if (e < 1000000000) e = e * 10 + (c - '0');
            push(c);
            Advance();
            c = Peek();
        }
        exp_ = negExp ? -e : e;
    }
    *x = Convert();
    if (c < 0) {
        done_ = true;
        return error_ ? kError : kLast;
    }
    return kNumber;
}

double NumberScanner::Convert() {
    if (sigLen_ == 0) return negative_ ? -0.0 : 0.0;
    // Up to 2^53 with a power of ten up to 1e22 both are exact, so one multiplication or
    // division rounds once: the same double as strtod.
    if (mantExact_ && mant_ <= (uint64_t(1) << 53)) {
        int64_t e10 = exp_ - fracDigits_;
        if (e10 >= -22 && e10 <= 22) {
            double m = double(mant_);
            double v = e10 < 0 ? m / kPow10[-e10] : m * kPow10[e10];
            return negative_ ? -v : v;
        }
    }
    if (!rawOverflow_) {
        raw_[rawLen_] = '\0';
        return std::strtod(raw_, nullptr);
    }
    // A token too long to keep: its significant digits, a non-zero digit standing for the
    // rest when any was dropped, and the decimal exponent round to the same double.
    char text[kSigMax + 48];
    int n = 0;
    if (negative_) text[n++] = '-';
    text[n++] = '0';
    text[n++] = '.';
    std::memcpy(text + n, sig_, size_t(sigLen_));
    n += sigLen_;
    if (sticky_) text[n++] = '1';
    int64_t e = std::max<int64_t>(-2000000000, std::min<int64_t>(2000000000, pointPos_ + exp_));
    std::snprintf(text + n, sizeof text - size_t(n), "e%lld", static_cast<long long>(e));
    return std::strtod(text, nullptr);
}

}  // namespace arbgen
