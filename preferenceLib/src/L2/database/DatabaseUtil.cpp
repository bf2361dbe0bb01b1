/*
 * Reports failed database queries and prepares names and texts for storage. A failure takes two
 * paths: the log gets the full error with its statement, and one process-wide callback gets a
 * short sentence. The callback is replaced as a whole by each new one, and while it is empty only
 * the log is written.
 */
#include "L2/database/DatabaseUtil.h"

#include <QSqlError>
#include <utility>

#include "config/Constants.h"
#include "logging/LogManager.h"

namespace util {

namespace {
std::function<void(const QString&)>& statementFailureNotice() {
    static std::function<void(const QString&)> notice;
    return notice;
}
}  // namespace

void setStatementFailureNotice(std::function<void(const QString&)> notice) {
    statementFailureNotice() = std::move(notice);
}

void tellStatementFailure(const QString& text) {
    if (statementFailureNotice()) {
        statementFailureNotice()(text);
    }
}

bool checkQuery(const QSqlQuery& query, const QString& statement) {
    const QSqlError error = query.lastError();
    if (error.type() == QSqlError::NoError) {
        return true;
    }
    // One arg call with both texts keeps a "%2" inside the error text from being taken as a
    // placeholder.
    VN_LOG_ERROR(QStringLiteral("Security database error: %1\n\n%2").arg(error.text(), statement));
    // Logged alone, a change of access rights that did not happen would
    // look done in the window.
    tellStatementFailure(
        QStringLiteral("The access-rights database did not carry out a statement: %1")
            .arg(error.text().section(QLatin1Char('\n'), 0, 0).trimmed()));
    return false;
}

// For example, O'Brien becomes OBrien; backslashes and other characters stay.
QString sanitiseStringForDB(const QString& text) {
    QString result = text;
    result.remove(QLatin1Char('\''));
    result.remove(QLatin1Char('"'));
    return result;
}

QString computeCorrectUsername(const QString& username, const QString& level,
                               const QString& fallback) {
    if (level != config::constants::preferencesUserLevelName) {
        return config::constants::preferencesAllUserString;
    }
    // An empty fallback is returned as it is.
    return username.isEmpty() ? fallback : username;
}

}  // namespace util
