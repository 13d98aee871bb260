// The ini file, read by the frame for each of the four programs' switch handlers (the
// first byte chooses), with its names stored as the program stores them. With bit 2 of
// the first byte a handler that takes every switch but the comment marker is used, and
// the names stored are compared with a reading of the file of its own: lines end at LF
// (a CR before it dropped), the file at its end or at 0x1A, a line's text at a NUL;
// tokens are separated by blanks and tabs; names are kept as typed; a comment, a third
// name, one of more than 4095 bytes or a switch that looks like a path with no such
// directory ends its line.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "fuzz_support.h"
#include "fuzz_tools.h"

namespace {


// The comment marker ends a line; every other switch is taken.
int16_t CommentOnly(const char* token) { return token[1] == '/' ? 2 : 0; }

// The entries of the root directory in lower case: a token "/x..." is a name when x is one.
const std::set<std::string>& RootEntries() {
    static const std::set<std::string>* names = [] {
        auto* s = new std::set<std::string>{".", ".."};  // "/./x" is a path too
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/", ec)) {
            std::string n = e.path().filename().string();
            for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
            s->insert(n);
        }
        return s;
    }();
    return *names;
}

bool Switch(const std::string& t) {
    if (t[0] == '-') return true;
    if (t[0] != '/') return false;
    std::string first = t.substr(1, t.find('/', 1) == std::string::npos ? std::string::npos : t.find('/', 1) - 1);
    if (first.empty()) return true;
    for (char& c : first) c = char(std::tolower(static_cast<unsigned char>(c)));
    return RootEntries().count(first) == 0;
}

std::vector<std::string> ReferenceNames(const std::string& file) {
    std::vector<std::string> names;
    std::string text = file.substr(0, file.find('\x1a'));
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = line.substr(0, line.find('\0'));
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
            if (i == start) break;
            std::string tok = line.substr(start, i - start);
            if (Switch(tok)) {
                if (tok.size() > 1 && tok[1] == '/') break;  // the comment marker
                // "/x.../..." with no root entry x: neither a name nor a switch, refused.
                if (tok[0] == '/' && tok.size() > 1 && tok.find('/', 2) != std::string::npos)
                    break;
                continue;
            }
            if (names.size() >= 2 || tok.size() >= size_t(kNameSlotSize)) break;
            names.push_back(tok);  // kept as typed
        }
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string ini = fuzz::Path("DATEXP.INI");
    fuzz::Save(ini, data + 1, size - 1);
    fuzz::FreshState();
    arbgen::ResetOptions();
    debugFlags = 0;
    static Tool tool;
    tool = fuzz::ToolFor(data[0]);
    const bool compare = data[0] & 4;
    if (compare) {
        tool = Tool{};
        tool.doSwitch = CommentOnly;
    }
    SetTool(&tool);
    FileNames names{};
    int16_t count = 0;
    ParseIniFile(ini, &names, &count, 2);
    SetTool(nullptr);
    if (count < 0 || count > 2) std::abort();
    if (compare) {
        std::vector<std::string> got(names.name, names.name + count);
        if (got != ReferenceNames(std::string(reinterpret_cast<const char*>(data + 1), size - 1)))
            fuzz::Mismatch("names differ from the reference reading of the ini file");
    }
    return 0;
}
