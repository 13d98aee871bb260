// ASCII data into a display file: a copy of the display file in which the first vector's
// points are those of an ASCII file (the count N, then N pairs of real and imaginary
// part, separated by blanks, commas, tabs, line ends or NUL bytes). Points beyond N are
// zero; everything else is copied unchanged.
#include <cstdio>
#include <memory>
#include <new>

#include "files/buffer.h"
#include "files/filetype.h"
#include "frame/console.h"
#include "frame/frame.h"
#include "io/bytes.h"

namespace {

constexpr int16_t kTokenSize = 40;  // at most 39 characters a token

// A token longer than the buffer is refused whole, never split into two numbers: the
// reader stops at the limit with the stream still good, where the end of the file would
// have left it failed.
bool NextToken(SpanSocket* in, char* tok) {
    return in->readToken(tok, kTokenSize) == 0 || !in->isGood();
}

bool NextLong(SpanSocket* in, long* v) {
    char tok[kTokenSize];
    return NextToken(in, tok) && tok[0] && std::sscanf(tok, "%ld", v) == 1;
}

bool NextFloat(SpanSocket* in, float* v) {
    char tok[kTokenSize];
    return NextToken(in, tok) && tok[0] && std::sscanf(tok, "%f", v) == 1;
}

}  // namespace

int16_t ReplaceData(SpanSocket* inSoc, FileSocket* outSoc, const char* asciiName, DisplayBuf& d) {
    SpanSocket* asciiSoc = new (std::nothrow) SpanSocket(asciiName);
    if (!asciiSoc) AssertFail("asciiSoc", __FILE__, __LINE__);
    asciiSoc->setMode(0);
    if (asciiSoc->openGuarded(100) != 0) {
        if (!asciiSoc->isGood()) Msg("Error opening input file: Process aborted");
        delete asciiSoc;
        return 1;
    }

    long n = 0;
    if (!NextLong(asciiSoc, &n)) {
        CloseAndFree(asciiSoc);
        Msg("Error Reading File: %s , bad point count: Process aborted", asciiName);
        return 1;
    }

    d.inSoc = inSoc;
    d.outSoc = outSoc;
    d.settings.reset();
    if (TransferTag(inSoc, "Settings Header:", 0) != 0 || d.settings.transfer(inSoc, 0) != 0) {
        CloseAndFree(asciiSoc);
        Msg("Invalid file format: process aborted");
        return 3;
    }
    if (!CheckDisplayVersion(d)) {
        CloseAndFree(asciiSoc);
        Msg("Invalid file version: process aborted");
        return 3;
    }
    ReadDisplayPrefix(d);
    // The stored vector must be one the reader accepts.
    if (!d.settings.isGood() || d.numPts <= 0 || d.numPts > kMaxDisplayPoints) {
        CloseAndFree(asciiSoc);
        Msg("Invalid file format: process aborted");
        return 3;
    }
    int32_t numPts = d.numPts;
    if (n > numPts) n = numPts;

    // Zeroed, so the points after the last pair read are 0.0 + 0.0i.
    std::unique_ptr<uint8_t[]> patch(new (std::nothrow) uint8_t[size_t(numPts + 1) * 8]());
    if (!patch) {
        CloseAndFree(asciiSoc);
        return 1;
    }
    if (n < 0) {
        CloseAndFree(asciiSoc);
        Msg("Error Reading File: %s , bad point count: Process aborted", asciiName);
        return 1;
    }
    for (long i = 0; i < n; ++i) {
        float re = 0.0f, im = 0.0f;
        if (!NextFloat(asciiSoc, &re) || !NextFloat(asciiSoc, &im)) {
            // The output stays empty; the user is told which pair stopped it.
            CloseAndFree(asciiSoc);
            Msg("Error Reading File: %s , bad number in pair %ld: Process aborted", asciiName,
                i + 1);
            return 1;
        }
        PutLEFloat(&patch[size_t(i) * 8], re);
        PutLEFloat(&patch[size_t(i) * 8 + 4], im);
    }
    CloseAndFree(asciiSoc);

    inSoc->seek(0);
    return inSoc->copyTo(outSoc, patch.get(), numPts * 8);
}
