/*
 * Shows a log of any length through a sliding window: the text document holds at most windowRows
 * rows, from top_ up to but excluding windowEnd_, while a separate scroll bar ranges over all
 * rowCount_ rows. A new text, filter or numbering is rendered by updateText(), which fills the
 * window and schedules the bookmark scan; a text that merely grew is appended by setText().
 * Filtering and scanning run in short slices on the event loop, and a generation number makes
 * superseded slices drop out. Scrolling refills the window near its edges, with syncing_ keeping
 * the two scroll bars from answering each other.
 */
#include "ui/widget/BookmarkText.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontDatabase>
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
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <utility>

#include "ui/widget/LogKeywordColours.h"

namespace ui {
namespace widget {

namespace {

// Divides by ten until one digit is left: 120 goes to 12, then 1, which gives 3. Zero counts as
// one digit.
int digitCount(int value) {
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

// Tells the viewer when the view's height changes (its row count in view).
class ViewportWatcher : public QObject {
public:
    // The parent owns the watcher, so it lives as long as the widget whose members the callback
    // uses.
    ViewportWatcher(QObject* parent, std::function<void()> resized)
        : QObject(parent), resized_(std::move(resized)) {}
    // Only observes: the base class returns false, so the viewport still handles its own resize.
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
    : QWidget(parent), font_(QFontDatabase::systemFont(QFontDatabase::FixedFont)) {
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
    // QPlainTextEdit works only with a document that has this layout, so it must be set before
    // setDocument().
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
    // The view's own bar covers just the rows in the window, so it is hidden; it still works and
    // reports scrolling to internalScrolled().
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
    // The standard menu would copy and select just the rows in the window, so showTextMenu()
    // replaces it.
    textView_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(textView_, &QWidget::customContextMenuRequested, this, &BookmarkText::showTextMenu);
    // Drops allSelected_ once the user selects something smaller. characterCount() includes the
    // final block separator, hence the minus one: "ab" counts 3 and a full selection ends at 2.
    // Changes made under syncing_ come from window refills and leave the flag alone.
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
    // A new height changes the page size and the bar's maximum, and a taller view may reach past
    // the rows held in the window.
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
    connect(filterEdit_, &QLineEdit::textChanged, this, [this](const QString&) { updateText(); });
    connect(refresh, &QPushButton::released, this, &BookmarkText::refreshPressed);
    // Both signals are needed: currentRowChanged follows the arrow keys, while clicked also
    // answers a click on the row that is already current, for example to return after scrolling
    // away.
    connect(bookmarkList_, &QListWidget::clicked, this,
            QOverload<const QModelIndex&>::of(&BookmarkText::seekToBookmark));
    connect(bookmarkList_, &QListWidget::currentRowChanged, this,
            QOverload<int>::of(&BookmarkText::seekToBookmark));
}

BookmarkText::~BookmarkText() = default;

// Builds the text from lines_ rather than the document, so rows outside the window are included,
// with line numbers if these are on. While a filter is still running it holds the matches found so
// far.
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

// Just the window's rows can be selected in the view; allSelected_ records that the selection
// stands for the whole shown text, so copy() takes it from shownText() and refills select again.
void BookmarkText::selectAll() {
    allSelected_ = true;
    selectDocument();
}

// Restores the earlier value of syncing_ instead of clearing it, so a call from inside another
// guarded step doesn't lift that guard.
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
    textView_->copy();
}

void BookmarkText::pageBy(int pages) {
    if (rowCount_ == 0) {
        return;
    }
    // The target is worked out as a row of the whole text before the bar moves, since moving it
    // can refill the window and change top_. With 5000 rows, 40 visible and the cursor on row
    // 4980, one page down is clamped to row 4999.
    const int visible = visibleRows();
    const int from = std::clamp(top_ + textView_->textCursor().blockNumber(), 0, rowCount_ - 1);
    const int target = std::clamp(from + pages * visible, 0, rowCount_ - 1);
    scrollBar_->setValue(scrollBar_->value() + pages * visible);
    // Tested after the scroll, against the window as it now stands; the block number below is
    // valid only for a target inside it.
    if (target < top_ || target >= windowEnd_) {
        fillWindow(target - windowRows / 2);
    }
    textView_->setTextCursor(QTextCursor(document_->findBlockByNumber(target - top_)));
}

// Returning true stops the editor from handling these keys itself, which would act on the window's
// rows alone.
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

// scanPending_ covers the gap between a render and the timer that starts its scan; without it the
// widget would look idle there.
bool BookmarkText::busy() const {
    return nextLine_ < lines_.size() || scanning_ || scanPending_;
}

// Gives an index into lines_, not a shown row, so it stays meaningful under a filter. An empty log
// still has one block in the document; the check against rowCount_ turns that into -1.
int BookmarkText::currentLine() const {
    const int row = top_ + textView_->textCursor().blockNumber();
    return row >= 0 && row < rowCount_ ? lineOfRow(row) : -1;
}

void BookmarkText::setText(const QStringList& lines) {
    // A log that only grew (the same lines, more of them) is appended to
    // what is shown, unless the numbers get wider.
    const int old = lines_.size();
    // The tests run from cheap to costly, and the size test keeps std::equal within the new list.
    // Going from 9 to 50 lines appends, as 10 and 51 both have two digits; going from 8 to 9
    // renders anew, as every number needs one more space of padding. A busy widget also renders
    // anew, because its slices are still part way through the old lines.
    const bool grown = old > 0 && lines.size() > old && !busy() &&
                       digitCount(lines.size() + 1) == digitCount(old + 1) &&
                       std::equal(lines_.constBegin(), lines_.constEnd(), lines.constBegin());
    lines_ = lines;
    if (!grown) {
        updateText();
        return;
    }
    // The matches found so far stay valid, so the filter resumes at the first new line under the
    // same generation.
    if (filtered_) {
        nextLine_ = old;
        filterSlice(renderGeneration_);
    } else {
        rowCount_ = lines_.size();
        nextLine_ = rowCount_;
        updateRange();
        extendWindow();
    }
    // Only the new lines are scanned; the rows are written again once done.
    if (!scanning_) {
        scanning_ = true;
        scanLine_ = old;
        ++scanGeneration_;
        scanSlice(scanGeneration_);
    }
}

// Changing the expressions leaves the bookmarks already found as they are; processRegexes() has to
// run for the whole log to be judged by the new lists.
void BookmarkText::clearRegexes() {
    regexes_.clear();
    ignoreRegexes_.clear();
}

void BookmarkText::addRegex(const QRegExp& regex) {
    regexes_.append(regex);
}

void BookmarkText::addIgnoreRegex(const QRegExp& regex) {
    ignoreRegexes_.append(regex);
}

QString BookmarkText::shownLine(int index) const {
    if (!showLineNumbers_) {
        return lines_[index];
    }
    const int number = index + 1;
    return QString(digits_ + 1 - digitCount(number), QLatin1Char(' ')) + QString::number(number) +
           QStringLiteral(":  ") + lines_[index];
}

// Counts whole rows: a height of 415 at a spacing of 20 gives 20. Both lower limits of 1 matter,
// the first against division by zero, the second so that paging moves even in a tiny view.
int BookmarkText::visibleRows() const {
    const int spacing = std::max(1, QFontMetrics(document_->defaultFont()).lineSpacing());
    return std::max(1, textView_->viewport()->height() / spacing);
}

// Renders everything anew from lines_, the filter field and the numbering flag, then schedules a
// full bookmark scan.
void BookmarkText::updateText() {
    allSelected_ = false;  // a new render is a new text
    // Read first, because the new range and the refill below can move the bar; it is put back at
    // the end, clamped to the new range.
    const int scroll = scrollBar_->value();
    const int n = lines_.size();
    digits_ = digitCount(n + 1) - 1;
    filter_ = filterEdit_->text();
    // Makes filter slices still queued for the previous render return without touching the new
    // one.
    ++renderGeneration_;
    highlightRow_ = -1;
    shownIndices_.clear();
    // The filter applies only while line numbers are shown; without them every line is listed
    // whatever the field says.
    filtered_ = showLineNumbers_ && !filter_.isEmpty();
    if (filtered_) {
        rowCount_ = 0;
        nextLine_ = 0;
    } else {
        rowCount_ = n;
        nextLine_ = n;
    }
    textView_->setExtraSelections({});
    document_->setDefaultFont(font_);
    if (filtered_) {
        // The first slice shows the first page of matches; the rest follow
        // from the event loop.
        windowEnd_ = top_ = 0;
        fillWindow(0);
        filterSlice(renderGeneration_);
    } else {
        updateRange();
        // Starts a quarter of a window above the old position, so there are rows at hand for
        // scrolling back. fillWindow() clamps a negative start to 0.
        fillWindow(std::max(0, std::min(scroll, rowCount_ - 1) - windowRows / 4));
    }
    scrollBar_->setValue(scroll);
    scanPending_ = true;
    QTimer::singleShot(1, this, &BookmarkText::processRegexes);
}

// Collects matching line indices in ascending order, which seekToBookmark() relies on for its
// binary search. The clock is read once per 1024 lines, so a slice can overrun its time by one
// batch. rowCount_ grows with every slice, and the bar's range with it.
void BookmarkText::filterSlice(quint64 generation) {
    if (generation != renderGeneration_) {
        return;
    }
    QElapsedTimer slice;
    slice.start();
    const int n = lines_.size();
    while (nextLine_ < n && slice.elapsed() < sliceMs) {
        const int end = std::min(n, nextLine_ + 1024);
        for (; nextLine_ < end; ++nextLine_) {
            if (lines_[nextLine_].contains(filter_, Qt::CaseInsensitive)) {
                shownIndices_.append(nextLine_);
            }
        }
    }
    rowCount_ = shownIndices_.size();
    updateRange();
    extendWindow();
    if (nextLine_ < n) {
        QTimer::singleShot(0, this, [this, generation]() { filterSlice(generation); });
    }
}

// Rebuilds the document around the requested top row, pulled back so that the window is full where
// possible: if windowRows were 1000, asking for 4900 of 5000 rows would give top_ 4000 and
// windowEnd_ 5000. Afterwards block b shows row top_ + b, which all seeks depend on; a line
// containing a newline would break that, since it takes two blocks.
void BookmarkText::fillWindow(int top) {
    top_ = std::max(0, std::min(top, rowCount_ - windowRows));
    windowEnd_ = std::min(rowCount_, top_ + windowRows);
    QString chunk;
    for (int row = top_; row < windowEnd_; ++row) {
        if (row > top_) {
            chunk += QLatin1Char('\n');
        }
        chunk += shownLine(lineOfRow(row));
    }
    // Clearing and inserting move the view's own bar and change its selection; the guard keeps the
    // handlers from taking that for user action.
    const bool was = syncing_;
    syncing_ = true;
    textView_->setUpdatesEnabled(false);
    document_->clear();
    document_->setDefaultFont(font_);
    if (!chunk.isEmpty()) {
        QTextCursor cursor(document_);
        cursor.insertText(chunk);
    }
    for (QTextBlock block = document_->firstBlock(); block.isValid(); block = block.next()) {
        colourLogKeywords(block);
    }
    if (allSelected_) {
        textView_->selectAll();
    }
    textView_->setUpdatesEnabled(true);
    syncing_ = was;
    // The old highlight pointed into blocks that are gone, so it is placed again from its row
    // number.
    applyHighlight();
}

// Adds rows below the last one until the window is full or the shown text ends. top_ stays put, so
// existing rows keep their block numbers and the highlight stays right.
void BookmarkText::extendWindow() {
    // Only a document that holds the end of the shown text grows with it.
    const int end = std::min(rowCount_, top_ + windowRows);
    if (end <= windowEnd_) {
        return;
    }
    QString chunk;
    for (int row = windowEnd_; row < end; ++row) {
        // The newline comes before each row because the text goes on from the end of the last
        // existing block.
        if (row > 0) {
            chunk += QLatin1Char('\n');
        }
        chunk += shownLine(lineOfRow(row));
    }
    const bool was = syncing_;
    syncing_ = true;
    const int firstNew = document_->isEmpty() ? 0 : document_->blockCount();
    QTextCursor cursor(document_);
    cursor.movePosition(QTextCursor::End);
    if (windowEnd_ == top_ && chunk.startsWith(QLatin1Char('\n'))) {
        chunk.remove(0, 1);  // an empty document: its one block takes the first row
    }
    cursor.insertText(chunk);
    // Starts at the last old block, as that is where the insertion began.
    for (QTextBlock block = document_->findBlockByNumber(std::max(0, firstNew - 1));
         block.isValid(); block = block.next()) {
        colourLogKeywords(block);
    }
    windowEnd_ = end;
    if (allSelected_) {
        textView_->selectAll();
    }
    syncing_ = was;
}

// The bar's value is the first visible row, so its maximum leaves the last page filled: 100 rows
// with 30 visible give 0 to 70.
void BookmarkText::updateRange() {
    const int visible = visibleRows();
    scrollBar_->setPageStep(visible);
    scrollBar_->setRange(0, std::max(0, rowCount_ - visible));
}

// Refills around the row when less than a page is left above it, or less than a page below the
// visible one. With 40 visible and windowEnd_ at 3000, row 2930 triggers it, since 2930 + 80 is
// past 3000. An edge that is also an end of the text doesn't count, or each scroll there would
// refill in vain.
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
    // Must come before the view is moved, because a refill changes top_ and with it the offset.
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
    // A refill leaves the view's bar at a position that belongs to the old window, so the same row
    // is set again relative to the new top_.
    keepInWindow(row);
    if (top_ != before) {
        syncing_ = true;
        textView_->verticalScrollBar()->setValue(row - top_);
        syncing_ = false;
    }
}

// A highlighted row outside the window is just not drawn; highlightRow_ keeps it, and the refill
// that brings it back draws it again. The value -1 means none, and is below any top_.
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
    // Emptied before the list: clearing the list can report row -1, which seekToBookmark() would
    // take for the first bookmark if any were left.
    bookmarks_.clear();
    bookmarkList_->clear();
    scanning_ = true;
    scanLine_ = 0;
    ++scanGeneration_;
    scanSlice(scanGeneration_);
}

// Gives a line at most one bookmark, from the first expression that matches. If an ignore
// expression matches too, the line is dropped and later expressions aren't tried. Lines are taken
// in order, so bookmarks_ stays sorted by lineIndex.
void BookmarkText::scanSlice(quint64 generation) {
    if (generation != scanGeneration_) {
        return;
    }
    QElapsedTimer slice;
    slice.start();
    const int n = lines_.size();
    while (scanLine_ < n && slice.elapsed() < sliceMs) {
        const int end = std::min(n, scanLine_ + 256);
        for (; scanLine_ < end; ++scanLine_) {
            const QString& line = lines_[scanLine_];
            for (QRegExp& regex : regexes_) {
                if (regex.indexIn(line, 0) == -1) {
                    continue;
                }
                bool ignored = false;
                for (QRegExp& ignore : ignoreRegexes_) {
                    if (ignore.indexIn(line, 0) != -1) {
                        ignored = true;
                        break;
                    }
                }
                if (!ignored) {
                    bookmarks_.append({line, regex.pattern(), scanLine_});
                }
                break;
            }
        }
    }
    if (scanLine_ < n) {
        QTimer::singleShot(0, this, [this, generation]() { scanSlice(generation); });
        return;
    }
    finishScan();
}

void BookmarkText::finishScan() {
    scanning_ = false;
    // Rebuilding the list changes its current row; unblocked, that signal would move the user's
    // view when a scan ends.
    const QSignalBlocker block(bookmarkList_);
    bookmarkList_->clear();
    const int width = bookmarks_.isEmpty() ? 0 : digitCount(bookmarks_.last().lineIndex + 1);
    for (const TextMatch& match : qAsConst(bookmarks_)) {
        const int number = match.lineIndex + 1;
        auto* row =
            new QListWidgetItem(QString(width - digitCount(number), QLatin1Char(' ')) +
                                QString::number(number) + QStringLiteral(": ") + match.lineText);
        row->setData(Qt::FontRole, font_);
        bookmarkList_->addItem(row);
    }
}

void BookmarkText::seekToBookmark(const QModelIndex& index) {
    seekToBookmark(index.row());
}

// List rows and bookmarks_ share their order, so the row is the index; a negative one is raised to
// 0.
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
    // A row already in view isn't scrolled; otherwise it is put in the middle of the page.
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
    // The bar goes first so that the window starts at row 0; the document's start is then also the
    // start of the text.
    scrollBar_->setValue(0);
    QTextCursor cursor = textView_->textCursor();
    cursor.movePosition(QTextCursor::Start);
    const bool centre = textView_->centerOnScroll();
    // Centring is switched off for the move so that the view scrolls no further than the cursor
    // needs, then put back.
    textView_->setCenterOnScroll(false);
    textView_->setTextCursor(cursor);
    textView_->ensureCursorVisible();
    textView_->setCenterOnScroll(centre);
}

void BookmarkText::seekToBottom() {
    scrollBar_->setValue(scrollBar_->maximum());
    // The bar sends no signal if it already stands at its maximum, so the window may not have
    // followed and is moved to the last rows here.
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

// The scroll bar, the line number box and the refresh button stay usable.
void BookmarkText::disableText(bool disabled) {
    textView_->setDisabled(disabled);
    bookmarkList_->setDisabled(disabled);
    filterEdit_->setDisabled(disabled);
}

// font_ is kept because later window fills and new bookmark rows take their font from it; rows
// already listed carry their own copy and are updated one by one.
void BookmarkText::setFontSize(int pointSize) {
    font_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font_.setPointSize(pointSize);
    textView_->setFont(font_);
    for (int i = 0; i < bookmarkList_->count(); ++i) {
        bookmarkList_->item(i)->setData(Qt::FontRole, font_);
    }
}

// The button is locked for three seconds after each press, whatever the owner does with the
// signal. sender() is null on a direct call, which then just emits. The button is the timer's
// context, so the callback is dropped if it is destroyed first.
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
