#pragma once

// Direct reads of the farm's own PostgreSQL database (schema "vorn", tables
// "job" and "host"), for a program that runs on the machine that hosts it:
// all job ids, all worker names, and the jobs or workers changed after a
// farm time, turned into the same GUI records as the supervisor queries
// give (the worker conversion is the supervisor one).
//
// The connection and its statements live on a thread of their own (a Qt
// database connection belongs to the thread that made it). Opening retries
// a bounded number of times there; a statement that fails is retried once
// after reopening. A read that still fails answers false with the caller's
// list empty, and writes its reason to Qt's debug output. The blocking
// entry points wait for that thread: call them from a worker thread, or use
// the request functions, which answer on the context object's thread and
// drop the answer when the context is gone.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVector>
#include <functional>
#include <memory>

#include "config/SettingsCatalogue.h"
#include "farm/FarmRecordConversion.h"
#include "type/ConfigDetail.h"

namespace util {
namespace db {

namespace settings {

inline const type::ConfigDetail farmDatabaseHost{
    config::constants::configSecurityArea,
    QStringLiteral("Farm database"),
    QStringLiteral("FARM_DB_HOST"),
    QStringLiteral("Farm database host"),
    QStringLiteral("The host of the farm's own database"),
    QStringLiteral("localhost"),
    10,
    false};
inline const type::ConfigDetail farmDatabasePort{
    config::constants::configSecurityArea,
    QStringLiteral("Farm database"),
    QStringLiteral("FARM_DB_PORT"),
    QStringLiteral("Farm database port"),
    QStringLiteral("The port of the farm's own database"),
    50055,
    11,
    false};
inline const type::ConfigDetail farmDatabaseLogin{
    config::constants::configSecurityArea,
    QStringLiteral("Farm database"),
    QStringLiteral("FARM_DB_LOGIN"),
    QStringLiteral("Farm database login"),
    QStringLiteral("The login the farm's database is read with"),
    QStringLiteral("zav"),
    12,
    false};
/// Kept in memory only (never in a file or a log).
inline const type::ConfigDetail farmDatabasePassword{
    config::constants::configSecurityArea,
    QStringLiteral("Farm database"),
    QStringLiteral("FARM_DB_PASSWORD"),
    QStringLiteral("Farm database password"),
    QStringLiteral("The password of the farm database login (kept in memory only)"),
    QString(QLatin1String("")),
    13,
    false};

}  // namespace settings

/// How the farm database is reached and how often a failure is retried.
struct FarmDatabaseConnection {
    QString host = QStringLiteral("localhost");
    int port = 50055;
    QString database = QStringLiteral("zav");
    QString login = QStringLiteral("zav");
    QString password;
    int openAttempts = 3;
    // Between two openings of the connection.
    int openRetryPauseMs = 5000;
    // Before a failed statement is tried again.
    int retryPauseMs = 1000;
    int connectTimeoutSeconds = 3;

    /// From the settings above (GUI thread).
    static FarmDatabaseConnection fromSettings();
};

class VornDB : public QObject {
    Q_OBJECT
public:
    ~VornDB() override;

    /// The shared instance, made on first use (on the GUI thread: it reads
    /// the settings) and kept until exit.
    static std::shared_ptr<VornDB> me();
    /// Ends the shared instance; the next me() makes one from
    /// `connection` (or from the settings when not given). For tests.
    static void resetForTesting(const FarmDatabaseConnection* connection = nullptr);

    /// Opens the connection (bounded retries) and prepares the fixed
    /// statements; false when it could not be opened.
    bool open();
    bool getJobIds(QList<int>& ids);
    bool getWorkerNames(QStringList& names);
    bool getJobsSince_(int since, VornJobList& jobs);
    bool getWorkersSince_(int since, VornWorkerList& workers);

    /// The same reads without waiting: `done` runs on the context's thread
    /// with the result, unless the context is gone by then.
    void requestJobsSince(int since, QObject* context,
                          std::function<void(bool ok, const VornJobList& jobs)> done);
    void requestWorkersSince(int since, QObject* context,
                             std::function<void(bool ok, const VornWorkerList& workers)> done);

    /// Connection openings tried so far (tests).
    int openAttemptsMade() const { return openAttemptsMade_; }

private:
    explicit VornDB(const FarmDatabaseConnection& connection);

    // Runs the task on the database thread and waits for it.
    bool onDatabaseThread(const std::function<bool()>& task);
    bool openHere();
    bool exec(QSqlQuery& query, const char* failure,
              const std::function<void(QSqlQuery&)>& prepare);

    FarmDatabaseConnection connection_;
    QString connectionName_;
    QThread thread_;
    QObject* worker_ = nullptr;  // lives on thread_
    // Used on thread_ only.
    QSqlDatabase database_;
    std::unique_ptr<QSqlQuery> jobIds_;
    std::unique_ptr<QSqlQuery> workerNames_;
    int openAttemptsMade_ = 0;
};

}  // namespace db

/// Ids of all jobs, ascending, replacing the list (the integer is not read).
bool getCurrentJobIdList(QList<int>& ids, int unused = 0);
/// Names of all workers, ascending, replacing the list.
bool getCurrentWorkerNameList(QStringList& names, int unused = 0);
/// The jobs / workers changed after farm time `since`, replacing the list.
bool jobsFromDBSince(int since, VornJobList& jobs);
bool workersFromDBSince(int since, VornWorkerList& workers);

}  // namespace util
