// DSKJOIN end to end: its command line, its refusals, and splitting and merging through
// the disk prompts on real (tmpfs) floppies.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <random>

#include "e2e/floppy.h"
#include "e2e/harness.h"

namespace {

using e2e::Disk;
using e2e::Floppy;
using e2e::ReadFile;

using e2e::TempDir;
using e2e::WriteFile;

std::string Le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char((v >> (8 * i)) & 0xFF);
    return s;
}
uint32_t GetLe32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(s[at + size_t(i)]);
    return v;
}

const char* const kSig[6] = {"DX462 Display File", "DX462 Cap/Arb File", "DX462 WaterFl File",
                             "DX462 Setting File", "DX462 MDsk Cap/Arb", "DX462 MDsk WaterFl"};

std::string FileTypeHeader(int kind) {
    return std::string(kSig[kind]) + "\x1Av1" + char(kind) + '\0';
}

// A single-file capture/arb (kind 1) or waterfall (kind 2) file of exactly size bytes:
// the file type header, then pseudo-random content.
std::string SingleFile(int kind, size_t size, unsigned seed = 1) {
    std::string s = FileTypeHeader(kind);
    std::mt19937 gen(seed);
    while (s.size() < size) s.push_back(char(gen() & 0xFF));
    s.resize(size);
    return s;
}

// A well-formed capture/arb file of lenKpts kilopoints: file type header, the framed
// 24-byte capture header, the samples (a ramp) and the end byte 0xBA.
std::string CaptureFile(int16_t lenKpts) {
    std::string head(24, '\0');
    head[0] = char(lenKpts & 0xFF);
    head[1] = char(lenKpts >> 8);
    head[2] = 1;   // 102.4 kHz base
    head[4] = 19;  // no decimation
    uint8_t sum = 0xB1;
    for (char c : head) sum ^= uint8_t(c);
    std::string s = FileTypeHeader(1) + Le32(24) + head + char(sum);
    for (uint32_t i = 0; i < uint32_t(lenKpts) * 1024; ++i) s += Le32(i * 2654435761u);
    return s + '\xBA';
}

// The multi-disk form on one disk: header of kind, disk header, the stream part.
std::string DiskFile(int kind, uint32_t total, uint32_t pos, uint32_t room,
                     const std::string& part) {
    return FileTypeHeader(kind) + Le32(total) + Le32(pos) + Le32(room) + part;
}

const std::string kHelp =
    "Capture, Arb. Source and Waterfall file types can be spread\n"
    "out over many disks if they were originally saved to floppies by\n"
    "the DX462. If transfered over GPIB, the file format is slightly \n"
    "different since only a single file is assumed.  This conversion \n"
    "utility merges the multidisk format files into a single file or \n"
    "vise versa.\n"
    "Usage: DSKJOIN  A:myfile.46w  onefile.46w\n";

TEST(DskjoinCommandLine, HelpAndRejectedArguments) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string expectEnd;  // the output ends with this
        bool help;
    };
    const Case cases[] = {
        {{}, kHelp, true},
        {{"/?"}, kHelp, true},
        {{"-?"}, kHelp, true},
        {{"ONE.46C"}, kHelp, true},
        {{"a.46c", "b.46c", "c.46c"}, "\n---more than 2 file names c.46c", false},
        {{"a.46c", "/x", "b.46c"}, "\n---Bad switch #x", false},
        {{"-Q", "a.46c", "b.46c"}, "\n---Bad switch #Q", false},
    };
    for (const Case& c : cases) {
        e2e::RunResult r = e2e::Run("dskjoin", c.args, dir.path());
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_EQ(r.code, 1);
        ASSERT_GE(r.out.size(), c.expectEnd.size());
        EXPECT_EQ(r.out.substr(r.out.size() - c.expectEnd.size()), c.expectEnd);
        if (c.help) {
            EXPECT_EQ(r.out.rfind("\n", 0), 0u);  // the banner opens with a newline
            EXPECT_NE(r.out.find("   Revision 2.10\n"), std::string::npos);
        }
        // No conversion was attempted.
        EXPECT_EQ(r.out.find("Converting"), std::string::npos);
    }
}

