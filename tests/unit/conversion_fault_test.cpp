// A failing write, flush, close or rename in every program and every output format: the
// conversion says "Error writing output file NAME: REASON: Process aborted", returns the
// output-failure result, and a file that had the output's name is left as it was, with no
// temporary file beside it.
#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "arbgen.h"
#include "dskjoin.h"
#include "files/capture.h"
#include "files/trace_text.h"
#include "platform/env.h"
#include "platform/fault_env.h"
#include "trcimp.h"
#include "unit/display_fixture.h"
#include "unit/waterfall_fixture.h"

namespace {

using namespace dxtest;
using e2e::ReadFile;
using e2e::WriteFile;
using platform::FaultOp;

std::set<std::string> Names(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') names.insert(e->d_name);
        ::closedir(d);
    }
    return names;
}

std::string CaptureBytes(int16_t kpts) {
    CaptureHeader h;
    h.lenKpts = kpts;
    uint8_t raw[kCaptureHeaderLen];
    h.Encode(raw);
    std::string samples;
    for (int32_t i = 0; i < kpts * 1024; ++i) samples += wftest::Le32(uint32_t(i * 1000));
    return std::string(FileSignature(kCapArbFile), kSignatureLen) + wftest::Le16(kCapArbFile) +
           wftest::Framed(std::string(reinterpret_cast<char*>(raw), kCaptureHeaderLen)) +
           samples + '\xBA';
}

// An earlier file of out's name, of the kind a program may write over there: a display,
// capture/arb or waterfall file by the extension (only its file type header is real), or
// text.
std::string EarlierFile(const std::string& out) {
    std::string ext = out.size() >= 4 ? out.substr(out.size() - 4) : "";
    int16_t kind = ext == ".46D" ? kDisplayFile
                   : ext == ".46C" ? kCapArbFile
                   : ext == ".46W" ? kWaterfallFile
                                   : -1;
    if (kind < 0) return "earlier output";
    return std::string(FileSignature(kind), kSignatureLen) + wftest::Le16(uint16_t(kind)) +
           "earlier output";
}

// The multi-disk form of stream on one disk.
std::string OneDisk(const std::string& stream) {
    const uint32_t n = uint32_t(stream.size());
    return std::string(FileSignature(kMultiDiskCapArb), kSignatureLen) +
           wftest::Le16(kMultiDiskCapArb) + wftest::Le32(n) + wftest::Le32(0) +
           wftest::Le32(n) + stream;
}

struct Fault {
    FaultOp op;
    const char* name;
    const char* reason;
};
const Fault kFaults[] = {{FaultOp::Write, "write", "No space left on device"},
                         {FaultOp::Flush, "flush", "No space left on device"},
                         {FaultOp::Close, "close", "Input/output error"},
                         {FaultOp::Rename, "rename", "Operation not permitted"}};

class ConversionFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreshSettings();
        platform::SetEnv(&faults);
    }
    void TearDown() override {
        platform::SetEnv(nullptr);
        FreshSettings();
    }

    // Runs convert (prepare first, then the fault armed) over an earlier OUT file for each
    // fault in turn and checks what it leaves.
    void EveryFault(const std::string& out, const std::function<void()>& prepare,
                    const std::function<int16_t()>& convert) {
        for (const Fault& f : kFaults) {
            SCOPED_TRACE(f.name);
            WriteFile(out, EarlierFile(out));
            const std::set<std::string> before = Names(dir.path());
            prepare();
            faults.Clear();
            faults.FailNth(f.op, 1, f.reason);
            ::testing::internal::CaptureStdout();
            int16_t rc = convert();
            std::string console = ::testing::internal::GetCapturedStdout();
            EXPECT_EQ(rc, kOutputFailed) << console;
            const std::string said = std::string("\nError writing output file ") + out + ": " +
                                     f.reason + ": Process aborted";
            EXPECT_NE(console.find(said), std::string::npos) << console;
            EXPECT_EQ(console.find(said), console.rfind(said)) << "told once";
            EXPECT_EQ(ReadFile(out), EarlierFile(out));
            EXPECT_EQ(Names(dir.path()), before);
            EXPECT_FALSE(bbInUse);
        }
        faults.Clear();
    }

    int16_t Datexp(const std::string& in, const std::string& out) {
        std::snprintf(fileNames.name[0], kNameSlotSize, "%s", in.c_str());
        std::snprintf(fileNames.name[1], kNameSlotSize, "%s", out.c_str());
        return datexp::ConvertFile(fileNames.name[0], fileNames.name[1]);
    }

    platform::FaultEnv faults{platform::GetEnv()};
    ScratchDir dir;
};

