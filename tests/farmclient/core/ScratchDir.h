#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/VnDir.h"

// A fresh folder per test below $TMPDIR (or GoogleTest's temporary folder),
// removed again at the end, so tests never touch fixed /tmp names.
class ScratchDir {
public:
    ScratchDir() {
        std::string base = ::testing::TempDir();
        if (base.empty() || base.back() != '/') {
            base += '/';
        }
        std::string templ = base + "vnvalues.XXXXXX";
        if (::mkdtemp(&templ[0]) != nullptr) {
            path_ = templ;
        }
    }
    ~ScratchDir() {
        if (!path_.empty()) {
            VnDir(VnString(path_.c_str())).remove();
        }
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    VnString vfile(const std::string& name) const { return VnString(file(name).c_str()); }

    // Writes raw bytes to a file in the folder.
    void put(const std::string& name, const std::string& bytes) const {
        FILE* f = std::fopen(file(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::string get(const std::string& name) const {
        std::string out;
        FILE* f = std::fopen(file(name).c_str(), "rb");
        if (!f) {
            return out;
        }
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
            out.append(buf, n);
        }
        std::fclose(f);
        return out;
    }

private:
    std::string path_;
};

inline std::string str(const VnString& s) {
    return std::string(s.value(), s.length());
}
