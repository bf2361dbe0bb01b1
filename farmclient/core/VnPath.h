#pragma once

#include "core/VnBase.h"
#include "core/VnString.h"
#include "core/VnStringList.h"

class VnPathMap;

// A path text classified by its form (Unix, DOS drive, UNC share, NFS
// host:/export), with the operations that workers seeing the same files under
// different names need: make absolute under a root, cut components and
// translate through a path map. Nothing here touches the file system.
class VnPath : public VnBase {
public:
    enum PathType { kUnknown = 0, kUnc = 1, kDos = 2, kUnix = 3, kNfs = 4 };

    VnPath();
    explicit VnPath(const VnString& text);

    enum { kType = 77 };
    int type() const override { return kType; }

    VnString& value() { return text_; }
    const VnString& value() const { return text_; }
    void value(const VnString& text);
    int pathtype() const { return pathtype_; }
    VnString pathtypestring() const;
    bool isFullPath() const;

    void root(const VnString& dir);
    VnString strip(const VnString& prefix, int style) const;
    VnString translate(VnPathMap& map) const;

    static int analyse(const VnString& text);
    static void split(const VnString& text, VnStringList& out);
    static int match(const VnString& a, const VnString& b);
    static VnString chomp(const VnString& text, int n);
    static VnString chomp(const VnString& text) { return chomp(text, 1); }
    static VnString normalize(const VnString& text);

private:
    VnString text_;
    int pathtype_ = kUnknown;
};
