// DATEXP: display, capture/arb and waterfall files to ASCII text, MAT or universal files,
// and ASCII data back into a display file. The switches, the per-file conversion, the
// output names of the batch forms and the modal parameter file.
#pragma once

#include <cstdint>

namespace datexp {

// Handles one switch token (its '-' or '/' included): 0 accepted, 1 rejected or stop,
// 2 comment marker.
int16_t DoSwitch(const char* token);
// Converts one input file to the output name by its file kind; 0 or non-zero.
int16_t ConvertFile(const char* in, const char* out);
void Help();
// Closes and frees the file objects and the exporter of the current conversion.
void CloseObjects();
// Default output extension of the chosen format: "ASC", "UFF" or "MAT".
const char* DefaultExt();
// Converts every entry of the modal parameter file not converted yet.
void ConvertRemainingModalFiles();
// The whole run, from the arguments to the exit code.
int Main(int argc, char** argv);

}  // namespace datexp
