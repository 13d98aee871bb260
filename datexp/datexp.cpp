// DATEXP's driver: its switches and help, the name forms of the command line (one name,
// two names, a wildcard input to one output, a wildcard input to "*" plus an extension,
// no name with a modal parameter file), and ConvertFile, which identifies each input by
// its file type header and hands it to its converter.
#include "datexp.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>
#include <string>
#include <vector>

#include "files/bufexport.h"
#include "files/buffer.h"
#include "files/export_names.h"
#include "files/export_options.h"
#include "files/filetype.h"
#include "files/outguard.h"
#include "files/plot_svg.h"
#include "frame/console.h"
#include "frame/frame.h"
#include "io/outp.h"
#include "params/action.h"
#include "platform/platform.h"

namespace datexp {

namespace {

SpanSocket* inSoc = nullptr;
SpanSocket* outSoc = nullptr;
BufferExport* exporter = nullptr;

const char* const kDefaultExt[] = {"ASC", "UFF", "MAT", "SVG"};

bool HasWildcard(const char* s) { return std::strpbrk(s, "*?") != nullptr; }

// Splits text at commas, runs of commas counting as one separator.
std::vector<std::string> Fields(const char* text) {
    std::vector<std::string> out;
    const char* p = text;
    while (*p) {
        while (*p == ',') ++p;
        if (!*p) break;
        const char* e = std::strchr(p, ',');
        if (!e) e = p + std::strlen(p);
        out.emplace_back(p, e);
        p = e;
    }
    return out;
}

// /P: RespNodeName,RespNodeNumber,RespNodeDirection,RefNodeName,RefNodeNumber,
// RefNodeDirection into the File List. Names are cut to their ten characters.
int16_t ModalSwitch(const char* arg) {
    ExportOptions& o = exportOptions;
    if (!o.modalFile.empty() || o.outFormat == 2) {
        Msg("Warning:----- Ignored /P");
        return 0;
    }
    o.modalGiven = 1;
    cat::ModalValid().set(1);
    std::vector<std::string> f = Fields(arg);
    size_t k = 0;
    auto next = [&](std::string* s) {
        if (k >= f.size()) return false;
        *s = f[k++];
        return true;
    };
    std::string s;
    cat::RespName().set(next(&s) ? s.c_str() : "NONE");
    if (!next(&s)) {
        Msg("---Bad switch #P:RespNodeNumber");
        return 1;
    }
    cat::RespNumber().set(SwitchValue16(s.c_str()));
    int32_t dir = 0;
    if (!next(&s) || (dir = SwitchValue(s.c_str()), dir < -6 || dir > 6)) {
        Msg("---Bad switch #P:RespNodeDirection");
        return 1;
    }
    cat::RespDirection().set(int16_t(dir + 6));
    cat::RefName().set(next(&s) ? s.c_str() : "NONE");
    if (!next(&s)) {
        Msg("---Bad switch #P:RefNodeNumber");
        return 1;
    }
    cat::RefNumber().set(SwitchValue16(s.c_str()));
    if (!next(&s) || (dir = SwitchValue(s.c_str()), dir < -6 || dir > 6)) {
        Msg("---Bad switch #P:RefNodeDirection");
        return 1;
    }
    cat::RefDirection().set(int16_t(dir + 6));
    return 0;
}

// /Wa3-29, /Wb3-29: the trace range of a waterfall display.
int16_t WaterfallSwitch(const char* token) {
    const char* sel = token + 2;
    int idx;
    if (*sel == 'A' || *sel == 'a')
        idx = 0;
    else if (*sel == 'B' || *sel == 'b')
        idx = 1;
    else {
        Msg("---Bad switch #W%s", sel);
        return 1;
    }
    const char* range = sel + 1;
    const char* dash = std::strchr(range, '-');
    if (!dash) {
        Msg("----Invalid waterfall range: %s", range);
        return 1;
    }
    exportOptions.wfFirst[idx] = SwitchValue16(std::string(range, dash).c_str());
    exportOptions.wfLast[idx] = SwitchValue16(dash + 1);
    return 0;
}

// Output format switches /U, /M and /G: the first one given wins.
void FormatSwitch(const char* token, int16_t format) {
    ExportOptions& o = exportOptions;
    if (o.outFormat != 0) return;
    o.outFormat = format;
    if (format == 2) o.modalGiven = 0;
    if (token[2])
        Msg("Warning:----- Bad switch #%c, ignore trailing data",
            format == 2 ? 'M' : format == 1 ? 'U' : 'G');
}

// A plain output name that asks for the HTML page of a batch of plots.
bool IsPageName(const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (!dot || std::strpbrk(dot, "/\\")) return false;
    return strcasecmp(dot, ".HTML") == 0 || strcasecmp(dot, ".HTM") == 0;
}

// Opens the page (write, or append for its end) and writes its head or foot. 0, or 1
// after the message of an output that cannot be opened.
int16_t PagePart(const char* name, bool head) {
    SpanSocket* soc = new (std::nothrow) SpanSocket(name);
    if (!soc) AssertFail("outSoc", __FILE__, __LINE__);
    soc->setMode(head ? 1 : 2);
    if (soc->openGuarded(100) != 0) {
        if (!soc->isGood()) Msg("Error opening output file: Process aborted");
        delete soc;
        return 1;
    }
    if (head)
        WritePlotPageHead(soc, name);
    else
        WritePlotPageFoot(soc);
    CloseAndFree(soc);
    return 0;
}

// datexp PATTERN PAGE.HTML /G: the plots of every match on one page, in the batch's order.
int16_t RunPageBatch() {
    ExportOptions& o = exportOptions;
    if (platform::FindFiles(fileNames.name[0]).empty()) {
        Msg("Error opening input file: Process aborted");
        return 1;
    }
    std::string page = fileNames.name[1];
    if (PagePart(page.c_str(), true) != 0) {
        MarkConversionFailed();
        return 0;
    }
    o.openMode = 2;
    o.plotPage = 1;
    int16_t code = RunBatch(&fileNames, nullptr);
    o.plotPage = 0;
    if (PagePart(page.c_str(), false) != 0) {
        MarkConversionFailed();
        return 0;
    }
    return code;
}

const Tool kTool = [] {
    Tool t;
    t.name = "datexp";
    t.doSwitch = DoSwitch;
    t.convertFile = ConvertFile;
    t.help = Help;
    t.closeObjects = CloseObjects;
    t.pathSwitches = "QqFf";
    return t;
}();

}  // namespace

const char* DefaultExt() {
    int16_t f = exportOptions.outFormat;
    return kDefaultExt[f >= 0 && f <= 3 ? f : 0];
}

int16_t DoSwitch(const char* token) {
    ExportOptions& o = exportOptions;
    switch (token[0] ? token[1] : '\0') {
        case 'A':
        case 'a':
            o.openMode = 2;
            return 0;
        case 'D':
        case 'd':
            o.dataOnly = 1;
            return 0;
        case 'G':
        case 'g':
            FormatSwitch(token, kPlotFormat);
            return 0;
        case 'F':
        case 'f':
            o.modalFile = token + 2;
            o.modalGiven = 0;
            return 0;
        case 'M':
        case 'm':
            FormatSwitch(token, 2);
            return 0;
        case 'N':
        case 'n':
            o.showViewed = 0;
            return 0;
        case 'P':
        case 'p':
            return ModalSwitch(token + 2);
        case 'Q':
        case 'q':
            o.replaceFile = token + 2;
            o.replaceData = 1;
            return 0;
        case 'U':
        case 'u':
            FormatSwitch(token, 1);
            return 0;
        case 'W':
        case 'w':
            return WaterfallSwitch(token);
        default:
            return CommonSwitch(token, true);
    }
}

void Help() {
    PrintBanner("");
    static const char* const kLines[] = {
        "This program translates a binary DX462 data files to ASCII, MAT or UFF",
        "It converts Display files, Capture/Arb. Source files, and",
        "Waterfall files. If the output file name is not included",
        "then the input file name may contain wildcards (* and ?)",
        "and the output file will have the same name with the ",
        "extension of ASC, MAT or UFF",
        "Usage: DATEXP inFile [outFile] [options]",
        "",
        " /D  Data Only (skip header)",
        " /Wa Waterfall display A extract range (e.g. /Wa3-29)",
        " /Wb Waterfall display B extract range (e.g. /Wb3-29)",
        " /N  Do not include \"Viewed\" data column",
        " /U outFile has Universal Format (for Modal Analysis)",
        " /A append at the end of existing outFile ",
        " /F (only with /U)provides Modal Parameters text file(e.g./Fname.txt)",
        "       each line in name.txt has /P argument form,",
        "       preceeded by filename",
        " /P overwrite Modal Parameters (e.g./PRespName,2,5,RefName,444,0)",
        "\t\t/P ignored if /F exists",
        " /M outFile has MAT file Format (for use with MATLAB)",
        "\t\t/M and /U are reciprocal exclusive,first served",
        " /G outFile is an SVG plot (with /U and /M: first served); a wildcard",
        "       inFile with an outFile named .HTML or .HTM gives one HTML page",
        " /Qfilename  file name of ascii data which should replace data",
        "       in a DX462 Display file.  Format is: 1st line- num of points (N)",
        "       then N real and imag pairs of points.  Output is a",
        "       DX462 Display File.  Mismatch lengths will be zeroed",
        "       Wildcards in file name not supported.",
        " /?  help",
    };
    for (const char* line : kLines) Msg("%s", line);
}

void CloseObjects() {
    delete exporter;
    exporter = nullptr;
    CloseAndFree(inSoc);
    DropOutput(outSoc);  // a failure ends the program: what it wrote is not kept
}

int16_t ConvertFile(const char* in, const char* out) {
    platform::LookupScope lookups;  // the conversion's names are looked up once
    ExportOptions& o = exportOptions;
    o.plotName = in;
    inSoc = new (std::nothrow) SpanSocket(in);
    if (!inSoc) AssertFail("inSoc", __FILE__, __LINE__);
    inSoc->setMode(0);
    if (inSoc->openGuarded(100) != 0) {
        if (!inSoc->isGood()) Msg("Error opening input file: Process aborted");
        delete inSoc;
        inSoc = nullptr;
        return 1;
    }

    Msg("Determining File Type: ");
    int16_t kind = -1;
    if (TransferFileKind(inSoc, kind, 0) != 0) {
        MsgRaw("Invalid File Format");
        CloseAndFree(inSoc);
        return 1;
    }
    if (kind == kMultiDiskCapArb || kind == kMultiDiskWaterfall) {
        if (inSoc->openSpanRead(kind, KindHeader) != 0 || TransferFileKind(inSoc, kind, 0) != 0) {
            CloseAndFree(inSoc);
            return 1;
        }
    }

    // A kind that is not converted is refused before the output is opened, so that a file
    // of that name (the export of a display of the same name, say) is not emptied.
    if (kind != kDisplayFile && kind != kCapArbFile && kind != kWaterfallFile) {
        if (kind == kSettingFile) Msg("Cannot convert Setting file to ASCII");
        Msg("Process aborted");
        CloseAndFree(inSoc);
        return 1;
    }

    // Nothing is opened for writing over an input of this conversion, the modal parameter
    // file included, nor over a file that holds data of the analyser or an SDF file: the
    // exports are text, UFF and MAT files, and a data replacement writes a display file.
    bool replacing = o.replaceData && kind == kDisplayFile;
    if (RefuseSameFile(in, out) ||
        (replacing && RefuseSameFile(o.replaceFile.c_str(), out)) ||
        (!o.modalFile.empty() && RefuseSameFile(o.modalFile.c_str(), out)) ||
        (replacing ? RefuseOutput(out, Allow(FileContent::Display), "a DX462 display file")
                   : RefuseOutput(out, ~(kDx462Files | Allow(FileContent::Sdf)),
                                  "an export of DX462 data"))) {
        CloseAndFree(inSoc);
        return 1;
    }
    // The names the exports need. A MAT output that is appended to keeps the names of the
    // matrices it holds already, so a new matrix never takes one of them.
    ExportNames names;
    names.input = in;
    names.output = out;
    if (o.outFormat == 2 && o.openMode == 2) names.matUsed = ReadMatNames(out);

    // Capture/arb and waterfall files as MAT or UFF: the header is read first, so that a
    // file the format cannot carry is refused before its output is opened.
    if ((kind == kCapArbFile || kind == kWaterfallFile) && o.outFormat != 0) {
        MsgRaw(kind == kCapArbFile ? "Capture / Arb Source" : "Waterfall");
        Msg("Starting file conversion");
        exporter = new (std::nothrow) BufferExport(kind);
        if (!exporter) AssertFail("BufferExport", __FILE__, __LINE__);
        int16_t r = exporter->ReadHeader(inSoc);
        if (r == 0) r = exporter->CheckFormat();
        if (r != 0) {
            delete exporter;
            exporter = nullptr;
            CloseAndFree(inSoc);
            return r;
        }
    }

    outSoc = new (std::nothrow) SpanSocket(out);
    if (!outSoc) AssertFail("outSoc", __FILE__, __LINE__);
    // A plot is a document of its own: appended only as a part of the batch's page.
    bool append = o.openMode && (o.outFormat != kPlotFormat || o.plotPage);
    outSoc->setMode(append ? o.openMode : 1);
    if (outSoc->openGuarded(100) != 0) {
        if (!outSoc->isGood()) Msg("Error opening output file: Process aborted");
        delete exporter;
        exporter = nullptr;
        CloseAndFree(inSoc);
        delete outSoc;
        outSoc = nullptr;
        return 1;
    }

    int16_t result = 1;
    switch (kind) {
        case kDisplayFile:
            MsgRaw("Trace");
            Msg("Starting file conversion");
            if (o.replaceData)
                result = ReplaceData(inSoc, outSoc, o.replaceFile.c_str(), displayBuf);
            else
                result = ConvertDisplay(inSoc, outSoc, &names);
            break;
        case kCapArbFile:
        case kWaterfallFile:
            if (exporter) {  // header read above
                result = exporter->Export(outSoc, &names);
            } else {
                MsgRaw(kind == kCapArbFile ? "Capture / Arb Source" : "Waterfall");
                Msg("Starting file conversion");
                exporter = new (std::nothrow) BufferExport(kind);
                if (!exporter) AssertFail("BufferExport", __FILE__, __LINE__);
                result = exporter->ExportBuffer(inSoc, outSoc, &names);
            }
            delete exporter;
            exporter = nullptr;
            break;
        default:
            break;
    }
    CloseAndFree(inSoc);
    // The output replaces a file of that name only when the conversion succeeded and
    // every byte reached the file.
    return FinishOutput(outSoc, result);
}

void ConvertRemainingModalFiles() {
    ExportOptions& o = exportOptions;
    // Without derived names every entry goes to the one output the command line named:
    // appended after what the run wrote there, not written over it.
    if (!o.deriveNames) o.openMode = 2;
    WrittenOutputs written;
    for (ModalEntry* e = modalList; e; e = e->next) {
        if (e->used) continue;
        if (e->respDir != kNoModalParams) {
            StoreModalEntry(*e);
            cat::ModalValid().set(1);
            o.modalGiven = 1;
        }
        std::snprintf(fileNames.name[0], kNameSlotSize, "%s", e->fileName);
        bool tooLong = false;
        if (o.deriveNames) {
            // Room for ".ext" within the slot, or the entry is refused: a cut name would
            // name another file.
            tooLong = std::strlen(e->fileName) + 4 >= size_t(kNameSlotSize);
            if (tooLong) {
                Msg("---file name too long (at most %d characters) %s", kNameSlotSize - 5,
                    e->fileName);
            } else {
                std::snprintf(fileNames.name[1], kNameSlotSize, "%s", e->fileName);
                ChangeExt(fileNames.name[1], DefaultExt());
            }
        }
        if (tooLong ||
            (o.deriveNames && RefuseRepeatedOutput(fileNames.name[1], fileNames.name[0], written)))
            MarkConversionFailed();
        else if (ConvertFile(fileNames.name[0], fileNames.name[1]) != 0)
            MarkConversionFailed();
        else if (o.deriveNames)
            written.Add(fileNames.name[1]);
        o.modalGiven = 0;
        e->used = 1;
    }
}

int Main(int argc, char** argv) {
    SetTool(&kTool);
    BuildLists();
    fileNames.name[0][0] = '\0';
    fileNames.name[1][0] = '\0';
    int16_t count = ParseArgs(argc, argv, &fileNames, 2);
    int code = 0;
    ExportOptions& o = exportOptions;
    if (count < 0) {
        code = 1;
    } else {
        SortLists(paoGrowth);
        if (debugFlags & 2) TestLayoutSums();
        if (debugFlags & 1) WriteListing();
        if (count == 0 && (o.modalFile.empty() || o.outFormat == 0)) {
            Help();
            code = 1;
        } else if (!o.modalFile.empty() && (code = LoadModalFile(o.modalFile.c_str())) != 0) {
            Msg("Error reading  file: %s , line number: %d : Process aborted", o.modalFile.c_str(),
                code);
            FreeModalFile();
            code = 1;
        }
        if (code == 0) {
            if (count == 2) {
                if (!HasWildcard(fileNames.name[0])) {
                    if (RefuseWildcardOutput(fileNames.name[1]))
                        code = 1;
                    else if (ConvertFile(fileNames.name[0], fileNames.name[1]) != 0)
                        MarkConversionFailed();
                } else if (!HasWildcard(fileNames.name[1]) && o.outFormat == kPlotFormat) {
                    // Plots appended to one file would not make one document: only the
                    // page gathers them.
                    if (IsPageName(fileNames.name[1])) {
                        code = RunPageBatch();
                    } else {
                        Msg("Output file error: Process aborted");
                        code = 1;
                    }
                } else if (!HasWildcard(fileNames.name[1])) {
                    o.openMode = 2;
                    code = RunBatch(&fileNames, nullptr);  // every match to the one output
                } else if (fileNames.name[1][0] != '*' || std::strlen(fileNames.name[1]) != 5) {
                    Msg("Output file error: Process aborted");
                    code = 1;
                } else {
                    o.deriveNames = 1;
                    code = RunBatch(&fileNames, DefaultExt());
                }
            } else if (count == 1) {
                o.deriveNames = 1;
                code = RunBatch(&fileNames, DefaultExt());
            } else {
                o.deriveNames = 1;
            }
        }
        if (code == 0) {
            ConvertRemainingModalFiles();
            if (debugFlags) Msg("Program Finished");
        }
        FreeModalFile();
    }
    DestroyLists();
    ConsoleEnd();
    return ExitStatus(code);
}

}  // namespace datexp
