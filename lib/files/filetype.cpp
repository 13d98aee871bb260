// The file type header (21-byte signature, 16-bit kind code) and the section tags.
#include "files/filetype.h"

#include <cstring>

#include "frame/console.h"
#include "frame/frame.h"
#include "io/bytes.h"
#include "io/outp.h"

namespace {

// Indexed by the kind code: 18 characters, then the version mark 0x1A "v1".
const char kSignatures[6][kSignatureLen + 1] = {
    "DX462 Display File\x1Av1", "DX462 Cap/Arb File\x1Av1", "DX462 WaterFl File\x1Av1",
    "DX462 Setting File\x1Av1", "DX462 MDsk Cap/Arb\x1Av1", "DX462 MDsk WaterFl\x1Av1",
};

// Limits the tags TransferTag can read back; its write branch doesn't use the buffer and has no
// such limit.
constexpr int kTagBufSize = 60;

}  // namespace

const char* FileSignature(int16_t kind) {
    ASSERT(kind >= 0 && kind <= 5);
    return kSignatures[kind];
}

// On a write, kind selects the signature; on a read it is assigned only on success or with
// storeInvalid, so a return of 1 leaves the caller's value unchanged.
int16_t TransferFileKind(FileSocket* file, int16_t& kind, int16_t write, bool storeInvalid) {
    uint8_t head[kFileTypeHeaderLen];
    if (write) {
        std::memcpy(head, FileSignature(kind), kSignatureLen);
        PutLE16(head + kSignatureLen, uint16_t(kind));
        file->write(head, kSignatureLen);
        file->write(head + kSignatureLen, 2);
        return 0;
    }
    bool complete = file->read(head, kSignatureLen) == 0;
    // The read stands left of && so that it runs even after the signature read failed.
    complete = file->read(head + kSignatureLen, 2) == 0 && complete;
    int16_t code = int16_t(GetLE16(head + kSignatureLen));
    // The range test must precede the kSignatures lookup. Signature and code must agree: a display
    // signature with code 2 is rejected.
    if (complete && code >= 0 && code <= 5 &&
        std::memcmp(head, kSignatures[code], kSignatureLen) == 0) {
        kind = code;
        return 0;
    }
    Msg("Error reading file: Invalid file");
    if (!storeInvalid) return 1;
    // A complete header with code 9 stores 9, which FileSignature does not accept.
    kind = complete ? code : int16_t(-1);  // a truncated header has no code to go by
    return 0;
}

int16_t KindHeader(FileSocket* file, int16_t& kind, int16_t write) {
    return TransferFileKind(file, kind, write);
}

int16_t TransferTag(FileSocket* file, const char* tag, int16_t write) {
    size_t n = std::strlen(tag);
    if (write) {
        file->write(tag, uint16_t(n));
        return 0;
    }
    // Refused before reading, so nothing is consumed; a mismatch below has already consumed n
    // bytes.
    if (n > size_t(kTagBufSize)) return 1;
    char buf[kTagBufSize];
    if (file->read(buf, int32_t(n)) != 0) return 1;
    return std::memcmp(buf, tag, n) == 0 ? 0 : 1;
}
