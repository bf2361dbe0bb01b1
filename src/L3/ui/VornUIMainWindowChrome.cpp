// The smaller mechanisms of the main window: the error bar (with the change
// feed's connection and the lists' reload failures), the title, themes and
// the visual style, Preferences, and the end of the window.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QDirIterator>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>
#include <algorithm>

#include "bridge/WindowRegistry.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "config/WidgetSizes.h"
#include "context/FarmContext.h"
#include "farm/SupervisorWatch.h"
#include "logging/LogManager.h"
#include "logging/TextFieldLogger.h"
#include "model/DataModelManager.h"
#include "platform/WindowHooks.h"
#include "plugin/PluginManager.h"
#include "proxy/VornSupervisorProxyClient.h"
#include "python/PythonQtWatchdog.h"
#include "ui/DockScrolling.h"
#include "ui/DockSplit.h"
#include "ui/ListDocks.h"
#include "ui/MiniJobsView.h"
#include "ui/PlainText.h"
#include "ui/ScopedBusyCursor.h"
#include "ui/ThemeManager.h"
#include "ui/VornUIMainWindow.h"
#include "ui/dialog/SettingsFileDamageNotice.h"
#include "ui/panes/FramePanes.h"
#include "ui/panes/ImagePanes.h"
#include "ui/panes/JobDetailPanes.h"
#include "ui/panes/JobHistoryPane.h"
#include "ui/panes/LogPanes.h"
#include "ui/panes/RunningInstancesPane.h"
#include "ui/util/ChangeFeedPorts.h"
#include "ui/util/WebSocketClient.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui/widget/panels/PipelineDock.h"
#include "ui_VornUIMainWindow.h"
#include "version/Version.h"

