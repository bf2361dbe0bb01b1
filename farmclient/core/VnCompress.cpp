#include "core/VnCompress.h"

#include <libdeflate.h>
#include <sys/mman.h>
#include <zlib.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

// One decompressor per thread: allocating it costs more than inflating a
// small reply, and a decompressor must not be shared between threads.
struct Inflater {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    Inflater() = default;
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    ~Inflater() {
        if (d) {
            libdeflate_free_decompressor(d);
        }
    }
};

libdeflate_decompressor* inflater() {
    thread_local Inflater t;
    return t.d;
}

// The last small stream the calling thread inflated and its bytes: the same
// reply comes again and again (every ping's, a poll whose answer has not
// changed), and the bytes of the same stream are the same.
struct LastInflated {
    enum { kStreamBytes = 4096, kDataBytes = 16384 };

    std::vector<char> stream;
    std::vector<char> data;

    bool small(int len, int inlen) const { return inlen <= kStreamBytes && len <= kDataBytes; }

    bool same(const char* in, int inlen, int len) const {
        return !stream.empty() && stream.size() == static_cast<size_t>(inlen) &&
               data.size() == static_cast<size_t>(len) &&
               std::memcmp(stream.data(), in, static_cast<size_t>(inlen)) == 0;
    }

    void remember(const char* in, int inlen, const char* out, int len) {
        try {
            stream.assign(in, in + inlen);
            data.assign(out, out + len);
        } catch (const std::bad_alloc&) {
            stream.clear();
            data.clear();
        }
    }
};

LastInflated& lastInflated() {
    thread_local LastInflated t;
    return t;
}

// Memory a thread keeps between frames. Small needs are served from the
// heap; big ones from a mapping of their own, advised into huge pages (a
// few hundred faults for a reply of hundreds of megabytes instead of tens
// of thousands), which is given back when it has gone unused for
// kSmallRuns calls or is bigger than kKeepBytes.
class KeptBuffer {
public:
    enum { kMapFrom = 1 << 20, kHugePage = 2 << 20 };

    KeptBuffer() = default;
    KeptBuffer(const KeptBuffer&) = delete;
    KeptBuffer& operator=(const KeptBuffer&) = delete;
    ~KeptBuffer() {
        unmap();
        std::free(small_);
    }

    char* get(size_t n) {
        if (mapped_ > static_cast<size_t>(VnCompress::kKeepBytes)) {
            unmap();  // too big to keep past the call it was made for
        }
        if (n < kMapFrom) {
            if (mapped_ > 0 && ++smallRuns_ >= VnCompress::kSmallRuns) {
                unmap();
            }
            return heap(n);
        }
        if (n > mapped_) {
            unmap();
            if (!map(n)) {
                return nullptr;
            }
        } else if (n < mapped_ / 16 && ++smallRuns_ >= VnCompress::kSmallRuns) {
            unmap();
            if (!map(n)) {
                return nullptr;
            }
        } else if (n >= mapped_ / 16) {
            smallRuns_ = 0;
        }
        return map_;
    }

    // Gives the mapping back when it is bigger than `above` bytes.
    void giveBackAbove(size_t above) {
        if (mapped_ > above) {
            unmap();
        }
    }

private:
    char* heap(size_t n) {
        const size_t want = n > 0 ? n : 1;
        if (want > smallSize_) {
            char* fresh = static_cast<char*>(std::realloc(small_, want));
            if (!fresh) {
                return nullptr;
            }
            small_ = fresh;
            smallSize_ = want;
        }
        return small_;
    }

    bool map(size_t n) {
        const size_t size = (n + kHugePage - 1) / kHugePage * kHugePage;
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            return false;
        }
        // Only a hint: without transparent huge pages the mapping works the
        // same with small ones.
        ::madvise(p, size, MADV_HUGEPAGE);
        map_ = static_cast<char*>(p);
        mapped_ = size;
        smallRuns_ = 0;
        return true;
    }

    void unmap() {
        if (map_) {
            ::munmap(map_, mapped_);
        }
        map_ = nullptr;
        mapped_ = 0;
        smallRuns_ = 0;
    }

    char* map_ = nullptr;
    size_t mapped_ = 0;
    int smallRuns_ = 0;
    char* small_ = nullptr;
    size_t smallSize_ = 0;
};

KeptBuffer& keptOutput() {
    thread_local KeptBuffer t;
    return t;
}

KeptBuffer& keptInputBuffer() {
    thread_local KeptBuffer t;
    return t;
}

