#pragma once

#include <QCommandLineParser>
#include <QFont>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

#include "config/SettingsFileRecovery.h"

namespace config {

/// What the program knows about itself that is not a user setting: internal
/// named values (the log file's path ...), the two fonts, the current
/// supervisor address, the parsed command line, whether the supervisor
/// allows central preferences, and the local settings store.
///
/// The local settings store is a JSON file (Corvane/vornui.json below the
/// user's configuration folder, or the file named with --config). With
/// --nostate alone it is the platform's native store of the application
/// (Corvane/Vorn!.conf), which only no-state runs read and write.
///
/// All operations work on the singleton; everything but the supervisor
/// question runs on the GUI thread.
class InternalConfigManager : public QObject {
    Q_OBJECT
public:
    ~InternalConfigManager() override;

    static std::shared_ptr<InternalConfigManager> me();
    /// The singleton as a QObject, for connections.
    static InternalConfigManager* self() { return me().get(); }

    static void setConfig(const QString& name, const QString& value);
    /// The internal value; an unknown name is a failed check.
    static QString config(const QString& name);

    static QFont& font();
    static void setFont(const QFont& font);
    static QFont& fixedFont();
    static void setFixedFont(const QFont& font);
    /// The system's fixed-width font, at `points` when above 0. Where the
    /// platform names a font that is not drawn fixed-width (a platform theme
    /// without one), the font matching "monospace" takes its place.
    static QFont systemFixedFont(int points = 0);

    /// Stores the address and signals supervisorAddressUpdated (every time).
    static void setSupervisorAddress(const QString& address);
    static QString supervisorAddress();

    /// Qt's standard processing: --help and --version print and end the
    /// program, an unknown option ends it with the parser's error.
    static void setArguments(const QStringList& arguments);
    static bool runInNoStateMode();
    static bool runInSubmitByJobTypeMode();
    static QString submitByJobType();
    static bool runInSubmitByPythonDictionaryMode();
    static QString submitByPythonDictionaryString();
    static bool runInSubmitByPickledPythonDictionaryFileMode();
    static QString submitByPickledPythonDictionaryFilename();
    static bool runInSubmitByJSONFileMode();
    static QString submitByJSONFilename();
    /// Whether any submission mode is on; decided at the first call.
    static bool runSubmitFromCommandLine();

    /// A new store object at every call. With --config the named JSON file;
    /// else, unless in no-state mode (or when forced), the user's JSON file;
    /// else the run's memory-only store. The choice is fixed at the first
    /// call.
    static std::shared_ptr<QSettings> settings(bool force = false);
    /// Whether the store is the no-state one (or a platform-native store),
    /// whose local settings read as their defaults.
    static bool isStatelessStore(const QSettings& store);
    /// The JSON format registered with QSettings.
    static QSettings::Format jsonFormat();
    /// Why the first write of the local settings file that failed in this
    /// run failed ("The settings file ... could not be written: ..."); empty
    /// while every write succeeded. A window made after that failure tells
    /// the user from this; settingsWriteFailed tells those made before.
    static QString settingsWriteFailure();
    /// The settings files of this run that did not read whole and were kept
    /// aside before the store first opened them (see SettingsFileRecovery);
    /// the main window tells the user at start.
    static QList<SettingsFileDamage> settingsFileDamage();

    /// Asks the supervisor at the first call, then answers from memory.
    static bool supportsCentralizedPreferences();
    static bool centralizedPreferencesDisabledOnSupervisor();
    /// Switches central preferences on or off and, when the answer changes,
    /// has the settings rebuilt (see setRebuildSettings).
    static void overrideSupportsCentralizedPreferences(bool on);
    /// What rebuilds the settings after the answer changed: the settings
    /// catalogue (ConfigManager) installs itself here, so that this class
    /// below it need not know it.
    static void setRebuildSettings(std::function<void()> rebuild);
    /// Always false; the access-rights checks then grant everything.
    static bool supportsSecurity();
    static void overrideSupportsSecurity(bool on);

    /// Asks the supervisor whether it allows central preferences, off the
    /// calling thread, with a notice when that takes long.
    void initializeSupervisorInformation();

    /// Milliseconds after which a supervisor question counts as slow (1000):
    /// slowSupervisorContactStarted is emitted then.
    static void setSlowSupervisorNoticeThreshold(int milliseconds);
    /// Forgets the command line, the store choice and the supervisor's
    /// answer, so that a test can start over in the same process.
    static void resetForTesting();

signals:
    void supervisorAddressUpdated(QString address);
    /// The supervisor's configuration is taking long to arrive (on the
    /// calling thread, while it waits); whoever shows the program's windows
    /// tells the user. Ended follows once the question is over, answered or
    /// not.
    void slowSupervisorContactStarted();
    void slowSupervisorContactEnded();
    /// Central preferences were switched off (the store failed): the
    /// settings live in the local settings file from now on.
    void centralizedPreferencesSwitchedOff();
    /// The first write of the local settings file that failed in this run
    /// (a read-only folder, a full disk): `reason` as settingsWriteFailure
    /// gives it. Later failures are only logged.
    void settingsWriteFailed(QString path, QString reason);

private:
    InternalConfigManager();
    void setUpParser();
    bool optionSet(const QString& name) const;
    QString optionValue(const QString& name) const;
    // Before the first store on a JSON file opens it: a file that does not
    // read whole is kept aside (once per file and run).
    void checkSettingsFile(const QString& path);
    // Every store of a file is written when its last holder lets it go,
    // and what became of that write noted here.
    static std::shared_ptr<QSettings> watchedStore(QSettings* store);
    static void noteStoreWritten(QSettings& store);

    QMap<QString, QString> internalValues_;
    std::unique_ptr<QCommandLineParser> parser_;
    bool argumentsParsed_ = false;
    // The files the command line names (--config, --submitPkl,
    // --submitJSON), made absolute against the folder the program was
    // started in, by option name.
    QMap<QString, QString> namedFiles_;
    QFont font_;
    QFont fixedFont_;
    QString supervisorAddress_;
    std::atomic<bool> supportsCentralizedPreferences_{false};
    std::atomic<bool> centralizedPreferencesDisabledOnSupervisor_{false};
    std::atomic<bool> supportsSecurity_{false};
    std::atomic<bool> supervisorInformationAsked_{false};

    // Fixed at the first settings() call.
    bool storeChosen_ = false;
    bool useState_ = true;
    bool useSpecificConfigFile_ = false;
    QString specificConfigFile_;
    QSet<QString> checkedSettingsFiles_;
    QList<SettingsFileDamage> settingsFileDamage_;
    QString settingsWriteFailure_;

    int submitFromCommandLine_ = -1;  // -1 not yet decided
    int slowNoticeThresholdMs_ = 1000;
};

}  // namespace config
