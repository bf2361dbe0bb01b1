#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "logging/ILogger.h"
#include "logging/LogLevels.h"
#include "type/NonCopyable.h"

namespace logging {

/// The one dispatcher of the program's diagnostics. Each record goes to
/// exactly the loggers registered for its level, in registration order; a
/// level without loggers is a failed assertion. The manager also receives
/// Qt's own messages.
///
/// Any thread may log. Dispatch takes no lock: it reads an immutable
/// snapshot of the registrations, which a registration replaces as a whole,
/// so a registration racing a record on another thread is safe and a logger
/// may itself log.
class LogManager : public type::NonCopyable {
public:
    using LoggerList = std::vector<std::shared_ptr<ILogger>>;
    using LoggerMap = std::map<QString, LoggerList>;

    ~LogManager() override;

    /// The instance, made on first use and kept until exit.
    static std::shared_ptr<LogManager> me();

    static void addLogger(const QString& level, const std::shared_ptr<ILogger>& logger);

    static void log(const QString& level, const QString& message, const QString& file, int line);
    /// log() at the default level.
    static void log(const QString& message, const QString& file, int line);
    /// log() at the default level with the manager itself as the source.
    static void log(const QString& message);

    static void setDefaultLogLevel(const QString& level);
    static QString defaultLogLevel();
    static void setQuiet(bool quiet);
    static bool isQuiet();

    /// The levels that have loggers, in ascending order.
    static QStringList levels();

private:
    LogManager();

    void addLogger_(const QString& level, const std::shared_ptr<ILogger>& logger);
    void log_(const QString& level, const QString& message, const QString& file, int line);
    std::shared_ptr<const LoggerMap> snapshot() const;

    static void qtMessageHandler(QtMsgType type, const QMessageLogContext& context,
                                 const QString& message);

    mutable std::mutex mutex_;  // guards defaultLevel_ and serialises registrations
    QString defaultLevel_;
    std::shared_ptr<const LoggerMap> loggers_;  // read and replaced with std::atomic_*
    std::atomic<bool> quiet_{false};
};

}  // namespace logging

/// Log at a level with the calling source file and line.
#define VN_LOG(level, message) \
    ::logging::LogManager::log((level), (message), QStringLiteral(__FILE__), __LINE__)
#define VN_LOG_VERBOSE(message) VN_LOG(::logging::logLevelVerbose, message)
#define VN_LOG_INFO(message) VN_LOG(::logging::logLevelInfo, message)
#define VN_LOG_WARNING(message) VN_LOG(::logging::logLevelWarning, message)
#define VN_LOG_ERROR(message) VN_LOG(::logging::logLevelError, message)
#define VN_LOG_CRITICAL(message) VN_LOG(::logging::logLevelCritical, message)
#define VN_LOG_FATAL(message) VN_LOG(::logging::logLevelFatal, message)
