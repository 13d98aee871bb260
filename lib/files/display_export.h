// Pieces the display exports share inside lib/files: a writer that gathers output into
// large chunks for the file object (the display writer uses it too), and the MAT columns.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "files/buffer.h"
#include "io/bytes.h"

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
    // Little-endian IEEE single.
    void Float(float v) {
        if (kSize - fill_ < 4) Flush();
        PutLEFloat(buf_ + fill_, v);
        fill_ += 4;
    }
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

// One MAT matrix header: type 10 (single precision, little-endian), rows, cols, imagf,
// and the name with its NUL.
void WriteMatMatrixHeader(ChunkWriter& w, int32_t rows, int32_t cols, bool complex,
                          const std::string& name);

// ---- Pieces of a universal file dataset 58 ------------------------------------------------

constexpr int kUffNodeNameLen = 10;

// Response and reference node of record 6; directions in -6..+6. The defaults are those
// of a file listed without parameters.
struct UffNodes {
    char respName[kUffNodeNameLen + 1] = "NONE";
    char refName[kUffNodeNameLen + 1] = "NONE";
    int32_t respNum = 1, respDir = 0, refNum = 1, refDir = 0;
};
// The nodes stored in the File List (names cut to ten characters).
UffNodes StoredUffNodes();
// Function type of record 6 for the measurement of a display (0 A, 1 B); 0 when the
// measurement has none.
int16_t UffFunctionType(int16_t display);
// "-1", "58", the ID lines with the input's modification time as line 3. False, after
// "Input File Time Stamp Error", when the time cannot be read.
bool WriteUffIdLines(ChunkWriter& w, DiskSocket* in);
void WriteUffRecord6(ChunkWriter& w, int16_t type, const UffNodes& m);
// Records 7 to 11: ordinate type (2 real, 5 complex single), count, abscissa start and
// step, and the abscissa kind (17 time, 18 frequency).
void WriteUffAxisRecords(ChunkWriter& w, bool real, int32_t count, double xMin, double xInc,
                         bool timeAxis);
// Record 12: E13.5 values six to a line; End closes the last line and the dataset.
class UffValues {
public:
    explicit UffValues(ChunkWriter& w) : w_(w) {}
    void Add(float v);
    void End();

private:
    ChunkWriter& w_;
    int onLine_ = 0;
};

struct ExportNames;
// The nodes of a capture's or waterfall's datasets: those of the input's entry in the modal
// parameter file or of /P, otherwise the defaults; the console is not asked.
UffNodes BufferUffNodes(ExportNames* names);
