// The SDF reader: attach rules and handles, record upgrade and byte order, record
// location, scaling and conversion of y values, and refusal of damaged files. Small files
// are built byte by byte; the real files of the shared data folder are cross-checked
// against the header values decoded by an independent reader.
#include "sdf.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef DX_BIN_DIR
#define DX_BIN_DIR ""
#endif
#include "e2e/harness.h"
#include "needs.h"

using namespace trcimp;

namespace {

// One scratch directory for the files these tests build, removed at exit.
const std::string& TempDirPath() {
    static e2e::TempDir dir;
    return dir.path();
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void Be16(std::vector<uint8_t>& b, size_t off, int v) {
    b[off] = uint8_t(v >> 8);
    b[off + 1] = uint8_t(v);
}
void Be32(std::vector<uint8_t>& b, size_t off, uint32_t v) {
    Be16(b, off, int(v >> 16));
    Be16(b, off + 2, int(v & 0xFFFF));
}
void BeF32(std::vector<uint8_t>& b, size_t off, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Be32(b, off, v);
}
void BeF64(std::vector<uint8_t>& b, size_t off, double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    Be32(b, off, uint32_t(v >> 32));
    Be32(b, off + 4, uint32_t(v));
}

// A revision-3.0 file with one data header, vector headers, channel headers and a y-data
// record, laid out in that order. Offsets of each record are kept for edits.
struct SdfFile {
    std::vector<uint8_t> b;
    size_t file = 2, meas = 82, data = 238, vect = 386, chan = 0, ydata = 0;
    int vectors = 1, channels = 1;

    explicit SdfFile(int nVectors = 1, int nChannels = 1) : vectors(nVectors), channels(nChannels) {
        chan = vect + 18 * size_t(vectors);
        ydata = chan + 212 * size_t(channels);
        b.assign(ydata + 6, 0);
        b[0] = 'B';
        b[1] = 'C';
        Be16(b, file, 10);
        Be32(b, file + 2, 80);
        Be16(b, file + 6, 3);
        Be16(b, file + 24, 1);
        Be16(b, file + 26, vectors);
        Be16(b, file + 28, channels);
        Be32(b, file + 36, uint32_t(data));
        Be32(b, file + 40, uint32_t(vect));
        Be32(b, file + 44, uint32_t(chan));
        for (int off : {48, 52, 56, 68, 72, 76}) Be32(b, file + off, 0xFFFFFFFFu);
        Be32(b, file + 60, uint32_t(ydata));
        Be16(b, meas, 11);
        Be32(b, meas + 2, 156);
        Be16(b, data, 12);
        Be32(b, data + 2, 148);
        Be16(b, data + 48, kSdfFloat32);
        Be16(b, data + 50, 1);
        Be16(b, data + 64, 1);
        Be16(b, data + 66, 1);
        for (int v = 0; v < vectors; ++v) {
            size_t at = vect + 18 * size_t(v);
            Be16(b, at, 13);
            Be32(b, at + 2, 18);
            Be16(b, at + 10, 0);
            Be16(b, at + 12, -1);
            Be16(b, at + 14, 48);
        }
        for (int c = 0; c < channels; ++c) {
            size_t at = chan + 212 * size_t(c);
            Be16(b, at, 14);
            Be32(b, at + 2, 212);
            BeF64(b, at + 152, 1.0);
        }
        Be16(b, ydata, 17);
    }
    // Appends y values of the data header's element type and sets the point count.
    void SetFloats(const std::vector<float>& v) {
        Be32(b, data + 134, uint32_t(v.size()));
        Be32(b, data + 138, uint32_t(v.size() - 1));
        b.resize(ydata + 6);
        for (float x : v) {
            b.resize(b.size() + 4);
            BeF32(b, b.size() - 4, x);
        }
        Be32(b, ydata + 2, uint32_t(b.size() - ydata));
    }
    void SetInt16(const std::vector<int>& v) {
        Be16(b, data + 48, kSdfInt16);
        Be32(b, data + 134, uint32_t(v.size()));
        b.resize(ydata + 6);
        for (int x : v) {
            b.resize(b.size() + 2);
            Be16(b, b.size() - 2, x);
        }
    }
    void SetDoubles(const std::vector<double>& v) {
        Be16(b, data + 48, kSdfFloat64);
        Be32(b, data + 134, uint32_t(v.size()));
        b.resize(ydata + 6);
        for (double x : v) {
            b.resize(b.size() + 8);
            BeF64(b, b.size() - 8, x);
        }
    }
    std::string Save(const std::string& name) const {
        std::string path = TempDirPath() + "/" + name;
        WriteBytes(path, b);
        return path;
    }
};

// Attaches path and checks the handle; the fixture detaches every handle it took.
class SdfTest : public ::testing::Test {
protected:
    int16_t Attach(const std::string& path) {
        int16_t h = SdfAttach(path.c_str());
        if (h > 0) handles.push_back(h);
        return h;
    }
    void Release() {
        for (int16_t h : handles) SdfDetach(h);
        handles.clear();
    }
    void TearDown() override { Release(); }
    std::vector<float> Floats(int16_t h, int32_t count, int32_t start = 0, int32_t scan = 0) {
        std::vector<float> out(size_t(count) + 1, -7.0f);
        int16_t rc = SdfYdata(h, start, 0, 0, 0, scan, count, kSdfFloat32, out.data(),
                              int32_t(out.size() * 4));
        EXPECT_EQ(rc, 0);
        out.pop_back();
        return out;
    }
    std::vector<int16_t> handles;
};

TEST_F(SdfTest, AttachAcceptsOnlyFilesStartingWithB) {
    SdfFile f;
    f.SetFloats({1.0f});
    struct Case {
        uint8_t first, second;
        bool accepted;
    } cases[] = {{'B', 'C', true}, {'B', 0xFF, true}, {'A', 'C', false}, {0x00, 'B', false}};
    for (const Case& c : cases) {
        SdfFile g = f;
        g.b[0] = c.first;
        g.b[1] = c.second;
        int16_t h = Attach(g.Save("id.dat"));
        EXPECT_EQ(h > 0, c.accepted) << int(c.first) << " " << int(c.second);
        Release();
    }
    // Too short for the identifier, or for its file header: refused, nothing kept open.
    WriteBytes(TempDirPath() + "/short.dat", {'B'});
    EXPECT_EQ(Attach(TempDirPath() + "/short.dat"), 0);
    std::vector<uint8_t> cut(f.b.begin(), f.b.begin() + 40);
    WriteBytes(TempDirPath() + "/cut.dat", cut);
    EXPECT_EQ(Attach(TempDirPath() + "/cut.dat"), 0);
    EXPECT_EQ(Attach(TempDirPath() + "/missing.dat"), 0);
    // The first record must be a file header: one claiming a larger kind was once widened
    // by that kind beyond the file header's buffer.
    for (uint8_t kind : {0, 11, 12, 13, 14, 15, 16, 17, 0xFF}) {
        WriteBytes(TempDirPath() + "/kind.dat", {'B', 0, 0, kind, 0, 0, 0, 0});
        EXPECT_EQ(Attach(TempDirPath() + "/kind.dat"), 0) << int(kind);
        SdfFile g = f;
        g.b[3] = kind;
        EXPECT_EQ(Attach(g.Save("kind.dat")), 0) << int(kind);
    }
}

TEST_F(SdfTest, FiveSlotsLowestFreeFirst) {
    SdfFile f;
    f.SetFloats({1.0f});
    std::string path = f.Save("slots.dat");
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(Attach(path), k);
    EXPECT_EQ(Attach(path), 0);
    EXPECT_EQ(SdfDetach(2), 0);
    EXPECT_EQ(SdfDetach(2), -1);
    EXPECT_EQ(SdfAttach(path.c_str()), 2);
}

#ifndef _WIN32  // the limit of POSIX paths; Windows names have limits of their own
TEST_F(SdfTest, PathsUpToTheSystemsLimitAreTakenLongerOnesRefused) {
    SdfFile f;
    f.SetFloats({1.0f});
    // A file whose path is 4095 bytes long, in directories of 200-character names.
    std::string path = TempDirPath();
    while (path.size() + 1 + 200 + 1 + 10 < 4095) {
        path += "/" + std::string(200, 'd');
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    }
    path += "/" + std::string(4095 - path.size() - 1 - 4, 'n') + ".dat";
    ASSERT_EQ(path.size(), 4095u);
    WriteBytes(path, f.b);
    int16_t h = Attach(path);
    EXPECT_GT(h, 0);
    SdfDetach(h);
    // One byte more is refused, not cut back to the name of that file.
    EXPECT_EQ(Attach(path + "x"), 0);
}
#endif

// The reader only reads: a file without write permission (read-only media, another
// user's file) is read like any other.
TEST_F(SdfTest, ReadOnlyFileIsAttached) {
    SdfFile f;
    f.SetFloats({1.0f});
    std::string path = f.Save("readonly.dat");
    e2e::MakeReadOnly(path);
#ifndef _WIN32
    // The superuser may open any file for writing, so the attach then runs as an ordinary
    // user, in a child process.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (chmod(TempDirPath().c_str(), 0755) != 0 ||
                                   setgid(65534) != 0 || setuid(65534) != 0))
                _exit(3);
            _exit(Attach(path) != 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
#else
    int16_t h = Attach(path);
    ASSERT_NE(h, 0);
    EXPECT_EQ(SdfDetach(h), 0);
#endif
}

TEST_F(SdfTest, BadHandlesFailEveryOperation) {
    uint8_t rec[kSdfChanHdrSize];
    float y[4];
    for (int16_t h : {0, 6, -1, 3}) {
        EXPECT_EQ(SdfDetach(h), -1);
        EXPECT_EQ(SdfFileHdr(h, rec), -1);
        EXPECT_EQ(SdfMeasHdr(h, rec), -1);
        EXPECT_EQ(SdfDataHdr(h, 0, rec), -1);
        EXPECT_EQ(SdfVectHdr(h, 0, 0, 0, rec), -1);
        EXPECT_EQ(SdfChanHdr(h, 0, rec), -1);
        EXPECT_EQ(SdfYdata(h, 0, 0, 0, 0, 0, 1, kSdfFloat32, y, sizeof y), -1);
    }
}

TEST_F(SdfTest, OlderFileAndMeasurementHeadersAreUpgraded) {
    SdfFile f;
    f.SetFloats({1.0f});
    // A 64-byte file header: the measurement header follows it at 66.
    std::vector<uint8_t> b(f.b.begin(), f.b.begin() + 66);
    Be32(b, 4, 64);
    std::vector<uint8_t> meas(156, 0x33);  // 102 bytes of record, then foreign bytes
    b.insert(b.end(), meas.begin(), meas.end());
    Be16(b, 66, 11);
    Be32(b, 68, 102);
    BeF32(b, 66 + 10, 5000.0f);
    BeF32(b, 66 + 14, 10000.0f);
    Be32(b, 2 + 36, 0xFFFFFFFFu);
    std::string path = TempDirPath() + "/old.dat";
    WriteBytes(path, b);
    int16_t h = Attach(path);
    ASSERT_GT(h, 0);

    uint8_t fh[kSdfFileHdrSize];
    ASSERT_EQ(SdfFileHdr(h, fh), 0);
    EXPECT_EQ(SdfGet32(fh, 2), 64);
    EXPECT_EQ(SdfGet16(fh, 64), 0);
    EXPECT_EQ(SdfGet16(fh, 66), 0);
    for (int off : {68, 72, 76}) EXPECT_EQ(SdfGet32(fh, off), -1);

    uint8_t mh[kSdfMeasHdrSize];
    ASSERT_EQ(SdfMeasHdr(h, mh), 0);
    EXPECT_EQ(SdfGet32(mh, 2), 156);
    EXPECT_EQ(SdfGetF64(mh, 102), 5000.0);
    EXPECT_EQ(SdfGetF64(mh, 110), 10000.0);
    EXPECT_EQ(SdfGet16(mh, 126), -99);
    EXPECT_EQ(SdfGet16(mh, 130), -99);
    EXPECT_EQ(SdfGetF64(mh, 132), 0.0);
}

TEST(SdfRecord, WideningAndFloatSpecials) {
    // Widened float32 fields: zero exponent gives 0.0, all-ones exponent 9.9999997e37.
    std::vector<uint8_t> dh(kSdfDataHdrSize, 0);
    Be16(dh, 0, 12);
    Be32(dh, 2, 114);
    Be32(dh, 34, 0x7FC00000u);  // a NaN of an older revision
    Be32(dh, 38, 0x00000001u);  // a denormal
    Be16(dh, 30, -2);
    SdfUpgradeRecord(dh.data());
    SdfRecordToNative(dh.data(), 12);
    EXPECT_EQ(SdfGetF64(dh.data(), 114), double(9.9999997e37f));
    EXPECT_EQ(SdfGetF64(dh.data(), 122), 0.0);
    EXPECT_EQ(SdfGet32(dh.data(), 134), -2);
    EXPECT_EQ(SdfGet16(dh.data(), 130), 1);
    EXPECT_EQ(SdfGet32(dh.data(), 2), 148);

    // Float32 fields with the two all-ones patterns read as the float32 limits.
    std::vector<uint8_t> ch(kSdfChanHdrSize, 0);
    Be16(ch, 0, 14);
    Be32(ch, 2, 212);
    Be32(ch, 80, 0x7FFFFFFFu);
    Be32(ch, 84, 0xFFFFFFFFu);
    BeF32(ch, 138, 0.25f);
    Be16(ch, 64, 7);
    std::memcpy(ch.data() + 10, "Chan  1", 7);
    SdfRecordToNative(ch.data(), 14);
    EXPECT_EQ(SdfGetF32(ch.data(), 80), FLT_MAX);
    EXPECT_EQ(SdfGetF32(ch.data(), 84), -FLT_MAX);
    EXPECT_EQ(SdfGetF32(ch.data(), 138), 0.25f);
    EXPECT_EQ(SdfGet16(ch.data(), 64), 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ch.data()) + 10, 7), "Chan  1");

    // The record size becomes the revision-3.0 size only where fields were filled in.
    struct SizeCase {
        int16_t type;
        int32_t size, after;
    } sizes[] = {{11, 102, 156}, {11, 140, 156}, {11, 150, 150}, {11, 160, 160}, {12, 134, 148},
                 {12, 140, 140}, {14, 192, 212}, {14, 200, 200}, {13, 20, 18},   {10, 64, 64}};
    for (const SizeCase& c : sizes) {
        std::vector<uint8_t> rec(kSdfChanHdrSize, 0);
        Be16(rec, 0, c.type);
        Be32(rec, 2, uint32_t(c.size));
        SdfUpgradeRecord(rec.data());
        SdfRecordToNative(rec.data(), c.type);
        EXPECT_EQ(SdfGet32(rec.data(), 2), c.after) << c.type << " of " << c.size;
    }

    // Types outside 10 to 20 stay as they are.
    std::vector<uint8_t> other = {0, 30, 1, 2, 3, 4};
    SdfRecordToNative(other.data(), 30);
    EXPECT_EQ(other, (std::vector<uint8_t>{0, 30, 1, 2, 3, 4}));
}

