#pragma once

// Helpers for the record tests: streams built by hand, and the packed forms
// of a record as bytes and text.

#include <string>
#include <vector>

#include "WireBytes.h"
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

// Streams built by hand.
using Bytes = vntest::WireBytes;

// Field ids of a packed stream in order (header skipped); nested objects are
// not descended into.
std::vector<int> fieldIds(const ByteVec& b);

}  // namespace rectest
