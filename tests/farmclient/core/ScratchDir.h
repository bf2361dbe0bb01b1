#pragma once

#include <string>

#include "TempFolder.h"
#include "core/VnString.h"

// A fresh folder per test (vntest::TempFolder), with its file names also as
// the library's strings.
class ScratchDir : public vntest::TempFolder {
public:
    ScratchDir() : TempFolder("vnvalues.") {}

    VnString vfile(const std::string& name) const { return VnString(file(name)); }
    // Raw bytes into and out of a file in the folder.
    void put(const std::string& name, const std::string& bytes) const { write(name, bytes); }
    std::string get(const std::string& name) const { return read(name); }
};
