#include "app/Startup.h"

#include <QApplication>
#include <QDir>
#include <QErrorMessage>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSplashScreen>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "L2/database/ScopedSqlQuery.h"
#include "L5/lib/CentralPreferenceStore.h"
#include "L5/lib/PreferenceManager.h"
#include "L5/lib/SecurityManager.h"
#include "api/VnApi.h"
#include "app/SupervisorContactNotice.h"
#include "app/VornUIApplication.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/IPreferenceStore.h"
#include "config/ISupervisorAccess.h"
#include "config/InternalConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "config/VnEnv.h"
#include "config/WidgetSizes.h"
#include "context/FarmContext.h"
#include "core/VnClient.h"
#include "exception/VornUIError.h"
#include "farm/InformingSupervisorAccess.h"
#include "farm/SupervisorInformation.h"
#include "logging/FarmClientDiagnostics.h"
#include "logging/FileLogger.h"
#include "logging/LogManager.h"
#include "logging/LongTaskRunner.h"
#include "platform/SystemInfo.h"
#include "platform/TerminationSignals.h"
#include "plugin/PluginManager.h"
#include "plugin/integration/RecordPythonClasses.h"
#include "plugin/integration/SubmissionPythonClasses.h"
#include "plugin/integration/VornUI.h"
#include "plugin/pack/SubmissionPlugin.h"
#include "python/PythonQt.h"
#include "python/PythonQtWatchdog.h"
#include "python/VornPython.h"
#include "type/ValueTypes.h"
#include "ui/PlainText.h"
#include "ui/VornUIMainWindow.h"
#include "ui/dialog/FatalErrorDialog.h"
#include "util/Memory.h"
#include "util/SystemUtil.h"
#include "version/Version.h"

static void initResources() {
    Q_INIT_RESOURCE(resources);
}

namespace app {

namespace {

/// Set once the event loop has returned: the program is on its way out.
std::atomic<bool>& eventLoopLeft() {
    static std::atomic<bool> left{false};
    return left;
}

/// Asked to end while a plug-in runs on the GUI thread, the program would
/// end only with the run (minutes later, or never): the run is stopped, and
/// one that does not stop, whose code still holds the GUI thread, is left
/// behind a few seconds later. The window's state was saved before.
void leaveDespiteARunningPlugin(int status) {
    if (!PythonQtWatchdog::running()) {
        return;
    }
    VN_LOG_INFO(QStringLiteral("A plug-in is running: it is stopped so that the program ends"));
    PythonQtWatchdog::requestStop();
    const int waitMs = PythonQtWatchdog::abandonDelayMs() + 3000;
    std::thread([status, waitMs] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (!eventLoopLeft() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!eventLoopLeft()) {
            std::fprintf(stderr,
                         "vornui: the running plug-in did not stop; the program ends without it\n");
            std::_Exit(status);
        }
    }).detach();
}

const QString kSource = QStringLiteral("src/L5/app/main");

void splashText(QSplashScreen* splash, const QString& text) {
    if (splash != nullptr) {
        // The supervisor's name comes from the settings file.
        splash->showMessage(ui::asWritten(text), Qt::AlignBottom, Qt::black);
    }
    QCoreApplication::processEvents();
}

QString selectedOverride() {
    if (!config::ConfigManager::contains(config::constants::configVornOverrideSupervisor)) {
        return QString();
    }
    return config::ConfigManager::config(config::constants::configVornOverrideSupervisor)
        ->value()
        .value<ChoiceValue>()
        .second;
}

QVariantMap supervisorInformation() {
    return config::ConfigManager::config(config::constants::configVornSupervisorInformation)
        ->value()
        .toMap();
}

// The supervisor information as the version texts read it (the title is
// built on the pool): a copy of the setting, kept current by its change
// signal, which the contact task may emit from the pool.
class SettingSupervisorInformation : public version::ISupervisorInformation {
public:
    explicit SettingSupervisorInformation(const std::shared_ptr<config::IConfig>& setting)
        : setting_(setting), info_(setting->value().toMap()) {
        // The connection ends with this object (the setting outlives it: a
        // later contact installs another reader).
        QObject::connect(
            setting.get(), &config::IConfig::valueChanged, &connectionGuard_,
            [this](const QVariant& value) {
                std::lock_guard<std::mutex> lock(mutex_);
                info_ = value.toMap();
            },
            Qt::DirectConnection);
    }
    QVariantMap value() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return info_;
    }
    void setValueSilently(const QVariantMap& info) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            info_ = info;
        }
        // The setting is the GUI thread's (the title's text is built on the
        // pool), and readers of the setting (the Administration panel's
        // host name) need what the text found. A later contact may have
        // changed the setting meanwhile: only the same supervisor's map
        // takes the two entries.
        const std::shared_ptr<config::IConfig> setting = setting_;
        QMetaObject::invokeMethod(setting.get(), [setting, info] {
            QVariantMap current = setting->value().toMap();
            if (current.value(config::constants::supervisorAddress) !=
                info.value(config::constants::supervisorAddress)) {
                return;
            }
            for (const QString& key :
                 {QStringLiteral("hostname"), QStringLiteral("releaseString")}) {
                current.insert(key, info.value(key));
            }
            setting->setValue(QVariant(current), true);
        });
    }

