// The order of cell values that sorting uses, and the places worked out
// from it once for a whole column.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <random>
#include <vector>

#include "model/ValueOrder.h"

namespace {

using model::orderedLess;
using model::orderedPlaces;

// The places as the pairwise order gives them: a stable sort, then a new
// place wherever a value is less than the one before it.
std::vector<int> placesByPairs(const std::vector<QVariant>& values) {
    std::vector<int> order(values.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<int>(i);
    }
    std::stable_sort(order.begin(), order.end(), [&values](int a, int b) {
        return orderedLess(values[static_cast<std::size_t>(a)],
                           values[static_cast<std::size_t>(b)]);
    });
    std::vector<int> places(values.size());
    int place = -1;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i == 0 || orderedLess(values[static_cast<std::size_t>(order[i - 1])],
                                  values[static_cast<std::size_t>(order[i])])) {
            ++place;
        }
        places[static_cast<std::size_t>(order[i])] = place;
    }
    return places;
}

QString units(std::initializer_list<ushort> list) {
    QString text;
    for (const ushort u : list) {
        text.append(QChar(u));
    }
    return text;
}

// Texts whose order turns on what a quick look at their first units can
// get wrong: a 0 unit inside a text against the end of a shorter one,
// texts that share four units and more, case, units above the surrogates
// against a surrogate pair (QString compares units, not code points),
// texts that read as numbers, and equal texts held apart.
std::vector<QVariant> trickyValues() {
    std::vector<QVariant> values;
    for (const QString& text : {QString(),
                                QStringLiteral("a"),
                                units({'a', 0}),
                                units({'a', 0, 'b'}),
                                units({'a', 0, 0}),
                                QStringLiteral("ab"),
                                QStringLiteral("abc"),
                                QStringLiteral("abcd"),
                                QStringLiteral("abcde"),
                                units({'a', 'b', 'c', 'd', 0}),
                                QStringLiteral("abcdd"),
                                QStringLiteral("Zeta"),
                                QStringLiteral("zeta"),
                                QStringLiteral("\u00e9t\u00e9"),
                                QString::fromUtf8("\xF0\x9F\x98\x80"),
                                units({0xFFFF}),
                                units({0xE000, 'x'}),
                                QStringLiteral("kestrel_sh010_comp_v003"),
                                QStringLiteral("kestrel_sh010_comp_v002"),
                                QStringLiteral("kestrel_sh010_comp_v003"),
                                QStringLiteral(" 12"),
                                QStringLiteral("3"),
                                QStringLiteral("3.0"),
                                QStringLiteral("-1"),
                                QStringLiteral("nan"),
                                QStringLiteral("inf"),
                                QStringLiteral("1e3"),
                                QStringLiteral("abc")}) {
        values.emplace_back(text);
    }
    return values;
}

TEST(ValueOrder, PlacesOfAColumnAreThoseOfThePairwiseOrder) {
    struct Case {
        const char* name;
        std::vector<QVariant> values;
    };
    std::vector<QVariant> mixed = trickyValues();
    mixed.emplace_back(7);
    mixed.emplace_back(QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC));
    mixed.emplace_back();
    std::vector<QVariant> otherTexts = trickyValues();
    // A text that is not a QString compares with QStrings by its text.
    otherTexts.emplace_back(QByteArray("abcd"));
    otherTexts.emplace_back(QByteArray("b"));

    std::mt19937 random(11);
    const ushort alphabet[] = {0, 'a', 'b', 'A', '1', '_', 0x00e9, 0xd83d, 0xde00, 0xffff};
    std::vector<QVariant> generated;
    for (int i = 0; i < 3000; ++i) {
        QString text;
        const int length = static_cast<int>(random() % 9);
        for (int u = 0; u < length; ++u) {
            text.append(QChar(alphabet[random() % (sizeof alphabet / sizeof alphabet[0])]));
        }
        generated.emplace_back(text);
    }

    const Case cases[] = {
        {"texts", trickyValues()},
        {"texts, numbers, a date and nothing", mixed},
        {"texts that are not QStrings", otherTexts},
        {"generated texts", generated},
        {"none", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orderedPlaces(c.values), placesByPairs(c.values)) << c.name;
    }
}

TEST(ValueOrder, ATextIsANumberExactlyWhenQtReadsItAsOne) {
    const int number = model::OrderedValue(QVariant(1.5)).kind;
    const int text = model::OrderedValue(QVariant(QStringLiteral("x"))).kind;
    ASSERT_NE(number, text);
    for (const QString& value : {QStringLiteral("12"),           QStringLiteral(" \t 12 "),
                                 QStringLiteral("+3"),           QStringLiteral("-0.5"),
                                 QStringLiteral(".5"),           QStringLiteral("1e3"),
                                 QStringLiteral("inf"),          QStringLiteral("-inf"),
                                 QStringLiteral("INF"),          QStringLiteral("nan"),
                                 QStringLiteral("NaN"),          QStringLiteral("\u00a012"),
                                 QStringLiteral("\u0661\u0662"), QStringLiteral("0x10"),
                                 QStringLiteral("infinity"),     QStringLiteral("name"),
                                 QStringLiteral("in"),           QStringLiteral("kestrel"),
                                 QStringLiteral("e5"),           QStringLiteral(""),
                                 QStringLiteral("   "),          units({0, '1'}),
                                 QStringLiteral("1,000"),        QStringLiteral("_1")}) {
        bool readsAsNumber = false;
        value.toDouble(&readsAsNumber);
        EXPECT_EQ(model::OrderedValue(QVariant(value)).kind, readsAsNumber ? number : text)
            << value.toStdString();
    }
}

}  // namespace
