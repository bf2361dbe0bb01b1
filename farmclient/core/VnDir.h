#pragma once

#include <sys/types.h>

#include <vector>

#include "core/VnBase.h"
#include "core/VnString.h"

// A directory listing (read once at construction, "." and ".." included, in
// the order the system lists them) and the library's directory helpers.
//
// Tree walks never follow symbolic links and work relative to open
// directories, so a link swapped in during a walk cannot redirect a removal
// outside the tree. They descend at most kMaxDepth levels; deeper parts are
// left alone (removal) or not counted (size).
class VnDir : public VnBase {
public:
    enum { kType = 78 };
    static constexpr int kMaxDepth = 256;

    explicit VnDir(const VnString& path);
    ~VnDir() override;

    int type() const override { return kType; }

    int length() const;
    // Entry i, or null outside 0..length()-1.
    const VnString* get(int i) const;
    const VnString& dir() const { return path_; }

    // Creates the directory with mode 0777 (not narrowed by the umask); the
    // mode argument is not used. A directory that exists already keeps its
    // mode. True when the creation succeeded.
    bool make(int mode);
    // Removes the directory with everything in it; always true. Links inside
    // the tree are removed, never followed; when the path itself is a link,
    // nothing is removed.
    bool remove();

    static bool isdir(const VnString& path);
    static bool isfile(const VnString& path);
    static bool islink(const VnString& path);
    // The permission bits are exactly rwx for owner, group and others.
    static bool fullaccess(const VnString& path);
    // Bytes in the tree below path: files and directories, links not counted.
    static long long size(const VnString& path);
    static bool chdir(const VnString&) { return false; }
    // Creates every missing directory along the path with mode 0777 (the
    // mode argument is not used). True when the whole path is a directory
    // afterwards.
    static bool make(const VnString& path, int mode);

private:
    VnString path_;
    std::vector<VnString> entries_;
};