TEST_F(ConversionFaultTest, DatexpEveryFormat) {
    WriteDisplayFile(dir / "IN.46D", DisplaySpec{});
    WriteFile(dir / "IN.46C", CaptureBytes(2));
    WriteFile(dir / "DATA.TXT", "2 1 2 3 4\n");
    wftest::WfFile wf;
    wf.side[0].traces = 3;
    wf.side[0].pointsPerTrace = 512;
    WriteFile(dir / "IN.46W", wftest::BuildWaterfall(wf));
    struct Case {
        const char* what;
        const char* in;
        const char* out;
        std::function<void()> options;
    };
    const Case cases[] = {
        {"display to text", "IN.46D", "OUT.ASC", [] {}},
        {"display to UFF", "IN.46D", "OUT.UFF",
         [] {
             exportOptions.outFormat = 1;
             exportOptions.modalGiven = 1;  // no dialogue for the node parameters
             cat::ModalValid().set(1);
         }},
        {"display to MAT", "IN.46D", "OUT.MAT", [] { exportOptions.outFormat = 2; }},
        {"data replaced", "IN.46D", "OUT.46D",
         [this] {
             exportOptions.replaceData = 1;
             exportOptions.replaceFile = dir / "DATA.TXT";
         }},
        {"capture to text", "IN.46C", "OUT.ASC", [] {}},
        {"waterfall to text", "IN.46W", "OUT.ASC",
         [] {
             exportOptions.wfFirst[0] = 0;
             exportOptions.wfLast[0] = 2;
         }},
        {"waterfall to text, formatted on threads", "IN.46W", "OUT.ASC",
         [] {
             exportOptions.wfFirst[0] = 0;
             exportOptions.wfLast[0] = 2;
             traceTextLimits = TraceTextLimits{0, 50, 3};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto prepare = [&] {
            exportOptions = ExportOptions{};
            traceTextLimits = TraceTextLimits{};
            c.options();
        };
        // Without a fault the conversion succeeds: the failures below are the output's.
        prepare();
        ::testing::internal::CaptureStdout();
        int16_t ok = Datexp(dir / c.in, dir / c.out);
        std::string console = ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(ok, 0) << console;
        EveryFault(dir / c.out, prepare, [&] { return Datexp(dir / c.in, dir / c.out); });
    }
    traceTextLimits = TraceTextLimits{};
}

TEST_F(ConversionFaultTest, DatexpAppendingCutsBackToTheEarlierLength) {
    WriteDisplayFile(dir / "IN.46D", DisplaySpec{});
    for (const Fault& f : kFaults) {
        if (f.op == FaultOp::Rename) continue;  // appending renames nothing
        SCOPED_TRACE(f.name);
        WriteFile(dir / "ALL.ASC", "earlier runs\r\n");
        exportOptions = ExportOptions{};
        exportOptions.openMode = 2;
        faults.Clear();
        faults.FailNth(f.op, 1, f.reason);
        ::testing::internal::CaptureStdout();
        int16_t rc = Datexp(dir / "IN.46D", dir / "ALL.ASC");
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(rc, kOutputFailed);
        EXPECT_EQ(ReadFile(dir / "ALL.ASC"), "earlier runs\r\n");
    }
    faults.Clear();
}

TEST_F(ConversionFaultTest, Trcimp) {
#ifdef DX_SHARED_DATA
    const std::string sdf = std::string(DX_SHARED_DATA) + "/sdf/FRTONMID.DAT";
#else
    const std::string sdf = "/nonexistent";
#endif
    std::string bytes = ReadFile(sdf);
    if (bytes.empty()) GTEST_SKIP() << "no shared SDF files";
    WriteFile(dir / "IN.DAT", bytes);
    const std::string in = dir / "IN.DAT", out = dir / "OUT.46D";
    EveryFault(out, [] {}, [&] { return trcimp::ConvertFile(in.c_str(), out.c_str()); });
}

// A conversion that fails on its input after the output was opened (a display cut short,
// an SDF file whose data end early) leaves an earlier export of that name as it was.
TEST_F(ConversionFaultTest, FailedConversionsLeaveTheEarlierFile) {
    std::string display = WriteDisplayFile(dir / "GOOD.46D", DisplaySpec{});
    WriteFile(dir / "CUT.46D", display.substr(0, display.size() - 100));
    WriteFile(dir / "OUT.ASC", "earlier output");
    ::testing::internal::CaptureStdout();
    int16_t rc = Datexp(dir / "CUT.46D", dir / "OUT.ASC");
    ::testing::internal::GetCapturedStdout();
    EXPECT_NE(rc, 0);
    EXPECT_EQ(ReadFile(dir / "OUT.ASC"), "earlier output");
#ifdef DX_SHARED_DATA
    std::string sdf = ReadFile(std::string(DX_SHARED_DATA) + "/sdf/HP35670A.DAT");
#else
    std::string sdf;
#endif
    if (!sdf.empty()) {
        // Cut inside the points the display keeps (the first 801 of the 1600-line spectrum).
        WriteFile(dir / "CUT.DAT", sdf.substr(0, sdf.size() - 8000));
        WriteFile(dir / "OUT.46D", EarlierFile("OUT.46D"));
        const std::string in = dir / "CUT.DAT", out = dir / "OUT.46D";
        ::testing::internal::CaptureStdout();
        rc = trcimp::ConvertFile(in.c_str(), out.c_str());
        std::string console = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(rc, 1);
        EXPECT_NE(console.find("\nCreating DX462 File: "), std::string::npos) << console;
        EXPECT_EQ(ReadFile(out), EarlierFile(out));
    }
    EXPECT_EQ(Names(dir.path()).size(), sdf.empty() ? 3u : 5u);
}

// Merge and split: a failed merge leaves no file (and says so); a failed split leaves no
// file for the disk being written.
TEST_F(ConversionFaultTest, DskjoinMergeAndSplit) {
    const std::string stream = CaptureBytes(2);
    WriteFile(dir / "DISK1.46C", OneDisk(stream));
    WriteFile(dir / "ONE.46C", stream);
    const std::string disk = dir / "DISK1.46C", one = dir / "ONE.46C";
    const std::string merged = dir / "MERGED.46C", split = dir / "SPLIT.46C";
    EveryFault(merged, [] {}, [&] { return dskjoin::ConvertFile(disk.c_str(), merged.c_str()); });
    EveryFault(split, [] {}, [&] { return dskjoin::ConvertFile(one.c_str(), split.c_str()); });
    // And each direction works without a fault.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(dskjoin::ConvertFile(disk.c_str(), merged.c_str()), 0);
    EXPECT_EQ(dskjoin::ConvertFile(one.c_str(), split.c_str()), 0);
    std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ReadFile(merged) == stream) << console;
    const std::string disk1 = ReadFile(split);
    EXPECT_TRUE(disk1.size() == stream.size() + 35 && disk1.substr(0, 27) == OneDisk(stream).substr(0, 27) &&
                disk1.substr(35) == stream)
        << console;
}

TEST_F(ConversionFaultTest, Listing) {
    const std::string path = dir / "PAOLST.TXT";
    EveryFault(path, [] {}, [&] {
        WriteListing(path.c_str());
        return kOutputFailed;  // the listing has no result; the file and message tell
    });
}

// ARBGEN ends the program at a failure: the exit status is the output failure's, and the
// earlier file stands. The converted file and the self test's txt.dat.
TEST_F(ConversionFaultTest, Arbgen) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    WriteFile(dir / "IN.TXT", "0.5\n-0.5\n0.25\n");
    const std::string in = dir / "IN.TXT", out = dir / "OUT.46C";
    for (const Fault& f : kFaults) {
        SCOPED_TRACE(f.name);
        WriteFile(out, EarlierFile(out));
        WriteFile(dir / "txt.dat", "earlier output");
        const std::set<std::string> before = Names(dir.path());
        const std::string said = std::string("Error writing output file .*OUT.46C: ") + f.reason +
                                 ": Process aborted";
        EXPECT_EXIT(
            {
                ::dup2(2, 1);
                platform::SetEnv(&faults);
                faults.FailNth(f.op, 1, f.reason);
                arbgen::ResetOptions();
                arbgen::ConvertAscii(in.c_str(), out.c_str());
                std::exit(0);
            },
            ::testing::ExitedWithCode(kOutputFailed), said);
        EXPECT_EXIT(
            {
                ::dup2(2, 1);
                if (::chdir(dir.path().c_str()) != 0) std::exit(99);
                platform::SetEnv(&faults);
                faults.FailNth(f.op, 1, f.reason);
                arbgen::ResetOptions();
                arbgen::SelfTest();
                std::exit(0);
            },
            ::testing::ExitedWithCode(kOutputFailed),
            std::string("Error writing output file txt.dat: ") + f.reason);
        EXPECT_EQ(ReadFile(out), EarlierFile(out));
        EXPECT_EQ(ReadFile(dir / "txt.dat"), "earlier output");
        EXPECT_EQ(Names(dir.path()), before);
    }
}

}  // namespace
