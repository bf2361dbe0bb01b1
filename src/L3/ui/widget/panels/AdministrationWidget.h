#pragma once

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/ServiceControl.h"
#include "python/PythonQtObjectPtr.h"

class QShowEvent;
class QSplitter;
class QTableWidget;
class VnConfig;
class Ui_AdministrationWidget;

namespace ui {
namespace widget {

namespace util {
/// One entry per option of the section (name to value text, UTF-8), in
/// the map's key order.
QMap<QString, QVariant> buildConfigMap(const VnConfig& config);
}  // namespace util

/// The administrators' view of this machine's farm services: the
/// supervisor's configuration and the local supervisor log, the
/// configuration of the first selected worker (else this machine's) and the
/// local worker log, and the local service controls (built and wired,
/// hidden). Nothing is fetched or read until the "Administration" group is
/// checked; configurations come in the background, at most every 120 s
/// unless another worker is chosen.
class AdministrationWidget : public QWidget {
    Q_OBJECT
public:
    explicit AdministrationWidget(QWidget* parent = nullptr);
    ~AdministrationWidget() override;

    void updateSupervisorState();
    void updateWorkerState();
    void updateLogs();

    // What the panel shows and remembers, for tests.
    QString lastWorkerName() const { return lastWorkerName_; }
    QString localHostName() const { return localHostName_; }
    QDateTime supervisorStamp() const { return supervisorStamp_; }
    QDateTime workerStamp() const { return workerStamp_; }
    const QMap<QString, QVariant>& supervisorMap() const { return supervisorMap_; }
    const QMap<QString, QVariant>& workerMap() const { return workerMap_; }
    /// Configuration requests started so far (supervisor, worker).
    int supervisorFetches() const { return supervisorFetches_; }
    int workerFetches() const { return workerFetches_; }
    /// Requests started whose completion has not run yet.
    int fetchesInFlight() const { return inFlight_; }
    /// Moves both stamps into the past, as if that much time had passed.
    void ageStampsForTesting(int seconds);
    /// Called with the path on the pool thread before each log is read
    /// (tests hold a read there); empty for none.
    static void setLogReadHookForTesting(std::function<void(const QString&)> hook);

public slots:
    void restartSupervisorService();
    void restartWorkerService();
    void startStopSupervisorService();
    void startStopWorkerService();
    void toggleSupervisorAutoStart(int state);
    void toggleWorkerServiceAutoStart(int state);
    void updateSupervisorConfig();
    void updateWorkerConfig();
    void updateSupervisorLog();
    void updateWorkerLog();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void activate(bool checked);
    void serviceRadioToggled(bool serviceChecked);
    void evaluate(const QString& statement);
    void showMap(QTableWidget* table, const QMap<QString, QVariant>& map);
    /// Widens the table's side of its splitter to its widest row, until the
    /// user moves the splitter.
    void fitSplitter(QTableWidget* table);
    /// Reads the newest part of the file in the background and shows it in
    /// the viewer, or disables the viewer when it is not a readable regular
    /// file. Only the last read asked for of each log shows.
    void showLogFile(const QString& path, bool supervisor);
    /// The worker log the local configuration names (else the default).
    void readWorkerLog();
    /// Whether the main window has a worker selected.
    bool workerSelected() const;
    /// "Worker configuration: <name>", with the reason when nothing shows.
    void showWorkerLabel();

    Ui_AdministrationWidget* form_;
    PythonQtObjectPtr context_;
    const QString supervisorAutostartOff_ =
        QStringLiteral("vnUtils.serviceAutostart('supervisor', False)");
    const QString supervisorAutostartOn_ =
        QStringLiteral("vnUtils.serviceAutostart('supervisor', True)");
    const QString workerAutostartOff_ = QStringLiteral("vnUtils.serviceAutostart('worker', False)");
    const QString workerAutostartOn_ = QStringLiteral("vnUtils.serviceAutostart('worker', True)");
    const QString startupItemOff_ = QStringLiteral("vnUtils.startupItemAutostart('worker', False)");
    const QString startupItemOn_ = QStringLiteral("vnUtils.startupItemAutostart('worker', True)");
    const QString start_ = QStringLiteral("Start");
    const QString stop_ = QStringLiteral("Stop");
    const QString supervisorLogOption_ = QStringLiteral("supervisor_logfile");
    const QString workerLogOption_ = QStringLiteral("worker_logfile");
    QString lastWorkerName_;
    QString workerReason_;  // why the worker table is empty, if it is
    QString localHostName_;
    QString supervisorHostName_;
    QString supervisorLogPath_;
    bool selectionConnected_ = false;
    QSet<QSplitter*> splittersMovedByUser_;
    std::shared_ptr<VnConfig> localConfig_;
    QDateTime supervisorStamp_;
    QDateTime workerStamp_;
    QMap<QString, QVariant> supervisorMap_;
    QMap<QString, QVariant> workerMap_;
    platform::ServiceControl supervisorService_;
    platform::ServiceControl workerService_;
    int supervisorFetches_ = 0;
    int workerFetches_ = 0;
    int inFlight_ = 0;
    int logReads_[2] = {0, 0};  // reads asked for: supervisor log, worker log
};

}  // namespace widget
}  // namespace ui
