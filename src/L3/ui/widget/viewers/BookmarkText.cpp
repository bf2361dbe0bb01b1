#include "ui/widget/viewers/BookmarkText.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QSplitter>
#include <QTextBlock>
#include <QTextDocument>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "config/InternalConfigManager.h"
#include "logging/GuardedTask.h"
#include "ui/widget/viewers/LogKeywordColours.h"
#include "ui/widget/viewers/LogLineMatcher.h"

namespace ui {
namespace widget {

namespace {

int digitCount(int value) {
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

/// Whether the text view would break `line` into more than one row: it
/// starts a new block at a carriage return, a line feed, a paragraph
/// separator or a frame mark, and a new line of the block at a line
/// separator.
bool breaksRows(const QString& line) {
    // Looked at in blocks without a branch per character: a line of tens
    // of megabytes is looked at on the GUI thread when it is shown.
    // constData(), not utf16(): a line over the log's own text (no ending
    // zero) would be copied to get one.
    const ushort* at = reinterpret_cast<const ushort*>(line.constData());
    const qsizetype size = line.size();
    constexpr qsizetype kBlock = 64;
    for (qsizetype from = 0; from < size; from += kBlock) {
        const qsizetype end = std::min(size, from + kBlock);
        bool maybe = false;
        for (qsizetype i = from; i < end; ++i) {
            maybe |= at[i] <= u'\r' || at[i] >= 0x2028;
        }
        if (!maybe) {
            continue;
        }
        for (qsizetype i = from; i < end; ++i) {
            const ushort u = at[i];
            if (u == '\r' || u == '\n' || u == 0x2028 || u == 0x2029 || u == 0xfdd0 ||
                u == 0xfdd1) {
                return true;
            }
        }
    }
    return false;
}

/// What a row shows of `line`: the line itself, or its row text held in
/// `buffer` when it differs.
const QString& drawnLine(const QString& line, QString& buffer) {
    if (!breaksRows(line)) {
        return line;
    }
    buffer = BookmarkText::rowText(line);
    return buffer;
}

// Lines a worker looks at between two looks at whether it was replaced.
constexpr int kLinesPerLook = 4096;

const QString kFilterTag = QStringLiteral("log filter");
const QString kScanTag = QStringLiteral("log bookmarks");

// How a long pass is shared out: parts of at least kLinesPerPart lines, at
// most kParts at once.
constexpr int kLinesPerPart = 65536;
constexpr int kParts = 4;

/// Runs `work(from, to)` over [begin, end) in parts on up to kParts threads
/// (the calling one among them) and returns the parts' results in order.
template <typename Work>
auto inParts(int begin, int end, Work work) {
    using Piece = decltype(work(0, 0));
    const int length = std::max(0, end - begin);
    const int parts = std::clamp(length / kLinesPerPart, 1, kParts);
    std::vector<Piece> pieces(static_cast<size_t>(parts));
    std::vector<std::exception_ptr> errors(static_cast<size_t>(parts));
    const auto run = [&](int k) {
        try {
            pieces[size_t(k)] = work(begin + int(qint64(length) * k / parts),
                                     begin + int(qint64(length) * (k + 1) / parts));
        } catch (...) {
            errors[size_t(k)] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    for (int k = 1; k < parts; ++k) {
        threads.emplace_back(run, k);
    }
    run(0);
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::exception_ptr& error : errors) {
        if (error) {
            std::rethrow_exception(error);
        }
    }
    return pieces;
}

/// The lines of [from, to) that contain `filter` without regard to case,
/// until `maxRows` of them are found (0: no limit); `end` is one past the
/// last line looked at, -1 when a newer evaluation replaced this one.
struct FilterPiece {
    QVector<int> rows;
    int end = -1;
};

FilterPiece filterLines(const LogLines& lines, const QString& filter, int from, int to, int maxRows,
                        const std::atomic<quint64>& latest, quint64 generation) {
    FilterPiece piece;
    const LogLineMatcher matcher(filter, Qt::CaseInsensitive);
    int line = from;
    while (line < to) {
        if (latest.load(std::memory_order_relaxed) != generation) {
            return piece;
        }
        const int end = std::min(to, line + kLinesPerLook);
        QString buffer;
        for (; line < end; ++line) {
            const QString raw = lines.line(line);
            const QString& text = drawnLine(raw, buffer);
            if (matcher.mayContain(text) && text.contains(filter, Qt::CaseInsensitive)) {
                piece.rows.append(line);
                if (maxRows > 0 && piece.rows.size() >= maxRows) {
                    piece.end = line + 1;
                    return piece;
                }
            }
        }
    }
    piece.end = line;
    return piece;
}

/// The whole filter from `from` on, in parts.
FilterPiece filterRest(const LogLines& lines, const QString& filter, int from,
                       const std::atomic<quint64>& latest, quint64 generation) {
    FilterPiece whole;
    whole.end = int(lines.size());
    for (FilterPiece& part : inParts(from, int(lines.size()), [&](int begin, int end) {
             return filterLines(lines, filter, begin, end, 0, latest, generation);
         })) {
        if (part.end < 0) {
            return {};
        }
        whole.rows += part.rows;
    }
    return whole;
}

/// One expression with its quick first look.
struct Expression {
    QRegExp regex;
    LogLineMatcher matcher;
    bool matches(const QString& line) {
        return matcher.mayContain(line) && regex.indexIn(line, 0) != -1;
    }
};

/// What makes an expression, read on the GUI thread and made into one on
/// the worker.
struct ExpressionSource {
    QString pattern;
    Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
    QRegExp::PatternSyntax syntax = QRegExp::RegExp;
    bool minimal = false;
};

QVector<ExpressionSource> sourcesOf(const QList<QRegExp>& regexes) {
    QVector<ExpressionSource> sources;
    for (const QRegExp& regex : regexes) {
        sources.append(
            {regex.pattern(), regex.caseSensitivity(), regex.patternSyntax(), regex.isMinimal()});
    }
    return sources;
}

QVector<Expression> expressionsOf(const QVector<ExpressionSource>& sources) {
    QVector<Expression> expressions;
    for (const ExpressionSource& source : sources) {
        QRegExp regex(source.pattern, source.sensitivity, source.syntax);
        regex.setMinimal(source.minimal);
        expressions.append({regex, LogLineMatcher::forRegExp(regex)});
    }
    return expressions;
}

/// The bookmarks of the lines of [from, to); `complete` is false when a
/// newer scan replaced this one.
struct ScanPiece {
    QList<BookmarkText::TextMatch> bookmarks;
    bool complete = false;
};

ScanPiece scanLines(const LogLines& lines, const QVector<ExpressionSource>& regexSources,
                    const QVector<ExpressionSource>& ignoreSources, int from, int to,
                    const std::atomic<quint64>& latest, quint64 generation) {
    ScanPiece piece;
    QVector<Expression> regexes = expressionsOf(regexSources);
    QVector<Expression> ignores = expressionsOf(ignoreSources);
    const int n = to;
    int line = from;
    while (line < n) {
        if (latest.load(std::memory_order_relaxed) != generation) {
            return piece;
        }
        const int end = std::min(n, line + kLinesPerLook);
        QString buffer;
        for (; line < end; ++line) {
            const QString raw = lines.line(line);
            const QString& text = drawnLine(raw, buffer);
            for (Expression& regex : regexes) {
                if (!regex.matches(text)) {
                    continue;
                }
                bool ignored = false;
                for (Expression& ignore : ignores) {
                    if (ignore.matches(text)) {
                        ignored = true;
                        break;
                    }
                }
                if (!ignored) {
                    // A copy of its own: the line is over the log's text,
                    // which a newer text may free while the bookmark stays.
                    piece.bookmarks.append(
                        {QString(text.constData(), text.size()), regex.regex.pattern(), line});
                }
                break;
            }
        }
    }
    piece.complete = true;
    return piece;
}

/// Every bookmark from `from` on, in parts.
ScanPiece scanRest(const LogLines& lines, const QVector<ExpressionSource>& regexes,
                   const QVector<ExpressionSource>& ignores, int from,
                   const std::atomic<quint64>& latest, quint64 generation) {
    ScanPiece whole;
    for (ScanPiece& part : inParts(from, int(lines.size()), [&](int begin, int end) {
             return scanLines(lines, regexes, ignores, begin, end, latest, generation);
         })) {
        if (!part.complete) {
            return {};
        }
        whole.bookmarks += part.bookmarks;
    }
    whole.complete = true;
    return whole;
}

// Tells the viewer when the view's height changes (its row count in view).
class ViewportWatcher : public QObject {
public:
    ViewportWatcher(QObject* parent, std::function<void()> resized)
        : QObject(parent), resized_(std::move(resized)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            resized_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> resized_;
};

}  // namespace

BookmarkText::BookmarkText(QWidget* parent)
    : QWidget(parent),
      font_(config::InternalConfigManager::systemFixedFont()),
      latestFilter_(std::make_shared<std::atomic<quint64>>(0)),
      latestScan_(std::make_shared<std::atomic<quint64>>(0)) {
    pool_ = new QThreadPool(this);
    pool_->setMaxThreadCount(2);  // a filter and a bookmark scan at once
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* top = new QHBoxLayout();
    auto* numbers = new QCheckBox(tr("Show line numbers"), this);
    numbers->setChecked(true);
    top->addWidget(numbers);
    top->addItem(new QSpacerItem(30, 5, QSizePolicy::Fixed, QSizePolicy::Fixed));
    filterEdit_ = new QLineEdit(this);
    filterEdit_->setPlaceholderText(tr("Filter..."));
    filterEdit_->setClearButtonEnabled(true);
    top->addWidget(filterEdit_);
    layout->addLayout(top);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setHandleWidth(5);
    splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    document_ = new QTextDocument(this);
    document_->setDocumentLayout(new QPlainTextDocumentLayout(document_));
    document_->setUndoRedoEnabled(false);  // a log is never edited
    // The text view and, beside it, the scroll bar over the whole text.
    auto* textArea = new QWidget(splitter);
    auto* textRow = new QHBoxLayout(textArea);
    textRow->setSpacing(0);
    textRow->setContentsMargins(0, 0, 0, 0);
    textView_ = new QPlainTextEdit(textArea);
    textView_->setReadOnly(true);
    textView_->setLineWrapMode(QPlainTextEdit::NoWrap);
    textView_->setDocument(document_);
    textView_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    textView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollBar_ = new QScrollBar(Qt::Vertical, textArea);
    scrollBar_->setObjectName(QStringLiteral("logScrollBar"));
    textRow->addWidget(textView_);
    textRow->addWidget(scrollBar_);
    textArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    bookmarkList_ = new QListWidget(splitter);
    bookmarkList_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    bookmarkList_->setUniformItemSizes(true);
    splitter->addWidget(textArea);
    splitter->addWidget(bookmarkList_);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter);
    // Select All, Copy and the paging keys act on the whole shown text.
    textView_->installEventFilter(this);
    textView_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(textView_, &QWidget::customContextMenuRequested, this, &BookmarkText::showTextMenu);
    connect(textView_, &QPlainTextEdit::selectionChanged, this, [this] {
        if (!syncing_ && allSelected_) {
            const QTextCursor cursor = textView_->textCursor();
            allSelected_ = cursor.selectionStart() == 0 &&
                           cursor.selectionEnd() >= document_->characterCount() - 1 &&
                           cursor.hasSelection();
        }
    });
    connect(scrollBar_, &QScrollBar::valueChanged, this, &BookmarkText::externalScrolled);
    connect(textView_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &BookmarkText::internalScrolled);
    textView_->viewport()->installEventFilter(new ViewportWatcher(this, [this] {
        updateRange();
        keepInWindow(scrollBar_->value());
    }));

    auto* bottom = new QHBoxLayout();
    bottom->addItem(new QSpacerItem(10, 5, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    auto* refresh = new QPushButton(tr("Refresh Log"), this);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    bottom->addWidget(refresh);
    layout->addLayout(bottom);

    connect(numbers, &QCheckBox::stateChanged, this, [this, numbers](int) {
        showLineNumbers_ = numbers->isChecked();
        updateText();
    });
    // Typing is let settle; the filter is then evaluated off this thread.
    typing_ = new QTimer(this);
    typing_->setSingleShot(true);
    typing_->setInterval(typingPauseMs);
    connect(typing_, &QTimer::timeout, this, &BookmarkText::updateText);
    connect(filterEdit_, &QLineEdit::textChanged, this, [this] {
        // What runs for the text before this keystroke stops, and whatever
        // it finds is dropped: the rows shown stay until the new text's.
        latestFilter_->store(++renderGeneration_);
        typing_->start();
    });
    connect(refresh, &QPushButton::released, this, &BookmarkText::refreshPressed);
    connect(bookmarkList_, &QListWidget::clicked, this,
            QOverload<const QModelIndex&>::of(&BookmarkText::seekToBookmark));
    connect(bookmarkList_, &QListWidget::currentRowChanged, this,
            QOverload<int>::of(&BookmarkText::seekToBookmark));
}

BookmarkText::~BookmarkText() {
    // Whatever still runs stops at its next look (the pool waits for it).
    latestFilter_->store(~quint64(0));
    latestScan_->store(~quint64(0));
}

QString BookmarkText::shownText() const {
    QString text;
    for (int row = 0; row < rowCount_; ++row) {
        if (row > 0) {
            text += QLatin1Char('\n');
        }
        text += shownLine(lineOfRow(row));
    }
    return text;
}

void BookmarkText::selectAll() {
    allSelected_ = true;
    selectDocument();
}

void BookmarkText::selectDocument() {
    const bool was = syncing_;
    syncing_ = true;
    textView_->selectAll();
    syncing_ = was;
}

void BookmarkText::copy() {
    if (allSelected_) {
        QApplication::clipboard()->setText(shownText());
        return;
    }
    const QString whole = selectionText();
    if (!whole.isEmpty()) {
        QApplication::clipboard()->setText(whole);
        return;
    }
    textView_->copy();
}

void BookmarkText::pageBy(int pages) {
    if (rowCount_ == 0) {
        return;
    }
    const int visible = visibleRows();
    const int from = std::clamp(top_ + textView_->textCursor().blockNumber(), 0, rowCount_ - 1);
    const int target = std::clamp(from + pages * visible, 0, rowCount_ - 1);
    scrollBar_->setValue(scrollBar_->value() + pages * visible);
    if (target < top_ || target >= windowEnd_) {
        fillWindow(target - windowRows / 2);
    }
    textView_->setTextCursor(QTextCursor(document_->findBlockByNumber(target - top_)));
}

bool BookmarkText::eventFilter(QObject* watched, QEvent* event) {
    if (watched == textView_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::SelectAll)) {
            selectAll();
            return true;
        }
        if (key->matches(QKeySequence::Copy)) {
            copy();
            return true;
        }
        if (key->matches(QKeySequence::MoveToNextPage)) {
            pageBy(1);
            return true;
        }
        if (key->matches(QKeySequence::MoveToPreviousPage)) {
            pageBy(-1);
            return true;
        }
        if (key->matches(QKeySequence::MoveToStartOfDocument)) {
            seekToTop();
            return true;
        }
        if (key->matches(QKeySequence::MoveToEndOfDocument)) {
            seekToBottom();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BookmarkText::showTextMenu(const QPoint& position) {
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("&Copy"), this, &BookmarkText::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(allSelected_ || textView_->textCursor().hasSelection());
    menu.addSeparator();
    QAction* all = menu.addAction(tr("Select All"), this, &BookmarkText::selectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(rowCount_ > 0);
    menu.exec(textView_->mapToGlobal(position));
}

bool BookmarkText::busy() const {
    return filtering_ || typing_->isActive() || scanning_ || scanPending_;
}

int BookmarkText::currentLine() const {
    const int row = top_ + textView_->textCursor().blockNumber();
    return row >= 0 && row < rowCount_ ? lineOfRow(row) : -1;
}

void BookmarkText::setText(const QStringList& lines) {
    ++textsWorkedOut_;
    int firstChanged = -1;
    LogLines made = LogLines::grown(lines_, LogLines::fromList(lines), firstChanged);
    takeLines(std::move(made), firstChanged);
}

void BookmarkText::setLogText(const QString& text) {
    ++textsWorkedOut_;
    int firstChanged = -1;
    LogLines made = LogLines::grown(lines_, text, firstChanged);
    takeLines(std::move(made), firstChanged);
}

void BookmarkText::setLogLines(LogLines lines, int firstChanged, const LogLines& from) {
    if (!lines_.isSameAs(from)) {
        ++textsWorkedOut_;
        lines = LogLines::grown(lines_, std::move(lines), firstChanged);
    }
    takeLines(std::move(lines), firstChanged);
}

void BookmarkText::takeLines(LogLines lines, int firstChanged) {
    // A log that only grew (the same lines, more of them, its last line
    // maybe written on) is appended to what is shown, unless the numbers
    // get wider. A log whose text ends with its line break ends with an
    // empty line, which the next line written fills: taken as a new text,
    // every refresh of a growing log rebuilt the rows, filtered and scanned
    // it whole, and the bookmark chosen was lost.
    const int old = lines_.size();
    const bool grown = firstChanged >= 0 && old > 0 && !busy() && !scanStale_ &&
                       digitCount(lines.size() + 1) == digitCount(old + 1);
    if (grown && firstChanged < old &&
        lines.lengthOf(firstChanged) == lines_.lengthOf(firstChanged) &&
        lines.line(firstChanged) == lines_.line(firstChanged)) {
        firstChanged = old;  // the last line held is as it was
    }
    lines_ = std::move(lines);
    if (!grown) {
        rows_.clear();
        scanStale_ = true;
        // What is shown belongs to the old text.
        shownIndices_.clear();
        filtered_ = false;
        rowCount_ = 0;
        windowEnd_ = top_ = 0;
        updateText();
        return;
    }
    const int n = lines_.size();
    if (firstChanged < old) {
        // The last line held was written on: its row, its match and its
        // bookmark are made again.
        rows_.remove(firstChanged);
        if (!bookmarks_.isEmpty() && bookmarks_.last().lineIndex >= firstChanged) {
            bookmarks_.removeLast();
            const QSignalBlocker block(bookmarkList_);
            delete bookmarkList_->takeItem(bookmarkList_->count() - 1);
        }
        if (filtered_) {
            int kept = shownIndices_.size();
            while (kept > 0 && shownIndices_[kept - 1] >= firstChanged) {
                --kept;
            }
            dropRowsFrom(kept);
            shownIndices_.resize(kept);
        } else {
            dropRowsFrom(firstChanged);
        }
    }
    if (firstChanged >= n) {
        return;  // nothing new
    }
    if (filtered_) {
        nextLine_ = firstChanged;
        startFilter(renderGeneration_, firstChanged, false);
    } else {
        rowCount_ = n;
        nextLine_ = rowCount_;
        updateRange();
        extendWindow();
        applyHighlight();
    }
    // Only the new lines are scanned; the rows are written again once done.
    startScan(firstChanged);
}

void BookmarkText::dropRowsFrom(int rows) {
    if (rows >= rowCount_) {
        return;
    }
    if (windowEnd_ > rows) {
        const bool was = syncing_;
        syncing_ = true;
        QTextCursor cursor(document_);
        const int first = std::max(0, rows - top_);
        if (first == 0) {
            cursor.movePosition(QTextCursor::Start);
        } else {
            // From the end of the row before: its line break goes too.
            cursor.setPosition(document_->findBlockByNumber(first - 1).position() +
                               document_->findBlockByNumber(first - 1).length() - 1);
        }
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        windowEnd_ = std::max(top_, rows);
        syncing_ = was;
    }
    rowCount_ = rows;
}

void BookmarkText::clearRegexes() {
    regexes_.clear();
    ignoreRegexes_.clear();
    scanStale_ = true;
}

void BookmarkText::addRegex(const QRegExp& regex) {
    regexes_.append(regex);
    scanStale_ = true;
}

void BookmarkText::addIgnoreRegex(const QRegExp& regex) {
    ignoreRegexes_.append(regex);
    scanStale_ = true;
}

QString BookmarkText::rowText(const QString& line) {
    if (!breaksRows(line)) {
        return line;
    }
    // A renderer's progress ("10%\r20%\r30%") writes over itself: a
    // terminal shows its last part, and so does the row. Drawn as written,
    // each carriage return began a row of its own under the same number, so
    // the numbers, the filter's rows and the bookmarks' seeks came out of
    // step with the rows drawn. Those at the end (a "\r\n" line end, or
    // progress whose next part has not come yet) write over nothing.
    int end = int(line.size());
    while (end > 0 && line.at(end - 1) == QLatin1Char('\r')) {
        --end;
    }
    const int start = end > 0 ? int(line.lastIndexOf(QLatin1Char('\r'), end - 1)) + 1 : 0;
    QString row = line.mid(start, end - start);
    // The other characters that break a row show as the replacement
    // character: the line stays one row.
    for (QChar& c : row) {
        const ushort u = c.unicode();
        if (u == '\n' || u == 0x2028 || u == 0x2029 || u == 0xfdd0 || u == 0xfdd1) {
            c = QChar(QChar::ReplacementCharacter);
        }
    }
    return row;
}

QString BookmarkText::numberOf(int index) const {
    if (!showLineNumbers_) {
        return QString();
    }
    const int number = index + 1;
    return QString(digits_ + 1 - digitCount(number), QLatin1Char(' ')) + QString::number(number) +
           QStringLiteral(":  ");
}

qint64 BookmarkText::bytesBesideText() const {
    qint64 bytes = qint64(shownIndices_.capacity()) * qint64(sizeof(int));
    for (auto it = rows_.cbegin(); it != rows_.cend(); ++it) {
        bytes += qint64(it.value().capacity()) * qint64(sizeof(QChar)) + 32;
    }
    for (const TextMatch& match : bookmarks_) {
        bytes += qint64(match.lineText.capacity() + match.matchedPattern.size()) *
                     qint64(sizeof(QChar)) +
                 qint64(sizeof(TextMatch)) + 16;
    }
    return bytes;
}

QString BookmarkText::rowOf(int index) const {
    const QString line = lines_.line(index);
    if (line.size() <= shownLineChars && !breaksRows(line)) {
        return line;
    }
    // Worked out once for each text: a line of tens of megabytes was looked
    // through, and copied beside its number, at every refill of the rows held.
    // A long line that breaks no row is kept as a null row: it is the line
    // itself, over the log's text, which a grown text replaces.
    auto it = rows_.find(index);
    if (it == rows_.end()) {
        it = rows_.insert(index, breaksRows(line) ? rowText(line) : QString());
    }
    return it.value().isNull() ? line : it.value();
}

QString BookmarkText::shownLine(int index) const {
    return numberOf(index) + rowOf(index);
}

QString BookmarkText::cutNote(int more) {
    return QStringLiteral(" \u2026 [%1 more characters, copied whole]").arg(more);
}

QString BookmarkText::cutForDisplay(const QString& line) {
    if (line.size() <= shownLineChars) {
        return line;
    }
    return line.left(shownLineChars) + cutNote(line.size() - shownLineChars);
}

QString BookmarkText::displayedLine(int index) const {
    const QString number = numberOf(index);
    const QString& row = rowOf(index);
    if (row.size() <= shownLineChars) {
        return number + row;
    }
    // The whole shown line, cut, without making it first.
    const int kept = std::max(0, shownLineChars - int(number.size()));
    return number.left(shownLineChars) + row.left(kept) +
           cutNote(number.size() + row.size() - shownLineChars);
}

QString BookmarkText::selectionText() const {
    const QTextCursor cursor = textView_->textCursor();
    const QTextBlock first = document_->findBlock(cursor.selectionStart());
    const QTextBlock last = document_->findBlock(cursor.selectionEnd());
    const int firstRow = top_ + first.blockNumber();
    const int lastRow = std::min(top_ + last.blockNumber(), rowCount_ - 1);
    bool cut = false;
    for (int row = firstRow; row <= lastRow && !cut; ++row) {
        cut = rowOf(lineOfRow(row)).size() > shownLineChars;
    }
    if (!cut) {
        return QString();
    }
    // A column inside the cut part's note stands for the end of the line.
    const auto column = [](const QString& whole, const QTextBlock& block, int position) {
        const int at = position - block.position();
        const bool shownWhole = block.text().size() == whole.size();
        return shownWhole || at <= shownLineChars ? std::min(at, int(whole.size()))
                                                  : int(whole.size());
    };
    QStringList rows;
    for (int row = firstRow; row <= lastRow; ++row) {
        const QString whole = shownLine(lineOfRow(row));
        const QTextBlock block = document_->findBlockByNumber(row - top_);
        const int from = row == firstRow ? column(whole, block, cursor.selectionStart()) : 0;
        const int to = row == lastRow ? column(whole, block, cursor.selectionEnd()) : whole.size();
        rows << whole.mid(from, std::max(0, to - from));
    }
    return rows.join(QLatin1Char('\n'));
}

int BookmarkText::visibleRows() const {
    const int spacing = std::max(1, QFontMetrics(document_->defaultFont()).lineSpacing());
    return std::max(1, textView_->viewport()->height() / spacing);
}

void BookmarkText::updateText() {
    typing_->stop();       // this render reads the filter field as it is now
    allSelected_ = false;  // a new render is a new text
    const int scroll = scrollBar_->value();
    const int n = lines_.size();
    digits_ = digitCount(n + 1) - 1;
    filter_ = filterEdit_->text();
    ++renderGeneration_;
    latestFilter_->store(renderGeneration_);
    highlightRow_ = -1;
    textView_->setExtraSelections({});
    document_->setDefaultFont(font_);
    if (showLineNumbers_ && !filter_.isEmpty()) {
        // The rows shown stay (a numbering change aside) until the first
        // page of matches replaces them.
        filtering_ = true;
        nextLine_ = 0;
        // The same filter over a text read again keeps the row in view
        // once the matches reach it; a new filter shows its first match.
        keptRow_ = filter_ == shownFilter_ ? scroll : -1;
        fillWindow(top_);
        startFilter(renderGeneration_, 0, true);
    } else {
        keptRow_ = -1;
        shownFilter_.clear();
        filtering_ = false;
        filtered_ = false;
        shownIndices_.clear();
        rowCount_ = n;
        nextLine_ = n;
        updateRange();
        fillWindow(std::max(0, std::min(scroll, rowCount_ - 1) - windowRows / 4));
        showRow(scroll);
    }
    if (scanStale_) {
        scanPending_ = true;
        QTimer::singleShot(1, this, &BookmarkText::processRegexes);
    }
}

void BookmarkText::startFilter(quint64 generation, int from, bool page) {
    filtering_ = true;
    linesGiven_ += (page ? std::min(lines_.size(), from + pageLines) : lines_.size()) - from;
    const LogLines lines = lines_;
    const QString filter = filter_;
    const std::shared_ptr<std::atomic<quint64>> latest = latestFilter_;
    const std::function<void(const QString&)> gate = filterGate_;
    logging::runGuardedTask(
        this, kFilterTag,
        [lines, filter, from, page, latest, gate, generation] {
            if (gate) {
                gate(filter);
            }
            return page ? filterLines(lines, filter, from,
                                      std::min(int(lines.size()), from + pageLines), windowRows,
                                      *latest, generation)
                        : filterRest(lines, filter, from, *latest, generation);
        },
        [this, generation, page](FilterPiece piece) {
            applyFilter(generation, std::move(piece.rows), piece.end, page);
        },
        [this, generation](const QString&) {
            if (generation == renderGeneration_) {
                filtering_ = false;  // logged; the rows shown so far stay
            }
        },
        pool_);
}

void BookmarkText::applyFilter(quint64 generation, QVector<int> rows, int end, bool page) {
    if (generation != renderGeneration_ || end < 0) {
        return;  // a newer render or text replaced it
    }
    nextLine_ = end;
    if (page) {
        // The first page replaces what was shown, from the top.
        filtered_ = true;
        shownIndices_ = std::move(rows);
        rowCount_ = shownIndices_.size();
        updateRange();
        fillWindow(0);
        scrollBar_->setValue(0);
        const bool was = syncing_;
        syncing_ = true;
        textView_->verticalScrollBar()->setValue(0);
        syncing_ = was;
        shownFilter_ = filter_;
    } else {
        shownIndices_ += rows;
        rowCount_ = shownIndices_.size();
        updateRange();
        extendWindow();
    }
    if (keptRow_ >= 0 && (keptRow_ <= scrollBar_->maximum() || nextLine_ >= lines_.size())) {
        // Read again under the same filter: the view went back to the top
        // of the matches at every "Refresh Log".
        const int row = std::min(keptRow_, scrollBar_->maximum());
        keptRow_ = -1;
        showRow(row);
    }
    if (nextLine_ < lines_.size()) {
        startFilter(generation, nextLine_, false);
        return;
    }
    filtering_ = false;
}

void BookmarkText::showRow(int row) {
    scrollBar_->setValue(row);
    keepInWindow(scrollBar_->value());
    // The view shows the row also when the scroll bar's value did not
    // change, and so told nothing: the refilled document showed its first
    // row, and "Refresh Log" sent the view to the top.
    const bool was = syncing_;
    syncing_ = true;
    textView_->verticalScrollBar()->setValue(scrollBar_->value() - top_);
    syncing_ = was;
}

void BookmarkText::fillWindow(int top) {
    top_ = std::max(0, std::min(top, rowCount_ - windowRows));
    windowEnd_ = std::min(rowCount_, top_ + windowRows);
    rowsWritten_ += windowEnd_ - top_;
    QString chunk;
    for (int row = top_; row < windowEnd_; ++row) {
        if (row > top_) {
            chunk += QLatin1Char('\n');
        }
        chunk += displayedLine(lineOfRow(row));
    }
    const bool was = syncing_;
    syncing_ = true;
    textView_->setUpdatesEnabled(false);
    document_->clear();
    document_->setDefaultFont(font_);
    // The rows and their colours are one edit: the view lays the document
    // out once, not once per keyword coloured.
    QTextCursor cursor(document_);
    cursor.beginEditBlock();
    if (!chunk.isEmpty()) {
        cursor.insertText(chunk);
    }
    for (QTextBlock block = document_->firstBlock(); block.isValid(); block = block.next()) {
        colourLogKeywords(block);
    }
    cursor.endEditBlock();
    if (allSelected_) {
        textView_->selectAll();
    }
    textView_->setUpdatesEnabled(true);
    syncing_ = was;
    applyHighlight();
}

void BookmarkText::extendWindow() {
    // Only a document that holds the end of the shown text grows with it.
    const int end = std::min(rowCount_, top_ + windowRows);
    if (end <= windowEnd_) {
        return;
    }
    rowsWritten_ += end - windowEnd_;
    QString chunk;
    for (int row = windowEnd_; row < end; ++row) {
        if (row > 0) {
            chunk += QLatin1Char('\n');
        }
        chunk += displayedLine(lineOfRow(row));
    }
    const bool was = syncing_;
    syncing_ = true;
    const int firstNew = document_->isEmpty() ? 0 : document_->blockCount();
    QTextCursor cursor(document_);
    cursor.movePosition(QTextCursor::End);
    if (windowEnd_ == top_ && chunk.startsWith(QLatin1Char('\n'))) {
        chunk.remove(0, 1);  // an empty document: its one block takes the first row
    }
    cursor.beginEditBlock();  // one edit, as in fillWindow
    cursor.insertText(chunk);
    for (QTextBlock block = document_->findBlockByNumber(std::max(0, firstNew - 1));
         block.isValid(); block = block.next()) {
        colourLogKeywords(block);
    }
    cursor.endEditBlock();
    windowEnd_ = end;
    if (allSelected_) {
        textView_->selectAll();
    }
    syncing_ = was;
}

void BookmarkText::updateRange() {
    const int visible = visibleRows();
    scrollBar_->setPageStep(visible);
    scrollBar_->setRange(0, std::max(0, rowCount_ - visible));
}

void BookmarkText::keepInWindow(int row) {
    const int visible = visibleRows();
    const bool nearTop = top_ > 0 && row < top_ + visible;
    const bool nearEnd = windowEnd_ < rowCount_ && row + 2 * visible > windowEnd_;
    if (nearTop || nearEnd) {
        fillWindow(row - windowRows / 2);
    }
}

void BookmarkText::externalScrolled(int value) {
    if (syncing_) {
        return;
    }
    keepInWindow(value);
    syncing_ = true;
    textView_->verticalScrollBar()->setValue(value - top_);
    syncing_ = false;
}

void BookmarkText::internalScrolled(int value) {
    if (syncing_) {
        return;
    }
    // The view scrolled itself (wheel, keys, a cursor made visible).
    syncing_ = true;
    scrollBar_->setValue(top_ + value);
    syncing_ = false;
    const int row = top_ + value;
    const int before = top_;
    keepInWindow(row);
    if (top_ != before) {
        syncing_ = true;
        textView_->verticalScrollBar()->setValue(row - top_);
        syncing_ = false;
    }
}

void BookmarkText::applyHighlight() {
    if (highlightRow_ < top_ || highlightRow_ >= windowEnd_) {
        textView_->setExtraSelections({});
        return;
    }
    QTextEdit::ExtraSelection highlight;
    highlight.cursor = QTextCursor(document_->findBlockByNumber(highlightRow_ - top_));
    highlight.format.setBackground(QBrush(QColor(Qt::cyan).darker(200), Qt::SolidPattern));
    highlight.format.setProperty(QTextFormat::FullWidthSelection, true);
    textView_->setExtraSelections({highlight});
}

void BookmarkText::processRegexes() {
    scanPending_ = false;
    bookmarks_.clear();
    bookmarkList_->clear();
    startScan(0);
}

void BookmarkText::startScan(int from) {
    scanStale_ = false;
    scanning_ = true;
    linesGiven_ += lines_.size() - from;
    const quint64 generation = ++scanGeneration_;
    latestScan_->store(generation);
    const LogLines lines = lines_;
    const QVector<ExpressionSource> regexes = sourcesOf(regexes_);
    const QVector<ExpressionSource> ignores = sourcesOf(ignoreRegexes_);
    const std::shared_ptr<std::atomic<quint64>> latest = latestScan_;
    logging::runGuardedTask(
        this, kScanTag,
        [lines, regexes, ignores, from, latest, generation] {
            return scanRest(lines, regexes, ignores, from, *latest, generation);
        },
        [this, generation](ScanPiece piece) {
            if (generation != scanGeneration_ || !piece.complete) {
                return;
            }
            const int firstNew = bookmarks_.size();
            bookmarks_ += piece.bookmarks;
            finishScan(firstNew);
        },
        [this, generation](const QString&) {
            if (generation == scanGeneration_) {
                finishScan(bookmarks_.size());  // logged; the bookmarks found so far stay
            }
        },
        pool_);
}

void BookmarkText::finishScan(int firstNew) {
    scanning_ = false;
    const QSignalBlocker block(bookmarkList_);
    const int width = bookmarks_.isEmpty() ? 0 : digitCount(bookmarks_.last().lineIndex + 1);
    // The rows of the bookmarks before firstNew stay (a log that grew adds
    // its new ones, the row chosen stays chosen) while their numbers keep
    // their width.
    const bool grown = firstNew > 0 && firstNew == bookmarkList_->count();
    const bool keep = grown && digitCount(bookmarks_[firstNew - 1].lineIndex + 1) == width;
    // Written again with wider numbers, the rows before firstNew are still
    // the same bookmarks: the one chosen is chosen again. A growing log's
    // bookmarks reach line 10, 100, 1000 ... and each time the choice was lost.
    const int chosen = grown && !keep ? bookmarkList_->currentRow() : -1;
    if (!keep) {
        bookmarkList_->clear();
        firstNew = 0;
    }
    for (int i = firstNew; i < bookmarks_.size(); ++i) {
        const TextMatch& match = bookmarks_[i];
        const int number = match.lineIndex + 1;
        auto* row = new QListWidgetItem(QString(width - digitCount(number), QLatin1Char(' ')) +
                                        QString::number(number) + QStringLiteral(": ") +
                                        cutForDisplay(match.lineText));
        row->setData(Qt::FontRole, font_);
        bookmarkList_->addItem(row);
    }
    if (chosen >= 0 && chosen < bookmarkList_->count()) {
        bookmarkList_->setCurrentRow(chosen);  // signals blocked: the view stays where it is
    }
}

void BookmarkText::seekToBookmark(const QModelIndex& index) {
    seekToBookmark(index.row());
}

void BookmarkText::seekToBookmark(int row) {
    if (bookmarks_.isEmpty() || row >= bookmarks_.size()) {
        return;
    }
    row = std::clamp(row, 0, int(bookmarks_.size()) - 1);
    const int line = bookmarks_[row].lineIndex;
    // The row that shows the line: under a filter, the first shown line at
    // or after it.
    int shownRow = line;
    if (filtered_) {
        shownRow =
            int(std::lower_bound(shownIndices_.constBegin(), shownIndices_.constEnd(), line) -
                shownIndices_.constBegin());
    }
    shownRow = std::min(shownRow, rowCount_ - 1);
    if (shownRow < 0) {
        return;
    }
    // The whole-text scroll bar brings the row into view (and the rows
    // around it into the document); the cursor then lands on it.
    const int visible = visibleRows();
    const int first = scrollBar_->value();
    if (shownRow < first || shownRow >= first + visible) {
        scrollBar_->setValue(shownRow - visible / 2);
    }
    if (shownRow < top_ || shownRow >= windowEnd_) {
        fillWindow(shownRow - windowRows / 2);
    }
    QTextCursor cursor(document_->findBlockByNumber(shownRow - top_));
    textView_->setTextCursor(cursor);  // scrolls it into view
    highlightRow_ = shownRow;
    applyHighlight();
}

void BookmarkText::seekToTop() {
    scrollBar_->setValue(0);
    QTextCursor cursor = textView_->textCursor();
    cursor.movePosition(QTextCursor::Start);
    const bool centre = textView_->centerOnScroll();
    textView_->setCenterOnScroll(false);
    textView_->setTextCursor(cursor);
    textView_->ensureCursorVisible();
    textView_->setCenterOnScroll(centre);
}

void BookmarkText::seekToBottom() {
    scrollBar_->setValue(scrollBar_->maximum());
    if (windowEnd_ < rowCount_) {
        fillWindow(rowCount_ - windowRows);
    }
    QTextCursor cursor = textView_->textCursor();
    cursor.movePosition(QTextCursor::End);
    const bool centre = textView_->centerOnScroll();
    textView_->setCenterOnScroll(false);
    textView_->setTextCursor(cursor);
    textView_->ensureCursorVisible();
    textView_->setCenterOnScroll(centre);
}

void BookmarkText::disableText(bool disabled) {
    textView_->setDisabled(disabled);
    bookmarkList_->setDisabled(disabled);
    filterEdit_->setDisabled(disabled);
}

void BookmarkText::setFontSize(int pointSize) {
    font_ = config::InternalConfigManager::systemFixedFont();
    font_.setPointSize(pointSize);
    textView_->setFont(font_);
    for (int i = 0; i < bookmarkList_->count(); ++i) {
        bookmarkList_->item(i)->setData(Qt::FontRole, font_);
    }
}

void BookmarkText::refreshPressed() {
    auto* button = qobject_cast<QPushButton*>(sender());
    if (button) {
        button->setEnabled(false);
    }
    emit refreshLogs();
    if (button) {
        QTimer::singleShot(3000, button, [button]() { button->setEnabled(true); });
    }
}

}  // namespace widget
}  // namespace ui
