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
class GetLevelKeyFunction {
public:
    using Function = std::function<QVariant(const std::shared_ptr<type::VornItem>&)>;

    GetLevelKeyFunction();
    GetLevelKeyFunction(Function function);  // NOLINT: a compiled key is a key function
    explicit GetLevelKeyFunction(const QString& python);

    const QString& python() const { return python_; }
    void setPython(const QString& python) { python_ = python; }

    // The item's key. A snippet takes precedence over the function. A
    // snippet that raises, assigns no "level_name" or assigns a value that
    // is no key (not a number, text, date or list of texts) gives the
    // invalid key and logs an error with Python's own message; it never
    // hands on the key of an earlier row.
    QVariant run(const std::shared_ptr<type::VornItem>& item) const;

private:
    QVariant runPython(const std::shared_ptr<type::VornItem>& item) const;

    Function function_;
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
