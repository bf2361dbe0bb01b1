#pragma once

#include "core/VnBase.h"
#include "core/VnBaseList.h"
#include "core/VnString.h"

class VnPackage;
class VnStringList;

// Owning list of the child nodes of a package tree.
using VnPackageList = VnBaseList<VnPackage>;

// One node of a job's package: a name, a value text and child nodes. A node
// without children is a scalar; its children form a hash when the first
// child is named and an array otherwise. The tree travels as the compact text
// "(" name "=" value children ")", in which a backslash escapes "\", "(",
// ")" and "=".
class VnPackage : public VnBase {
public:
    enum { kType = 167 };
    // objtype() codes.
    enum Kind { kHash = 1, kArray = 2, kScalar = 4 };

    VnPackage() = default;
    explicit VnPackage(const VnString& value);
    VnPackage(const VnString& name, const VnString& value);
    VnPackage(const VnPackage& other);
    VnPackage& operator=(const VnPackage& other);
    ~VnPackage() override = default;

    int type() const override { return kType; }

    // Deep copy of name, value and subtree; the node's own children are deleted first.
    void copy(const VnPackage& other);

    const VnString& name() const { return name_; }
    void name(const VnString& name) { name_ = name; }
    const VnString& value() const { return value_; }
    void value(const VnString& value) { value_ = value; }

    int objtype() const;
    int length() const { return children_.length(); }
    // Child i (0-based), still owned by this node; null outside 0..length()-1.
    VnPackage* get(int i) const;

    // Appends a child, which this node then owns.
    void push(VnPackage* node);
    // Appends a new unnamed child holding the value.
    void push(const VnString& value);
    // The node replaces the child of the same name, or is appended. A replaced
    // child is deleted, since nothing else owns it.
    void set(VnPackage* node);
    void set(const VnString& name, VnPackage* node);
    void set(const VnString& name, const VnString& value);
    // Puts the node at position i, deleting the child there. Returns false, and
    // leaves the node with the caller, for a position outside the list.
    bool set(int i, VnPackage* node);

    // Deletes every child.
    void clear() { children_.clear(); }
    // Empties the child list without deleting the children; the caller has taken them.
    void release() { children_.forget(); }

    VnString compact() const;
    // Reads one node from the start of the text into this node: the name and
    // value read are appended to this node's, the children read to its
    // children. Returns false when the text does not start with "(" (nothing
    // changes) or when it nests deeper than the reader allows; what was read
    // up to that depth is kept.
    bool expand(const VnString& text);

    // Appends every non-empty name and value of the subtree, depth first.
    void _collect(VnStringList& out) const;
    // Writes the tree to standard output, one item a line.
    void _display(int depth) const;

private:
    VnString name_;
    VnString value_;
    VnPackageList children_;
};
