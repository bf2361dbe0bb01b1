#pragma once
// A small "Please wait..." window, on screen for the lifetime of the object
// while the caller blocks the GUI thread. GUI thread only.

#include <QDialog>
#include <QString>

namespace Ui {
class ScopedMessageDialog;
}

namespace ui {
namespace dialog {

class ScopedMessageDialog : public QDialog {
    Q_OBJECT
public:
    /// Shows the message (not modal) and paints it before returning.
    ScopedMessageDialog(const QString& message, QWidget* parent);
    ~ScopedMessageDialog() override;

    QString message() const;

private:
    Ui::ScopedMessageDialog* ui_;
};

}  // namespace dialog
}  // namespace ui
