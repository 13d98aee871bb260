// MAT files checked by what users load them with: scipy.io (tests/python/check_mat.py,
// which also reads every matrix in file order) and GNU Octave's load. Where a loader is
// missing a test skips, except under CI=true, where it fails: CI installs both.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "needs.h"

namespace dxtest {

// The loaders are programs of the Linux host. A test built for Windows and run under Wine
// cannot start them and skips, also under CI: the Windows suite compares its MAT files
// with the Linux build's, byte for byte, instead.
#ifdef _WIN32
#define NEED_LOADER(have, what) GTEST_SKIP() << (what) << " runs on the Linux host only"
#else
#define NEED_LOADER(have, what) NEED_OR_SKIP(have, what)
#endif

inline bool HaveScipy() {
    return std::system("/usr/bin/python3 -c 'import scipy.io' >/dev/null 2>&1") == 0;
}
inline bool HaveOctave() { return std::system("octave-cli --version >/dev/null 2>&1") == 0; }

// One expected matrix: its columns (re[c][row], im[c][row]) as the export should write them.
struct Matrix {
    std::string name;
    bool complex = true;
    std::vector<std::vector<double>> re, im;
    size_t Rows() const { return re.empty() ? 0 : re[0].size(); }
};

inline std::string MatrixJson(const std::vector<Matrix>& ms) {
    auto num = [](double v) {
        if (std::isnan(v)) return std::string("NaN");
        char s[40];
        std::snprintf(s, sizeof s, "%.9g", v);
        return std::string(s);
    };
    auto cols = [&](const std::vector<std::vector<double>>& c) {
        std::string s = "[";
        for (size_t k = 0; k < c.size(); ++k) {
            s += k ? ",[" : "[";
            for (size_t i = 0; i < c[k].size(); ++i) s += (i ? "," : "") + num(c[k][i]);
            s += "]";
        }
        return s + "]";
    };
    std::string j = "[";
    for (size_t m = 0; m < ms.size(); ++m) {
        const Matrix& x = ms[m];
        j += m ? "," : "";
        j += "{\"name\":\"" + x.name + "\",\"rows\":" + std::to_string(x.Rows()) +
             ",\"cols\":" + std::to_string(x.re.size()) +
             ",\"complex\":" + (x.complex ? "true" : "false") + ",\"real\":" + cols(x.re);
        if (x.complex) j += ",\"imag\":" + cols(x.im);
        j += "}";
    }
    return j + "]";
}

inline std::string SourceDir() {
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/'));
}

inline std::string RunCommand(const std::string& cmd, int* code) {
    std::string said;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) {
        *code = -1;
        return said;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) said.append(buf, n);
    *code = pclose(p);
    return said;
}

// scipy's verdict on the MAT file at path (absolute, or relative to the current directory)
// against the matrices it must hold, in order; empty when they match.
inline std::string ScipyVerdict(const std::string& path, const std::vector<Matrix>& want,
                                const std::string& scratch) {
    std::string json = scratch + "/expect.json";
    FILE* f = std::fopen(json.c_str(), "wb");
    if (!f) return "cannot write " + json;
    std::string j = MatrixJson(want);
    std::fwrite(j.data(), 1, j.size(), f);
    std::fclose(f);
    int code = 0;
    std::string said = RunCommand("/usr/bin/python3 '" + SourceDir() +
                                      "/../python/check_mat.py' '" + path + "' '" + json + "' 2>&1",
                                  &code);
    return code == 0 ? std::string() : said.empty() ? "check_mat.py failed" : said;
}

// The matrices Octave's load finds in the file, by name.
inline std::map<std::string, Matrix> OctaveLoad(const std::string& path, std::string* err) {
    std::string script = "s = load('" + path +
                         "'); f = fieldnames(s); "
                         "for k = 1:numel(f) v = s.(f{k}); "
                         "printf('M %s %d %d %d\\n', f{k}, rows(v), columns(v), !isreal(v)); "
                         "printf('%.9g\\n', double(real(v(:)))); "
                         "if !isreal(v) printf('%.9g\\n', double(imag(v(:)))); end; end";
    int code = 0;
    std::string said = RunCommand("octave-cli --norc --eval \"" + script + "\" 2>/dev/null", &code);
    std::map<std::string, Matrix> out;
    if (code != 0) {
        *err = "octave-cli failed: " + said;
        return out;
    }
    const char* p = said.c_str();
    while (*p) {
        char name[128];
        int rows = 0, cols = 0, cplx = 0, used = 0;
        if (std::sscanf(p, "M %127s %d %d %d\n%n", name, &rows, &cols, &cplx, &used) != 4) {
            *err = "unexpected Octave output: " + std::string(p).substr(0, 200);
            return out;
        }
        p += used;
        Matrix m;
        m.name = name;
        m.complex = cplx != 0;
        auto take = [&](std::vector<std::vector<double>>* c) {
            c->assign(size_t(cols), std::vector<double>(size_t(rows)));
            for (int k = 0; k < cols; ++k)
                for (int i = 0; i < rows; ++i) {
                    char* end = nullptr;
                    (*c)[size_t(k)][size_t(i)] = std::strtod(p, &end);
                    p = end;
                    while (*p == '\n') ++p;
                }
        };
        take(&m.re);
        if (m.complex)
            take(&m.im);
        else
            m.im.assign(size_t(cols), std::vector<double>(size_t(rows), 0.0));
        out[m.name] = m;
    }
    return out;
}

inline bool SameValue(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::fabs(a - b) <= 1e-6 * std::fabs(b) + 1e-30;
}

// Octave's verdict: every expected matrix under its name with its values (the last of a
// name, as load keeps it); empty when they match. An all-zero imaginary part may load as
// real.
inline std::string OctaveVerdict(const std::string& path, const std::vector<Matrix>& want) {
    std::string err;
    std::map<std::string, Matrix> got = OctaveLoad(path, &err);
    if (!err.empty()) return err;
    std::map<std::string, const Matrix*> last;
    for (const Matrix& m : want) last[m.name] = &m;
    if (got.size() != last.size()) return "Octave found " + std::to_string(got.size()) + " names";
    for (const auto& [name, m] : last) {
        auto it = got.find(name);
        if (it == got.end()) return "Octave: no matrix " + name;
        const Matrix& g = it->second;
        if (g.re.size() != m->re.size() || g.Rows() != m->Rows())
            return "Octave: " + name + " has another shape";
        for (size_t k = 0; k < m->re.size(); ++k)
            for (size_t i = 0; i < m->Rows(); ++i) {
                double wi = m->complex ? m->im[k][i] : 0.0;
                if (!SameValue(g.re[k][i], m->re[k][i]) || !SameValue(g.im[k][i], wi))
                    return "Octave: " + name + " differs at row " + std::to_string(i) + " column " +
                           std::to_string(k);
            }
    }
    return "";
}

}  // namespace dxtest
