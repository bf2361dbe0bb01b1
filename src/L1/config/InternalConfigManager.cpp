#include "config/InternalConfigManager.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <exception>

#include "config/CommandLineOptions.h"
#include "config/Constants.h"
#include "config/ISupervisorAccess.h"
#include "config/JSONSettingsFormat.h"
#include "config/SettingsCatalogue.h"
#include "exception/Assert.h"
#include "logging/LogManager.h"
#include "logging/LongTaskRunner.h"

namespace config {

namespace {
/// Bit of the supervisor flags named "disable_central_prefs".
constexpr qlonglong disableCentralPreferencesFlag = 0x40000;

std::function<void()>& rebuildSettings() {
    static std::function<void()> rebuild;
    return rebuild;
}

// Stores can be let go after the manager is gone (at the end of the
// program): their writes are then no longer noted.
std::atomic<bool>& managerAlive() {
    static std::atomic<bool> alive{false};
    return alive;
}

// Guards the noted failure: a store may be let go on any thread.
QMutex& failureMutex() {
    static QMutex mutex;
    return mutex;
}

// What a failed write most likely met: Qt says only that it could not write.
QString writeFailureReason(const QString& path) {
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (!folder.exists()) {
        return QStringLiteral("its folder %1 does not exist and cannot be made")
            .arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    }
    if (!folder.isWritable() || (file.exists() && !file.isWritable())) {
        return QStringLiteral("its folder %1 or the file itself is read-only")
            .arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    }
    return QStringLiteral("the disk may be full, or the folder refuses new files");
}

QString logFilePath() {
    return QStringLiteral("%1/%2").arg(
        QStandardPaths::writableLocation(QStandardPaths::HomeLocation),
        constants::configInternalVornUILogName);
}
}  // namespace

InternalConfigManager::InternalConfigManager() : QObject(nullptr) {
    internalValues_.insert(constants::configInternalVornUILogPath, logFilePath());
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        fixedFont_ = systemFixedFont();
    }
    setUpParser();
    managerAlive() = true;
}

InternalConfigManager::~InternalConfigManager() {
    managerAlive() = false;
}

std::shared_ptr<QSettings> InternalConfigManager::watchedStore(QSettings* store) {
    return std::shared_ptr<QSettings>(store, [](QSettings* s) {
        if (managerAlive() && !isStatelessStore(*s)) {
            s->sync();
            noteStoreWritten(*s);
        }
        delete s;
    });
}

void InternalConfigManager::noteStoreWritten(QSettings& store) {
    if (store.status() != QSettings::AccessError) {
        return;
    }
    const auto manager = me();
    const QString path = QDir::toNativeSeparators(store.fileName());
    const QString reason = QStringLiteral("The settings file %1 could not be written: %2")
                               .arg(path, writeFailureReason(store.fileName()));
    {
        const QMutexLocker lock(&failureMutex());
        if (!manager->settingsWriteFailure_.isEmpty()) {
            return;
        }
        manager->settingsWriteFailure_ = reason;
    }
    VN_LOG_ERROR(reason);
    emit manager->settingsWriteFailed(path, reason);
}

QString InternalConfigManager::settingsWriteFailure() {
    const auto manager = me();
    const QMutexLocker lock(&failureMutex());
    return manager->settingsWriteFailure_;
}

std::shared_ptr<InternalConfigManager> InternalConfigManager::me() {
    static const std::shared_ptr<InternalConfigManager> instance(new InternalConfigManager());
    return instance;
}

void InternalConfigManager::setUpParser() {
    parser_ = std::make_unique<QCommandLineParser>();
    argumentsParsed_ = false;
    setupCommandLineParser(*parser_);
}

void InternalConfigManager::setConfig(const QString& name, const QString& value) {
    me()->internalValues_.insert(name, value);
}

QString InternalConfigManager::config(const QString& name) {
    const auto manager = me();
    const auto found = manager->internalValues_.constFind(name);
    VN_ASSERT(found != manager->internalValues_.constEnd(),
              QStringLiteral("Invalid config requested '%1'").arg(name));
    return found.value();
}

QFont& InternalConfigManager::font() {
    return me()->font_;
}

void InternalConfigManager::setFont(const QFont& font) {
    me()->font_ = font;
}

QFont& InternalConfigManager::fixedFont() {
    return me()->fixedFont_;
}

void InternalConfigManager::setFixedFont(const QFont& font) {
    me()->fixedFont_ = font;
}

QFont InternalConfigManager::systemFixedFont(int points) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!QFontInfo(font).fixedPitch()) {
        font.setFamily(QStringLiteral("monospace"));
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
    }
    if (points > 0) {
        font.setPointSize(points);
    }
    return font;
}

void InternalConfigManager::setSupervisorAddress(const QString& address) {
    const auto manager = me();
    manager->supervisorAddress_ = address;
    emit manager->supervisorAddressUpdated(address);
}

QString InternalConfigManager::supervisorAddress() {
    return me()->supervisorAddress_;
}

