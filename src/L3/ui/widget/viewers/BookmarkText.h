#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QRegExp>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

#include "ui/widget/viewers/LogLines.h"

class QListWidget;
class QLineEdit;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QTextDocument;
class QThreadPool;
class QTimer;

namespace ui {
namespace widget {

/// The log viewer: a log given as lines, with optional right-aligned line
/// numbers, a line filter, upper-case keywords in colour, and a list of
/// bookmarks (the lines that match the bookmark expressions and no ignore
/// expression) that moves the view to the chosen line. "Refresh Log" asks
/// the owner for fresh text through refreshLogs().
///
/// Big logs stay responsive and small: the document holds only the rows
/// around the view (up to windowRows of them), and the scroll bar beside it
/// covers the whole shown text; moving past the rows held refills the
/// document. A render shows its first page at once. A filter and the
/// bookmark scan run on worker threads of the viewer's own against the lines
/// as they were when asked (the list is shared, never changed under them):
/// typing in the filter field is let settle for typingPauseMs, the first
/// page of matches shows as soon as it is found and the rest follows as one
/// change; an evaluation that a newer keystroke, render or text replaced
/// stops early and its result is dropped, so the GUI thread never waits
/// for a pass over the whole log. A render rescans the bookmarks only when the text or the
/// expressions changed since the last scan (the result would be the same);
/// processRegexes() always rescans. The keywords are
/// coloured in the rows the document holds (the same picture as rewriting
/// the document's HTML, at a fraction of the cost). The log is held as one
/// text with the starts of its lines (LogLines), the text shared with whoever
/// gave it. A text that only grew, its last line maybe written on (the empty
/// line after a last line break filled), costs what it added: the rows of
/// the new lines are appended, only they are filtered and scanned, and the
/// bookmark chosen, the place in view and the filter stay.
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
    /// The same with the lines of one text (split at its line feeds, empty
    /// ones kept; an empty text has no lines). The viewer keeps the text
    /// itself, shared with the caller, not a copy of every line.
    void setLogText(const QString& text);
    /// The same with lines made off the GUI thread by LogLines::grown() from
    /// `from`, the lines() held when they were asked for: taken as they are
    /// while the viewer still holds `from`, compared again otherwise. A log
    /// of tens of megabytes is compared and split in tens of milliseconds.
    void setLogLines(LogLines lines, int firstChanged, const LogLines& from);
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
    /// Whether a filter evaluation or a bookmark scan is still to come or
    /// running (typing not yet settled included).
    bool busy() const;
    /// The scroll bar over the whole shown text (its value is the first
    /// shown row in view).
    QScrollBar* scrollBar() const { return scrollBar_; }
    /// The shown row of the document's first block, and the rows shown in
    /// all (lines of the text, or those the filter keeps).
    int firstRow() const { return top_; }
    int rowCount() const { return rowCount_; }
    /// The index in the text of the line under the view's cursor; -1 when
    /// nothing is shown.
    int currentLine() const;
    /// Every shown row (all lines, or those the filter keeps) as one text,
    /// whatever part of it the document holds.
    QString shownText() const;
    /// Select All and Copy of the text view (its keys and its menu): all the
    /// shown rows, not only those the document holds.
    void selectAll();
    void copy();
    /// Moves the view and its cursor a page down (up for a negative count).
    void pageBy(int pages);

    /// The log as held (its text and where its lines start).
    const LogLines& lines() const { return lines_; }
    /// The bytes the viewer holds for the log beyond its text: the rows
    /// worked out for long or broken lines, the rows a filter keeps and the
    /// bookmarks.
    qint64 bytesBesideText() const;
    /// Rows written into the document so far (tests count what a render
    /// or a grown log rewrote).
    qint64 rowsWritten() const { return rowsWritten_; }
    /// Texts the viewer split or compared with the one it held itself, on
    /// its own thread (setText, setLogText, a setLogLines whose lines were
    /// found against lines it no longer holds).
    qint64 textsWorkedOut() const { return textsWorkedOut_; }
    /// Lines handed to the filter and the bookmark scan so far.
    qint64 linesGiven() const { return linesGiven_; }

    /// The threads the filter and the bookmark scan run on.
    QThreadPool* workerPool() const { return pool_; }
    /// Called on the worker thread before each filter evaluation starts,
    /// with the filter text: tests hold an evaluation there.
    void setFilterGate(std::function<void(const QString& filter)> gate) {
        filterGate_ = std::move(gate);
    }

    /// The most rows the document holds, how long typing in the filter
    /// field is let settle before the filter is evaluated, and the most lines
    /// the first page of matches is looked for in.
    static constexpr int windowRows = 1000;
    static constexpr int typingPauseMs = 100;
    static constexpr int pageLines = 32768;
    /// The most characters of one line the document and the bookmark list
    /// show; the rest is told in a note. A line of some millions of
    /// characters is wider than the text layout's coordinates reach, and is
    /// then drawn from the wrong place, over the line numbers.
    static constexpr int shownLineChars = 10000;