// Inflates exactly len bytes into out; false on a corrupt or wrong-sized
// stream.
bool inflateInto(char* out, int len, const char* in, int inlen) {
    libdeflate_decompressor* d = inflater();
    if (!d) {
        return false;
    }
    // No actual-size pointer: libdeflate then insists on exactly len bytes
    // and reports both a short and an over-long stream as failures.
    return libdeflate_zlib_decompress(d, in, static_cast<size_t>(inlen), out,
                                      static_cast<size_t>(len), nullptr) == LIBDEFLATE_SUCCESS;
}

// The calling thread's choice for large inputs (fastLargeInputs), with its
// libdeflate compressor made on first use.
struct FastDeflate {
    int from = 0;
    int level = 0;
    libdeflate_compressor* c = nullptr;
    FastDeflate() = default;
    FastDeflate(const FastDeflate&) = delete;
    FastDeflate& operator=(const FastDeflate&) = delete;
    ~FastDeflate() { drop(); }
    void drop() {
        if (c) {
            libdeflate_free_compressor(c);
            c = nullptr;
        }
    }
};

FastDeflate& fastDeflate() {
    thread_local FastDeflate t;
    return t;
}

// Compresses a large input with the thread's libdeflate compressor; null
// when there is none to be had (the caller falls back to zlib).
char* fastCompact(FastDeflate& f, int& outlen, const char* in, int len) {
    if (!f.c) {
        f.c = libdeflate_alloc_compressor(f.level);
        if (!f.c) {
            return nullptr;
        }
    }
    const size_t bound = libdeflate_zlib_compress_bound(f.c, static_cast<size_t>(len));
    if (bound > static_cast<size_t>(INT_MAX)) {
        return nullptr;
    }
    char* out = new (std::nothrow) char[bound];
    if (!out) {
        return nullptr;
    }
    const size_t n = libdeflate_zlib_compress(f.c, in, static_cast<size_t>(len), out, bound);
    if (n == 0) {
        delete[] out;
        return nullptr;
    }
    outlen = static_cast<int>(n);
    return out;
}

// Compressors kept for reuse, reset for every frame. zlib's compress() sets
// up a quarter megabyte of state per call; allocating and returning that
// much memory for each small request costs far more than compressing it,
// and more still with many threads. A thread keeps the one it took until it
// ends (no lock per frame); the shared pool lets short-lived threads reuse
// them as well. The output is the same stream as compress() makes.
class DeflaterPool {
public:
    enum { kKeep = 16 };

    z_stream* take() {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (!idle_.empty()) {
                z_stream* s = idle_.back();
                idle_.pop_back();
                return s;
            }
        }
        z_stream* s = new (std::nothrow) z_stream();
        if (s && ::deflateInit(s, Z_DEFAULT_COMPRESSION) != Z_OK) {
            delete s;
            s = nullptr;
        }
        return s;
    }

    void give(z_stream* s) {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (idle_.size() < kKeep) {
                idle_.push_back(s);
                return;
            }
        }
        ::deflateEnd(s);
        delete s;
    }

private:
    std::mutex mutex_;
    std::vector<z_stream*> idle_;
};

DeflaterPool& deflaters() {
    // Never destroyed: threads may still compress while the process ends.
    static DeflaterPool* const pool = new DeflaterPool();
    return *pool;
}

// The calling thread's compressor, taken from the pool on first use and
// given back when the thread ends, and the last small input it compressed
// with its stream: a client sends the same request again and again (every
// ping, a poll of one query), and the stream of the same bytes is the same.
struct ThreadDeflater {
    enum { kRememberBytes = 4096 };

    z_stream* stream = nullptr;
    std::vector<char> lastIn;
    std::vector<char> lastOut;
    bool remembered = false;

    ThreadDeflater() = default;
    ThreadDeflater(const ThreadDeflater&) = delete;
    ThreadDeflater& operator=(const ThreadDeflater&) = delete;
    ~ThreadDeflater() {
        if (stream) {
            deflaters().give(stream);
        }
    }

    // A copy of the stream of these bytes when they were the last ones.
    char* recall(const char* in, int len, int& outlen) const {
        if (!remembered || static_cast<size_t>(len) != lastIn.size() ||
            (len > 0 && std::memcmp(lastIn.data(), in, static_cast<size_t>(len)) != 0)) {
            return nullptr;
        }
        char* out = new (std::nothrow) char[lastOut.size()];
        if (out) {
            std::memcpy(out, lastOut.data(), lastOut.size());
            outlen = static_cast<int>(lastOut.size());
        }
        return out;
    }

    void remember(const char* in, int len, const char* out, int outlen) {
        remembered = false;
        if (len > kRememberBytes) {
            return;
        }
        try {
            lastIn.assign(in, in + len);
            lastOut.assign(out, out + outlen);
            remembered = true;
        } catch (const std::bad_alloc&) {
            lastIn.clear();
            lastOut.clear();
        }
    }
};