namespace ui {

namespace {
const QString kFeedLost = QStringLiteral("Disconnected from supervisor proxy");
const QString kFeedLostDetails = QStringLiteral(
    "The supervisor proxy daemon should be running on the supervisor but it cannot be found.");
const QString kStateTheme = QStringLiteral("STATE_THEME");
const QString kDefaultTheme = QStringLiteral("Blue");
}  // namespace

void VornUIMainWindow::setErrorBarMessage(const QString& message, const QString& details) {
    clearErrorBarMessage();
    statusBar()->setStyleSheet(QStringLiteral("color: #000000; background-color: #FF0000;"));
    // The farm's and the store's own words, shown as written.
    errorBarLabel_ = new QLabel(statusBar());
    ui::setPlainLabelText(*errorBarLabel_, message);
    errorBarLabel_->setObjectName(QStringLiteral("errorBarLabel"));
    statusBar()->addPermanentWidget(errorBarLabel_);
    if (!details.isEmpty()) {
        errorBarButton_ = new QPushButton(tr("More Info"), statusBar());
        errorBarButton_->setObjectName(QStringLiteral("errorBarButton"));
        statusBar()->addPermanentWidget(errorBarButton_);
        connect(errorBarButton_, &QPushButton::released, this, [this, details] {
            ui::showPlainMessage(this, QMessageBox::Information, tr("Error"), details);
        });
    }
    errorBarMessage_ = message;
    reserveErrorBarHeight();
}

void VornUIMainWindow::reserveErrorBarHeight() {
    // The bar keeps the height it has with a message and its button, shown
    // or not: a bar that grew and shrank would take its height from the
    // docks each time and give it back to others.
    QStatusBar* bar = statusBar();
    int height = bar->sizeHint().height();
    if (errorBarButton_ == nullptr) {
        QPushButton probe(tr("More Info"), bar);
        bar->addPermanentWidget(&probe);
        height = std::max(height, bar->sizeHint().height());
        bar->removeWidget(&probe);
    }
    bar->setMinimumHeight(std::max(bar->minimumHeight(), height));
}

void VornUIMainWindow::showSettingsWriteFailure(const QString& reason) {
    setErrorBarMessage(
        tr("Your settings could not be saved: changes made now are lost when the program ends"),
        tr("%1.\n\nSettings, the theme and the window's layout changed in this session stay "
           "in effect until the program ends. Make the file's folder writable (or free space "
           "on its disk) to keep them.")
            .arg(reason));
}

void VornUIMainWindow::clearErrorBarMessage() {
    delete errorBarLabel_;
    delete errorBarButton_;
    statusBar()->setStyleSheet(QString());
    errorBarMessage_.clear();
}

void VornUIMainWindow::setConnected(bool connected) {
    feedLost_ = !connected;
    if (connected) {
        if (errorBarMessage_ == kFeedLost) {
            clearErrorBarMessage();
            // A list that still cannot be loaded says so again.
            showReloadFailures();
        }
    } else {
        // Whether the supervisor went with its proxy: the watch tells.
        listDocks_->supervisorWatch()->watch();
        if (silentBarShown()) {
            return;  // the silent supervisor's line says more
        }
        setErrorBarMessage(kFeedLost, kFeedLostDetails);
    }
}

bool VornUIMainWindow::silentBarShown() const {
    return !silentBarMessage_.isEmpty() && errorBarMessage_ == silentBarMessage_;
}

void VornUIMainWindow::setSupervisorSilent(const QDateTime& since) {
    QString name = config::InternalConfigManager::supervisorAddress();
    if (name.isEmpty()) {
        name = tr("of the farm");
    }
    const QString when = since.toString(QStringLiteral("HH:mm:ss"));
    const QString message = tr("The supervisor %1 does not answer (since %2)").arg(name, when);
    const QString details =
        tr("The supervisor %1 has not answered since %2; the change feed of its proxy goes "
           "with it.\n\nThe lists and panes show the farm as it was then: they keep their rows "
           "and are loaded again on their own as soon as the supervisor answers.")
            .arg(name, when);
    setErrorBarMessage(message, details);
    silentBarMessage_ = message;
    // What reads the whole farm reads it again and tells why it has nothing
    // newer (and since when what it shows is).
    emit farmRefreshed();
}

void VornUIMainWindow::setSupervisorAnswers() {
    const bool shown = silentBarShown();
    silentBarMessage_.clear();
    if (!shown) {
        return;
    }
    clearErrorBarMessage();
    if (feedLost_) {
        setErrorBarMessage(kFeedLost, kFeedLostDetails);
        return;
    }
    showReloadFailures();
}

void VornUIMainWindow::setListReloadFailed(const QString& list, const QString& reason) {
    waitingReloads_.remove(list);
    failedReloads_.insert(list, reason);
    showReloadFailures();
}

void VornUIMainWindow::setListReloaded(const QString& list) {
    const bool waited = waitingReloads_.remove(list) > 0;
    if (failedReloads_.remove(list) > 0 || waited) {
        showReloadFailures();
    }
}

void VornUIMainWindow::setListReloadWaiting(const QString& list, const QString& notice) {
    waitingReloads_.insert(list, notice);
    showReloadFailures();
}

void VornUIMainWindow::showReloadFailures() {
    const bool shown = !reloadBarMessage_.isEmpty() && errorBarMessage_ == reloadBarMessage_;
    if (failedReloads_.isEmpty() && waitingReloads_.isEmpty()) {
        if (shown) {
            clearErrorBarMessage();
        }
        reloadBarMessage_.clear();
        return;
    }
    // The lost feed's line says more about the farm: it stays while it is
    // shown, and this one comes back when the feed does.
    if (errorBarMessage_ == kFeedLost || silentBarShown()) {
        return;
    }
    if (failedReloads_.isEmpty()) {
        // Only waiting reloads: the farm has not answered yet.
        const QStringList lists = waitingReloads_.keys();
        const QString message =
            lists.size() == 1
                ? tr("%1; the list \"%2\" keeps its rows until the answer comes")
                      .arg(waitingReloads_.first(), lists.first())
                : tr("%1; the lists \"%2\" keep their rows until the answer comes")
                      .arg(waitingReloads_.first(), lists.join(QStringLiteral("\", \"")));
        setErrorBarMessage(message, QString());
        reloadBarMessage_ = message;
        return;
    }
    const int seconds = qMax(1, widget::CustomModelViewDock::reloadRetryMs() / 1000);
    const QStringList lists = failedReloads_.keys();
    const QString message =
        lists.size() == 1
            ? tr("Could not load the list \"%1\" from the supervisor; trying again every %2 s")
                  .arg(lists.first())
                  .arg(seconds)
            : tr("Could not load the lists \"%1\" from the supervisor; trying again every %2 s")
                  .arg(lists.join(QStringLiteral("\", \"")))
                  .arg(seconds);
    QStringList details;
    for (auto it = failedReloads_.cbegin(); it != failedReloads_.cend(); ++it) {
        details << QStringLiteral("%1: %2").arg(it.key(), it.value());
    }
    details << QString()
            << tr("The lists keep the rows they held. They are loaded again on their own once "
                  "the supervisor answers, or when you press their reset button.");
    setErrorBarMessage(message, details.join(QLatin1Char('\n')));
    reloadBarMessage_ = message;
}

void util::setChangeFeedPorts(int feedPort, int catchUpPort) {
    context::FarmContext::setFeedPorts(feedPort, catchUpPort);
}

QPair<int, int> util::changeFeedPorts() {
    return context::FarmContext::feedPorts();
}

std::shared_ptr<proxy::VornSupervisorProxyClient> VornUIMainWindow::webSocketClient() {
    auto* window = qobject_cast<VornUIMainWindow*>(bridge::mainWindow());
    return window != nullptr ? window->context()->feed() : nullptr;
}

std::shared_ptr<proxy::VornSupervisorProxyClient> util::webSocketClient() {
    return VornUIMainWindow::webSocketClient();
}

int VornUIMainWindow::standardButtonSize() const {
    return mainJobDock_->standardButtonSize();
}

void VornUIMainWindow::stopChangeFeed() {
    context_->stopFeed();
}

void VornUIMainWindow::updateWindowTitle() {
    QPointer<VornUIMainWindow> self(this);
    // The title is built on the pool and only signalled from there; the
    // queued handler sets it on the GUI thread (dropped once the window is
    // gone, as the connection dies with it).
    QThreadPool::globalInstance()->start([self] {
        QString title = config::constants::applicationName;
        const QString version = version::versionString();
        if (!version.isEmpty()) {
            title += QLatin1Char(' ') + version;
        }
        if (self) {
            emit self->titleStringChanged(title);
        }
    });
}

void VornUIMainWindow::setTitleBarColor(const QColor& colour) {
    if (colour != QColor(Qt::transparent)) {
        platform::setTitleBarColor(static_cast<unsigned long long>(winId()), colour);
    }
}

void VornUIMainWindow::configureVisualStyle() {
    ScopedBusyCursor busy;
    configureThemes();
    currentTheme_ = config::InternalConfigManager::settings(false)
                        ->value(kStateTheme, kDefaultTheme)
                        .toString();
    if (!ThemeManager::hasTheme(currentTheme_) && ThemeManager::hasTheme(kDefaultTheme)) {
        // A theme kept from an earlier run that is no longer installed (taken
        // out of the site's plug-ins, a plug-in path not there today): left
        // with Qt's own style the window drew no status buttons, only a dark
        // patch where they stand, and no row in its status colour.
        VN_LOG_WARNING(
            QStringLiteral("The theme '%1' is not installed; the default theme '%2' is used")
                .arg(currentTheme_, kDefaultTheme));
        currentTheme_ = kDefaultTheme;
    }
    if (ThemeManager::hasTheme(currentTheme_)) {
        ThemeManager::applyTheme(currentTheme_);
    } else {
        // Without that theme the window keeps Qt's own style and says why.
        VN_LOG_WARNING(QStringLiteral("The theme '%1' is not installed; the default style is used")
                           .arg(currentTheme_));
    }
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("Roboto"));
    if (config::ConfigManager::contains(config::constants::configUIFontSize)) {
        const int points = config::fontPointSize(
            config::ConfigManager::config(config::constants::configUIFontSize)->value());
        if (points > 0) {
            font.setPointSize(points);
        }
    }
    QApplication::setFont(font);
}

