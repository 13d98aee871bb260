// The argument frame shared by the four programs: ini file and command-line tokens, the
// per-token dispatch, the batch over a wildcard pattern, ChangeExt, and the failure
// reporter behind ASSERT. A program describes what differs in one Tool record.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

// A stored name holds a path of up to 4095 bytes, the system's limit.
constexpr int kNameSlotSize = 4096;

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
    const char* name = "";                         // as --version prints it: "datexp"
    int16_t (*doSwitch)(const char* token) = nullptr;   // the whole token, '-' or '/' included
    int16_t (*convertFile)(const char* in, const char* out) = nullptr;
    void (*help)() = nullptr;                      // prints the help text
    // Called as the ini file and then the command line start to be parsed (ARBGEN sets its
    // stage text and announces the command line); argCount is the number of command-line
    // arguments after the program's path. May be null.
    void (*onStage)(ParseStage stage, int argCount) = nullptr;
    // Closes and frees the file objects the program holds, for AssertFail; may be null.
    void (*closeObjects)() = nullptr;
    // The switch letters whose text is a path (DATEXP's "QqFf"). A token read as a switch
    // by the '/' rule whose text after any other letter holds a '/' is refused: it is more
    // likely a path whose first directory does not exist than a switch.
    const char* pathSwitches = "";
};

// The program currently running; set once by the program's entry before ParseArgs.
void SetTool(const Tool* tool);
const Tool& CurrentTool();

// Parses the ini file beside the program and then the command line. Returns -1 when a
// command-line token was rejected, otherwise the number of names stored. On the command
// line, "--help" and "-h" print the help and "--version" the program, revision and build,
// and the program then ends with exit code 0; after "--" every token is a name.
int16_t ParseArgs(int argc, char** argv, FileNames* names, int16_t maxNames);

// Reads an ini file's tokens, line by line, through HandleArg; after a token that is not
// accepted (a "//" comment, say) the rest of its line is dropped. A missing file or a
// directory is skipped silently.
void ParseIniFile(const std::string& iniName, FileNames* names, int16_t* count, int16_t maxNames);

// One token: 0 accepted, 1 rejected or stop, 2 comment marker. A name is stored as typed;
// one longer than a slot holds is refused with a message, never cut.
int16_t HandleArg(const char* token, FileNames* names, int16_t* count, int16_t maxNames);

// The common cases of every DoSwitch: "//" (2), '?' (help, 1), and, with debugSwitches,
// '$' (debug options, 1) and 'B'/'b' (debugFlags, 0). Any other letter: "---Bad switch #"
// and 1. A program's handler deals with its own letters first and passes the rest here.
int16_t CommonSwitch(const char* token, bool debugSwitches);

// The decimal number at the start of text, read in 64 bits (leading blanks and a sign
// allowed, up to the first non-digit) and held within lo..hi, so that a number too large
// for its field gives the nearest limit on every platform. False, with *value 0, when text
// starts with no number; end, when given, receives the position behind the digits.
bool ClampedDecimal(const char* text, int64_t lo, int64_t hi, int64_t* value,
                    const char** end = nullptr);

// The decimal value of text as atoi reads it: leading blanks and a sign, up to the first
// non-digit, 0 when there is none; held within the 32-bit range.
int32_t SwitchValue(const char* text);
// The same, saturated to 16 bits: "65536" is 32767, not 0.
int16_t SwitchValue16(const char* text);

// The batch over names->name[0] as a pattern: each match becomes slot 0 (the pattern's
// directory as typed, the name as found), slot 1 its copy with extension ext, in lower case
// when the name has no upper-case letter (or, with ext null, the output name slot 1 already
// holds, so every match goes to one file), then ConvertFile; stops at the first failed
// conversion. A name without wildcards names its file, even one that starts with a dot. No
// match prints "Error opening input file: Process aborted" and returns 1; otherwise 0.
int16_t RunBatch(FileNames* names, const char* ext);

// The outcome of the run's conversions, for the exit status. A conversion that failed, was
// refused or declined, or stopped at a read problem (even one that kept what it could read)
// marks the run; RunBatch marks it for a conversion that returns non-zero.
void MarkConversionFailed();
bool AnyConversionFailed();
// The exit status of a run whose flow ended with code: code when it is not 0 (usage, help,
// a rejected switch, no match, a failed check), else 2 when a conversion failed, else 0.
int ExitStatus(int code);

// Refuses an output name typed with '*' or '?' where no pattern is allowed (no such file
// could be made on DOS): prints why and returns true.
bool RefuseWildcardOutput(const char* output);

// The derived outputs a batch has written, by name apart from case, as lookups of
// existing files match names.
class WrittenOutputs {
public:
    void Add(const char* output);
    bool Has(const char* output) const;

private:
    std::unordered_set<std::string> upper_;
};

// In a batch with derived output names, refuses (with a message naming both) an output
// that an earlier input of the batch has written.
bool RefuseRepeatedOutput(const char* output, const char* input, const WrittenOutputs& written);

// The banner that opens every help text: a newline, title (empty in all four programs),
// the build date and time, "   Revision " and "2.10".
void PrintBanner(const char* title);

// The revision every banner and --version shows.
extern const char* const kRevision;

// Replaces the extension of name in place: from the first '.' of its last path component
// (after the dots a hidden name starts with), or appended with a '.' when that has none.
// name must have room for the result.
void ChangeExt(char* name, const char* ext);

// Refuses an output that is the same file as an input: prints why and returns true, so the
// caller abandons the file before anything is opened for writing.
bool RefuseSameFile(const char* input, const char* output);

[[noreturn]] void AssertFail(const char* expr, const char* file, int line);

#define ASSERT(cond) ((cond) ? (void)0 : AssertFail(#cond, __FILE__, __LINE__))
