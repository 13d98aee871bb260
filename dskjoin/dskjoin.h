// DSKJOIN: merges a capture/arb or waterfall file spread over floppies into one file, or
// splits one file into that multi-disk form.
#pragma once

#include <cstdint>

class SpanSocket;

namespace dskjoin {

// The file objects of the running conversion; AssertFail closes and frees them.
extern SpanSocket* inSoc;
extern SpanSocket* outSoc;

int16_t DoSwitch(const char* token);
int16_t ConvertFile(const char* in, const char* out);
void Help();
void CloseObjects();

// The program: parses, converts once with exactly two names, returns the exit code.
int Main(int argc, char** argv);

}  // namespace dskjoin