TEST(DskjoinCommandLine, CommentMarkerIsIgnoredOnTheCommandLine) {
    TempDir dir;
    WriteFile(dir / "IN.46C", SingleFile(1, 5000));
    mkdir((dir / "out").c_str(), 0755);
    e2e::RunResult r = e2e::Run("dskjoin", {"//", "in.46c", "out/x.46c"}, dir.path());
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("\nConverting input to a mult-disk format"), std::string::npos);
    EXPECT_TRUE(e2e::Exists(dir / "out/x.46c"));
}

// On a terminal the run ends with one newline, so the shell prompt starts on its own line.
TEST(DskjoinCommandLine, OnATerminalTheRunEndsWithANewline) {
    if (e2e::TestingWindowsBuild())
        GTEST_SKIP() << "a pseudo-terminal is no Windows console";
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    // The slave stays open here too, so reading the master never fails before the
    // program has started; the output is small enough to wait for the exit first.
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    std::string exe = e2e::ProgramPath("dskjoin");
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        close(master);
        execl(exe.c_str(), exe.c_str(), "a.46c", "b.46c", "c.46c", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(slave);
    std::string out;
    char buf[4096];
    for (;;) {
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;  // EIO once no one holds the terminal
        out.append(buf, size_t(n));
    }
    close(master);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(out, "\r\n---more than 2 file names c.46c\r\n");  // the terminal adds the CRs
}

// The ini file beside the program (found whatever its case, CR LF lines) is read before
// the command line: a bad switch drops the rest of its line, a surplus name is reported
// and ignored there, but on the command line it ends the run.
TEST(DskjoinCommandLine, IniFileBesideTheProgram) {
    TempDir dir;
    std::string exe = dir / "dskjoin";
    WriteFile(exe, ReadFile(e2e::ProgramPath("dskjoin")));
    chmod(exe.c_str(), 0755);
    WriteFile(dir / "DSKJOIN.INI",
              "  /x skipped.46c\r\nin.46c // junk.46c\r\n\tout/x.46c extra.46c more.46c\r\n");
    WriteFile(dir / "IN.46C", SingleFile(1, 100));
    mkdir((dir / "out").c_str(), 0755);
    std::string lower = e2e::ArgPath(dir / "dskjoin.ini");
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::string parsing = "\nParsing " + lower + "\n---Bad switch #x"
                                "\n---more than 2 file names extra.46c";

    e2e::RunResult r = e2e::Run(exe, {}, dir.path());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, parsing + "\nConverting input to a mult-disk format\n**");
    EXPECT_TRUE(e2e::Exists(dir / "out/x.46c"));

    r = e2e::Run(exe, {"third.46c"}, dir.path());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, parsing + "\n---more than 2 file names third.46c");

    // A directory of the ini file's name is no ini file: nothing is said about it.
    std::remove((dir / "DSKJOIN.INI").c_str());
    mkdir((dir / "dskjoin.ini").c_str(), 0755);
    r = e2e::Run(exe, {"in.46c", "out/y.46c"}, dir.path());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "\nConverting input to a mult-disk format\n**");
}