TEST_F(SdfTest, RecordsAreLocatedByIndex) {
    SdfFile f(2, 2);
    f.SetFloats({1.0f, 2.0f});
    Be32(f.b, f.data + 60, 1);  // vector (0, 0) is vector record 1
    Be16(f.b, f.vect + 18 + 14, 96);
    int16_t h = Attach(f.Save("locate.dat"));
    ASSERT_GT(h, 0);
    uint8_t rec[kSdfChanHdrSize];
    EXPECT_EQ(SdfDataHdr(h, 0, rec), 0);
    EXPECT_EQ(SdfDataHdr(h, 1, rec), -1);
    EXPECT_EQ(SdfDataHdr(h, -1, rec), -1);
    EXPECT_EQ(SdfDataHdr(h, 0, nullptr), -1);
    ASSERT_EQ(SdfVectHdr(h, 0, 0, 0, rec), 0);
    EXPECT_EQ(SdfGet16(rec, 14), 96);
    EXPECT_EQ(SdfVectHdr(h, 0, -1, 0, rec), -1);
    EXPECT_EQ(SdfVectHdr(h, 1, 0, 0, rec), -1);
    EXPECT_EQ(SdfChanHdr(h, 1, rec), 0);
    EXPECT_EQ(SdfChanHdr(h, 2, rec), -1);
    // A record of another type where one is expected.
    Be16(f.b, f.chan + 212, 13);
    int16_t h2 = Attach(f.Save("wrongtype.dat"));
    EXPECT_EQ(SdfChanHdr(h2, 1, rec), -1);
    EXPECT_EQ(SdfChanHdr(h2, 0, rec), 0);
}

