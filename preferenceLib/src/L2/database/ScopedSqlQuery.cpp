#include "L2/database/ScopedSqlQuery.h"

#include <QSqlError>
#include <QSqlRecord>

#include "L2/database/DatabaseUtil.h"
#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "logging/LogManager.h"

namespace database {

QSqlDatabase* ScopedSqlQuery::database_ = nullptr;
qint32 ScopedSqlQuery::referenceCount_ = 0;

namespace {

// The session: whether the connection was ever opened since it was
// registered, and whether a loss under a statement was reported.
bool sessionEstablished = false;
bool lossReported = false;
QString secretText;

int opens = 0;
int searchPaths = 0;
int statements = 0;

const QString searchPathStatement = QStringLiteral("set search_path to prefs,public");

// libpq's words for a connection that broke under a running statement.
bool isConnectionLoss(const QSqlError& error) {
    if (error.type() == QSqlError::ConnectionError) {
        return true;
    }
    const QString text = error.text();
    for (const char* words :
         {"server closed the connection", "no connection to the server", "terminating connection",
          "could not receive data from server", "could not send data to server",
          "connection to server", "Connection refused"}) {
        if (text.contains(QLatin1String(words), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

}  // namespace

ScopedSqlQuery::ScopedSqlQuery(const QString& statement, const QVariantList& values,
                               const QString& file, int line) {
    acquire();
    if (!statement.isEmpty()) {
        run(statement, values, file, line);
    }
}

ScopedSqlQuery::ScopedSqlQuery(const QString&, int) {
    acquire();
}

ScopedSqlQuery::~ScopedSqlQuery() {
    query_.reset();
    if (database_ && counted_) {
        --referenceCount_;
        if (referenceCount_ <= 0) {
            database_->close();
            referenceCount_ = 0;
        }
    }
}

void ScopedSqlQuery::acquire() {
    if (!database_) {
        return;
    }
    if (referenceCount_ <= 0 || !database_->isOpen()) {
        if (!database_->isOpen() && !openConnection()) {
            ok_ = false;
            return;
        }
        referenceCount_ = 0;
    }
    ++referenceCount_;
    counted_ = true;
    ok_ = true;
}

bool ScopedSqlQuery::openConnection() {
    ++opens;
    if (!database_->open()) {
        // At start or later in the session alike: a store that cannot be
        // opened takes no more writes, which would fail one by one with
        // nobody told. The settings go back to the local file, and the
        // switch is announced (the window shows it).
        VN_LOG_WARNING(QStringLiteral("Database returned error '%1'")
                           .arg(scrub(database_->lastError().text())));
        config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
        return false;
    }
    if (sessionEstablished && lossReported) {
        VN_LOG_INFO(QStringLiteral("The central preference store is reachable again"));
    }
    sessionEstablished = true;
    lossReported = false;
    QSqlQuery searchPath(*database_);
    ++searchPaths;
    if (!searchPath.exec(searchPathStatement)) {
        VN_LOG_WARNING(QStringLiteral("Database returned error '%1'")
                           .arg(scrub(searchPath.lastError().text())));
    }
    return true;
}

void ScopedSqlQuery::reportLost(const QString& error) {
    if (lossReported) {
        return;
    }
    lossReported = true;
    VN_LOG_WARNING(QStringLiteral("The central preference store cannot be reached (database "
                                  "returned error '%1'); the program goes on with the values it "
                                  "has read")
                       .arg(error));
}

void ScopedSqlQuery::run(const QString& statement, const QVariantList& values, const QString& file,
                         int line) {
    if (!database_ || !counted_) {
        ok_ = false;
        return;
    }
    query_ = std::make_shared<QSqlQuery>(*database_);
    query_->setForwardOnly(true);
    ++statements;
    bool done = query_->prepare(statement);
    if (done) {
        for (const QVariant& value : values) {
            // A null text is an empty one here: the store keeps no NULL texts.
            if (value.userType() == QMetaType::QString && value.toString().isNull()) {
                query_->addBindValue(QString(QLatin1String("")));
            } else {
                query_->addBindValue(value);
            }
        }
        done = query_->exec();
    }
    ok_ = done;
    if (done) {
        return;
    }
    const QSqlError error = query_->lastError();
    if (isConnectionLoss(error)) {
        // The connection is of no more use; the next object opens anew.
        database_->close();
        reportLost(scrub(error.text()));
        return;
    }
    VN_LOG_ERROR(QStringLiteral("%1 (%2)\n\tDatabase error: %3\n\n\t%4")
                     .arg(file, QString::number(line), scrub(error.text()), statement));
    // Logged alone, a value the store did not take would look saved in the
    // window; the program goes on (a failed assertion here would end it).
    // The first line is the reason; the log has the rest (the server's
    // context lines).
    util::tellStatementFailure(
        QStringLiteral("The central preference store did not carry out a statement: %1")
            .arg(scrub(error.text()).section(QLatin1Char('\n'), 0, 0).trimmed()));
}

bool ScopedSqlQuery::next() {
    return ok_ && query_ && query_->next();
}

QVariant ScopedSqlQuery::value(const QString& column) const {
    return query_ ? query_->value(column) : QVariant();
}

QVariant ScopedSqlQuery::value(int index) const {
    return query_ ? query_->value(index) : QVariant();
}

int ScopedSqlQuery::numRowsAffected() const {
    return query_ && ok_ ? query_->numRowsAffected() : -1;
}

bool ScopedSqlQuery::beginTransaction() {
    return database_ && database_->isOpen() && database_->transaction();
}

bool ScopedSqlQuery::commitTransaction() {
    if (!database_ || !database_->isOpen()) {
        return false;
    }
    if (database_->commit()) {
        return true;
    }
    const QString reason = scrub(database_->lastError().text());
    VN_LOG_ERROR(QStringLiteral("Database error on commit: %1").arg(reason));
    util::tellStatementFailure(
        QStringLiteral("The central preference store did not take a change: %1")
            .arg(reason.section(QLatin1Char('\n'), 0, 0).trimmed()));
    database_->rollback();
    return false;
}

void ScopedSqlQuery::rollbackTransaction() {
    if (database_ && database_->isOpen()) {
        database_->rollback();
    }
}

void ScopedSqlQuery::registerDatabase(const QSqlDatabase& database) {
    delete database_;
    database_ = new QSqlDatabase(database);
    referenceCount_ = 0;
    sessionEstablished = false;
    lossReported = false;
}

void ScopedSqlQuery::unregisterDatabase() {
    if (database_) {
        database_->close();
    }
    delete database_;
    database_ = nullptr;
    referenceCount_ = 0;
    sessionEstablished = false;
    lossReported = false;
}

bool ScopedSqlQuery::hasDatabase() {
    return database_ != nullptr;
}

void ScopedSqlQuery::setSecret(const QString& secret) {
    secretText = secret;
}

QString ScopedSqlQuery::scrub(QString text) {
    if (!secretText.isEmpty()) {
        text.replace(secretText, QStringLiteral("********"));
    }
    return text;
}

int ScopedSqlQuery::openCount() {
    return opens;
}

int ScopedSqlQuery::searchPathCount() {
    return searchPaths;
}

int ScopedSqlQuery::statementCount() {
    return statements;
}

void ScopedSqlQuery::resetCounters() {
    opens = 0;
    searchPaths = 0;
    statements = 0;
}

}  // namespace database