void VornUIMainWindow::configureThemes() {
    ScopedBusyCursor busy;
    auto* group = new QActionGroup(ui_->menuTheme);
    group->setExclusive(true);
    for (const QString& root : pluginRoots()) {
        const QString folder = QStringLiteral("%1/themes").arg(root);
        QMap<QString, QString> found;  // name -> path, sorted by name
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QLatin1String(".qss"))) {
                found.insert(QFileInfo(path).fileName().remove(QStringLiteral(".qss")), path);
            }
        }
        for (auto f = found.cbegin(); f != found.cend(); ++f) {
            QFile file(f.value());
            if (!file.open(QIODevice::ReadOnly)) {
                VN_LOG_WARNING(QStringLiteral("The theme file %1 cannot be read: %2")
                                   .arg(f.value(), file.errorString()));
                continue;
            }
            QByteArray bytes = file.readAll();
            const int zero = bytes.indexOf('\0');
            if (zero >= 0) {
                bytes.truncate(zero);
            }
            const QString name = f.key();
            ThemeManager::addTheme(name, QString::fromUtf8(bytes));
            QAction* entry = ui_->menuTheme->addAction(asMenuText(name));
            entry->setObjectName(QStringLiteral("theme_%1").arg(name));
            entry->setData(name);
            entry->setCheckable(true);
            group->addAction(entry);
            connect(entry, &QAction::triggered, this, [this, name] {
                currentTheme_ = name;
                ThemeManager::applyTheme(name);
                // Kept at once: a choice is not lost with a program that
                // ends without closing, and a file that cannot be written
                // is told while the user is there.
                if (!config::InternalConfigManager::runInNoStateMode()) {
                    config::InternalConfigManager::settings(false)->setValue(kStateTheme, name);
                }
            });
        }
        QCoreApplication::processEvents();
    }
    connect(ThemeManager::self(), &ThemeManager::themeChanged, group, [group] {
        for (QAction* a : group->actions()) {
            // By the name: the entry's text has each '&' doubled.
            a->setChecked(a->data().toString() == ThemeManager::currentTheme());
        }
    });
}

