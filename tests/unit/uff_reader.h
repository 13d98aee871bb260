// A reader of universal file dataset 58 written from the record layout (fixed columns,
// E13.5 fields, six values a line); every field is checked against its columns.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace dxtest {

// One dataset 58 as its records give it.
struct Dataset58 {
    std::string date;
    int functionType = 0;
    std::string respName, refName;
    int respNum = 0, respDir = 0, refNum = 0, refDir = 0;
    int ordinate = 0, count = 0, evenSpacing = 0;
    double xMin = 0, xInc = 0, zValue = 0;
    int abscissaKind = 0;
    std::vector<double> values;
    std::vector<int> valuesPerLine;
    size_t linesUsed = 0;
};

inline bool IsE13(const std::string& f) {
    static const std::regex e13(" [ -][0-9]\\.[0-9]{5}[Ee][+-][0-9]{2}");
    return std::regex_match(f, e13);
}

inline int Int(const std::string& line, size_t col, size_t width) {
    return std::atoi(line.substr(col, width).c_str());
}

// Parses the dataset starting at lines[at]; every field is checked against its columns.
// Failures are reported through gtest; the result holds what was read.
inline Dataset58 ParseDataset(const std::vector<std::string>& lines, size_t at = 0) {
    Dataset58 d;
    auto line = [&](size_t i) -> std::string {
        return at + i < lines.size() ? lines[at + i] : std::string();
    };
    EXPECT_EQ(line(0), "    -1");
    EXPECT_EQ(line(1), "    58");
    EXPECT_EQ(line(2), "NONE");
    EXPECT_EQ(line(3), "NONE");
    d.date = line(4);
    EXPECT_TRUE(std::regex_match(d.date, std::regex("[0-9]{2}-[A-Z][a-z]{2}-[0-9]{2} "
                                                    "[0-9]{2}:[0-9]{2}:[0-9]{2}")))
        << d.date;
    EXPECT_EQ(line(5), "NONE");
    EXPECT_EQ(line(6), "NONE");

    // Record 6: I5, "         0    0         0 ", A10 I10 I4, blank, A10 I10 I4.
    std::string r6 = line(7);
    EXPECT_EQ(r6.size(), 80u) << r6;
    r6.resize(80, ' ');
    d.functionType = Int(r6, 0, 5);
    EXPECT_EQ(r6.substr(5, 26), "         0    0         0 ");
    d.respName = r6.substr(31, 10);
    d.respNum = Int(r6, 41, 10);
    d.respDir = Int(r6, 51, 4);
    EXPECT_EQ(r6[55], ' ');
    d.refName = r6.substr(56, 10);
    d.refNum = Int(r6, 66, 10);
    d.refDir = Int(r6, 76, 4);

    // Record 7: 3 I10, 3 E13.5.
    std::string r7 = line(8);
    EXPECT_EQ(r7.size(), 69u) << r7;
    r7.resize(69, ' ');
    d.ordinate = Int(r7, 0, 10);
    d.count = Int(r7, 10, 10);
    d.evenSpacing = Int(r7, 20, 10);
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(IsE13(r7.substr(30 + 13 * k, 13))) << r7;
    d.xMin = std::atof(r7.substr(30, 13).c_str());
    d.xInc = std::atof(r7.substr(43, 13).c_str());
    d.zValue = std::atof(r7.substr(56, 13).c_str());

    // Records 8 to 11: I10, three I5, two blocks of labels.
    const std::string labels = "    0    0    0 NONE                 NONE                ";
    std::string r8 = line(9);
    d.abscissaKind = Int(r8, 0, 10);
    EXPECT_EQ(r8.substr(10), labels);
    EXPECT_EQ(line(10), "         1" + labels);
    EXPECT_EQ(line(11), "         0" + labels);
    EXPECT_EQ(line(12), "         0" + labels);

    // Record 12: E13.5 fields, six a line, the rest on one more line (empty when none).
    size_t expectValues = size_t(d.ordinate == 2 ? d.count : 2 * d.count);
    size_t i = 13;
    while (d.values.size() < expectValues || d.valuesPerLine.empty() ||
           d.valuesPerLine.back() == 6) {
        std::string l = line(i++);
        EXPECT_EQ(l.size() % 13, 0u) << l;
        int n = int(l.size() / 13);
        EXPECT_LE(n, 6);
        for (int k = 0; k < n; ++k) {
            std::string f = l.substr(size_t(13 * k), 13);
            EXPECT_TRUE(IsE13(f)) << f;
            d.values.push_back(std::atof(f.c_str()));
        }
        d.valuesPerLine.push_back(n);
        if (at + i > lines.size()) break;
    }
    EXPECT_EQ(d.values.size(), expectValues);
    EXPECT_EQ(line(i), "    -1");
    d.linesUsed = i + 1;
    return d;
}

}  // namespace dxtest
