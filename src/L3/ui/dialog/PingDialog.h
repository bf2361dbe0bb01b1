#pragma once
// What the single-ping dialogs share ("Ping supervisor...", "Ping local
// worker..."): the Close box, the ping itself started by the constructor on
// Qt's global thread pool, waiting at most
// config::constants::supervisorTimeoutShort for this one request (the
// time-out other requests use is left alone), "Pinging..." while it waits,
// then the details or the failure text, and a size fixed once shown. The
// dialog answers and closes while the ping waits: a service that takes the
// request and holds still held the whole window before. A ping's answer
// reaches only the dialog that asked, and only while it lives; the ping of
// a closed dialog ends on its own. GUI thread only, but for the ask.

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

    /// True once the ping has its answer (or its failure) on the screen.
    bool answered() const { return answered_; }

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
    // when it answered. Runs on a pool thread: it touches nothing of the
    // dialog.
    using Ask = std::function<bool(VnString& reply, int wait)>;
    // Fills the details from an answer's reply text.
    using Show = std::function<void(const QString& reply)>;

    // Connects the Close box, starts the ask and shows "Pinging..." until
    // it answers; then either the details (the failure label hidden) or
    // `failure` (the details hidden).
    void ping(const Form& form, const Ask& ask, const Show& show, const QString& failure);

    void showEvent(QShowEvent* event) override;

private:
    // The answer in the dialog, its size fitted again when it is on the
    // screen already.
    void showAnswer(const Form& form, bool ok, const QString& reply, const Show& show,
                    const QString& failure);

    bool answered_ = false;
};

}  // namespace dialog
}  // namespace ui
