#pragma once

#include <QMap>
#include <QString>
#include <bitset>

namespace model {

// Which job statuses a list shows, as 6 bits; status words that mean the
// same to the user share a bit. An empty mask restricts nothing.
class JobStatusMask {
public:
    static constexpr int kBits = 6;
    using Bits = std::bitset<kBits>;

    JobStatusMask() = default;
    JobStatusMask(const JobStatusMask&) = default;
    JobStatusMask& operator=(const JobStatusMask&) = default;
    virtual ~JobStatusMask() = default;

    // Sets or clears the bit of the status's group; an unknown text changes nothing.
    void store(const QString& status, const bool& on);
    // An unknown text never passes; a known one passes an empty mask or its bit.
    bool isSet(const QString& status) const;
    const Bits& bitmask() const { return bits_; }
    bool masksIntersect(const JobStatusMask& other) const;

    // Status text (exact, lower case) to bit.
    static const QMap<QString, qint8> statusBitValueMap_;

private:
    Bits bits_;
};

}  // namespace model
