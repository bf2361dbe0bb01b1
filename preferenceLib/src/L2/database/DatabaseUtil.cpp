#include "L2/database/DatabaseUtil.h"

#include <QSqlError>

#include "config/Constants.h"
#include "logging/LogManager.h"

namespace util {

bool checkQuery(const QSqlQuery& query, const QString& statement) {
    const QSqlError error = query.lastError();
    if (error.type() == QSqlError::NoError) {
        return true;
    }
    VN_LOG_ERROR(QStringLiteral("Security database error: %1\n\n%2").arg(error.text(), statement));
    return false;
}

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
    return username.isEmpty() ? fallback : username;
}

}  // namespace util
