/*
 * Keeps window layouts in memory, by level and name, as a pair of blobs: geometry first, state
 * second. One shared instance, made at first use, loads the built-in level from the resources and
 * the user level from either the central store or a folder of file pairs, depending on the
 * preference setting. Saving goes to that storage and to memory, while removing touches storage
 * only, so updateUserLayouts() must follow before the name leaves the list. Applying reads memory
 * alone.
 */
#include "ui/LayoutManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "L5/lib/PreferenceManager.h"
#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "exception/Assert.h"
#include "logging/LogManager.h"
#include "ui/VornUIMainWindow.h"
#include "util/SystemUtil.h"

namespace ui {

namespace {

const QString kBuiltInFolder = QStringLiteral(":/resources/layouts");

// False means the file could not be opened, and `out` keeps what it held.
bool readWhole(const QString& path, QByteArray& out) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    out = file.readAll();
    return true;
}

// Writes the whole file or nothing (a half-written blob would restore
// nothing at the next start). A full disk may fail only the last flush,
// which commit() does not check: it is flushed first.
QString writeWhole(const QString& path, const QByteArray& data) {
    // The data goes to a temporary file that commit() puts in place of the target. Returning
    // before that drops the temporary file and leaves an older layout of this name as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.flush() ||
        !file.commit()) {
        return QStringLiteral("%1: %2").arg(path, file.errorString());
    }
    return QString();
}

}  // namespace

// The constructor works on the members directly and must not call me() or the static methods built
// on it: the shared instance is still being initialised here. The user name has to be set before
// the user level is read, since the central store is asked by it.
LayoutManager::LayoutManager() : username_(::util::username()) {
    addLayoutsFromDirectory(config::constants::uiLayoutContextNameBuiltIn, kBuiltInFolder, true);
    // Creates the level even if the folder gave no layouts, so that the check in layoutNames()
    // finds it.
    layouts_[config::constants::uiLayoutContextNameBuiltIn];
    updateUserLayouts_();
}

LayoutManager::~LayoutManager() = default;

std::shared_ptr<LayoutManager> LayoutManager::me() {
    // Built with new because the constructor is private, out of reach of std::make_shared.
    static std::shared_ptr<LayoutManager> instance(new LayoutManager());
    return instance;
}

QString LayoutManager::userLayoutFolder() {
    return QStringLiteral("%1/Layouts")
        .arg(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

// The order of the names comes from QMap, which keeps its keys sorted. A known level without
// layouts gives an empty list and passes the check.
QStringList LayoutManager::layoutNames(const QString& context) {
    const auto& layouts = me()->layouts_;
    VN_ASSERT(layouts.contains(context),
              QStringLiteral("Invalid layout context '%1', available contexts are (%2)")
                  .arg(context, QStringList(layouts.keys()).join(QStringLiteral(", "))));
    return layouts.value(context).keys();
}

// value() falls back to an empty map or list and adds nothing, where operator[] would create the
// unknown level.
QList<QByteArray> LayoutManager::layoutData(const QString& context, const QString& name) {
    return me()->layouts_.value(context).value(name);
}

double LayoutManager::applyLayout(VornUIMainWindow* window, const QString& context,
                                  const QString& name) {
    VN_ASSERT(window != nullptr, QStringLiteral("Trying to apply a layout to an invalid window"));
    const auto& layouts = me()->layouts_;
    VN_ASSERT(layouts.contains(context) && layouts.value(context).contains(name),
              QStringLiteral("Trying to apply a missing layout ('%1::%2')").arg(context, name));
    // Anything but a pair would make the index below wrong, so the size is checked before the blob
    // is taken.
    const QList<QByteArray> data = layouts.value(context).value(name);
    VN_ASSERT(data.size() == 2,
              QStringLiteral("Layout data needs to be of size 2 not %1").arg(data.size()));
    return window->restoreLayout(data.at(1));
}

QString LayoutManager::saveCurrentLayout(const VornUIMainWindow* window, const QString& name) {
    VN_ASSERT(window != nullptr, QStringLiteral("Trying to save the layout of an invalid window"));
    // Both blobs are taken once, before anything is written, so storage and memory get the same
    // bytes.
    const QByteArray geometry = window->saveGeometry();
    const QByteArray state = window->saveLayout();
    QString problem;
    // The two kinds of storage treat failure differently: the central store's refusal returns
    // before the layout reaches memory, while the folder branch adds it to memory even when
    // writing failed.
    if (config::InternalConfigManager::supportsCentralizedPreferences()) {
        // The store keeps one layout per user and name: saving again replaces
        // it. A refused layout is not listed (it would be gone next time).
        if (name.isEmpty() ||
            !PreferenceManager::addLayoutForUser(
                me()->username_, Layout(name, geometry.toBase64(), state.toBase64()))) {
            problem = QStringLiteral(
                          "The central preference store did not take the layout "
                          "'%1' (see the log)")
                          .arg(name);
            VN_LOG_ERROR(QStringLiteral("Layout '%1' was not saved: %2").arg(name, problem));
            return problem;
        }
        // Memory holds the raw blobs; Base64 is only the form in which the central store gets
        // them, and updateUserLayouts_() decodes it again.
        me()->addLayout_(config::constants::uiLayoutContextNameUser, name, geometry, state);
        return QString();
    }
    const QString folder = userLayoutFolder();
    // The name becomes a file name inside the folder, never a path out of it.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QChar(0)) ||
        name == QLatin1String(".") || name == QLatin1String("..")) {
        problem = QStringLiteral(
                      "'%1' cannot be a layout name: it must not be empty or "
                      "contain '/'")
                      .arg(name);
        VN_LOG_ERROR(QStringLiteral("Layout '%1' was not saved: %2").arg(name, problem));
        return problem;
    }
    // mkpath() also succeeds for a folder that already exists, which may be read-only, hence the
    // second test.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isWritable()) {
        problem = QStringLiteral("The layout folder %1 cannot be written").arg(folder);
    } else {
        // The state is written only after the geometry went through, so the text returned is that
        // of the first failure.
        problem = writeWhole(QStringLiteral("%1/%2.geo").arg(folder, name), geometry);
        if (problem.isEmpty()) {
            problem = writeWhole(QStringLiteral("%1/%2.sta").arg(folder, name), state);
        }
    }
    if (!problem.isEmpty()) {
        VN_LOG_ERROR(QStringLiteral("Layout '%1' was not saved: %2").arg(name, problem));
    }
    // Reached after a failed write too: the layout can be applied until the user level is next
    // read from storage.
    me()->addLayout_(config::constants::uiLayoutContextNameUser, name, geometry, state);
    return problem;
}

