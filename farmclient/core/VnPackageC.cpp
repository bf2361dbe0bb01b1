/*
 * Offers the package tree to C callers as plain structs, with functions to build, read, destroy,
 * serialise and parse them. Nodes, their texts and their child arrays come from realloc() and go
 * back through free(), and destroying a node takes its whole subtree along. Text conversion is
 * done by the templates of VnPackageText.h working through CTraits. Both compact calls return a
 * pointer into one buffer per thread, so a caller must copy the text before making another such
 * call or destroying a node on that thread.
 */
#include "core/VnPackageC.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/VnPackageText.h"

namespace {

// The output of the last compact call, one per thread: the documented
// lifetime ("until the next compact or destroy") then holds per thread and
// two threads never overwrite each other's text.
thread_local std::string tOutput;

// With old null this allocates afresh. On failure the old block stays valid and the field pointing
// to it is unchanged, because the throw comes before any assignment.
void* checkedRealloc(void* old, size_t bytes) {
    void* p = std::realloc(old, bytes);
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

// Replaces *field with a zero-terminated copy of the bytes; empty becomes null.
void assignText(char*& field, int& fieldLength, const char* bytes, size_t n) {
    if (n == 0) {
        std::free(field);
        field = nullptr;
        fieldLength = 0;
        return;
    }
    // Copying before the free lets bytes point into the field itself, and leaves the old text in
    // place if the allocation throws.
    char* copy = static_cast<char*>(checkedRealloc(nullptr, n + 1));
    std::memcpy(copy, bytes, n);
    copy[n] = '\0';
    std::free(field);
    field = copy;
    fieldLength = static_cast<int>(n);
}

void appendText(char*& field, int& fieldLength, const std::string& more) {
    if (more.empty()) {
        return;
    }
    // Appending cde to ab asks for 2 + 3 + 1 = 6 bytes, puts the zero at index 5 and sets the
    // length to 5.
    const size_t old = static_cast<size_t>(fieldLength);
    field = static_cast<char*>(checkedRealloc(field, old + more.size() + 1));
    std::memcpy(field + old, more.data(), more.size());
    field[old + more.size()] = '\0';
    fieldLength = static_cast<int>(old + more.size());
}

void destroyTree(_vn_package_pack* node) {
    if (!node) {
        return;
    }
    for (int i = 0; i < node->count; ++i) {
        destroyTree(node->children[i]);
    }
    std::free(node->children);
    std::free(node->name);
    std::free(node->value);
    std::free(node);
}

// Starts with null pointers and zero counts, which realloc() and free() accept, so an untouched
// node can be filled or destroyed like any other.
_vn_package_pack* newNode() {
    auto* node = static_cast<_vn_package_pack*>(checkedRealloc(nullptr, sizeof(_vn_package_pack)));
    *node = _vn_package_pack{nullptr, 0, nullptr, 0, nullptr, 0};
    return node;
}

void pushChild(_vn_package_pack* node, _vn_package_pack* child) {
    node->children = static_cast<_vn_package_pack**>(checkedRealloc(
        node->children, sizeof(_vn_package_pack*) * static_cast<size_t>(node->count + 1)));
    // The count grows only once the larger array exists, so a throw above leaves the node and the
    // child as they were.
    node->children[node->count++] = child;
}

struct CTraits {
    using Node = _vn_package_pack;
    static Node* create() { return newNode(); }
    static void destroy(Node* n) { destroyTree(n); }
    static void append(Node* parent, Node* child) { pushChild(parent, child); }
    static void appendName(Node* n, const std::string& s) { appendText(n->name, n->name_len, s); }
    static void appendValue(Node* n, const std::string& s) {
        appendText(n->value, n->value_len, s);
    }
    static void setName(Node* n, const std::string& s) {
        assignText(n->name, n->name_len, s.data(), s.size());
    }
    static void setValue(Node* n, const std::string& s) {
        assignText(n->value, n->value_len, s.data(), s.size());
    }
    static const char* name(const Node* n, int& length) {
        // An empty text is stored as null, so the templates are given an empty string in its
        // place.
        length = n->name ? n->name_len : 0;
        return n->name ? n->name : "";
    }
    static const char* value(const Node* n, int& length) {
        length = n->value ? n->value_len : 0;
        return n->value ? n->value : "";
    }
    static int count(const Node* n) { return n->count; }
    static const Node* child(const Node* n, int i) { return n->children[i]; }
};

}  // namespace

extern "C" {

_vn_package_pack* vn_package_new(void) {
    return newNode();
}

int vn_package_set_name(_vn_package_pack* node, const char* text) {
    if (!node || !text) {
        return 0;
    }
    // An empty text clears the name to null and still counts as success.
    assignText(node->name, node->name_len, text, std::strlen(text));
    return 1;
}

int vn_package_set_value(_vn_package_pack* node, const char* text) {
    if (!node || !text) {
        return 0;
    }
    assignText(node->value, node->value_len, text, std::strlen(text));
    return 1;
}

const char* vn_package_get_name(const _vn_package_pack* node) {
    return node ? node->name : nullptr;
}

const char* vn_package_get_value(const _vn_package_pack* node) {
    return node ? node->value : nullptr;
}

int vn_package_name_len(const _vn_package_pack* node) {
    return node ? node->name_len : 0;
}

int vn_package_value_len(const _vn_package_pack* node) {
    return node ? node->value_len : 0;
}

int vn_package_list_len(const _vn_package_pack* node) {
    return node ? node->count : 0;
}

_vn_package_pack* vn_package_list_get(const _vn_package_pack* node, int i) {
    if (!node || i < 0 || i >= node->count) {
        return nullptr;
    }
    return node->children[i];
}

// The child is linked, not copied: destroying the parent frees it, so the caller must not destroy
// it separately.
int vn_package_list_push(_vn_package_pack* node, _vn_package_pack* child) {
    if (!node || !child) {
        return 0;
    }
    pushChild(node, child);
    return 1;
}

int vn_package_destroy(_vn_package_pack* node) {
    if (!node) {
        return 0;
    }
    destroyTree(node);
    // Swapping with a temporary gives the buffer's memory back, which clear() need not do; text
    // returned earlier on this thread is gone from here on.
    std::string().swap(tOutput);
    return 1;
}

const char* vn_package_compact(const _vn_package_pack* node) {
    if (!node) {
        return nullptr;
    }
    tOutput.clear();
    vnpackage::writeCompact<CTraits>(tOutput, node);
    return tOutput.c_str();
}

const char* vn_package_xml_compact(const _vn_package_pack* node) {
    if (!node) {
        return nullptr;
    }
    tOutput.clear();
    vnpackage::writeXml<CTraits>(tOutput, node);
    return tOutput.c_str();
}

_vn_package_pack* vn_package_expand(const char* text) {
    if (!text || !*text) {
        return nullptr;
    }
    _vn_package_pack* root = newNode();
    vnpackage::Reader<CTraits> reader(text, std::strlen(text));
    reader.readCompact(root);
    return root;
}

_vn_package_pack* vn_package_xml_expand(const char* text) {
    if (!text || !*text) {
        return nullptr;
    }
    _vn_package_pack* root = newNode();
    vnpackage::Reader<CTraits> reader(text, std::strlen(text));
    reader.readXml(root);
    return root;
}

int vn_package_archive(const _vn_package_pack* node, const char* path) {
    if (!node || !path) {
        return 0;
    }
    std::string text;
    vnpackage::writeCompact<CTraits>(text, node);
    std::FILE* f = std::fopen(path, "wb");
    if (!f) {
        return 0;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The file is closed even after a short write, and the close is checked because buffered bytes
    // may fail only when they are flushed there.
    const bool closed = std::fclose(f) == 0;
    return written && closed ? 1 : 0;
}

_vn_package_pack* vn_package_recover(const char* path) {
    if (!path) {
        return nullptr;
    }
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        return nullptr;
    }
    std::string text;
    char buffer[65536];
    size_t n = 0;
    // A file of 150000 bytes arrives as 65536, 65536 and 18928; the next read returns 0 and ends
    // the loop.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        text.append(buffer, n);
    }
    std::fclose(f);
    // The compact text is read as a C text, as vn_package_expand would see it.
    return vn_package_expand(text.c_str());
}

}  // extern "C"
