// datexp on capture/arb and waterfall files: the single-file form, and the multi-disk
// form read through the disk prompts from tmpfs floppies, which must give the same output
// bytes; a refused disk; the waterfall range dialogue between the disk prompts and at the
// end of the input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/floppy.h"
#include "e2e/harness.h"
#include "files/capture.h"
#include "files/filetype.h"
#include "params/action.h"
#include "unit/waterfall_fixture.h"

namespace {

using e2e::Disk;
using e2e::Floppy;
using wftest::Framed;
using wftest::Le16;
using wftest::Le32;

std::string KindHeader(int16_t kind) {
    return std::string(FileSignature(kind), kSignatureLen) + Le16(uint16_t(kind));
}

// A capture/arb file of kpts kilopoints, the samples a ramp over the whole range.
std::string CaptureFile(int16_t kpts) {
    CaptureHeader h;
    h.lenKpts = kpts;
    h.baseIdx = 1;
    h.rateCode = 17;
    h.rangeCh1 = 4;
    h.rangeCh2 = -20;
    h.hour = 23, h.min = 59, h.sec = 58;
    h.day = 29, h.month = 2, h.year = 128;  // 2028
    uint8_t b[kCaptureHeaderLen];
    h.Encode(b);
    std::string file = KindHeader(kCapArbFile) +
                       Framed(std::string(reinterpret_cast<char*>(b), kCaptureHeaderLen));
    int32_t n = 1024 * kpts;
    file.reserve(file.size() + size_t(n) * 4 + 1);
    for (int32_t i = 0; i < n; ++i) file += Le32(uint32_t(int64_t(i) * 2047 - 1073741823));
    return file + '\xBA';
}

// The multi-disk form of a single-file stream: every disk the kind header, the disk
// header (total, pos, room) and room bytes of the stream, the last disk the rest.
std::vector<Disk> SpanDisks(const std::string& stream, int16_t kind, uint32_t room,
                            const std::string& name) {
    std::vector<Disk> disks;
    for (uint32_t pos = 0; pos < stream.size(); pos += room) {
        std::string file = KindHeader(kind) + Le32(uint32_t(stream.size())) + Le32(pos) +
                           Le32(room) + stream.substr(pos, room);
        disks.push_back({{name, file}});
    }
    return disks;
}

const char kDiskPrompt[] = "\nPlease insert disk\nnumber %d\nContinue? (y/n) ";

std::string Prompt(int n) {
    char buf[80];
    std::snprintf(buf, sizeof buf, kDiskPrompt, n);
    return buf;
}

TEST(DatexpCapture, SingleFileExport) {
    e2e::TempDir dir;
    e2e::WriteFile(dir / "CAP.46C", CaptureFile(3));
    e2e::RunResult r = e2e::Run("datexp", {"CAP.46C", "/D"}, dir.path());
    EXPECT_EQ(r.code, 0);
    // The header lines still reach the console; the file holds the samples only.
    EXPECT_NE(r.out.find("Date:     2 / 29 / 128\r\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Sampling Freq: 65.54 kHz\r\n"), std::string::npos) << r.out;
    std::string out = e2e::ReadFile(dir / "CAP.ASC");
    EXPECT_EQ(out.size(), 2048u * 17);
    EXPECT_EQ(out.substr(0, 17), "     -1.2500000\r\n");
}

TEST(DatexpCapture, MultiDiskInputThroughThePromptsGivesTheSameOutput) {
    e2e::TempDir dir;
    Floppy floppy(dir / "floppy");
    FLOPPY_OR_SKIP(floppy);
    std::string single = CaptureFile(1024);  // 4 MiB of samples: three floppies
    e2e::WriteFile(dir / "CAP.46C", single);
    e2e::RunResult one = e2e::Run("datexp", {"CAP.46C", "ONE.ASC"}, dir.path());
    ASSERT_EQ(one.code, 0);
    std::string stream = single.substr(0, single.size() - 1);  // without the end byte
    std::vector<Disk> disks = SpanDisks(stream, kMultiDiskCapArb, 1400000, "CAP.46C");
    ASSERT_EQ(disks.size(), 3u);

    ASSERT_TRUE(floppy.Insert(disks[0]));
    e2e::Dialogue d("datexp", {Floppy::Arg("FLOPPY/CAP.46C"), "MULTI.ASC"}, dir.path());
    ASSERT_TRUE(d.WaitFor(Prompt(2))) << d.output();
    // The second disk of another set is refused and asked for again.
    ASSERT_TRUE(floppy.Insert(disks[2]));
    d.Send("y\n");
    ASSERT_TRUE(d.WaitFor("Incorrect disk" + Prompt(2))) << d.output();
    ASSERT_TRUE(floppy.Insert(disks[1]));
    d.Send("y\n");
    ASSERT_TRUE(d.WaitFor(Prompt(3))) << d.output();
    ASSERT_TRUE(floppy.Insert(disks[2]));
    d.Send("y\n");
    EXPECT_EQ(d.Finish(), 0);
    std::string a = e2e::ReadFile(dir / "ONE.ASC"), b = e2e::ReadFile(dir / "MULTI.ASC");
    EXPECT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b) << "the multi-disk output differs";
    EXPECT_EQ(d.output().find("Problem reading data"), std::string::npos);
}

