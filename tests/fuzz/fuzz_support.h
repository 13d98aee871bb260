// What every fuzz target shares: a scratch directory of its own in memory (removed when the
// process ends), the console silenced and standard input empty so dialogues end, the
// catalogue rebuilt so that each input starts from the state of a fresh program, and the
// splitting of one input into several byte strings.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cctype>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

#include "files/export_options.h"
#include "files/buffer.h"
#include "frame/console.h"
#include "params/action.h"
#include "platform/env.h"

namespace fuzz {

// A directory of this process under /dev/shm (or the temporary directory where there is
// no /dev/shm), made on first use and removed with everything in it at exit.
inline const std::string& Dir() {
    // Never destroyed, so the exit handler still finds it.
    static const std::string* dir = [] {
        std::string base = "/dev/shm";
        if (access(base.c_str(), W_OK) != 0) {
            const char* t = std::getenv("TMPDIR");
            base = t && *t ? t : "/tmp";
        }
        // The process id in the name lets scripts/fuzz.sh remove what a process that died
        // on a finding (no exit handlers then) left behind.
        std::string tmpl = base + "/dxfuzz-" + std::to_string(getpid()) + "-XXXXXX";
        if (!mkdtemp(&tmpl[0])) {
            std::perror("fuzz scratch directory");
            std::abort();
        }
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(Dir(), ec);
        });
        return new std::string(tmpl);
    }();
    return *dir;
}

// A path in the scratch directory.
inline std::string Path(const std::string& name) { return Dir() + "/" + name; }

// Files are written and removed through the Env, so that its directory listings (the
// case-insensitive lookup) learn of every change at once, however quickly they follow.
inline void Save(const std::string& path, const void* data, size_t size) {
    std::unique_ptr<platform::File> f;
    if (!platform::GetEnv()->Open(path, platform::OpenMode::Write, &f).ok() ||
        (size && !f->Write(data, size).ok()) || !f->Close().ok()) {
        std::perror(path.c_str());
        std::abort();
    }
}
inline void Save(const std::string& path, const std::string& bytes) {
    Save(path, bytes.data(), bytes.size());
}

inline std::string Load(const std::string& path) {
    std::string bytes;
    std::unique_ptr<platform::File> f;
    if (!platform::GetEnv()->Open(path, platform::OpenMode::Read, &f).ok()) return bytes;
    char buf[65536];
    size_t n = 0;
    while (f->Read(buf, sizeof buf, &n).ok() && n > 0) bytes.append(buf, n);
    f->Close().Ignore();  // read only
    return bytes;
}

// Removes the file of that name in any spelling of its case.
inline void Remove(const std::string& path) {
    for (int i = 0; i < 8 && platform::GetEnv()->Remove(path).ok(); ++i) {
    }
}

// The input and output of a conversion, with an existing output where the input asks for
// one. Names are upper case (IN.46D, OUT.TXT), or with mixedCase given as typed in other
// cases (in.46d, Out.txt) while an existing output stands as OUT.TXT, so that the lookup
// of names whatever their case is part of the run.
struct Files {
    std::string in, out;
    Files(const char* inUpper, const char* outUpper, bool mixedCase) {
        std::string i = inUpper, o = outUpper;
        if (mixedCase) {
            for (char& c : i) c = char(std::tolower(static_cast<unsigned char>(c)));
            for (size_t k = 1; k < o.size(); ++k)
                o[k] = char(std::tolower(static_cast<unsigned char>(o[k])));
        }
        in = Path(i);
        out = Path(o);
        outUpper_ = Path(outUpper);
    }
    // An output of these bytes before the run (the content guard judges it; /A adds to it).
    void Existing(const std::string& bytes) const { Save(outUpper_, bytes); }
    ~Files() {
        Remove(out);
        Remove(outUpper_);
    }

private:
    std::string outUpper_;
};

// Standard output to /dev/null, standard input empty: the messages cost nothing and every
// question is answered by the end of the input. Called once, from LLVMFuzzerInitialize.
inline void Quiet() {
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    if (!std::freopen("/dev/null", "r", stdin)) std::abort();
    (void)Dir();
}

// The catalogue with its initial values and DATEXP's options cleared.
inline void FreshState() {
    if (ListsBuilt()) DestroyLists();
    BuildLists();
    SortLists(paoGrowth);
    exportOptions = ExportOptions{};
    std::strcpy(platformVersion, "111");
}

// The input cut at every occurrence of sep (the separator is in the dictionary).
inline std::vector<std::string> Split(const uint8_t* data, size_t size, const std::string& sep) {
    std::vector<std::string> parts;
    std::string all(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    for (;;) {
        size_t next = all.find(sep, at);
        if (next == std::string::npos) {
            parts.push_back(all.substr(at));
            return parts;
        }
        parts.push_back(all.substr(at, next - at));
        at = next + sep.size();
    }
}

// The separator between the byte strings of one input (disks, or a file and its data).
constexpr const char* kSep = "\n#next#\n";

// The lines a target types at the program's questions, one line of typed text each (at most
// limit of them), handed out in turn by Answer once SetConsoleReader(Answer) is in place;
// when they run out, a question sees the end of the input.
inline std::vector<std::string>& Answers() {
    static std::vector<std::string> lines;
    return lines;
}
inline size_t& NextAnswer() {
    static size_t next = 0;
    return next;
}
// typed null: no answers at all. An empty line is an answer of its own (the end of typed
// text after a line feed too), as a user who presses Enter gives one.
inline void SetAnswers(const std::string* typed, size_t limit) {
    Answers().clear();
    NextAnswer() = 0;
    for (size_t at = 0; typed && at <= typed->size() && Answers().size() < limit;) {
        size_t end = typed->find('\n', at);
        if (end == std::string::npos) end = typed->size();
        Answers().push_back(typed->substr(at, end - at));
        at = end + 1;
    }
}
inline bool Answer(std::string* line) {
    if (NextAnswer() >= Answers().size()) return false;
    *line = Answers()[NextAnswer()++];
    return true;
}

// Aborts with a message: a comparison with an independent reference failed.
[[noreturn]] inline void Mismatch(const char* what) {
    std::fprintf(stderr, "fuzz reference mismatch: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

}  // namespace fuzz
