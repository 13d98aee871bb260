// The MAT export: each display vector becomes one matrix of a MATLAB version 4 (Level 1.0)
// file. Matrix record, integers 32-bit little-endian:
//   0 type 10 (little-endian, single precision, full)   4 mrows   8 ncols   12 imagf
//   16 namlen (name + NUL)   20 name, NUL   then the real part column by column and,
//   with imagf 1, the imaginary part column by column.
#include <cstring>

#include "files/buffer.h"
#include "files/display_export.h"
#include "files/export_names.h"
#include "files/export_options.h"
#include "io/bytes.h"

namespace {
constexpr int32_t kMatSingleLE = 10;
}

void WriteMatMatrixHeader(ChunkWriter& w, int32_t rows, int32_t cols, bool complex,
                          const std::string& name) {
    uint8_t head[20];
    PutLE32(head + 0, uint32_t(kMatSingleLE));
    PutLE32(head + 4, uint32_t(rows));
    PutLE32(head + 8, uint32_t(cols));
    PutLE32(head + 12, complex ? 1u : 0u);
    PutLE32(head + 16, uint32_t(name.size() + 1));
    w.Put(head, sizeof head);
    w.Put(name.c_str(), name.size() + 1);
}

void WriteMatHeader(DisplayBuf& d) {
    // Without names from a driver the matrix is named by the rule's fallback, "x".
    static ExportNames none;
    ExportNames& names = d.names ? *d.names : none;
    std::string name = names.TakeMatName(MatBaseName(names.output.c_str()));
    int32_t ncols = exportOptions.showViewed ? 3 : 2;
    ChunkWriter w(d.outSoc);
    WriteMatMatrixHeader(w, d.ExportCount(), ncols, d.HdrInt(kHdrRealData) != 1, name);
}

void WriteMatColumns(DisplayBuf& d, const float* viewed) {
    int32_t count = d.ExportCount();
    ChunkWriter w(d.outSoc);
    for (int32_t i = 0; i < count; ++i) w.Float(float(d.X(i)));
    for (int32_t i = 0; i < count; ++i) w.Float(d.Re(i));
    if (viewed)
        for (int32_t i = 0; i < count; ++i) w.Float(viewed[i]);
    if (d.HdrInt(kHdrRealData) == 1) return;
    for (int32_t i = 0; i < count; ++i) w.Float(0.0f);
    for (int32_t i = 0; i < count; ++i) w.Float(d.Im(i));
    if (viewed)
        for (int32_t i = 0; i < count; ++i) w.Float(0.0f);
}