// Data that end before the header's length: every format says so and the run ends with
// 2, as the text export does; MAT and UFF keep the shape the header gives, with NaN.
TEST(DatexpBuffers, DataThatEndEarlyFailTheRunInEveryFormat) {
    e2e::TempDir dir;
    const std::string cap = CaptureFile(4);
    e2e::WriteFile(dir / "CUT.46C", cap.substr(0, cap.size() - 3000));
    if (ListsBuilt()) DestroyLists();
    BuildLists();
    SortLists(paoGrowth);
    wftest::WfFile f;
    f.side[0].traces = 3;
    f.side[0].pointsPerTrace = 512;
    const std::string wf = wftest::BuildWaterfall(f);
    e2e::WriteFile(dir / "CUT.46W", wf.substr(0, wf.size() - 3000));
    for (const char* in : {"CUT.46C", "CUT.46W"})
        for (const char* format : {"/D", "/M", "/U"}) {
            SCOPED_TRACE(std::string(in) + " " + format);
            e2e::RunResult r = e2e::Run("datexp", {in, "OUT.TXT", format, "/Wa0-2", "/Wb0-0"},
                                        dir.path());
            EXPECT_EQ(r.code, 2) << r.out;
            EXPECT_NE(r.out.find("Problem reading data: process aborted"), std::string::npos)
                << r.out;
        }
}

TEST(DatexpCapture, RefusedDiskKeepsTheBlocksOfTheFirst) {
    e2e::TempDir dir;
    Floppy floppy(dir / "floppy");
    FLOPPY_OR_SKIP(floppy);
    std::string single = CaptureFile(1024);
    e2e::WriteFile(dir / "CAP.46C", single);
    ASSERT_EQ(e2e::Run("datexp", {"CAP.46C", "ONE.ASC"}, dir.path()).code, 0);
    std::vector<Disk> disks =
        SpanDisks(single.substr(0, single.size() - 1), kMultiDiskCapArb, 1400000, "CAP.46C");
    ASSERT_TRUE(floppy.Insert(disks[0]));
    e2e::Dialogue d("datexp", {Floppy::Arg("FLOPPY/CAP.46C"), "PART.ASC"}, dir.path());
    ASSERT_TRUE(d.WaitFor(Prompt(2))) << d.output();
    d.Send("n\n");
    EXPECT_EQ(d.Finish(), 2);  // the blocks stay, but the export is not complete
    EXPECT_NE(d.output().find("\nProblem reading data: process aborted"), std::string::npos);
    // Disk 1 holds the 52 bytes before the samples and 170 whole blocks of them.
    std::string one = e2e::ReadFile(dir / "ONE.ASC"), part = e2e::ReadFile(dir / "PART.ASC");
    size_t header = one.size() - 1024u * 1024 * 17;
    ASSERT_EQ(part.size(), header + 170u * 2048 * 17);
    EXPECT_TRUE(one.compare(0, part.size(), part) == 0);
}

// A waterfall of display A with 600 FFT traces of 400 lines (512 points each), 2.4 MB.
std::string BigWaterfall() {
    if (ListsBuilt()) DestroyLists();
    BuildLists();
    SortLists(paoGrowth);
    wftest::WfFile f;
    f.side[0].traces = 600;
    f.side[0].xtp = 1;
    f.side[0].pointsPerTrace = 512;
    return wftest::BuildWaterfall(f);
}

