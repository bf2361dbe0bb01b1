#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QSqlTableModel>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

#include "L5/lib/Privilege.h"

/// The program's own access rights, in the SQLite database
/// <application directory>/resources/data/securityLib.sqlite: users belong
/// to teams with roles, roles hold privileges at levels ("Basic",
/// "Advanced", "Admin"), and a privilege held at a level grants the weaker
/// levels too. Also the table models of the access-rights panel.
///
/// The checks are on only when config::InternalConfigManager::
/// supportsSecurity() answers true; otherwise userHasAccess grants and
/// userExists answers true without making the manager.
///
/// A failed query is logged (util::checkQuery) and answered as "no rows";
/// the program goes on. GUI thread only.
class SecurityManager {
public:
    using PrivilegePtr = std::shared_ptr<security::Privilege>;
    using PrivilegeMap = QMap<QString, PrivilegePtr>;

    ~SecurityManager();
    SecurityManager(const SecurityManager&) = delete;
    SecurityManager& operator=(const SecurityManager&) = delete;

    static std::shared_ptr<SecurityManager> me();

    static std::shared_ptr<QSqlTableModel> privilegeModel();
    static std::shared_ptr<QSqlTableModel> roleModel();
    static std::shared_ptr<QSqlTableModel> userModel();
    static std::shared_ptr<QSqlTableModel> teamModel();
    static std::shared_ptr<QSqlTableModel> rolePrivilegesModel();
    static std::shared_ptr<QSqlQueryModel> userRolesModel();
    static std::shared_ptr<QSqlQueryModel> userTeamsModel();

    /// The privilege level names, strongest first.
    static QStringList getOrderedLevelNames();
    static bool userExists(const QString& username);
    /// Adds the user in the team "global" with the role "user"; false when
    /// a statement failed.
    static bool createUser(const QString& username);
    static void setCurrentUser(const QString& username);
    static void setCurrentRole(const QString& role);
    static QString currentUser();
    static QString currentRole();

    static PrivilegeMap allPolicies();
    static PrivilegeMap privilegeForUser(const QString& username);
    static PrivilegeMap privilegeForUser(const QString& privilege, const QString& username);
    static bool userHasAccess(const QString& privilege, const QString& level,
                              const QString& username);
    static PrivilegeMap getPrivilegeByPrivilege(const QString& statement,
                                                const QVariantList& values);
    static PrivilegeMap getPrivilegeBySecurityLevel(const QString& statement,
                                                    const QVariantList& values);
    /// Writes the farm's permission flags of the user to the debug output;
    /// always false.
    static bool userHasVornAccess(const QString& ignored, const QString& username);

    /// The database file; by default below the application directory. Read
    /// when the manager is made.
    static void setDatabasePath(const QString& path);
    static QString defaultDatabasePath();
    /// Whether the checks are on; by default supportsSecurity().
    static void setChecksOn(std::function<bool()> check);
    /// Whether the checks are on now (access-rights support, or the check
    /// set above).
    static bool checksOn();
    /// Ends the manager (its connection removed), for tests.
    /// Ends the manager and removes its connection while the application
    /// object still exists (the program's last step; the next me() makes a
    /// new one).
    static void release();
    static void resetForTesting();

private:
    SecurityManager();

    PrivilegeMap privileges(const QString& statement, const QVariantList& values, bool byLevel);
    void filterRolePrivileges();

    QSqlDatabase database_;
    QString path_;
    QString currentRole_;
    QString currentUser_;
    std::shared_ptr<QSqlTableModel> privilegeModel_;
    std::shared_ptr<QSqlTableModel> roleModel_;
    std::shared_ptr<QSqlTableModel> userModel_;
    std::shared_ptr<QSqlTableModel> teamModel_;
    std::shared_ptr<QSqlTableModel> rolePrivilegesModel_;
    std::shared_ptr<QSqlQueryModel> userRolesModel_;
    std::shared_ptr<QSqlQueryModel> userTeamsModel_;
    std::shared_ptr<QStringList> orderedLevels_;
};

namespace util {

/// One debug line with the flags as a signed number, then one with the
/// name of each farm permission mask that shares a bit with them.
void getVornPermissionSet(qint32 flags);
/// The lines getVornPermissionSet writes, in order.
QStringList vornPermissionNames(qint32 flags);

}  // namespace util
