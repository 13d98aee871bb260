// The platform rules that are the same everywhere: DOS wildcards over one name and the
// drive prefix "X:" of a path.
#include <cctype>
#include <string>

#include "platform/platform.h"

namespace platform {

namespace {

char Upper(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

// * and ? over one name, case-insensitively (ASCII letters; other bytes as they are).
bool GlobMatch(const char* p, const char* s) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*s) {
        if (*p == '?' || (*p && *p != '*' && Upper(*p) == Upper(*s))) {
            ++p, ++s;
        } else if (*p == '*') {
            star = p++;
            resume = s;
        } else if (star) {
            p = star + 1;
            s = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == '\0';
}

}  // namespace

bool WildcardMatch(const std::string& pattern, const std::string& name) {
    if (GlobMatch(pattern.c_str(), name.c_str())) return true;
    // As on DOS, "NAME.*" also takes a name without extension and "NAME." only such names.
    if (name.find('.') == std::string::npos && !pattern.empty()) {
        if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0)
            return GlobMatch(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
        if (pattern.back() == '.')
            return GlobMatch(pattern.substr(0, pattern.size() - 1).c_str(), name.c_str());
    }
    return false;
}

size_t DrivePrefixLength(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

int16_t DriveNumber(const std::string& path) {
    if (!DrivePrefixLength(path)) return 0;
    return int16_t(static_cast<unsigned char>(path[0]) - 64);
}

}  // namespace platform
