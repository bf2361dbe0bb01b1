/*
 * Starts detached programs and shows folders in a dialog. The text overload and the viewer launch
 * both end in the list overload of startProcess, where a failed start is logged.
 */
#include "platform/Process.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "logging/LogManager.h"
#include "type/ExternalViewer.h"
#include "util/StringUtil.h"

namespace platform {

bool startProcess(const QString& program, const QStringList& arguments) {
    // True says only that the program was launched; how it ends is not seen here.
    if (QProcess::startDetached(program, arguments)) {
        return true;
    }
    logging::LogManager::log(logging::logLevelWarning,
                             QStringLiteral("Could not start '%1'").arg(program),
                             QStringLiteral(__FILE__), __LINE__);
    return false;
}

bool startProcess(const QString& program, const QString& arguments) {
    return startProcess(program, splitArguments(arguments));
}

QStringList splitArguments(const QString& arguments) {
    // The text -f "a b" gives two arguments, -f and a b; an empty text gives none.
    return QProcess::splitCommand(arguments);
}

bool startExternalViewer(const type::ExternalViewer& viewer,
                         const QMap<QString, QString>& variables) {
    // The list is built from the viewer object itself, so the unpacked template goes into a copy.
    const type::ExternalViewer decoded(viewer.name(), viewer.executable(),
                                       util::unpackFromDB(viewer.commandLineArguments()),
                                       viewer.enabled());
    return startProcess(viewer.executable(), decoded.commandLineArgumentList(variables));
}

void openFolder(const QString& folder) {
    QFileDialog dialog;
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setDirectory(folder);
    dialog.exec();
}

void openSettingsFolder() {
    const std::shared_ptr<QSettings> store = config::InternalConfigManager::settings(false);
    // absolutePath() drops the file name: /home/u/x.conf gives /home/u.
    openFolder(QFileInfo(store->fileName()).absolutePath());
}

}  // namespace platform
