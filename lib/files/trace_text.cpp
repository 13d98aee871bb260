// The text stage of the waterfall export: point lines formatted on the loop's thread, or
// in ordered jobs on worker threads.
#include "files/trace_text.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "files/numfmt.h"
#include "frame/frame.h"
#include "io/bytes.h"
#include "io/outp.h"
#include "platform/ordered_work.h"

TraceTextLimits traceTextLimits;

namespace {

// The text is written a chunk of at least kTextChunk bytes at a time; a point line or a
// trace's heading never needs more than the slack behind it.
constexpr size_t kTextChunk = 65536;
constexpr size_t kTextSlack = 4096;
// A point line at most: the x text and three "\t  %15.7g" (every float's "%15.7g" is 15
// characters wide), then "\r\n".
constexpr size_t kPointLineMax = kXText + 3 * (3 + 15) + 2;
// A job goes to the workers at this much literal text, whatever its points.
constexpr size_t kJobLiteralMax = 65536;

}  // namespace

namespace {

// One point line at c: the x text, then the values, the viewed value computed from the
// point's own where a view is given. Both paths format through this.
inline char* FormatPoint(const char* xText, int32_t x, float re, float im, float viewed,
                         bool withViewed, const PointView* view, char* c) {
    if (x >= 0) {
        std::memcpy(c, xText + size_t(x) * kXSlot, kXText);
        c += kXText;
    }
    if (withViewed && view) viewed = PointViewed(*view, re, im);
    return c + (withViewed ? FormatPointValuesViewed(re, im, viewed, c)
                           : FormatPointValues(re, im, c));
}

}  // namespace

struct TraceText::Job {
    std::unique_ptr<Item[]> items;
    int32_t count = 0;       // items filled
    std::string literal;     // the literal texts, back to back
    std::vector<char> text;  // the formatted text, length bytes of it
    size_t length = 0;
};

TraceText::TraceText(FileSocket* out, const char* xText, bool viewed, int64_t points,
                     const PointView* pointView)
    : out_(out), xText_(xText), viewed_(viewed) {
    if (viewed && pointView) {
        computeViewed_ = true;
        pointView_ = *pointView;
    }
    const TraceTextLimits& limits = traceTextLimits;
    const int workers = limits.workers > 0 ? limits.workers : platform::WorkerThreads(3);
    if (points >= limits.threadedFrom && workers > 0) {
        jobItems_ = std::max<int32_t>(1, limits.jobLines);
        maxPending_ = size_t(workers) + 1;  // every worker busy, one done and written
        pool_ = std::make_unique<platform::OrderedWork<std::unique_ptr<Job>>>(
            workers, [this](std::unique_ptr<Job>& job) { Format(*job); });
        fill_ = std::make_unique<Job>();
        fill_->items.reset(new Item[size_t(jobItems_)]);
        at_ = fill_->items.get();
        end_ = at_ + jobItems_;
    } else {
        buf_.reset(new char[kTextChunk + kTextSlack]);
        c_ = buf_.get();
    }
}

TraceText::~TraceText() {
    if (pool_) pool_->Stop();  // the workers end before the jobs and x texts they read
}

void TraceText::Literal(const char* text, size_t n) {
    if (failed_) return;
    if (pool_) {
        if (at_ == end_) Hand();
        if (failed_) return;
        Item* it = at_++;
        it->x = kLiteral;
        it->length = uint32_t(n);
        fill_->literal.append(text, n);
        if (fill_->literal.size() >= kJobLiteralMax) Hand();
        return;
    }
    if (size_t(c_ - buf_.get()) + n > kTextChunk + kTextSlack) WriteInline();
    if (n > kTextChunk + kTextSlack) {
        out_->writeLarge(text, n);
        return;
    }
    std::memcpy(c_, text, n);
    c_ += n;
    if (size_t(c_ - buf_.get()) >= kTextChunk) WriteInline();
}

