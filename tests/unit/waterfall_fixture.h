// Waterfall files built in the tests from the live settings of the lists: the header
// block with both display records and the list blocks, the trace entries and the trace
// data, each stored trace s holding the points (1000 s + i, -i).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/bufexport.h"
#include "files/filetype.h"
#include "io/bytes.h"
#include "io/outp.h"
#include "params/action.h"

namespace wftest {

inline std::string Le16(uint16_t v) { return {char(v & 0xFF), char(v >> 8)}; }
inline std::string Le32(uint32_t v) { return Le16(uint16_t(v)) + Le16(uint16_t(v >> 16)); }

inline std::string Framed(const std::string& body) {
    uint8_t sum = 0xB1;
    for (char c : body) sum ^= uint8_t(c);
    return Le32(uint32_t(body.size())) + body + char(sum);
}

// One display of a fixture file. The settings are the live settings of the lists when
// the file is built; the points of stored trace s (file order) at index i are
// (1000 s + i, -i).
struct WfSide {
    uint32_t traces = 0;
    int16_t xtp = 1;
    uint16_t ringPos = 0;
    int16_t octPoints = 0;
    int32_t pointsPerTrace = 0;  // P, as the settings give it
    std::vector<int32_t> avg;    // avgCount per trace, file order; default 5 each
};

struct WfFile {
    WfSide side[2];
    bool newerLists = false;    // list 1 of the first display from a newer settings version
    bool headersTag = true;
    bool dataTag = true;
    int32_t extraBlocks = 0;    // dataBlocks beyond what the traces need
};

inline int32_t BlocksFor(const WfSide& s) {
    int64_t bytes = int64_t(s.traces) * s.pointsPerTrace * 8;
    return int32_t((bytes + kSampleBlockLen - 1) / kSampleBlockLen);
}

inline std::string BuildWaterfall(const WfFile& f) {
    MemSocket hdr(4096);
    std::string pre;
    for (int d = 0; d < 2; ++d) pre += Le32(uint32_t(BlocksFor(f.side[d]) + f.extraBlocks));
    for (int d = 0; d < 2; ++d) {
        std::string rec(kWfDisplayLen, '\0');
        uint8_t* r = reinterpret_cast<uint8_t*>(&rec[0]);
        PutLE32(r, f.side[d].traces);
        PutLE16(r + 4, uint16_t(f.side[d].xtp));
        PutLE16(r + 14, f.side[d].ringPos);
        PutLE16(r + 26, uint16_t(f.side[d].octPoints));
        pre += rec;
    }
    pre += std::string(2, '\0');
    hdr.write(pre.data(), uint16_t(pre.size()));
    PaoInt& ver = cat::PaoVer();
    int16_t version = ver.value(dLive);
    for (int16_t d = 0; d < 2; ++d) {
        if (!f.side[d].traces) continue;
        if (f.newerLists && d == 0) ver.set(int16_t(version + 1));
        TransferList(measLst, &hdr, 1, d, dLive, 1);
        ver.set(version);
        TransferList(viewLst, &hdr, 1, d, dLive, 0);
    }
    TransferList(srcLst, &hdr, 1, 0, dLive, 1);
    TransferList(inputLst, &hdr, 1, 0, dLive, 0);
    TransferList(trigLst, &hdr, 1, 0, dLive, 0);
    MemSocket block(8192);
    hdr.transfer(&block, 1);
    std::string file = std::string(FileSignature(kWaterfallFile), kSignatureLen) +
                       Le16(kWaterfallFile) +
                       std::string(reinterpret_cast<char*>(block.base), size_t(block.len));
    if (f.headersTag) file += "WaterFall Headers:";
    for (int d = 0; d < 2; ++d) {
        const WfSide& s = f.side[d];
        for (uint32_t done = 0; done < s.traces;) {
            std::string entries;
            for (int k = 0; k < 204 && done < s.traces; ++k, ++done) {
                int32_t avg = done < s.avg.size() ? s.avg[done] : 5;
                entries += std::string(16, '\x11') + Le32(uint32_t(avg));
            }
            file += Framed(entries);
        }
    }
    for (int d = 0; d < 2; ++d) {
        const WfSide& s = f.side[d];
        if (!s.traces) continue;
        if (f.dataTag) file += "WaterFall Data:";
        std::string data;
        for (uint32_t t = 0; t < s.traces; ++t)
            for (int32_t i = 0; i < s.pointsPerTrace; ++i) {
                uint8_t p[8];
                PutLEFloat(p, float(1000 * t + uint32_t(i)));
                PutLEFloat(p + 4, float(-i));
                data.append(reinterpret_cast<char*>(p), 8);
            }
        data.resize(size_t(BlocksFor(s) + f.extraBlocks) * kSampleBlockLen, '\0');
        file += data;
    }
    return file;
}

}  // namespace wftest