// The map in memory is left as it is in both branches.
QString LayoutManager::removeUserLayout(const QString& name) {
    if (config::InternalConfigManager::supportsCentralizedPreferences()) {
        PreferenceManager::removeLayout(me()->username_, name);
        return QString();
    }
    // Only a layout the folder gave: its name is a file name there, never a
    // path out of it.
    if (!me()->layouts_.value(config::constants::uiLayoutContextNameUser).contains(name) ||
        name.contains(QLatin1Char('/'))) {
        return QString();
    }
    QStringList failed;
    // Both files are tried even if the first cannot be removed, and each failure adds its own line
    // to the message. A file that does not exist counts as removed.
    for (const QString& extension : {QStringLiteral(".geo"), QStringLiteral(".sta")}) {
        QFile file(QStringLiteral("%1/%2%3").arg(userLayoutFolder(), name, extension));
        if (file.exists() && !file.remove()) {
            failed << QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
        }
    }
    if (failed.isEmpty()) {
        return QString();
    }
    const QString problem = failed.join(QLatin1Char('\n'));
    VN_LOG_ERROR(QStringLiteral("Layout '%1' was not removed: %2").arg(name, problem));
    return problem;
}

void LayoutManager::addLayout(const QString& context, const QString& name,
                              const QByteArray& geometry, const QByteArray& state) {
    me()->addLayout_(context, name, geometry, state);
}

void LayoutManager::updateUserLayouts() {
    me()->updateUserLayouts_();
}

// Creates the level if needed and replaces a layout of the same name. applyLayout() relies on this
// order of the two blobs.
void LayoutManager::addLayout_(const QString& context, const QString& name,
                               const QByteArray& geometry, const QByteArray& state) {
    layouts_[context][name] = QList<QByteArray>{geometry, state};
}

// The names are gathered from the ".geo" files first, and the pairs are read in a second pass. A
// ".sta" file without its ".geo" is therefore never noticed.
void LayoutManager::addLayoutsFromDirectory(const QString& context, const QString& folder,
                                            bool strict) {
    QStringList names;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString file = it.fileName();
        // Only the extension goes: a layout saved as "Lighting.geo" is
        // written as "Lighting.geo.geo", and with every ".geo" taken out of
        // the file's name its files were looked for as "Lighting.geo" and
        // "Lighting.sta", not found, and the layout passed over at every
        // later start.
        if (file.endsWith(QLatin1String(".geo"))) {
            names.append(file.chopped(4));
        }
    }
    // The directory iterator promises no order; sorting makes the loading and its log messages
    // come in the same order each time.
    names.sort();
    for (const QString& name : names) {
        const QString geoPath = QStringLiteral("%1/%2.geo").arg(folder, name);
        const QString staPath = QStringLiteral("%1/%2.sta").arg(folder, name);
        QByteArray geometry;
        QByteArray state;
        if (strict) {
            VN_ASSERT(QFile::exists(geoPath),
                      QStringLiteral("Geometry file '%1' does not exist").arg(geoPath));
            VN_ASSERT(QFile::exists(staPath),
                      QStringLiteral("State file '%1' does not exist").arg(staPath));
        }
        // Both files must be read before anything is stored, so half a pair never enters the map.
        if (!readWhole(geoPath, geometry) || !readWhole(staPath, state)) {
            VN_LOG_WARNING(QStringLiteral("Layout '%1' in %2 is passed over: its .geo and .sta "
                                          "files cannot both be read")
                               .arg(name, folder));
            continue;
        }
        addLayout_(context, name, geometry, state);
    }
}

void LayoutManager::updateUserLayouts_() {
    const QString user = config::constants::uiLayoutContextNameUser;
    // The level is dropped whole, so layouts removed from storage, or held in memory only,
    // disappear. The next line puts an empty level back, because layoutNames() and applyLayout()
    // fail their check on a missing one.
    layouts_.remove(user);
    layouts_[user];
    if (config::InternalConfigManager::supportsCentralizedPreferences()) {
        // Uses the member for the user name, not me(), because the constructor runs this method
        // too.
        for (const Layout& layout : PreferenceManager::layoutsForUser(username_)) {
            addLayout_(user, layout.name, QByteArray::fromBase64(layout.geometry),
                       QByteArray::fromBase64(layout.state));
        }
        return;
    }
    // Not strict: these are the user's own files, and a broken pair must not stop the others from
    // loading. A folder that does not exist yields no names and leaves the level empty.
    addLayoutsFromDirectory(user, userLayoutFolder(), false);
}

}  // namespace ui