private:
    std::shared_ptr<config::IConfig> setting_;  // kept alive with its connection
    mutable std::mutex mutex_;
    QVariantMap info_;
    QObject connectionGuard_;  // last: disconnected before the rest goes
};

// A whole-number setting, or `missing` when it holds no number.
int intSetting(const type::ConfigDetail& detail, int missing) {
    bool ok = false;
    const int value = config::ConfigManager::config(detail)->value().toInt(&ok);
    return ok ? value : missing;
}

}  // namespace

void registerFileLoggers() {
    const QString path =
        config::InternalConfigManager::config(config::constants::configInternalVornUILogPath);
    // Read once, before the preferences are loaded: the local value (or the
    // environment's) of each, which is why both ask for a restart.
    const int count = intSetting(config::constants::configUILogfileCount,
                                 logging::pack::FileLogger::defaultLogFileCount);
    const int sizeMB = intSetting(config::constants::configUIMaxLogfileSize,
                                  logging::pack::FileLogger::defaultMaxLogFileSizeMB);
    // ERROR goes to the file like the other levels. The window sends the
    // user to the log for reasons that are logged at ERROR (the Python error
    // of a field's selector, what the central preference store refused), and
    // the fatal-error dialog asks for this file; without ERROR those reasons
    // would reach standard output only, which a program started from the
    // desktop shows nobody.
    const QStringList levels = {
        QStringLiteral("CE_PERF_TESTS"),      QStringLiteral("Verbose").toUpper(),
        QStringLiteral("Warning").toUpper(),  QStringLiteral("Fatal").toUpper(),
        QStringLiteral("Critical").toUpper(), QStringLiteral("Info").toUpper(),
        QStringLiteral("Error").toUpper()};
    for (const QString& level : levels) {
        logging::LogManager::addLogger(
            level, ::util::newPtr<logging::pack::FileLogger>(path, count, sizeMB));
    }
    // Reading the two settings opened the settings file: a damaged one was
    // kept aside and reported before the log file was there to hold it.
    for (const config::SettingsFileDamage& damage :
         config::InternalConfigManager::settingsFileDamage()) {
        VN_LOG_WARNING(damage.message());
    }
    // So was a settings file that could not be written while they were read.
    const QString writeFailure = config::InternalConfigManager::settingsWriteFailure();
    if (!writeFailure.isEmpty()) {
        VN_LOG_WARNING(writeFailure);
    }
}

namespace {

// A farm configuration file other than /etc/vn.conf, for a farm on this
// machine (scripts/run) and the tests.
void useFarmConfigurationFromEnvironment() {
    const QByteArray path = qgetenv("VORNUI_FARM_CONFIG");
    if (path.isEmpty()) {
        return;
    }
    if (!QFileInfo(QString::fromLocal8Bit(path)).isReadable()) {
        VN_LOG_WARNING(
            QStringLiteral("The farm configuration %1 cannot be read; /etc/vn.conf is used")
                .arg(QString::fromLocal8Bit(path)));
        return;
    }
    VnEnv environment;
    environment.setToEnv();
    VnClient::settings(VnString(path.constData()), environment);
}

}  // namespace

