#pragma once

// The compact forms in which the filter's copies of the searched cells keep
// their texts: bytes of ASCII lower case, so that a plain filter text is
// looked for without a QString per cell.

#include <QString>
#include <QVariant>
#include <vector>

namespace model {
namespace searched {

/// Appends `text` as ASCII lower case; false (nothing appended) when it
/// holds a character outside ASCII.
bool appendAsciiLower(const QString& text, std::vector<char>* out);

/// Appends the decimal digits (and sign) that QVariant::toString gives an
/// integer value.
void appendInteger(const QVariant& value, std::vector<char>* out);

}  // namespace searched
}  // namespace model
