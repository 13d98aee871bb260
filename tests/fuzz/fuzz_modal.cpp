// The modal parameter file of DATEXP's /F: the entry list built from the file, looked up
// by a few names, every entry's values stored in the File List, and the list freed.
#include <cstdint>
#include <string>

#include "files/buffer.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string in = fuzz::Path("MODAL.TXT");
    fuzz::Save(in, data, size);
    fuzz::FreshState();
    if (LoadModalFile(in.c_str()) == 0) {
        for (const char* name : {"RUN1.46D", "run1.46d", "A", "", "X.46D"}) FindModalEntry(name);
        for (ModalEntry* e = modalList; e; e = e->next) {
            if (e->respDir != kNoModalParams) StoreModalEntry(*e);
            FindModalEntry(e->fileName);
        }
    }
    FreeModalFile();
    return 0;
}
