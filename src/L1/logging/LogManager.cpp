#include "logging/LogManager.h"

#include <QRecursiveMutex>

#include "exception/Assert.h"
#include "logging/StdoutLogger.h"

namespace logging {

namespace {

// The instance the Qt message handler delivers to. Set while the manager
// exists, so a Qt message raised during its construction or after its
// destruction never reaches a half-made or dead object.
std::atomic<LogManager*> handlerTarget{nullptr};

// Qt messages that carry no information for our users: image plug-ins
// complaining about colour profiles, OpenSSL probing and a layout warning
// that a Qt style triggers.
bool isIgnoredWarning(const QString& message) {
    static const QStringList ignored{
        QStringLiteral("Unsupported ICC profile class 70727472"),
        QStringLiteral("fromIccProfile: failed general sanity check"),
        QStringLiteral("QPngHandler: Failed to parse ICC profile"),
        QStringLiteral("libpng warning: iCCP: known incorrect sRGB profile"),
        QStringLiteral("QLayout: Attempting to add QLayout \"\" to QFrame \"\", which already "
                       "has a layout"),
        QStringLiteral("Incompatible version of OpenSSL"),
    };
    return ignored.contains(message);
}

// A failed assertion puts its lines on record at FATAL, which always has
// a logger (see the constructor). Installed with this file: whatever logs
// has the manager linked in.
void logAssertionFailure(const QString& message, const QString& file, int line) {
    LogManager::log(logLevelFatal, message, file, line);
}
[[maybe_unused]] const bool assertionFailuresLogged = [] {
    exception::setFailureLog(&logAssertionFailure);
    return true;
}();

}  // namespace

LogManager::LogManager()
    : defaultLevel_(logging::logLevelVerbose), loggers_(std::make_shared<const LoggerMap>()) {
    handlerTarget.store(this);
    qInstallMessageHandler(&LogManager::qtMessageHandler);

    // Every standard level prints on standard output, so a level that
    // start-up gives no file logger is still seen; FATAL must always have a
    // logger because the assertion helper logs there.
    addLogger_(logging::logLevelVerbose, std::make_shared<pack::StdoutLogger>(QString()));
    for (const QString& level :
         {logging::logLevelWarning, logging::logLevelCritical, logging::logLevelError,
          logging::logLevelFatal, logging::logLevelInfo}) {
        addLogger_(level, std::make_shared<pack::StdoutLogger>(QStringLiteral("%1: ").arg(level)));
    }
}

LogManager::~LogManager() {
    if (handlerTarget.load() == this) {
        qInstallMessageHandler(nullptr);
        handlerTarget.store(nullptr);
    }
}

std::shared_ptr<LogManager> LogManager::me() {
    static const std::shared_ptr<LogManager> instance(new LogManager());
    return instance;
}

void LogManager::addLogger(const QString& level, const std::shared_ptr<ILogger>& logger) {
    me()->addLogger_(level, logger);
}

void LogManager::addLogger_(const QString& level, const std::shared_ptr<ILogger>& logger) {
    exception::zavAssert(!level.isEmpty(), QStringLiteral(__FILE__), __LINE__,
                         QStringLiteral("Empty string used for log level"));
    exception::zavAssert(logger != nullptr, QStringLiteral(__FILE__), __LINE__,
                         QStringLiteral("Attempted to use an invalid logger"));
    std::lock_guard<std::mutex> lock(mutex_);
    auto next = std::make_shared<LoggerMap>(*snapshot());
    (*next)[level].push_back(logger);
    std::atomic_store(&loggers_, std::shared_ptr<const LoggerMap>(std::move(next)));
}

std::shared_ptr<const LogManager::LoggerMap> LogManager::snapshot() const {
    return std::atomic_load(&loggers_);
}

void LogManager::log(const QString& level, const QString& message, const QString& file, int line) {
    me()->log_(level, message, file, line);
}

void LogManager::log(const QString& message, const QString& file, int line) {
    log(defaultLogLevel(), message, file, line);
}

void LogManager::log(const QString& message) {
    if (isQuiet()) {
        return;
    }
    log(defaultLogLevel(), message, QStringLiteral(__FILE__), __LINE__);
}

void LogManager::log_(const QString& level, const QString& message, const QString& file, int line) {
    if (quiet_.load()) {
        return;
    }
    // Held for the whole dispatch: a registration meanwhile makes a new map
    // and leaves this one intact.
    const std::shared_ptr<const LoggerMap> loggers = snapshot();
    const auto found = loggers->find(level);
    exception::zavAssert(found != loggers->end(), QStringLiteral(__FILE__), __LINE__,
                         QStringLiteral("Attempted to log at a non existent level"));
    for (const std::shared_ptr<ILogger>& logger : found->second) {
        exception::zavAssert(logger != nullptr, QStringLiteral(__FILE__), __LINE__,
                             QStringLiteral("Attempted to log via an invalid logger"));
        logger->log(level, message, file, line);
    }
}

void LogManager::setDefaultLogLevel(const QString& level) {
    const auto manager = me();
    std::lock_guard<std::mutex> lock(manager->mutex_);
    manager->defaultLevel_ = level;
}

QString LogManager::defaultLogLevel() {
    const auto manager = me();
    std::lock_guard<std::mutex> lock(manager->mutex_);
    return manager->defaultLevel_;
}

void LogManager::setQuiet(bool quiet) {
    me()->quiet_.store(quiet);
}

bool LogManager::isQuiet() {
    return me()->quiet_.load();
}

QStringList LogManager::levels() {
    QStringList result;
    for (const auto& entry : *me()->snapshot()) {
        result.append(entry.first);
    }
    return result;
}

void LogManager::qtMessageHandler(QtMsgType type, const QMessageLogContext& /*context*/,
                                  const QString& message) {
    // Recursive: a Qt message raised while one of ours is being written (a
    // logger touching a widget, say) comes back in on the same thread.
    static QRecursiveMutex handlerMutex;
    QMutexLocker locker(&handlerMutex);

    if (message.startsWith(QStringLiteral("QSslSocket: cannot resolve"))) {
        return;
    }
    QString level;
    switch (type) {
        case QtDebugMsg:
            level = logging::logLevelVerbose;
            break;
        case QtWarningMsg:
            if (isIgnoredWarning(message)) {
                return;
            }
            level = logging::logLevelWarning;
            break;
        case QtCriticalMsg:
            level = logging::logLevelCritical;
            break;
        case QtFatalMsg:
            level = logging::logLevelFatal;
            break;
        case QtInfoMsg:
            level = logging::logLevelInfo;
            break;
        default:
            return;
    }
    LogManager* const target = handlerTarget.load();
    if (target == nullptr) {
        return;
    }
    // Qt's own code is not exception-safe: a failing logger (already on
    // record through the assertion's FATAL lines) must not unwind through it.
    try {
        target->log_(level, message, QStringLiteral(__FILE__), __LINE__);
    } catch (...) {
    }
}

}  // namespace logging
