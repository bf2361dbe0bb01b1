#pragma once

// The fixture of the central store's tests: the binary's PostgreSQL server
// with the store's schema, emptied before each test, and a preference
// manager made for it (login "prefs" with its password, the server's port,
// the supervisor address 127.0.0.1).

#include <gtest/gtest.h>

#include <QString>
#include <memory>

#include "PostgresServer.h"
#include "QtPrinters.h"
#include "RecordingLogger.h"
#include "config/Preference.h"

namespace vntest {

/// The password given to the login "prefs" of the test server.
inline const QString storePassword = QStringLiteral("Kx7-pw-9QzT");

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    PostgresServer& server() { return PostgresServer::shared(); }
    /// Points the settings at `pg` (the binary's server unless given).
    void useServer(PostgresServer& pg, const QString& login = QStringLiteral("prefs"),
                   const QString& password = storePassword);
    /// Loads the store's schema into a server that has none yet.
    static bool loadSchema(PostgresServer& pg);
    /// A definition and one value written behind the program's back.
    void defineBehind(const QString& key, const QString& type);
    void valueBehind(const QString& key, int level, const QString& user, const QString& text,
                     bool mandated = false);
    int rowCount(const QString& where = QString());

    std::shared_ptr<preference::Preference> record(const QString& key, const QVariant& value,
                                                   const QString& level,
                                                   const QString& user = QString(),
                                                   bool mandated = false,
                                                   const QString& type = QStringLiteral("text"));

    bool admin = true;
    std::shared_ptr<RecordingLogger> warnings;
    std::shared_ptr<RecordingLogger> errors;
};

}  // namespace vntest
