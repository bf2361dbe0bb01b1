/*
 * Connects the form's combo box and lists to the SQL models that SecurityManager hands out, and
 * passes the user's choices back to it. The constructor checks for support first, then fetches the
 * models, attaches them to the views and connects the signals. The two slots keep nothing in the
 * widget: they give the chosen name to the manager, whose state is shared.
 */
#include "ui/widget/panels/SecurityWidget.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QListView>
#include <QSqlQueryModel>
#include <QSqlTableModel>

#include "L5/lib/SecurityManager.h"
#include "config/InternalConfigManager.h"
#include "ui_SecurityWidget.h"

namespace ui {
namespace widget {

namespace {
std::function<bool()>& supportCheck() {
    static std::function<bool()> check;
    return check;
}

// An installed check wins and is run anew on each call; an empty one tests false, so the
// configuration answers.
bool securitySupported() {
    const std::function<bool()>& check = supportCheck();
    return check ? check() : config::InternalConfigManager::supportsSecurity();
}
}  // namespace

void SecurityWidget::setSupportCheckForTesting(std::function<bool()> check) {
    supportCheck() = std::move(check);
}

SecurityWidget::SecurityWidget(QWidget* parent) : QWidget(parent), form_(new Ui_SecurityWidget) {
    form_->setupUi(this);
    if (!securitySupported()) {
        // All seven model pointers stay null and no signal is connected.
        return;  // the manager is never made
    }
    roleModel_ = SecurityManager::roleModel();
    teamModel_ = SecurityManager::teamModel();
    userModel_ = SecurityManager::userModel();
    privilegeModel_ = SecurityManager::privilegeModel();
    rolePrivilegesModel_ = SecurityManager::rolePrivilegesModel();
    userRolesModel_ = SecurityManager::userRolesModel();
    userTeamsModel_ = SecurityManager::userTeamsModel();

    form_->roleCombo->setModel(roleModel_.get());
    form_->roleCombo->setModelColumn(1);
    form_->assignedPrivilegesList->setModel(rolePrivilegesModel_.get());
    form_->assignedPrivilegesList->setModelColumn(1);
    form_->membershipUserList->setModel(userRolesModel_.get());
    form_->membershipUserList->setModelColumn(0);
    form_->membershipTeamList->setModel(userTeamsModel_.get());
    form_->membershipTeamList->setModelColumn(0);
    form_->privilegesList->setModel(privilegeModel_.get());
    form_->privilegesList->setModelColumn(2);
    form_->usersList->setModel(userModel_.get());
    form_->usersList->setModelColumn(1);
    form_->teamsList->setModel(teamModel_.get());
    form_->teamsList->setModelColumn(1);

    connect(form_->roleCombo, &QComboBox::currentTextChanged, this, &SecurityWidget::roleSelected);
    // The selection model comes with setModel(), so this must follow it; another setModel() would
    // leave this connection on the old one.
    connect(form_->membershipUserList->selectionModel(), &QItemSelectionModel::currentRowChanged,
            this, &SecurityWidget::userSelected);
    // The combo box chose its first row in setModel(), before the connection existed, so that role
    // is passed on by hand.
    roleSelected(form_->roleCombo->currentText());
}

SecurityWidget::~SecurityWidget() {
    delete form_;
    // The models belong to the access-rights manager; only the references go.
    roleModel_.reset();
    teamModel_.reset();
    userModel_.reset();
    privilegeModel_.reset();
    rolePrivilegesModel_.reset();
    userRolesModel_.reset();
    userTeamsModel_.reset();
}

void SecurityWidget::roleSelected(QString selectedRole) {
    SecurityManager::setCurrentRole(selectedRole);
}

void SecurityWidget::userSelected(QModelIndex current, QModelIndex) {
    // An invalid index, as when no row is current, has a null model and gives an empty user name.
    SecurityManager::setCurrentUser(current.model() != nullptr ? current.data().toString()
                                                               : QString());
}

}  // namespace widget
}  // namespace ui
