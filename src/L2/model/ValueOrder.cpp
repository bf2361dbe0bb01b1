#include "model/ValueOrder.h"

#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace model {

namespace {

enum class Kind { Invalid, Number, DateTime, Time, Text };

// False only when the text cannot read as a number: its first character
// that is not a space is ASCII and none a number starts with (a digit, a
// sign, a point, or the i or n of "inf" and "nan"). Most texts of a list
// (names, paths, states) are told apart here, where reading them as a
// number would make a Latin-1 copy of each for the conversion.
bool mayReadAsNumber(const QString& text) {
    for (const QChar c : text) {
        if (c.isSpace()) {
            continue;
        }
        const ushort u = c.unicode();
        if (u >= 0x80) {
            return true;
        }
        return (u >= '0' && u <= '9') || u == '+' || u == '-' || u == '.' || u == 'i' || u == 'I' ||
               u == 'n' || u == 'N';
    }
    return true;
}

Kind kindOf(const QVariant& value, double* number) {
    if (!value.isValid()) {
        return Kind::Invalid;
    }
    const int type = value.userType();
    if (type == QMetaType::QDateTime) {
        return Kind::DateTime;
    }
    if (type == QMetaType::QTime) {
        return Kind::Time;
    }
    if (type == QMetaType::QString &&
        !mayReadAsNumber(*static_cast<const QString*>(value.constData()))) {
        return Kind::Text;
    }
    bool isNumber = false;
    *number = value.toDouble(&isNumber);
    return isNumber ? Kind::Number : Kind::Text;
}

}  // namespace

OrderedValue::OrderedValue(const QVariant& value) : value(&value) {
    kind = static_cast<int>(kindOf(value, &number));
}

bool orderedLess(const OrderedValue& left, const OrderedValue& right) {
    if (left.kind != right.kind) {
        return left.kind < right.kind;
    }
    switch (static_cast<Kind>(left.kind)) {
        case Kind::Invalid:
            return false;
        case Kind::Number:
            // NaN after every other number.
            if (std::isnan(left.number) || std::isnan(right.number)) {
                return !std::isnan(left.number) && std::isnan(right.number);
            }
            return left.number < right.number;
        case Kind::DateTime:
            return left.value->toDateTime() < right.value->toDateTime();
        case Kind::Time:
            return left.value->toTime() < right.value->toTime();
        case Kind::Text:
            // Two texts compare where they are, without a copy of each.
            if (left.value->userType() == QMetaType::QString &&
                right.value->userType() == QMetaType::QString) {
                return *static_cast<const QString*>(left.value->constData()) <
                       *static_cast<const QString*>(right.value->constData());
            }
            return left.value->toString() < right.value->toString();
    }
    return false;
}

bool orderedLess(const QVariant& left, const QVariant& right) {
    return orderedLess(OrderedValue(left), OrderedValue(right));
}

bool orderedAsText(const OrderedValue& value) {
    return value.kind == static_cast<int>(Kind::Text);
}

bool orderedAsText(const QVariant& value) {
    double number = 0;
    return kindOf(value, &number) == Kind::Text;
}

std::vector<int> orderedPlaces(const std::vector<QVariant>& values) {
    const std::size_t count = values.size();
    std::vector<OrderedValue> read;
    read.reserve(count);
    for (const QVariant& value : values) {
        read.emplace_back(value);
    }
    // The values that are not texts, and those texts that are not QStrings,
    // are few: they keep the comparison of every pair.
    std::vector<int> others;
    // The texts are copied into one block, where they lie side by side
    // rather than wherever each was made: where each starts, then the keys.
    struct TextAt {
        std::size_t offset;
        std::size_t length;
        int index;
    };
    std::vector<TextAt> textAt;
    std::vector<char16_t> block;
    bool otherTexts = false;
    for (std::size_t i = 0; i < count; ++i) {
        const QVariant& value = values[i];
        if (read[i].kind != static_cast<int>(Kind::Text)) {
            others.push_back(static_cast<int>(i));
            continue;
        }
        if (value.userType() != QMetaType::QString) {
            otherTexts = true;
            others.push_back(static_cast<int>(i));
            continue;
        }
        const QString& text = *static_cast<const QString*>(value.constData());
        const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
        const auto length = static_cast<std::size_t>(text.size());
        textAt.push_back(TextAt{block.size(), length, static_cast<int>(i)});
        block.insert(block.end(), units, units + length);
        block.resize(block.size() + TextKey::chunksOf(length) * 4 - length, u'\0');
    }
    std::vector<TextKey> texts;
    if (!otherTexts) {
        texts.reserve(textAt.size());
        for (const TextAt& at : textAt) {
            texts.emplace_back(block.data() + at.offset, at.length, at.index);
        }
    }
    std::vector<int> order;
    order.reserve(count);
    if (otherTexts) {
        // Texts of other types compare with QStrings by their text: the
        // whole list is ordered pair by pair.
        order.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            order[i] = static_cast<int>(i);
        }
    } else {
        order = others;
    }
    std::vector<int> places(count, 0);
    int place = placeInOrder(
        order,
        [&read](int a, int b) {
            return orderedLess(read[static_cast<std::size_t>(a)],
                               read[static_cast<std::size_t>(b)]);
        },
        places);
    // Every other kind stands before texts.
    std::sort(texts.begin(), texts.end());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i == 0 || !texts[i - 1].sameText(texts[i])) {
            ++place;
        }
        places[static_cast<std::size_t>(texts[i].index())] = place;
    }
    return places;
}

}  // namespace model