TEST_F(SdfTest, EachHeaderRecordIsReadOnceAFile) {
    SdfFile f;
    f.SetFloats({1.5f, -2.0f, 3.0f});
    BeF32(f.b, f.chan + 138, 0.5f);  // an engineering-unit divisor
    std::string path = f.Save("once.dat");
    int16_t h = Attach(path);
    ASSERT_GT(h, 0);
    // The conversion's calls, twice over: the second round reads nothing from the file.
    uint8_t meas[kSdfMeasHdrSize], data[kSdfDataHdrSize], vect[kSdfVectHdrSize],
        chan[kSdfChanHdrSize];
    int32_t reads = -1;
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(SdfMeasHdr(h, meas), 0);
        ASSERT_EQ(SdfDataHdr(h, 0, data), 0);
        ASSERT_EQ(SdfVectHdr(h, 0, 0, 0, vect), 0);
        ASSERT_EQ(SdfChanHdr(h, SdfGet16(vect, 10), chan), 0);
        EXPECT_EQ(Floats(h, 3), (std::vector<float>{3.0f, -4.0f, 6.0f}));
        if (round == 0) reads = SdfHeaderReads(h);
    }
    // The headers of this small file lie in its first block.
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(SdfHeaderReads(h), reads);
    EXPECT_EQ(SdfGet16(data, 48), kSdfFloat32);

    // What was kept goes with the detach: the same slot on a changed file reads it anew.
    Release();
    BeF32(f.b, f.chan + 138, 0.25f);
    f.Save("once.dat");
    h = Attach(path);
    ASSERT_GT(h, 0);
    EXPECT_EQ(Floats(h, 3), (std::vector<float>{6.0f, -8.0f, 12.0f}));
}

