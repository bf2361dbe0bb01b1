#pragma once

// Root of the farm client library's class tree. Every library object can
// name its type code, which the binary object stream and the message
// envelope use to check and to create objects.
class VnBase {
public:
    VnBase() = default;
    VnBase(const VnBase&) = default;
    VnBase& operator=(const VnBase&) = default;
    virtual ~VnBase() = default;

    virtual int type() const = 0;
};
