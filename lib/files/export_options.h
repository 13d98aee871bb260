// The choices of DATEXP's switches that the exporters consult, in one record the driver
// fills while it parses its switches.
#pragma once

#include <cstdint>
#include <string>

struct ExportOptions {
    int16_t outFormat = 0;     // 0 ASCII, 1 UFF, 2 MAT, 3 SVG plot
    int16_t openMode = 0;      // 0: output files are written (mode 1); 2: appended
    int16_t dataOnly = 0;      // 1: ASCII output without its header lines
    int16_t showViewed = 1;    // 1: ASCII and MAT outputs carry the viewed-data column
    int16_t modalGiven = 0;    // 1: modal parameters came from the command line
    std::string modalFile;     // the modal parameter file of /F
    int16_t replaceData = 0;   // 1: display files get their data replaced (/Q)
    std::string replaceFile;   // the ASCII data file of /Q
    int16_t wfFirst[2] = {-7832, -7832};  // waterfall ranges of displays A and B;
    int16_t wfLast[2] = {0, 0};           // -7832: no range set
    int16_t deriveNames = 0;
    int16_t plotPage = 0;      // 1: plots go into one HTML page, each under a heading
    std::string plotName;      // the input's name, shown in its plot's title or heading
};

// The one record of the running program.
extern ExportOptions exportOptions;
