#pragma once

// The filter-text language shared by every list filter: a filter text is
// cut into terms at the separator; a term is free text (a wildcard pattern
// searched in the list's filter columns) or a column name, an operator and
// a value. The separator and the six operators are user settings, read at
// most every 10 s.

#include <QMap>
#include <QString>
#include <memory>

#include "model/Comparator.h"

namespace model {
namespace filter {

// Setting key to its current text for the separator and the six operators.
QMap<QString, QString> getFilterTerms();

// The comparator of the operator that the term contains (longest operator
// texts tried first, anywhere in the term, case-sensitive); null for a term
// without operator.
std::shared_ptr<Comparator> getComparator(const QString& term);

// A column term ("name:==...", with the current operator) that passes the
// rows whose column holds the value as a whole, whatever the value's text:
// its expression characters, and those of the separator and the operators,
// are escaped. The value as free text is looked for anywhere in a row:
// "127.0.1.12" also passes 127.0.1.120 to 127.0.1.129.
QString wholeValueTerm(const QString& column, const QString& value);

}  // namespace filter
}  // namespace model
