// Display files built in the tests with the project's own writer: a few settings chosen,
// the rest the catalogue's initial values, and points given by a function of the index.
// Also the byte surgery the reader tests need (checksums kept valid after a change).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "files/buffer.h"
#include "files/export_options.h"
#include "frame/frame.h"
#include "io/bytes.h"
#include "io/outp.h"
#include "params/action.h"

#ifndef DX_BIN_DIR
#define DX_BIN_DIR ""
#endif
#include "e2e/harness.h"

namespace dxtest {

// A fresh directory under the temporary directory, removed with the object.
using ScratchDir = e2e::TempDir;

// The working directory changed for a scope, for names given without a directory.
class InDir {
public:
    explicit InDir(const std::string& dir) {
        if (getcwd(old_, sizeof old_) && chdir(dir.c_str()) == 0) changed_ = true;
    }
    ~InDir() {
        if (changed_ && chdir(old_) != 0) {
        }
    }
    InDir(const InDir&) = delete;
    InDir& operator=(const InDir&) = delete;

private:
    char old_[4096] = {};
    bool changed_ = false;
};

// What a fixture display differs in from the initial settings.
struct DisplaySpec {
    int16_t group = 0;   // 0 FFT, 1 octave, 2 swept sine
    int16_t meas = 0;    // measurement index
    int16_t lines = 2;   // FFT Lines index: 400 lines
    int16_t view = 0;    // "Log Mag"
    int16_t window = 3;  // BMH
    int16_t psd = 0;     // the PSD choice of the view list
    int32_t startCount = 0;
    std::function<void()> more;  // any further setting
};

// The catalogue rebuilt with its initial values and the options cleared: every test
// starts from the state of a fresh program.
inline void FreshSettings() {
    if (ListsBuilt()) DestroyLists();
    BuildLists();
    SortLists(paoGrowth);
    exportOptions = ExportOptions{};
    std::strcpy(platformVersion, "111");
}

inline void ApplySpec(const DisplaySpec& s) {
    cat::MeasureGroup().set(s.group);
    cat::Measurement().set(s.meas);
    cat::Measurement().setRow(s.group);
    cat::FftLines().set(s.lines);
    cat::ViewType().set(s.view);
    cat::Window().set(s.window);
    cat::StartFreq().start.set(FreqValue{s.startCount, 0.0});
    static_cast<PaoChoice*>(MainPAOlist[viewLst][34].pao)->set(s.psd);
    if (s.more) s.more();
}

// Point i of a fixture: re = i + 1, im = -(i + 1) / 2 unless a function says otherwise.
using PointFn = std::function<void(int32_t i, float* re, float* im)>;

inline void DefaultPoint(int32_t i, float* re, float* im) {
    *re = float(i + 1);
    *im = -float(i + 1) / 2.0f;
}

// Writes a one-vector display file of the settings in spec to path and returns its bytes.
inline std::string WriteDisplayFile(const std::string& path, const DisplaySpec& spec,
                                    PointFn point = DefaultPoint) {
    ApplySpec(spec);
    int16_t numLines = 0, xtp = 0;
    int32_t numPts = 0;
    DisplayPointCount(&numLines, &numPts, &xtp);
    std::vector<float> pts(size_t(2 * numPts));
    for (int32_t i = 0; i < numPts; ++i) point(i, &pts[size_t(2 * i)], &pts[size_t(2 * i + 1)]);
    {
        DiskSocket out(path.c_str());
        out.setMode(1);
        EXPECT_EQ(out.open(), 0) << path;
        WriteDisplay(&out, pts.data());
        EXPECT_EQ(out.close(), 0);
    }
    return e2e::ReadFile(path);
}

inline void SaveBytes(const std::string& path, const std::string& bytes) {
    e2e::WriteFile(path, bytes);
}

// Where the parts of a display file start.
struct Layout {
    size_t blockLen = 0;  // L
    size_t block = 43;    // first byte of the settings block
    size_t numVec = 0;    // offset of numVec
    size_t vector = 0;    // first vector record
    size_t header = 0;    // its 128 header bytes
    size_t data = 0;      // its points
};

inline Layout LayoutOf(const std::string& b) {
    Layout l;
    l.blockLen = GetLE32(reinterpret_cast<const uint8_t*>(b.data()) + 39);
    l.numVec = 43 + l.blockLen + 1;
    l.vector = l.numVec + 2;
    l.header = l.vector + 14;
    l.data = l.vector + 158;
    return l;
}

inline uint8_t* U8(std::string& b, size_t off) { return reinterpret_cast<uint8_t*>(&b[off]); }

// Recomputes the settings block checksum after the block was changed.
inline void FixBlockSum(std::string& b) {
    Layout l = LayoutOf(b);
    uint8_t sum = 0xB1;
    for (size_t i = 0; i < l.blockLen; ++i) sum ^= uint8_t(b[l.block + i]);
    b[l.block + l.blockLen] = char(sum);
}

// Recomputes the checksum of the vector header at offset header.
inline void FixHeaderSum(std::string& b, size_t header) {
    uint32_t sum = 0xB1B1B1B1u;
    for (int i = 0; i < 128; i += 4) sum ^= GetLE32(U8(b, header + size_t(i)));
    PutLE32(U8(b, header + 128), sum);
}

// The file with its vector record repeated: a display of two vectors; the second one's
// points are those of the first scaled by factor.
inline std::string TwoVectors(const std::string& one, float factor) {
    Layout l = LayoutOf(one);
    std::string rec = one.substr(l.vector, one.size() - 1 - l.vector);  // without 0x0A
    uint32_t n = GetLE32(reinterpret_cast<const uint8_t*>(rec.data()) + 14) & 0xFFFF;
    for (uint32_t i = 0; i < 2 * n; ++i) {
        uint8_t* p = reinterpret_cast<uint8_t*>(&rec[158 + 4 * i]);
        PutLEFloat(p, GetLEFloat(p) * factor);
    }
    std::string two = one.substr(0, l.vector) + one.substr(l.vector, rec.size()) + rec + "\n";
    PutLE16(U8(two, l.numVec), 2);
    return two;
}

// Offset of the field that follows the optional version text in the settings block.
inline size_t PrefixStart(const std::string& b) {
    return GetLE16(reinterpret_cast<const uint8_t*>(b.data()) + 43) == 0xFFFF ? 43 + 22 : 43;
}

}  // namespace dxtest

#include "datexp.h"

namespace dxtest {

struct Conversion {
    int16_t result = -1;
    std::string console;
    std::string out;  // the output file's bytes
};

inline std::string ReadBytes(const std::string& path) {
    return e2e::ReadFile(path);
}

// DATEXP's conversion of one file, as the driver runs it for two names.
inline Conversion Convert(const std::string& in, const std::string& out) {
    std::snprintf(fileNames.name[0], kNameSlotSize, "%s", in.c_str());
    std::snprintf(fileNames.name[1], kNameSlotSize, "%s", out.c_str());
    Conversion c;
    ::testing::internal::CaptureStdout();
    c.result = datexp::ConvertFile(fileNames.name[0], fileNames.name[1]);
    c.console = ::testing::internal::GetCapturedStdout();
    c.out = ReadBytes(out);
    return c;
}

// The lines of a CR LF text, without their ends.
inline std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t e = text.find("\r\n", pos);
        if (e == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, e - pos));
        pos = e + 2;
    }
    return lines;
}

}  // namespace dxtest
