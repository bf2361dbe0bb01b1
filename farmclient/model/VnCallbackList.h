#pragma once

#include "core/VnList.h"
#include "model/VnCallback.h"

// A job's callbacks; can also be filled from a callback file.
class VnCallbackList : public VnList<VnCallback> {
public:
    enum { kType = 47 };

    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("callback_list"); }

    // Appends a callback for each section of the file that has both a
    // "language" and a "code" option; the section name is the trigger text.
    void load(const VnString& path);
};