void VornUIMainWindow::alignMainWindow() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    // The error bar's height, which it keeps from its first show on, counts
    // in the window's minimum from the start.
    reserveErrorBarHeight();
    fitMinimumSizeInto(area);
    // The docks' own minimum where the screen has room for it: on a small
    // screen four fifths of its height left the panes laid over each other.
    letDockContentsShrink(this, false);
    const int height = std::min(
        std::max(static_cast<int>(area.height() * 0.8), minimumSizeHint().height()), area.height());
    const int width = std::min(static_cast<int>(height * 1.7), area.width());
    fitDocksInto(QSize(width, height));
    setGeometry((area.width() - width) / 2, (area.height() - height) / 2, width, height);
}

void VornUIMainWindow::jobsDockFloated(bool floating) {
    if (!floating) {
        mainJobDock_->setWindowFlags(Qt::WindowFlags());
    }
}

void VornUIMainWindow::on_actionExit_triggered() {
    stopChangeFeed();
    QCoreApplication::exit(0);
}

void VornUIMainWindow::closeEvent(QCloseEvent* event) {
    // Closed in the middle of a plug-in's run (the window turns its events
    // while the run goes on), the window would go and the program end
    // below the run's code: the close waits for the run.
    if (!endingNow_ && PythonQtWatchdog::running()) {
        event->ignore();
        closeOncePluginEnds();
        return;
    }
    stopChangeFeed();
    saveUIState();
    QMainWindow::closeEvent(event);
}

void VornUIMainWindow::closeForEnding() {
    endingNow_ = true;
    close();
}

void VornUIMainWindow::closeOncePluginEnds() {
    if (closeWait_ == nullptr) {
        closeWait_ = new QTimer(this);
        closeWait_->setInterval(100);
        connect(closeWait_, &QTimer::timeout, this, [this] {
            if (PythonQtWatchdog::running()) {
                return;
            }
            closeWait_->stop();
            VN_LOG_INFO(QStringLiteral("The plug-in has ended: the window closes as asked"));
            close();
        });
    }
    if (!closeWait_->isActive()) {
        VN_LOG_INFO(QStringLiteral(
            "The window was asked to close while a plug-in runs: it closes once the run ends"));
        statusBar()->showMessage(
            tr("The window closes once the running plug-in has ended or is stopped."));
        closeWait_->start();
    }
}

