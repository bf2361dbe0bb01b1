/*
 * Derives the grouping key of a row and puts the keys of a level in order. A key function can hold
 * a Python script, a column number, a text function or a plain function, and run takes the first
 * one present in that order. Scripts share one interpreter context: the row's job or worker goes
 * in as a variable, and the answer comes back in "level_name", which keyFromPython checks. The
 * order functions are shared statics that return a new list and leave the caller's list as it was.
 */
#include "model/LevelFunctions.h"

#include <QDateTime>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

#include "config/Constants.h"
#include "logging/LogManager.h"
#include "model/ValueOrder.h"
#include "python/PythonQt.h"
#include "python/PythonQtWatchdog.h"
#include "python/VornPython.h"
#include "type/VornJob.h"
#include "type/VornWorker.h"

namespace model {

namespace {

const QString kLevelName = QStringLiteral("level_name");

// QVariant's own ordering of keys (numbers by value, texts by text).
bool variantLess(const QVariant& a, const QVariant& b) {
    // The comparison operator of QVariant is deprecated in later Qt 5 releases, hence the silenced
    // warning. These macros act at compile time, so the pop after the return still takes effect.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return a < b;
    QT_WARNING_POP
}

// Turns what Python left in "level_name" into a key; invalid when it is no key.
QVariant keyFromPython(const QVariant& value, QString* problem) {
    switch (value.userType()) {
        case QMetaType::UnknownType:
            *problem = QStringLiteral("no \"level_name\" was assigned");
            return QVariant();
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::QString:
        case QMetaType::QStringList:
        case QMetaType::QDateTime:
        case QMetaType::QDate:
        case QMetaType::QTime:
            return value;
        // A general list becomes a text list only when each item is text; one number among them
        // rejects the whole key. An empty list passes and gives an empty text list, which is still
        // a valid key.
        case QMetaType::QVariantList: {
            QStringList texts;
            for (const QVariant& item : value.toList()) {
                if (item.userType() != QMetaType::QString) {
                    *problem =
                        QStringLiteral("\"level_name\" is a list with an item that is no text");
                    return QVariant();
                }
                texts.append(item.toString());
            }
            return texts;
        }
        default:
            *problem = QStringLiteral("\"level_name\" holds a value of type %1, not a key")
                           .arg(QString::fromLatin1(value.typeName()));
            return QVariant();
    }
}

// The context is fetched on first use and then kept. While it is null each call asks again, so an
// early failure is not remembered.
PythonQtObjectPtr& mainContext() {
    static PythonQtObjectPtr context;
    if (context.isNull()) {
        context = ::util::getMainVornPythonContext();
    }
    return context;
}

}  // namespace

GetLevelKeyFunction::GetLevelKeyFunction() : function_(noOp()) {}

// An empty function is replaced by noOp, because calling an empty std::function throws
// std::bad_function_call.
GetLevelKeyFunction::GetLevelKeyFunction(Function function)
    : function_(function ? std::move(function) : noOp()) {}

// An empty script text is skipped by run and does not reach Python.
GetLevelKeyFunction::GetLevelKeyFunction(const QString& python)
    : function_(noOp()), python_(python) {}

// A negative number is not taken for a column by run, which then falls through to noOp and the key
// 0.
GetLevelKeyFunction GetLevelKeyFunction::column(int column) {
    GetLevelKeyFunction key;
    key.column_ = column;
    return key;
}

GetLevelKeyFunction GetLevelKeyFunction::text(TextFunction function) {
    GetLevelKeyFunction key;
    key.text_ = std::move(function);
    return key;
}

QVariant GetLevelKeyFunction::run(const std::shared_ptr<type::VornItem>& item) const {
    if (!python_.isEmpty()) {
        return runPython(item);
    }
    if (column_ >= 0) {
        // A null item gives an invalid key here, while the text and plain functions below receive
        // the null and must cope with it themselves.
        return item ? item->data(column_) : QVariant();
    }
    if (text_) {
        // The QVariant takes its own copy of the text, so the reference returned by text_ need
        // only last until this line is done.
        return QVariant(text_(item.get()));
    }
    return function_(item);
}

QVariant GetLevelKeyFunction::runPython(const std::shared_ptr<type::VornItem>& item) const {
    PythonQt* python = PythonQt::self();
    if (!python) {
        VN_LOG_ERROR(QStringLiteral("Level key function not run: Python is not started"));
        return QVariant();
    }
    // Not while a plug-in is paused below a turn of the event loop: the
    // row gets no key now (the log says once that runs were refused).
    PythonQtWatchdog::Run run(QStringLiteral("level function"));
    if (!run.admitted()) {
        return QVariant();
    }
    PythonQtObjectPtr& context = mainContext();
    const type::VornElement* element = item ? item->element().get() : nullptr;
    if (const type::VornJob* job = element ? element->asJob() : nullptr) {
        // QVariant::fromValue copies the record, so the script works on a copy.
        context.addVariable(config::constants::modelListJob, QVariant::fromValue(*job));
    } else if (const type::VornWorker* worker = element ? element->asWorker() : nullptr) {
        context.addVariable(config::constants::modelListWorker, QVariant::fromValue(*worker));
    }
    // A key left by an earlier row must never become this row's key.
    context.removeVariable(kLevelName);
    // An error left by earlier Python code would otherwise be blamed on this script by the check
    // below.
    python->clearError();
    // Py_file_input runs the text as a series of statements, which allows assignments and several
    // lines but yields no value; that is why the key travels through a variable.
    context.evalScript(python_, Py_file_input);
    if (python->hadError()) {
        // The interpreter layer has logged the traceback.
        const PythonQtError error = python->lastError();
        python->clearError();
        // The script may have assigned a key before it failed, and that value must not stay behind
        // in the shared context.
        context.removeVariable(kLevelName);
        VN_LOG_ERROR(QStringLiteral("Level key function failed (%1: %2); the row gets no key")
                         .arg(error.type, error.text));
        return QVariant();
    }
    QString problem;
    // A script that ran without error may still have assigned nothing or something unusable. The
    // key is then invalid, and the filled problem text is what causes the log entry.
    const QVariant key = keyFromPython(context.getVariable(kLevelName), &problem);
    if (!problem.isEmpty()) {
        VN_LOG_ERROR(QStringLiteral("Level key function gave no key: %1").arg(problem));
    }
    return key;
}

const GetLevelKeyFunction::Function& noOp() {
    // Each row gets the same key 0, so the rows all belong to one level.
    static const GetLevelKeyFunction::Function nullOp = [](const std::shared_ptr<type::VornItem>&) {
        return QVariant(0);
    };
    return nullOp;
}

const LevelOrderFunction& defaultLevelOrderFunction() {
    // Nothing is sorted: the levels keep the order in which the caller lists the keys.
    static const LevelOrderFunction f = [](const QList<QVariant>& keys) { return keys; };
    return f;
}

const LevelOrderFunction& reverseLevelOrderFunction() {
    static const LevelOrderFunction f = [](const QList<QVariant>& keys) {
        QList<QVariant> sorted = keys;
        // The arguments are swapped and the result is not negated, since a negated "less" would be
        // true for equal keys and break the strict ordering std::sort requires.
        std::sort(sorted.begin(), sorted.end(),
                  [](const QVariant& a, const QVariant& b) { return variantLess(b, a); });
        return sorted;
    };
    return f;
}

const LevelOrderFunction& integerLevelOrderFunction() {
    static const LevelOrderFunction f = [](const QList<QVariant>& keys) {
        QList<QVariant> sorted = keys;
        // Comparing by value puts "9" before "10", which text order would reverse. A key that is
        // no number converts to 0 and sorts as such.
        std::sort(sorted.begin(), sorted.end(),
                  [](const QVariant& a, const QVariant& b) { return a.toInt() < b.toInt(); });
        return sorted;
    };
    return f;
}

const LevelOrderFunction& reverseIntegerLevelOrderFunction() {
    static const LevelOrderFunction f = [](const QList<QVariant>& keys) {
        QList<QVariant> sorted = keys;
        std::sort(sorted.begin(), sorted.end(),
                  [](const QVariant& a, const QVariant& b) { return a.toInt() > b.toInt(); });
        return sorted;
    };
    return f;
}

const LevelOrderFunction& reverseDashedIntegerLevelOrderFunction() {
    static const LevelOrderFunction f = [](const QList<QVariant>& keys) {
        // Only the part before the first dash counts: "12000-12999" gives 12000 and so comes
        // before "9000-9999". Splitting an empty text still yields one empty part, so first() has
        // an element to return, and it counts as 0.
        auto leading = [](const QVariant& key) {
            return key.toString().split(QLatin1Char('-')).first().toInt();
        };
        QList<QVariant> sorted = keys;
        std::sort(sorted.begin(), sorted.end(), [&leading](const QVariant& a, const QVariant& b) {
            return leading(a) > leading(b);
        });
        return sorted;
    };
    return f;
}

namespace {

// A month counts as 31 days and a year as twelve such months, or 372 days, so "11 months" stays
// below "1 year" and "12 months" equals it.
const QMap<QString, qint64>& magnitudeValues() {
    static const QMap<QString, qint64> values = {
        {QStringLiteral("minute"), 60},     {QStringLiteral("minutes"), 60},
        {QStringLiteral("hour"), 3600},     {QStringLiteral("hours"), 3600},
        {QStringLiteral("day"), 86400},     {QStringLiteral("days"), 86400},
        {QStringLiteral("week"), 604800},   {QStringLiteral("weeks"), 604800},
        {QStringLiteral("month"), 2678400}, {QStringLiteral("months"), 2678400},
        {QStringLiteral("year"), 32140800}, {QStringLiteral("years"), 32140800},
    };
    return values;
}

const QString kNotYet = QStringLiteral("Not yet");

// A key such as "< 2 days ago": its duration in seconds, or false when the
// text has another form.
bool humanizedDuration(const QString& text, qint64* seconds) {
    static const QRegularExpression extractDateDetails(
        QStringLiteral("^\\S+\\s+(\\d+)\\s+(\\S+).*$"));
    // The text needs a leading word, a number and a unit: "< 2 days ago" captures 2 and "days" and
    // gives 172800 seconds. An unlisted unit still matches but counts as 0 seconds, which places
    // it before the longer durations.
    const QRegularExpressionMatch match = extractDateDetails.match(text);
    if (!match.hasMatch()) {
        return false;
    }
    *seconds = match.captured(1).toLongLong() * magnitudeValues().value(match.captured(2), 0);
    return true;
}

// A strict weak ordering: "Not yet" first, then texts of the "< N unit"
// form by their duration, then everything else in value order. (Mixing the
// duration and the value order pair by pair, as a plain comparison would,
// is no ordering at all and leaves std::sort undefined.)
bool humanizedLess(const QVariant& a, const QVariant& b) {
    const QString left = a.toString();
    const QString right = b.toString();
    const bool leftNotYet = left == kNotYet;
    const bool rightNotYet = right == kNotYet;
    if (leftNotYet || rightNotYet) {
        // Two "Not yet" keys compare as equal, since neither may be less than the other.
        return leftNotYet && !rightNotYet;
    }
    qint64 leftSeconds = 0;
    qint64 rightSeconds = 0;
    const bool leftTimed = humanizedDuration(left, &leftSeconds);
    const bool rightTimed = humanizedDuration(right, &rightSeconds);
    if (leftTimed && rightTimed) {
        // The shorter duration comes first: "< 3 hours ago" with 10800 seconds precedes "< 2 days
        // ago" with 172800.
        return leftSeconds < rightSeconds;
    }
    if (leftTimed != rightTimed) {
        // Exactly one side has a duration here, and that side goes first whatever the other text
        // says.
        return leftTimed;
    }
    return orderedLess(a, b);
}

}  // namespace

const LevelOrderFunction& humanizedTimeLevelOrderFunction() {
    static const LevelOrderFunction f = [](const QList<QVariant>& keys) {
        QList<QVariant> sorted = keys;
        std::sort(sorted.begin(), sorted.end(), humanizedLess);
        return sorted;
    };
    return f;
}

}  // namespace model