TEST(DskjoinRefusals, InputsItCannotConvert) {
    TempDir dir;
    WriteFile(dir / "DISP.46D", FileTypeHeader(0) + std::string(100, 'x'));
    WriteFile(dir / "SET.46S", FileTypeHeader(3) + std::string(100, 'x'));
    WriteFile(dir / "SHORT.46C", std::string("DX462 Cap"));
    WriteFile(dir / "EMPTY.46C", "");
    struct Case {
        const char* in;
        std::string out;
    };
    const Case cases[] = {
        {"disp.46d",
         "\nConverting input to a mult-disk format\nCan't merge or slit this file type"},
        {"set.46s",
         "\nConverting input to a mult-disk format\nCan't merge or slit this file type"},
        {"short.46c",
         "\nError reading file: Invalid file\nConverting input to a mult-disk format"
         "\nCan't merge or slit this file type"},
        {"empty.46c", "\nError Reading File: empty.46c"},
        {"missing.46c", "\nError Reading File: missing.46c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        e2e::RunResult r = e2e::Run("dskjoin", {c.in, "OUT.46C"}, dir.path());
        EXPECT_EQ(r.code, 2);  // a conversion that did not complete
        EXPECT_EQ(r.out, c.out);
        EXPECT_FALSE(e2e::Exists(dir / "OUT.46C"));
    }
}

TEST(DskjoinRefusals, OutputThatIsTheInputIsRefusedAndTheInputKept) {
    TempDir dir;
    std::string data = SingleFile(1, 30000);
    WriteFile(dir / "RUN1.46C", data);
    for (const char* out : {"run1.46c", "A:RUN1.46C", "./RUN1.46C"}) {
        SCOPED_TRACE(out);
        // On Windows a drive letter names a drive, so A:RUN1.46C is another file there.
        if (e2e::TestingWindowsBuild() && out[0] == 'A') continue;
        e2e::RunResult r = e2e::Run("dskjoin", {"RUN1.46C", out}, dir.path());
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.out.find("Process aborted"), std::string::npos);
        EXPECT_EQ(r.out.find("Converting"), std::string::npos);
        EXPECT_EQ(ReadFile(dir / "RUN1.46C"), data);
    }
}

// A file that fits is still written in the multi-disk form, on one disk; merging it gives
// back the original byte for byte. Names are matched whatever their case.
TEST(DskjoinConvert, SplitThatFitsAndMergeBackRoundTrip) {
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        TempDir dir;
        mkdir((dir / "floppy").c_str(), 0755);
        std::string data = SingleFile(kind, 45000, unsigned(kind));
        WriteFile(dir / "Run1.46c", data);
        e2e::RunResult r = e2e::Run("dskjoin", {"run1.46c", "floppy/run1.46c"}, dir.path());
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, "\nConverting input to a mult-disk format\n******");
        std::string disk = ReadFile(dir / "floppy/run1.46c");
        ASSERT_EQ(disk.size(), 35 + data.size());
        EXPECT_EQ(disk.substr(0, 23), FileTypeHeader(kind + 3));
        EXPECT_EQ(GetLe32(disk, 23), data.size());
        EXPECT_EQ(GetLe32(disk, 27), 0u);
        EXPECT_GE(GetLe32(disk, 31), data.size());
        EXPECT_EQ(disk.substr(35), data);

        r = e2e::Run("dskjoin", {"FLOPPY/RUN1.46C", "merged"}, dir.path());
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, "\nMerging input to a single file format\n******");
        EXPECT_EQ(ReadFile(dir / "merged"), data);
    }
}

