// The 23-byte file type header that opens every instrument file (21-byte signature, then
// the signed 16-bit kind code) and the text tags that separate sections inside the files.
#pragma once

#include <cstdint>

#include "io/outp.h"

enum FileKindCode : int16_t {
    kDisplayFile = 0,
    kCapArbFile = 1,
    kWaterfallFile = 2,
    kSettingFile = 3,
    kMultiDiskCapArb = kSpanCapArbKind,
    kMultiDiskWaterfall = kSpanWaterfallKind,
};

constexpr int kSignatureLen = 21;    // 18 characters, 0x1A, 'v', '1'
constexpr int kFileTypeHeaderLen = 23;

// The 21-byte signature of kind (0..5).
const char* FileSignature(int16_t kind);

// Writes (write non-zero) or reads and checks the header. Reading an invalid or truncated
// header prints "Error reading file: Invalid file" and returns 1; with storeInvalid (the
// merge/split program) the code read is stored and 0 returned all the same.
int16_t TransferFileKind(FileSocket* file, int16_t& kind, int16_t write, bool storeInvalid = false);

// TransferFileKind in the form the multi-disk file object takes for each disk's header.
int16_t KindHeader(FileSocket* file, int16_t& kind, int16_t write);

// Writes a tag's characters, or reads as many bytes and compares; 1 on any difference.
int16_t TransferTag(FileSocket* file, const char* tag, int16_t write);
