#include "ui/widget/BookmarkText.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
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

#include "ui/widget/LogKeywordColours.h"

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
    document_->setDocumentLayout(new QPlainTextDocumentLayout(document_));
    document_->setUndoRedoEnabled(false);  // a log is never edited
    textView_ = new QPlainTextEdit(splitter);
    textView_->setReadOnly(true);
    textView_->setLineWrapMode(QPlainTextEdit::NoWrap);
    textView_->setDocument(document_);
    textView_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    bookmarkList_ = new QListWidget(splitter);
    bookmarkList_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    bookmarkList_->setUniformItemSizes(true);
    splitter->addWidget(textView_);
    splitter->addWidget(bookmarkList_);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter);
    // Keywords are coloured in the blocks that come into view.
    connect(textView_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int) { colourVisibleBlocks(); });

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
    connect(bookmarkList_, &QListWidget::clicked, this,
            QOverload<const QModelIndex&>::of(&BookmarkText::seekToBookmark));
    connect(bookmarkList_, &QListWidget::currentRowChanged, this,
            QOverload<int>::of(&BookmarkText::seekToBookmark));
}

BookmarkText::~BookmarkText() = default;

bool BookmarkText::busy() const {
    return nextLine_ < lines_.size() || scanning_;
}

void BookmarkText::setText(const QStringList& lines) {
    // A log that only grew (the same lines, more of them) is appended to
    // what is shown, unless the numbers get wider.
    const int old = lines_.size();
    const bool grown = old > 0 && lines.size() > old && !busy() &&
                       digitCount(lines.size() + 1) == digitCount(old + 1) &&
                       std::equal(lines_.constBegin(), lines_.constEnd(), lines.constBegin());
    lines_ = lines;
    if (!grown) {
        updateText();
        return;
    }
    const quint64 generation = renderGeneration_;
    appendSlice(generation);
    colourVisibleBlocks();
    // Only the new lines are scanned; the rows are written again once done.
    if (!scanning_) {
        scanning_ = true;
        scanLine_ = old;
        ++scanGeneration_;
        scanSlice(scanGeneration_);
    }
}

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

bool BookmarkText::lineShown(int index) const {
    return !showLineNumbers_ || filter_.isEmpty() ||
           lines_[index].contains(filter_, Qt::CaseInsensitive);
}

QString BookmarkText::shownLine(int index) const {
    if (!showLineNumbers_) {
        return lines_[index];
    }
    const int number = index + 1;
    return QString(digits_ + 1 - digitCount(number), QLatin1Char(' ')) + QString::number(number) +
           QStringLiteral(":  ") + lines_[index];
}

void BookmarkText::updateText() {
    const int scroll = textView_->verticalScrollBar()->value();
    const int n = lines_.size();
    digits_ = digitCount(n + 1) - 1;
    filter_ = filterEdit_->text();
    ++renderGeneration_;
    shownIndices_.clear();
    nextLine_ = 0;

    textView_->setUpdatesEnabled(false);
    textView_->setExtraSelections({});
    document_->clear();
    document_->setDefaultFont(font_);
    appendSlice(renderGeneration_);
    textView_->verticalScrollBar()->setValue(scroll);
    colourVisibleBlocks();
    textView_->setUpdatesEnabled(true);
    QTimer::singleShot(1, this, &BookmarkText::processRegexes);
}

void BookmarkText::appendSlice(quint64 generation) {
    if (generation != renderGeneration_) {
        return;
    }
    QElapsedTimer slice;
    slice.start();
    const int n = lines_.size();
    QString chunk;
    const bool empty = document_->isEmpty() && shownIndices_.isEmpty();
    bool first = empty;
    while (nextLine_ < n && slice.elapsed() < sliceMs) {
        // A few hundred lines at a time between looks at the clock.
        const int end = std::min(n, nextLine_ + 512);
        for (; nextLine_ < end; ++nextLine_) {
            if (!lineShown(nextLine_)) {
                continue;
            }
            if (!first) {
                chunk += QLatin1Char('\n');
            }
            first = false;
            chunk += shownLine(nextLine_);
            shownIndices_.append(nextLine_);
        }
        if (chunk.size() > (1 << 20) || nextLine_ >= n || slice.elapsed() >= sliceMs) {
            QTextCursor end(document_);
            end.movePosition(QTextCursor::End);
            end.insertText(chunk);
            chunk.clear();
        }
    }
    if (!chunk.isEmpty()) {
        QTextCursor end(document_);
        end.movePosition(QTextCursor::End);
        end.insertText(chunk);
    }
    if (nextLine_ < n) {
        QTimer::singleShot(0, this, [this, generation]() { appendSlice(generation); });
    }
}

void BookmarkText::colourVisibleBlocks() {
    // The blocks from the first in view to a page beyond the last.
    const int firstLine = textView_->verticalScrollBar()->value();
    const int lineHeight = std::max(1, textView_->fontMetrics().height());
    const int page = std::max(textView_->viewport()->height(), 600) / lineHeight + 2;
    QTextBlock block = document_->findBlockByNumber(firstLine);
    for (int i = 0; block.isValid() && i < 2 * page; ++i, block = block.next()) {
        if (block.userState() == 1) {
            continue;
        }
        block.setUserState(1);
        colourLogKeywords(block);
    }
}

void BookmarkText::processRegexes() {
    bookmarks_.clear();
    bookmarkList_->clear();
    scanning_ = true;
    scanLine_ = 0;
    ++scanGeneration_;
    scanSlice(scanGeneration_);
}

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
    const QSignalBlocker block(bookmarkList_);
    bookmarkList_->clear();
    const int width = bookmarks_.isEmpty() ? 0 : digitCount(bookmarks_.last().lineIndex + 1);
    for (const TextMatch& match : qAsConst(bookmarks_)) {
        const int number = match.lineIndex + 1;
        auto* row = new QListWidgetItem(QString(width - digitCount(number), QLatin1Char(' ')) +
                                        QString::number(number) + QStringLiteral(": ") +
                                        match.lineText);
        row->setData(Qt::FontRole, font_);
        bookmarkList_->addItem(row);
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
    // The block that shows the line: under a filter, the first shown line
    // at or after it.
    int block = line;
    if (showLineNumbers_ && !filter_.isEmpty()) {
        block = int(std::lower_bound(shownIndices_.constBegin(), shownIndices_.constEnd(), line) -
                    shownIndices_.constBegin());
    }
    block = std::min(block, document_->blockCount() - 1);
    QTextCursor cursor(document_->findBlockByNumber(std::max(0, block)));
    textView_->setTextCursor(cursor);
    QTextEdit::ExtraSelection highlight;
    highlight.cursor = cursor;
    highlight.format.setBackground(QBrush(QColor(Qt::cyan).darker(200), Qt::SolidPattern));
    highlight.format.setProperty(QTextFormat::FullWidthSelection, true);
    textView_->setExtraSelections({highlight});
}

void BookmarkText::seekToTop() {
    QTextCursor cursor = textView_->textCursor();
    cursor.movePosition(QTextCursor::Start);
    const bool centre = textView_->centerOnScroll();
    textView_->setCenterOnScroll(false);
    textView_->setTextCursor(cursor);
    textView_->ensureCursorVisible();
    textView_->setCenterOnScroll(centre);
}

void BookmarkText::seekToBottom() {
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
    font_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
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
