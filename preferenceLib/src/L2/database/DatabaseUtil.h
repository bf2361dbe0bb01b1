#pragma once

#include <QSqlQuery>
#include <QString>

namespace util {

/// After a plain query of the access-rights database: when the query
/// failed, logs "Security database error: <error>\n\n<statement>" at ERROR
/// and answers false; otherwise true. The caller reports the failure as its
/// own result; nothing is thrown.
bool checkQuery(const QSqlQuery& query, const QString& statement);

/// The text with every apostrophe and double quote removed.
QString sanitiseStringForDB(const QString& text);

/// The user name a value at `level` is stored under: the user name (or
/// `fallback` when it is empty) at "User Defaults" (exact spelling), "!all"
/// at every other level.
QString computeCorrectUsername(const QString& username, const QString& level,
                               const QString& fallback);

}  // namespace util