// A three-megabyte capture/arb file over three floppies through the prompts, and back.
// The second floppy holds an older file of the same name: it is overwritten and its space
// counts as room.
TEST(DskjoinFloppies, SplitOverThreeFloppiesAndMergeBack) {
    TempDir dir;
    Floppy floppy(dir / "floppy");
    FLOPPY_OR_SKIP(floppy);
    std::string data = CaptureFile(732);  // 2998325 bytes
    const uint32_t total = uint32_t(data.size());
    WriteFile(dir / "RUN1.46C", data);

    std::vector<Disk> disks;
    {
        e2e::Dialogue d("dskjoin", {"RUN1.46C", Floppy::Arg("floppy/run1.46c")}, dir.path());
        ASSERT_TRUE(d.WaitFor("\nThis data will require approximately 2"
                              "\nadditional 1.44M floppys\nContinue? (y/n) "));
        d.Send("y\n");
        ASSERT_TRUE(d.WaitFor("\nPlease insert another disk\n(number 2 )\nContinue? (y/n) "));
        disks.push_back(floppy.Eject());
        floppy.Insert({{"RUN1.46C", std::string(1000000, 'o')}});
        d.Send("Y please\n");
        ASSERT_TRUE(d.WaitFor("\nPlease insert another disk\n(number 3 )\nContinue? (y/n) "));
        disks.push_back(floppy.Eject());
        d.Send("y\n");
        EXPECT_EQ(d.Finish(), 0);
        disks.push_back(floppy.Files());
    }
    ASSERT_EQ(disks.size(), 3u);
    // Every floppy gives all but 1024 bytes to the stream; the last holds the rest.
    const uint32_t room1 = 1474560 - 1024;
    const uint32_t room2 = room1;
    const uint32_t rest = total - room1 - room2;
    const uint32_t pos[3] = {0, room1, room1 + room2};
    const uint32_t len[3] = {room1, room2, rest};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        ASSERT_EQ(disks[size_t(i)].size(), 1u);
        // The name as typed on a new disk; the older file's own name where one was replaced.
        const auto& entry = *disks[size_t(i)].begin();
        EXPECT_EQ(entry.first, i == 1 ? "RUN1.46C" : "run1.46c");
        const std::string& f = entry.second;
        ASSERT_EQ(f.size(), 35 + len[i]);
        EXPECT_EQ(f.substr(0, 23), FileTypeHeader(4));
        EXPECT_EQ(GetLe32(f, 23), total);
        EXPECT_EQ(GetLe32(f, 27), pos[i]);
        if (i < 2) {
            EXPECT_EQ(GetLe32(f, 31), len[i]);
        }
        EXPECT_EQ(f.substr(35), data.substr(pos[i], len[i]));
    }

    // Merge: disk 2 is offered first, and disk 3 where disk 2 is due; both are refused.
    floppy.Insert(disks[1]);
    e2e::Dialogue d("dskjoin", {Floppy::Arg("FLOPPY/RUN1.46C"), "ONE.46C"}, dir.path());
    ASSERT_TRUE(d.WaitFor("Incorrect disk\nPlease insert disk\nnumber 1\nContinue? (y/n) "));
    floppy.Insert(disks[0]);
    d.Send("y\n");
    ASSERT_TRUE(d.WaitFor("\nPlease insert disk\nnumber 2\nContinue? (y/n) "));
    floppy.Insert(disks[2]);
    d.Send("y\n");
    ASSERT_TRUE(d.WaitFor("Incorrect disk\nPlease insert disk\nnumber 2\nContinue? (y/n) "));
    floppy.Insert(disks[1]);
    d.Send("y\n");
    ASSERT_TRUE(d.WaitFor("\nPlease insert disk\nnumber 3\nContinue? (y/n) "));
    floppy.Insert(disks[2]);
    d.Send("y\n");
    EXPECT_EQ(d.Finish(), 0);
    EXPECT_NE(d.output().find("\nMerging input to a single file format"), std::string::npos);
    EXPECT_TRUE(ReadFile(dir / "ONE.46C") == data);
}

// A full floppy and a write-protected one are refused with a reason and the question
// comes again; declining then ends the copy with the first disk complete.
TEST(DskjoinFloppies, FullAndProtectedDisksAreRefusedAndDecliningKeepsWhatWasWritten) {
    TempDir dir;
    Floppy floppy(dir / "floppy");
    FLOPPY_OR_SKIP(floppy);
    std::string data = SingleFile(2, 2000000);
    WriteFile(dir / "WF.46W", data);

    e2e::Dialogue d("dskjoin", {"WF.46W", Floppy::Arg("floppy/WF.46W")}, dir.path());
    ASSERT_TRUE(d.WaitFor("Continue? (y/n) "));
    d.Send("y\n");
    ASSERT_TRUE(d.WaitFor("\nPlease insert another disk\n(number 2 )\nContinue? (y/n) "));
    Disk first = floppy.Eject();
    floppy.Insert({{"OTHER.DAT", std::string(1474560, 'f')}});
    d.Send("y\n");
    ASSERT_TRUE(d.WaitFor("\nThis disk is full!\nPlease insert another disk\n(number 2 )"
                          "\nContinue? (y/n) "));
    floppy.Insert(Disk(), true);
    d.Send("y\n");
    ASSERT_TRUE(d.WaitFor("\nPlease insert another disk\n(number 2 )\nContinue? (y/n) "));
    EXPECT_NE(d.output().find("cannot be created on this disk"), std::string::npos);
    d.Send("n\n");
    EXPECT_EQ(d.Finish(), 2);  // declined: the copy did not complete
    EXPECT_EQ(d.output().find("Error"), std::string::npos);  // declining is no error

    const std::string& f = first.at("WF.46W");
    const uint32_t room = 1474560 - 1024;
    ASSERT_EQ(f.size(), 35 + room);
    EXPECT_EQ(f.substr(0, 23), FileTypeHeader(5));
    EXPECT_EQ(f.substr(35), data.substr(0, room));
}

