// The modal parameter file of the universal-file export: one line per display file, either
// the file name alone or the name followed by the six node parameters
//   name,RespNodeName,RespNodeNumber,RespNodeDirection,RefNodeName,RefNodeNumber,RefNodeDirection
// (runs of commas count as one separator; directions -6..+6). Kept as a linked list in
// file order.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/buffer.h"
#include "frame/frame.h"
#include "params/action.h"
#include "platform/env.h"

ModalEntry* modalList = nullptr;

namespace {

// Room for a file name as long as a path may be, and the six node parameters after it.
constexpr size_t kLineMax = kModalNameSize - 1 + 99;

void CopyCut(char* dst, size_t size, const std::string& src) {
    size_t n = std::min(src.size(), size - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

std::vector<std::string> SplitCommas(const std::string& line) {
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ',') ++i;
        if (i >= line.size()) break;
        size_t j = line.find(',', i);
        if (j == std::string::npos) j = line.size();
        fields.push_back(line.substr(i, j - i));
        i = j;
    }
    return fields;
}

void ParseFields(const std::string& line, ModalEntry* e) {
    bool names = line.find(',') == std::string::npos;  // the file name alone
    std::vector<std::string> f = names ? std::vector<std::string>{line} : SplitCommas(line);
    // A line or a file name too long: a bad line, not one cut to name another file.
    if (line.size() > kLineMax || (!f.empty() && f[0].size() >= kModalNameSize)) {
        e->bad = 1;
        return;
    }
    if (names) {
        CopyCut(e->fileName, sizeof e->fileName, line);
        e->respDir = kNoModalParams;
        return;
    }
    if (f.size() < 7) {
        e->bad = 1;
        if (!f.empty()) CopyCut(e->fileName, sizeof e->fileName, f[0]);
        return;
    }
    CopyCut(e->fileName, sizeof e->fileName, f[0]);
    CopyCut(e->respName, sizeof e->respName, f[1]);
    e->respNum = SwitchValue16(f[2].c_str());
    e->respDir = SwitchValue16(f[3].c_str());
    CopyCut(e->refName, sizeof e->refName, f[4]);
    e->refNum = SwitchValue16(f[5].c_str());
    e->refDir = SwitchValue16(f[6].c_str());
    if (e->respDir < -6 || e->respDir > 6 || e->refDir < -6 || e->refDir > 6) e->bad = 1;
}

void UpperCase(char* s) {
    for (; *s; ++s) *s = char(std::toupper(static_cast<unsigned char>(*s)));
}

// File names are taken in upper case, as the names typed on the command line.
void ParseLine(const std::string& line, ModalEntry* e) {
    ParseFields(line, e);
    UpperCase(e->fileName);
}

// One line without its end; false when the file ends before a newline (that last piece
// is not a line). A line longer than kLineMax keeps one character more, so that it is
// found too long rather than cut.
bool ReadLine(platform::File* f, std::string* line, bool* any) {
    line->clear();
    *any = false;
    int c;
    while ((c = f->GetChar()) != EOF) {
        *any = true;
        if (c == '\n') {
            if (!line->empty() && line->back() == '\r') line->pop_back();
            return true;
        }
        if (line->size() <= kLineMax) line->push_back(char(c));
    }
    return false;
}

}  // namespace

int16_t LoadModalFile(const char* name) {
    FreeModalFile();
    std::unique_ptr<platform::File> file;
    if (!platform::GetEnv()->Open(name, platform::OpenMode::Read, &file).ok()) return 1;
    platform::File* f = file.get();
    ModalEntry** tail = &modalList;
    std::string line;
    bool any = false;
    int16_t result = 0;
    // The first line counts even without a newline; later ones need theirs. An empty
    // file holds no entry.
    bool complete = ReadLine(f, &line, &any);
    if (any) {
        for (int16_t lineNo = 1;; ++lineNo) {
            // A blank line names no file; it is passed over rather than converted.
            if (line.find_first_not_of(" \t") != std::string::npos) {
                ModalEntry* e = new ModalEntry;
                ParseLine(line, e);
                *tail = e;
                tail = &e->next;
                if (e->bad) {
                    result = lineNo;
                    break;
                }
            }
            if (!complete || !ReadLine(f, &line, &any)) break;
        }
    }
    // A name that opens but cannot be read (a directory) is no modal parameter file.
    if (!any && f->ReadFailed()) result = 1;
    f->Close().Ignore();  // read only
    return result;
}

void StoreModalEntry(const ModalEntry& e) {
    cat::RespName().set(e.respName);
    cat::RespNumber().set(e.respNum);
    cat::RespDirection().set(int16_t(e.respDir + 6));
    cat::RefName().set(e.refName);
    cat::RefNumber().set(e.refNum);
    cat::RefDirection().set(int16_t(e.refDir + 6));
}

ModalEntry* FindModalEntry(const char* name) {
    std::string want = name ? name : "";
    for (char& c : want) c = char(std::toupper(static_cast<unsigned char>(c)));
    for (ModalEntry* e = modalList; e; e = e->next) {
        UpperCase(e->fileName);
        if (want != e->fileName) continue;
        e->used = 1;
        if (e->respDir != kNoModalParams) StoreModalEntry(*e);
        return e;
    }
    return nullptr;
}

void FreeModalFile() {
    while (modalList) {
        ModalEntry* next = modalList->next;
        delete modalList;
        modalList = next;
    }
}
