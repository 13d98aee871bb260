// The argument frame: ini file beside the program, then the command line, one token at a
// time through HandleArg; the batch over a wildcard pattern; the failure reporter.
#include "frame/frame.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/console.h"
#include "platform/platform.h"

FileNames fileNames;
uint16_t debugFlags = 0;

namespace {

const Tool kNoTool{};
const Tool* currentTool = &kNoTool;

// A token starting with '/' is a file name only when its first path component names an
// entry of the root directory ("/home/me/RUN1.46D"); "/U", "/B2", "/Q/tmp/x" and "//" are
// switches.
bool IsSwitch(const char* token) {
    if (token[0] == '-') return true;
    if (token[0] != '/') return false;
    const char* end = std::strchr(token + 1, '/');
    std::string first = end ? std::string(token + 1, end) : std::string(token + 1);
    if (first.empty()) return true;
    return !platform::RootEntryExists(first);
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
    std::string native = platform::NativePath(iniName);
    if (!platform::Stat(native).regular) return;
    std::FILE* f = std::fopen(native.c_str(), "r");
    if (!f) return;
    std::string lower = iniName;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    Msg("Parsing %s", lower.c_str());
    constexpr int kDosEof = 0x1A;
    std::string line;
    bool end = false;
    while (!end) {
        line.clear();
        int c;
        while ((c = std::getc(f)) != EOF && c != '\n' && c != kDosEof) line.push_back(char(c));
        end = c != '\n';
        if (end && line.empty()) break;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        HandleIniLine(&line[0], names, count, maxNames);
    }
    std::fclose(f);
}

namespace {

// The program's path with its extension replaced by ".ini" (appended when there is none).
std::string IniName(const char* argv0) {
    std::string self = platform::SelfPath(argv0);
    size_t slash = self.find_last_of("/\\");
    size_t dot = self.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        self.erase(dot);
    return self + ".ini";
}

}  // namespace

void SetTool(const Tool* tool) { currentTool = tool ? tool : &kNoTool; }
const Tool& CurrentTool() { return *currentTool; }

int16_t HandleArg(const char* token, FileNames* names, int16_t* count, int16_t maxNames) {
    if (IsSwitch(token)) {
        const Tool& tool = CurrentTool();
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
    char* slot = names->name[*count];
    std::memcpy(slot, token, len + 1);
    if (CurrentTool().upperCaseNames) {
        for (char* p = slot; *p; ++p)
            if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
    }
    ++*count;
    names->count = *count;
    return 0;
}

int16_t ParseArgs(int argc, char** argv, FileNames* names, int16_t maxNames) {
    const Tool& tool = CurrentTool();
    int16_t count = 0;
    names->count = 0;
    if (tool.onStage) tool.onStage(ParseStage::IniFile, argc - 1);
    ParseIniFile(IniName(argc > 0 ? argv[0] : nullptr), names, &count, maxNames);
    if (tool.onStage) tool.onStage(ParseStage::CommandLine, argc - 1);
    int16_t result = 0;
    for (int i = 1; i < argc; ++i) result |= HandleArg(argv[i], names, &count, maxNames);
    names->count = count;
    return (result & 1) ? int16_t(-1) : count;
}

int32_t SwitchValue(const char* text) {
    // As atoi reads it, but a number too large for 32 bits saturates instead of overflowing.
    long long v = std::strtoll(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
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
        debugFlags = uint16_t(SwitchValue(token + 2));
        return 0;
    }
    Msg("---Bad switch #%s", token[0] ? token + 1 : token);
    return 1;
}

int16_t RunBatch(FileNames* names, const char* ext) {
    std::string pattern = names->name[0];
    std::vector<std::string> matches = platform::FindFiles(pattern);
    if (matches.empty()) {
        Msg("Error opening input file: Process aborted");
        return 1;
    }
    // Drive and directory of the pattern, kept as the user typed them.
    size_t slash = pattern.find_last_of("/\\");
    std::string prefix;
    if (slash != std::string::npos)
        prefix = pattern.substr(0, slash + 1);
    else if (pattern.size() >= 2 && pattern[1] == ':')
        prefix = pattern.substr(0, 2);
    for (std::string entry : matches) {
        // A match is stored like a typed name: upper-cased where the program does so, as
        // the DOS search reported it, so its output gets an upper-case name too.
        if (CurrentTool().upperCaseNames)
            for (char& ch : entry)
                if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
        std::string in = prefix + entry;
        size_t outLen = 0;
        if (ext) {
            size_t base = in.find_last_of("/\\");
            base = base == std::string::npos ? 0 : base + 1;
            size_t dot = in.find('.', base);
            outLen = (dot == std::string::npos ? in.size() : dot) + 1 + std::strlen(ext);
        }
        if (in.size() >= size_t(kNameSlotSize) || outLen >= size_t(kNameSlotSize)) {
            Msg("---file name too long (at most %d characters) %s", kNameSlotSize - 1,
                in.c_str());
            return 0;
        }
        std::memcpy(names->name[0], in.c_str(), in.size() + 1);
        if (ext) {
            std::memcpy(names->name[1], in.c_str(), in.size() + 1);
            ChangeExt(names->name[1], ext);
        }
        const Tool& tool = CurrentTool();
        if (!tool.convertFile || tool.convertFile(names->name[0], names->name[1]) != 0) break;
    }
    return 0;
}

void PrintBanner(const char* title) {
    Msg("%s%s %s   Revision %s", title, __DATE__, __TIME__, "2.10");
}

void ChangeExt(char* name, const char* ext) {
    // The extension is searched in the last component only, so a "." or ".." directory
    // or a dotted directory name is left alone.
    char* base = name;
    for (char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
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
