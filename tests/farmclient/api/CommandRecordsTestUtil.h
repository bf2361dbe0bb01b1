#pragma once

// Packed forms of the command records for the record tests: the top-level
// fields of a binary stream (id and field type, nested objects not entered)
// and the XML text.

#include <ostream>
#include <string>
#include <vector>

#include "core/VnPack.h"
#include "core/VnString.h"

namespace cmdtest {

// One top-level field: id, field type and, for an object, its type code.
struct Field {
    int id;
    int type;
    int code;
    bool operator==(const Field& o) const { return id == o.id && type == o.type && code == o.code; }
};
inline Field f(int id, int type, int code = -1) {
    return Field{id, type, code};
}
inline std::ostream& operator<<(std::ostream& os, const Field& x) {
    return os << "(" << x.id << "," << x.type << "," << x.code << ")";
}

inline std::string bytesOf(VnPack& p) {
    p.pack();
    return std::string(p.packContents(), static_cast<size_t>(p.packSize()));
}

inline int unpackFrom(VnPack& p, const std::string& b) {
    return p.unpack(b.data(), static_cast<int>(b.size()));
}

inline std::string xmlOf(VnPack& p) {
    p.packXML();
    return std::string(p.packContents(), static_cast<size_t>(p.packSize()));
}

inline int unpackXmlFrom(VnPack& p, const std::string& xml) {
    const std::string doc = "<pack>\n" + xml + "\n</pack>";
    return p.unpackXML(doc.data(), static_cast<int>(doc.size()));
}

inline long be32(const std::string& b, size_t at) {
    const auto u = [&](size_t i) {
        return static_cast<unsigned long>(static_cast<unsigned char>(b[i]));
    };
    return static_cast<long>((u(at) << 24) | (u(at + 1) << 16) | (u(at + 2) << 8) | u(at + 3));
}

// Top-level fields after the stream header; stops at anything malformed.
inline std::vector<Field> fieldsOf(const std::string& b) {
    std::vector<Field> out;
    size_t at = 4;
    while (at + 4 <= b.size()) {
        const int id =
            (static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]);
        const int type =
            (static_cast<unsigned char>(b[at + 2]) << 8) | static_cast<unsigned char>(b[at + 3]);
        at += 4;
        int code = -1;
        if (type == 1 || type == 5) {
            at += 4;
        } else if (type == 2 || type == 6) {
            at += 1;
        } else if (type == 7) {
            at += 8;
        } else if (type == 3 && at + 4 <= b.size()) {
            at += 4 + static_cast<size_t>(be32(b, at));
        } else if (type == 4 && at + 8 <= b.size()) {
            code = static_cast<int>(be32(b, at));
            at += 8 + static_cast<size_t>(be32(b, at + 4));
        } else {
            break;
        }
        out.push_back(Field{id, type, code});
    }
    return out;
}

}  // namespace cmdtest
