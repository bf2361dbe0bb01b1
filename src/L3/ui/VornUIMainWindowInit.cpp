// The second half of building the main window: plug-ins, the reactions to
// settings changed in Preferences, panels, the saved state, the plug-in
// start and the hot key of the mini job list.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include "L2/database/DatabaseUtil.h"
#include "L5/lib/PreferenceManager.h"
#include "api/VnApi.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "context/FarmContext.h"
#include "logging/LogManager.h"
#include "platform/GlobalShortcut.h"
#include "plugin/IPlugin.h"
#include "plugin/PluginManager.h"
#include "plugin/pack/MenuPlugin.h"
#include "plugin/pack/MenuPluginFrameContext.h"
#include "plugin/pack/MenuPluginHostContext.h"
#include "plugin/pack/MenuPluginInstanceContext.h"
#include "plugin/pack/MenuPluginJobContext.h"
#include "process/BackgroundProcessManager.h"
#include "proxy/VornSupervisorProxyClient.h"
#include "python/PythonQtWatchdog.h"
#include "python/VornPython.h"
#include "type/ValueTypes.h"
#include "ui/DockScrolling.h"
#include "ui/DockTitlePainter.h"
#include "ui/ListDockFetch.h"
#include "ui/ListDocks.h"
#include "ui/MiniJobsView.h"
#include "ui/ScopedBusyCursor.h"
#include "ui/SubmitMenu.h"
#include "ui/ThemeManager.h"
#include "ui/VornUIMainWindow.h"
#include "ui/util/Administrator.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui/widget/viewers/BookmarkText.h"
#include "ui/widget/viewers/FixedWidthText.h"
#include "ui_VornUIMainWindow.h"

