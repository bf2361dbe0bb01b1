// The program's last step: the services that hold database connections end
// while the application object still exists, so nothing of Qt's SQL layer
// is left for static destruction.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QTcpServer>
#include <QTemporaryDir>

#include "L4/preference/StoreSettings.h"
#include "L5/lib/PreferenceManager.h"
#include "L5/lib/SecurityManager.h"
#include "PrivateHome.h"
#include "app/Startup.h"
#include "config/ConfigManager.h"
#include "config/IPreferenceStore.h"
#include "config/InternalConfigManager.h"

namespace {

// A loopback port nothing listens on (taken and given back).
int closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

TEST(StartupEnd, ReleasingTheServicesRemovesTheirConnections) {
    ASSERT_TRUE(QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The supervisor asked afresh: an earlier round in this process left
    // the central store switched off after its statements found nothing
    // listening.
    config::InternalConfigManager::resetForTesting();
    // A store address where nothing listens: the manager still makes its
    // connection (opened at the first statement).
    config::InternalConfigManager::setSupervisorAddress(QStringLiteral("127.0.0.1"));
    config::ConfigManager::config(preference::settings::storePort)->setValue(closedPort());
    ASSERT_TRUE(config::InternalConfigManager::supportsCentralizedPreferences());
    PreferenceManager::me();
    // The access rights on an empty database file.
    const QString rights = dir.path() + QStringLiteral("/rights.sqlite");
    QFile(rights).open(QIODevice::WriteOnly);
    SecurityManager::setDatabasePath(rights);
    SecurityManager::setChecksOn([] { return true; });
    SecurityManager::userExists(QStringLiteral("nobody"));
    const QStringList before = QSqlDatabase::connectionNames();
    EXPECT_EQ(before.size(), 2) << before.join(", ").toStdString();

    app::releaseServices();
    EXPECT_NE(QCoreApplication::instance(), nullptr);
    EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty())
        << QSqlDatabase::connectionNames().join(", ").toStdString();
    EXPECT_EQ(config::preferenceStore(), nullptr);

    SecurityManager::setChecksOn(nullptr);
    SecurityManager::setDatabasePath(QString());
}

}  // namespace
