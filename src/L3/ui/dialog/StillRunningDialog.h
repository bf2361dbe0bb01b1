#pragma once
// The notice of a Python plug-in that has not returned after a few seconds:
// which plug-in, how long it has been running, and a Stop button. For a
// plug-in that holds the window it is application-modal while shown, so
// the rest of the window is painted but takes no input until the plug-in
// returns or is stopped; for one that runs in the background it is not
// modal and the window works on. Closing it does not stop the plug-in;
// only Stop does. GUI thread only.

#include <QDialog>
#include <QString>

namespace Ui {
class StillRunningDialog;
}

class QPushButton;

namespace ui {
namespace dialog {

class StillRunningDialog : public QDialog {
    Q_OBJECT
public:
    StillRunningDialog(const QString& pluginName, QWidget* parent, bool inBackground = false);
    ~StillRunningDialog() override;

    /// Shows how long the plug-in has been running.
    void setElapsed(qint64 milliseconds);
    /// Says that the stop was asked for and the plug-in is being stopped.
    void setStopping();
    bool stopAsked() const { return stopAsked_; }

    QString message() const;
    QString elapsedText() const;
    QPushButton* stopButton() const;

signals:
    void stopRequested();

public slots:
    /// Escape and the window's close button leave the plug-in running and
    /// the notice up: the plug-in still holds the window.
    void reject() override;

private:
    Ui::StillRunningDialog* ui_;
    bool stopAsked_ = false;
};

}  // namespace dialog
}  // namespace ui