// Merging onto a disk that fills up says so, with the system's reason, and leaves no
// partial file.
TEST(DskjoinFloppies, MergeOntoAFullDiskIsReported) {
    TempDir dir;
    Floppy floppy(dir / "floppy");
    FLOPPY_OR_SKIP(floppy);
    ASSERT_TRUE(floppy.Insert({{"FILLER", std::string(1474560 - 2 * 4096, 'f')}}));
    std::string stream = SingleFile(1, 45000);
    WriteFile(dir / "RUN1.46C", DiskFile(4, 45000, 0, 45000, stream));
    e2e::RunResult r = e2e::Run("dskjoin", {"RUN1.46C", Floppy::Arg("floppy/ONE.46C")}, dir.path());
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out.substr(0, 38), "\nMerging input to a single file format");
    const std::string shown = Floppy::Arg("floppy/ONE.46C");
    EXPECT_NE(r.out.find("\nError writing output file " + shown +
                         ": No space left on device: Process aborted\n" + shown + " not written"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(ReadFile(dir / "floppy/FILLER").size(), 1474560u - 2 * 4096);
    EXPECT_EQ(floppy.Files().count("ONE.46C"), 0u);
}

// Without a drive or directory in the output path, data larger than the disk are refused
// before anything is written, with the reason.
TEST(DskjoinFloppies, BareOutputNameThatDoesNotFitIsRefusedForItsSpace) {
    TempDir dir;
    Floppy floppy(dir / "floppy");
    FLOPPY_OR_SKIP(floppy);
    WriteFile(dir / "BIG.46C", SingleFile(1, 2000000));
    // (Under Wine the floppy is drive A:, where ".." leads to its own root.)
    const std::string in =
        e2e::TestingWindowsBuild() ? e2e::ArgPath(dir / "BIG.46C") : "../BIG.46C";
    e2e::RunResult r = e2e::Run("dskjoin", {in, "BIG.46C"}, floppy.dir());
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "\nConverting input to a mult-disk format\nInsufficient Disk Space:");
    EXPECT_TRUE(floppy.Files().empty());
}

// A disk that holds less than its header promises is reported, not passed off as merged,
// and leaves no partial file.
TEST(DskjoinConvert, TruncatedDiskIsReported) {
    TempDir dir;
    std::string stream = SingleFile(1, 30000);
    WriteFile(dir / "RUN1.46C", DiskFile(4, 30000, 0, 30000, stream.substr(0, 25000)));
    e2e::RunResult r = e2e::Run("dskjoin", {"RUN1.46C", "ONE.46C"}, dir.path());
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out,
              "\nMerging input to a single file format\n****"
              "\nError reading input file: Process aborted\nONE.46C not written");
    EXPECT_FALSE(e2e::Exists(dir / "ONE.46C"));
}

// A declined first disk while merging ends the conversion without an output.
TEST(DskjoinConvert, MergeWithTheFirstDiskDeclined) {
    TempDir dir;
    mkdir((dir / "a").c_str(), 0755);
    WriteFile(dir / "a/RUN1.46C", DiskFile(4, 300, 100, 200, std::string(200, 'x')));
    e2e::RunResult r = e2e::Run("dskjoin", {"a/RUN1.46C", "OUT.46C"}, dir.path(), "n\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out,
              "Incorrect disk\nPlease insert disk\nnumber 1\nContinue? (y/n) "
              "\nError: invalid file type");
    EXPECT_FALSE(e2e::Exists(dir / "OUT.46C"));
}

}  // namespace
