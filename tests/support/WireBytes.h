#pragma once

// Object streams built by hand for the golden tests: big-endian bytes, field
// by field (16-bit id, 16-bit type code, value). Expected streams are written
// from the field tables with this, never from the encoders under test.

#include <string>
#include <vector>

namespace vntest {

struct WireBytes {
    // Field type codes.
    enum : int { kInt = 1, kString = 3, kObject = 4, kUChar = 6 };

    std::vector<unsigned char> b;

    WireBytes& u8(int v) {
        b.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    WireBytes& i16(int v) { return u8(v >> 8).u8(v); }
    WireBytes& i32(long long v) {
        return u8(int(v >> 24)).u8(int(v >> 16)).u8(int(v >> 8)).u8(int(v));
    }
    // The stream header of a packed object.
    WireBytes& header() { return i32(1); }
    WireBytes& tag(int id, int type) { return i16(id).i16(type); }
    // A length-prefixed text.
    WireBytes& str(const std::string& s) {
        i32(static_cast<long long>(s.size()));
        for (char ch : s) {
            u8(static_cast<unsigned char>(ch));
        }
        return *this;
    }
    WireBytes& raw(const std::vector<unsigned char>& more) {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }

    WireBytes& intField(int id, long long v) { return tag(id, kInt).i32(v); }
    WireBytes& ucharField(int id, int v) { return tag(id, kUChar).u8(v); }
    WireBytes& strField(int id, const std::string& s) { return tag(id, kString).str(s); }
    // An object field whose body (the object's fields, no header) was built
    // separately.
    WireBytes& objField(int id, int code, const WireBytes& body) {
        tag(id, kObject).i32(code).i32(static_cast<long long>(body.b.size()));
        return raw(body.b);
    }

    const char* data() const { return reinterpret_cast<const char*>(b.data()); }
    int size() const { return static_cast<int>(b.size()); }
};

}  // namespace vntest
