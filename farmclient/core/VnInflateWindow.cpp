#include "core/VnInflateWindow.h"

#include <sys/mman.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <new>

namespace {

// Huge pages where the system has them: a reply of hundreds of megabytes
// faults in a few hundred pieces instead of tens of thousands. Given back
// in whole ones, so none is split.
constexpr size_t kHugePage = 2u << 20;
constexpr size_t kPage = 4096;

struct TestSteps {
    size_t in = 0;
    size_t out = 0;
    bool on() const { return in > 0 || out > 0; }
};

std::atomic<int> gStreamFrom{VnInflateWindow::kFromBytes};

TestSteps& testSteps() {
    thread_local TestSteps t;
    return t;
}

z_stream* zs(void* p) {
    return static_cast<z_stream*>(p);
}

int be32(const char* p) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<int>(
        (static_cast<unsigned int>(u[0]) << 24) | (static_cast<unsigned int>(u[1]) << 16) |
        (static_cast<unsigned int>(u[2]) << 8) | static_cast<unsigned int>(u[3]));
}

}  // namespace

VnInflateWindow::~VnInflateWindow() {
    close();
}

void VnInflateWindow::streamFrom(int bytes) {
    gStreamFrom.store(bytes > 0 ? bytes : static_cast<int>(kFromBytes));
}

int VnInflateWindow::streamsFrom() {
    return gStreamFrom.load(std::memory_order_relaxed);
}

void VnInflateWindow::testSteps(int inStep, int outStep) {
    TestSteps& t = ::testSteps();
    t.in = inStep > 0 ? static_cast<size_t>(inStep) : 0;
    t.out = outStep > 0 ? static_cast<size_t>(outStep) : 0;
}

bool VnInflateWindow::open(const char* in, int inlen, int len) {
    close();
    if (!in || inlen <= 0 || len <= 0) {
        return false;
    }
    // Address space for the whole reply; only what is inflated and not yet
    // given back takes memory.
    const size_t size = (static_cast<size_t>(len) + kHugePage - 1) / kHugePage * kHugePage;
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        return false;
    }
    z_stream* s = new (std::nothrow) z_stream();
    if (!s || ::inflateInit(s) != Z_OK) {
        delete s;
        ::munmap(p, size);
        return false;
    }
    // Only a hint: without transparent huge pages the mapping works the
    // same with small ones.
    ::madvise(p, size, MADV_HUGEPAGE);
    base_ = static_cast<char*>(p);
    mapped_ = size;
    len_ = len;
    in_ = in;
    inLen_ = static_cast<size_t>(inlen);
    ready_ = base_;
    dropped_ = 0;
    ended_ = false;
    broken_ = false;
    zs_ = s;
    s->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
    s->avail_in = 0;
    if (::testSteps().on()) {
        std::memset(base_, kPoison, static_cast<size_t>(len));
    }
    return true;
}

void VnInflateWindow::close() {
    if (zs_) {
        ::inflateEnd(zs(zs_));
        delete zs(zs_);
        zs_ = nullptr;
    }
    if (base_) {
        ::munmap(base_, mapped_);
    }
    base_ = nullptr;
    mapped_ = 0;
    len_ = 0;
    ready_ = nullptr;
    in_ = nullptr;
    inLen_ = 0;
}

bool VnInflateWindow::step(size_t want) {
    z_stream* s = zs(zs_);
    const size_t done = static_cast<size_t>(ready_ - base_);
    const size_t room = static_cast<size_t>(len_) - done;
    const size_t consumed = static_cast<size_t>(reinterpret_cast<const char*>(s->next_in) - in_);
    const size_t left = inLen_ - consumed;
    const TestSteps& t = ::testSteps();
    size_t out = std::min(want, room);
    if (t.out > 0) {
        out = std::min(out, t.out);
    }
    s->avail_in = static_cast<uInt>(t.in > 0 ? std::min(left, t.in) : left);
    s->next_out = reinterpret_cast<Bytef*>(const_cast<char*>(ready_));
    s->avail_out = static_cast<uInt>(out);
    const int rc = ::inflate(s, Z_NO_FLUSH);
    ready_ = reinterpret_cast<const char*>(s->next_out);
    if (rc == Z_STREAM_END) {
        ended_ = true;
        return true;
    }
    // Z_OK made progress; anything else is a corrupt stream, one that
    // needs a preset dictionary, or one whose bytes ran out before its end
    // (Z_BUF_ERROR: no progress was possible).
    if (rc != Z_OK) {
        broken_ = true;
        return false;
    }
    return true;
}

