#pragma once
// "Ping supervisor...": asks the supervisor the client library uses whether
// it answers and shows its version and build, platform, IP address and MAC
// address. The constructor starts the ping on the pool (PingDialog): it
// waits at most config::constants::supervisorTimeoutShort for this one
// request, the time-out other requests use left alone, and the dialog
// answers meanwhile. GUI thread only.

#include "ui/dialog/PingDialog.h"

namespace Ui {
class PingSupervisorDialog;
}

namespace ui {
namespace dialog {

class PingSupervisorDialog : public PingDialog {
    Q_OBJECT
public:
    explicit PingSupervisorDialog(QWidget* parent = nullptr);
    ~PingSupervisorDialog() override;

private:
    Ui::PingSupervisorDialog* ui_;
};

}  // namespace dialog
}  // namespace ui
