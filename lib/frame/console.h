// The one place that writes to the console. Every message is a newline followed by the
// text, so the cursor rests at the end of the last message; answers are read from
// standard input a line or a word at a time.
#pragma once

#include <string>

// Newline, then the printf-formatted text, on standard output.
void Msg(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The printf-formatted text alone, for the pieces that continue a message line.
void MsgRaw(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The printf-formatted text on standard error, as it stands.
void MsgErr(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

void ConsoleFlush();

// Called once when a program ends: when standard output is a terminal, one newline so
// the shell prompt starts on its own line; then flush. Every main ends with
//     int code = prog::Main(argc, argv); ConsoleEnd(); return code;
void ConsoleEnd();

// Reads one line of standard input without its line end (LF or CR LF); false at the end
// of the input when nothing was read.
bool ConsoleReadLine(std::string* line);

// Where ConsoleReadLine takes its answers from: standard input while this is null, the
// function otherwise (a test that answers the dialogues itself). Returns the previous one.
using ConsoleReader = bool (*)(std::string* line);
ConsoleReader SetConsoleReader(ConsoleReader reader);
