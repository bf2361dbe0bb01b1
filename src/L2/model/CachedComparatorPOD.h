#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace type {

// The operator table of the filter-text language, made from the term map.
struct CachedComparatorPOD {
    // The distinct texts of the term map, longest first (equal lengths in
    // ascending text order).
    QStringList sortedTexts;
    // Each distinct text and the setting key that owns it.
    QMap<QString, QString> textToKey;
    // The term map itself: setting key to text.
    QMap<QString, QString> keyToText;
};

}  // namespace type
