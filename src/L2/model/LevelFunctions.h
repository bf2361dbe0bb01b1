#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "type/VornItem.h"

namespace model {

// The key of one grouping level: compiled code, or a Python snippet run in
// the embedded interpreter's main context with the row's record bound to
// "job" or "worker", whose key is what it leaves in "level_name". A key of
// type QStringList puts the row into one group per text.
//
// The common built-in keys come in two forms that a full build reads in
// place, without a QVariant made and dropped per row: a column's value
// (column()) and a text of the row's record or a fallback (text()). Both
// group and sort exactly as the same value handed over as a QVariant.
class GetLevelKeyFunction {
public:
    using Function = std::function<QVariant(const std::shared_ptr<type::VornItem>&)>;
    // The key text of a row (null for no row). The text must live as long
    // as the row's record and values do, or as the function itself (a
    // fallback it holds).
    using TextFunction = std::function<const QString&(const type::VornItem*)>;

    GetLevelKeyFunction();
    GetLevelKeyFunction(Function function);  // NOLINT: a compiled key is a key function
    explicit GetLevelKeyFunction(const QString& python);

    // The row's value in the column (invalid when the row has no such
    // column): a list of texts puts the row under each text.
    static GetLevelKeyFunction column(int column);
    // The text the function reads from the row.
    static GetLevelKeyFunction text(TextFunction function);

    const QString& python() const { return python_; }
    void setPython(const QString& python) { python_ = python; }

    // The column of a column key, -1 for any other key (and while a snippet
    // is set, which takes precedence).
    int keyColumn() const { return python_.isEmpty() ? column_ : -1; }
    // The function of a text key, null for any other key (and while a
    // snippet is set).
    const TextFunction* textFunction() const {
        return python_.isEmpty() && text_ ? &text_ : nullptr;
    }

    // The item's key. A snippet takes precedence over the function. A
    // snippet that raises, assigns no "level_name" or assigns a value that
    // is no key (not a number, text, date or list of texts) gives the
    // invalid key and logs an error with Python's own message; it never
    // hands on the key of an earlier row.
    QVariant run(const std::shared_ptr<type::VornItem>& item) const;

private:
    QVariant runPython(const std::shared_ptr<type::VornItem>& item) const;

    Function function_;
    TextFunction text_;
    int column_ = -1;
    QString python_;
};

using LevelOrderFunction = std::function<QList<QVariant>(const QList<QVariant>&)>;

// One grouping level: how a row's key is found and in which order the
// level's keys are shown.
struct LevelFunctions {
    GetLevelKeyFunction key;
    LevelOrderFunction order;
};

using NamedLevelFunctions = QPair<QString, LevelFunctions>;

// The key function that gives every row the key 0.
const GetLevelKeyFunction::Function& noOp();

// Shared order functions: each takes a level's distinct keys and returns
// them in display order.
const LevelOrderFunction& defaultLevelOrderFunction();
const LevelOrderFunction& reverseLevelOrderFunction();
const LevelOrderFunction& integerLevelOrderFunction();
const LevelOrderFunction& reverseIntegerLevelOrderFunction();
const LevelOrderFunction& reverseDashedIntegerLevelOrderFunction();
const LevelOrderFunction& humanizedTimeLevelOrderFunction();

}  // namespace model
