// Tests that need something from outside the build (the shared SDF files beside the
// checkout, python3 with numpy, GNU Octave, man): skipped with the reason where it is
// missing, but failed under CI (CI=true), where .ci/run provides it and a skip would hide
// a broken set-up behind "100% tests passed".
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace dxtest {

inline bool UnderCi() {
    const char* ci = std::getenv("CI");
    return ci && (std::strcmp(ci, "true") == 0 || std::strcmp(ci, "1") == 0);
}

// Whether a shell command succeeds (its output discarded).
inline bool CommandWorks(const char* command) {
    std::string cmd = std::string("(") + command + ") >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

}  // namespace dxtest

// In a test body: skip (or, under CI, fail) unless present holds; what names the need.
#define NEED_OR_SKIP(present, what)                                           \
    do {                                                                      \
        if (!(present)) {                                                     \
            if (dxtest::UnderCi()) FAIL() << "missing (CI=true): " << (what); \
            GTEST_SKIP() << "missing: " << (what);                            \
        }                                                                     \
    } while (0)