ThreadDeflater& threadDeflater() {
    thread_local ThreadDeflater t;
    return t;
}

// Compresses into out (size bytes, at least compressBound); false when the
// stream did not finish.
bool deflateAll(const Bytef* src, uLong len, Bytef* out, uLongf& size) {
    ThreadDeflater& t = threadDeflater();
    if (!t.stream) {
        t.stream = deflaters().take();
    }
    z_stream* s = t.stream;
    if (!s) {
        return ::compress(out, &size, src, len) == Z_OK;
    }
    bool ok = ::deflateReset(s) == Z_OK;
    if (ok) {
        s->next_in = const_cast<Bytef*>(src);
        s->avail_in = static_cast<uInt>(len);
        s->next_out = out;
        s->avail_out = static_cast<uInt>(size);
        ok = ::deflate(s, Z_FINISH) == Z_STREAM_END;
        size = s->total_out;
    }
    if (!ok) {
        // A stream in an unknown state is not used again.
        ::deflateEnd(s);
        delete s;
        t.stream = nullptr;
    }
    return ok;
}

}  // namespace

char* VnCompress::compact(int& outlen, const char* in, int len) {
    outlen = 0;
    if (len < 0 || (len > 0 && !in)) {
        return nullptr;
    }
    // compressBound is zlib's own worst case; it is computed in uLong, so it
    // cannot wrap for any int input.
    FastDeflate& fast = fastDeflate();
    if (fast.from > 0 && len >= fast.from) {
        if (char* out = fastCompact(fast, outlen, in, len)) {
            return out;
        }
    }
    ThreadDeflater& t = threadDeflater();
    if (char* again = t.recall(in, len, outlen)) {
        return again;
    }
    const uLong bound = ::compressBound(static_cast<uLong>(len));
    if (bound > static_cast<uLong>(INT_MAX)) {
        return nullptr;
    }
    char* out = new (std::nothrow) char[bound];
    if (!out) {
        return nullptr;
    }
    uLongf size = bound;
    static const Bytef kEmpty = 0;
    const Bytef* src = len > 0 ? reinterpret_cast<const Bytef*>(in) : &kEmpty;
    if (!deflateAll(src, static_cast<uLong>(len), reinterpret_cast<Bytef*>(out), size)) {
        delete[] out;
        return nullptr;
    }
    outlen = static_cast<int>(size);
    t.remember(in, len, out, outlen);
    return out;
}

void VnCompress::fastLargeInputs(int fromBytes, int level) {
    FastDeflate& f = fastDeflate();
    const int clamped = level < 1 ? 1 : (level > 12 ? 12 : level);
    if (clamped != f.level) {
        f.drop();
    }
    f.from = fromBytes > 0 ? fromBytes : 0;
    f.level = clamped;
}

char* VnCompress::uncompact(int& len, const char* in, int inlen) {
    if (len <= 0 || inlen <= 0 || !in) {
        return nullptr;
    }
    LastInflated& last = lastInflated();
    const bool small = last.small(len, inlen);
    if (small && last.same(in, inlen, len)) {
        char* out = new (std::nothrow) char[static_cast<size_t>(len)];
        if (out) {
            std::memcpy(out, last.data.data(), static_cast<size_t>(len));
        }
        return out;
    }
    char* out = new (std::nothrow) char[static_cast<size_t>(len)];
    if (!out) {
        return nullptr;
    }
    if (!inflateInto(out, len, in, inlen)) {
        delete[] out;
        return nullptr;
    }
    if (small) {
        last.remember(in, inlen, out, len);
    }
    return out;
}

const char* VnCompress::uncompactKept(int& len, const char* in, int inlen) {
    if (len <= 0 || inlen <= 0 || !in) {
        return nullptr;
    }
    LastInflated& last = lastInflated();
    const bool small = last.small(len, inlen);
    char* out = keptOutput().get(static_cast<size_t>(len));
    if (!out) {
        return nullptr;
    }
    if (small && last.same(in, inlen, len)) {
        std::memcpy(out, last.data.data(), static_cast<size_t>(len));
        return out;
    }
    if (!inflateInto(out, len, in, inlen)) {
        return nullptr;
    }
    if (small) {
        last.remember(in, inlen, out, len);
    }
    return out;
}

void VnCompress::giveBackLargeInput() {
    keptInputBuffer().giveBackAbove(static_cast<size_t>(kGiveBackBytes));
}

void VnCompress::giveBackLargeOutput() {
    keptOutput().giveBackAbove(static_cast<size_t>(kGiveBackBytes));
}

char* VnCompress::keptInput(int inlen) {
    return inlen < 0 ? nullptr : keptInputBuffer().get(static_cast<size_t>(inlen));
}
