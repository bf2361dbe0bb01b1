#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace model {
namespace tool {

// The shared forms of the built-in level keys.

// The text, or the fallback when it has no characters (blanks count).
inline QVariant textOr(const QString& text, const QString& fallback) {
    return text.isEmpty() ? QVariant(fallback) : QVariant(text);
}

// The list itself (the row stands under each text), or the fallback.
inline QVariant listOr(const QStringList& list, const QString& fallback) {
    return list.isEmpty() ? QVariant(fallback) : QVariant(list);
}

}  // namespace tool
}  // namespace model
