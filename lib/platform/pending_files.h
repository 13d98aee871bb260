// The files that must not outlive the program when a signal or a console event ends it,
// shared by the POSIX and Windows Envs: fixed storage, so that the handler, which may run
// in the middle of anything (on Windows on a thread of its own), touches nothing but plain
// memory. Char is the character type of the system's paths.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace platform {

template <class Char>
class PendingFiles {
public:
    static constexpr int kSlots = 8;
    static constexpr size_t kPath = 4096;

    // A file to remove (keepLength < 0) or to cut back to keepLength bytes. A path too long
    // for a slot, or a ninth file, is not kept.
    void Add(const std::basic_string<Char>& path, int64_t keepLength) {
        if (path.size() >= kPath) return;
        for (Slot& s : slots_) {
            int unused = 0;
            // Being filled (2): the handler passes the slot over.
            if (!s.used.compare_exchange_strong(unused, 2)) continue;
            s.keepLength = keepLength;
            std::memcpy(s.path, path.c_str(), (path.size() + 1) * sizeof(Char));
            s.used.store(1);
            return;
        }
    }
    void Drop(const std::basic_string<Char>& path) {
        for (Slot& s : slots_) {
            if (s.used.load() == 1 && path == s.path) {
                s.used.store(0);
                return;
            }
        }
    }
    // For the handler: act(path, keepLength) for every file pending.
    template <class Act>
    void ForEach(Act act) {
        for (Slot& s : slots_)
            if (s.used.load() == 1) act(s.path, s.keepLength);
    }

private:
    struct Slot {
        std::atomic<int> used{0};  // 0 free, 2 being filled, 1 pending
        int64_t keepLength = -1;
        Char path[kPath] = {};
    };
    Slot slots_[kSlots];
};

}  // namespace platform
