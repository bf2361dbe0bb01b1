// Construction of the main window: the form, the docks that replace the
// form's stand-ins, the log panel, the title, the tabs, the Python console,
// the menus and the Panels toggles, fonts and the visual style.
#include "ui/VornUIMainWindow.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFontDatabase>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "context/FarmContext.h"
#include "farm/SupervisorWatch.h"
#include "logging/LogManager.h"
#include "logging/TextFieldLogger.h"
#include "model/DataModelManager.h"
#include "platform/Process.h"
#include "plugin/PluginManager.h"
#include "python/PythonQtScriptingConsole.h"
#include "python/VornPython.h"
#include "ui/DockSplit.h"
#include "ui/LayoutManager.h"
#include "ui/ListDocks.h"
#include "ui/MiniJobsView.h"
#include "ui/ScopedBusyCursor.h"
#include "ui/dialog/OpenAddress.h"
#include "ui/dialog/PingSupervisorDialog.h"
#include "ui/dialog/PingWorkerDialog.h"
#include "ui/dialog/SetPasswordDialog.h"
#include "ui/panes/FramePanes.h"
#include "ui/panes/ImagePanes.h"
#include "ui/panes/JobDetailPanes.h"
#include "ui/panes/JobHistoryPane.h"
#include "ui/panes/LogPanes.h"
#include "ui/panes/RunningInstancesPane.h"
#include "ui/widget/basics/ButtonIcons.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui/widget/panels/PipelineDock.h"
#include "ui_VornUIMainWindow.h"
#include "util/Memory.h"
#include "util/SystemUtil.h"
#include "version/Version.h"

