#pragma once

// Hand-built binary object streams for the running-instance, assignment and
// graph record tests. Golden streams are written from the field tables, never
// from the encoders under test; a nested record whose own form is tested in
// its own suite enters through body().

#include <string>
#include <vector>

#include "core/VnPack.h"
#include "core/VnString.h"

namespace runwire {

enum : int { kInt = 1, kString = 3, kObject = 4, kUChar = 6 };

struct Bytes {
    std::vector<unsigned char> b;

    Bytes& u8(int v) {
        b.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    Bytes& i16(int v) { return u8(v >> 8).u8(v); }
    Bytes& i32(long long v) { return u8(int(v >> 24)).u8(int(v >> 16)).u8(int(v >> 8)).u8(int(v)); }
    Bytes& header() { return i32(1); }
    Bytes& tag(int id, int type) { return i16(id).i16(type); }
    Bytes& raw(const std::vector<unsigned char>& more) {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
    Bytes& intField(int id, long long v) { return tag(id, kInt).i32(v); }
    Bytes& ucharField(int id, int v) { return tag(id, kUChar).u8(v); }
    Bytes& strField(int id, const std::string& s) {
        tag(id, kString).i32(static_cast<long long>(s.size()));
        for (char ch : s) {
            u8(static_cast<unsigned char>(ch));
        }
        return *this;
    }
    Bytes& objField(int id, int code, const Bytes& body) {
        tag(id, kObject).i32(code).i32(static_cast<long long>(body.b.size()));
        return raw(body.b);
    }
    const char* data() const { return reinterpret_cast<const char*>(b.data()); }
    int size() const { return static_cast<int>(b.size()); }
};

// The fields of one int-valued record (address, time, state, status).
inline Bytes oneInt(long long v) {
    Bytes b;
    b.intField(1, v);
    return b;
}

// An empty owning list or hash: only its count field.
inline Bytes emptyContainer() {
    return oneInt(0);
}

inline std::vector<unsigned char> packBytes(VnPack& p) {
    p.pack();
    const unsigned char* d = reinterpret_cast<const unsigned char*>(p.packContents());
    return std::vector<unsigned char>(d, d + p.packSize());
}

// A record's own fields without the stream header, as they sit inside an
// enclosing record.
inline Bytes body(VnPack& p) {
    Bytes out;
    const std::vector<unsigned char> all = packBytes(p);
    if (all.size() > 4) {
        out.b.assign(all.begin() + 4, all.end());
    }
    return out;
}

inline std::string xmlOf(VnPack& p) {
    p.packXML();
    return std::string(p.packContents(), static_cast<size_t>(p.packSize()));
}

// packXML() writes the version element and the object block; the reader
// wants both under one root.
inline int fromXml(VnPack& p, const std::string& doc) {
    const std::string text = "<pack>\n" + doc + "\n</pack>";
    return p.unpackXML(text.data(), static_cast<int>(text.size()));
}

inline int fromBytes(VnPack& p, const Bytes& b) {
    return p.unpack(b.data(), b.size());
}

inline std::string str(const VnString& s) {
    return std::string(s.value(), static_cast<size_t>(s.length()));
}

// True when the record's own member elements (one tab deep; nested members
// sit deeper) appear in exactly this order and all of them are present.
inline bool inOrder(const std::string& xml, const std::vector<std::string>& names) {
    size_t at = 0;
    for (const std::string& n : names) {
        const size_t p = xml.find("\n\t<" + n + ">", at);
        if (p == std::string::npos) {
            return false;
        }
        at = p + 1;
    }
    return true;
}

}  // namespace runwire

namespace runwire {

// Number of member elements one tab deep.
inline int topLevelCount(const std::string& xml) {
    int n = 0;
    for (size_t p = xml.find("\n\t<"); p != std::string::npos; p = xml.find("\n\t<", p + 1)) {
        if (xml.compare(p + 3, 1, "/") != 0) {
            ++n;
        }
    }
    return n;
}

}  // namespace runwire