    /// What the row of `line` shows, the line drawn as one row: of a line
    /// that writes over itself with carriage returns (a renderer's progress)
    /// its last part, as a terminal shows it; any other character that would
    /// break the row as the replacement character. The numbers, the filter,
    /// the bookmarks and the copies all go by it, so they agree with the rows
    /// drawn.
    static QString rowText(const QString& line);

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
    /// The number before the line's row ("  12:  "; empty without numbers).
    QString numberOf(int index) const;
    /// rowText() of the line at `index`.
    QString rowOf(int index) const;
    /// Takes the lines; `firstChanged` is the first line that may differ
    /// from those held when the new ones only grew from them, -1 otherwise.
    void takeLines(LogLines lines, int firstChanged);
    /// The shown rows from `rows` on leave the document and the count.
    void dropRowsFrom(int rows);
    static QString cutNote(int more);
    /// shownLine() as the document holds it: a long line cut.
    QString displayedLine(int index) const;
    static QString cutForDisplay(const QString& line);
    /// The user's selection with every line it touches that is cut in the
    /// document taken from the whole line; empty when it touches none.
    QString selectionText() const;
    int lineOfRow(int row) const { return filtered_ ? shownIndices_[row] : row; }
    int visibleRows() const;
    /// Brings the shown row `row` to the top of the view (the scroll bar's
    /// value), the document holding the rows around it.
    void showRow(int row);
    /// Makes the document hold the rows from `top` on.
    void fillWindow(int top);
    /// Appends rows the document has room for (the text grew at its end).
    void extendWindow();
    void updateRange();
    /// Refills the document when `row` (first row in view) comes near the
    /// edge of the rows it holds.
    void keepInWindow(int row);
    void externalScrolled(int value);
    void internalScrolled(int value);
    void applyHighlight();
    /// Evaluates the filter on the lines from `from` on, on a worker thread:
    /// first the page, then the rest.
    void startFilter(quint64 generation, int from, bool page);
    void applyFilter(quint64 generation, QVector<int> rows, int end, bool page);
    /// Scans the lines from `from` on for bookmarks on a worker thread.
    void startScan(int from);
    /// Shows the bookmarks in the list; those from firstNew on are new.
    void finishScan(int firstNew);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showTextMenu(const QPoint& position);
    void selectDocument();

    QList<QRegExp> regexes_;
    QList<QRegExp> ignoreRegexes_;
    QList<TextMatch> bookmarks_;
    LogLines lines_;
    /// The rows of the lines of lines_ that are long or break rows.
    mutable QHash<int, QString> rows_;
    QFont font_;
    QTextDocument* document_ = nullptr;
    QPlainTextEdit* textView_ = nullptr;
    QListWidget* bookmarkList_ = nullptr;
    QLineEdit* filterEdit_ = nullptr;
    bool showLineNumbers_ = true;

    /// Index in lines_ of each shown row while a filter is applied (without
    /// one, row and index are the same).
    QVector<int> shownIndices_;
    bool filtered_ = false;
    int rowCount_ = 0;
    int top_ = 0;            // shown row of the document's first block
    int windowEnd_ = 0;      // one past the last shown row the document holds
    int highlightRow_ = -1;  // shown row of the bookmark highlight
    qint64 rowsWritten_ = 0;
    qint64 linesGiven_ = 0;
    qint64 textsWorkedOut_ = 0;
    bool syncing_ = false;
    bool allSelected_ = false;  // Select All: the whole shown text, held or not
    QScrollBar* scrollBar_ = nullptr;
    int nextLine_ = 0;     // next entry of lines_ the filter looks at
    int digits_ = 0;       // D of the current render
    QString filter_;       // the filter of the current render
    QString shownFilter_;  // the filter whose matches are shown
    int keptRow_ = -1;     // the row to show again once the matches reach it
    quint64 renderGeneration_ = 0;
    quint64 scanGeneration_ = 0;
    bool filtering_ = false;    // a filter evaluation is on its way
    bool scanning_ = false;     // a bookmark scan is on its way
    bool scanPending_ = false;  // a render's scan waits for the event loop
    bool scanStale_ = true;     // text or expressions changed since the last scan
    QTimer* typing_ = nullptr;  // lets typing in the filter field settle
    QThreadPool* pool_ = nullptr;
    /// The newest filter evaluation and bookmark scan: older ones that are
    /// still running stop when they see a newer number here.
    std::shared_ptr<std::atomic<quint64>> latestFilter_;
    std::shared_ptr<std::atomic<quint64>> latestScan_;
    std::function<void(const QString&)> filterGate_;
};

}  // namespace widget
}  // namespace ui
