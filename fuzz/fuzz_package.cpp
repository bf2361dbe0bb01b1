// Package text from a peer or a job file: the compact form through both
// readers (the class and the C interface), and the XML variant. Checks that
// the two readers agree and that writing what was read is stable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/VnPackage.h"
#include "core/VnPackageC.h"

namespace {

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

std::string compactOf(const _vn_package_pack* node) {
    const char* text = vn_package_compact(node);
    return text ? std::string(text) : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The C interface reads C texts: everything up to the first zero byte.
    const std::string text(reinterpret_cast<const char*>(data),
                           strnlen(reinterpret_cast<const char*>(data), size));

    _vn_package_pack* tree = vn_package_expand(text.c_str());
    check((tree == nullptr) == text.empty());
    if (tree) {
        const std::string once = compactOf(tree);

        VnPackage node;
        node.expand(VnString(text.c_str()));
        const VnString mine = node.compact();
        check(once == std::string(mine.value(), static_cast<size_t>(mine.length())));

        // What the writer produced reads back to the same tree.
        _vn_package_pack* again = vn_package_expand(once.c_str());
        check(compactOf(again) == once);
        vn_package_destroy(again);

        const std::string xml = vn_package_xml_compact(tree);
        _vn_package_pack* fromXml = vn_package_xml_expand(xml.c_str());
        check(fromXml != nullptr);
        vn_package_destroy(fromXml);
        vn_package_destroy(tree);
    }

    _vn_package_pack* xmlTree = vn_package_xml_expand(text.c_str());
    check((xmlTree == nullptr) == text.empty());
    if (xmlTree) {
        vn_package_xml_compact(xmlTree);
        vn_package_compact(xmlTree);
        vn_package_destroy(xmlTree);
    }
    return 0;
}
