#include "bridge/PluginPython.h"

#include <QFile>

#include "logging/LogManager.h"
#include "python/PythonQt.h"

namespace plugin {

bool evalLogged(PythonQtObjectPtr context, const QString& script, const QString& what) {
    return evalLogged(context, script, what, nullptr);
}

bool evalLogged(PythonQtObjectPtr context, const QString& script, const QString& what,
                PythonQtError* error) {
    PythonQt* python = PythonQt::self();
    if (!python || context.isNull()) {
        VN_LOG(logLevelPlugin, QStringLiteral("%1 failed: no Python interpreter").arg(what));
        if (error != nullptr) {
            error->type = QStringLiteral("RuntimeError");
            error->text = QStringLiteral("no Python interpreter");
            error->traceback = error->text;
        }
        return false;
    }
    QString errorText;
    const auto connection = QObject::connect(python, &PythonQt::pythonStdErr, python,
                                             [&errorText](const QString& s) { errorText += s; });
    python->clearError();
    context.evalScript(script, Py_file_input);
    QObject::disconnect(connection);
    if (!python->hadError()) {
        return true;
    }
    python->clearError();
    VN_LOG(logLevelPlugin, QStringLiteral("%1 failed:\n%2").arg(what, errorText.trimmed()));
    if (error != nullptr) {
        *error = python->lastError();
        if (error->traceback.isEmpty()) {
            error->traceback = errorText.trimmed();
        }
    }
    return false;
}

bool readUtf8File(const QString& path, QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    text = QString::fromUtf8(file.readAll());
    return true;
}

QVariant attribute(PythonQtObjectPtr object, const QString& name) {
    if (object.isNull()) {
        return QVariant();
    }
    return object.getVariable(name);
}

}  // namespace plugin
