#pragma once

#include <QFont>
#include <QList>
#include <QRegExp>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QListWidget;
class QLineEdit;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class QTextDocument;

namespace ui {
namespace widget {

/// The log viewer: a log given as lines, with optional right-aligned line
/// numbers, a line filter, upper-case keywords in colour, and a list of
/// bookmarks (the lines that match the bookmark expressions and no ignore
/// expression) that moves the view to the chosen line. "Refresh Log" asks
/// the owner for fresh text through refreshLogs().
///
/// Big logs stay responsive: the first page of a render is shown at once
/// and the rest is appended from the event loop in short slices, as is the
/// bookmark scan; the keywords are coloured in the blocks that come into
/// view (the same picture as rewriting the document's HTML, at a fraction of
/// the cost); a text that only grew is appended, not rebuilt.
class BookmarkText : public QWidget {
    Q_OBJECT
public:
    struct TextMatch {
        QString lineText;
        QString matchedPattern;
        int lineIndex = 0;
    };

    explicit BookmarkText(QWidget* parent = nullptr);
    ~BookmarkText() override;

    void setText(const QStringList& lines);
    void clearRegexes();
    void addRegex(const QRegExp& regex);
    void addIgnoreRegex(const QRegExp& regex);
    void seekToTop();
    void seekToBottom();
    void disableText(bool disabled);
    void setFontSize(int pointSize);

    const QList<TextMatch>& bookmarks() const { return bookmarks_; }
    QPlainTextEdit* textView() const { return textView_; }
    QListWidget* bookmarkList() const { return bookmarkList_; }
    QLineEdit* filterEdit() const { return filterEdit_; }
    QTextDocument* document() const { return document_; }
    /// Whether a render or a bookmark scan still has slices to run.
    bool busy() const;

    /// Lines appended to the document per slice at most, and the time a
    /// slice may take.
    static constexpr int sliceMs = 8;

public slots:
    void processRegexes();

signals:
    void refreshLogs();

private slots:
    void seekToBookmark(int row);
    void seekToBookmark(const QModelIndex& index);
    void refreshPressed();

private:
    void updateText();
    QString shownLine(int index) const;
    bool lineShown(int index) const;
    void appendSlice(quint64 generation);
    void scanSlice(quint64 generation);
    void finishScan();
    void colourVisibleBlocks();

    QList<QRegExp> regexes_;
    QList<QRegExp> ignoreRegexes_;
    QList<TextMatch> bookmarks_;
    QStringList lines_;
    QFont font_;
    QTextDocument* document_ = nullptr;
    QPlainTextEdit* textView_ = nullptr;
    QListWidget* bookmarkList_ = nullptr;
    QLineEdit* filterEdit_ = nullptr;
    bool showLineNumbers_ = true;

    /// Index in lines_ of each block of the document (what the filter
    /// shows), for seeks under a filter.
    QVector<int> shownIndices_;
    int nextLine_ = 0;      // next entry of lines_ to consider for the document
    int digits_ = 0;        // D of the current render
    QString filter_;        // the filter of the current render
    quint64 renderGeneration_ = 0;
    int scanLine_ = 0;
    quint64 scanGeneration_ = 0;
    bool scanning_ = false;
};

}  // namespace widget
}  // namespace ui
