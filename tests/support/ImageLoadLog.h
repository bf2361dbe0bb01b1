#pragma once

// The image manager's finished background loads as they are announced.
// imageLoadedInBackground() is emitted on the pool thread that ran the load,
// several at once: a QSignalSpy on it would be appended to from those
// threads while the test reads it on its own (QSignalSpy is a plain list),
// which corrupts it. This log takes each announcement under a lock; what it
// holds is shared with the connection, so an announcement still running on
// a pool thread when the log goes finds it alive.

#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>
#include <memory>
#include <mutex>

#include "image/ImageManager.h"

namespace vntest {

class ImageLoadLog {
public:
    ImageLoadLog() : state_(std::make_shared<State>()) {
        const std::shared_ptr<State> state = state_;
        connection_ = QObject::connect(image::ImageManager::me().get(),
                                       &image::ImageManager::imageLoadedInBackground,
                                       [state](const QString& category, const QString& path) {
                                           std::lock_guard<std::mutex> lock(state->mutex);
                                           state->loads.push_back({category, path});
                                       });
    }
    ~ImageLoadLog() { QObject::disconnect(connection_); }
    ImageLoadLog(const ImageLoadLog&) = delete;
    ImageLoadLog& operator=(const ImageLoadLog&) = delete;

    /// Every load announced so far: (category, path), in their order.
    QVector<QPair<QString, QString>> loads() const {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->loads;
    }
    /// How many loads of the category were announced.
    int count(const QString& category) const {
        std::lock_guard<std::mutex> lock(state_->mutex);
        int n = 0;
        for (const auto& load : state_->loads) {
            n += load.first == category ? 1 : 0;
        }
        return n;
    }
    int count() const {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->loads.size();
    }
    void clear() {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->loads.clear();
    }

private:
    struct State {
        mutable std::mutex mutex;
        QVector<QPair<QString, QString>> loads;
    };
    std::shared_ptr<State> state_;
    QMetaObject::Connection connection_;
};

}  // namespace vntest
