#pragma once

#include <QModelIndex>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QSqlQueryModel;
class QSqlTableModel;
class Ui_SecurityWidget;

namespace ui {
namespace widget {

/// A viewer of the access-rights database: the roles with their assigned
/// privileges and members, the teams of a chosen member within the role,
/// and the lists of all privileges, users and teams. Choosing a role or a
/// member makes it the access-rights manager's current one, whose models
/// refill; the panel writes nothing. With access-rights support off it is
/// an empty form and never makes the manager.
class SecurityWidget : public QWidget {
    Q_OBJECT
public:
    explicit SecurityWidget(QWidget* parent = nullptr);
    ~SecurityWidget() override;

    /// For tests: whether access-rights support is on from now on (null:
    /// the program's own answer).
    static void setSupportCheckForTesting(std::function<bool()> check);

public slots:
    void roleSelected(QString selectedRole);
    void userSelected(QModelIndex current, QModelIndex previous);

private:
    Ui_SecurityWidget* form_;
    std::shared_ptr<QSqlTableModel> roleModel_;
    std::shared_ptr<QSqlTableModel> teamModel_;
    std::shared_ptr<QSqlTableModel> userModel_;
    std::shared_ptr<QSqlTableModel> privilegeModel_;
    std::shared_ptr<QSqlTableModel> rolePrivilegesModel_;
    std::shared_ptr<QSqlQueryModel> userRolesModel_;
    std::shared_ptr<QSqlQueryModel> userTeamsModel_;
};

}  // namespace widget
}  // namespace ui
