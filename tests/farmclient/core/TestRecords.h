/*
 * Supplies record types for tests of two encodings: a binary one that numbers its members and an
 * XML one that names them. A store and its restore must use the same number or name, so encode and
 * decode change as a pair, and so do encodeXML and decodeXML. Records can hold other records and
 * lists, and one type holds a list of its own kind. packBytes turns a record into bytes that can
 * be compared with a stream built by hand.
 */
#pragma once

// Small records that exercise every member kind of the object stream.

#include <string>
#include <vector>

#include "WireBytes.h"
#include "core/VnList.h"
#include "core/VnPack.h"
#include "core/VnString.h"
#include "core/VnStringList.h"

class TestInner : public VnPack {
public:
    enum { kType = 901 };
    // Starts at -1, so a member that no decode has touched can be told from a stored 0.
    int number = -1;
    VnString label;

    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("test_inner"); }
    void copy(const TestInner& o) {
        number = o.number;
        label = o.label;
    }
    void encode() override {
        store(1, number);
        store(2, label);
    }
    void decode() override {
        restore(1, number);
        restore(2, label);
    }
    void encodeXML() override {
        storeXML("number", number);
        storeXML("label", label);
    }
    void decodeXML() override {
        restoreXML("number", number);
        restoreXML("label", label);
    }
};

// Shares member number 1 and the XML name "number" with TestInner, so the type number and type
// name are what tell the two apart.
class TestOther : public VnPack {
public:
    enum { kType = 902 };
    int number = -1;
    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("test_other"); }
    void copy(const TestOther& o) { number = o.number; }
    void encode() override { store(1, number); }
    void decode() override { restore(1, number); }
    void encodeXML() override { storeXML("number", number); }
    void decodeXML() override { restoreXML("number", number); }
};

VN_NAMED_LIST(TestInnerList, TestInner, 903, "test_inner_list");

class TestRecord : public VnPack {
public:
    enum { kType = 900 };
    int i = 0;
    char c = 'z';
    VnString s;
    float f = 0.0f;
    unsigned char u = 0;
    long long ll = 0;
    TestInner inner;
    VnStringList names;
    TestInnerList inners;

    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("test_record"); }
    // Plain members are assigned, while the nested record and the lists go through their own
    // copy(). A new member must be added here as well as in the four encode and decode methods.
    void copy(const TestRecord& o) {
        i = o.i;
        c = o.c;
        s = o.s;
        f = o.f;
        u = o.u;
        ll = o.ll;
        inner.copy(o.inner);
        names.copy(o.names);
        inners.copy(o.inners);
    }
    void encode() override {
        store(1, i);
        store(2, c);
        store(3, s);
        store(4, f);
        store(5, u);
        store(6, ll);
        store(7, inner);
        store(8, names);
        store(9, inners);
    }
    void decode() override {
        restore(1, i);
        restore(2, c);
        restore(3, s);
        restore(4, f);
        restore(5, u);
        restore(6, ll);
        restore(7, inner);
        restore(8, names);
        restore(9, inners);
    }
    void encodeXML() override {
        storeXML("i", i);
        storeXML("c", c);
        storeXML("s", s);
        storeXML("f", f);
        storeXML("u", u);
        storeXML("ll", ll);
        storeXML("inner", inner);
        storeXML("names", names);
        storeXML("inners", inners);
    }
    void decodeXML() override {
        restoreXML("i", i);
        restoreXML("c", c);
        restoreXML("s", s);
        restoreXML("f", f);
        restoreXML("u", u);
        restoreXML("ll", ll);
        restoreXML("inner", inner);
        restoreXML("names", names);
        restoreXML("inners", inners);
    }
};

// A record that nests itself through a list, for depth tests.
class TestNode;
// TestNode holds this list by value, so the list type has to be declared first, while TestNode is
// still an incomplete type.
VN_NAMED_LIST(TestNodeList, TestNode, 905, "test_node_list");
class TestNode : public VnPack {
public:
    enum { kType = 904 };
    int id = 0;
    // An empty list ends the nesting; a tree of depth n is built by pushing nodes into the
    // children of nodes.
    TestNodeList children;
    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("test_node"); }
    void copy(const TestNode& o) {
        id = o.id;
        children.copy(o.children);
    }
    void encode() override {
        store(1, id);
        store(2, children);
    }
    void decode() override {
        restore(1, id);
        restore(2, children);
    }
    void encodeXML() override {
        storeXML("id", id);
        storeXML("children", children);
    }
    void decodeXML() override {
        restoreXML("id", id);
        restoreXML("children", children);
    }
};

// pack() has to run first, since packContents() and packSize() describe its result. The bytes are
// copied out, so the vector stays valid when p is packed again or destroyed.
inline std::vector<unsigned char> packBytes(VnPack& p) {
    p.pack();
    const unsigned char* b = reinterpret_cast<const unsigned char*>(p.packContents());
    return std::vector<unsigned char>(b, b + p.packSize());
}

// Streams built by hand.
using Bytes = vntest::WireBytes;
