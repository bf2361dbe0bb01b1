#pragma once

#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"
#include "model/VnJob.h"

// One node of a job graph: a complete job, held by value, and where the
// node sits in a drawing of the graph.
class VnJobNode : public VnPack {
public:
    enum { kType = 114 };

    VnJobNode() = default;
    // Kept for callers that pass a text; the text is not read and the node
    // starts empty, as from the default constructor.
    explicit VnJobNode(const VnString& text);
    VnJobNode(const VnJobNode& other);
    VnJobNode& operator=(const VnJobNode& other);
    ~VnJobNode() override = default;

    void copy(const VnJobNode& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("job_node"); }

    VnJob& job() { return job_; }
    const VnJob& job() const { return job_; }
    int x() const { return x_; }
    void x(int x) { x_ = x; }
    int y() const { return y_; }
    void y(int y) { y_ = y; }

private:
    int x_ = 0;
    int y_ = 0;
    VnJob job_;
};
