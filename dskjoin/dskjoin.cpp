// DSKJOIN's driver: two names, no batch; the input's file type decides the direction.
#include "dskjoin.h"

#include <cstdint>
#include <new>

#include "files/filetype.h"
#include "files/outguard.h"
#include "frame/console.h"
#include "frame/frame.h"
#include "io/outp.h"
#include "platform/platform.h"

namespace dskjoin {

SpanSocket* inSoc = nullptr;
SpanSocket* outSoc = nullptr;

namespace {

const Tool kTool = [] {
    Tool t;
    t.name = "dskjoin";
    t.doSwitch = DoSwitch;
    t.convertFile = ConvertFile;
    t.help = Help;
    t.closeObjects = CloseObjects;
    return t;
}();

}  // namespace

int16_t DoSwitch(const char* token) { return CommonSwitch(token, false); }

void Help() {
    PrintBanner("");
    Msg("Capture, Arb. Source and Waterfall file types can be spread");
    Msg("out over many disks if they were originally saved to floppies by");
    Msg("the DX462. If transfered over GPIB, the file format is slightly ");
    Msg("different since only a single file is assumed.  This conversion ");
    Msg("utility merges the multidisk format files into a single file or ");
    Msg("vise versa.");
    Msg("Usage: DSKJOIN  A:myfile.46w  onefile.46w");
    MsgRaw("\n");
}

void CloseObjects() {
    CloseAndFree(inSoc);
    DropOutput(outSoc);  // a failure ends the program: nothing half-written is kept
}

int16_t ConvertFile(const char* in, const char* out) {
    platform::LookupScope lookups;  // the conversion's names are looked up once
    // Opening the output would destroy an input that is the same file.
    if (RefuseSameFile(in, out)) return 1;

    inSoc = new (std::nothrow) SpanSocket(in);
    ASSERT(inSoc);
    inSoc->setMode(0);
    if (inSoc->openGuarded(100) != 0) {
        if (!inSoc->isGood()) Msg("Error opening input file: Process aborted");
        CloseAndFree(inSoc);
        return 1;
    }

    int16_t kind = -1;
    TransferFileKind(inSoc, kind, 0, true);
    uint32_t total = 0;
    if (kind > 3) {
        if (inSoc->openSpanRead(kind, KindHeader) != 0) {
            Msg("Error: invalid file type");
            CloseAndFree(inSoc);
            return 1;
        }
        Msg("Merging input to a single file format");
    } else {
        // The disk headers count the stream in 32 bits and the copy in 31: a larger file
        // is refused before anything is written.
        if (platform::GetEnv()->Stat(in).size > uint64_t(INT32_MAX)) {
            Msg("%s is larger than 2 GiB and cannot be split: Process aborted", in);
            CloseAndFree(inSoc);
            return 1;
        }
        Msg("Converting input to a mult-disk format");
        inSoc->seek(0);  // the copy starts with the file type header just read
        total = FileSize(in);
    }

    // Only a capture/arb or waterfall file, in either form, is written over.
    bool copies = kind == kCapArbFile || kind == kWaterfallFile || kind == kMultiDiskCapArb ||
                  kind == kMultiDiskWaterfall;
    if (copies &&
        RefuseOutput(out,
                     Allow(FileContent::CapArb) | Allow(FileContent::Waterfall) |
                         Allow(FileContent::MultiDiskCapArb) |
                         Allow(FileContent::MultiDiskWaterfall),
                     "a DX462 capture/arb or waterfall file")) {
        CloseAndFree(inSoc);
        return 1;
    }

    outSoc = new (std::nothrow) SpanSocket(out);
    ASSERT(outSoc);
    outSoc->setMode(1);
    int16_t result;
    switch (kind) {
        case kCapArbFile: result = outSoc->openSpan(total, kMultiDiskCapArb, KindHeader); break;
        case kWaterfallFile: result = outSoc->openSpan(total, kMultiDiskWaterfall, KindHeader); break;
        case kMultiDiskCapArb:
        case kMultiDiskWaterfall:
            outSoc->expectBytes = inSoc->total;  // an older file is replaced in place if need be
            result = outSoc->openGuarded(100);
            break;
        default:
            Msg("Can't merge or slit this file type");
            result = 1;
    }
    if (result != 0) {
        if (!outSoc->isGood()) Msg("Error opening output file: Process aborted");
        CloseAndFree(inSoc);
        DropOutput(outSoc);
        return 1;
    }

    // A read or write that failed (a damaged disk, a full one) or a disk the user declined
    // ends the copy. A merged file is kept only when complete, and a file that had its name
    // is then left as it was; a split keeps the disks finished so far, each a complete file.
    int16_t status = inSoc->copyTo(outSoc);
    if (!inSoc->isGood()) Msg("Error reading input file: Process aborted");
    CloseAndFree(inSoc);
    int16_t done = FinishOutput(outSoc, status != 0 ? int16_t(1) : int16_t(0));
    if (done != 0 && kind > 3) Msg("%s not written", out);
    return done;
}

int Main(int argc, char** argv) {
    SetTool(&kTool);
    fileNames.name[0][0] = '\0';
    fileNames.name[1][0] = '\0';
    int16_t count = ParseArgs(argc, argv, &fileNames, 2);
    if (count == -1) return 1;
    if (count == 2) {
        if (RefuseWildcardOutput(fileNames.name[1])) return 1;
        if (ConvertFile(fileNames.name[0], fileNames.name[1]) != 0) MarkConversionFailed();
        return ExitStatus(0);
    }
    Help();
    return 1;
}

}  // namespace dskjoin
