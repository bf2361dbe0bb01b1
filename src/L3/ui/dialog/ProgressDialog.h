#pragma once
// A dialog with a percentage bar above a running log of texts. It neither
// closes itself nor stops at 100. GUI thread only.

#include <QDialog>
#include <QString>

#include "type/Float32.h"

namespace Ui {
class ProgressDialog;
}

namespace ui {
namespace dialog {

class ProgressDialog : public QDialog {
    Q_OBJECT
public:
    ProgressDialog(const QString& title, QWidget* parent);
    ~ProgressDialog() override;

    int progressValue() const;
    QString logText() const;

public slots:
    /// Moves the bar to percentComplete x 100 (truncated; a value outside
    /// 0..100 leaves the bar as it was), appends the text as a paragraph
    /// and lets pending events run: the caller must be ready for other GUI
    /// events to be handled here.
    void updateProgress(type::float32 percentComplete, const QString& text);

private:
    Ui::ProgressDialog* ui_;
};

}  // namespace dialog
}  // namespace ui
