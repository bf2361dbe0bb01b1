#pragma once

// A private temporary folder per test (or benchmark) below the temporary
// folder GoogleTest uses ($TEST_TMPDIR, else $TMPDIR, else /tmp), removed with
// everything in it, so tests never touch fixed /tmp names.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace vntest {

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "vntest") {
        std::string templ = base() + prefix + "XXXXXX";
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data())) {
            path_ = buf.data();
        }
    }
    ~TempFolder() {
        if (!path_.empty()) {
            std::error_code ignored;  // private and temporary: nothing more to do
            std::filesystem::remove_all(path_, ignored);
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Empty when no folder could be made.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Makes the folders of rel below this one; returns the deepest.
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
    // Writes a file below the folder (making its parents); a mode other than
    // 0 is set on it afterwards.
    std::string write(const std::string& name, const std::string& content, mode_t mode = 0) const {
        const size_t slash = name.rfind('/');
        if (slash != std::string::npos) {
            mkdirs(name.substr(0, slash));
        }
        const std::string p = file(name);
        std::ofstream(p, std::ios::binary) << content;
        if (mode != 0) {
            ::chmod(p.c_str(), mode);
        }
        return p;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool exists(const std::string& name) const { return ::access(file(name).c_str(), F_OK) == 0; }

    // The folder that temporary folders are made in, ending in '/'.
    static std::string base() {
        for (const char* name : {"TEST_TMPDIR", "TMPDIR"}) {
            const char* v = std::getenv(name);
            if (v != nullptr && *v != '\0') {
                std::string b = v;
                return b.back() == '/' ? b : b + '/';
            }
        }
        return "/tmp/";
    }

private:
    std::string path_;
};

}  // namespace vntest
