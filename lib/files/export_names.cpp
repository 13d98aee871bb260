// Matrix names of MAT outputs: the rule that makes a name load everywhere, the suffixes
// that keep the names of one file apart, and the names an existing MAT file holds.
#include "files/export_names.h"

#include <cstring>

#include "io/bytes.h"
#include "io/outp.h"

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Bytes per element of a full matrix of a version 4 type code (M O P T: machine, 0,
// precision, matrix type); 0 for what this reader does not walk (sparse, other machines'
// layouts than the four defined ones).
int ElementSize(uint32_t type) {
    uint32_t m = type / 1000, o = type / 100 % 10, p = type / 10 % 10, t = type % 10;
    if (m > 4 || o != 0 || t > 1) return 0;
    static const int kSize[] = {8, 4, 4, 2, 2, 1};
    return p < 6 ? kSize[p] : 0;
}

}  // namespace

std::string MatValidName(const std::string& text) {
    std::string n;
    for (char c : text) {
        if (IsLetter(c))
            n += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        else if (IsDigit(c) || c == '_')
            n += c;
        else
            n += '_';
    }
    if (n.empty() || !IsLetter(n[0])) n.insert(0, 1, 'x');
    if (n.size() > kMatNameMax) n.resize(kMatNameMax);
    return n;
}

std::string MatBaseName(const char* outputName) {
    std::string s = outputName ? outputName : "";
    size_t slash = s.find_last_of("/\\");
    if (slash != std::string::npos)
        s.erase(0, slash + 1);
    else if (s.size() >= 2 && s[1] == ':')
        s.erase(0, 2);  // a drive without a directory
    size_t dot = s.find_last_of('.');
    if (dot != std::string::npos && dot > 0) s.resize(dot);
    return MatValidName(s);
}

std::string ExportNames::TakeMatName(const std::string& want) {
    std::string name = want;
    for (int k = 2; matUsed.count(name); ++k) {
        std::string suffix = "_" + std::to_string(k);
        name = want.substr(0, kMatNameMax - suffix.size()) + suffix;
    }
    matUsed.insert(name);
    return name;
}

std::set<std::string> ReadMatNames(const char* path) {
    std::set<std::string> names;
    uint32_t size = FileSize(path);
    if (size == 0) return names;
    DiskSocket in(path);
    in.setMode(0);
    if (in.open() != 0) return names;
    // Matrix record: type, mrows, ncols, imagf, namlen (32-bit little-endian), the name
    // with its NUL, then mrows x ncols elements, twice with imagf.
    uint64_t at = 0;
    while (at + 20 <= size) {
        uint8_t h[20];
        if (in.seek(uint32_t(at)) != 0 || in.read(h, 20) != 0) break;
        uint32_t type = GetLE32(h), rows = GetLE32(h + 4), cols = GetLE32(h + 8);
        uint32_t imagf = GetLE32(h + 12), namlen = GetLE32(h + 16);
        int elem = ElementSize(type);
        if (elem == 0 || imagf > 1 || namlen == 0 || namlen > 4096) break;
        uint64_t data = uint64_t(rows) * cols * uint64_t(elem) * (imagf ? 2 : 1);
        uint64_t end = at + 20 + namlen + data;
        if (end > size) break;
        char name[4097];
        if (in.read(name, int32_t(namlen)) != 0) break;
        name[namlen] = '\0';
        names.insert(std::string(name, strnlen(name, namlen)));
        at = end;
    }
    static_cast<void>(in.close());  // only read: nothing to lose
    return names;
}