namespace ui {

namespace {

const char* const kRobotoFiles[] = {
    ":/resources/fonts/Roboto-Black.ttf",        ":/resources/fonts/Roboto-BlackItalic.ttf",
    ":/resources/fonts/Roboto-Bold.ttf",         ":/resources/fonts/Roboto-BoldItalic.ttf",
    ":/resources/fonts/Roboto-Italic.ttf",       ":/resources/fonts/Roboto-Light.ttf",
    ":/resources/fonts/Roboto-LightItalic.ttf",  ":/resources/fonts/Roboto-Medium.ttf",
    ":/resources/fonts/Roboto-MediumItalic.ttf", ":/resources/fonts/Roboto-Thin.ttf",
    ":/resources/fonts/Roboto-ThinItalic.ttf",
};

}  // namespace

VornUIMainWindow::VornUIMainWindow(QWidget* parent) : VornUIMainWindow(nullptr, parent) {}

VornUIMainWindow::VornUIMainWindow(context::FarmContext* context, QWidget* parent)
    : QMainWindow(parent),
      ownContext_(context != nullptr ? nullptr : std::make_unique<context::FarmContext>()),
      context_(context != nullptr ? context : ownContext_.get()),
      ui_(new Ui_VornUIMainWindow),
      username_(::util::username()),
      title_(config::constants::applicationName) {
    ui_->setupUi(this);
    dockSplit_ = new DockSplit(this);
    plugin::PluginManager::me()->setMainWindow(this);
    connect(context_, &context::FarmContext::feedConnectionChanged, this,
            &VornUIMainWindow::setConnected);
    // Plug-ins and scripts reach the selection through the model manager.
    model::DataModelManager::attachContext(context_);
    listDocks_ = new ListDocks(this);
    listDocks_->setPanelsMenu(ui_->menuPanels);
    connect(listDocks_, &ListDocks::reloadFailed, this, &VornUIMainWindow::setListReloadFailed);
    connect(listDocks_, &ListDocks::reloadSucceeded, this, &VornUIMainWindow::setListReloaded);
    connect(listDocks_, &ListDocks::reloadWaiting, this, &VornUIMainWindow::setListReloadWaiting);
    connect(listDocks_->supervisorWatch(), &farm::SupervisorWatch::notAnswering, this,
            &VornUIMainWindow::setSupervisorSilent);
    connect(listDocks_->supervisorWatch(), &farm::SupervisorWatch::answersAgain, this,
            &VornUIMainWindow::setSupervisorAnswers);
    makeListAndPipelineDocks();

    delete takeCentralWidget();
    ui_->centralWidget = nullptr;
    ui_->preferencesAction->setEnabled(false);

    jobDetailPanes_ = std::make_unique<panes::JobDetailPanes>(
        context_,
        panes::JobDetailPanes::Widgets{ui_->jobPropertiesText, ui_->jobPackageText,
                                       ui_->jobInternalDetailsText, ui_->jobCallbacksText});
    connect(jobDetailPanes_.get(), &panes::JobDetailPanes::propertiesTextBuilt, this,
            &VornUIMainWindow::vnjobsFinished);
    historyPane_ = std::make_unique<panes::JobHistoryPane>(ui_->jobHistoryText);
    connect(historyPane_.get(), &panes::JobHistoryPane::historyShown, this,
            &VornUIMainWindow::vnhistFinished);
    logPanes_ = std::make_unique<panes::LogPanes>(
        panes::LogPanes::Widgets{ui_->stdoutBookmarkText, ui_->stderrBookmarkText},
        historyPane_.get());
    connect(logPanes_.get(), &panes::LogPanes::stdoutLinesRead, this,
            &VornUIMainWindow::stdoutLogCacheFinished);
    connect(logPanes_.get(), &panes::LogPanes::stderrLinesRead, this,
            &VornUIMainWindow::stderrLogCacheFinished);
    // The panes split a log into its lines for the window's signals only
    // while something listens to them: a log of millions of lines is
    // millions of strings.
    logPanes_->setLinesWanted([this](cache::pack::LogType type) {
        return isSignalConnected(
            type == cache::pack::Stderr
                ? QMetaMethod::fromSignal(&VornUIMainWindow::stderrLogCacheFinished)
                : QMetaMethod::fromSignal(&VornUIMainWindow::stdoutLogCacheFinished));
    });

    logPanelLogger_ = ::util::newPtr<logging::pack::TextFieldLogger>(ui_->logText);
    for (const QString& level : {logging::logLevelWarning, logging::logLevelInfo,
                                 logging::logLevelVerbose, QStringLiteral("PLUGIN")}) {
        logging::LogManager::addLogger(level, logPanelLogger_);
    }

    makeFilterProxies();
    // The input widgets size their tool buttons like the window's.
    QPointer<VornUIMainWindow> self(this);
    widget::support::setStandardButtonSizeSource(
        [self] { return self ? self->standardButtonSize() : 22; });

    // Without a browser the user is told, with the address.
    connect(ui_->vornUIDocumentationAction, &QAction::triggered, this, [this] {
        dialog::openAddressOrTell(this, QUrl(config::constants::urlDocumentationVornUI));
    });
    connect(ui_->vornDocumentationAction, &QAction::triggered, this, [this] {
        dialog::openAddressOrTell(this, QUrl(config::constants::urlDocumentationVorn));
    });
    connect(
        this, &VornUIMainWindow::titleStringChanged, this,
        [this](const QString& title) {
            title_ = title;
            setWindowTitle(title_);
        },
        Qt::QueuedConnection);
    for (const type::ConfigDetail* detail : {&config::constants::configVornOverrideSupervisor,
                                             &config::constants::configVornSupervisorInformation}) {
        if (config::ConfigManager::contains(*detail)) {
            connect(config::ConfigManager::config(*detail).get(), &config::IConfig::valueChanged,
                    this, [this] { updateWindowTitle(); });
        }
    }

    setWindowTitle(title_);
    updateWindowTitle();
    configureTabs();
    // The user's layouts as their storage holds them now: another program
    // of the user's, or an earlier window of this one, may have saved or
    // removed some since.
    LayoutManager::updateUserLayouts();
    configureLayouts();

    // The compact job list, a window of its own; init() links it to the
    // main job list and the hot key shows it.
    miniJobsView_ = new MiniJobsView(this, nullptr);

    console_ =
        new PythonQtScriptingConsole(ui_->consoleDockContents, ::util::getMainVornPythonContext());
    console_->setObjectName(QStringLiteral("pythonConsole"));
    ui_->consoleLayout->addWidget(console_);

    // Context menus of the lists; the frame and instance menus belong to
    // their trees, the job and worker menus to the list docks' helper.
    jobContextMenu_ = listDocks_->jobContextMenu();
    workerContextMenu_ = listDocks_->workerContextMenu();
    frameContextMenu_ = new QMenu(ui_->framesTree);
    instanceContextMenu_ = new QMenu(ui_->instancesTree);
    runningInstanceContextMenu_ = new QMenu(ui_->runningInstancesWidget);
    configureFramePanes();

    connect(ui_->preferencesAction, &QAction::triggered, this, [this] { showSettings(QString()); });
    connect(ui_->aboutAction, &QAction::triggered, this, [this] { showAbout(); });
    connect(ui_->openSettingsPathAction, &QAction::triggered, this,
            [] { platform::openSettingsFolder(); });
    connect(ui_->pingSupervisor, &QAction::triggered, this, [] {
        dialog::PingSupervisorDialog ping(nullptr);
        ping.exec();
    });
    connect(ui_->pingWorker, &QAction::triggered, this, [] {
        dialog::PingWorkerDialog ping(nullptr);
        ping.exec();
    });
    connect(ui_->setWindowsPasswordAction, &QAction::triggered, this, [this] {
        dialog::SetPasswordDialog password(this);
        password.exec();
    });
    connect(ui_->addCustomJobView, &QAction::triggered, listDocks_,
            &ListDocks::askForCustomJobDock);
    connect(ui_->addCustomWorkerView, &QAction::triggered, listDocks_,
            &ListDocks::askForCustomWorkerDock);

    fillPanelsMenu();

    const QList<QDockWidget*> padded = {mainJobDock_,
                                        mainWorkerDock_,
                                        ui_->framesDock,
                                        ui_->instancesDock,
                                        ui_->runningInstancesDock,
                                        ui_->jobPropertiesDock,
                                        ui_->stdoutDock,
                                        ui_->stderrDock,
                                        ui_->previewDock,
                                        ui_->thumbnailsDock,
                                        ui_->jobInternalsDock,
                                        ui_->hostPropertiesDock,
                                        ui_->hostConfigurationDock,
                                        ui_->administrationDock,
                                        pipelineDock_,
                                        ui_->logDock,
                                        ui_->consoleDock};
    for (QDockWidget* dock : padded) {
        util::padOutDockName(dock);
    }

    delete ui_->securityDock;
    ui_->securityDock = nullptr;
    ui_->securityDockContents = nullptr;

    decideAdministrator();
    installAdministrationPanels();

    ui_->menuPanels->addSeparator();
    ui_->menuPanels->addAction(ui_->consoleDock->toggleViewAction());
    ui_->menuPanels->addAction(ui_->logDock->toggleViewAction());
    // A pane shown from the Panels menu is measured with the others, as a
    // layout's panes are: shown in a window too low for all their minimums,
    // it laid the panes over each other (the Administration pane under the
    // Farm Summary, Running Instances a bare header) until the next start.
    connect(ui_->menuPanels, &QMenu::triggered, this,
            [this] { QTimer::singleShot(0, this, [this] { holdDocks(); }); });

    if (mainJobDock_->isVisible()) {
        mainJobDock_->setFocus();
    }

    ui_->jobPropertiesText->setReadOnly(true);
    ui_->logText->setReadOnly(true);

    for (const char* file : kRobotoFiles) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0) {
            VN_LOG_WARNING(QStringLiteral("The font %1 could not be registered")
                               .arg(QString::fromLatin1(file)));
        }
    }

    configureVisualStyle();
}

