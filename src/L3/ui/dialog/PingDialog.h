#pragma once
// What the single-ping dialogs share ("Ping supervisor...", "Ping local
// worker..."): the Close box, the ping itself in the constructor under the
// busy cursor, waiting at most config::constants::supervisorTimeoutShort for
// this one request (the time-out other requests use is left alone), then
// the details or the failure text, and a size fixed once shown. GUI thread
// only.

#include <QDialog>
#include <QString>
#include <functional>

class QDialogButtonBox;
class QLabel;
class VnString;

namespace ui {
namespace dialog {

class PingDialog : public QDialog {
public:
    ~PingDialog() override;

protected:
    explicit PingDialog(QWidget* parent);

    /// The widest a value the farm sent is shown (pixels); a longer one is
    /// cut, and whole in its tool tip.
    static constexpr int kFarmTextWidth = 480;

    // The parts every single-ping form has.
    struct Form {
        QDialogButtonBox* buttonBox;
        QLabel* failureLabel;
        QWidget* detailsFrame;
    };
    // Asks the service for its reply within a wait in milliseconds; true
    // when it answered.
    using Ask = std::function<bool(VnString& reply, int wait)>;
    // Fills the details from an answer's reply text.
    using Show = std::function<void(const QString& reply)>;

    // Connects the Close box, asks, and shows either the details (the
    // failure label hidden) or `failure` (the details hidden).
    void ping(const Form& form, const Ask& ask, const Show& show, const QString& failure);

    void showEvent(QShowEvent* event) override;
};

}  // namespace dialog
}  // namespace ui