void checkFarmPythonModule() {
    PythonQtObjectPtr context = ::util::getMainVornPythonContext();
    context.evalScript(
        QStringLiteral("has_api = False\n"
                       "exception_type = ''\n"
                       "message = ''\n"
                       "import sys as _vn_sys\n"
                       "paths = list(_vn_sys.path)\n"
                       "try:\n"
                       "    import vn\n"
                       "    has_api = True\n"
                       "except ImportError as _vn_error:\n"
                       "    exception_type = type(_vn_error).__name__\n"
                       "    message = str(_vn_error)\n"));
    if (context.getVariable(QStringLiteral("has_api")).toBool()) {
        return;
    }
    const QString message = context.getVariable(QStringLiteral("message")).toString();
    const QString type = context.getVariable(QStringLiteral("exception_type")).toString();
    const QStringList paths = context.getVariable(QStringLiteral("paths")).toStringList();
    logging::LogManager::log(QStringLiteral("Check for vn received %1 (%2)").arg(message, type),
                             kSource, __LINE__);
    logging::LogManager::log(
        QStringLiteral("Search paths are:\n%1").arg(paths.join(QLatin1Char('\n'))), kSource,
        __LINE__);
    exception::VornUIError error(QStringLiteral(
        "Could not import the Vorn Python module 'vn', it is required for the Vorn! UI to run "
        "correctly.\n\nIMPORTANT: The Vorn! UI will not close, but the majority of features, "
        "such as context menus, will not work correctly."));
    error.setIsFatal(false);
    VornUIApplication::presentError(error);
}

SupervisorVersion minimumSupervisorVersion() {
    return SupervisorVersion{7, 5};
}

std::optional<SupervisorVersion> parseSupervisorVersion(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^(\\d+)\\.(\\d+)-.*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    bool majorOk = false;
    bool minorOk = false;
    const int major = m.captured(1).toInt(&majorOk);
    const int minor = m.captured(2).toInt(&minorOk);
    if (!majorOk || !minorOk) {
        return std::nullopt;
    }
    return SupervisorVersion{major, minor};
}

SupervisorVerdict judgeSupervisor(const QVariantMap& information) {
    if (!information.contains(QStringLiteral("version"))) {
        return SupervisorVerdict::NotFound;
    }
    const auto version =
        parseSupervisorVersion(information.value(QStringLiteral("version")).toString());
    // Below 1.0 is no release of the supervisor.
    if (!version || version->major < 1) {
        return SupervisorVerdict::NotFound;
    }
    if (*version < minimumSupervisorVersion()) {
        return SupervisorVerdict::Incompatible;
    }
    return SupervisorVerdict::Accepted;
}

void contactSupervisor(QSplashScreen& splash, int slowNoticeMs) {
    version::util::setSupervisorInformation(std::make_shared<SettingSupervisorInformation>(
        config::ConfigManager::config(config::constants::configVornSupervisorInformation)));
    splashText(&splash, QStringLiteral("Connecting to supervisor..."));
    const QString entry = selectedOverride();
    std::function<void()> task;
    if (!entry.isEmpty()) {
        splashText(&splash, QStringLiteral("Overriding supervisor to %1...").arg(entry));
        task = [entry] { ::util::setSupervisor(entry); };
    } else {
        task = [] { ::util::updateSupervisorInformation(); };
    }
    logging::runLongTask(static_cast<unsigned long long>(slowNoticeMs), task, [&splash, entry] {
        splashText(&splash, QStringLiteral(
                                "It's taking an unusually long time to connect to supervisor %1...")
                                .arg(entry));
    });
}

int supervisorNotFound(QSplashScreen* splash) {
    if (splash != nullptr) {
        splash->close();
    }
    const auto setting =
        config::ConfigManager::config(config::constants::configVornOverrideSupervisor);
    ChoiceValue choice = setting->value().value<ChoiceValue>();
    bool ok = false;
    const QString entered = QInputDialog::getText(
        nullptr, QStringLiteral("Supervisor not found"),
        QStringLiteral("The Vorn! Supervisor was not found.\n\nYou can enter a new supervisor "
                       "address below or close the Vorn! UI and try again later."),
        QLineEdit::Normal, choice.second, &ok);
    if (ok) {
        if (!choice.first.contains(entered, Qt::CaseSensitive)) {
            choice.first.append(entered);
        }
        choice.second = entered;
        setting->setValue(QVariant::fromValue(choice));
        ui::showPlainMessage(
            nullptr, QMessageBox::Information, QStringLiteral("Please restart the Vorn! UI"),
            QStringLiteral("The supervisor override is now set to %1. The Vorn! UI will now "
                           "close, please restart it to use the new supervisor.")
                .arg(entered),
            QMessageBox::Ok);
    }
    return 1;
}

int supervisorIncompatible(QSplashScreen* splash) {
    if (splash != nullptr) {
        splash->close();
    }
    const SupervisorVersion minimum = minimumSupervisorVersion();
    QMessageBox::critical(nullptr, QStringLiteral("Incompatible supervisor"),
                          QStringLiteral("VornUI only works with supervisors version %1 and later.")
                              .arg(QStringLiteral("%1.%2").arg(minimum.major).arg(minimum.minor)),
                          QMessageBox::Ok);
    return 1;
}

