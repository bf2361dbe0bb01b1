#pragma once
// A Python exception as C++ sees it once the interpreter has reported it.
#include <QMetaType>
#include <QString>

struct PythonQtError {
    QString type;       ///< the exception's class name, "ZeroDivisionError"
    QString text;       ///< str() of the exception, "division by zero"
    QString traceback;  ///< the whole report as Python prints it
    QString context;    ///< name of the module the code ran in, "__main__"
};

Q_DECLARE_METATYPE(PythonQtError)
