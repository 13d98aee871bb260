// The display file: one display of the analyser, that is its settings block and one or two
// vectors of complex points with a 128-byte header each, and the exports built on it
// (ASCII text, universal file dataset 58, MAT version 4) and the replacement of a display's
// data by values from an ASCII file.
//
// File layout (little-endian, IEEE single-precision reals):
//   0      23   file type header, kind 0
//   23     16   "Settings Header:"
//   39     4+L+1  framed settings block (length, L bytes, XOR checksum seeded 0xB1)
//   44+L   2    numVec, 1 or 2
//   ...         numVec records: "Vector Header:", 128 header bytes, 4-byte checksum
//               (0xB1B1B1B1 XOR the 32 header words), "Vector Data:", numPts × (re, im)
//   end    1    0x0A, written, never read
#pragma once

#include <cstdint>

#include "io/outp.h"

class XAxis;
struct ExportNames;

// X-axis kinds of a display (byte 6 of a measurement descriptor).
enum XType : int16_t {
    xTIME = -1,
    xNULL = 0,
    xFREQ = 1,
    xLAG = 2,
    xCAPT = 3,
    xSWEEP = 4,
    xOCT = 5,
    xINDEX = 7,
};

constexpr int32_t kSettingsBufSize = 800;  // capacity of the display record's settings
constexpr int kVectorHeaderLen = 128;
constexpr int32_t kMaxDisplayPoints = 2500;  // what the shared big buffer is sized for
constexpr int32_t kDisplayScaleLen = 14;

// Offsets of the vector header fields the readers use.
constexpr int kHdrNumPts = 0x00;
constexpr int kHdrRealData = 0x10;
constexpr int kHdrAvgDone = 0x30;

// Platform code version of the analyser display files are written for: three digits and
// a NUL, initially "111". Only the SDF converter changes it.
extern char platformVersion[4];

// The one display record of a program, reused for every file of a batch.
struct DisplayBuf {
    DisplayBuf();
    ~DisplayBuf();
    DisplayBuf(const DisplayBuf&) = delete;
    DisplayBuf& operator=(const DisplayBuf&) = delete;

    MemSocket settings;                  // the settings block, 800 bytes
    int16_t trailer = 0;                 // last field of the settings block
    uint8_t hdr[kVectorHeaderLen] = {};  // header of the current vector
    uint8_t* data = nullptr;             // points of the current vector: (re, im) float32 LE pairs
    SpanSocket* inSoc = nullptr;
    FileSocket* outSoc = nullptr;

    int16_t measGroup = 0;  // 0 FFT, 1 octave, 2 swept sine
    int16_t numLines = 0;
    int32_t numPts = 0;
    int16_t xtp = xNULL;
    uint8_t measAttr = 0;
    int16_t dispIdx = 0;    // analyser display the settings came from, 0 A or 1 B
    XAxis* axis = nullptr;  // x values of the display; none for xNULL and xCAPT
    ExportNames* names = nullptr;  // the conversion's names, from the driver

    int32_t HdrInt(int offset) const;
    float HdrFloat(int offset) const;
    void SetHdrInt(int offset, int32_t v);
    void SetHdrFloat(int offset, float v);
    float Re(int32_t i) const;  // parts of point i of data
    float Im(int32_t i) const;
    // Points exported per vector: numLines + 1 in the FFT group, numLines otherwise.
    int32_t ExportCount() const;
    // x value of point i: the axis generator's, or the index when there is none.
    double X(int32_t i) const;
    // Replaces the axis generator with the one for xtp and numLines.
    void MakeAxis();
};

extern DisplayBuf displayBuf;

// --- Reading and writing display files -------------------------------------------------