// A point line where the job being filled has no room: formatted here, or in a new job.
void TraceText::FormatOrHand(int32_t x, float re, float im, float viewed) {
    if (failed_) return;
    if (pool_) {
        Hand();
        if (at_ != end_) Point(x, re, im, viewed);
        return;
    }
    c_ = FormatPoint(xText_, x, re, im, viewed, viewed_, View(), c_);
    if (size_t(c_ - buf_.get()) >= kTextChunk) WriteInline();
}

void TraceText::Points(int32_t x0, const uint8_t* pairs, const float* viewed, int32_t n) {
    while (n > 0 && !failed_) {
        if (!pool_) {  // on this thread: formatted as they come
            for (int32_t k = 0; k < n; ++k) {
                c_ = FormatPoint(xText_, x0 + k, GetLEFloat(pairs + 8 * k),
                                 GetLEFloat(pairs + 8 * k + 4),
                                 viewed_ && !computeViewed_ ? viewed[k] : 0.0f, viewed_, View(),
                                 c_);
                if (size_t(c_ - buf_.get()) >= kTextChunk) WriteInline();
            }
            return;
        }
        if (at_ == end_) {
            Hand();
            continue;
        }
        const int32_t k = std::min<int32_t>(n, int32_t(end_ - at_));
        for (int32_t j = 0; j < k; ++j) {
            Item* it = at_ + j;
            it->x = x0 + j;
            it->re = GetLEFloat(pairs + 8 * j);
            it->im = GetLEFloat(pairs + 8 * j + 4);
            it->viewed = viewed_ && !computeViewed_ ? viewed[j] : 0.0f;
        }
        at_ += k;
        x0 += k;
        pairs += 8 * size_t(k);
        if (viewed_ && !computeViewed_) viewed += k;
        n -= k;
    }
}

void TraceText::Flush() {
    if (!pool_) {
        WriteInline();
        return;
    }
    if (!failed_ && at_ != fill_->items.get()) Hand();
    while (!failed_ && pool_->Pending() > 0) WriteOldest();
}

void TraceText::WriteInline() {
    if (c_ != buf_.get()) out_->writeLarge(buf_.get(), size_t(c_ - buf_.get()));
    c_ = buf_.get();
}

void TraceText::Hand() {
    fill_->count = int32_t(at_ - fill_->items.get());
    at_ = end_ = nullptr;
    while (!failed_ && pool_->Pending() >= maxPending_) WriteOldest();
    if (failed_) return;
    pool_->Put(std::move(fill_));
    if (!spare_.empty()) {
        fill_ = std::move(spare_.back());
        spare_.pop_back();
    } else {
        fill_ = std::make_unique<Job>();
        fill_->items.reset(new Item[size_t(jobItems_)]);
    }
    while (!failed_ && pool_->Ready()) WriteOldest();
    if (failed_) return;
    at_ = fill_->items.get();
    end_ = at_ + jobItems_;
}

void TraceText::WriteOldest() {
    std::unique_ptr<Job> job;
    if (!pool_->Take(&job)) return;
    out_->writeLarge(job->text.data(), job->length);
    if (!out_->isGood()) {
        // The output has told the failure: the jobs in flight are dropped, the threads end.
        failed_ = true;
        at_ = end_ = nullptr;
        pool_->Stop();
        return;
    }
    job->count = 0;
    job->literal.clear();
    job->length = 0;
    spare_.push_back(std::move(job));
}

// On a worker thread: the job's text, from its items alone and the x texts made before it
// was handed over.
void TraceText::Format(Job& job) const {
    const Item* const items = job.items.get();
    const size_t room = size_t(job.count) * kPointLineMax + job.literal.size() + kNumTextMax;
    if (job.text.size() < room) job.text.resize(room);
    char* const text = job.text.data();
    char* c = text;
    const char* literal = job.literal.data();
    for (int32_t k = 0; k < job.count; ++k) {
        const Item& it = items[k];
        if (it.x != kLiteral) {
            c = FormatPoint(xText_, it.x, it.re, it.im, it.viewed, viewed_, View(), c);
        } else {
            std::memcpy(c, literal, it.length);
            literal += it.length;
            c += it.length;
        }
    }
    ASSERT(size_t(c - text) + kNumTextMax <= room);
    job.length = size_t(c - text);
}
