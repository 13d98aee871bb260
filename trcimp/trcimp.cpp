// TRCIMP's driver. The user names the platform code version of the analyser (/Vxxx, on the
// command line or in trcimp.ini beside the program), since the SDF file cannot tell it and
// the settings a display file holds depend on it.
#include "trcimp.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "files/buffer.h"
#include "files/outguard.h"
#include "frame/console.h"
#include "frame/frame.h"
#include "params/action.h"
#include "platform/platform.h"
#include "sdf.h"
#include "sdfconv.h"

namespace trcimp {

SpanSocket* outSoc = nullptr;

namespace {

const Tool kTool = [] {
    Tool t;
    t.name = "trcimp";
    t.doSwitch = DoSwitch;
    t.convertFile = ConvertFile;
    t.help = Help;
    t.closeObjects = CloseObjects;
    return t;
}();

// Lowers the live settings version, never raising one an earlier /V lowered further.
void LowerPaoVer(int16_t version) {
    PaoInt& ver = cat::PaoVer();
    if (ver.value(dLive) > version) ver.set(version);
}

// The end of a refused file: the SDF file detached, no output created.
int16_t Refuse(const char* message) {
    if (message) Msg("%s", message);
    SdfDetach(sdfRec.handle);
    sdfRec.handle = 0;
    return 1;
}

// An empty message line is the newline alone.
void EmptyLine() { MsgRaw("\n"); }

}  // namespace

int16_t DoSwitch(const char* token) {
    switch (token[0] ? token[1] : '\0') {
        case 'V':
        case 'v':
            if (SwitchValue(token + 2) > 100) {
                std::strncpy(platformVersion, token + 2, 3);
                platformVersion[3] = '\0';
                ApplyPlatformVersion();
            }
            return 0;
        default:
            return CommonSwitch(token, true);
    }
}

void ApplyPlatformVersion() {
    int v = std::atoi(platformVersion);
    if (v >= 111) return;
    if (v >= 108) {
        // Platforms 108 to 110 have no File List: their files carry version 3, so that
        // readers do not look for list 12 in them.
        LowerPaoVer(3);
        return;
    }
    LowerPaoVer(2);
    if (v == 106 || v == 107) {
        // These platforms write Src Offset in their version-2 settings.
        if (PaoEntry* e = FindEntry(&cat::SrcOffset()))
            e->attr = uint16_t((e->attr & 0x07FF) | (2u << 11));
    }
}

void Help() {
    EmptyLine();
    PrintBanner("");
    EmptyLine();
    Msg("This program converts an HP ver3.0 SDF file to");
    Msg("an DX462 trace file.");
    Msg("You need to check the version number of the platform code by");
    Msg("pressing the [system][show version] menu box on your DX462.");
    Msg("Enter that version number using the /Vxxx command line switch");
    Msg("or put /Vxxx in a file called trcimp.ini");
    Msg("If the output file name is not included then the input");
    Msg("file name may contain wildcards (* and ?) and the output");
    Msg("file will have the same name with the extension of .%s", "46D");
    Msg("Usage: TRCIMP inFile [outFile] [options]");
    Msg(" /Vxxx  where xxx is the version number of the platform code");
    Msg("        for example, /V107");
    Msg(" /? help");
    EmptyLine();
}

void CloseObjects() { DropOutput(outSoc); }  // a failure ends the program: nothing kept

int16_t ConvertFile(const char* in, const char* out) {
    platform::LookupScope lookups;  // the conversion's names are looked up once
    SdfRecords& r = sdfRec;
    Msg("Reading SDF file: %s", in);
    // Writing the output over the file being read would destroy it before it is read.
    if (RefuseSameFile(in, out)) return 1;
    r.handle = SdfAttach(in);
    if (r.handle == 0) {
        Msg("Error opening input file: Process aborted");
        return 1;
    }
    if (SdfFileHdr(r.handle, r.fileHdr) != 0) return Refuse("SdfFileHdr failed: Process aborted");
    if (SdfMeasHdr(r.handle, r.measHdr) != 0 || SelectMeasureGroup() != 0)
        return Refuse("SdfMeasHdr failed: Process aborted");
    if (SdfGet16(r.fileHdr, 24) > 1) {
        Msg("Sdf file contains more than one measurement.");
        Msg("Only first measurement is converted.");
    }
    if (SdfDataHdr(r.handle, 0, r.dataHdr) != 0 || SelectMeasurement() != 0)
        return Refuse("SdfDataHdr failed: Process aborted");
    if (SdfVectHdr(r.handle, 0, 0, 0, r.vectHdr) != 0)
        return Refuse("SdfVectHdr failed: Process aborted");
    int16_t channel = SdfGet16(r.vectHdr, 10);
    r.haveChannel = channel == -1 ? 0 : 1;
    if (r.haveChannel && SdfChanHdr(r.handle, channel, r.chanHdr) != 0)
        return Refuse("SdfChanHdr failed: Process aborted");

    // The output must be new, empty or a display file: an SDF file there is more likely the
    // second match of a pattern the shell expanded than a file to be replaced.
    if (RefuseOutput(out, Allow(FileContent::Display), "a DX462 display file"))
        return Refuse(nullptr);

    outSoc = new (std::nothrow) SpanSocket(out);
    if (!outSoc) AssertFail("outSoc", ".\\src\\trcimp", 262);
    outSoc->setMode(1);
    if (outSoc->openGuarded(100) != 0) {
        if (!outSoc->isGood()) Msg("Error opening output file: Process aborted");
        SdfDetach(r.handle);
        r.handle = 0;
        delete outSoc;
        outSoc = nullptr;
        return 1;
    }
    Msg("Creating DX462 File: %s", out);
    int16_t result;
    switch (r.group) {
        case kGroupFft:
            result = ConvertFft(outSoc);
            break;
        case kGroupOctave:
            result = ConvertOctave(outSoc);
            break;
        default:
            result = ConvertSweptSine(outSoc);
            break;
    }
    SdfDetach(r.handle);
    r.handle = 0;
    // Kept only when the trace was converted and every byte reached the file; a file of
    // that name before is otherwise left as it was.
    return FinishOutput(outSoc, result);
}

int Main(int argc, char** argv) {
    SetTool(&kTool);
    fileNames.name[0][0] = '\0';
    fileNames.name[1][0] = '\0';
    // The catalogue exists before the switches are parsed: /V adjusts it.
    BuildLists();
    int code = 0;
    int16_t names = ParseArgs(argc, argv, &fileNames, 2);
    if (names < 0) {
        code = 1;
    } else {
        SortLists(paoGrowth);
        if (debugFlags & 2) TestLayoutSums();
        if (debugFlags & 1) WriteListing();
        if (names == 2) {
            if (RefuseWildcardOutput(fileNames.name[1]))
                code = 1;
            else if (ConvertFile(fileNames.name[0], fileNames.name[1]) != 0)
                MarkConversionFailed();
        } else if (names == 1) {
            code = RunBatch(&fileNames, "46D");
        } else {
            Help();
            code = 1;
        }
        if (code == 0 && debugFlags) Msg("Program Finished");
    }
    DestroyLists();
    return ExitStatus(code);
}

}  // namespace trcimp
