/*
 * Turns a registered theme text into the application's style sheet and a set of colours that other
 * widgets query. The static methods all go through the one instance of me(); applying a theme
 * appends an optional extra file, resolves the variables with substitute(), reads the colours out
 * of the result, sets the sheet and then emits themeChanged(). The QApplication must exist before
 * the first call, since the constructor looks it up.
 */
#include "ui/ThemeManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>

#include "config/Constants.h"
#include "exception/Assert.h"
#include "plugin/PluginManager.h"
#include "ui/ScopedBusyCursor.h"
#include "ui/VornUIMainWindow.h"
#include "ui/widget/lists/StatusButtons.h"
#include "util/Memory.h"

namespace ui {

namespace {

// Matches one definition line: "@tint: #102030; note" gives "@tint" and "#102030", and the rest of
// the line is ignored. A value with a blank inside does not match, so such a line stays in the
// sheet.
const QRegularExpression& definitionExpression() {
    static const QRegularExpression e(QStringLiteral("^\\s*(@\\S+):\\s*(\\S+)\\s*;.*$"),
                                      QRegularExpression::InvertedGreedinessOption);
    return e;
}

// Every "<prefix>(name): colour;" of the text into the map, scanning on
// after each match.
void readStatusColours(const QString& text, const QString& prefix, QMap<QString, QColor>& map) {
    // Inverted greediness makes each capture stop at the first colon or semicolon. With greedy
    // captures, "job-status-color-failed:red;job-status-color-running:blue;" would be one match
    // instead of two.
    const QRegularExpression e(prefix + QStringLiteral("(\\S+):\\s*(\\S+);"),
                               QRegularExpression::InvertedGreedinessOption);
    QRegularExpressionMatchIterator it = e.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        map.insert(m.captured(1), QColor(m.captured(2)));
    }
}

// The application's theme folder, fixed at the first application.
const QString& themeFolder() {
    static const QString folder =
        QStringLiteral("%1/plugins/themes").arg(QCoreApplication::applicationDirPath());
    return folder;
}

}  // namespace

ThemeManager::ThemeManager() {
    // The cast gives null for a plain QCoreApplication as well as for none at all.
    application_ = qobject_cast<QApplication*>(QCoreApplication::instance());
    VN_ASSERT(application_ != nullptr,
              QStringLiteral("Invalid application passed to ThemeManager"));
    setStartState();
}

void ThemeManager::setStartState() {
    jobStatusColorMap_.clear();
    workerStatusColorMap_.clear();
    for (const char* status :
         {"complete", "failed", "killed", "dying", "running", "blocked", "pending", ""}) {
        jobStatusColorMap_.insert(QString::fromLatin1(status), QColor(Qt::transparent));
    }
    for (const char* status : {"locked", "idle", "running", "down", "panic", "registering", ""}) {
        workerStatusColorMap_.insert(QString::fromLatin1(status), QColor(Qt::transparent));
    }
    foregroundColor_ = Qt::white;
    backgroundColor_ = Qt::black;
    tintColor_ = Qt::blue;
    // An invalid colour, unlike the transparent one that applyTheme_() sets when a theme declares
    // no title-bar colour.
    titleBarColor_ = QColor();
}

// Does not emit themeChanged(), so listeners keep what they last read.
void ThemeManager::resetForTesting() {
    const auto manager = me();
    manager->themes_.clear();
    manager->currentTheme_.clear();
    manager->setStartState();
    manager->application_->setStyleSheet(QString());
}

void ThemeManager::configureStatusButton(widget::LightToolButton* button, const QString& type,
                                         const QString& name, const QString& iconPath) {
    // The qualifier selects the free function; without it the name would find this method again.
    widget::configureStatusButton(button, type, name, iconPath);
}

ThemeManager::~ThemeManager() = default;

std::shared_ptr<ThemeManager> ThemeManager::me() {
    // Made on the first call and kept for the rest of the process. The constructor is private,
    // which rules out std::make_shared.
    static std::shared_ptr<ThemeManager> instance(new ThemeManager());
    return instance;
}

void ThemeManager::addTheme(const QString& name, const QString& content) {
    me()->themes_.insert(name, content);
}

bool ThemeManager::hasTheme(const QString& name) {
    return me()->themes_.contains(name);
}

QStringList ThemeManager::themeNames() {
    return me()->themes_.keys();
}

void ThemeManager::applyTheme(const QString& name) {
    me()->applyTheme_(name);
}

