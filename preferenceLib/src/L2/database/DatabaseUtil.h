#pragma once

#include <QSqlQuery>
#include <QString>
#include <functional>

namespace util {

/// Told, with a sentence for the user, each time a statement of the central
/// preference store or of the access-rights database fails for another
/// reason than a lost connection (the window shows it); null tells nobody.
void setStatementFailureNotice(std::function<void(const QString&)> notice);
/// Tells the notice, when there is one.
void tellStatementFailure(const QString& text);

/// After a plain query of the access-rights database: when the query
/// failed, logs "Security database error: <error>\n\n<statement>" at ERROR,
/// tells the statement-failure notice and answers false; otherwise true.
/// The caller reports the failure as its own result; nothing is thrown.
bool checkQuery(const QSqlQuery& query, const QString& statement);

/// The text with every apostrophe and double quote removed.
QString sanitiseStringForDB(const QString& text);

/// The user name a value at `level` is stored under: the user name (or
/// `fallback` when it is empty) at "User Defaults" (exact spelling), "!all"
/// at every other level.
QString computeCorrectUsername(const QString& username, const QString& level,
                               const QString& fallback);

}  // namespace util
