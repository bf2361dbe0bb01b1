#pragma once

// The environment a job runs with: variables (names and values in order,
// names may repeat), the file-creation mask, the working directory and a
// table of drive mounts. A farm record that travels inside every job.

#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"
#include "core/VnStringHash.h"
#include "core/VnStringList.h"

class VnEnv : public VnPack {
public:
    enum { kType = 49 };

    VnEnv();
    VnEnv(const VnEnv& other);
    VnEnv& operator=(const VnEnv& other);
    ~VnEnv() override;

    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("env"); }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }

    void copy(const VnEnv& other);

    // The value of the first variable with that name, or an empty text.
    const VnString& value(const VnString& name) const;
    bool exists(const VnString& name) const;
    // Replaces the first variable of that name in place, or appends one.
    void set(const VnString& name, const VnString& value);
    void clear();
    const VnStringList& keys() const { return _keys; }
    const VnStringList& values() const { return _values; }
    VnStringList& keys() { return _keys; }
    VnStringList& values() { return _values; }

    const VnString& cwd() const { return _cwd; }
    void set_cwd(const VnString& dir) { _cwd = dir; }
    int mask() const { return _mask; }
    void set_mask(int m) { _mask = m; }

    // Captures the variables, file-creation mask and working directory of
    // the current process (mounts stay).
    void setToEnv();
    // Captures a user's login environment through "su"; falls back to the
    // current process when that cannot be started.
    void setToEnv(const VnString& user, const VnString& shell);

    void mount(const VnString& name, const VnString& value);
    const VnString& mount(const VnString& name) const;
    bool mount(const VnString& name, VnString& first, VnString& second, VnString& third) const;
    int mountcount() const;
    void mounts(VnStringList& list) const;
    void mountclear();
    void mountmap(const VnString& text);
    void mountmap(const char* bytes, int length);

    VnString convert() const;
    void revert(const VnString& text);
    void revert(const char* bytes, int length);
    void modify(const VnEnv& other);

    static VnString valueEnv(const VnString& name);
    static void setEnv(const VnString& name, const VnString& value);
    static void _mountsplit(const VnString& value, VnString& first, VnString& second,
                            VnString& third);

    // The program that setToEnv(user, shell) runs; "su" unless replaced
    // (tests put a stand-in here).
    static void loginprogram(const VnString& path);

private:
    int _find(const VnString& name) const;

    VnStringList _keys;
    VnStringList _values;
    int _mask = 0;
    VnString _cwd;
    VnStringHash _mounts;
    VnString _empty;
};
