#pragma once

// Helpers for the record tests: streams built by hand, and the packed forms
// of a record as bytes and text.

#include <string>
#include <vector>

#include "core/VnPack.h"

namespace rectest {

using ByteVec = std::vector<unsigned char>;

inline ByteVec packBytes(VnPack& p) {
    p.pack();
    const unsigned char* b = reinterpret_cast<const unsigned char*>(p.packContents());
    return ByteVec(b, b + p.packSize());
}

inline std::string xmlOf(VnPack& p) {
    p.packXML();
    return std::string(p.packContents(), p.packSize());
}

inline int unpackBytes(VnPack& p, const ByteVec& b) {
    return p.unpack(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()));
}

// The document that packXML() writes, inside the root element that a file
// of it carries.
inline int unpackXml(VnPack& p, const std::string& s) {
    const std::string doc = "<pack>\n" + s + "\n</pack>";
    return p.unpackXML(doc.data(), static_cast<int>(doc.size()));
}

// Big-endian stream builder. Fields: tag(id, type) then the value.
struct Bytes {
    ByteVec b;
    Bytes& u8(int v) {
        b.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    Bytes& i16(int v) { return u8(v >> 8).u8(v); }
    Bytes& i32(long long v) { return u8(int(v >> 24)).u8(int(v >> 16)).u8(int(v >> 8)).u8(int(v)); }
    Bytes& tag(int id, int type) { return i16(id).i16(type); }
    Bytes& str(const std::string& s) {
        i32(static_cast<long long>(s.size()));
        for (char ch : s) {
            u8(static_cast<unsigned char>(ch));
        }
        return *this;
    }
    Bytes& raw(const ByteVec& v) {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    // Field helpers.
    Bytes& fint(int id, long long v) { return tag(id, 1).i32(v); }
    Bytes& fstr(int id, const std::string& s) { return tag(id, 3).str(s); }
    // An object field whose body was built separately (without header).
    Bytes& fobj(int id, int code, const Bytes& body) {
        tag(id, 4).i32(code).i32(static_cast<long long>(body.b.size()));
        return raw(body.b);
    }
    size_t size() const { return b.size(); }
};

// Field ids of a packed stream in order (header skipped); nested objects are
// not descended into.
std::vector<int> fieldIds(const ByteVec& b);

}  // namespace rectest
