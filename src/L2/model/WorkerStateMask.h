#pragma once

#include <QMap>
#include <QString>
#include <bitset>

namespace model {

// Which worker states a list shows, as 7 bits, one per state. An empty mask
// restricts nothing.
class WorkerStateMask {
public:
    static constexpr int kBits = 7;
    using Bits = std::bitset<kBits>;

    WorkerStateMask() = default;
    WorkerStateMask(const WorkerStateMask&) = default;
    WorkerStateMask& operator=(const WorkerStateMask&) = default;
    virtual ~WorkerStateMask() = default;

    // Sets or clears the state's bit; a state not in the table is a caller's
    // error (assertion).
    void store(const QString& state, const bool& on);
    // A text not in the table passes, as does any text for an empty mask.
    bool isSet(const QString& state) const;
    const Bits& bitmask() const { return bits_; }

    // State text (exact, lower case) to bit.
    static const QMap<QString, qint8> stateBitValueMap_;

private:
    Bits bits_;
};

}  // namespace model
