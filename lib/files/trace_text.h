// The text stage of the waterfall export. The export loop hands it a display's text in
// order, the heading lines of a trace as literal text and each point line as its values,
// and the output gets exactly the bytes the loop would have formatted itself. A display of
// normal size is formatted on the loop's own thread as it goes, written 64 KiB at a time;
// a large one is gathered in jobs that worker threads format while the loop reads on, and
// the finished jobs are written by the loop's thread strictly in order. A few jobs are in
// flight at most, so the memory stays flat whatever the display's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "files/buffer.h"

class FileSocket;
namespace platform {
template <class Job>
class OrderedWork;
}

// When the text stage formats on worker threads, and how it cuts the work. The defaults
// serve the programs; a test sets its own to send small displays through the threads.
struct TraceTextLimits {
    int64_t threadedFrom = 131072;  // points of a display (as estimated) that take threads
    int32_t jobLines = 4096;        // lines (points and headings) per job
    int32_t workers = 0;            // worker threads; 0: up to 3, a core left to the loop
};
extern TraceTextLimits traceTextLimits;

// The x text of a point, made once per display: 15 characters ("%15.7lg") and a byte that
// says the slot is made.
constexpr int kXText = 15;
constexpr int kXSlot = 16;

class TraceText {
public:
    // out: where the text goes. xText: the display's x texts, kXSlot bytes a slot, each made
    // before the first point line that uses it and never changed after. viewed: the point
    // lines carry the viewed value. points: how many point lines the display will have at
    // most, which chooses between the loop's thread and the workers.
    // pointView: with the viewed column, a view whose values depend on their own point
    // alone, which the stage then computes itself (on the workers for a large display)
    // from each point's re and im, ignoring the viewed values handed with them; null when
    // they come with the points.
    TraceText(FileSocket* out, const char* xText, bool viewed, int64_t points,
              const PointView* pointView = nullptr);
    ~TraceText();  // drops what was not written (Flush writes it); the threads are ended
    TraceText(const TraceText&) = delete;
    TraceText& operator=(const TraceText&) = delete;

    // Text as it stands (the heading lines of a trace).
    void Literal(const char* text, size_t n);
    // A point line: the x text of slot x, or with x = kXGiven the x text handed before as
    // Literal; then re, im and (with the viewed column) the viewed value.
    static constexpr int32_t kXGiven = -1;
    void Point(int32_t x, float re, float im, float viewed) {
        if (at_ == end_) return FormatOrHand(x, re, im, viewed);
        Item* it = at_++;  // a job being filled has room for it
        it->x = x;
        it->re = re;
        it->im = im;
        it->viewed = viewed;
    }
    // n point lines of consecutive x slots from x0, each made: their (re, im) pairs as the
    // file holds them (little-endian floats, 8 bytes a point) at pairs, the viewed values
    // at viewed (ignored without the viewed column). The same lines as n calls of Point.
    void Points(int32_t x0, const uint8_t* pairs, const float* viewed, int32_t n);
    // Writes everything handed over so far, in order. After a failed write the rest is
    // dropped: the output has told the failure and takes nothing more.
    void Flush();
    bool Threaded() const { return pool_ != nullptr; }

    // One line's worth as a job holds it: a point line (x slot or kXGiven, values) or,
    // with x = kLiteral, length bytes of the job's literal text.
    static constexpr int32_t kLiteral = -2;
    struct Item {
        int32_t x;
        union {
            float re;
            uint32_t length;
        };
        float im, viewed;
    };
    struct Job;

private:
    void FormatOrHand(int32_t x, float re, float im, float viewed);
    const PointView* View() const { return computeViewed_ ? &pointView_ : nullptr; }
    void Hand();         // the job being filled, to the workers
    void WriteOldest();  // waits for the oldest job handed over, writes it
    void Format(Job& job) const;
    void WriteInline();

    FileSocket* out_;
    const char* xText_;
    bool viewed_;
    bool computeViewed_ = false;
    PointView pointView_;
    bool failed_ = false;
    // Formatted on the loop's thread: the text so far, written at 64 KiB.
    std::unique_ptr<char[]> buf_;
    char* c_ = nullptr;
    // Formatted by the workers. at_ and end_: the room left in the job being filled (none
    // when formatting on the loop's thread, or after a failed write).
    std::unique_ptr<platform::OrderedWork<std::unique_ptr<Job>>> pool_;
    std::unique_ptr<Job> fill_;
    Item* at_ = nullptr;
    Item* end_ = nullptr;
    std::vector<std::unique_ptr<Job>> spare_;  // written jobs, kept for their memory
    size_t maxPending_ = 0;
    int32_t jobItems_ = 0;
};
