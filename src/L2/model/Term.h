#pragma once

#include <QList>
#include <QString>

namespace model {

// One term of a filter text: the column it names (lower-cased title), the
// operator text (one of the six filter-operator settings) and the value.
struct Term {
    QString column;
    QString op;
    QString value;
};

using Terms = QList<Term>;

}  // namespace model
