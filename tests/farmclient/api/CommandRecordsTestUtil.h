#pragma once

// Packed forms of the command records for the record tests: the top-level
// fields of a binary stream (id and field type, nested objects not entered)
// and the XML text.

#include <string>
#include <vector>

#include "WireBytes.h"
#include "core/VnPack.h"
#include "core/VnString.h"

namespace cmdtest {

// One top-level field: id, field type and, for an object, its type code.
using Field = vntest::WireField;
inline Field f(int id, int type, int code = -1) {
    return Field{id, type, code};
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

// Top-level fields after the stream header; stops at anything malformed.
inline std::vector<Field> fieldsOf(const std::string& b) {
    return vntest::wireFields(b);
}

}  // namespace cmdtest
