#pragma once
// "Ping local worker...": asks the worker service of this machine
// ("localhost") whether it answers and shows its version and build and its
// platform. The constructor starts the ping on the pool (PingDialog): it
// waits at most config::constants::supervisorTimeoutShort for this one
// request, the time-out other requests use left alone, and the dialog
// answers meanwhile. GUI thread only.

#include "ui/dialog/PingDialog.h"

namespace Ui {
class PingWorkerDialog;
}

namespace ui {
namespace dialog {

class PingWorkerDialog : public PingDialog {
    Q_OBJECT
public:
    explicit PingWorkerDialog(QWidget* parent = nullptr);
    ~PingWorkerDialog() override;

private:
    Ui::PingWorkerDialog* ui_;
};

}  // namespace dialog
}  // namespace ui
