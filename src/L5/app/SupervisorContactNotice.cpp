/*
 * Shows a message box without buttons while the settings layer waits for a slow supervisor and
 * takes it down when the wait ends. Both steps are driven by signals of the one
 * InternalConfigManager, connected in the constructor, and the box is the only state between them.
 */
#include "app/SupervisorContactNotice.h"

#include <QApplication>

#include "config/InternalConfigManager.h"

namespace app {

SupervisorContactNotice::SupervisorContactNotice(QObject* parent) : QObject(parent) {
    config::InternalConfigManager* manager = config::InternalConfigManager::self();
    connect(manager, &config::InternalConfigManager::slowSupervisorContactStarted, this,
            &SupervisorContactNotice::show);
    connect(manager, &config::InternalConfigManager::slowSupervisorContactEnded, this,
            &SupervisorContactNotice::close);
}

SupervisorContactNotice::~SupervisorContactNotice() = default;

void SupervisorContactNotice::show() {
    // A widget needs a QApplication, and Qt aborts the process without one, so a run with only a
    // QCoreApplication shows nothing.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return;
    }
    box_ = std::make_unique<QMessageBox>(
        QMessageBox::NoIcon, QStringLiteral("Trying to connect to supervisor..."),
        QStringLiteral("It appears to be taking a long time to connect to the "
                       "supervisor. Please wait..."),
        QMessageBox::NoButton);
    box_->show();
}

void SupervisorContactNotice::close() {
    // The end signal may come with no box up, since show() can return early.
    if (box_) {
        box_->close();
        box_.reset();
    }
}

}  // namespace app
