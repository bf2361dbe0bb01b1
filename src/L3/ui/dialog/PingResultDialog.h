#pragma once
// "Ping" of the worker list: pings the given workers one after the other
// in the background and fills one table row per worker with the round-trip
// time and what the worker reports (version, build, platform, IP and MAC
// address). Pings start when the dialog is first shown. Hiding the dialog
// stops the pings at once: a ping still waiting for its answer is left to
// end on its own and its late answer is dropped, rows not yet reached keep
// "Pinging...", and the dialog never waits for a pool thread. GUI thread
// only; each ping runs on Qt's global thread pool and touches nothing of
// the dialog.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

namespace Ui {
class PingResultDialog;
}

namespace ui {
namespace dialog {

class PingResultDialog : public QDialog {
    Q_OBJECT
public:
    /// One worker's row: the texts of columns "Ping" to "MAC".
    struct PingRow {
        QString ping;
        QString version;
        QString build;
        QString platform;
        QString ip;
        QString mac;
    };

    PingResultDialog(QStringList hosts, QWidget* parent = nullptr);
    ~PingResultDialog() override;

    /// Appends a row with the six texts in columns "Host" to "IP".
    void addPingedWorker(const QString& host, const QString& ping, const QString& version,
                         const QString& build, const QString& platform, const QString& ip);

    /// The row of one ping: `answered` and the reply text (IP address, MAC
    /// address, version, build, platform, ...) after `ms` milliseconds.
    static PingRow rowFromReply(bool answered, const QString& reply, qint64 ms);
    /// Pings one worker with the client's time-out in force; pool threads.
    static PingRow pingWorker(const QString& host);

    /// True once every row has its answer.
    bool finished() const { return finished_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void pingFrom(int row);
    void setRow(int row, const PingRow& texts);

    Ui::PingResultDialog* ui_;
    const QStringList hosts_;
    // Shared with the queued and running pings, which outlive the dialog
    // when it closes while they wait.
    std::shared_ptr<std::atomic_bool> stopRequested_;
    bool started_ = false;
    bool finished_ = false;
};

}  // namespace dialog
}  // namespace ui