TEST_F(SdfTest, HeadersSpreadOverManyBlocksReadRightInAnyOrder) {
    // Twenty data headers, each in a block of its own (the first says 4096 bytes a
    // record): more than the reader keeps, so later reads replace the earlier blocks.
    SdfFile f;
    const size_t first = 4096;
    f.b.resize(first + 20 * 4096 + 148, 0);
    Be16(f.b, f.file + 24, 20);
    Be32(f.b, f.file + 36, uint32_t(first));
    for (int k = 0; k < 20; ++k) {
        size_t at = first + 4096 * size_t(k);
        Be16(f.b, at, 12);
        Be32(f.b, at + 2, 4096);
        Be16(f.b, at + 64, 100 + k);
    }
    int16_t h = Attach(f.Save("spread.dat"));
    ASSERT_GT(h, 0);
    uint8_t rec[kSdfDataHdrSize];
    for (int16_t k : {0, 5, 19, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 19,
                      5}) {
        ASSERT_EQ(SdfDataHdr(h, k, rec), 0) << k;
        EXPECT_EQ(SdfGet16(rec, 64), 100 + k) << k;
    }
}

TEST_F(SdfTest, ValuesAreScaledByTheirChannels) {
    struct Case {
        const char* what;
        int16_t power1, power2, chan2;
        double countScale;
        float divisor;
        int16_t windowFlag, corrMode;
        float corrA, corrB;
        double factor;  // of each value
    } cases[] = {
        {"count scale of a first-power channel", 48, 0, -1, 0.001, 0.0f, 0, 0, 0, 0, 0.001},
        {"second power of the unit divisor", 96, 0, -1, 1.0, 0.5f, 0, 0, 0, 0, 4.0},
        {"channel of power 0 contributes nothing", 0, 0, -1, 0.001, 0.5f, 0, 0, 0, 0, 1.0},
        {"inverse power", -48, 0, -1, 1.0, 0.5f, 0, 0, 0, 0, 0.5},
        {"two channels multiply", 48, 48, 1, 1.0, 0.5f, 0, 0, 0, 0, 4.0},
        {"window correction mode 0", 48, 0, -1, 1.0, 0.0f, 1, 0, 2.0f, 3.0f, 3.0},
        {"window correction mode 2", 48, 0, -1, 1.0, 0.0f, 1, 2, 2.0f, 3.0f, 1.5},
        {"other correction modes", 48, 0, -1, 1.0, 0.0f, 1, 1, 2.0f, 3.0f, 1.0},
    };
    for (const Case& c : cases) {
        SdfFile f(1, 2);
        f.SetInt16({1000, -2000, 3});
        Be16(f.b, f.vect + 14, c.power1);
        Be16(f.b, f.vect + 12, c.chan2);
        Be16(f.b, f.vect + 16, c.power2);
        Be16(f.b, f.data + 132, c.windowFlag);
        for (int k = 0; k < 2; ++k) {
            size_t ch = f.chan + 212 * size_t(k);
            BeF64(f.b, ch + 152, c.countScale);
            BeF32(f.b, ch + 138, c.divisor);
            Be16(f.b, ch + 66, c.corrMode);
            BeF32(f.b, ch + 80, c.corrA);
            BeF32(f.b, ch + 84, c.corrB);
        }
        int16_t h = Attach(f.Save("scale.dat"));
        ASSERT_GT(h, 0) << c.what;
        std::vector<float> y = Floats(h, 3);
        EXPECT_FLOAT_EQ(y[0], float(1000 * c.factor)) << c.what;
        EXPECT_FLOAT_EQ(y[1], float(-2000 * c.factor)) << c.what;
        EXPECT_FLOAT_EQ(y[2], float(3 * c.factor)) << c.what;
        // The file's own type, unscaled.
        int16_t raw[3];
        ASSERT_EQ(SdfYdata(h, 0, 0, 0, 0, 0, 3, 0, raw, sizeof raw), 0);
        EXPECT_EQ(raw[1], -2000);
        Release();
    }
}

