#pragma once

// A private temporary folder per test, removed with everything in it.

#include "TempFolder.h"

namespace vntest {

class TempDir : public TempFolder {
public:
    TempDir() : TempFolder("vnconfig") {}
};

}  // namespace vntest
