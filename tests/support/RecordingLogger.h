#pragma once

// A logger that keeps what it receives, for tests of code that logs.
// Loggers cannot be unregistered, so tests register one recorder per level
// once per binary (recorderFor) and clear it per test.

#include <QString>
#include <QVector>
#include <map>
#include <memory>
#include <mutex>

#include "logging/ILogger.h"
#include "logging/LogManager.h"

namespace vntest {

struct LogRecord {
    QString level;
    QString message;
    QString file;
    int line = 0;
};

class RecordingLogger : public logging::ILogger {
public:
    QVector<LogRecord> records() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return records_;
    }
    QStringList messages() const {
        QStringList result;
        for (const LogRecord& record : records()) {
            result.append(record.message);
        }
        return result;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        records_.clear();
    }

protected:
    void log_(const QString& level, const QString& message, const QString& file,
              int line) override {
        std::lock_guard<std::mutex> lock(mutex_);
        records_.append(LogRecord{level, message, file, line});
    }

private:
    mutable std::mutex mutex_;
    QVector<LogRecord> records_;
};

/// The recorder registered for a level, registered on first use.
inline std::shared_ptr<RecordingLogger> recorderFor(const QString& level) {
    static std::mutex mutex;
    static std::map<QString, std::shared_ptr<RecordingLogger>> recorders;
    std::lock_guard<std::mutex> lock(mutex);
    auto& recorder = recorders[level];
    if (!recorder) {
        recorder = std::make_shared<RecordingLogger>();
        logging::LogManager::addLogger(level, recorder);
    }
    return recorder;
}

}  // namespace vntest
