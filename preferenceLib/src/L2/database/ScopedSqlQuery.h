#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

namespace database {

/// One statement against the central preference store on the single shared
/// connection. The first living query object opens the connection (and sets
/// the search path to the store's schema); the last one to end closes it. An
/// object made without a statement only holds the connection open across a
/// sequence of statements.
///
/// Every value travels as a bound value of the statement's placeholders;
/// nothing of the caller's text is written into the statement.
///
/// Failures never end the program:
/// - opening the connection fails, at start or later in the session: a
///   warning is logged and central preferences are switched off for the
///   rest of the run (the settings then live in the local settings file);
/// - the connection breaks under a statement: the loss is logged once, the
///   statement fails (ok() false) and the next object opens anew (a
///   success is logged once);
/// - a statement fails: the error is logged with the caller's file and line
///   and the statement, the statement-failure notice is told
///   (util::setStatementFailureNotice), and ok() is false.
///
/// GUI thread only (the connection belongs to it); nothing is locked.
class ScopedSqlQuery {
public:
    /// Runs the statement with the values bound to its placeholders in
    /// order (a null text is bound as the empty text). An empty statement
    /// only holds the connection.
    ScopedSqlQuery(const QString& statement, const QVariantList& values, const QString& file,
                   int line);
    /// A holder: keeps the connection open while it lives.
    ScopedSqlQuery(const QString& file, int line);
    virtual ~ScopedSqlQuery();

    ScopedSqlQuery(const ScopedSqlQuery&) = delete;
    ScopedSqlQuery& operator=(const ScopedSqlQuery&) = delete;

    /// Steps to the next result row; false when there is none (or the
    /// statement failed).
    bool next();
    /// The current row's value of the named column.
    QVariant value(const QString& column) const;
    QVariant value(int index) const;
    /// Whether the statement ran (a holder: whether the connection is open).
    bool ok() const { return ok_; }
    /// Rows changed by an insert, update or delete; -1 when unknown.
    int numRowsAffected() const;

    /// A transaction on the shared connection, for steps whose statements
    /// must stand or fall together; call while a holder lives.
    static bool beginTransaction();
    static bool commitTransaction();
    static void rollbackTransaction();

    /// Every later object uses this connection.
    static void registerDatabase(const QSqlDatabase& database);
    /// Forgets the connection (closed first) and the session state.
    static void unregisterDatabase();
    static bool hasDatabase();
    static qint32 referenceCount() { return referenceCount_; }

    /// A text that never appears in a logged error (the store's password).
    static void setSecret(const QString& secret);

    /// Counters for tests and benchmarks: connection openings, search-path
    /// statements and caller statements run since the last reset.
    static int openCount();
    static int searchPathCount();
    static int statementCount();
    static void resetCounters();

private:
    void acquire();
    void run(const QString& statement, const QVariantList& values, const QString& file, int line);
    static bool openConnection();
    static void reportLost(const QString& error);
    static QString scrub(QString text);

    std::shared_ptr<QSqlQuery> query_;
    bool counted_ = false;
    bool ok_ = false;

    // A plain pointer on purpose: the process-wide preference manager ends
    // during static destruction and unregisters it then, whatever the order
    // in which the statics of the two files are destroyed.
    static QSqlDatabase* database_;
    static qint32 referenceCount_;
};

}  // namespace database

/// A statement object that names the calling source file and line.
#define VN_SQL_QUERY(name, statement, ...)                                  \
    ::database::ScopedSqlQuery name((statement), QVariantList{__VA_ARGS__}, \
                                    QStringLiteral(__FILE__), __LINE__)
/// A holder that keeps the store's connection open in this scope.
#define VN_SQL_HOLDER(name) ::database::ScopedSqlQuery name(QStringLiteral(__FILE__), __LINE__)
