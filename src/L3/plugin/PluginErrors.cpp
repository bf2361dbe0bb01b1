/*
 * Puts plug-in failures and stops into message boxes that return at once instead of waiting for an
 * answer. The public show functions choose icon and wording, and showBox() builds the box over the
 * plug-in manager's current window. errorLine() makes the short text under the heading, while the
 * trimmed traceback goes to the details.
 */
#include "plugin/PluginErrors.h"

#include <QMainWindow>
#include <QMessageBox>

#include "bridge/PluginPython.h"
#include "logging/LogManager.h"
#include "plugin/PluginManager.h"
#include "ui/PlainText.h"

namespace plugin {

namespace {

void showBox(QMessageBox::Icon icon, const QString& title, const QString& text,
             const QString& informative, const QString& details) {
    QWidget* parent = PluginManager::me()->mainWindow();
    auto* box = new QMessageBox(icon, title, QString(), QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("pluginMessage"));
    // A plug-in's name, its error's text and its files' names are its own.
    ui::setPlainTexts(*box, text, informative, details);
    // Nobody keeps the pointer, so closing must free the box; otherwise it would stay until its
    // parent goes.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

}  // namespace

QString errorLine(const PythonQtError& error) {
    if (error.type.isEmpty()) {
        return error.text;
    }
    // Type ValueError with text "bad" gives "ValueError: bad". Both values go into one arg() call,
    // so a %1 inside the type is not taken for a placeholder.
    return error.text.isEmpty() ? error.type : QStringLiteral("%1: %2").arg(error.type, error.text);
}

void showPluginError(const QString& pluginName, const PythonQtError& error) {
    showBox(QMessageBox::Warning, QObject::tr("Plug-in failed"),
            QObject::tr("The plug-in \"%1\" failed.").arg(pluginName), errorLine(error),
            error.traceback.trimmed());
}

void showPluginStopped(const QString& pluginName) {
    VN_LOG(logLevelPlugin,
           QStringLiteral("The plug-in %1 was stopped by the user").arg(pluginName));
    showBox(QMessageBox::Information, QObject::tr("Plug-in stopped"),
            QObject::tr("The plug-in \"%1\" was stopped.").arg(pluginName),
            QObject::tr("What it did before it was stopped stays done."), QString());
}

void showPluginLoadErrors(const QStringList& lines) {
    if (lines.isEmpty()) {
        return;
    }
    showBox(QMessageBox::Warning, QObject::tr("Plug-ins not loaded"),
            lines.size() == 1
                ? QObject::tr("A plug-in file could not be loaded.")
                : QObject::tr("%1 plug-in files could not be loaded.").arg(lines.size()),
            lines.join(QLatin1Char('\n')), QString());
}

}  // namespace plugin