void InternalConfigManager::setArguments(const QStringList& arguments) {
    const auto manager = me();
    manager->parser_->process(arguments);
    manager->argumentsParsed_ = true;
    // A file the command line names is the user's, in the folder the
    // program was started in: it is made absolute now, before the Python
    // set-up moves the working directory to the application folder. Read
    // later, a relative --config named a file of that folder, and the
    // program ran with none of the user's settings and said nothing.
    manager->namedFiles_.clear();
    for (const type::CommandLineArgumentDetail* option :
         {&constants::argumentConfig, &constants::argumentSubmitPickledPythonDictionary,
          &constants::argumentSubmitJSONFile}) {
        if (!manager->parser_->isSet(option->longName)) {
            continue;
        }
        const QString named = manager->parser_->value(option->longName);
        manager->namedFiles_.insert(option->longName,
                                    named.isEmpty() ? named : QFileInfo(named).absoluteFilePath());
    }
    // The store follows the command line (--config, --nostate): one chosen
    // before it was parsed is chosen again.
    manager->storeChosen_ = false;
}

bool InternalConfigManager::optionSet(const QString& name) const {
    // Before the command line is parsed no option is set (and the parser
    // must not be asked, it would complain).
    return argumentsParsed_ && parser_->isSet(name);
}

QString InternalConfigManager::optionValue(const QString& name) const {
    if (!argumentsParsed_) {
        return QString();
    }
    const auto named = namedFiles_.constFind(name);
    return named != namedFiles_.constEnd() ? named.value() : parser_->value(name);
}

bool InternalConfigManager::runInNoStateMode() {
    return me()->optionSet(constants::argumentNoState.longName);
}

bool InternalConfigManager::runInSubmitByJobTypeMode() {
    return me()->optionSet(constants::argumentSubmitJobType.longName);
}

QString InternalConfigManager::submitByJobType() {
    return me()->optionValue(constants::argumentSubmitJobType.longName);
}

bool InternalConfigManager::runInSubmitByPythonDictionaryMode() {
    return me()->optionSet(constants::argumentSubmitPythonDictionary.longName);
}

QString InternalConfigManager::submitByPythonDictionaryString() {
    return me()->optionValue(constants::argumentSubmitPythonDictionary.longName);
}

bool InternalConfigManager::runInSubmitByPickledPythonDictionaryFileMode() {
    return me()->optionSet(constants::argumentSubmitPickledPythonDictionary.longName);
}

QString InternalConfigManager::submitByPickledPythonDictionaryFilename() {
    return me()->optionValue(constants::argumentSubmitPickledPythonDictionary.longName);
}

bool InternalConfigManager::runInSubmitByJSONFileMode() {
    return me()->optionSet(constants::argumentSubmitJSONFile.longName);
}

QString InternalConfigManager::submitByJSONFilename() {
    return me()->optionValue(constants::argumentSubmitJSONFile.longName);
}

bool InternalConfigManager::runSubmitFromCommandLine() {
    const auto manager = me();
    if (manager->submitFromCommandLine_ < 0) {
        manager->submitFromCommandLine_ =
            (runInSubmitByJobTypeMode() || runInSubmitByPickledPythonDictionaryFileMode() ||
             runInSubmitByPythonDictionaryMode() || runInSubmitByJSONFileMode())
                ? 1
                : 0;
    }
    return manager->submitFromCommandLine_ == 1;
}

QSettings::Format InternalConfigManager::jsonFormat() {
    static const QSettings::Format format = QSettings::registerFormat(
        QStringLiteral("json"), readJSONSettings, writeJSONSettings, Qt::CaseSensitive);
    return format;
}

std::shared_ptr<QSettings> InternalConfigManager::settings(bool force) {
    const QSettings::Format format = jsonFormat();
    const auto manager = me();
    if (!manager->storeChosen_) {
        manager->useState_ = !runInNoStateMode();
        manager->useSpecificConfigFile_ = manager->optionSet(constants::argumentConfig.longName);
        manager->specificConfigFile_ = manager->optionValue(constants::argumentConfig.longName);
        // Kept once the command line is known; until then the choice is
        // made again at every call.
        manager->storeChosen_ = manager->argumentsParsed_;
    }
    std::shared_ptr<QSettings> store;
    if (manager->useSpecificConfigFile_) {
        manager->checkSettingsFile(manager->specificConfigFile_);
        store = watchedStore(new QSettings(manager->specificConfigFile_, format));
    } else if (manager->useState_ || force) {
        store = watchedStore(new QSettings(format, QSettings::UserScope,
                                           constants::applicationOrganizationName,
                                           constants::safeApplicationName));
        if (!manager->checkedSettingsFiles_.contains(store->fileName())) {
            // Nothing was written through this first object; the store
            // proper is opened on what the check leaves.
            const QString path = store->fileName();
            store.reset();
            manager->checkSettingsFile(path);
            store = watchedStore(new QSettings(format, QSettings::UserScope,
                                               constants::applicationOrganizationName,
                                               constants::safeApplicationName));
        }
    } else {
        // No-state mode: the platform's native store of the application's
        // names (Corvane/Vorn!.conf on Linux), apart from the user's own
        // settings file. What no-state runs answer (confirmations, local
        // defaults) is kept there for the next no-state run; the settings
        // themselves never read it back (they take their defaults).
        store = std::make_shared<QSettings>();
    }
    VN_ASSERT(store != nullptr, QStringLiteral("Invalid settings loaded"));
    // Written whole to a temporary file beside it and renamed over it, so
    // that a crash or a full disk never leaves half a file (Qt's default,
    // asked for here so that nothing relies on it by chance).
    store->setAtomicSyncRequired(true);
    return store;
}

