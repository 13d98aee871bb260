// The first measurement of an SDF file as one display of the analyser: the measure group
// and the measurement it corresponds to, the frequency, resolution, window and averaging
// settings taken from the SDF headers, and the y values of the first vector as the
// display's complex points, handed to the display-file writer.
#pragma once

#include <cstdint>

#include "io/outp.h"
#include "sdf.h"

namespace trcimp {

// The SDF records of the file being converted, as the driver read them.
struct SdfRecords {
    uint8_t fileHdr[kSdfFileHdrSize] = {};
    uint8_t measHdr[kSdfMeasHdrSize] = {};
    uint8_t dataHdr[kSdfDataHdrSize] = {};
    uint8_t chanHdr[kSdfChanHdrSize] = {};
    uint8_t vectHdr[kSdfVectHdrSize] = {};
    int16_t handle = 0;       // the SDF handle of the open file
    int16_t haveChannel = 0;  // chanHdr holds the vector's first channel header
    int16_t group = 0;        // measure group chosen by SelectMeasureGroup
};

extern SdfRecords sdfRec;

constexpr int16_t kGroupFft = 0;
constexpr int16_t kGroupOctave = 1;
constexpr int16_t kGroupSweptSine = 2;

// The three lines that send the user to the analyser's own trace load.
void PrintAdvice();

// From the measurement header: the measure group; 0, or -1 after the advice text.
int16_t SelectMeasureGroup();
// From data header 0: the measurement of the chosen group; 0, or -2 after the advice.
int16_t SelectMeasurement();

// The settings of each group and its trace, written to out; WriteTrace's result.
int16_t ConvertFft(FileSocket* out);
int16_t ConvertOctave(FileSocket* out);
int16_t ConvertSweptSine(FileSocket* out);

// Reads n points of the first vector into the big buffer and writes the display file;
// 0, or 1 after a failure told to the user here (nothing written then).
int16_t WriteTrace(FileSocket* out, int32_t n);

// N: the number of valid points of data header 0.
int32_t ValidPoints();

}  // namespace trcimp
