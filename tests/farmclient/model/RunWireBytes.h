#pragma once

// Hand-built binary object streams for the running-instance, assignment and
// graph record tests. Golden streams are written from the field tables, never
// from the encoders under test; a nested record whose own form is tested in
// its own suite enters through body().

#include <string>
#include <vector>

#include "RecordTestUtil.h"
#include "WireBytes.h"
#include "core/VnPack.h"
#include "core/VnString.h"

namespace runwire {

using Bytes = vntest::WireBytes;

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

// The record tests' own packed forms (one definition, so that files using
// either helper set can share a translation unit).
using rectest::packBytes;
using rectest::xmlOf;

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

// packXML() writes the version element and the object block; the reader
// wants both under one root.
inline int fromXml(VnPack& p, const std::string& doc) {
    const std::string text = "<pack>\n" + doc + "\n</pack>";
    return p.unpackXML(text.data(), static_cast<int>(text.size()));
}

inline int fromBytes(VnPack& p, const Bytes& b) {
    return p.unpack(b.data(), b.size());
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
