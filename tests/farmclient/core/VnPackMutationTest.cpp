// Damaged input of every kind must decode partly or not at all, never crash
// or read outside the bytes given (run under AddressSanitizer by the
// sanitizer build). Seeds are fixed so failures repeat.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TestRecords.h"
#include "core/VnStringHash.h"

namespace {

// Fills members of different kinds and puts markup characters in the text, so that the XML form
// contains escapes for the edits to hit.
TestRecord sample() {
    TestRecord r;
    r.i = 17;
    r.c = '&';
    r.s = "a <text> & \"more\"";
    r.f = 2.5f;
    r.u = 1;
    r.ll = 1234567890123LL;
    r.inner.number = 3;
    r.inner.label = "inner";
    for (const char* s : {"one", "two", "three"})
        r.names.push(new VnString(s));
    for (int v : {1, 2}) {
        TestInner* t = new TestInner();
        t->number = v;
        r.inners.push(t);
    }
    return r;
}

// Applies one to four random edits: overwrite a byte, cut the text off, insert a byte or flip a
// top bit. The result can be empty.
std::string mutate(const std::string& in, std::mt19937& rng) {
    std::string s = in;
    const int edits = 1 + static_cast<int>(rng() % 4);
    // A cut at position 0 empties the text. The loop must then stop, because rng() % s.size()
    // would divide by zero.
    for (int e = 0; e < edits && !s.empty(); ++e) {
        const size_t at = rng() % s.size();
        switch (rng() % 4) {
            case 0:
                s[at] = static_cast<char>(rng());
                break;
            case 1:
                s.resize(at);
                break;
            case 2:
                s.insert(at, 1, static_cast<char>(rng()));
                break;
            default:
                // A zero byte at the start of a big-endian length becomes 0x80, which makes the
                // length negative. In XML an ASCII character turns into a non-ASCII byte.
                s[at] = static_cast<char>(s[at] ^ 0x80);
                break;
        }
    }
    return s;
}

// Exact-size heap copy, so any read past the end is caught.
std::unique_ptr<char[]> exact(const std::string& s) {
    std::unique_ptr<char[]> p(new char[s.size() + 1]);
    std::memcpy(p.get(), s.data(), s.size());
    return p;
}

TEST(VnPackMutation, DamagedBinaryStreams) {
    TestRecord r = sample();
    r.pack();
    const std::string good(r.packContents(), r.packSize());
    std::mt19937 rng(20261216);
    for (int k = 0; k < 3000; ++k) {
        const std::string bad = mutate(good, rng);
        auto bytes = exact(bad);
        TestRecord t;
        const int rc = t.unpack(bytes.get(), static_cast<int>(bad.size()));
        // Damage to the header can give 1 to 3; damage further in ends decoding early and still
        // returns 0.
        EXPECT_TRUE(rc >= 0 && rc <= 3);
        // The record's stream is foreign input for the hash and the list. They only have to
        // survive it, so their results are not compared.
        VnStringHash h;
        h.unpack(bytes.get(), static_cast<int>(bad.size()));
        VnStringList l;
        l.unpack(bytes.get(), static_cast<int>(bad.size()));
    }
}

TEST(VnPackMutation, DamagedXmlDocuments) {
    TestRecord r = sample();
    r.packXML();
    const std::string good = "<pack>\n" + std::string(r.packContents(), r.packSize()) + "\n</pack>";
    std::mt19937 rng(1216);
    for (int k = 0; k < 1500; ++k) {
        const std::string bad = mutate(good, rng);
        auto bytes = exact(bad);
        TestRecord t;
        const int rc = t.unpackXML(bytes.get(), static_cast<int>(bad.size()));
        // A document that no longer parses gives 4. One that still parses may lack its version (1)
        // or carry a different one (3). Code 2 is not accepted here.
        EXPECT_TRUE(rc == 0 || rc == 1 || rc == 3 || rc == 4) << rc;
    }
}

}  // namespace
