#pragma once

// Helpers of the object-model tests: readable strings, a builder for
// expected stream bytes written by hand from the field tables, and the
// binary and XML round trips.

#include <gtest/gtest.h>

#include <string>

#include "core/VnPack.h"
#include "core/VnString.h"

namespace model_test {

// Big-endian field bytes: 16-bit id, 16-bit type, value.
class Bytes {
public:
    Bytes& raw32(int v) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            b_ += static_cast<char>((static_cast<unsigned>(v) >> shift) & 0xff);
        }
        return *this;
    }
    Bytes& header() { return raw32(1); }
    Bytes& tag(int id, int type) {
        b_ += static_cast<char>((id >> 8) & 0xff);
        b_ += static_cast<char>(id & 0xff);
        b_ += static_cast<char>((type >> 8) & 0xff);
        b_ += static_cast<char>(type & 0xff);
        return *this;
    }
    Bytes& i32(int id, int v) { return tag(id, 1).raw32(v); }
    Bytes& i64(int id, long long v) {
        tag(id, 7);
        for (int shift = 56; shift >= 0; shift -= 8) {
            b_ += static_cast<char>((static_cast<unsigned long long>(v) >> shift) & 0xff);
        }
        return *this;
    }
    Bytes& s(int id, const std::string& v) {
        tag(id, 3).raw32(static_cast<int>(v.size()));
        b_ += v;
        return *this;
    }
    // An object field: type code, length, the object's fields (no header).
    Bytes& obj(int id, int code, const Bytes& body) {
        tag(id, 4).raw32(code).raw32(static_cast<int>(body.b_.size()));
        b_ += body.b_;
        return *this;
    }
    const std::string& str() const { return b_; }

private:
    std::string b_;
};

inline std::string packed(VnPack& p) {
    p.pack();
    return std::string(p.packContents(), static_cast<size_t>(p.packSize()));
}

inline ::testing::AssertionResult unpacks(VnPack& p, const std::string& bytes) {
    const int rc = p.unpack(bytes.data(), static_cast<int>(bytes.size()));
    if (rc != 0) {
        return ::testing::AssertionFailure() << "unpack returned " << rc;
    }
    return ::testing::AssertionSuccess();
}

// Writes in as XML and reads it into out.
inline ::testing::AssertionResult xmlRoundTrip(VnPack& in, VnPack& out) {
    in.packXML();
    const std::string doc = "<pack>\n" + std::string(in.packContents()) + "\n</pack>";
    const int rc = out.unpackXML(doc.data(), static_cast<int>(doc.size()));
    if (rc != 0) {
        return ::testing::AssertionFailure() << "unpackXML returned " << rc << " for " << doc;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace model_test

namespace model_test {

// The XML form of p names exactly these top-level elements, in this order
// (the "<object type = '...'>" line itself aside).
inline std::string xmlElementOrder(VnPack& p) {
    p.packXML();
    const std::string doc(p.packContents());
    std::string out;
    // Children of the record sit at one tab (or space) level below the object.
    size_t pos = doc.find("'>\n");
    int depth = 0;
    while (pos != std::string::npos) {
        pos = doc.find('<', pos + 1);
        if (pos == std::string::npos) {
            break;
        }
        const size_t end = doc.find('>', pos);
        std::string tagName = doc.substr(pos + 1, end - pos - 1);
        if (tagName.rfind("object", 0) == 0) {
            ++depth;
            continue;
        }
        if (tagName == "/object") {
            --depth;
            continue;
        }
        if (tagName[0] == '/') {
            continue;
        }
        if (depth == 0) {
            if (!out.empty()) {
                out += ",";
            }
            out += tagName;
        }
    }
    return out;
}

}  // namespace model_test