// Runs the whole application again, so a text registered anew under the same name and a changed
// extra file take effect.
void ThemeManager::applyTheme() {
    const QString current = me()->currentTheme_;
    if (!current.isEmpty()) {
        me()->applyTheme_(current);
    }
}

QString ThemeManager::currentTheme() {
    return me()->currentTheme_;
}

// Hands out the live map: a caller's change is seen by everyone until a theme that declares the
// same status overwrites it.
QMap<QString, QColor>& ThemeManager::jobStatusColorMap() {
    return me()->jobStatusColorMap_;
}

QMap<QString, QColor>& ThemeManager::workerStatusColorMap() {
    return me()->workerStatusColorMap_;
}

QColor ThemeManager::foregroundColor() {
    return me()->foregroundColor_;
}

QColor ThemeManager::backgroundColor() {
    return me()->backgroundColor_;
}

QColor ThemeManager::tintColor() {
    return me()->tintColor_;
}

QColor ThemeManager::titleBarColor() {
    return me()->titleBarColor_;
}

void ThemeManager::dump() {
    me()->dumpObjectInfo();
    qDebug() << "----";
}

QString ThemeManager::substitute(const QString& text, QMap<QString, QString>* variables) {
    QMap<QString, QString> found;
    QStringList kept;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = definitionExpression().match(line);
        if (m.hasMatch()) {
            // A later definition of the same name replaces the earlier one.
            found.insert(m.captured(1), m.captured(2));
        } else {
            kept.append(line);
        }
    }
    QString sheet = kept.join(QLatin1Char('\n'));
    QStringList names = found.keys();
    // Longest first, because the replacement is plain text: with "@tint" done before "@tint-dark",
    // the latter would become "#102030-dark". A value may therefore name a shorter variable, which
    // a later pass resolves.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& name : names) {
        sheet.replace(name, found.value(name), Qt::CaseSensitive);
    }
    if (variables != nullptr) {
        *variables = found;
    }
    return sheet;
}

void ThemeManager::applyTheme_(const QString& name) {
    ScopedBusyCursor busy;
    // Checked before any member is written, so the previous theme stays whole.
    VN_ASSERT(themes_.contains(name), QStringLiteral("No such theme %1").arg(name));
    QString text = themes_.value(name);
    QFile extra(QStringLiteral("%1/%2_windows.extra").arg(themeFolder(), name));
    if (extra.exists() && extra.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&extra);
        // Without this, QTextStream would decode with the locale's codec.
        in.setCodec("UTF-8");
        // Appended, so the file's definitions win over the theme's own.
        text += in.readAll();
    }
    QMap<QString, QString> variables;
    const QString sheet = substitute(text, &variables);
    // These values are the definitions as written, before any replacement, so the three colours
    // need a literal colour and not another variable.
    for (auto it = variables.cbegin(); it != variables.cend(); ++it) {
        if (it.key() == QLatin1String("@tint")) {
            tintColor_ = QColor(it.value());
        } else if (it.key() == QLatin1String("@foreground")) {
            foregroundColor_ = QColor(it.value());
        } else if (it.key() == QLatin1String("@background")) {
            backgroundColor_ = QColor(it.value());
        }
    }
    // Read from the finished sheet, where "job-status-color-failed: @red;" already holds the
    // colour of "@red".
    readStatusColours(sheet, QStringLiteral("job-status-color-"), jobStatusColorMap_);
    readStatusColours(sheet, QStringLiteral("worker-status-color-"), workerStatusColorMap_);
    titleBarColor_ = QColor(Qt::transparent);
    static const QRegularExpression titleBar(QStringLiteral("title-bar-color\\s*:\\s*(\\S+);"),
                                             QRegularExpression::InvertedGreedinessOption);
    // Takes the first declaration only, whereas for a repeated status the last one counts.
    const QRegularExpressionMatch title = titleBar.match(sheet);
    if (title.hasMatch()) {
        titleBarColor_ = QColor(title.captured(1));
    }
    // Override cursors stack in Qt, so this one needs its own restore at the end.
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    application_->setStyleSheet(sheet);
    // Null without a main window of this type; the colour then stays available through
    // titleBarColor().
    if (auto* window = qobject_cast<VornUIMainWindow*>(plugin::PluginManager::me()->mainWindow())) {
        window->setTitleBarColor(titleBarColor_);
    }
    // Set before the signal, so that a listener finds the new name, colours and sheet in place.
    currentTheme_ = name;
    emit themeChanged();
    QApplication::restoreOverrideCursor();
}

}  // namespace ui
