#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

namespace cache {

/// The untyped part of a single-value cache: its life time-out, the free
/// timer of auto-free caches and the age of the value.
class LoneCacheBase : public QObject {
    Q_OBJECT
public:
    LoneCacheBase(QString name, int timeoutMs, bool autoFree);

    QString name() const { return name_; }
    int timeout() const { return timeout_; }
    bool autoFree() const { return autoFree_; }

    /// Milliseconds since the value was last set; -1 before the first set.
    qint64 age() const { return age_.isValid() ? age_.elapsed() : -1; }
    /// Milliseconds until an auto-free cache frees its value; -1 when no
    /// free is pending.
    int remainingLife() const;

    /// With auto-free on, (re)arms the free timer; always restarts the age.
    void restartFreeTimer();

public slots:
    void free();

protected:
    virtual void free_() = 0;

private:
    QTimer freeTimer_;
    QElapsedTimer age_;
    QString name_;
    int timeout_;
    bool autoFree_;
};

}  // namespace cache
