#pragma once

// Helpers of the object-model tests: readable strings, a builder for
// expected stream bytes written by hand from the field tables, and the
// binary and XML round trips.

#include <gtest/gtest.h>

#include <string>

#include "WireBytes.h"
#include "core/VnPack.h"
#include "core/VnString.h"

namespace model_test {

using Bytes = vntest::WireBytes;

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