TEST_F(SdfTest, ConversionClipsAtTheTargetRange) {
    SdfFile f;
    f.SetDoubles({1e39, -1e39, 2.5, 70000.0, 32767.5});
    int16_t h = Attach(f.Save("clip.dat"));
    ASSERT_GT(h, 0);
    std::vector<float> y = Floats(h, 3);
    EXPECT_EQ(y[0], FLT_MAX);
    EXPECT_EQ(y[1], -FLT_MAX);
    EXPECT_EQ(y[2], 2.5f);
    EXPECT_EQ(SdfClipCount(h), 2);
    int16_t i16[5];
    ASSERT_EQ(SdfYdata(h, 0, 0, 0, 0, 0, 5, kSdfInt16, i16, sizeof i16), 0);
    EXPECT_EQ(i16[0], 32767);
    EXPECT_EQ(i16[1], -32767);
    EXPECT_EQ(i16[2], 3);
    EXPECT_EQ(i16[3], 32767);
    EXPECT_EQ(i16[4], 32767);  // rounds to the limit, without a clip
    EXPECT_EQ(SdfClipCount(h), 5);
}

TEST_F(SdfTest, StartCountsValuesOrBytes) {
    SdfFile f;
    f.SetFloats({10, 11, 12, 13});
    int16_t h = Attach(f.Save("start.dat"));
    ASSERT_GT(h, 0);
    EXPECT_EQ(Floats(h, 2, 1), (std::vector<float>{11, 12}));
    EXPECT_EQ(Floats(h, 2, -8), (std::vector<float>{12, 13}));
    // Values asked for beyond the vector are 0, not the bytes that follow it.
    f.b.resize(f.b.size() + 8, 0x41);
    h = Attach(f.Save("beyond.dat"));
    EXPECT_EQ(Floats(h, 6, 2), (std::vector<float>{12, 13, 0, 0, 0, 0}));
    EXPECT_EQ(Floats(h, 1, 9), (std::vector<float>{0}));
    // The caller's buffer is never overrun, and a negative count is refused.
    float two[2];
    EXPECT_EQ(SdfYdata(h, 0, 0, 0, 0, 0, 3, kSdfFloat32, two, sizeof two), -1);
    EXPECT_EQ(SdfYdata(h, 0, 0, 0, 0, 0, -1, kSdfFloat32, two, sizeof two), -1);
}

