// A reading of ARBGEN's text files of its own, for the targets of its number reader and
// its conversion: white space skipped; a line whose first character other than blanks and
// tabs is '#' or '%' skipped to its line end (a line feed or a carriage return); then the longest decimal text with sign,
// point and exponent taken and converted by strtod. Text that is no number ends the data
// (a word, remembered with its offset); so does an exponent with no digit ("1e", "1e+"),
// after the number before it. A number that reaches the end of the input is not taken.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz {

struct ArbgenReading {
    std::vector<double> taken;
    bool last = false;         // a number ran to the end of the input
    int64_t wordAt = -1;       // offset of the word that ended the data, -1 for none
};

inline ArbgenReading ReadArbgenText(const std::string& t) {
    auto space = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    auto lineStart = [&t](size_t i) {
        while (i > 0 && (t[i - 1] == ' ' || t[i - 1] == '\t')) --i;
        return i == 0 || t[i - 1] == '\n' || t[i - 1] == '\r';
    };
    ArbgenReading r;
    size_t i = 0;
    for (;;) {
        for (;;) {
            while (i < t.size() && space(t[i])) ++i;
            if (i < t.size() && (t[i] == '#' || t[i] == '%') && lineStart(i)) {
                size_t end = t.find_first_of("\r\n", i);
                i = end == std::string::npos ? t.size() : end + 1;
                continue;
            }
            break;
        }
        size_t start = i, j = i, digits = 0;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        while (j < t.size() && digit(t[j])) ++j, ++digits;
        if (j < t.size() && t[j] == '.')
            for (++j; j < t.size() && digit(t[j]);) ++j, ++digits;
        if (digits == 0) {
            if (j < t.size() || j > start) r.wordAt = int64_t(start);
            return r;
        }
        bool badExponent = false;
        if (j < t.size() && (t[j] == 'e' || t[j] == 'E')) {
            size_t k = j + 1;
            if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
            if (k < t.size() && digit(t[k])) {
                while (k < t.size() && digit(t[k])) ++k;
                j = k;
            } else {
                badExponent = true;
                if (k >= t.size()) {  // unfinished at the end of the input
                    r.last = true;
                    return r;
                }
            }
        }
        if (j >= t.size()) {
            r.last = true;
            return r;
        }
        r.taken.push_back(std::strtod(t.substr(start, j - start).c_str(), nullptr));
        if (badExponent) return r;
        i = j;
    }
}

// The line of offset at: 1 and one more for each line end before it, a line feed, a CR LF
// pair or a carriage return alone.
inline int64_t ArbgenLineOf(const std::string& t, size_t at) {
    int64_t line = 1;
    for (size_t i = 0; i < at && i < t.size(); ++i)
        if (t[i] == '\n' || (t[i] == '\r' && (i + 1 >= t.size() || t[i + 1] != '\n'))) ++line;
    return line;
}

// The word at offset at as the reader reports it: up to the next white space, at most 40
// characters, control bytes shown as '?'.
inline std::string ArbgenEndWord(const std::string& t, size_t at) {
    std::string w;
    for (size_t i = at; i < t.size() && w.size() < 40; ++i) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        if (c == ' ' || (c >= '\t' && c <= '\r')) break;
        w.push_back(c < ' ' || c == 0x7F ? '?' : char(c));
    }
    return w;
}

}  // namespace fuzz
