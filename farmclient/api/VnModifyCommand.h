#pragma once

#include "api/VnCommand.h"
#include "api/VnFieldList.h"
#include "model/VnJob.h"

// A command that changes fields of existing jobs: the job carries the new
// values, and the field list names the fields to change (one VnField per
// field, its value the field's name).
class VnModifyCommand : public VnCommand {
public:
    enum { kType = 48 };

    VnModifyCommand() = default;
    VnModifyCommand(const VnModifyCommand& other);
    VnModifyCommand& operator=(const VnModifyCommand& other);
    ~VnModifyCommand() override = default;

    // The command part, then the job, then the field list.
    using VnCommand::copy;
    void copy(const VnModifyCommand& other);

    int type() const override { return kType; }
    // The wire fields: the command's, then this command's own (see
    // VnSubFieldTable.h); the command's four forms walk this table. Not named
    // fields(), which gives the field list.
    static const VnFieldTable& wireFields();
    const VnFieldTable* fieldTable() const override { return &wireFields(); }
    VnString typeXML() const override { return VnString("modify_command"); }

    VnFieldList& fields() { return fields_; }
    const VnFieldList& fields() const { return fields_; }
    const VnJob& job() const { return job_; }
    // Replaces the held job by a copy of the argument.
    void job(const VnJob& job) { job_ = job; }

private:
    VnFieldList fields_;
    VnJob job_;
};
