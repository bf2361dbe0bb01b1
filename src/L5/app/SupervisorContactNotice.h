#pragma once

#include <QMessageBox>
#include <QObject>
#include <memory>

namespace app {

/// Tells the user that the supervisor is slow to answer: while the settings
/// layer waits for the supervisor's configuration longer than its threshold
/// (InternalConfigManager::slowSupervisorContactStarted ... Ended), a
/// message box without buttons says so. Shown only in a widget application.
class SupervisorContactNotice : public QObject {
public:
    explicit SupervisorContactNotice(QObject* parent = nullptr);
    ~SupervisorContactNotice() override;

    /// The notice while it is up, else null.
    QMessageBox* box() const { return box_.get(); }

private:
    void show();
    void close();

    std::unique_ptr<QMessageBox> box_;
};

}  // namespace app
