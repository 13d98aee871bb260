// The names an export needs, filled by the driver for each conversion: the input and the
// output as it opened them, and the matrix names of a MAT output. MAT matrix names load
// in every reader: letters, digits and '_', a letter first, at most 63 characters, and
// no name twice in one file.
#pragma once

#include <cstdint>
#include <set>
#include <string>

constexpr size_t kMatNameMax = 63;

// The matrix name an output file gives: its base name without directory and extension,
// in lower case, every character but a letter, digit or '_' turned into '_', an 'x' in
// front when it does not start with a letter, cut to 63 characters. "data/FRTONMID.MAT"
// gives "frtonmid", "A:\OUT\2ND RUN.MAT" gives "x2nd_run".
std::string MatBaseName(const char* outputName);
// Text made a valid matrix name by the rules above (no directory or extension removed).
std::string MatValidName(const std::string& text);

// The names of the matrices in the MAT version 4 file at path, as far as the file holds
// whole matrix records. A missing file gives none; a record that does not
// fit the file (or is of a type this reader does not know) ends the list there.
std::set<std::string> ReadMatNames(const char* path);

struct ExportNames {
    std::string input;              // the input file's name, as opened
    std::string output;             // the output file's name, as opened
    std::set<std::string> matUsed;  // matrix names already in the MAT output

    // The name for the next matrix: want when it is free, else want with "_2", "_3" ...
    // (shortened to stay within 63 characters); it counts as used from then on.
    std::string TakeMatName(const std::string& want);
};
