#pragma once

#include <sys/types.h>

#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"

// A file as a farm record (its name, the path it was read from and its whole
// content, carried in messages and in VnFileList), and the library's helpers
// for reading, writing and examining single files.
//
// Nothing throws or logs: every failure shows in the result. Opening never
// blocks on a FIFO or device (a path that is not a regular file reads as
// missing), and loads are limited to kMaxLoad bytes so that the content fits
// a VnString.
class VnFile : public VnPack {
public:
    enum { kType = 105 };
    // Largest content that load(), read() and loadpos() put into a string.
    static constexpr long long kMaxLoad = 256LL * 1024 * 1024;

    VnFile();
    explicit VnFile(const VnString& path);
    VnFile(const VnFile& other);
    VnFile& operator=(const VnFile& other);
    ~VnFile() override;

    void copy(const VnFile& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("file"); }

    // Replaces data, name and source when path is a regular file that opens;
    // otherwise nothing changes. False in that case.
    bool read(const VnString& path);
    bool write(const VnString& path) const { return save(path, data_); }

    const VnString& name() const { return name_; }
    const VnString& source() const { return source_; }
    const VnString& data() const { return data_; }

    // ---- single files (links followed) ----
    static bool exists(const VnString& path);  // an existing regular file
    static long long size(const VnString& path);
    static int modified(const VnString& path);  // Unix seconds; 0 on failure
    static VnString load(const VnString& path);
    // Appends up to count bytes from byte pos (negative: counted back from
    // the end) to out. Returns the position after the last byte read, or -1
    // when the reading reached the end of the file or the file is missing.
    static int loadpos(const VnString& path, int pos, int count, VnString& out);
    static int loadpos(const VnString& path, int pos, VnString& out) {
        return loadpos(path, pos, -1, out);
    }
    // Creates or truncates; false when the file does not open or a write
    // fails.
    static bool save(const VnString& path, const VnString& text);
    static void append(const VnString& path, const VnString& text);
    static bool touch(const VnString& path);
    static bool writable(const VnString& path);
    static bool remove(const VnString& path);
    static bool chown(const VnString& path, uid_t uid, gid_t gid);
    static bool chmod(const VnString& path, mode_t mode);
    static bool hidden(const VnString&) { return false; }
    static bool clearhidden(const VnString&) { return false; }

    // ---- per-user files in shared folders such as /tmp ----
    // The file is never reached through a symbolic link and must be a
    // regular file owned by the process's effective user; anything else is
    // treated as missing (another user could have planted it).
    static bool loadowned(const VnString& path, VnString& out);
    // Creates (mode 0600) or replaces the content of such a file; false when
    // the path is a link, not a regular file, owned by someone else, or a
    // write fails.
    static bool saveowned(const VnString& path, const VnString& text);

    // ---- names ----
    static VnString filename(const VnString& path);  // after the last "/"
    static VnString dirbase(const VnString& path);   // before the last "/"
    // "vorn<pid>u<n>.tmp", n counting up from 0 in this process.
    static VnString uniquefile();

private:
    VnString name_;
    VnString source_;
    VnString data_;
};
