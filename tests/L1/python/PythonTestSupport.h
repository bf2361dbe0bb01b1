#pragma once
// Shared pieces of the Python layer's tests: the interpreter started once
// per test binary and a record type served by decorators.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "python/PythonQt.h"

namespace pytest {

struct Record {
    QString name;
    int count = 0;
    QDateTime when;
};

/// A record whose class only reads it.
struct Stamp {
    QString text;
};

/// Starts the interpreter and registers "Record" and "Stamp" in PythonQt.zav (once).
void ensurePython();

/// The record Record.shared() shows Python without a copy.
Record& sharedRecord();

/// How many records Python freed through delete_Record.
int deletedRecords();

/// The text of everything Python wrote while f ran, on stdout and stderr.
struct Captured {
    QString out;
    QString err;
};

template <class F>
Captured capture(F&& f) {
    Captured c;
    auto a = QObject::connect(PythonQt::self(), &PythonQt::pythonStdOut,
                              [&](const QString& s) { c.out += s; });
    auto b = QObject::connect(PythonQt::self(), &PythonQt::pythonStdErr,
                              [&](const QString& s) { c.err += s; });
    f();
    QObject::disconnect(a);
    QObject::disconnect(b);
    return c;
}

}  // namespace pytest

Q_DECLARE_METATYPE(pytest::Record)
Q_DECLARE_METATYPE(pytest::Stamp)
