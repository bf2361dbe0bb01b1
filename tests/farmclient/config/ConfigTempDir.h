#pragma once

// A private temporary folder per test, removed with everything in it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace vntest {

class TempDir {
public:
    TempDir() {
        std::string base = testing::TempDir();
        if (base.empty()) {
            base = "/tmp/";
        }
        if (base.back() != '/') {
            base += '/';
        }
        std::string templ = base + "vnconfigXXXXXX";
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data())) {
            path_ = buf.data();
        }
    }
    ~TempDir() {
        if (!path_.empty()) {
            const std::string cmd = "rm -rf '" + path_ + "'";
            if (std::system(cmd.c_str()) != 0) {
                // Nothing more to do: the folder is private and temporary.
            }
        }
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Writes a file below the folder (making its parent folders).
    std::string write(const std::string& name, const std::string& content) const {
        mkdirs(name.substr(0, name.rfind('/') == std::string::npos ? 0 : name.rfind('/')));
        const std::string p = file(name);
        FILE* f = std::fopen(p.c_str(), "wb");
        if (f) {
            std::fwrite(content.data(), 1, content.size(), f);
            std::fclose(f);
        }
        return p;
    }
    std::string mkdirs(const std::string& rel) const {
        std::string p = path_;
        size_t start = 0;
        while (start < rel.size()) {
            size_t end = rel.find('/', start);
            if (end == std::string::npos) {
                end = rel.size();
            }
            p += "/" + rel.substr(start, end - start);
            ::mkdir(p.c_str(), 0700);
            start = end + 1;
        }
        return p;
    }

private:
    std::string path_;
};

}  // namespace vntest
