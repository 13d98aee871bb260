// What a piece of code prints on standard output, for the unit tests of the console texts.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frame/console.h"

inline std::string Output(const std::function<void()>& body) {
    testing::internal::CaptureStdout();
    body();
    ConsoleFlush();
    return testing::internal::GetCapturedStdout();
}