ExitStatus checkUser() {
    const QString name = ::util::username();
    if (SecurityManager::userExists(name)) {
        return std::nullopt;
    }
    if (config::ConfigManager::config(config::constants::configSecAutomaticallyAddUnknownUsers)
            ->value()
            .toBool()) {
        if (!SecurityManager::createUser(name)) {
            VN_LOG_ERROR(
                QStringLiteral("The user %1 could not be added to the access rights").arg(name));
        }
        return std::nullopt;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Unknown user"),
                    QStringLiteral("Unknown user"), QMessageBox::Ok);
    box.setInformativeText(QStringLiteral(
        "Your Vorn! system is configured to block unknown users from opening this application.\n\n"
        "Please ask your administrator to add you to the system."));
    box.exec();
    return 3;
}

void releaseServices() {
    // Their connections need Qt's SQL drivers, which go with the application
    // object; left to static destruction they would end after it. Settings
    // read from here on answer from what they hold.
    config::setPreferenceStore(nullptr);
    PreferenceManager::release();
    SecurityManager::release();
    // The log goes with static destruction; the client library's last
    // words go to the standard streams again.
    logging::unrouteFarmClientDiagnostics();
    // The global pool's threads end now, while the libraries their tasks
    // used are whole: joined in static destruction, a thread that had used
    // the store's connection (libpq, OpenSSL) ended after OpenSSL's own exit
    // handler and freed its state a second time. A farm call still running
    // is given a few seconds; the process then ends without it.
    QThreadPool::globalInstance()->waitForDone(5000);
    // The plug-ins' forms are widgets: they go while the application object
    // lives, not in static destruction after it.
    plugin::PluginManager::reset();
}

