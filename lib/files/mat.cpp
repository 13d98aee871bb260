// The MAT export: each display vector becomes one matrix of a MATLAB version 4 (Level 1.0)
// file. Matrix record, integers 32-bit little-endian:
//   0 type 10 (little-endian, single precision, full)   4 mrows   8 ncols   12 imagf
//   16 namlen (name + NUL)   20 name, NUL   then the real part column by column and,
//   with imagf 1, the imaginary part column by column.
#include <cctype>
#include <cstring>

#include "files/buffer.h"
#include "files/display_export.h"
#include "files/export_options.h"
#include "frame/frame.h"
#include "io/bytes.h"

namespace {
constexpr int32_t kMatSingleLE = 10;
}

void WriteMatHeader(DisplayBuf& d) {
    char* slot = fileNames.name[1];
    for (char* p = slot; *p; ++p) *p = char(std::tolower(static_cast<unsigned char>(*p)));
    size_t len = std::strlen(slot);
    // The name without its ".ext"; a name too short to have one is used whole.
    size_t nameLen = len > 4 ? len - 4 : len;

    int32_t ncols = exportOptions.showViewed ? 3 : 2;
    int32_t imagf = d.HdrInt(kHdrRealData) == 1 ? 0 : 1;
    uint8_t head[20];
    PutLE32(head + 0, uint32_t(kMatSingleLE));
    PutLE32(head + 4, uint32_t(d.ExportCount()));
    PutLE32(head + 8, uint32_t(ncols));
    PutLE32(head + 12, uint32_t(imagf));
    PutLE32(head + 16, uint32_t(nameLen + 1));
    ChunkWriter w(d.outSoc);
    w.Put(head, sizeof head);
    w.Put(slot, nameLen);
    w.Put("", 1);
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
