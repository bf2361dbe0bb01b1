/*
 * Reads jobs and workers from the farm's PostgreSQL tables and turns each row into a GUI record.
 * The free functions at the end take the shared instance and call its blocking reads; a read hands
 * its work to the database thread, where exec opens the connection if needed, runs the statement
 * and retries, and a row function converts what comes back. The request functions post the same
 * reads and deliver the result through a second posted call. The connection, its prepared
 * statements and the attempt counter are touched on that thread without a lock, while the shared
 * instance and its test settings sit under a mutex.
 */
#include "farm/FarmDatabase.h"

#include <QDebug>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "L4/preference/StoreSettings.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "core/VnAddress.h"
#include "core/VnMacAddress.h"
#include "core/VnString.h"
#include "core/VnTime.h"
#include "farm/VnQt.h"
#include "model/VnHost.h"
#include "model/VnState.h"
#include "model/VnStatus.h"
#include "model/VnStatusTally.h"

namespace util {
namespace db {

namespace {

const QString jobColumns = QStringLiteral(
    "id, pgrp, cluster, priority, status, username, name, label, flags, cpus, max_cpus, todo, "
    "restrictions, requirements, reservations, hosts, omithosts, groups, omitgroups, prototype, "
    "reason, lastupdate, timesubmit, timestart, timecomplete, eta, prod_show, prod_shot, "
    "prod_seq, prod_client, prod_dept, prod_custom1, prod_custom2, prod_custom3, prod_custom4, "
    "prod_custom5, dependency, todotally");
// Read by position in workerFromRow, from name at 0 to jobtypes at 15; change both together.
const QString hostColumns = QStringLiteral(
    "name, address, macaddress, resources, state, cluster, description, properties, groups, "
    "restrictions, stats, locks, lastupdate, flags, reason, jobtypes");

// Guards the two pointers below it, not the object: a caller of me() works on its own shared copy
// after the lock is released.
QMutex instanceMutex;
std::shared_ptr<VornDB> instance;
std::unique_ptr<FarmDatabaseConnection> testConnection;

// "5 seconds", "1 second", or milliseconds for a pause of no whole seconds.
QString pauseText(int ms) {
    // Zero is tested apart because 0 % 1000 is 0 and would otherwise read "0 seconds". So 1500
    // gives "1500 ms", 1000 gives "1 second" and 5000 gives "5 seconds".
    if (ms % 1000 != 0 || ms == 0) {
        return QStringLiteral("%1 ms").arg(ms);
    }
    return ms == 1000 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(ms / 1000);
}

// Farm times are stored as whole numbers; a NULL column converts to 0 here and goes on as farm
// time 0.
QDateTime dateTimeOfFarmTime(const QVariant& value) {
    return farm::toQDateTime(VnTime(value.toInt()));
}

// The query must already stand on a row, that is, after a next() that returned true. The numbers
// are positions in jobColumns.
std::shared_ptr<type::VornJob> jobFromRow(const QSqlQuery& row) {
    auto out = std::make_shared<type::VornJob>();
    type::VornJob& j = *out;
    const QString comma(QStringLiteral(","));
    j.id = row.value(0).toInt();
    j.pgrp = row.value(1).toInt();
    j.cluster = row.value(2).toString();
    j.priority = row.value(3).toInt();
    j.status = farm::toQString(VnStatus(row.value(4).toInt()).value());
    j.user = row.value(5).toString();
    j.name = row.value(6).toString();
    j.label = row.value(7).toString();
    // 8: the flags are not used.
    j.cpus = row.value(9).toInt();
    j.maxCpus = row.value(10).toInt();
    j.todo = row.value(11).toInt();
    j.restrictions = row.value(12).toString();
    j.requirements = row.value(13).toString();
    j.reservations = util::propertiesStringToMap(row.value(14).toString());
    j.hosts = util::toList(row.value(15).toString(), comma);
    j.omitHosts = util::toList(row.value(16).toString(), comma);
    j.groups = util::toList(row.value(17).toString(), comma);
    j.omitGroups = util::toList(row.value(18).toString(), comma);
    j.prototype = row.value(19).toString();
    j.reason = row.value(20).toString();  // as stored: no trailing dot is removed here
    j.lastUpdate = dateTimeOfFarmTime(row.value(21));
    j.timeSubmit = dateTimeOfFarmTime(row.value(22));
    j.timeStart = dateTimeToVariant(dateTimeOfFarmTime(row.value(23)));
    j.timeComplete = dateTimeToVariant(dateTimeOfFarmTime(row.value(24)));
    j.eta = dateTimeToVariant(dateTimeOfFarmTime(row.value(25)));
    j.show = row.value(26).toString();
    j.shot = row.value(27).toString();
    j.sequence = row.value(28).toString();
    j.client = row.value(29).toString();
    j.department = row.value(30).toString();
    j.custom1 = row.value(31).toString();
    j.custom2 = row.value(32).toString();
    j.custom3 = row.value(33).toString();
    j.custom4 = row.value(34).toString();
    j.custom5 = row.value(35).toString();
    j.dependency = row.value(36).toString();
    // The stored text is parsed back into a tally object first, so that buildStatusTally can make
    // the GUI's form from it.
    VnStatusTally tally;
    tally.revert(farm::toVnString(row.value(37).toString()));
    j.todoTally = util::buildStatusTally(tally);
    return out;
}

std::shared_ptr<type::VornWorker> workerFromRow(const QSqlQuery& row) {
    // The row becomes a farm worker record first, so that the conversion is
    // the one of the supervisor queries.
    VnHost host;
    host.name(farm::toVnString(row.value(0).toString()));
    // Read as 64 bits and cut to the low 32, so that an address above 2147483647 keeps its bit
    // pattern in a signed int: 3000000000 becomes -1294967296. A value stored as negative comes
    // through unchanged.
    host.address(VnAddress(static_cast<int>(static_cast<quint32>(row.value(1).toLongLong()))));
    host.macaddress(VnMacAddress(farm::toVnString(row.value(2).toString())));
    host.resources(farm::toVnString(row.value(3).toString()));
    host.state(VnState(row.value(4).toInt()));
    host.cluster(farm::toVnString(row.value(5).toString()));
    host.description(farm::toVnString(row.value(6).toString()));
    host.properties(farm::toVnString(row.value(7).toString()));
    host.groups(farm::toVnString(row.value(8).toString()));
    host.restrictions(farm::toVnString(row.value(9).toString()));
    host.stats(farm::toVnString(row.value(10).toString()));
    host.locks(farm::toVnString(row.value(11).toString()));
    host.lastupdate(VnTime(row.value(12).toInt()));
    host.flags(row.value(13).toInt());
    host.reason(farm::toVnString(row.value(14).toString()));
    host.jobtypes(farm::toVnString(row.value(15).toString()));
    return vornWorkerFromVnWorker(&host);
}

}  // namespace

// Sets host, port, login and password; the database name, the attempt counts, the pauses and the
// time-out keep the defaults of the struct.
FarmDatabaseConnection FarmDatabaseConnection::fromSettings() {
    FarmDatabaseConnection c;
    c.host = preference::settings::localSetting(settings::farmDatabaseHost)->value().toString();
    bool ok = false;
    const int port =
        preference::settings::localSetting(settings::farmDatabasePort)->value().toInt(&ok);
    // Text that is no number, 0, a negative number or 65536 and above leaves the default port in
    // place instead of failing.
    if (ok && port > 0 && port < 65536) {
        c.port = port;
    }
    c.login = preference::settings::localSetting(settings::farmDatabaseLogin)->value().toString();
    c.password =
        preference::settings::memoryOnlySetting(settings::farmDatabasePassword)->value().toString();
    return c;
}

// Starts the thread but does not connect, so making the instance is quick even when the database
// is down. The worker object has no parent, as moveToThread requires, and serves as the address
// for posted calls: this object itself belongs to the thread that created it, so calls posted to
// it would run there.
VornDB::VornDB(const FarmDatabaseConnection& connection)
    : connection_(connection), connectionName_(QStringLiteral("VornDB")) {
    thread_.setObjectName(QStringLiteral("VornDB"));
    worker_ = new QObject();
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

VornDB::~VornDB() {
    // The order matters: Qt wants no statement or handle left on a connection when removeDatabase
    // is called, so the statements go first, then the handle is replaced by an empty one. Reads
    // posted earlier run before this task, so destruction can wait through their retries.
    onDatabaseThread([this] {
        jobIds_.reset();
        workerNames_.reset();
        database_.close();
        database_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName_);
        return true;
    });
    // The thread must have ended before its QThread member is destroyed, since Qt aborts the
    // program when a running one is.
    thread_.quit();
    thread_.wait();
}

// Test settings, when present, win over the stored ones. The returned copy keeps the instance
// alive for its holder even if resetForTesting drops the shared one meanwhile.
std::shared_ptr<VornDB> VornDB::me() {
    QMutexLocker lock(&instanceMutex);
    if (!instance) {
        instance.reset(
            new VornDB(testConnection ? *testConnection : FarmDatabaseConnection::fromSettings()));
    }
    return instance;
}

void VornDB::resetForTesting(const FarmDatabaseConnection* connection) {
    // Declared outside the locked block so that the old instance is destroyed after the mutex is
    // released. Its destructor waits for the database thread, and callers of me() would otherwise
    // be held up for as long.
    std::shared_ptr<VornDB> old;
    {
        QMutexLocker lock(&instanceMutex);
        old = std::move(instance);
        testConnection.reset(connection ? new FarmDatabaseConnection(*connection) : nullptr);
    }
}

bool VornDB::onDatabaseThread(const std::function<bool()>& task) {
    // A blocking call posted to the own thread would wait for itself forever. The posted reads
    // rely on this branch, because they call the blocking functions from the database thread.
    if (QThread::currentThread() == &thread_) {
        return task();
    }
    bool result = false;
    // Capturing local variables by reference works because this call does not return until the
    // task has run.
    QMetaObject::invokeMethod(
        worker_, [&result, &task] { result = task(); }, Qt::BlockingQueuedConnection);
    return result;
}

bool VornDB::open() {
    return onDatabaseThread([this] { return openHere(); });
}

// Runs on the database thread. Does nothing to a connection that is already open except prepare
// the fixed statements anew.
bool VornDB::openHere() {
    // The connection is registered and configured once; after a close, the same handle is reopened
    // with the same settings.
    if (!database_.isValid()) {
        database_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName_);
        database_.setHostName(connection_.host);
        database_.setPort(connection_.port);
        database_.setDatabaseName(connection_.database);
        database_.setUserName(connection_.login);
        database_.setPassword(connection_.password);
        // At least 1, because PostgreSQL's client library takes 0 as "wait without limit", which
        // would undo the bounded retries.
        database_.setConnectOptions(
            QStringLiteral("connect_timeout=%1").arg(qMax(1, connection_.connectTimeoutSeconds)));
    }
    const int attempts = qMax(1, connection_.openAttempts);
    const int pauseMs = qMax(0, connection_.openRetryPauseMs);
    // Pauses between attempts but not after the last: with 3 attempts and 5000 ms, a dead server
    // costs two pauses, 10 seconds of sleep, plus the connecting time. All other reads queue
    // behind it meanwhile.
    for (int attempt = 1; !database_.isOpen(); ++attempt) {
        ++openAttemptsMade_;
        if (database_.open()) {
            break;
        }
        QString error = database_.lastError().text();
        // The driver's message goes to the debug output, so the password is masked in it. An empty
        // password is skipped because replacing an empty string would insert the mask around each
        // character.
        if (!connection_.password.isEmpty()) {
            error.replace(connection_.password, QStringLiteral("********"));
        }
        if (attempt >= attempts) {
            qDebug().noquote() << QStringLiteral(
                                      "Could not connect to Vorn database; giving up after %1 "
                                      "attempts: %2")
                                      .arg(attempt)
                                      .arg(error);
            return false;
        }
        qDebug().noquote() << QStringLiteral(
                                  "Could not connect to Vorn database, trying again in %1")
                                  .arg(pauseText(pauseMs))
                           << error;
        QThread::msleep(static_cast<unsigned long>(pauseMs));
    }
    // Made again after each opening, since statements prepared on a closed connection cannot be
    // used on the new one. Forward-only fits the readers, which just step with next(), and spares
    // keeping the rows passed.
    jobIds_ = std::make_unique<QSqlQuery>(database_);
    jobIds_->setForwardOnly(true);
    jobIds_->prepare(QStringLiteral("select id from vorn.job order by id"));
    workerNames_ = std::make_unique<QSqlQuery>(database_);
    workerNames_->setForwardOnly(true);
    workerNames_->prepare(QStringLiteral("select distinct name from vorn.host order by name"));
    return true;
}

// Executes the statement `make` gives; on failure writes the message and
// the error, pauses, reopens and tries once more.
bool VornDB::exec(QSqlQuery& query, const char* failure,
                  const std::function<void(QSqlQuery&)>& prepare) {
    // Opens on first need, so calling open() beforehand is optional. When the opening fails, its
    // own retries are spent and the statement is not tried.
    if (!database_.isOpen() && !openHere()) {
        return false;
    }
    // Called after the connection is known to be open, and again after a reopening, because
    // openHere replaces the prepared statements: a copy taken earlier would still belong to the
    // old connection.
    prepare(query);
    if (query.exec()) {
        return true;
    }
    qDebug() << failure << query.lastError().text();
    QThread::msleep(static_cast<unsigned long>(qMax(0, connection_.retryPauseMs)));
    // Without the close, openHere would find the connection open and keep it, and the second try
    // would use the same one. Whatever the cause of the failure, the retry gets a new connection.
    database_.close();
    if (!openHere()) {
        return false;
    }
    prepare(query);
    if (query.exec()) {
        return true;
    }
    qDebug() << failure << query.lastError().text();
    return false;
}

bool VornDB::getJobIds(QList<int>& ids) {
    // Cleared before the read, so a failure cannot leave old ids that look like an answer.
    ids.clear();
    return onDatabaseThread([this, &ids] {
        // A placeholder until exec assigns the real statement. The copy shares its result with the
        // member it came from, which holds up because reads run one after another on a single
        // thread.
        QSqlQuery query;
        if (!exec(query, "Error executing job id query on Vorn database",
                  [this](QSqlQuery& q) { q = *jobIds_; })) {
            return false;
        }
        while (query.next()) {
            ids.append(query.value(0).toInt());
        }
        return true;
    });
}

bool VornDB::getWorkerNames(QStringList& names) {
    names.clear();
    return onDatabaseThread([this, &names] {
        QSqlQuery query;
        // The name list uses the same scheme as the job ids; the sort order is that of the
        // database's collation, which need not match a QString comparison.
        if (!exec(query, "Error executing worker name query on Vorn database",
                  [this](QSqlQuery& q) { q = *workerNames_; })) {
            return false;
        }
        while (query.next()) {
            names.append(query.value(0).toString());
        }
        return true;
    });
}

bool VornDB::getJobsSince_(int since, VornJobList& jobs) {
    jobs.clear();
    return onDatabaseThread([this, since, &jobs] {
        QSqlQuery query;
        // Built for each call, unlike the two fixed statements. The column list is inserted as
        // text, while the time is bound as a value.
        if (!exec(query, "Error executing job query on Vorn database", [this, since](QSqlQuery& q) {
                q = QSqlQuery(database_);
                q.setForwardOnly(true);
                // The comparison is strict: with `since` 100, a job last updated at 100 is left
                // out and one at 101 is returned.
                q.prepare(QStringLiteral("select %1 from vorn.job where lastupdate > ? order by id")
                              .arg(jobColumns));
                q.addBindValue(since);
            })) {
            return false;
        }
        while (query.next()) {
            jobs.append(jobFromRow(query));
        }
        return true;
    });
}

bool VornDB::getWorkersSince_(int since, VornWorkerList& workers) {
    workers.clear();
    return onDatabaseThread([this, since, &workers] {
        QSqlQuery query;
        // The worker form of the job read above, with the same strict limit: 0 returns the workers
        // whose lastupdate is 1 or later.
        if (!exec(query, "Error executing worker query on Vorn database",
                  [this, since](QSqlQuery& q) {
                      q = QSqlQuery(database_);
                      q.setForwardOnly(true);
                      q.prepare(QStringLiteral(
                                    "select %1 from vorn.host where lastupdate > ? order by name")
                                    .arg(hostColumns));
                      q.addBindValue(since);
                  })) {
            return false;
        }
        while (query.next()) {
            workers.append(workerFromRow(query));
        }
        return true;
    });
}

void VornDB::requestJobsSince(int since, QObject* context,
                              std::function<void(bool, const VornJobList&)> done) {
    // Notices when the context is deleted without keeping it alive. With a null context the read
    // still runs, but `done` is not called.
    QPointer<QObject> guard(context);
    QMetaObject::invokeMethod(
        worker_,
        [this, since, guard, done] {
            // Held by a shared pointer so that the posted call can carry a large list to the other
            // thread without copying its records.
            auto jobs = std::make_shared<VornJobList>();
            const bool ok = getJobsSince_(since, *jobs);
            if (!guard) {
                return;
            }
            QMetaObject::invokeMethod(
                guard.data(),
                [guard, done, ok, jobs] {
                    // Checked again because the context may have been deleted while the call was
                    // queued. `done` is also called after a failed read, with false and an empty
                    // list, and needs a running event loop on the context's thread.
                    if (guard) {
                        done(ok, *jobs);
                    }
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void VornDB::requestWorkersSince(int since, QObject* context,
                                 std::function<void(bool, const VornWorkerList&)> done) {
    // Follows the same two-step path as requestJobsSince: the read on the database thread, then
    // the answer on the context's.
    QPointer<QObject> guard(context);
    QMetaObject::invokeMethod(
        worker_,
        [this, since, guard, done] {
            auto workers = std::make_shared<VornWorkerList>();
            const bool ok = getWorkersSince_(since, *workers);
            if (!guard) {
                return;
            }
            QMetaObject::invokeMethod(
                guard.data(),
                [guard, done, ok, workers] {
                    if (guard) {
                        done(ok, *workers);
                    }
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

}  // namespace db

// Blocks the caller for the whole read, retries included. The temporary pointer from me() lasts
// until the call returns, so the instance cannot be destroyed in the middle of it; the three
// functions below work alike.
bool getCurrentJobIdList(QList<int>& ids, int) {
    return db::VornDB::me()->getJobIds(ids);
}

bool getCurrentWorkerNameList(QStringList& names, int) {
    return db::VornDB::me()->getWorkerNames(names);
}

bool jobsFromDBSince(int since, VornJobList& jobs) {
    return db::VornDB::me()->getJobsSince_(since, jobs);
}

bool workersFromDBSince(int since, VornWorkerList& workers) {
    return db::VornDB::me()->getWorkersSince_(since, workers);
}

}  // namespace util
