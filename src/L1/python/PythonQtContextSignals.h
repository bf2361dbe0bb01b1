#pragma once
// The signals of one Python context, so that a plug-in or panel hears of
// the errors and the output of its own code only (PythonQt::contextSignals).
#include <QObject>

#include "python/PythonQtError.h"

class PythonQtContextSignals : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    /// Emitted on the thread that ran the code; a receiver on another
    /// thread gets it queued.
    void error(const PythonQtError& error);
    /// What code of this context (or a module it called) wrote to
    /// sys.stdout and sys.stderr, on the thread that wrote it.
    void stdOut(const QString& text);
    void stdErr(const QString& text);
};