namespace ui {

namespace {

std::shared_ptr<config::IConfig> setting(const QString& area, const QString& key) {
    const auto& catalog = config::ConfigManager::catalog();
    const auto a = catalog.constFind(area);
    if (a == catalog.constEnd()) {
        return nullptr;
    }
    return a->value(key);
}

QString enableListKey(const QString& context) {
    return config::constants::configEnabledPluginsKeyPattern.arg(context.toUpper());
}

}  // namespace

QStringList VornUIMainWindow::pluginRoots() {
    QStringList roots{QStringLiteral("%1/plugins").arg(::util::pythonApplicationDirectory())};
    if (config::ConfigManager::contains(config::constants::configAdditionalPluginPaths)) {
        roots << config::ConfigManager::config(config::constants::configAdditionalPluginPaths)
                     ->value()
                     .toStringList();
    }
    return roots;
}

void VornUIMainWindow::init() {
    ScopedBusyCursor busy;
    plugin::PluginManager::me()->init();

    configureSelectionPanes();
    configureListDocks();

    installSettingsReactions();
    initFramePanes();

    for (const QString& root : pluginRoots()) {
        if (!root.isEmpty()) {
            plugin::PluginManager::me()->addPanelPluginsFromDirectory(
                QStringLiteral("%1/panels").arg(root), QString());
        }
    }
    plugin::PluginManager::me()->setupPanels(ui_->menuPanels);
    // Panes whose contents cannot shrink (rows of controls, a text with its
    // bookmark list, tabs) scroll them on a screen too small for their
    // minimums; the trees and the thumbnails scroll already, and the
    // preview dock swaps its widget as it is used.
    for (QDockWidget* dock :
         {ui_->consoleDock, ui_->stdoutDock, ui_->stderrDock, ui_->jobPropertiesDock,
          ui_->jobInternalsDock, ui_->logDock, ui_->hostPropertiesDock, ui_->hostConfigurationDock,
          ui_->administrationDock, ui_->runningInstancesDock, ui_->securityDock}) {
        scrollDockContentsWhenSmall(dock);
    }

    loadUIState();

    if (config::InternalConfigManager::runSubmitFromCommandLine()) {
        initPlugins();
    } else {
        QTimer::singleShot(3000, Qt::CoarseTimer, this, [this] { initPlugins(); });
    }

    const QString shortcut =
        config::ConfigManager::contains(config::constants::configUIMiniUIShortcut)
            ? config::ConfigManager::config(config::constants::configUIMiniUIShortcut)
                  ->value()
                  .toString()
            : QString();
    if (!shortcut.isEmpty()) {
        platform::registerGlobalKeyboardShortcut(shortcut, this);
    }
    miniJobsView_->init();

    // Told at start when the store could not be reached, and whenever it
    // is lost later: from then on nothing is written to it.
    const auto tellLocalPreferences = [this] {
        setErrorBarMessage(
            tr("Centralized preferences are enabled but not connected, using local preferences."),
            tr("Centralized Preferences failed to connect. The Vorn! UI will use preferences "
               "stored on this local machine until either the connection is restored or "
               "centralized preferences are disabled on the Vorn! Supervisor.\n\nYou can disable "
               "centralized preferences by adding the following line to the vn.conf file on the "
               "Vorn! Supervisor:\n\t%1 = %2\n\nIn either case you will need to restart the "
               "Vorn! UI.\n")
                .arg(QStringLiteral("supervisor_flags"), QStringLiteral("disable_central_prefs")));
    };
    if (!config::InternalConfigManager::supportsCentralizedPreferences() &&
        !config::InternalConfigManager::centralizedPreferencesDisabledOnSupervisor()) {
        tellLocalPreferences();
    }
    connect(config::InternalConfigManager::self(),
            &config::InternalConfigManager::centralizedPreferencesSwitchedOff, this,
            tellLocalPreferences);

    // A settings file that cannot be written loses every change made from
    // now on: the first failure is told, before this window or while it runs,
    // over the notice of the central store (the local file is all there is).
    connect(config::InternalConfigManager::self(),
            &config::InternalConfigManager::settingsWriteFailed, this,
            [this](const QString&, const QString& reason) { showSettingsWriteFailure(reason); });
    const QString writeFailure = config::InternalConfigManager::settingsWriteFailure();
    if (!writeFailure.isEmpty()) {
        showSettingsWriteFailure(writeFailure);
    }
    // A value for all users that the store refuses (the user is no farm
    // administrator) is told with its reason, wherever it was asked for.
    PreferenceManager::setRefusalNotice(&ui::util::tellRefused);
    // So is a statement that either database did not carry out.
    ::util::setStatementFailureNotice(&ui::util::tellDatabaseFailure);
}

void VornUIMainWindow::configureListDocks() {
    // The docks show the context's rows, which the change feed keeps up to
    // date, from their first load on.
    listDocks_->setContext(context_);
    listDocks_->configureCustomJobDock(mainJobDock_, tr("Jobs"));
    listDocks_->configureCustomWorkerDock(mainWorkerDock_, tr("Workers"));
    installListHeaderMenus();
    // What reads the whole farm after each poll (Farm Summary: every job's
    // status) reads it again only when something changed: the feed's rows
    // and removals and the poll's changed jobs tell. A reload's rows are
    // the farm as the reload found it, and the reload refreshes anyway.
    const auto noteChange = [this](const context::StoreChange& change) {
        if (!change.reload) {
            farmChanged_ = true;
        }
    };
    connect(context_->jobs(), &context::RowStore::changed, this, noteChange);
    connect(context_->workers(), &context::RowStore::changed, this, noteChange);
    if (mainJobDock_ != nullptr) {
        // Both come from the poll's thread, queued in the order sent: the
        // cycle's changed jobs before its end.
        connect(mainJobDock_, &widget::CustomModelViewDock::pollCandidates, this,
                [this] { farmChanged_ = true; });
        connect(mainJobDock_, &widget::CustomModelViewDock::polled, this,
                &VornUIMainWindow::farmPolled);
        connect(mainJobDock_, &widget::CustomModelViewDock::reloaded, this,
                &VornUIMainWindow::farmRefreshed);
    }
    connect(this, &VornUIMainWindow::farmRefreshed, this, [this] {
        farmChanged_ = false;
        refreshFarmPanes();
    });
}

void VornUIMainWindow::farmPolled() {
    // A farm that holds still: what was read of it is what it is (the
    // running instances are a snapshot between loads in any case).
    if (farmChanged_) {
        emit farmRefreshed();
    }
}

void VornUIMainWindow::installSettingsReactions() {
    const QString plugins = config::constants::configPluginArea;
    const QString vorn = config::constants::configVornArea;
    const QString uiArea = config::constants::configUIArea;

    // R1: the enable lists of the plug-in kinds.
    QStringList contexts = config::constants::configMenuPluginContexts;
    contexts << config::constants::pluginTypePanel;
    for (const QString& context : contexts) {
        const auto list = setting(plugins, enableListKey(context));
        if (!list) {
            continue;
        }
        list->setOnConfigurationEndCallback([this, context](config::IConfig*) {
            auto manager = plugin::PluginManager::me();
            for (const QString& type : {QStringLiteral("menu"), QStringLiteral("panel")}) {
                for (const auto& p : manager->plugins(type, context)) {
                    p->updateEnabled();
                }
            }
            if (context == config::constants::pluginTypeSubmission) {
                refreshSubmitMenu();
            } else if (context == config::constants::pluginTypePanel) {
                refreshPanels();
            }
        });
    }

    // R2: periodic refresh of the log panes.
    if (const auto autoRefresh = setting(vorn, config::constants::configVornAutoRefreshLogs.key)) {
        auto reaction = [this, vorn](config::IConfig* s) {
            if (!s->value().toBool()) {
                return;  // a refresh filed earlier runs on until the end
            }
            const auto interval =
                setting(vorn, config::constants::configVornAutoRefreshLogInterval.key);
            if (!interval) {
                return;
            }
            // The job outlives nothing: a window that is gone refreshes nothing.
            QPointer<VornUIMainWindow> window(this);
            process::BackgroundProcessManager::addBackgroundProcess(
                vorn, config::constants::configVornAutoRefreshLogs.key,
                [window] {
                    if (window) {
                        window->refreshStdout();
                        window->refreshStderr();
                    }
                },
                static_cast<int>(interval->value().toDouble() * 1000 * 60));
        };
        autoRefresh->setOnConfigurationEndCallback(reaction);
        reaction(autoRefresh.get());
    }

    // R3: the client library's conversation time-out.
    if (const auto timeout = setting(vorn, config::constants::configVornSupervisorTimeout.key)) {
        auto reaction = [](config::IConfig* s) {
            const double seconds = s->value().toDouble();
            if (seconds != 0.0) {
                vnsettimeout(static_cast<int>(seconds * 1000));
            }
        };
        timeout->setOnConfigurationEndCallback(reaction);
        reaction(timeout.get());
    }

    // R4: tab positions.
    if (const auto tabs = setting(uiArea, config::constants::configUIPanelTabPosition.key)) {
        tabs->setOnConfigurationEndCallback([this](config::IConfig*) { configureTabPositions(); });
        configureTabPositions();
    }

    // R5: font size.
    if (const auto size = setting(uiArea, config::constants::configUIFontSize.key)) {
        auto reaction = [this](config::IConfig* s) {
            const int points = s->value().toInt();
            if (!s->wasChanged() || points <= 0 || points == QApplication::font().pointSize()) {
                return;
            }
            QFont font = QApplication::font();
            font.setPointSize(points);
            QApplication::setFont(font);
            // A style sheet keeps the fonts of the widgets it has polished
            // (the docks, their tabs, the lists): they take the new size
            // when Preferences apply the theme's sheet again, after this;
            // the docks' titles keep a font of their own (DockTitlePainter).
            DockTitlePainter::follow(this);
            const QFont fixed = config::InternalConfigManager::systemFixedFont(points);
            for (widget::BookmarkText* pane : {ui_->stdoutBookmarkText, ui_->stderrBookmarkText}) {
                pane->setFont(fixed);
                pane->setFontSize(points);
            }
            config::InternalConfigManager::setFont(font);
            config::InternalConfigManager::setFixedFont(fixed);
            if (currentJob) {
                QTimer::singleShot(1000, this, [this] { updateJobsTree(currentJob); });
            }
        };
        size->setOnConfigurationEndCallback(reaction);
        reaction(size.get());
        // The theme's sheet, applied again (a theme chosen, Preferences after
        // a change of the font size), gives every pane the application's
        // font: the panes of farm text take their fixed-width font back (Job
        // Properties, the callbacks and the history kept the proportional
        // one for good).
        connect(ThemeManager::self(), &ThemeManager::themeChanged, this, [this] {
            const QFont fixed = config::InternalConfigManager::fixedFont();
            const QList<QWidget*> panes{ui_->stdoutBookmarkText, ui_->stderrBookmarkText,
                                        ui_->jobPropertiesText, ui_->jobCallbacksText->textView(),
                                        ui_->jobHistoryText->textView()};
            for (QWidget* pane : panes) {
                if (pane != nullptr && pane->font() != fixed) {
                    pane->setFont(fixed);
                }
            }
        });
    }

    // R6: the additional submission plug-in paths.
    if (const auto paths =
            setting(plugins, config::constants::configSubmissionAdditionalPluginPaths.key)) {
        auto reaction = [this](config::IConfig* s) {
            QStringList list = s->value().toStringList();
            ui_->openPluginDirectoryAction->setText(
                list.isEmpty() ? tr("Open Plugin Directory...") : tr("Open Plugin Directories..."));
            for (QString& entry : list) {
                entry.replace(QLatin1Char('\\'), QLatin1Char('/'));
            }
            s->setValue(list);
        };
        paths->setOnConfigurationEndCallback(reaction);
        reaction(paths.get());
    }
}

void VornUIMainWindow::initPlugins() {
    // Due while a plug-in's code is paused below a turn of the event loop
    // (a panel's build that has not returned): every file would be refused.
    if (PythonQtWatchdog::paused()) {
        QTimer::singleShot(500, Qt::CoarseTimer, this, [this] { initPlugins(); });
        return;
    }
    auto manager = plugin::PluginManager::me();
    const QStringList roots = pluginRoots();
    if (!config::InternalConfigManager::runSubmitFromCommandLine()) {
        struct MenuList {
            const char* folder;
            QString context;
            QMenu* menu;
            std::shared_ptr<plugin::pack::IMenuPluginContext> menuContext;
        };
        for (const QString& root : roots) {
            const std::vector<MenuList> lists = {
                {"jobList", config::constants::pluginTypeJobContextMenu, jobContextMenu_,
                 std::make_shared<plugin::pack::MenuPluginJobContext>()},
                {"workerList", config::constants::pluginTypeWorkerContextMenu, workerContextMenu_,
                 std::make_shared<plugin::pack::MenuPluginHostContext>()},
                {"frameList", config::constants::pluginTypeFrameContextMenu, frameContextMenu_,
                 std::make_shared<plugin::pack::MenuPluginFrameContext>()},
                {"instanceList", config::constants::pluginTypeInstanceContextMenu,
                 instanceContextMenu_, std::make_shared<plugin::pack::MenuPluginInstanceContext>()},
            };
            for (const MenuList& list : lists) {
                manager->addMenuPluginsFromDirectory(
                    QStringLiteral("%1/menus/%2").arg(root, QLatin1String(list.folder)), QString());
                manager->setupMenu(list.context, list.menu);
                plugin::pack::MenuPlugin::addContext(list.context, list.menuContext);
            }
            QCoreApplication::processEvents();
        }
        manager->addPluginContextAlias(QStringLiteral("menu"),
                                       config::constants::pluginTypeInstanceContextMenu,
                                       QStringLiteral("runningInstance"));
        manager->setupMenu(QStringLiteral("runningInstance"), runningInstanceContextMenu_);
        plugin::pack::MenuPlugin::addContext(
            QStringLiteral("runningInstance"),
            std::make_shared<plugin::pack::MenuPluginInstanceContext>());
    }
    // The submission plug-ins of every root and of the additional submission
    // paths (also in command-line mode, which submits through one of them).
    QCoreApplication::processEvents();
    ui::loadSubmissionPlugins(roots);
    refreshSubmitMenu();

    // Every plug-in found for the first time is enabled.
    const QString plugins = config::constants::configPluginArea;
    for (const QString& context : config::constants::configMenuPluginContexts) {
        const auto list = setting(plugins, enableListKey(context));
        if (!list) {
            continue;
        }
        QVariantMap map = list->value().toMap();
        bool added = false;
        for (const QString& name : manager->pluginNames(QStringLiteral("menu"), context)) {
            if (!map.contains(name)) {
                map.insert(name, true);
                added = true;
            }
        }
        if (added) {
            list->setValue(map);
        }
    }
    if (const auto panelList =
            setting(plugins, enableListKey(config::constants::pluginTypePanel))) {
        QVariantMap map = panelList->value().toMap();
        bool added = false;
        for (const QString& context : manager->pluginContexts(QStringLiteral("panel"))) {
            for (const QString& name : manager->pluginNames(QStringLiteral("panel"), context)) {
                if (!map.contains(name)) {
                    map.insert(name, true);
                    added = true;
                }
            }
        }
        if (added) {
            panelList->setValue(map);
        }
    }

    if (ui_->installAppUIMenu != nullptr) {
        manager->setupInstallers(ui_->installAppUIMenu);
        if (ui_->installAppUIMenu->actions().isEmpty()) {
            delete ui_->installAppUIMenu;
            ui_->installAppUIMenu = nullptr;
        }
    }
    ui_->preferencesAction->setEnabled(true);
}

void VornUIMainWindow::configureTabs() {
    configureTabPositions();
    tabifyDockWidget(ui_->framesDock, ui_->instancesDock);
    tabifyDockWidget(ui_->instancesDock, ui_->runningInstancesDock);
    mainJobDock_->raise();
    ui_->framesDock->raise();
}

void VornUIMainWindow::configureTabPositions() {
    QString selected = QStringLiteral("Top");
    if (config::ConfigManager::contains(config::constants::configUIPanelTabPosition)) {
        selected = config::ConfigManager::config(config::constants::configUIPanelTabPosition)
                       ->value()
                       .value<ChoiceValue>()
                       .second;
    }
    const QMap<QString, QTabWidget::TabPosition> positions = {
        {QStringLiteral("Top"), QTabWidget::North},
        {QStringLiteral("Bottom"), QTabWidget::South},
        {QStringLiteral("Left"), QTabWidget::West},
        {QStringLiteral("Right"), QTabWidget::East}};
    if (positions.contains(selected)) {
        setTabPosition(Qt::AllDockWidgetAreas, positions.value(selected));
        setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    } else {
        setDockOptions(dockOptions() | QMainWindow::VerticalTabs);
    }
}

void VornUIMainWindow::refreshSubmitMenu() {
    ScopedBusyCursor busy;
    // The submission plug-ins fill the menu once they are part of the
    // program; until then it offers nothing to choose.
    fillSubmitMenu(ui_->menuSubmit);
}

void VornUIMainWindow::refreshPanels() {
    ScopedBusyCursor busy;
    plugin::PluginManager::me()->setupPanels(ui_->menuPanels);
}

void VornUIMainWindow::updateMenuEnabled(const QString& context, QMenu* menu) {
    ScopedBusyCursor busy;
    for (const auto& p : plugin::PluginManager::me()->plugins(QStringLiteral("menu"), context)) {
        p->updateEnabled();
    }
    menu->clear();
    plugin::PluginManager::me()->setupMenu(context, menu);
}

void VornUIMainWindow::toggleMiniJobView() {
    if (miniJobsView_) {
        miniJobsView_->toggle();
    }
}

}  // namespace ui
