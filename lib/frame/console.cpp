// Console output and input: the one place that writes messages ("newline, then text") and
// reads the user's answers.
#include "frame/console.h"

#include <cstdarg>
#include <cstdio>

#include "platform/platform.h"

void Msg(const char* fmt, ...) {
    std::fputc('\n', stdout);
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stdout, fmt, ap);
    va_end(ap);
}

void MsgRaw(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stdout, fmt, ap);
    va_end(ap);
}

void MsgErr(const char* fmt, ...) {
    std::fflush(stdout);  // keep the two streams in the order they were written
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fflush(stderr);
}

void ConsoleFlush() {
    std::fflush(stdout);
    std::fflush(stderr);
}

void ConsoleEnd() {
    if (platform::StdoutIsTerminal()) std::fputc('\n', stdout);
    ConsoleFlush();
}

namespace {
ConsoleReader consoleReader = nullptr;
}

ConsoleReader SetConsoleReader(ConsoleReader reader) {
    ConsoleReader old = consoleReader;
    consoleReader = reader;
    return old;
}

bool ConsoleReadLine(std::string* line) {
    std::fflush(stdout);  // the question must be visible before the program waits
    // Meanwhile the user may add, remove or rename files, or change the disk.
    platform::ForgetLookups();
    line->clear();
    if (consoleReader) return consoleReader(line);
    int c = std::getchar();
    if (c == EOF) return false;
    while (c != EOF && c != '\n') {
        line->push_back(char(c));
        c = std::getchar();
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return true;
}
