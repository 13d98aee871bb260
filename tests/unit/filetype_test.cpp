// The file type header and the section tags, written and read through a memory block.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "files/filetype.h"
#include "frame/console.h"
#include "unit/console_capture.h"
#include "io/outp.h"

namespace {

// A memory block holding these bytes, ready to be read.
struct Block {
    // The extra byte keeps the size above zero for an empty string. The cast to uint16_t limits a
    // block to 65535 bytes.
    explicit Block(const std::string& bytes) : mem(int32_t(bytes.size()) + 1) {
        mem.write(bytes.data(), uint16_t(bytes.size()));
        mem.rewindRead();
    }
    MemSocket mem;
};

// Appends the code as two bytes, low byte first: 6 gives 06 00 and -1 gives FF FF.
std::string Header(const std::string& text, int16_t code) {
    return text + char(code & 0xFF) + char((code >> 8) & 0xFF);
}

// The 21 bytes of text and the 2 of the code make 23, so the single byte written next lands at
// offset 23 and brings the length to 24.
TEST(FileTypeHeader, WrittenHeaderReadsBackAndContentFollowsAtOffset23) {
    for (int16_t kind = 0; kind <= 5; ++kind) {
        MemSocket m(64);
        // The kind is passed by reference, as the read below shows, so the loop counter is kept
        // out of the call.
        int16_t k = kind;
        EXPECT_EQ(TransferFileKind(&m, k, 1), 0);
        m.writeStr("Z");
        ASSERT_EQ(m.len, 24);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(m.base), 21), FileSignature(kind));
        EXPECT_EQ(m.base[21], kind);
        EXPECT_EQ(m.base[22], 0);
        EXPECT_EQ(m.base[23], 'Z');
        m.rewindRead();
        // No kind from 0 to 5 equals -7, so a read that stored nothing would show.
        int16_t read = -7;
        EXPECT_EQ(TransferFileKind(&m, read, 0), 0);
        EXPECT_EQ(read, kind);
    }
    // The hex escape ends at the 'v', which is no hex digit.
    EXPECT_EQ(std::string(FileSignature(2)), std::string("DX462 WaterFl File\x1Av1"));
}

TEST(FileTypeHeader, DamagedHeadersAreRefused) {
    const std::string display = "DX462 Display File\x1Av1";
    struct Case {
        const char* what;
        std::string bytes;
        int16_t stored;  // the kind stored when invalid headers are taken all the same
    };
    // A code cut short counts as -1 even when its first byte is there: display plus one zero byte
    // stores -1, not 0.
    const Case cases[] = {
        {"text of another kind", Header(display, 1), 1},
        {"code 6", Header("DX462 Display File\x1Av1", 6), 6},
        {"code -1", Header(display, -1), -1},
        {"version v2", Header("DX462 Display File\x1Av2", 0), 0},
        {"no 0x1A", Header("DX462 Display File v1", 0), 0},
        {"truncated code", display + char(0), -1},
        {"truncated text", "DX462 Disp", -1},
        {"empty", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            Block b(c.bytes);
            // No case stores 9, so finding it afterwards proves the refused read left the variable
            // alone.
            int16_t kind = 9;
            std::string out = Output([&] { EXPECT_EQ(TransferFileKind(&b.mem, kind, 0), 1); });
            EXPECT_EQ(out, "\nError reading file: Invalid file");
            EXPECT_EQ(kind, 9);
        }
        {
            // A fresh block, since the first read has already consumed bytes of the other.
            Block b(c.bytes);
            int16_t kind = 9;
            std::string out =
                Output([&] { EXPECT_EQ(TransferFileKind(&b.mem, kind, 0, true), 0); });
            EXPECT_EQ(out, "\nError reading file: Invalid file");
            EXPECT_EQ(kind, c.stored);
        }
    }
}

TEST(FileTypeTag, WrittenWithoutTerminatorAndComparedExactly) {
    MemSocket m(64);
    EXPECT_EQ(TransferTag(&m, "Vector Header:", 1), 0);
    EXPECT_EQ(m.len, 14);
    struct Case {
        std::string bytes;
        int16_t result;
    };
    const Case cases[] = {
        {"Vector Header:rest", 0},
        {"Vector header:", 1},
        {"Vector Head", 1},  // the file ends inside the tag
    };
    for (const Case& c : cases) {
        Block b(c.bytes);
        std::string out = Output([&] {
            EXPECT_EQ(TransferTag(&b.mem, "Vector Header:", 0), c.result) << c.bytes;
        });
        EXPECT_EQ(out, "");  // the caller chooses the message
    }
    // The block does begin with these 61 characters, so the result 1 comes from the tag's length
    // and not from a mismatch.
    Block b(std::string(70, 'a'));
    EXPECT_EQ(TransferTag(&b.mem, std::string(61, 'a').c_str(), 0), 1);
}

}  // namespace