// DATEXP's converter for display files: reads the settings and each vector and hands the
// vector to the export chosen by exportOptions.outFormat. 0, or 3 after its message.
// names: the input and output names and the MAT names in use (may be null in tests).
int16_t ConvertDisplay(SpanSocket* inSoc, FileSocket* outSoc, ExportNames* names = nullptr);
// Non-zero when the settings block in d.settings may be loaded by this program.
int16_t CheckDisplayVersion(DisplayBuf& d);
// The first fields of the settings block: measGroup, xtp, measAttr, numLines, numPts.
void ReadDisplayPrefix(DisplayBuf& d);
// Loads the whole settings block into the parameter lists and the record; 0, or 1 when
// the block does not hold what the catalogue expects.
int16_t ReadDisplaySettings(DisplayBuf& d);
// Reads the next vector record from d.inSoc into d.hdr and d.data; 0, or 1.
int16_t ReadVector(DisplayBuf& d);
// numLines, numPts and xtp of a display of the current settings.
void DisplayPointCount(int16_t* numLines, int32_t* numPts, int16_t* xtp);
// Fills d.settings from the current parameter lists.
void WriteDisplaySettings(DisplayBuf& d);
// One vector record to d.outSoc from numPts points given as (re, im) float pairs.
void WriteVector(DisplayBuf& d, const float* points);
// A complete one-vector display file of the current settings; points holds numPts
// (re, im) pairs as DisplayPointCount gives numPts. Returns 0; write errors are the file
// object's to report.
int16_t WriteDisplay(FileSocket* outSoc, const float* points);

// --- Exports ---------------------------------------------------------------------------

// A label table of a settings list: the text printed before each item, empty to hide it.
struct LabelTable {
    const char* const* text;
    int16_t count;
};
// The label tables by list id; lists without labels have count 0.
LabelTable SettingsLabels(int16_t list);

// Writes the vector in d as ASCII text (or, with MAT output, as one MAT matrix) to
// d.outSoc; vecIdx is 0 or 1. 0, or 1 when the viewed values cannot be allocated.
int16_t ExportAscii(DisplayBuf& d, int16_t vecIdx);
// Writes the items of list as "label value\r\n" lines; groupMask 1 FFT, 2 octave, 4 swept
// sine; with chanSel set, items of a two-channel list that have a second channel element
// print that element. List 1's first two lines also go to the console.
int16_t WriteSettingsText(FileSocket* out, int16_t list, LabelTable labels, uint16_t groupMask,
                          int16_t chanSel);
// The viewed value (of the view of channel chan) of each of count points.
void ViewedValues(float* dest, const uint8_t* points, int32_t count, int16_t chan);
void ViewedValues(float* dest, const float* points, int32_t count, int16_t chan);
// True when each viewed value depends on its own point alone, so that a part of a block
// may be computed by itself; the unwrapped phase carries its offset from point to point.
bool ViewedPointByPoint(int16_t chan);
// A view whose values depend on their own point alone, as taken from the settings of a
// channel once: the viewed value of a point from it needs nothing else, on any thread.
struct PointView {
    int16_t view = 0;
    double logScale = 10.0;  // dB per decade of the squared magnitude
};
// False (and v untouched) for the unwrapped phase and the views that have no value of
// their own (Nyquist, Nichols).
bool PointViewOf(int16_t chan, PointView* v);
float PointViewed(const PointView& v, float re, float im);

// MAT header and matrix name of the current vector: the output's base name (MatBaseName),
// with a suffix when the file already holds a matrix of that name.
void WriteMatHeader(DisplayBuf& d);

// One universal file dataset 58 for the current vector. 0, or 1.
int16_t ExportUff(DisplayBuf& d);

// --- Modal parameter file --------------------------------------------------------------

constexpr size_t kModalNameSize = 4096;

struct ModalEntry {
    ModalEntry* next = nullptr;
    int16_t used = 0;
    char fileName[kModalNameSize] = {};  // a path of up to 4095 bytes
    char respName[11] = {};
    char refName[11] = {};
    int16_t respNum = 0, respDir = 0, refNum = 0, refDir = 0;  // respDir 999: no parameters
    int16_t bad = 0;
};
constexpr int16_t kNoModalParams = 999;

extern ModalEntry* modalList;

// Builds the entry list from the file; 0, or the number of the first bad line (1 also
// when the file cannot be read).
int16_t LoadModalFile(const char* name);
// The entry for an input name (compared in upper case) or null; a match is marked used
// and its parameters, if any, stored in the File List.
ModalEntry* FindModalEntry(const char* name);
// Stores an entry's six values in the File List (directions -6..6 stored as 0..12).
void StoreModalEntry(const ModalEntry& e);
void FreeModalFile();

// --- ASCII data into a display file ----------------------------------------------------

// Copies the display file inSoc to outSoc with the first vector's data replaced by the
// points of the ASCII file asciiName. 0, or non-zero on failure.
int16_t ReplaceData(SpanSocket* inSoc, FileSocket* outSoc, const char* asciiName, DisplayBuf& d);
