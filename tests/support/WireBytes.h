#pragma once

// Object streams built by hand for the golden tests: big-endian bytes, field
// by field (16-bit id, 16-bit type code, value). Expected streams are written
// from the field tables with this, never from the encoders under test. And
// the other way, the top-level fields of a packed stream.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vntest {

// A 32-bit big-endian value: the length and count fields of the wire.
inline std::string be32(std::int64_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    return std::string{static_cast<char>(u >> 24), static_cast<char>(u >> 16),
                       static_cast<char>(u >> 8), static_cast<char>(u)};
}

struct WireBytes {
    // Field type codes.
    enum : int { kInt = 1, kString = 3, kObject = 4, kUChar = 6, kLong = 7 };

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
    WireBytes& raw(const std::string& more) {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }

    WireBytes& intField(int id, long long v) { return tag(id, kInt).i32(v); }
    WireBytes& ucharField(int id, int v) { return tag(id, kUChar).u8(v); }
    WireBytes& strField(int id, const std::string& s) { return tag(id, kString).str(s); }
    WireBytes& longField(int id, long long v) {
        tag(id, kLong);
        for (int shift = 56; shift >= 0; shift -= 8) {
            u8(static_cast<int>((static_cast<unsigned long long>(v) >> shift) & 0xff));
        }
        return *this;
    }
    // An object field whose body (the object's fields, no header) was built
    // separately.
    WireBytes& objField(int id, int code, const WireBytes& body) {
        tag(id, kObject).i32(code).i32(static_cast<long long>(body.b.size()));
        return raw(body.b);
    }
    WireBytes& objField(int id, int code, const std::string& body) {
        tag(id, kObject).i32(code).i32(static_cast<long long>(body.size()));
        return raw(body);
    }

    std::string bytes() const { return std::string(data(), b.size()); }
    const char* data() const { return reinterpret_cast<const char*>(b.data()); }
    int size() const { return static_cast<int>(b.size()); }
};

// One top-level field of a packed stream: id, type code and, for an object,
// its type code (-1 for other fields).
struct WireField {
    int id;
    int type;
    int code;
    bool operator==(const WireField& o) const {
        return id == o.id && type == o.type && code == o.code;
    }
};

inline std::ostream& operator<<(std::ostream& os, const WireField& x) {
    return os << "(" << x.id << "," << x.type << "," << x.code << ")";
}

// The top-level fields after the stream header, nested objects not entered;
// stops at anything malformed (an unknown type code, a length past the end).
inline std::vector<WireField> wireFields(const unsigned char* b, std::size_t n) {
    const auto at32 = [b](std::size_t i) {
        return (static_cast<std::uint32_t>(b[i]) << 24) |
               (static_cast<std::uint32_t>(b[i + 1]) << 16) |
               (static_cast<std::uint32_t>(b[i + 2]) << 8) | static_cast<std::uint32_t>(b[i + 3]);
    };
    std::vector<WireField> out;
    std::size_t at = 4;
    while (at + 4 <= n) {
        const int id = (b[at] << 8) | b[at + 1];
        const int type = (b[at + 2] << 8) | b[at + 3];
        at += 4;
        int code = -1;
        if (type == 1 || type == 5) {
            at += 4;
        } else if (type == 2 || type == 6) {
            at += 1;
        } else if (type == 7) {
            at += 8;
        } else if (type == WireBytes::kString && at + 4 <= n) {
            at += 4 + at32(at);
        } else if (type == WireBytes::kObject && at + 8 <= n) {
            code = static_cast<int>(at32(at));
            at += 8 + at32(at + 4);
        } else {
            break;
        }
        out.push_back(WireField{id, type, code});
    }
    return out;
}

inline std::vector<WireField> wireFields(const std::string& bytes) {
    return wireFields(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

}  // namespace vntest
