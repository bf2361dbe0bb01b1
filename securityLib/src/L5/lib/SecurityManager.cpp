/*
 * Answers access-rights questions from an SQLite file and keeps the table models that show the
 * same data. The first call that needs the database goes through me(), which makes the manager and
 * opens the connection, so a custom path has to be set before that. An access check runs from
 * userHasAccess through privilegeForUser to privileges(), which turns rows of one view into a map
 * keyed by level. The selection goes from role to user: setCurrentRole resets the user, and
 * setCurrentUser then lists teams for that pair. The functions at the end turn a farm permission
 * number into names for debug output.
 */
#include "L5/lib/SecurityManager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include "L2/database/DatabaseUtil.h"
#include "api/VnAccess.h"
#include "api/VnApiPrefs.h"
#include "config/InternalConfigManager.h"
#include "exception/Assert.h"
#include "util/StringUtil.h"

namespace {

const QString connectionName = QStringLiteral("SecurityDB");
const QString driverName = QStringLiteral("QSQLITE");
// Initial selection for role and user. As long as no row carries these names, the dependent models
// start with no rows instead of showing everything.
const QString noSuchRole = QStringLiteral("no_such_role");
const QString noSuchUser = QStringLiteral("no_such_user");

std::shared_ptr<SecurityManager>& instance() {
    static std::shared_ptr<SecurityManager> manager;
    return manager;
}

// A function-local static is built on first use, so the path can be set before any manager exists
// and even from another static initialiser.
QString& configuredPath() {
    static QString path;
    return path;
}

std::function<bool()>& checksOnFunction() {
    static std::function<bool()> check = [] {
        return config::InternalConfigManager::supportsSecurity();
    };
    return check;
}

// The column order is a contract with privileges(), which reads the values by index. The trailing
// space lets callers append a where clause directly.
const QString privilegeColumns = QStringLiteral(
    "select username, team, role, trackable, privilege, privilege_level from v_all_privileges ");

// The order matters: setTable clears an earlier sort, and setSort only records the order, so
// select() comes last to load the rows. The sort column counts from zero, so 1 is the table's
// second column.
std::shared_ptr<QSqlTableModel> tableModel(const QSqlDatabase& database, const QString& table,
                                           QSqlTableModel::EditStrategy strategy, int sortColumn) {
    auto model = std::make_shared<QSqlTableModel>(nullptr, database);
    model->setEditStrategy(strategy);
    model->setTable(table);
    model->setSort(sortColumn, Qt::AscendingOrder);
    model->select();
    return model;
}

}  // namespace

// Reads the configured path once; a later setDatabasePath does not move an open manager. This must
// not call me(), directly or through a static accessor, because the shared instance is still null
// here and me() would start another construction.
SecurityManager::SecurityManager()
    : path_(configuredPath().isEmpty() ? defaultDatabasePath() : configuredPath()),
      currentRole_(noSuchRole),
      currentUser_(noSuchUser) {
    VN_ASSERT(QSqlDatabase::isDriverAvailable(driverName),
              QStringLiteral("SQL driver '%1' is not available").arg(driverName));
    // SQLite creates a missing file when it opens one, so without this check a wrong path would
    // give a new, empty database instead of an error.
    VN_ASSERT(QFileInfo::exists(path_),
              QStringLiteral("Database file '%1' does not exist").arg(path_));
    database_ = QSqlDatabase::addDatabase(driverName, connectionName);
    database_.setDatabaseName(path_);
    if (!database_.open()) {
        qDebug() << "ERROR!!!" << database_.lastError().text();
    } else {
        // Memberships go with their user, team or role.
        QSqlQuery(database_).exec(QStringLiteral("pragma foreign_keys = on"));
    }
    // With manual submit, edits stay in the model until its user submits them. The user and team
    // models below write a changed row as soon as another row is selected.
    privilegeModel_ =
        tableModel(database_, QStringLiteral("privileges"), QSqlTableModel::OnManualSubmit, 2);
    roleModel_ =
        tableModel(database_, QStringLiteral("v_roles"), QSqlTableModel::OnManualSubmit, 1);
    userModel_ = tableModel(database_, QStringLiteral("users"), QSqlTableModel::OnRowChange, 1);
    teamModel_ = tableModel(database_, QStringLiteral("teams"), QSqlTableModel::OnRowChange, 1);
    // Built by hand rather than through tableModel(), because the filter has to be in place before
    // the first select(); otherwise the privileges of all roles would be loaded first.
    rolePrivilegesModel_ = std::make_shared<QSqlTableModel>(nullptr, database_);
    rolePrivilegesModel_->setEditStrategy(QSqlTableModel::OnManualSubmit);
    rolePrivilegesModel_->setTable(QStringLiteral("v_role_privileges"));
    rolePrivilegesModel_->setSort(2, Qt::AscendingOrder);
    filterRolePrivileges();
    rolePrivilegesModel_->select();
    userRolesModel_ = std::make_shared<QSqlQueryModel>();
    userTeamsModel_ = std::make_shared<QSqlQueryModel>();
}

