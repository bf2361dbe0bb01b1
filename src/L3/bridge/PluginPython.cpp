#include "bridge/PluginPython.h"

#include <QFile>

#include "logging/LogManager.h"
#include "python/PythonQt.h"
#include "util/BoundedOutput.h"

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
    // What the code wrote on its error stream, for the log when it fails:
    // its last part, which ends with the traceback. All of it was kept, so
    // a plug-in that wrote 200 MB there and then raised held the program
    // above 2 GB while the record was made, and left it in the Log.
    QString errorText;
    bool dropped = false;
    const int keep = ::util::kOutputBoxChars;
    const auto connection = QObject::connect(python, &PythonQt::pythonStdErr, python,
                                             [&errorText, &dropped, keep](const QString& s) {
                                                 errorText += s;
                                                 if (errorText.size() > 2 * keep) {
                                                     errorText.remove(0, errorText.size() - keep);
                                                     dropped = true;
                                                 }
                                             });
    python->clearError();
    context.evalScript(script, Py_file_input);
    QObject::disconnect(connection);
    if (!python->hadError()) {
        return true;
    }
    python->clearError();
    errorText = errorText.trimmed();
    if (dropped) {
        errorText.prepend(::util::droppedOutputNote(keep) + QLatin1Char('\n'));
    }
    VN_LOG(logLevelPlugin, QStringLiteral("%1 failed:\n%2").arg(what, errorText));
    if (error != nullptr) {
        *error = python->lastError();
        if (error->traceback.isEmpty()) {
            error->traceback = errorText;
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