void VornUIMainWindow::childEvent(QChildEvent* event) {
    QMainWindow::childEvent(event);
    // The tab bars of tabbed docks are made by the window as docks are
    // grouped; they show each dock's whole title and scroll when the area
    // is too narrow for all of them, instead of cutting titles short.
    if (event->type() == QEvent::ChildPolished) {
        if (auto* tabs = qobject_cast<QTabBar*>(event->child())) {
            tabs->setElideMode(Qt::ElideNone);
            tabs->setUsesScrollButtons(true);
        }
    }
}

void VornUIMainWindow::showEvent(QShowEvent* event) {
    if (widget::PipelineDock* dock = pipelineDock()) {
        dock->init();
    }
    QMainWindow::showEvent(event);
    if (keepOnScreenWhenShown_) {
        keepOnScreenWhenShown_ = false;
        QTimer::singleShot(0, this, [this] { keepOnScreen(); });
    }
    dockSplit_->windowLaidOut();
    reserveErrorBarHeight();
    if (!settingsFileDamageTold_) {
        settingsFileDamageTold_ = true;
        // Over the window once it is on screen.
        QTimer::singleShot(0, this, [this] {
            dialog::showSettingsFileDamage(this,
                                           config::InternalConfigManager::settingsFileDamage());
        });
    }
}

void VornUIMainWindow::resizeEvent(QResizeEvent* event) {
    // The docks have their new sizes by now; the split takes its share back.
    QMainWindow::resizeEvent(event);
    dockSplit_->windowLaidOut();
}

bool VornUIMainWindow::nativeEvent(const QByteArray& eventType, void* message, long* result) {
    if (platform::nativeEvent(this, message)) {
        return true;
    }
    // While the still-running notice of a plug-in is up it blocks the
    // window, and Qt drops the window manager's close: kept for the run's
    // end instead.
    if (!endingNow_ && PythonQtWatchdog::running() &&
        platform::isCloseRequest(eventType, message)) {
        closeOncePluginEnds();
        return true;
    }
    return QMainWindow::nativeEvent(eventType, message, result);
}

widget::PipelineDock* VornUIMainWindow::pipelineDock() const {
    return qobject_cast<widget::PipelineDock*>(pipelineDock_);
}

VornUIMainWindow::~VornUIMainWindow() {
    // Nobody hears this window's signals any more. QObject's own ones stay:
    // Qt watches a widget's end through them (the style sheet's caches drop
    // the window when it is destroyed; cut off, they kept it, and the next
    // theme repolished a freed window).
    const QMetaObject* meta = metaObject();
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal) {
            disconnect(this, method, nullptr, QMetaMethod());
        }
    }
    // The state written below may fail: that is logged, not shown in a bar
    // of a window half taken down.
    disconnect(config::InternalConfigManager::self(), nullptr, this, nullptr);
    try {
        stopChangeFeed();
        if (logPanelLogger_) {
            logPanelLogger_->disable(true);
        }
        // Without the wait cursor's turns of the event loop: events handled
        // now would reach panes and docks of a window half taken down.
        writeUIState();
    } catch (...) {
        // The state is lost rather than the program ended in its destructor.
    }
    // The mini list follows the main job dock: it goes first.
    delete miniJobsView_;
    miniJobsView_ = nullptr;
    // Nothing of the feed reaches the window any more; a context of the
    // window's own ends its feed now.
    context_->disconnect(this);
    if (ownContext_) {
        ownContext_->releaseFeed();
    }
    // The docks and panes are destroyed after this body, and a dock hidden
    // then still signals: nothing of theirs may reach the window any more,
    // nor a signal of the process-wide models.
    for (QObject* child : findChildren<QObject*>()) {
        child->disconnect(this);
    }
    model::DataModelManager::me()->disconnect(this);
    model::DataModelManager::runningInstanceModel()->disconnect(this);
    delete ui_;
    ui_ = nullptr;
    deleteFilterProxies();
    // What this window lent to the process-wide managers goes with it: the
    // next window of the process starts with empty frame and instance
    // lists, and nothing reaches this one through the plug-ins.
    model::DataModelManager::clearJobModels();
    plugin::PluginManager::me()->forgetMainWindow(this);
}

}  // namespace ui
