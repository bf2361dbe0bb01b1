#include "core/VnCompress.h"

#include <libdeflate.h>
#include <zlib.h>

#include <climits>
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
// and more still with many threads. A shared pool rather than one per
// thread, so that short-lived threads (a server's thread per connection)
// reuse them as well. The output is the same stream as compress() makes.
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

// Compresses into out (size bytes, at least compressBound); false when the
// stream did not finish.
bool deflateAll(const Bytef* src, uLong len, Bytef* out, uLongf& size) {
    z_stream* s = deflaters().take();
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
    if (ok) {
        deflaters().give(s);
    } else {
        ::deflateEnd(s);
        delete s;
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
    libdeflate_decompressor* d = inflater();
    if (!d) {
        return nullptr;
    }
    char* out = new (std::nothrow) char[static_cast<size_t>(len)];
    if (!out) {
        return nullptr;
    }
    // No actual-size pointer: libdeflate then insists on exactly len bytes
    // and reports both a short and an over-long stream as failures.
    const libdeflate_result r = libdeflate_zlib_decompress(d, in, static_cast<size_t>(inlen), out,
                                                           static_cast<size_t>(len), nullptr);
    if (r != LIBDEFLATE_SUCCESS) {
        delete[] out;
        return nullptr;
    }
    return out;
}
