#pragma once

#include "api/VnCommand.h"

// A command that moves jobs to the top (direction 1) or the bottom
// (direction 2) of the queue.
class VnBumpCommand : public VnCommand {
public:
    enum { kType = 69 };
    enum Direction { kTop = 1, kBottom = 2 };

    VnBumpCommand() = default;
    VnBumpCommand(const VnBumpCommand& other);
    VnBumpCommand& operator=(const VnBumpCommand& other);
    ~VnBumpCommand() override = default;

    using VnCommand::copy;
    void copy(const VnBumpCommand& other);

    int type() const override { return kType; }
    // The wire fields: the command's, then this command's own (see
    // VnSubFieldTable.h); the command's four forms walk this table.
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("bump_command"); }

    int diff() const { return diff_; }
    void diff(int v) { diff_ = v; }
    int direction() const { return direction_; }
    void direction(int v) { direction_ = v; }
    // "top", "bottom", or an empty text for any other direction.
    VnString directionstring() const;

private:
    int diff_ = 0;
    int direction_ = 0;
};
