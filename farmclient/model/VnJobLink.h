#pragma once

#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"

// One edge of a job graph: the job labelled end waits for the job labelled
// start. Labels are the jobs' label fields, not their ids, because the jobs
// of a graph have no ids until the supervisor accepts them.
class VnJobLink : public VnPack {
public:
    enum { kType = 111 };

    VnJobLink() = default;
    // Kept for callers that pass a text; the text is not read and the link
    // starts empty, as from the default constructor.
    explicit VnJobLink(const VnString& text);
    VnJobLink(const VnJobLink& other);
    VnJobLink& operator=(const VnJobLink& other);
    ~VnJobLink() override = default;

    void copy(const VnJobLink& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("job_link"); }

    const VnString& startlabel() const { return start_; }
    void startlabel(const VnString& label) { start_ = label; }
    const VnString& endlabel() const { return end_; }
    void endlabel(const VnString& label) { end_ = label; }

private:
    VnString start_;
    VnString end_;
};
