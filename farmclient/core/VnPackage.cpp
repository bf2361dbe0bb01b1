/*
 * Keeps a tree of named values in which a node owns its children, and turns it into compact text
 * and back. The parsing and writing are done by templates of VnPackageText.h, which reach the
 * nodes through a traits struct, so compact() and expand() only bridge between VnString and what
 * the templates take. The calls that add or replace children take over the pointer they accept,
 * and replacing deletes the node that was there before. Copying, collecting and display recurse
 * over the subtree.
 */
#include "core/VnPackage.h"

#include <string>

#include "core/VnDiagnostics.h"
#include "core/VnPackageText.h"
#include "core/VnStringList.h"

namespace {

struct PackageTraits {
    using Node = VnPackage;
    static Node* create() { return new VnPackage(); }
    static void destroy(Node* n) { delete n; }
    static void append(Node* parent, Node* child) { parent->push(child); }
    // The accessors expose the text as const, so the new piece is added to a copy that then
    // replaces it.
    static void appendName(Node* n, const std::string& s) {
        VnString name(n->name());
        name.append(s.data(), static_cast<int>(s.size()));
        n->name(name);
    }
    static void appendValue(Node* n, const std::string& s) {
        VnString value(n->value());
        value.append(s.data(), static_cast<int>(s.size()));
        n->value(value);
    }
    static void setName(Node* n, const std::string& s) {
        n->name(VnString(s.data(), static_cast<int>(s.size())));
    }
    static void setValue(Node* n, const std::string& s) {
        n->value(VnString(s.data(), static_cast<int>(s.size())));
    }
    static const char* name(const Node* n, int& length) {
        length = n->name().length();
        return n->name().value();
    }
    static const char* value(const Node* n, int& length) {
        length = n->value().length();
        return n->value().value();
    }
    static int count(const Node* n) { return n->length(); }
    static const Node* child(const Node* n, int i) { return n->get(i); }
};

}  // namespace

VnPackage::VnPackage(const VnString& value) : value_(value) {}

VnPackage::VnPackage(const VnString& name, const VnString& value) : name_(name), value_(value) {}

VnPackage::VnPackage(const VnPackage& other) : VnBase(other) {
    copy(other);
}

VnPackage& VnPackage::operator=(const VnPackage& other) {
    copy(other);
    return *this;
}

void VnPackage::copy(const VnPackage& other) {
    // Without this check, self-assignment would delete the children before they could be copied.
    if (&other == this) {
        return;
    }
    name_ = other.name_;
    value_ = other.value_;
    children_.clear();
    for (int i = 0; i < other.length(); ++i) {
        if (const VnPackage* child = other.get(i)) {
            children_.push(new VnPackage(*child));
        }
    }
}

// Only the first child decides: a first child without a name makes an array even if a later one is
// named.
int VnPackage::objtype() const {
    if (length() == 0) {
        return kScalar;
    }
    const VnPackage* first = get(0);
    return first && first->name_.length() > 0 ? kHash : kArray;
}

VnPackage* VnPackage::get(int i) const {
    return children_.get(i);
}

void VnPackage::push(VnPackage* node) {
    if (node) {
        children_.push(node);
    }
}

void VnPackage::push(const VnString& value) {
    children_.push(new VnPackage(value));
}

void VnPackage::set(VnPackage* node) {
    if (!node) {
        return;
    }
    // Unnamed nodes compare equal too, so setting one replaces the first unnamed child instead of
    // adding a second.
    for (int i = 0; i < length(); ++i) {
        VnPackage* child = get(i);
        if (child && child->name_ == node->name_) {
            set(i, node);
            return;
        }
    }
    children_.push(node);
}

void VnPackage::set(const VnString& name, VnPackage* node) {
    if (!node) {
        return;
    }
    node->name(name);
    set(node);
}

void VnPackage::set(const VnString& name, const VnString& value) {
    set(new VnPackage(name, value));
}

bool VnPackage::set(int i, VnPackage* node) {
    if (!node || i < 0 || i >= length()) {
        return false;
    }
    VnPackage* old = get(i);
    // Putting a child back where it already sits must not reach the delete below, which would free
    // the node still in the list.
    if (old == node) {
        return true;
    }
    children_.set(node, i);
    delete old;
    return true;
}

VnString VnPackage::compact() const {
    std::string out;
    vnpackage::writeCompact<PackageTraits>(out, this);
    return VnString(out.data(), static_cast<int>(out.size()));
}

bool VnPackage::expand(const VnString& text) {
    vnpackage::Reader<PackageTraits> reader(text.value(), static_cast<size_t>(text.length()));
    // The depth is asked after the read, since it is the read that finds it out.
    return reader.readCompact(this) && !reader.tooDeep();
}

void VnPackage::_collect(VnStringList& out) const {
    if (name_.length() > 0) {
        // The list gets copies, so its entries do not point into the tree.
        out.push(new VnString(name_));
    }
    if (value_.length() > 0) {
        out.push(new VnString(value_));
    }
    for (int i = 0; i < length(); ++i) {
        if (const VnPackage* child = get(i)) {
            child->_collect(out);
        }
    }
}

void VnPackage::_display(int depth) const {
    // Two spaces per level, so depth 3 gives 6; a negative depth counts as 0, as the cast would
    // turn it into a huge length.
    const std::string indent(static_cast<size_t>(depth > 0 ? depth * 2 : 0), ' ');
    VnDiagnostics::write(VnDiagnostics::kDisplay,
                         indent + name_.value() + " => " + value_.value() + '\n');
    if (length() == 0) {
        return;
    }
    const bool hash = objtype() == kHash;
    VnDiagnostics::write(VnDiagnostics::kDisplay, indent + (hash ? "{" : "(") + '\n');
    for (int i = 0; i < length(); ++i) {
        if (const VnPackage* child = get(i)) {
            child->_display(depth + 1);
        }
    }
    VnDiagnostics::write(VnDiagnostics::kDisplay, indent + (hash ? "}" : ")") + '\n');
}
