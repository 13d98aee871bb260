// Keeps a conversion from writing over a file the user still needs. On Linux the shell
// expands an unquoted pattern, so "trcimp *.DAT" with two matches arrives as an input and
// an output name, and the second SDF file would be lost; and in one batch two inputs can
// lead to one output name (RUN1.46C and RUN1.46D both to RUN1.ASC; the batch driver of the
// frame refuses that one). An existing output is therefore written only when it is empty,
// is no regular file (a terminal, a pipe), or holds the kind of file the run writes.
#pragma once

#include <cstdint>

// What an existing file holds, judged by its first bytes.
enum class FileContent {
    None,         // no file, an empty one, or no regular file: nothing to lose
    Display,      // the DX462 kinds, by their file type header
    CapArb,
    Waterfall,
    Setting,
    MultiDiskCapArb,
    MultiDiskWaterfall,
    Sdf,          // an SDF file ('B', a format byte, then the file header record, type 10)
    Other,        // anything else: text, MAT, UFF, ...
};

FileContent ClassifyFile(const char* path);

// The contents a program may write over, as a set of bits (1 << FileContent).
using ContentSet = uint32_t;
constexpr ContentSet Allow(FileContent c) { return ContentSet(1) << int(c); }
constexpr ContentSet kDx462Files = Allow(FileContent::Display) | Allow(FileContent::CapArb) |
                                   Allow(FileContent::Waterfall) | Allow(FileContent::Setting) |
                                   Allow(FileContent::MultiDiskCapArb) |
                                   Allow(FileContent::MultiDiskWaterfall);

// True (after a message naming the file and why) when output must not be written, because
// it holds a kind outside mayReplace. writes names what the run writes, for the message
// ("a DX462 display file").
bool RefuseOutput(const char* output, ContentSet mayReplace, const char* writes);
