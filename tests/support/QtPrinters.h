/*
 * GoogleTest finds these overloads by argument-dependent lookup, so they must stay in the global
 * namespace beside Qt's types.
 */
#pragma once

// Readable GoogleTest output for Qt values.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{';
    // No separator goes before item 0: two items give {"a", "b"}, an empty list {}.
    for (int i = 0; i < list.size(); ++i) {
        *os << (i ? ", " : "") << '"' << list[i].toStdString() << '"';
    }
    *os << '}';
}

inline void PrintTo(const QDateTime& dateTime, std::ostream* os) {
    *os << (dateTime.isValid() ? dateTime.toString(Qt::ISODateWithMs).toStdString()
                               : std::string("(invalid date-time)"));
}

// Streaming a null type name would be undefined behaviour, hence the fallback word.
inline void PrintTo(const QVariant& value, std::ostream* os) {
    *os << "QVariant(" << (value.typeName() ? value.typeName() : "invalid") << ", "
        << value.toString().toStdString() << ')';
}
