// The check of an existing output before a conversion writes it: its kind by the file
// type header or the SDF mark.
#include "files/outguard.h"

#include <cstring>
#include <memory>

#include "files/filetype.h"
#include "frame/console.h"
#include "io/bytes.h"
#include "platform/env.h"

namespace {

const char* Describe(FileContent c) {
    switch (c) {
        case FileContent::Display: return "a DX462 display file";
        case FileContent::CapArb: return "a DX462 capture/arb file";
        case FileContent::Waterfall: return "a DX462 waterfall file";
        case FileContent::Setting: return "a DX462 settings file";
        case FileContent::MultiDiskCapArb: return "a multi-disk DX462 capture/arb file";
        case FileContent::MultiDiskWaterfall: return "a multi-disk DX462 waterfall file";
        case FileContent::Sdf: return "an SDF file";
        default: return "data of another kind";
    }
}

}  // namespace

FileContent ClassifyFile(const char* path) {
    // Only a regular file is read: a terminal or a pipe holds nothing to lose, and reading
    // one could wait for ever.
    platform::Env* env = platform::GetEnv();
    if (!env->Stat(path).regular) return FileContent::None;
    std::unique_ptr<platform::File> file;
    if (!env->Open(path, platform::OpenMode::Read, &file).ok()) return FileContent::Other;
    uint8_t head[kFileTypeHeaderLen];
    size_t got = 0;
    bool read = file->Read(head, sizeof head, &got).ok();
    file->Close().Ignore();  // only read
    if (read && got == 0) return FileContent::None;  // empty
    if (!read) return FileContent::Other;  // unreadable: kept, as anything unknown
    if (got == kFileTypeHeaderLen) {
        int16_t kind = int16_t(GetLE16(head + kSignatureLen));
        if (kind >= kDisplayFile && kind <= kMultiDiskWaterfall &&
            std::memcmp(head, FileSignature(kind), kSignatureLen) == 0)
            return FileContent(int(FileContent::Display) + kind);
    }
    // SDF: 'B' and a format byte, then the file header record, whose big-endian type is 10.
    if (got >= 4 && head[0] == 'B' && head[2] == 0 && head[3] == 10)
        return FileContent::Sdf;
    return FileContent::Other;
}

bool RefuseOutput(const char* output, ContentSet mayReplace, const char* writes) {
    FileContent c = ClassifyFile(output);
    if (c == FileContent::None || (mayReplace & Allow(c)) != 0) return false;
    Msg("Output file %s holds %s, not %s: not written over (an unquoted pattern may have "
        "been expanded by the shell into two names): Process aborted",
        output, Describe(c), writes);
    return true;
}