// Qt can remove a connection cleanly only when nothing uses it. The models hold their own handles,
// so they go first, then the member handle is replaced by an invalid one, and only then is the
// name removed. Code that keeps a model from one of the accessors beyond this point still holds
// the connection in use.
SecurityManager::~SecurityManager() {
    privilegeModel_.reset();
    roleModel_.reset();
    userModel_.reset();
    teamModel_.reset();
    rolePrivilegesModel_.reset();
    userRolesModel_.reset();
    userTeamsModel_.reset();
    database_.close();
    database_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName);
}

// The instance is made lazily without a lock, which relies on the single-thread rule. Callers get
// a shared pointer, so a manager in use outlives release() until the last pointer goes.
std::shared_ptr<SecurityManager> SecurityManager::me() {
    std::shared_ptr<SecurityManager>& manager = instance();
    if (!manager) {
        manager.reset(new SecurityManager());
    }
    return manager;
}

void SecurityManager::resetForTesting() {
    instance().reset();
}

void SecurityManager::release() {
    instance().reset();
}

// Takes effect for the next manager made. An empty path selects the default again.
void SecurityManager::setDatabasePath(const QString& path) {
    configuredPath() = path;
}

QString SecurityManager::defaultDatabasePath() {
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/resources/data/securityLib.sqlite");
}

// An empty function restores the default check; storing it as it is would make checksOn() throw
// std::bad_function_call.
void SecurityManager::setChecksOn(std::function<bool()> check) {
    checksOnFunction() =
        check ? std::move(check) : [] { return config::InternalConfigManager::supportsSecurity(); };
}

// Asks the function anew on each call, so the answer may change while the program runs.
bool SecurityManager::checksOn() {
    return checksOnFunction()();
}

// Sets the filter from currentRole_, so that field has to be updated first. A role named team's
// lead gives the filter role = 'team''s lead', with the inner quote doubled by the driver.
void SecurityManager::filterRolePrivileges() {
    // The driver quotes the role as a string literal, so no role name can
    // change the filter.
    QSqlField field(QStringLiteral("role"), QVariant::String);
    field.setValue(currentRole_);
    rolePrivilegesModel_->setFilter(
        QStringLiteral("role = %1").arg(database_.driver()->formatValue(field)));
}

// These accessors hand out the manager's own models, not copies: a filter or pending edit made by
// one holder is seen by the others. The first call may open the database.
std::shared_ptr<QSqlTableModel> SecurityManager::privilegeModel() {
    return me()->privilegeModel_;
}
std::shared_ptr<QSqlTableModel> SecurityManager::roleModel() {
    return me()->roleModel_;
}
std::shared_ptr<QSqlTableModel> SecurityManager::userModel() {
    return me()->userModel_;
}
std::shared_ptr<QSqlTableModel> SecurityManager::teamModel() {
    return me()->teamModel_;
}
std::shared_ptr<QSqlTableModel> SecurityManager::rolePrivilegesModel() {
    return me()->rolePrivilegesModel_;
}
std::shared_ptr<QSqlQueryModel> SecurityManager::userRolesModel() {
    return me()->userRolesModel_;
}
std::shared_ptr<QSqlQueryModel> SecurityManager::userTeamsModel() {
    return me()->userTeamsModel_;
}

QString SecurityManager::currentUser() {
    return me()->currentUser_;
}

QString SecurityManager::currentRole() {
    return me()->currentRole_;
}

QStringList SecurityManager::getOrderedLevelNames() {
    const auto manager = me();
    const QString statement =
        QStringLiteral("select name from privilege_levels order by power desc");
    QSqlQuery query(manager->database_);
    query.exec(statement);
    QStringList names;
    if (!util::checkQuery(query, statement)) {
        return names;
    }
    while (query.next()) {
        names.append(query.value(0).toString());
    }
    return names;
}

// Runs a statement with positional values and builds one object per row. The statement must select
// the six columns in the order of privilegeColumns. A map holds one entry per key, so when two
// rows share a key the later row replaces the earlier one.
SecurityManager::PrivilegeMap SecurityManager::privileges(const QString& statement,
                                                          const QVariantList& values,
                                                          bool byLevel) {
    QSqlQuery query(database_);
    query.prepare(statement);
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    query.exec();
    PrivilegeMap map;
    if (!util::checkQuery(query, statement)) {
        return map;
    }
    while (query.next()) {
        // The constructor takes the trackable first while the row starts with the username, hence
        // the order 3, 4, 5, 0, 1, 2.
        auto privilege = std::make_shared<security::Privilege>(
            query.value(3).toString(), query.value(4).toString(), query.value(5).toString(),
            query.value(0).toString(), query.value(1).toString(), query.value(2).toString());
        map.insert(byLevel ? privilege->level() : privilege->privilege(), privilege);
    }
    return map;
}

