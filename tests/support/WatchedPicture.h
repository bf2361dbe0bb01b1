#pragma once

// A picture a hostile text names, watched through a FIFO: opening it is the
// read the test catches (its writer side opens at once, so a reader that
// would wait for ever gets an empty read instead).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "TempFolder.h"

namespace vntest {

/// A FIFO in a temporary folder of its own whose openings are counted.
class WatchedPicture {
public:
    WatchedPicture() : folder_("vn-picture") {
        path_ = QString::fromStdString(folder_.path() + "/picture.png");
        made_ = !folder_.path().empty() && ::mkfifo(path_.toLocal8Bit().constData(), 0600) == 0;
        watcher_ = std::thread([this] { watch(); });
    }
    ~WatchedPicture() {
        stop_ = true;
        watcher_.join();
    }
    WatchedPicture(const WatchedPicture&) = delete;
    WatchedPicture& operator=(const WatchedPicture&) = delete;

    bool ok() const { return made_; }
    const QString& path() const { return path_; }
    /// Times something opened the picture to read it.
    int opened() const { return opened_; }

private:
    void watch() {
        const QByteArray name = path_.toLocal8Bit();
        // Ends with the test; an hour at most.
        for (long round = 0; !stop_ && round < 3600L * 1000; ++round) {
            // Opens only while a reader waits in open(); the reader then
            // reads nothing and goes on.
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ++opened_;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    TempFolder folder_;
    QString path_;
    bool made_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> opened_{0};
    std::thread watcher_;
};

}  // namespace vntest