TEST(DatexpWaterfall, RangeDialogueBetweenTheDiskPrompts) {
    e2e::TempDir dir;
    Floppy floppy(dir / "floppy");
    FLOPPY_OR_SKIP(floppy);
    std::string single = BigWaterfall();
    e2e::WriteFile(dir / "WF.46W", single);
    e2e::RunResult one = e2e::Run("datexp", {"WF.46W", "ONE.ASC", "/Wa0-2"}, dir.path());
    ASSERT_EQ(one.code, 0) << one.out;
    std::vector<Disk> disks = SpanDisks(single, kMultiDiskWaterfall, 1400000, "WF.46W");
    ASSERT_EQ(disks.size(), 2u);

    ASSERT_TRUE(floppy.Insert(disks[0]));
    e2e::Dialogue d("datexp", {Floppy::Arg("FLOPPY/WF.46W"), "MULTI.ASC"}, dir.path());
    ASSERT_TRUE(d.WaitFor("\nChannel A contains 600 traces\nEnter desired range to extract\n"
                          "(Enter starting trace number <= -1 to skip this channel)\n"
                          "Starting trace number: "))
        << d.output();
    d.Send("0\n");
    ASSERT_TRUE(d.WaitFor("\nEnding trace number: ")) << d.output();
    d.Send("2\n");
    ASSERT_TRUE(d.WaitFor(Prompt(2))) << d.output();
    ASSERT_TRUE(floppy.Insert(disks[1]));
    d.Send("y\n");
    EXPECT_EQ(d.Finish(), 0);
    std::string a = e2e::ReadFile(dir / "ONE.ASC"), b = e2e::ReadFile(dir / "MULTI.ASC");
    EXPECT_NE(a.find("-----Waterfall:A Trace #0 Data -----"), std::string::npos);
    EXPECT_TRUE(a == b) << "the multi-disk output differs";
}

TEST(DatexpWaterfall, EndOfInputSkipsEveryDisplay) {
    e2e::TempDir dir;
    if (ListsBuilt()) DestroyLists();
    BuildLists();
    SortLists(paoGrowth);
    wftest::WfFile f;
    for (int d = 0; d < 2; ++d) {
        f.side[d].traces = 3;
        f.side[d].pointsPerTrace = 512;
    }
    e2e::WriteFile(dir / "WF.46W", wftest::BuildWaterfall(f));
    for (const char* input : {"", "many\n", "1\n\n"}) {
        e2e::RunResult r = e2e::Run("datexp", {"WF.46W"}, dir.path(), input, 20);
        EXPECT_EQ(r.code, 2) << input;  // a question left unanswered
        EXPECT_NE(r.out.find("Channel A contains 3 traces"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Channel B contains 3 traces"), std::string::npos) << r.out;
        EXPECT_EQ(e2e::ReadFile(dir / "WF.ASC"), "") << input;
    }
}

TEST(DatexpWaterfall, EndOfInputSaysWhyTheDisplayIsSkipped) {
    // Only the end of the input is reported; a typed answer that is not a number is not.
    e2e::TempDir dir;
    if (ListsBuilt()) DestroyLists();
    BuildLists();
    SortLists(paoGrowth);
    wftest::WfFile f;
    for (int d = 0; d < 2; ++d) {
        f.side[d].traces = 3;
        f.side[d].pointsPerTrace = 512;
    }
    e2e::WriteFile(dir / "WF.46W", wftest::BuildWaterfall(f));
    const std::string why = "\nNo answer on standard input: display skipped";
    e2e::RunResult r = e2e::Run("datexp", {"WF.46W"}, dir.path(), "", 20);
    EXPECT_NE(r.out.find("\nStarting trace number: " + why + "\n\nChannel B contains 3 traces"),
              std::string::npos)
        << r.out;
    EXPECT_GT(r.out.rfind(why), r.out.find(why)) << "display B says it too: " << r.out;
    r = e2e::Run("datexp", {"WF.46W"}, dir.path(), "1\n", 20);
    EXPECT_NE(r.out.find("\nEnding trace number: " + why), std::string::npos) << r.out;
    r = e2e::Run("datexp", {"WF.46W"}, dir.path(), "many\nmore\n", 20);
    EXPECT_EQ(r.out.find("No answer"), std::string::npos) << r.out;
}

}  // namespace

// A capture that ends inside its samples: every format keeps what could be read (text
// lines, NaN in MAT and UFF, the plot of the samples read) and the run ends with status 2.
TEST(DatexpCapture, CutCaptureKeepsItsSamplesAndFailsInEveryFormat) {
    e2e::TempDir dir;
    std::string whole = CaptureFile(8);
    e2e::WriteFile(dir / "CUT.46C", whole.substr(0, whole.size() - 5000));
    const struct {
        const char* format;
        const char* out;
    } cases[] = {{"/D", "CUT.ASC"}, {"/M", "CUT.MAT"}, {"/U", "CUT.UFF"}, {"/G", "CUT.SVG"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        e2e::RunResult r = e2e::Run("datexp", {"CUT.46C", c.format}, dir.path());
        EXPECT_EQ(r.code, 2) << r.out;
        EXPECT_NE(r.out.find("\nProblem reading data: process aborted"), std::string::npos) << r.out;
        EXPECT_GT(e2e::ReadFile(dir / c.out).size(), 1000u);
    }
}
