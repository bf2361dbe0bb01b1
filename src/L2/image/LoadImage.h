#pragma once

#include <QRunnable>
#include <QString>

namespace image {
namespace thread {

/// One background load of the image manager: makes the file's image object,
/// stores it into the path's entry, reads the asked width and announces the
/// file. Deleted by its pool after running.
class LoadImage : public QRunnable {
public:
    LoadImage(const QString& category, const QString& path, unsigned width = 0);
    void run() override;
    ~LoadImage() override;

private:
    QString category_;
    QString path_;
    unsigned width_;
};

}  // namespace thread
}  // namespace image
