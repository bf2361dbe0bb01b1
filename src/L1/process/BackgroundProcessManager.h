#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

namespace process {

/// Periodic jobs by category and name, each run by a repeating timer of the
/// manager's thread (the thread of the first me(), the GUI thread). Adding
/// a job under a name in use replaces the old one. There is no stop: jobs
/// live until replaced or until exit.
class BackgroundProcessManager : public QObject {
    Q_OBJECT
public:
    struct BackgroundProcess {
        QString category;
        QString name;
        std::function<void()> function;
        QTimer* timer = nullptr;  // child of the manager
    };

    ~BackgroundProcessManager() override;

    static std::shared_ptr<BackgroundProcessManager> me();

    /// Runs `function` every `intervalMs`, first one interval from now.
    static void addBackgroundProcess(const QString& category, const QString& name,
                                     std::function<void()> function, int intervalMs);
    void addBackgroundProcess_(const QString& category, const QString& name,
                               std::function<void()> function, int intervalMs);

    /// The interval of a job, or -1 when there is none.
    int interval(const QString& category, const QString& name) const;
    /// Number of jobs filed.
    int count() const;

private:
    BackgroundProcessManager() = default;

    void run(const QString& category, const QString& name);

    QMap<QString, QMap<QString, BackgroundProcess>> processes_;
};

}  // namespace process
