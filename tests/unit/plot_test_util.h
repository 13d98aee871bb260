// Reading plots back in the tests: the curve groups of an SVG with the axis mappings they
// carry, the coordinates of their elements turned back into values, and the data lines of
// an ASCII export to compare them with.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace plottest {

// One axis of a curve group: data-xmap / data-ymap, "lin|log lo hi p0 p1".
struct Map {
    bool log = false;
    double lo = 0, hi = 1, p0 = 0, p1 = 1;
    double Value(double px) const {
        double f = (px - p0) / (p1 - p0);
        if (log) return std::pow(10.0, std::log10(lo) + f * (std::log10(hi) - std::log10(lo)));
        return lo + f * (hi - lo);
    }
    double Pixel(double v) const {
        double f = log ? (std::log10(v) - std::log10(lo)) / (std::log10(hi) - std::log10(lo))
                       : (v - lo) / (hi - lo);
        return p0 + f * (p1 - p0);
    }
    // How far a value may stand from the one drawn when coordinates carry two decimals.
    bool Near(double drawn, double want) const {
        double perPx = 0.0051 / std::fabs(p1 - p0);
        if (log)
            return std::fabs(std::log10(drawn) - std::log10(want)) <=
                   perPx * (std::log10(hi) - std::log10(lo)) + 1e-12;
        return std::fabs(drawn - want) <= perPx * (hi - lo) + 1e-9 * std::fabs(want);
    }
};

inline std::string Attr(const std::string& s, size_t from, const std::string& name) {
    std::string key = " " + name + "=\"";
    size_t a = s.find(key, from);
    if (a == std::string::npos) return "";
    a += key.size();
    return s.substr(a, s.find('"', a) - a);
}

inline Map ParseMap(const std::string& text) {
    Map m;
    char kind[8] = {};
    std::sscanf(text.c_str(), "%7s %lf %lf %lf %lf", kind, &m.lo, &m.hi, &m.p0, &m.p1);
    m.log = std::string(kind) == "log";
    return m;
}

// The elements of one curve group: each element's tag and attribute text.
struct Element {
    std::string tag, text;
    std::string Get(const std::string& name) const { return Attr(text, 0, name); }
    // The pairs of its points attribute.
    std::vector<std::pair<double, double>> Points() const {
        std::vector<std::pair<double, double>> out;
        std::string p = Get("points");
        const char* c = p.c_str();
        char* end = nullptr;
        while (*c) {
            double x = std::strtod(c, &end);
            if (end == c || *end != ',') break;
            double y = std::strtod(end + 1, &end);
            out.emplace_back(x, y);
            c = end;
            while (*c == ' ') ++c;
        }
        return out;
    }
};

struct Group {
    Map x, y;
    std::vector<Element> elements;
    // The first element with this tag.
    const Element* Find(const std::string& tag) const {
        for (const Element& e : elements)
            if (e.tag == tag) return &e;
        return nullptr;
    }
};

inline std::vector<Group> CurveGroups(const std::string& svg) {
    std::vector<Group> groups;
    const std::string mark = "<g class=\"curves\"";
    for (size_t at = svg.find(mark); at != std::string::npos; at = svg.find(mark, at + 1)) {
        Group g;
        g.x = ParseMap(Attr(svg, at, "data-xmap"));
        g.y = ParseMap(Attr(svg, at, "data-ymap"));
        size_t end = svg.find("</g>", at);
        size_t p = svg.find('>', at) + 1;
        while (true) {
            p = svg.find('<', p);
            if (p == std::string::npos || p >= end) break;
            size_t q = svg.find('>', p);
            Element e;
            size_t sp = svg.find_first_of(" />", p + 1);
            e.tag = svg.substr(p + 1, sp - p - 1);
            e.text = svg.substr(p, q - p + 1);
            g.elements.push_back(e);
            p = q;
        }
        groups.push_back(g);
    }
    return groups;
}

// The numbers of the data lines of an ASCII export (lines that start with a number, in
// order): x, real, imaginary and, when shown, the viewed value.
inline std::vector<std::vector<double>> DataRows(const std::string& text) {
    std::vector<std::vector<double>> rows;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t e = text.find("\r\n", pos);
        if (e == std::string::npos) e = text.size();
        std::string line = text.substr(pos, e - pos);
        pos = e + 2;
        std::vector<double> v;
        const char* c = line.c_str();
        char* end = nullptr;
        while (true) {
            double d = std::strtod(c, &end);
            if (end == c) break;
            v.push_back(d);
            c = end;
        }
        while (*c == ' ' || *c == '\t') ++c;
        if (v.size() >= 3 && !*c && line.find('\t') != std::string::npos) rows.push_back(v);
    }
    return rows;
}

}  // namespace plottest
