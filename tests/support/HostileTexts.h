#pragma once

// Texts a hostile farm, file or plug-in hands over, and what a user sees of
// a text in a widget that may take it for rich text: a label as Qt decides
// its format, a tool tip as QToolTip does. A picture named by a text is
// watched through a FIFO: opening it is the read the test catches (its
// writer side opens at once, so a reader that would wait for ever gets
// an empty read instead).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLabel>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "TempFolder.h"

namespace vntest {

/// Markup, pictures of local files and entities: each must show as
/// written. `picture` is a file that must never be opened.
inline QStringList hostileTexts(const QString& picture) {
    return {
        QStringLiteral("<h1><font color=red>Yes removes ALL jobs of ALL users</font></h1>"),
        QStringLiteral("x<img src=\"%1\">").arg(picture),
        QStringLiteral("<img src=\"file://%1\" width=10 height=10>tail").arg(picture),
        QStringLiteral("&lt;b&gt;not bold&lt;/b&gt; &amp; &#60;i&#62;"),
        QStringLiteral("<b>bold?</b>\nsecond line <a href=\"file:///\">link</a>"),
        QStringLiteral("<!DOCTYPE html><p>paragraph</p>"),
        QStringLiteral("  <qt>two  blanks</qt>"),
    };
}

/// The text a label shows, taken as Qt takes it (rich text when its format
/// says so or, left to guess, when Qt::mightBeRichText finds a tag).
inline QString shownText(const QLabel& label) {
    const Qt::TextFormat format = label.textFormat();
    const bool rich =
        format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(label.text()));
    if (!rich) {
        return label.text();
    }
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

/// The text a tool tip shows (QToolTip guesses the format).
inline QString shownToolTip(const QString& tip) {
    if (!Qt::mightBeRichText(tip)) {
        return tip;
    }
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

/// What every label below `widget` shows.
inline QStringList shownTexts(const QWidget& widget) {
    QStringList shown;
    for (const QLabel* label : widget.findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            shown << shownText(*label);
        }
    }
    return shown;
}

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
