// The argument frame shared by the four programs: ini file and command-line tokens, the
// per-token dispatch, the batch over a wildcard pattern, ChangeExt, and the failure
// reporter behind ASSERT. A program describes what differs in one Tool record.
#pragma once

#include <cstdint>
#include <string>

constexpr int kNameSlotSize = 80;  // a stored name holds at most 79 characters

struct FileNames {
    char name[2][kNameSlotSize];
    int16_t count;
};

extern FileNames fileNames;

// Debug word of TRCIMP and DATEXP: bit 0 paolst.txt, bit 1 list checksum self test; any
// non-zero value also makes the driver print "Program Finished".
extern uint16_t debugFlags;

enum class ParseStage { IniFile, CommandLine };

// What a program tells the frame about itself.
struct Tool {
    bool upperCaseNames = true;                    // ARBGEN keeps names as typed
    int16_t (*doSwitch)(const char* token) = nullptr;   // the whole token, '-' or '/' included
    int16_t (*convertFile)(const char* in, const char* out) = nullptr;
    void (*help)() = nullptr;                      // prints the help text
    // Called as the ini file and then the command line start to be parsed (ARBGEN sets its
    // stage text and announces the command line); argCount is the number of command-line
    // arguments after the program's path. May be null.
    void (*onStage)(ParseStage stage, int argCount) = nullptr;
    // Closes and frees the file objects the program holds, for AssertFail; may be null.
    void (*closeObjects)() = nullptr;
};

// The program currently running; set once by the program's entry before ParseArgs.
void SetTool(const Tool* tool);
const Tool& CurrentTool();

// Parses the ini file beside the program and then the command line. Returns -1 when a
// command-line token was rejected, otherwise the number of names stored.
int16_t ParseArgs(int argc, char** argv, FileNames* names, int16_t maxNames);

// Reads an ini file's tokens, line by line, through HandleArg; after a token that is not
// accepted (a "//" comment, say) the rest of its line is dropped. A missing file or a
// directory is skipped silently.
void ParseIniFile(const std::string& iniName, FileNames* names, int16_t* count, int16_t maxNames);

// One token: 0 accepted, 1 rejected or stop, 2 comment marker. A name of 80 characters or
// more is refused with a message.
int16_t HandleArg(const char* token, FileNames* names, int16_t* count, int16_t maxNames);

// The common cases of every DoSwitch: "//" (2), '?' (help, 1), and, with debugSwitches,
// '$' (debug options, 1) and 'B'/'b' (debugFlags, 0). Any other letter: "---Bad switch #"
// and 1. A program's handler deals with its own letters first and passes the rest here.
int16_t CommonSwitch(const char* token, bool debugSwitches);

// The decimal value of text as atoi reads it: leading blanks and a sign, up to the first
// non-digit, 0 when there is none.
int32_t SwitchValue(const char* text);

// The batch over names->name[0] as a pattern: each match becomes slot 0 (with the
// pattern's directory), slot 1 its copy with extension ext (or, with ext null, the output
// name slot 1 already holds, so every match goes to one file), then ConvertFile; stops at the
// first failed conversion. No match prints "Error opening input file: Process aborted" and
// returns 1; otherwise 0.
int16_t RunBatch(FileNames* names, const char* ext);

// The banner that opens every help text: a newline, title (empty in all four programs),
// the build date and time, "   Revision " and "2.10".
void PrintBanner(const char* title);

// Replaces the extension of name in place: from the first '.' of its last path component,
// or appended with a '.' when that has none. name must have room for the result.
void ChangeExt(char* name, const char* ext);

// Refuses an output that is the same file as an input: prints why and returns true, so the
// caller abandons the file before anything is opened for writing.
bool RefuseSameFile(const char* input, const char* output);

[[noreturn]] void AssertFail(const char* expr, const char* file, int line);

#define ASSERT(cond) ((cond) ? (void)0 : AssertFail(#cond, __FILE__, __LINE__))
