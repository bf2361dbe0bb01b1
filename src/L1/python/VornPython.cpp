/*
 * Prepares Python modules with the search paths, imports and vornui object that plug-in scripts
 * expect, then runs start-up scripts inside them. Both context getters go through importVornAPI:
 * the main module once, a private module at its creation. The folder behind the plug-in paths is
 * one shared static, so set it before the first context is made. The loader prepares nothing
 * itself and runs its files in the context it is given.
 */
#include "python/VornPython.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>

#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "logging/LogManager.h"
#include "python/PythonQt.h"

namespace util {
namespace {

// GUI thread only, like the interpreter itself.
bool mainContextPrepared = false;
QString& applicationDirectory() {
    static QString directory;
    return directory;
}

/// The folder as the body of a single-quoted Python literal. A usual path
/// passes unchanged; a quote or backslash in it no longer breaks (or
/// changes) the statement.
QString quotedPath(const QString& path) {
    QString escaped = path;
    // Backslashes go first, so those added for quotes are not doubled: a'b becomes a\'b, while the
    // reverse order would give a\\'b and end the literal early.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return escaped;
}

/// What the interpreter gets of a start-up file: its bytes up to the first
/// NUL, through UTF-8, Latin-1 and UTF-8 again.
QString startupFileText(const QByteArray& bytes) {
    const int nul = bytes.indexOf('\0');
    const QByteArray upToNul = nul < 0 ? bytes : bytes.left(nul);
    return QString::fromUtf8(QString::fromUtf8(upToNul).toLatin1());
}

}  // namespace

QString pythonApplicationDirectory() {
    QString& directory = applicationDirectory();
    if (directory.isEmpty()) {
        directory = QCoreApplication::applicationDirPath();
    }
    return directory;
}

void setPythonApplicationDirectory(const QString& directory) {
    applicationDirectory() = directory;
}

PythonQtObjectPtr getMainVornPythonContext() {
    PythonQtObjectPtr context = PythonQt::self()->getMainModule();
    // Preparing the main module again would rebind vornui to a fresh object and drop what scripts
    // had hung on it.
    if (!mainContextPrepared) {
        importVornAPI(context);
        mainContextPrepared = true;
    }
    return context;
}

PythonQtObjectPtr createNewVornPythonContext() {
    PythonQtObjectPtr context = PythonQt::self()->createUniqueModule();
    importVornAPI(context);
    return context;
}

void importVornAPI(PythonQtObjectPtr& context) {
    const QString dir = quotedPath(pythonApplicationDirectory());
    // Order matters: path entries come before the imports that may rely on them, and vn must be
    // imported before the call below names it. The working directory changes for the whole
    // process.
    const QStringList before = {
        QStringLiteral("import sys"),
        QStringLiteral("sys.path.append('%1')").arg(dir),
        QStringLiteral("sys.path.append('%1/plugins/submission')").arg(dir),
        QStringLiteral("sys.path.append('%1/plugins/python')").arg(dir),
        QStringLiteral("sys.path.append('%1/plugins/support')").arg(dir),
        QStringLiteral("sys.path.append('%1/plugins/appui')").arg(dir),
        QStringLiteral("import os"),
        QStringLiteral("import collections"),
        QStringLiteral("import string"),
        QStringLiteral("os.chdir('%1')").arg(dir),
        QStringLiteral("import vnUtils"),
        QStringLiteral("import sys"),
        QStringLiteral("import pprint"),
        QStringLiteral("from PythonQt.zav import *"),
        QStringLiteral("import PythonQt"),
        QStringLiteral("sys.path.append('/usr/local/zav/vorn/api/python')"),
        QStringLiteral("import vn"),
    };
    for (const QString& statement : before) {
        context.evalScript(statement, Py_file_input);
    }
    // The address travels as a value: whatever it holds, it is never code.
    context.call(QStringLiteral("vn.setsupervisor"),
                 {config::InternalConfigManager::supervisorAddress()});
    // The modules share sys.path, so each preparation appends the same folders again; this keeps
    // the first of each in its place, turning [A, B, A] into [A, B].
    const QStringList after = {
        QStringLiteral("unique_path = []\nfor path in sys.path:\n if path not in unique_path:\n  "
                       "unique_path.append(path)\nsys.path = unique_path"),
        QStringLiteral("class VornUI:\n  pass\nvornui = VornUI()"),
        QStringLiteral("vornui.menus = VornUI()"),
        QStringLiteral("vornui.plugins = VornUI()"),
        QStringLiteral("vornui.global_parameters = VornUI()"),
    };
    for (const QString& statement : after) {
        context.evalScript(statement, Py_file_input);
    }
}

void loadPythonFilesFromStandardDirectory(PythonQtObjectPtr context, const QString& folder) {
    // The two-argument arg() fills both places in one pass, so a %2 inside the application
    // directory stays as it is.
    const QString dir = QStringLiteral("%1/plugins/%2").arg(pythonApplicationDirectory(), folder);
    QStringList paths;
    // Without FollowSymlinks the walk does not enter linked folders.
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".py"), Qt::CaseSensitive)) {
            paths.append(path);
        }
    }
    // Sorting also puts equal paths side by side, which std::unique needs. Comparison is by
    // character code, so B.py runs before a.py.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    for (const QString& path : paths) {
        QFile file(path);
        // A folder named x.py also passes the suffix test; it is logged and skipped like an
        // unreadable file, and the rest still load.
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
            VN_LOG_ERROR(QStringLiteral("Failed to load: %1").arg(path));
            continue;
        }
        context.evalScript(startupFileText(file.readAll()), Py_file_input);
    }
}

}  // namespace util
