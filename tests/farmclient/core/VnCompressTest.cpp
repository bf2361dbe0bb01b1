/*
 * Holds VnCompress to zlib's own behaviour: what compact() produces must equal, byte for byte, the
 * stream of zlib's one-shot compress(), and what is inflated must be the original bytes or a
 * refusal. The helpers produce the reference stream, the stream under test and a fixed set of
 * inputs, which the tests feed through in chosen orders. Order matters because a thread carries
 * state from one call to the next, so large, small, repeated and damaged inputs are interleaved on
 * purpose.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/VnCompress.h"

namespace {

// What zlib's own compress() makes of the bytes: the stream the frames have
// always carried.
std::string zlibCompress(const std::string& data) {
    // compress() reads n as the room available and writes back the length used, hence the
    // worst-case bound first and the resize after.
    uLongf n = ::compressBound(data.size());
    std::string out(n, '\0');
    static const Bytef kEmpty = 0;
    const Bytef* src = data.empty() ? &kEmpty : reinterpret_cast<const Bytef*>(data.data());
    EXPECT_EQ(::compress(reinterpret_cast<Bytef*>(&out[0]), &n, src, data.size()), Z_OK);
    out.resize(n);
    return out;
}

std::string compact(const std::string& data) {
    int n = 0;
    // The returned array belongs to the caller and is released with delete[]. A null result is
    // recorded as a failure and becomes an empty string, which no zlib stream can equal.
    std::unique_ptr<char[]> z(VnCompress::compact(n, data.data(), static_cast<int>(data.size())));
    EXPECT_NE(z, nullptr);
    return z ? std::string(z.get(), static_cast<size_t>(n)) : std::string();
}

std::vector<std::string> samples() {
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        text += "job " + std::to_string(i * 7919 % 1000) + " frame " + std::to_string(i) + "\n";
    }
    std::string noise(70000, '\0');
    // Unsigned arithmetic wraps by definition and the seed is fixed, so each call of samples()
    // yields the same noise. The top byte is taken because the low bits of such a generator repeat
    // quickly.
    unsigned v = 12345;
    for (char& c : noise) {
        v = v * 1103515245u + 12345u;
        c = static_cast<char>(v >> 24);
    }
    // The short text comes last so that anything left over from the large inputs would show in its
    // stream.
    return {"", "a", std::string(100000, 'x'), text, noise, "after the big ones"};
}

TEST(Compress, StreamsAreThoseOfZlibCompressCallAfterCall) {
    // Twice round, so that the reused state of one call cannot leak into the
    // next one's stream.
    for (int round = 0; round < 2; ++round) {
        for (const std::string& s : samples()) {
            EXPECT_EQ(compact(s), zlibCompress(s)) << s.size() << " bytes";
        }
    }
}

TEST(Compress, AThreadsFastLargeInputsAreStandardStreamsAndSmallOnesUnchanged) {
    // The choice belongs to the calling thread, so it is made in one that ends here, and join()
    // completes before the main thread checks its own streams.
    std::thread([] {
        VnCompress::fastLargeInputs(50000, 1);
        for (const std::string& s : samples()) {
            const std::string z = compact(s);
            if (s.size() < 50000) {
                EXPECT_EQ(z, zlibCompress(s)) << s.size() << " bytes";
                continue;
            }
            // Another stream, but one that zlib itself inflates to the bytes.
            std::string back(s.size(), '\0');
            // Goes in as the capacity and comes back as the count inflated, so a stream that is
            // too long fails the call and one that is too short fails the check on n.
            uLongf n = back.size();
            ASSERT_EQ(::uncompress(reinterpret_cast<Bytef*>(&back[0]), &n,
                                   reinterpret_cast<const Bytef*>(z.data()), z.size()),
                      Z_OK);
            EXPECT_EQ(n, s.size());
            EXPECT_TRUE(back == s) << s.size() << " bytes";
        }
        VnCompress::fastLargeInputs(0, 1);
        for (const std::string& s : samples()) {
            EXPECT_EQ(compact(s), zlibCompress(s)) << s.size() << " bytes, turned off";
        }
    }).join();
    // Other threads never saw the choice.
    for (const std::string& s : samples()) {
        EXPECT_EQ(compact(s), zlibCompress(s)) << s.size() << " bytes";
    }
}

TEST(Compress, ARepeatedInputGetsTheStreamOfItsOwnBytes) {
    // A request sent again and again, and others just like it: one byte
    // changed at the end, one byte more, an input at and past the size a
    // thread remembers.
    const std::string ping(150, 'p');
    std::string changed = ping;
    changed.back() = 'q';
    // The changed input has the same length as ping and differs only in its last byte, so matching
    // on length or a prefix would return the wrong stream. Going back to ping after each variant
    // checks the opposite direction.
    const std::vector<std::string> inputs = {ping,
                                             ping,
                                             changed,
                                             ping,
                                             ping + "p",
                                             ping,
                                             std::string(4096, 'r'),
                                             std::string(4096, 'r'),
                                             std::string(4097, 'r'),
                                             std::string(4097, 'r'),
                                             "",
                                             "",
                                             ping};
    for (size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(compact(inputs[i]), zlibCompress(inputs[i])) << "input " << i;
    }
}

// Inflates through the thread's kept memory; the bytes, or "null".
std::string inflateKept(const std::string& z, int len) {
    // The result points into memory the thread keeps, so it is copied at once and not deleted.
    const char* out = VnCompress::uncompactKept(len, z.data(), static_cast<int>(z.size()));
    return out ? std::string(out, static_cast<size_t>(len)) : std::string("null");
}

TEST(Compress, KeptInflatesGiveTheBytesAndRefuseDamageLikeFreshOnes) {
    std::string big(3u << 20, '\0');
    unsigned v = 777;
    for (size_t i = 0; i < big.size(); ++i) {
        v = v * 1103515245u + 12345u;
        // The top four bits give 0 to 15, hence letters 'a' to 'p', which deflate can shrink to
        // roughly half.
        big[i] = static_cast<char>('a' + (v >> 28));
    }
    const std::string small = "a small reply";
    const std::string zs = zlibCompress(small);
    const std::string zb = zlibCompress(big);
    const int ns = static_cast<int>(small.size());
    const int nb = static_cast<int>(big.size());
    struct Case {
        const char* what;
        const std::string* stream;
        int len;
        bool good;
    };
    // The announced length must be exact: the small reply has 13 bytes, so 12 and 14 are both
    // refused. Good cases follow the refusals to show that a failed inflate does not spoil the
    // kept state.
    const std::vector<Case> cases = {
        {"small", &zs, ns, true},
        {"small again", &zs, ns, true},
        {"small, announced one byte short", &zs, ns - 1, false},
        {"small, announced one byte long", &zs, ns + 1, false},
        {"small after the refusals", &zs, ns, true},
        {"big", &zb, nb, true},
        {"big again, into the same memory", &zb, nb, true},
        {"big, announced short", &zb, nb - 1, false},
        {"small while the big memory is kept", &zs, ns, true},
        {"big after the small one", &zb, nb, true},
    };
    for (const Case& c : cases) {
        // The expected bytes are chosen by the stream's address, so a third stream would need its
        // own branch here.
        const std::string& want = c.stream == &zs ? small : big;
        const std::string got = inflateKept(*c.stream, c.len);
        if (c.good) {
            EXPECT_TRUE(got == want) << c.what;
        } else {
            EXPECT_EQ(got, "null") << c.what;
        }
    }
    std::string broken = zs;
    broken[broken.size() / 2] ^= 0x55;
    EXPECT_EQ(inflateKept(broken, ns), "null");
    EXPECT_EQ(inflateKept(zs, 0), "null");
    // Many small replies in a row give the big memory back; a big reply
    // after them still inflates whole.
    for (int i = 0; i < 2 * VnCompress::kSmallRuns; ++i) {
        ASSERT_EQ(inflateKept(zs, ns), small) << i;
    }
    EXPECT_TRUE(inflateKept(zb, nb) == big);
}

TEST(Compress, EveryThreadCompressesOnItsOwn) {
    const std::vector<std::string> in = samples();
    std::vector<std::thread> threads;
    // Each thread writes only its own slot and the vector is not resized, so no lock is needed;
    // the counts are read after the joins.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                // The offset t puts the threads on different samples at the same step: thread 0
                // starts with the empty string, thread 3 with the text.
                const std::string& s = in[static_cast<size_t>(i + t) % in.size()];
                int n = 0;
                std::unique_ptr<char[]> z(
                    VnCompress::compact(n, s.data(), static_cast<int>(s.size())));
                int len = static_cast<int>(s.size());
                // The empty sample is compressed but not inflated, and the check below passes over
                // it.
                std::unique_ptr<char[]> back(len > 0 ? VnCompress::uncompact(len, z.get(), n)
                                                     : nullptr);
                if (len > 0 && (!back || std::string(back.get(), s.size()) != s)) {
                    ++wrong[static_cast<size_t>(t)];
                }
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