void InternalConfigManager::checkSettingsFile(const QString& path) {
    if (path.isEmpty() || checkedSettingsFiles_.contains(path)) {
        return;
    }
    checkedSettingsFiles_.insert(path);
    if (const auto damage = SettingsFileRecovery::recover(path, QDateTime::currentDateTime())) {
        settingsFileDamage_.append(*damage);
    }
}

QList<SettingsFileDamage> InternalConfigManager::settingsFileDamage() {
    return me()->settingsFileDamage_;
}

bool InternalConfigManager::isStatelessStore(const QSettings& store) {
    return store.fileName().isEmpty() || store.format() == QSettings::NativeFormat;
}

void InternalConfigManager::initializeSupervisorInformation() {
    supportsCentralizedPreferences_ = true;
    QMap<QString, QString> options;
    const std::shared_ptr<ISupervisorAccess> access = supervisorAccess();
    bool slow = false;
    try {
        logging::runLongTask(
            static_cast<unsigned long long>(qMax(0, slowNoticeThresholdMs_)),
            [&options, &access] {
                // The short time-out is the call's own: the process-wide one,
                // which event handlers may use or change meanwhile, stays.
                access->supervisorConfig(options, constants::supervisorTimeoutVeryShort);
            },
            [this, &slow] {
                slow = true;
                emit slowSupervisorContactStarted();
            });
    } catch (const std::exception& error) {
        VN_LOG_WARNING(QStringLiteral("Could not ask the supervisor for its configuration: %1")
                           .arg(QString::fromLocal8Bit(error.what())));
    }
    if (slow) {
        emit slowSupervisorContactEnded();
    }
    const auto flags = options.constFind(constants::stringSupervisorConfigSupervisorFlags);
    if (flags != options.constEnd()) {
        bool ok = false;
        const qlonglong bits = flags.value().trimmed().toLongLong(&ok, 10);
        if (ok && (bits & disableCentralPreferencesFlag) != 0) {
            supportsCentralizedPreferences_ = false;
            centralizedPreferencesDisabledOnSupervisor_ = true;
        }
    }
    supervisorInformationAsked_ = true;
}

bool InternalConfigManager::supportsCentralizedPreferences() {
    const auto manager = me();
    if (!manager->supervisorInformationAsked_) {
        manager->initializeSupervisorInformation();
    }
    return manager->supportsCentralizedPreferences_;
}

bool InternalConfigManager::centralizedPreferencesDisabledOnSupervisor() {
    const auto manager = me();
    if (!manager->supervisorInformationAsked_) {
        manager->initializeSupervisorInformation();
    }
    return manager->centralizedPreferencesDisabledOnSupervisor_;
}

void InternalConfigManager::overrideSupportsCentralizedPreferences(bool on) {
    if (on == supportsCentralizedPreferences()) {
        return;
    }
    VN_LOG_WARNING(on ? QStringLiteral("Forcing centralized preferences.")
                      : QStringLiteral("Not using centralized preferences due to previous error."));
    me()->supportsCentralizedPreferences_ = on;
    if (rebuildSettings()) {
        rebuildSettings()();
    }
    if (!on) {
        emit me()->centralizedPreferencesSwitchedOff();
    }
}

void InternalConfigManager::setRebuildSettings(std::function<void()> rebuild) {
    rebuildSettings() = std::move(rebuild);
}

bool InternalConfigManager::supportsSecurity() {
    return me()->supportsSecurity_;
}

void InternalConfigManager::overrideSupportsSecurity(bool) {
    // Nothing sets the security flag: the access rights stay open.
}

void InternalConfigManager::setSlowSupervisorNoticeThreshold(int milliseconds) {
    me()->slowNoticeThresholdMs_ = milliseconds;
}

void InternalConfigManager::resetForTesting() {
    const auto manager = me();
    manager->setUpParser();
    manager->namedFiles_.clear();
    manager->internalValues_.clear();
    manager->internalValues_.insert(constants::configInternalVornUILogPath, logFilePath());
    manager->supervisorAddress_.clear();
    manager->supportsCentralizedPreferences_ = false;
    manager->centralizedPreferencesDisabledOnSupervisor_ = false;
    manager->supervisorInformationAsked_ = false;
    manager->storeChosen_ = false;
    manager->useState_ = true;
    manager->useSpecificConfigFile_ = false;
    manager->specificConfigFile_.clear();
    manager->checkedSettingsFiles_.clear();
    manager->settingsFileDamage_.clear();
    {
        const QMutexLocker lock(&failureMutex());
        manager->settingsWriteFailure_.clear();
    }
    manager->submitFromCommandLine_ = -1;
    manager->slowNoticeThresholdMs_ = 1000;
}

}  // namespace config
