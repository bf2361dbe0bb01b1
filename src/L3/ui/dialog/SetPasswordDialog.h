#pragma once
// "Set Windows password...": hands the supervisor the current user's
// Windows password and domain (for workers that log the user in). The
// request runs on a pool thread; the dialog tells a supervisor that could
// not be reached apart from a refused password and stays open after either.
// The password lives only in its line edit and in the request's
// temporaries (wiped after use): it is never logged, stored or shown. GUI
// thread only.

#include <QDialog>

namespace Ui {
class SetPasswordDialog;
}

namespace ui {
namespace dialog {

class SetPasswordDialog : public QDialog {
    Q_OBJECT
public:
    /// How a password change ended.
    enum Outcome { kSet, kRefused, kUnreachable };

    explicit SetPasswordDialog(QWidget* parent = nullptr);
    ~SetPasswordDialog() override;

    /// Sends the password for the user and domain and tells how it went;
    /// blocks until the supervisor answers or the client's time-out passes
    /// (pool threads).
    static Outcome updatePassword(const QString& user, const QString& domain,
                                  const QString& password);

    /// True while a change is on its way to the supervisor.
    bool busy() const { return busy_; }

private:
    void submit();
    void report(Outcome outcome);

    Ui::SetPasswordDialog* ui_;
    bool busy_ = false;
};

}  // namespace dialog
}  // namespace ui
