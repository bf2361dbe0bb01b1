#include "model/SortKey.h"

#include <QDateTime>
#include <QTime>
#include <cmath>
#include <cstring>

namespace model {

namespace {

// The kinds as orderedLess numbers them, read from it once.
struct Kinds {
    int invalid;
    int number;
    int dateTime;
    int time;
};

const Kinds& kinds() {
    static const Kinds known = [] {
        const QVariant invalid;
        const QVariant number(1);
        const QVariant dateTime(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
        const QVariant time(QTime(0, 0));
        return Kinds{OrderedValue(invalid).kind, OrderedValue(number).kind,
                     OrderedValue(dateTime).kind, OrderedValue(time).kind};
    }();
    return known;
}

// A double's bits, turned so that their unsigned order is the numbers'
// order; -0 as 0 (orderedLess takes them as equal) and every NaN as one
// code after every number (orderedLess puts NaN last, NaNs equal).
std::uint64_t numberCode(double number) {
    if (std::isnan(number)) {
        return ~std::uint64_t(0);
    }
    if (number == 0) {
        number = 0;
    }
    std::uint64_t bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    return (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
}

std::uint64_t signedCode(qint64 value) {
    return static_cast<std::uint64_t>(value) ^ 0x8000000000000000ull;
}

}  // namespace

SortKey SortKey::of(const OrderedValue& value) {
    const Kinds& known = kinds();
    SortKey key;
    key.kind = static_cast<std::uint8_t>(value.kind);
    if (value.kind == known.invalid) {
        key.state = kExact;
    } else if (value.kind == known.number) {
        key.state = kExact;
        key.code = numberCode(value.number);
    } else if (value.kind == known.time) {
        // An invalid time before every valid one, as QTime orders them.
        const QTime time = value.value->toTime();
        key.state = kExact;
        key.code = time.isValid() ? std::uint64_t(time.msecsSinceStartOfDay()) + 1 : 0;
    } else if (value.kind == known.dateTime) {
        // Two local times compare by their local clocks, which the time
        // since the epoch does not order everywhere; those, and invalid
        // ones, are compared whole.
        const QDateTime dateTime = value.value->toDateTime();
        if (dateTime.isValid() && dateTime.timeSpec() != Qt::LocalTime) {
            key.state = kExact;
            key.code = signedCode(dateTime.toMSecsSinceEpoch());
        }
    } else if (value.value->userType() == QMetaType::QString) {
        // The text's first four units, missing ones 0 (QString orders by
        // units, a shorter text first).
        const QString& text = *static_cast<const QString*>(value.value->constData());
        const ushort* units = text.utf16();
        const int length = text.size();
        for (int u = 0; u < 4; ++u) {
            key.code = (key.code << 16) | (u < length ? units[u] : 0u);
        }
        key.state = kPrefix;
    }
    return key;
}

}  // namespace model