SecurityManager::PrivilegeMap SecurityManager::getPrivilegeByPrivilege(const QString& statement,
                                                                       const QVariantList& values) {
    return me()->privileges(statement, values, false);
}

SecurityManager::PrivilegeMap SecurityManager::getPrivilegeBySecurityLevel(
    const QString& statement, const QVariantList& values) {
    return me()->privileges(statement, values, true);
}

SecurityManager::PrivilegeMap SecurityManager::allPolicies() {
    return getPrivilegeByPrivilege(privilegeColumns, {});
}

// Both sides are lowered, so the case of the username does not matter here.
SecurityManager::PrivilegeMap SecurityManager::privilegeForUser(const QString& username) {
    return getPrivilegeByPrivilege(privilegeColumns + QStringLiteral("where lower(username) = ?"),
                                   {username.toLower()});
}

// Keyed by level because one privilege may be held at several levels through different teams or
// roles. Keyed by privilege, those rows would collapse into one and userHasAccess could miss the
// strongest.
SecurityManager::PrivilegeMap SecurityManager::privilegeForUser(const QString& privilege,
                                                                const QString& username) {
    return getPrivilegeBySecurityLevel(
        privilegeColumns + QStringLiteral("where lower(username) = ? and privilege = ?"),
        {username.toLower(), privilege});
}

// Grants on an exact level first, then on any stronger one. With the order Admin, Advanced, Basic,
// asking for Basic (2) while holding Admin (0) succeeds since 0 < 2; asking for Admin (0) while
// holding Basic (2) fails.
bool SecurityManager::userHasAccess(const QString& privilege, const QString& level,
                                    const QString& username) {
    if (!checksOn()) {
        return true;
    }
    const PrivilegeMap held = privilegeForUser(privilege, username);
    if (held.contains(level)) {
        return true;
    }
    const auto manager = me();
    // The level order is read once and kept as long as the manager lives, so a change to the
    // levels table shows only after a new manager is made.
    if (!manager->orderedLevels_) {
        manager->orderedLevels_ = std::make_shared<QStringList>(getOrderedLevelNames());
    }
    const QStringList& ordered = *manager->orderedLevels_;
    const int asked = ordered.indexOf(level);
    // A level missing from the table has no rank, so only the exact match above can grant it.
    if (asked < 0) {
        return false;
    }
    for (auto it = held.constBegin(); it != held.constEnd(); ++it) {
        const int position = ordered.indexOf(it.key());
        // indexOf gives -1 for an unknown held level. Without the lower bound that would count as
        // stronger than every known level.
        if (position >= 0 && position < asked) {
            return true;
        }
    }
    return false;
}

bool SecurityManager::userExists(const QString& username) {
    if (!checksOn()) {
        return true;
    }
    const auto manager = me();
    const QString statement = QStringLiteral("select id from users where username = ?");
    QSqlQuery query(manager->database_);
    query.prepare(statement);
    query.addBindValue(username);
    query.exec();
    return util::checkQuery(query, statement) && query.next();
}

// The user row has to exist before the membership, whose subqueries look up the ids by name.
// Should a name occur twice, the lowest id is taken; a name that is not found gives null for its
// column.
bool SecurityManager::createUser(const QString& username) {
    const auto manager = me();
    const QString insertUser = QStringLiteral("insert into users (username) values (?)");
    QSqlQuery user(manager->database_);
    user.prepare(insertUser);
    user.addBindValue(username);
    user.exec();
    if (!util::checkQuery(user, insertUser)) {
        return false;
    }
    const QString insertMembership = QStringLiteral(
        "insert into user_to_team_to_role (user, team, role) values ((select id from users where "
        "username = ? order by id limit 1), (select id from teams where name = ? order by id "
        "limit 1), (select id from roles where name = ? order by id limit 1))");
    QSqlQuery membership(manager->database_);
    membership.prepare(insertMembership);
    membership.addBindValue(username);
    membership.addBindValue(QStringLiteral("global"));
    membership.addBindValue(QStringLiteral("user"));
    membership.exec();
    const bool ok = util::checkQuery(membership, insertMembership);
    // Reloaded even when the membership failed, because the user row has already been inserted by
    // then.
    manager->userModel_->select();
    return ok;
}

