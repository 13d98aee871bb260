// Pieces the display exports share inside lib/files: a writer that gathers output into
// large chunks for the file object (the display writer uses it too), and the MAT columns.
#pragma once

#include <cstdint>
#include <cstdio>

#include "files/buffer.h"

// Collects bytes and hands them to the file object 32 KB at a time.
class ChunkWriter {
public:
    explicit ChunkWriter(FileSocket* out) : out_(out) {}
    ~ChunkWriter() { Flush(); }
    ChunkWriter(const ChunkWriter&) = delete;
    ChunkWriter& operator=(const ChunkWriter&) = delete;

    void Put(const void* p, size_t n);
    void Str(const char* s);
    // printf-style text, at most 255 characters per call.
    void Printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void Float(float v);  // little-endian IEEE single
    void Flush();

private:
    static constexpr size_t kSize = 32768;
    FileSocket* out_;
    size_t fill_ = 0;
    uint8_t buf_[kSize];
};

// The columns of one MAT matrix: x, real parts, the viewed values (when viewed is not
// null) and, for complex data, the imaginary block.
void WriteMatColumns(DisplayBuf& d, const float* viewed);

// Writes v as an E13.5 field (out: 40 bytes): the text of "%13.5E", two exponent digits.
void PutE13(char* out, double v);