void VnInflateWindow::more(const char* end) {
    if (!base_) {
        throw Broken();
    }
    const char* const last = base_ + len_;
    const char* const target = end < last ? end : last;
    const bool exact = ::testSteps().on();
    while (ready_ < target) {
        if (broken_ || ended_) {
            // A stream that ended before the announced length is short.
            broken_ = true;
            throw Broken();
        }
        const size_t gap = static_cast<size_t>(target - ready_);
        if (!step(exact ? gap : std::max(gap, static_cast<size_t>(kStepBytes)))) {
            throw Broken();
        }
    }
    if (end > last) {
        broken_ = true;  // more than the reply holds
        throw Broken();
    }
}

void VnInflateWindow::needField(const char* in, int remaining) {
    if (remaining < 4) {
        return;
    }
    need(in + std::min(remaining, 12));
    // A string's text, when its length fits the record (else the reader
    // drops the rest without reading it).
    const int wire = (static_cast<unsigned char>(in[2]) << 8) | static_cast<unsigned char>(in[3]);
    if (wire == 3 && remaining >= 8) {
        const int n = be32(in + 4);
        if (n >= 0 && n <= remaining - 8) {
            need(in + 8 + n);
        }
    }
}

void VnInflateWindow::drop(const char* from, const char* to) {
    if (!base_ || from < base_ || to > ready_ || from >= to) {
        return;
    }
    if (::testSteps().on()) {
        std::memset(const_cast<char*>(from), kPoison, static_cast<size_t>(to - from));
        return;
    }
    const size_t a = static_cast<size_t>(from - base_);
    const size_t b = static_cast<size_t>(to - base_);
    const size_t start = std::max(dropped_, (a + kHugePage - 1) / kHugePage * kHugePage);
    const size_t stop = b / kHugePage * kHugePage;
    if (stop <= start || stop - start < static_cast<size_t>(kDropBytes)) {
        return;
    }
    ::madvise(base_ + start, stop - start, MADV_DONTNEED);
    dropped_ = stop;
}

void VnInflateWindow::giveBack(const char* from, const char* to) {
    if (::testSteps().on()) {
        std::memset(const_cast<char*>(from), kPoison, static_cast<size_t>(to - from));
        return;
    }
    // The whole pages in between; the one the range starts in was made by
    // the step before, which nothing reads any more either.
    const size_t a = static_cast<size_t>(from - base_) / kPage * kPage;
    const size_t b = static_cast<size_t>(to - base_) / kPage * kPage;
    if (b > a) {
        ::madvise(base_ + a, b - a, MADV_DONTNEED);
    }
}

bool VnInflateWindow::finish() {
    if (!base_) {
        return false;
    }
    // The rest, a step at a time, each given back once made: a decode that
    // stopped early (a damaged record) still has its stream judged whole,
    // in bounded memory.
    const char* const last = base_ + len_;
    while (!broken_ && !ended_ && ready_ < last) {
        const char* const from = ready_;
        if (!step(kStepBytes)) {
            break;
        }
        giveBack(from, ready_);
    }
    // All of it made: the stream must end here, without one byte more.
    if (!broken_ && !ended_) {
        z_stream* s = zs(zs_);
        const TestSteps& t = ::testSteps();
        char extra = 0;
        for (;;) {
            const size_t consumed =
                static_cast<size_t>(reinterpret_cast<const char*>(s->next_in) - in_);
            const size_t left = inLen_ - consumed;
            s->avail_in = static_cast<uInt>(t.in > 0 ? std::min(left, t.in) : left);
            s->next_out = reinterpret_cast<Bytef*>(&extra);
            s->avail_out = 1;
            const int rc = ::inflate(s, Z_NO_FLUSH);
            if (s->avail_out == 0) {
                broken_ = true;  // longer than announced
                break;
            }
            if (rc == Z_STREAM_END) {
                ended_ = true;
                break;
            }
            if (rc != Z_OK) {
                broken_ = true;
                break;
            }
        }
    }
    const bool whole = ended_ && !broken_ && ready_ == last;
    close();
    return whole;
}