void VornUIMainWindow::makeListAndPipelineDocks() {
    // The job and worker list docks and the pipeline dock are the program's
    // own widgets, not the form's: the form's stand-ins go, and the new docks
    // take their places in the form. They are placed by the saved state or a
    // layout.
    delete ui_->customJobDock;
    ui_->dockWidgetContents = nullptr;
    ui_->horizontalLayout_5 = nullptr;
    ui_->pushButton = nullptr;
    mainJobDock_ = new widget::CustomModelViewDock(this);
    mainJobDock_->setObjectName(QStringLiteral("MainCustomJobDock"));
    ui_->customJobDock = mainJobDock_;
    listDocks_->setMainJobDock(mainJobDock_);
    lastJobDock_ = mainJobDock_;

    delete ui_->customWorkerDock;
    ui_->dockWidgetContents_2 = nullptr;
    mainWorkerDock_ = new widget::CustomModelViewDock(this);
    mainWorkerDock_->setObjectName(QStringLiteral("MainCustomWorkerDock"));
    ui_->customWorkerDock = mainWorkerDock_;
    listDocks_->setMainWorkerDock(mainWorkerDock_);
    lastWorkerDock_ = mainWorkerDock_;

    delete ui_->pipelineDock;
    ui_->dockWidgetContents_3 = nullptr;
    widget::PipelineDock* pipeline = makePipelineDock();
    ui_->pipelineDock = pipeline;
    pipelineDock_ = pipeline;

    // The previewer is made when its dock first shows a job's frames (and
    // again after the dock was hidden or moved): until then the dock is
    // empty.
    delete ui_->previewWidget;
    ui_->previewWidget = nullptr;
}

void VornUIMainWindow::showAbout() {
    QStringList lines;
    // The interface's own version; the title names the release and build.
    lines << QStringLiteral("Vorn! UI (%1)").arg(config::constants::stringVersionNumberUI)
          << QString();
    for (const auto& pair : version::versionInformation()) {
        lines << QStringLiteral("%1 - %2").arg(pair.first, pair.second);
    }
    QMessageBox::about(this, tr("About Vorn! UI"), lines.join(QLatin1Char('\n')));
}

// --- selections: the list docks provide the jobs and workers; the frames
// and instances are VornUIMainWindowFrames.cpp's.

QList<std::shared_ptr<type::VornJob>> VornUIMainWindow::selectedJobs() const {
    return listDocks_->selectedJobs();
}

QList<int> VornUIMainWindow::selectedJobIds() const {
    return listDocks_->selectedJobIds();
}

QList<std::shared_ptr<type::VornWorker>> VornUIMainWindow::selectedWorkers() const {
    return listDocks_->selectedWorkers();
}

QStringList VornUIMainWindow::selectedWorkerNames() const {
    return listDocks_->selectedWorkerNames();
}

}  // namespace ui
