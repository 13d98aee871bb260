// The multi-disk form through the spanning reader: the input is a list of disks (byte
// strings between separators, behind a first byte that chooses the program). The first
// disk is the input file; each time a dialogue asks for another disk, the next one takes
// its place and the answer is yes; when none is left the input ends. Bit 0 of the first
// byte chooses DSKJOIN's merge (or split) instead of DATEXP's ASCII export.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "datexp.h"
#include "dskjoin.h"
#include "fuzz_support.h"

namespace {

std::vector<std::string> disks;
size_t nextDisk = 0;
std::string inPath;

bool InsertNextDisk(std::string* line) {
    if (nextDisk >= disks.size()) return false;
    // By renaming, as a disk change replaces the file whole.
    const std::string tmp = fuzz::Path("NEXT.TMP");
    fuzz::Save(tmp, disks[nextDisk++]);
    if (std::rename(tmp.c_str(), inPath.c_str()) != 0) std::abort();
    *line = "y";
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    inPath = fuzz::Path("IN.46C");
    SetConsoleReader(InsertNextDisk);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    disks = fuzz::Split(data + 1, size - 1, fuzz::kSep);
    if (disks.size() > 8) return 0;
    fuzz::Save(inPath, disks[0]);
    nextDisk = 1;
    const std::string out = fuzz::Path("OUT.ASC");
    fuzz::FreshState();
    if (data[0] & 1)
        dskjoin::ConvertFile(inPath.c_str(), out.c_str());
    else
        datexp::ConvertFile(inPath.c_str(), out.c_str());
    fuzz::Remove(out);
    return 0;
}