TEST_F(SdfTest, ScanIndexIsClampedToTheScans) {
    SdfFile f;
    f.SetFloats({1, 2, 3, 4, 5, 6});  // three scans of two points
    Be32(f.b, f.data + 134, 2);
    Be16(f.b, f.data + 130, 1);
    std::vector<uint8_t> scan(36, 0);
    Be16(scan, 0, 15);
    Be32(scan, 2, 36);
    Be16(scan, 6, 3);
    size_t at = f.b.size();
    f.b.insert(f.b.end(), scan.begin(), scan.end());
    Be16(f.b, f.file + 32, 1);
    Be32(f.b, f.file + 52, uint32_t(at));
    int16_t h = Attach(f.Save("scan.dat"));
    ASSERT_GT(h, 0);
    EXPECT_EQ(Floats(h, 2, 0, 1), (std::vector<float>{3, 4}));
    EXPECT_EQ(Floats(h, 2, 0, 9), (std::vector<float>{5, 6}));
    EXPECT_EQ(Floats(h, 2, 0, -4), (std::vector<float>{1, 2}));
}

TEST_F(SdfTest, ScansOfSeveralDataHeadersInBothOrders) {
    // Data headers of 2 and 3 points, three scans; the values are numbered in file order,
    // so the first value read is the offset of the vector in values.
    struct Case {
        const char* what;
        int16_t order;
        bool scanned0;  // header 1 always has one vector per scan
        int16_t d;
        int32_t scan;
        float first;
    } cases[] = {
        {"header-major, header 0 scan 2", 0, true, 0, 2, 4},
        {"header-major, header 1 scan 0", 0, true, 1, 0, 6},
        {"header-major, header 1 scan 2", 0, true, 1, 2, 12},
        {"header-major, unscanned header 0 before", 0, false, 1, 1, 5},
        {"scan-major, header 0 scan 1", 1, true, 0, 1, 5},
        {"scan-major, header 1 scan 0", 1, true, 1, 0, 2},
        {"scan-major, header 1 scan 2", 1, true, 1, 2, 12},
        {"scan-major, unscanned header 0 before", 1, false, 1, 2, 8},
        {"scan-major, unscanned header 0 itself", 1, false, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SdfFile f;
        std::vector<float> values;
        for (int k = 0; k < 15; ++k) values.push_back(float(k));
        f.SetFloats(values);
        Be32(f.b, f.data + 134, 2);
        Be16(f.b, f.data + 130, c.scanned0 ? 1 : 0);
        std::vector<uint8_t> second(f.b.begin() + long(f.data), f.b.begin() + long(f.data) + 148);
        Be32(second, 134, 3);
        Be16(second, 130, 1);
        size_t at = f.b.size();
        f.b.insert(f.b.end(), second.begin(), second.end());
        Be32(f.b, f.data + 2, uint32_t(at - f.data));  // the run's record size
        Be16(f.b, f.file + 24, 2);
        std::vector<uint8_t> scan(36, 0);
        Be16(scan, 0, 15);
        Be32(scan, 2, 36);
        Be16(scan, 6, 3);
        Be16(scan, 10, c.order);
        Be16(f.b, f.file + 32, 1);
        Be32(f.b, f.file + 52, uint32_t(f.b.size()));
        f.b.insert(f.b.end(), scan.begin(), scan.end());
        int16_t h = Attach(f.Save("scans.dat"));
        ASSERT_GT(h, 0) << c.what;
        float y[2] = {-1, -1};
        ASSERT_EQ(SdfYdata(h, 0, c.d, 0, 0, c.scan, 2, 0, y, sizeof y), 0) << c.what;
        EXPECT_EQ(y[0], c.first) << c.what;
        EXPECT_EQ(y[1], c.first + 1) << c.what;
        Release();
    }
}

TEST_F(SdfTest, DamagedFilesAreRefused) {
    SdfFile good;
    good.SetFloats({1, 2, 3, 4});
    struct Case {
        const char* what;
        void (*damage)(SdfFile&);
    } cases[] = {
        {"y data cut short", [](SdfFile& f) { f.b.resize(f.b.size() - 3); }},
        {"element type 5", [](SdfFile& f) { Be16(f.b, f.data + 48, 5); }},
        {"element type 0", [](SdfFile& f) { Be16(f.b, f.data + 48, 0); }},
        {"no y-data record", [](SdfFile& f) { Be32(f.b, f.file + 60, 0xFFFFFFFFu); }},
        {"y-data offset beyond the file", [](SdfFile& f) { Be32(f.b, f.file + 60, 0x7FFFFFF0u); }},
        {"negative y-data offset", [](SdfFile& f) { Be32(f.b, f.file + 60, 0x80000000u); }},
        {"vector beyond its data header's counts", [](SdfFile& f) { Be16(f.b, f.data + 64, 0); }},
        {"huge first vector record number", [](SdfFile& f) { Be32(f.b, f.data + 60, 0x7FFFFFFF); }},
        {"channel header missing", [](SdfFile& f) { Be16(f.b, f.file + 28, 0); }},
    };
    for (const Case& c : cases) {
        SdfFile f = good;
        c.damage(f);
        int16_t h = Attach(f.Save("damaged.dat"));
        ASSERT_GT(h, 0) << c.what;
        float y[4];
        EXPECT_EQ(SdfYdata(h, 0, 0, 0, 0, 0, 4, kSdfFloat32, y, sizeof y), -1) << c.what;
        Release();
    }
}

TEST_F(SdfTest, OffsetArithmeticCannotOverflow) {
    // A second data header ahead of the wanted one whose vectors would span more than any
    // file: locating the y data of header 1 fails instead of wrapping.
    SdfFile f;
    f.SetFloats({1, 2});
    std::vector<uint8_t> dh(f.b.begin() + long(f.data), f.b.begin() + long(f.data) + 148);
    Be32(dh, 134, 0x7FFFFFFF);
    Be16(dh, 50, 0x7FFF);
    Be16(dh, 64, 0x7FFF);
    Be16(dh, 66, 0x7FFF);
    size_t second = f.b.size();
    f.b.insert(f.b.end(), dh.begin(), dh.end());
    // Data headers 0 (huge) and 1 (the original): the file header points at the huge one.
    std::vector<uint8_t> orig(f.b.begin() + long(f.data), f.b.begin() + long(f.data) + 148);
    std::copy(dh.begin(), dh.end(), f.b.begin() + long(f.data));
    std::copy(orig.begin(), orig.end(), f.b.begin() + long(second));
    Be16(f.b, f.file + 24, 2);
    Be32(f.b, f.data + 2, uint32_t(second - f.data));
    int16_t h = Attach(f.Save("overflow.dat"));
    ASSERT_GT(h, 0);
    uint8_t rec[kSdfDataHdrSize];
    ASSERT_EQ(SdfDataHdr(h, 1, rec), 0);
    float y[2];
    EXPECT_EQ(SdfYdata(h, 0, 1, 0, 0, 0, 2, kSdfFloat32, y, sizeof y), -1);
    EXPECT_EQ(SdfYdata(h, 0, 0, 0, 0, 0, 2, kSdfFloat32, y, sizeof y), -1);
}

// The real files of the shared data folder.
std::string SharedSdf(const std::string& name) {
#ifdef DX_SHARED_DATA
    return std::string(DX_SHARED_DATA) + "/sdf/" + name;
#else
    return "/nonexistent/" + name;
#endif
}

// The n-th number given for key in a JSON text, as that reader decoded it.
double JsonNumber(const std::string& json, const std::string& key, int n = 0) {
    size_t at = 0;
    for (int k = 0; k <= n; ++k) {
        at = json.find("\"" + key + "\":", at);
        if (at == std::string::npos) return NAN;
        at += key.size() + 3;
    }
    while (at < json.size() && (json[at] == ' ' || json[at] == '[' || json[at] == '\n')) ++at;
    return std::strtod(json.c_str() + at, nullptr);
}

TEST_F(SdfTest, RealFileHeadersMatchAnIndependentReader) {
    for (const char* name : {"HP35670A", "FRTONMID"}) {
        std::string path = SharedSdf(std::string(name) + ".DAT");
        std::vector<uint8_t> jsonBytes = ReadBytes(SharedSdf(std::string(name) + ".json"));
        NEED_OR_SKIP(!jsonBytes.empty(), "the shared SDF files");
        std::string json(jsonBytes.begin(), jsonBytes.end());
        int16_t h = Attach(path);
        ASSERT_GT(h, 0) << name;
        uint8_t fh[kSdfFileHdrSize], mh[kSdfMeasHdrSize], dh[kSdfDataHdrSize];
        uint8_t vh[kSdfVectHdrSize], ch[kSdfChanHdrSize];
        ASSERT_EQ(SdfFileHdr(h, fh), 0);
        ASSERT_EQ(SdfMeasHdr(h, mh), 0);
        ASSERT_EQ(SdfDataHdr(h, 0, dh), 0);
        ASSERT_EQ(SdfVectHdr(h, 0, 0, 0, vh), 0);
        ASSERT_EQ(SdfChanHdr(h, SdfGet16(vh, 10), ch), 0);
        EXPECT_EQ(SdfGet16(fh, 6), JsonNumber(json, "sdf_revision"));
        EXPECT_EQ(SdfGet16(fh, 24), JsonNumber(json, "num_data_hdr_records"));
        EXPECT_EQ(SdfGet16(fh, 28), JsonNumber(json, "num_channel_hdr_records"));
        EXPECT_EQ(SdfGet32(fh, 60), JsonNumber(json, "offset_ydata_record"));
        EXPECT_EQ(SdfGetF64(mh, 102), JsonNumber(json, "center_freq"));
        EXPECT_EQ(SdfGetF64(mh, 110), JsonNumber(json, "span_freq"));
        EXPECT_EQ(SdfGet32(mh, 2), 156);
        EXPECT_EQ(SdfGet32(dh, 134), JsonNumber(json, "num_points"));
        EXPECT_EQ(SdfGet32(dh, 138), JsonNumber(json, "last_valid_index"));
        EXPECT_EQ(SdfGet16(dh, 52) != 0, json.find("\"y_is_complex\": true") != std::string::npos);
        EXPECT_EQ(SdfGet16(vh, 14), JsonNumber(json, "channel_power_48x"));
        EXPECT_FLOAT_EQ(SdfGetF32(ch, 84), float(JsonNumber(json, "narrow_band_corr")));
        EXPECT_FLOAT_EQ(SdfGetF32(ch, 80), float(JsonNumber(json, "wide_band_corr")));
        EXPECT_EQ(SdfGetF64(ch, 152), JsonNumber(json, "channel_scale"));
        EXPECT_EQ(SdfGet32(ch, 2), 212);
        Release();
    }
}

TEST_F(SdfTest, RealFileValuesReadAsStored) {
    for (const char* name : {"HP35670A.DAT", "FRTONMAX.DAT", "FRTONMID.DAT", "FRTONMIN.DAT"}) {
        std::vector<uint8_t> bytes = ReadBytes(SharedSdf(name));
        NEED_OR_SKIP(!bytes.empty(), "the shared SDF files");
        int16_t h = Attach(SharedSdf(name));
        ASSERT_GT(h, 0) << name;
        uint8_t dh[kSdfDataHdrSize];
        ASSERT_EQ(SdfDataHdr(h, 0, dh), 0);
        int32_t values = SdfGet32(dh, 134) * (SdfGet16(dh, 52) ? 2 : 1);
        std::vector<float> raw(static_cast<size_t>(values));
        ASSERT_EQ(SdfYdata(h, 0, 0, 0, 0, 0, values, 0, raw.data(), values * 4), 0) << name;
        size_t y = (size_t(bytes[2 + 60]) << 24 | size_t(bytes[2 + 61]) << 16 |
                    size_t(bytes[2 + 62]) << 8 | bytes[2 + 63]) +
                   6;
        ASSERT_LE(y + size_t(values) * 4, bytes.size()) << name;
        for (int32_t k = 0; k < values; ++k) {
            const uint8_t* p = bytes.data() + y + 4 * size_t(k);
            uint32_t v = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
            float x;
            std::memcpy(&x, &v, 4);
            ASSERT_EQ(raw[size_t(k)], x) << name << " value " << k;
        }
        EXPECT_EQ(SdfClipCount(h), 0);
        Release();
    }
}

}  // namespace
