// The argument frame: ini file beside the program, then the command line, one token at a
// time through HandleArg; the batch over a wildcard pattern; the failure reporter.
#include "frame/frame.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>


#include "frame/console.h"
#include "platform/env.h"
#include "platform/platform.h"

FileNames fileNames;
uint16_t debugFlags = 0;
const char* const kRevision = "2.10";

namespace {

const Tool kNoTool{};
const Tool* currentTool = &kNoTool;
bool conversionFailed = false;
bool switchesEnded = false;  // a "--" on the command line: the tokens after it are names

// '-' and '/' start a switch, unless the platform takes a '/' token for an absolute path.
bool IsSwitch(const char* token) {
    if (token[0] == '-') return true;
    return token[0] == '/' && !platform::SlashTokenIsPath(token);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits one ini line into tokens; the rest of the line is dropped after a non-zero result.
void HandleIniLine(char* line, FileNames* names, int16_t* count, int16_t maxNames) {
    char* p = line;
    while (*p) {
        while (IsBlank(*p)) ++p;
        if (!*p) break;
        char* start = p;
        while (*p && !IsBlank(*p)) ++p;
        bool more = *p != '\0';
        *p = '\0';
        if (HandleArg(start, names, count, maxNames) != 0) return;
        if (more) ++p;
    }
}

}  // namespace

// Reads the ini file line by line. A line is read whole, however long, so the tail of a
// long "//" comment never turns into names or switches; LF or CR LF ends a line, and the
// DOS end-of-file byte 0x1A ends the file.
void ParseIniFile(const std::string& iniName, FileNames* names, int16_t* count,
                  int16_t maxNames) {
    // Only a file opens: a directory of that name is skipped as silently as a missing file.
    std::string native = platform::GetEnv()->NativePath(iniName);
    if (!platform::GetEnv()->Stat(native).regular) return;
    std::unique_ptr<platform::File> f;
    if (!platform::GetEnv()->Open(native, platform::OpenMode::Read, &f).ok()) return;
    std::string lower = iniName;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    Msg("Parsing %s", lower.c_str());
    constexpr int kDosEof = 0x1A;
    std::string line;
    bool end = false;
    while (!end) {
        line.clear();
        int c;
        while ((c = f->GetChar()) >= 0 && c != '\n' && c != kDosEof) line.push_back(char(c));
        end = c != '\n';
        if (end && line.empty()) break;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        HandleIniLine(&line[0], names, count, maxNames);
    }
    f->Close().Ignore();  // read to its end; nothing to lose
}

namespace {

// The program's path with its extension replaced by ".ini" (appended when there is none).
std::string IniName(const char* argv0) {
    std::string self = platform::GetEnv()->SelfPath(argv0);
    size_t slash = self.find_last_of("/\\");
    size_t dot = self.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        self.erase(dot);
    return self + ".ini";
}

// --help and --version: the text, then the program ends with exit code 0, as a Unix
// tool does (the DOS switch /? ends with 1).
[[noreturn]] void StopWithInfo(const Tool& tool, bool version, const char* argv0) {
    if (version) {
        std::string name = tool.name && *tool.name ? tool.name : argv0 ? argv0 : "";
        size_t slash = name.find_last_of("/\\");
        if (slash != std::string::npos) name.erase(0, slash + 1);
        MsgRaw("%s revision %s, built %s %s\n", name.c_str(), kRevision, __DATE__, __TIME__);
        ConsoleFlush();  // the line ends already
    } else {
        if (tool.help) tool.help();
        ConsoleEnd();
    }
    std::exit(0);
}

}  // namespace

void SetTool(const Tool* tool) { currentTool = tool ? tool : &kNoTool; }
const Tool& CurrentTool() { return *currentTool; }

int16_t HandleArg(const char* token, FileNames* names, int16_t* count, int16_t maxNames) {
    if (!switchesEnded && IsSwitch(token)) {
        const Tool& tool = CurrentTool();
        // "/data/out.asc" with no /data: not the switch /d with the text "ata/out.asc".
        char letter = token[1];
        if (token[0] == '/' && letter != '\0' && letter != '/' &&
            std::strchr(token + 2, '/') != nullptr &&
            !(tool.pathSwitches && std::strchr(tool.pathSwitches, letter))) {
            std::string first(token, std::strcspn(token + 1, "/") + 1);
            Msg("---Bad switch #%s (no directory %s for a file name)", token + 1, first.c_str());
            return 1;
        }
        return tool.doSwitch ? tool.doSwitch(token) : CommonSwitch(token, false);
    }
    if (*count >= maxNames) {
        Msg("---more than %d file names %s", int(maxNames), token);
        return 1;
    }
    size_t len = std::strlen(token);
    if (len >= size_t(kNameSlotSize)) {
        Msg("---file name too long (at most %d characters) %s", kNameSlotSize - 1, token);
        return 1;
    }
    // Kept as typed: a new file gets the name the user gave; existing files are found
    // whatever the case.
    std::memcpy(names->name[*count], token, len + 1);
    ++*count;
    names->count = *count;
    return 0;
}

int16_t ParseArgs(int argc, char** argv, FileNames* names, int16_t maxNames) {
    const Tool& tool = CurrentTool();
    // --version answers before anything is parsed or announced.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], "--version") == 0) StopWithInfo(tool, true, argv[0]);
    int16_t count = 0;
    names->count = 0;
    if (tool.onStage) tool.onStage(ParseStage::IniFile, argc - 1);
    ParseIniFile(IniName(argc > 0 ? argv[0] : nullptr), names, &count, maxNames);
    if (tool.onStage) tool.onStage(ParseStage::CommandLine, argc - 1);
    int16_t result = 0;
    switchesEnded = false;
    for (int i = 1; i < argc; ++i) {
        if (!switchesEnded) {
            const std::string token = argv[i];
            if (token == "--") {
                switchesEnded = true;
                continue;
            }
            if (token == "--help" || token == "-h") StopWithInfo(tool, false, argv[0]);
        }
        result |= HandleArg(argv[i], names, &count, maxNames);
    }
    switchesEnded = false;
    names->count = count;
    return (result & 1) ? int16_t(-1) : count;
}

bool ClampedDecimal(const char* text, int64_t lo, int64_t hi, int64_t* value,
                    const char** end) {
    char* stop = nullptr;
    // strtoll itself saturates beyond 64 bits; long long is 64 bits on every platform.
    long long v = std::strtoll(text, &stop, 10);
    if (end) *end = stop;
    if (stop == text) {
        *value = 0;
        return false;
    }
    *value = v < lo ? lo : v > hi ? hi : int64_t(v);
    return true;
}

int32_t SwitchValue(const char* text) {
    int64_t v = 0;
    ClampedDecimal(text, INT32_MIN, INT32_MAX, &v);
    return int32_t(v);
}

int16_t SwitchValue16(const char* text) {
    int64_t v = 0;
    ClampedDecimal(text, INT16_MIN, INT16_MAX, &v);
    return int16_t(v);
}

int16_t CommonSwitch(const char* token, bool debugSwitches) {
    char c = token[0] ? token[1] : '\0';
    if (c == '/') return 2;
    if (c == '?') {
        if (CurrentTool().help) CurrentTool().help();
        return 1;
    }
    if (debugSwitches && c == '$') {
        Msg("   Debug options:");
        Msg(" Generate paolst.txt:   %d", 1);
        Msg(" Test PAO list chksum:  %d", 2);
        return 1;
    }
    if (debugSwitches && (c == 'B' || c == 'b')) {
        // A value beyond the word's 16 bits sets them all instead of wrapping round.
        int32_t v = SwitchValue(token + 2);
        debugFlags = uint16_t(v > UINT16_MAX ? UINT16_MAX : v);
        return 0;
    }
    Msg("---Bad switch #%s", token[0] ? token + 1 : token);
    return 1;
}

int16_t RunBatch(FileNames* names, const char* ext) {
    std::string pattern = names->name[0];
    std::vector<std::string> matches;
    if (std::strpbrk(pattern.c_str(), "*?") == nullptr) {
        // A plain name is its own match, hidden (".RUN1.46D") or not, spelled as on disk.
        if (platform::GetEnv()->Stat(pattern).regular) {
            std::string native = platform::GetEnv()->NativePath(pattern);
            size_t cut = native.find_last_of("/\\");
            matches.push_back(native.substr(cut == std::string::npos
                                                ? platform::DrivePrefixLength(native)
                                                : cut + 1));
        }
    } else {
        matches = platform::GetEnv()->FindFiles(pattern);
    }
    if (matches.empty()) {
        Msg("Error opening input file: Process aborted");
        return 1;
    }
    // Drive and directory of the pattern, kept as the user typed them.
    size_t slash = pattern.find_last_of("/\\");
    std::string prefix;
    if (slash != std::string::npos)
        prefix = pattern.substr(0, slash + 1);
    else
        prefix = pattern.substr(0, platform::DrivePrefixLength(pattern));
    WrittenOutputs written;  // the derived outputs of this batch
    for (const std::string& entry : matches) {
        std::string in = prefix + entry;
        // The output's extension follows the case of the name found: run1.46d gives
        // run1.asc, RUN1.46D and Run1.46d give RUN1.ASC and Run1.ASC.
        std::string outExt = ext ? ext : "";
        bool upper = false;
        for (char ch : entry) upper = upper || (ch >= 'A' && ch <= 'Z');
        if (!upper)
            for (char& ch : outExt) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        size_t outLen = 0;
        if (ext) {
            size_t base = in.find_last_of("/\\");
            base = base == std::string::npos ? 0 : base + 1;
            while (base < in.size() && in[base] == '.') ++base;  // a hidden name's own dot
            size_t dot = in.find('.', base);
            outLen = (dot == std::string::npos ? in.size() : dot) + 1 + outExt.size();
        }
        if (in.size() >= size_t(kNameSlotSize) || outLen >= size_t(kNameSlotSize)) {
            Msg("---file name too long (at most %d characters) %s", kNameSlotSize - 1,
                in.c_str());
            MarkConversionFailed();
            return 0;
        }
        std::memcpy(names->name[0], in.c_str(), in.size() + 1);
        if (ext) {
            std::memcpy(names->name[1], in.c_str(), in.size() + 1);
            ChangeExt(names->name[1], outExt.c_str());
            // Two inputs that differ only in their extension (RUN1.46C, RUN1.46D) lead to one
            // output: the second would replace what the first wrote.
            if (RefuseRepeatedOutput(names->name[1], names->name[0], written)) {
                MarkConversionFailed();
                break;
            }
        }
        const Tool& tool = CurrentTool();
        if (!tool.convertFile || tool.convertFile(names->name[0], names->name[1]) != 0) {
            MarkConversionFailed();
            break;
        }
        if (ext) written.Add(names->name[1]);
    }
    return 0;
}

namespace {
std::string UpperAscii(const char* s) {
    std::string u = s;
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return u;
}
}  // namespace

void WrittenOutputs::Add(const char* output) { upper_.insert(UpperAscii(output)); }

bool WrittenOutputs::Has(const char* output) const {
    return upper_.count(UpperAscii(output)) != 0;
}

bool RefuseRepeatedOutput(const char* output, const char* input, const WrittenOutputs& written) {
    if (!written.Has(output)) return false;
    Msg("Output file %s was written earlier in this run: %s not converted: Process aborted",
        output, input);
    return true;
}

void MarkConversionFailed() { conversionFailed = true; }
bool AnyConversionFailed() { return conversionFailed; }
int ExitStatus(int code) { return code != 0 ? code : conversionFailed ? 2 : 0; }

bool RefuseWildcardOutput(const char* output) {
    if (std::strpbrk(output, "*?") == nullptr) return false;
    Msg("Output file name %s holds a wildcard where no pattern is allowed: Process aborted",
        output);
    return true;
}

void PrintBanner(const char* title) {
    Msg("%s%s %s   Revision %s", title, __DATE__, __TIME__, kRevision);
}

void ChangeExt(char* name, const char* ext) {
    // The extension is searched in the last component only, so a "." or ".." directory
    // or a dotted directory name is left alone.
    char* base = name;
    for (char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    while (*base == '.') ++base;  // the dot that starts a hidden name is no extension
    char* dot = std::strchr(base, '.');
    if (!dot) {
        dot = base + std::strlen(base);
        *dot = '.';
    }
    std::strcpy(dot + 1, ext);
}

bool RefuseSameFile(const char* input, const char* output) {
    if (!platform::SameFile(input, output)) return false;
    Msg("Output file is the input file %s: Process aborted", input);
    return true;
}

void AssertFail(const char* expr, const char* file, int line) {
    static bool failing = false;
    if (!failing) {
        failing = true;
        std::printf("\n\n%s FAILED: \n%s line %d\n", expr, file, line);
        ConsoleFlush();
        if (CurrentTool().closeObjects) CurrentTool().closeObjects();
    }
    ConsoleFlush();
    std::exit(1);
}
