#pragma once
// Conditions under which a file cannot be written, made for a test and
// undone when its guard goes: a folder that takes no new files, and a disk
// with no room left.
#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <csignal>

namespace vntest {

/// A folder that takes no new files while the guard lives, even for root:
/// permissions are no bar to root, so the folder is made immutable then.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : path_(path) {
        if (::geteuid() == 0) {
            immutable_ = QProcess::execute(QStringLiteral("chattr"), {"+i", path_}) == 0;
            locked_ = immutable_;
        } else {
            locked_ = QFile::setPermissions(path_, QFile::ReadOwner | QFile::ExeOwner);
        }
    }
    ~ReadOnlyFolder() {
        if (immutable_) {
            QProcess::execute(QStringLiteral("chattr"), {"-i", path_});
        } else {
            QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool locked() const { return locked_; }

private:
    QString path_;
    bool immutable_ = false;
    bool locked_ = false;
};

/// No file of the process may grow beyond `bytes` while the guard lives:
/// what a full disk does to the next write (it fails, and nothing else
/// happens; the signal such a write raises is ignored meanwhile).
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit tight = previous_;
        tight.rlim_cur = bytes;
        locked_ = ::setrlimit(RLIMIT_FSIZE, &tight) == 0;
    }
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    bool locked() const { return locked_; }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
    bool locked_ = false;
};

}  // namespace vntest
