/*
 * Supplies the tests' shared interpreter and the slots through which Python uses Record and Stamp.
 * ensurePython starts PythonQt once and hands it two decorator objects, whose instance slots take
 * the wrapped object as first argument. Records made by the new_Record slots belong to Python and
 * come back through delete_Record, which counts them; the one behind sharedRecord stays with C++
 * and must not be freed there.
 */
#include "PythonTestSupport.h"

#include <QMetaType>

#include "exception/VornUIError.h"

namespace pytest {
namespace {

int deleted = 0;

class RecordDecorators : public QObject {
    Q_OBJECT
public slots:
    pytest::Record* new_Record() { return new Record; }
    pytest::Record* new_Record(const QString& name, int count) {
        auto* r = new Record;
        r->name = name;
        r->count = count;
        // The date is fixed, so tests can rely on it lying in the past.
        r->when = QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
        return r;
    }
    void delete_Record(pytest::Record* r) {
        ++deleted;
        delete r;
    }
    QString name(pytest::Record* r) { return r->name; }
    int count(pytest::Record* r) { return r->count; }
    void setCount(pytest::Record* r, int count) { r->count = count; }
    QDateTime when(pytest::Record* r) { return r->when; }
    int countWords(pytest::Record*, const QStringList& words) { return words.size(); }
    QVariantMap describe(pytest::Record* r, const QVariantMap& extra) {
        QVariantMap m = extra;
        // insert replaces a "name" the caller already passed.
        m.insert(QStringLiteral("name"), r->name);
        return m;
    }
    QVariantList copies(pytest::Record* r, int n) {
        QVariantList list;
        for (int i = 0; i < n; ++i) {
            Record copy = *r;
            copy.name = r->name + QString::number(i);
            list.append(QVariant::fromValue(copy));
        }
        return list;
    }
    void fail(pytest::Record* r) {
        throw exception::VornUIError(QStringLiteral("record %1 refused").arg(r->name));
    }
    // The static_Record_ prefix makes this a static method of the class, called as
    // Record.answer().
    int static_Record_answer() { return 42; }
    // Reading slots (const record) next to the changing ones above.
    QString label(const pytest::Record* r) const {
        return QStringLiteral("%1:%2").arg(r->name).arg(r->count);
    }
    QStringList tags(const pytest::Record* r) const { return {r->name, QString::number(r->count)}; }
    QVariantList stamps(const pytest::Record* r) const {
        return {QVariant::fromValue(Stamp{r->name})};
    }
    // The record written to is the argument, not r: a const first parameter alone doesn't mean
    // that nothing changes.
    void copyCountTo(const pytest::Record* r, pytest::Record* other) const {
        other->count = r->count;
    }
    pytest::Record* static_Record_shared() { return &sharedRecord(); }
};

class StampDecorators : public QObject {
    Q_OBJECT
public slots:
    QString text(const pytest::Stamp* s) const { return s->text; }
};

}  // namespace

void ensurePython() {
    // A running interpreter doubles as the mark that the registration below is done.
    if (PythonQt::self()) {
        return;
    }
    qRegisterMetaType<Record>("pytest::Record");
    qRegisterMetaType<Stamp>("pytest::Stamp");
    PythonQt::init();
    // Static, because the decorators serve calls long after this function has returned.
    static RecordDecorators decorators;
    static StampDecorators stampDecorators;
    PythonQt::self()->addDecorators(&decorators);
    PythonQt::self()->addDecorators(&stampDecorators);
    PythonQt::self()->registerCPPClass("Record", nullptr, "zav");
    PythonQt::self()->registerCPPClass("Stamp", nullptr, "zav");
}

Record& sharedRecord() {
    static Record record;
    return record;
}

int deletedRecords() {
    return deleted;
}

}  // namespace pytest

#include "PythonTestSupport.moc"