// The role is stored before filtering because filterRolePrivileges() reads it. The user is reset
// last: the list of users has changed, and the team query depends on the new role.
void SecurityManager::setCurrentRole(const QString& role) {
    const auto manager = me();
    manager->currentRole_ = role;
    manager->filterRolePrivileges();
    manager->rolePrivilegesModel_->select();
    QSqlQuery query(manager->database_);
    query.prepare(QStringLiteral("select distinct username from v_user_roles where role = ?"));
    query.addBindValue(role);
    query.exec();
    manager->userRolesModel_->setQuery(std::move(query));
    setCurrentUser(noSuchUser);
}

// Lists the teams in which the user has the current role, so choose the role first; choosing it
// afterwards resets the user.
void SecurityManager::setCurrentUser(const QString& username) {
    const auto manager = me();
    manager->currentUser_ = username;
    QSqlQuery query(manager->database_);
    query.prepare(
        QStringLiteral("select distinct team from v_user_roles where role = ? and username = ?"));
    query.addBindValue(manager->currentRole_);
    query.addBindValue(username);
    query.exec();
    manager->userTeamsModel_->setQuery(std::move(query));
}

bool SecurityManager::userHasVornAccess(const QString&, const QString& username) {
    VnAccessList users;
    if (vnusers(users)) {
        for (int i = 0; i < users.length(); ++i) {
            const VnAccess* access = users.get(i);
            // The comparison is exact, including case, and the loop does not stop at a match, so
            // each entry of that name is printed.
            if (access && QString::fromUtf8(access->name().value()) == username) {
                util::getVornPermissionSet(access->access());
            }
        }
    }
    return false;
}

namespace util {

// Tests for any shared bit, not for the whole mask, so combined masks show up as well. Flags 4
// give "4", VN_SECURITY_SUBMIT_GLOBAL_CALLBACK, VN_SECURITY_ALL and VN_SECURITY_FULL_ACCESS, but
// not VN_SECURITY_DEFAULT, whose mask lacks that bit. Flags 0 give only the number.
QStringList vornPermissionNames(qint32 flags) {
    struct Mask {
        quint32 mask;
        const char* name;
    };
    static const Mask masks[] = {
        {0x1, "VN_SECURITY_SUBMIT_JOB"},
        {0x2, "VN_SECURITY_SUBMIT_CALLBACK"},
        {0x4, "VN_SECURITY_SUBMIT_GLOBAL_CALLBACK"},
        {0x8, "VN_SECURITY_BUMP"},
        {0x10, "VN_SECURITY_KILL"},
        {0x20, "VN_SECURITY_REMOVE"},
        {0x40, "VN_SECURITY_MODIFY"},
        {0x80, "VN_SECURITY_PREEMPT"},
        {0x100, "VN_SECURITY_BLOCK"},
        {0x200, "VN_SECURITY_INTERRUPT"},
        {0x400, "VN_SECURITY_COMPLETE"},
        {0x800, "VN_SECURITY_UNBLOCK"},
        {0x1000, "VN_SECURITY_SUSPEND"},
        {0x2000, "VN_SECURITY_RESUME"},
        {0x4000, "VN_SECURITY_RETRY"},
        {0x8000, "VN_SECURITY_REQUEUE"},
        {0x10000, "VN_SECURITY_MIGRATE"},
        {0x20000, "VN_SECURITY_SHOVE"},
        {0x40000, "VN_SECURITY_FAIL"},
        {0x80000, "VN_SECURITY_RETIRE"},
        {0x100000, "VN_SECURITY_RESET"},
        {0x1fffff, "VN_SECURITY_ALL"},
        {0x8000000, "VN_SECURITY_LOCK_HOST"},
        {0x10000000, "VN_SECURITY_SUDO_ADMIN"},
        {0x20000000, "VN_SECURITY_IMPERSONATE"},
        {0x40000000, "VN_SECURITY_ADMIN"},
        {0x81ffff3, "VN_SECURITY_DEFAULT"},
        {0x80000000, "VN_SECURITY_UNDEFINED"},
        {0xffffffff, "VN_SECURITY_FULL_ACCESS"},
    };
    QStringList lines{QString::number(flags)};
    // The masks are unsigned because the top bit does not fit a positive qint32; the cast keeps
    // the bit pattern of negative flags.
    const quint32 bits = static_cast<quint32>(flags);
    for (const Mask& mask : masks) {
        if ((bits & mask.mask) != 0) {
            lines.append(QString::fromLatin1(mask.name));
        }
    }
    return lines;
}

void getVornPermissionSet(qint32 flags) {
    for (const QString& line : vornPermissionNames(flags)) {
        // Without noquote() the debug stream would put each string in quotation marks.
        qDebug().noquote() << line;
    }
}

}  // namespace util
