#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>
#include <memory>

#include "exception/VornUIError.h"

namespace Ui {
class FatalErrorDialog;
}

namespace ui {
namespace dialog {

/// Tells the user that an error of the program reached the top: the
/// version and error text, whether the program closes, a report e-mail to
/// the support address and a drag zone offering the log file. The caller
/// shows it modally and ends the program afterwards when the error is fatal.
class FatalErrorDialog : public QDialog {
    Q_OBJECT
public:
    /// `logPath` is the log file offered for dragging and named in the report.
    FatalErrorDialog(const exception::VornUIError& error, QWidget* parent = nullptr,
                     QString logPath = defaultLogPath());
    ~FatalErrorDialog() override;

    QString details() const { return details_; }

    /// The recipient of reports, a setting of the build.
    static QString supportAddress();
    /// The program's log file: the internal setting ZAV_VORNUI_LOG_PATH.
    static QString defaultLogPath();
    /// The "mailto:" address of a report; subject and body are
    /// percent-encoded whole, so "&", "#", "%" and line feeds arrive intact.
    static QUrl reportUrl(const QString& subject, const QString& body);

public slots:
    /// Opens the user's mail program with a new report.
    void emailNow();

private:
    std::unique_ptr<Ui::FatalErrorDialog> form_;
    QString details_;
    QString logPath_;
};

}  // namespace dialog
}  // namespace ui
