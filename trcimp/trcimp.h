// TRCIMP's driver: its switches (the platform version above all), its help text, and the
// conversion of one SDF file into one display file.
#pragma once

#include <cstdint>

#include "io/outp.h"

namespace trcimp {

// The output file object of the current conversion; null between conversions.
extern SpanSocket* outSoc;

// The switch handler: the whole token, '-' or '/' included; 0, 1 or 2.
int16_t DoSwitch(const char* token);
void Help();
// Converts the SDF file named in into the display file named out; 0 when the output was
// created and the conversion ran, 1 when the file was refused.
int16_t ConvertFile(const char* in, const char* out);
// Adjusts the settings catalogue to the platform version in platformVersion.
void ApplyPlatformVersion();
// Closes and frees the output file object (for the failure reporter).
void CloseObjects();

// The whole program: frame, start-up, the conversions, the end.
int Main(int argc, char** argv);

}  // namespace trcimp