int run(QApplication& application) {
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("Roboto"));
    font.setPointSize(9);
    QApplication::setFont(font);
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath());
    QCoreApplication::setApplicationName(config::constants::applicationName);
    QCoreApplication::setApplicationVersion(version::programVersion());
    QCoreApplication::setOrganizationName(config::constants::applicationOrganizationName);
    QCoreApplication::setOrganizationDomain(config::constants::applicationOrganizationDomain);

    QStringList arguments;
    for (const QString& a : QCoreApplication::arguments()) {
        arguments << a;
    }
    config::InternalConfigManager::setArguments(arguments);
    useFarmConfigurationFromEnvironment();
    // The settings layer reaches the farm through the client library; a
    // change of supervisor also fetches what the new one says of itself.
    config::setSupervisorAccess(std::make_shared<farm::InformingSupervisorAccess>());

    PythonQt::init(PythonQt::IgnoreSiteModule | PythonQt::RedirectStdOut);
    type::registerMetaTypes();
    // Python's classes of the farm records and of the submission forms.
    plugin::integration::registerRecordPythonClasses();
    plugin::integration::registerSubmissionPythonClasses();
    // VornUI's pipeline variables are those of the central preference store.
    plugin::integration::VornUI::setPipelineVariableSource(
        [] { return ::PreferenceManager::pipelineVariables(); });

    registerFileLoggers();
    // The client library's warnings and errors belong in the same log.
    logging::routeFarmClientDiagnostics();
    // Should the supervisor be slow to tell its configuration, the user is told.
    const SupervisorContactNotice supervisorContactNotice;
    // The pictures are compiled into the program; they are registered before
    // the icon and the splash need them.
    initResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/resources/icons/vornui.ico")));

    const QPixmap pixmap(QStringLiteral(":/resources/images/splash.png"));
    QSplashScreen splash(pixmap, Qt::WindowStaysOnTopHint);
    splash.show();
    QCoreApplication::processEvents();

    try {
        if (const ExitStatus status = ::util::configureSupervisor(application, splash)) {
            return *status;
        }

        splashText(&splash, QStringLiteral("Loading preferences..."));
        // The central preference store (PostgreSQL on the supervisor host);
        // when it is missing the settings stay in the local settings file.
        config::setPreferenceStore(std::make_shared<preference::CentralPreferenceStore>());
        // The store's one connection stays open until the window is made.
        // Each setting's first read is a statement of its own, and each
        // statement alone opens and closes the connection: a password
        // exchange per setting, hundreds of them, took seconds while the
        // splash answered nothing.
        PreferenceManager::me();
        auto startConnection =
            std::make_unique<database::ScopedSqlQuery>(QStringLiteral(__FILE__), __LINE__);
        config::ConfigManager::init();
        font.setFamily(QStringLiteral("Roboto"));
        const int points = config::fontPointSize(
            config::ConfigManager::config(config::constants::configUIFontSize)->value());
        if (points > 0) {
            font.setPointSize(points);
        }
        QApplication::setFont(font);
        config::ConfigManager::initFixedFont();
        const double timeout =
            config::ConfigManager::config(config::constants::configVornSupervisorTimeout)
                ->value()
                .toDouble();
        config::ConfigManager::vornSpecificInit();
        vnsettimeout(static_cast<int>(timeout * 1000));

        splashText(&splash, QStringLiteral("Initializing embedded Python..."));
        splashText(&splash, QStringLiteral("Loading menus and plugins..."));
        ::util::loadPythonFilesFromStandardDirectory(::util::getMainVornPythonContext(),
                                                     QStringLiteral("python"));

        splashText(&splash, QStringLiteral("Setting up logger..."));
        config::InternalConfigManager::setConfig(QStringLiteral("ZAV_VORN_DEFAULT_LOG_PATH"),
                                                 platform::SystemInfo::defaultVornLogPath());

        splashText(&splash, QStringLiteral("Initializing resources..."));
        splashText(&splash, QStringLiteral("Loading internal plugins..."));
        plugin::PluginManager::me()->addInternalPlugins();

        splashText(&splash, QStringLiteral("Initializing and populating lists from supervisor..."));
        // The farm as the program knows it (feed, selection) outlives the
        // window, which is made over it.
        context::FarmContext farm;
        ui::VornUIMainWindow window(&farm, nullptr);
        window.init();
        startConnection.reset();
        // Asked to end (a logout, a kill): the window closes as the user
        // closes it, saving its state, and the program ends; a submission
        // form still open has submitted nothing (status 1, as its close).
        // The steps until the event loop runs turn it too (a question box,
        // the splash waiting for the window): a signal handled there asked
        // an event loop that was not running yet to end, which Qt forgets,
        // and the program went on with its window closed, never ending.
        // The request is kept, and each step below ends the start with it.
        ExitStatus endRequested;
        platform::TerminationSignals termination;
        QObject::connect(&termination, &platform::TerminationSignals::terminationRequested, &window,
                         [&window, &endRequested](int) {
                             const int status =
                                 config::InternalConfigManager::runSubmitFromCommandLine() ? 1 : 0;
                             endRequested = status;
                             window.closeForEnding();
                             QCoreApplication::exit(status);
                             leaveDespiteARunningPlugin(status);
                         });
        QCoreApplication::processEvents();

        if (const ExitStatus refused = checkUser()) {
            return *refused;
        }
        if (endRequested) {
            return *endRequested;
        }

        splash.finish(&window);
        if (endRequested) {
            return *endRequested;
        }
        if (config::InternalConfigManager::runSubmitFromCommandLine()) {
            // Only the form shows; the program ends when it closes.
            plugin::pack::submitByCommandArguments();
        } else {
            window.showNormal();
            window.activateWindow();
        }
        QCoreApplication::processEvents();

        checkFarmPythonModule();
        if (endRequested) {
            return *endRequested;
        }

        const int status = QApplication::exec();
        eventLoopLeft() = true;
        return status;
    } catch (const exception::VornUIError& error) {
        splash.close();
        logging::LogManager::log(logging::logLevelFatal, error.message(), kSource, __LINE__);
        logging::LogManager::log(logging::logLevelFatal, error.furtherInformation(), kSource,
                                 __LINE__);
        ui::dialog::FatalErrorDialog dialog(error);
        dialog.show();
        QApplication::exec();
        return 1;
    } catch (const std::exception& error) {
        splash.close();
        const QString text = QString::fromUtf8(error.what());
        logging::LogManager::log(logging::logLevelFatal, text, kSource, __LINE__);
        QErrorMessage dialog;
        // The dialog shows rich text only; the error may quote anything.
        dialog.showMessage(ui::escapedForRichText(
            QStringLiteral("An error has occurred, Vorn! will close instead of running in an "
                           "inconsistent state. Please email the Vorn! UI log(s) in your home "
                           "directory to %1. '%2'")
                .arg(ui::dialog::FatalErrorDialog::supportAddress(), text)));
        QApplication::exec();
        return 1;
    }
}

}  // namespace app

app::ExitStatus util::configureSupervisor(const QApplication&, QSplashScreen& splash) {
    app::contactSupervisor(splash);
    switch (app::judgeSupervisor(app::supervisorInformation())) {
        case app::SupervisorVerdict::Accepted:
            return std::nullopt;
        case app::SupervisorVerdict::Incompatible:
            return app::supervisorIncompatible(&splash);
        case app::SupervisorVerdict::NotFound:
            break;
    }
    return app::supervisorNotFound(&splash);
}
