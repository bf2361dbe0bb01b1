#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

namespace model {

// A row id as the models key their rows: a job's id (a number) or a worker's
// name (a text), compared as what it is. Numbers of any numeric type are
// equal by value; texts are equal when they are the same text, letter case
// kept apart; a number never equals a text, so the worker "0" and the job 0
// are different rows. Other values compare by their text form. Hashable, so
// the models find a row in constant time. (Matched by the number of their
// first column, every worker whose name is no number would be the row 0,
// and one removal of the id 0 would take them all.)
class RowId {
public:
    RowId() = default;
    explicit RowId(const QVariant& id);

    const QVariant& value() const { return value_; }
    bool isValid() const { return kind_ != Kind::Invalid; }

    bool operator==(const RowId& other) const;
    bool operator!=(const RowId& other) const { return !(*this == other); }

    uint hash() const;

private:
    enum class Kind : unsigned char { Invalid, Integer, Real, Text };

    QVariant value_;
    QString text_;
    qint64 integer_ = 0;
    double real_ = 0;
    Kind kind_ = Kind::Invalid;
};

inline uint qHash(const RowId& id, uint seed = 0) {
    return id.hash() ^ seed;
}

}  // namespace model
