// The log viewer: numbering, filtering, keyword colours, bookmarks with
// their ignore expressions and seeks, a log that grows, the refresh button;
// and the fixed-width pane.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QListWidgetItem>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "BuildPaths.h"
#include "EventLoopHelpers.h"
#include "OnscreenProgram.h"
#include "ScreenshotFolder.h"
#include "ui/widget/viewers/BookmarkText.h"
#include "ui/widget/viewers/FixedWidthText.h"

namespace {

using ui::widget::BookmarkText;

QStringList numbered(int n, const QString& text = QStringLiteral("line")) {
    QStringList lines;
    for (int i = 1; i <= n; ++i) {
        lines << QStringLiteral("%1 %2").arg(text).arg(i);
    }
    return lines;
}

/// Holds the viewer's first evaluation of one filter text on its worker
/// thread until opened (at most 30 s, so a failing test cannot hang); the
/// others pass. The worker shares the state, so it may outlive the gate.
class FilterGate {
public:
    explicit FilterGate(QString held) : state_(std::make_shared<State>()) {
        state_->held = std::move(held);
    }
    ~FilterGate() { open(); }
    std::function<void(const QString&)> function() {
        return [state = state_](const QString& filter) {
            const bool held = filter == state->held;
            const int before = state->started[held ? 0 : 1].fetch_add(1);
            if (!held || before > 0) {
                return;
            }
            std::unique_lock<std::mutex> lock(state->mutex);
            state->opened.wait_for(lock, std::chrono::seconds(30), [&] { return state->open; });
        };
    }
    void open() {
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            state_->open = true;
        }
        state_->opened.notify_all();
    }
    /// Evaluations of the held text, and of other texts, begun so far.
    int heldStarted() const { return state_->started[0].load(); }
    int othersStarted() const { return state_->started[1].load(); }

private:
    struct State {
        QString held;
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        std::atomic<int> started[2] = {{0}, {0}};
    };
    std::shared_ptr<State> state_;
};

class LogViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        viewer_ = std::make_unique<BookmarkText>();
        viewer_->resize(800, 600);
        for (const char* p : {"Error", "Warning", "COMMAND:", "retry/requeue"}) {
            viewer_->addRegex(QRegExp(QString::fromLatin1(p), Qt::CaseInsensitive));
        }
        for (const char* p : {"SUMMARY of ERRORS", "No errors"}) {
            viewer_->addIgnoreRegex(QRegExp(QString::fromLatin1(p), Qt::CaseInsensitive));
        }
    }
    QString shown() const { return viewer_->document()->toPlainText(); }
    QStringList rows() const {
        QStringList texts;
        for (int i = 0; i < viewer_->bookmarkList()->count(); ++i) {
            texts << viewer_->bookmarkList()->item(i)->text();
        }
        return texts;
    }
    void settle() {
        ASSERT_TRUE(vntest::spinUntil([&] { return !viewer_->busy(); }, 20000));
        vntest::spinFor(5);
    }
    /// The colour of the character at `column` of block `block`.
    QColor colourAt(int block, int column) const {
        QTextCursor at(viewer_->document()->findBlockByNumber(block));
        at.setPosition(at.block().position() + column + 1);
        const QTextCharFormat format = at.charFormat();
        return format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color()
                                                                : QColor();
    }

    std::unique_ptr<BookmarkText> viewer_;
};

TEST_F(LogViewerTest, LineNumbersAreRightAligned) {
    struct Case {
        int lines;
        QString first, last;
    };
    const Case cases[] = {
        {8, QStringLiteral("1:  line 1"), QStringLiteral("8:  line 8")},
        {9, QStringLiteral(" 1:  line 1"), QStringLiteral(" 9:  line 9")},
        {10, QStringLiteral(" 1:  line 1"), QStringLiteral("10:  line 10")},
    };
    for (const Case& c : cases) {
        viewer_->setText(numbered(c.lines));
        settle();
        const QStringList shownLines = shown().split('\n');
        ASSERT_EQ(shownLines.size(), c.lines);
        EXPECT_EQ(shownLines.first(), c.first) << c.lines;
        EXPECT_EQ(shownLines.last(), c.last) << c.lines;
    }
    viewer_->setText({});
    settle();
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(viewer_->bookmarkList()->count(), 0);
}

TEST_F(LogViewerTest, TheFilterShowsMatchingLinesWithTheirNumbers) {
    viewer_->setText({"start", "an Error here", "fine", "ERROR again", "end"});
    viewer_->filterEdit()->setText(QStringLiteral("error"));
    settle();
    EXPECT_EQ(shown(), QStringLiteral("2:  an Error here\n4:  ERROR again"));
    viewer_->filterEdit()->setText(QStringLiteral("nothing like it"));
    settle();
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(viewer_->bookmarks().size(), 2) << "bookmarks cover the whole text";
    // Seeking under a filter lands on the line itself.
    viewer_->filterEdit()->setText(QStringLiteral("error"));
    settle();
    viewer_->bookmarkList()->setCurrentRow(1);
    EXPECT_EQ(viewer_->textView()->textCursor().block().text(), QStringLiteral("4:  ERROR again"));
    // Without numbers the filter is not applied.
    viewer_->findChild<QCheckBox*>()->setChecked(false);
    settle();
    EXPECT_EQ(shown(), QStringLiteral("start\nan Error here\nfine\nERROR again\nend"));
}

// A renderer writes its progress over itself with carriage returns; the
// row shows what a terminal shows, the last part, under the line's number.
// Drawn as written, each part was a row of its own under one number, and
// the rows below, the filter's and the bookmarks' seeks were out of step.
TEST_F(LogViewerTest, EveryLineIsOneRowUnderItsNumberWhateverItsBreaks) {
    const QString para(QChar(0x2029));
    const QString sep(QChar(0x2028));
    const QString repl(QChar(QChar::ReplacementCharacter));
    const struct {
        QString line, row;
    } cases[] = {
        {"start", "start"},
        {"Rendering 10%\rRendering 20%\rRendering 30%", "Rendering 30%"},
        {"a windows line\r", "a windows line"},  // "\r\n" split at "\n"
        {"progress 99%\r\r", "progress 99%"},    // the next part not written yet
        {"an Error early\rRendering 5%", "Rendering 5%"},
        {"Rendering 50%\rError: out of memory", "Error: out of memory"},
        {"para" + para + "graph", "para" + repl + "graph"},
        {"line" + sep + "separator", "line" + repl + "separator"},
        {QString("frame") + QChar(0xfdd0) + "marks" + QChar(0xfdd1),
         "frame" + repl + "marks" + repl},
        {"an entry\nwith a break", "an entry" + repl + "with a break"},
        {"\r", ""},
        {"end", "end"},
    };
    QStringList lines;
    QStringList expected;
    for (const auto& c : cases) {
        lines << c.line;
        expected << QStringLiteral("%1:  %2").arg(lines.size(), 2).arg(c.row);
    }
    viewer_->show();
    viewer_->setText(lines);
    settle();
    EXPECT_EQ(viewer_->document()->blockCount(), lines.size());
    int drawnRows = 0;
    for (QTextBlock block = viewer_->document()->firstBlock(); block.isValid();
         block = block.next()) {
        drawnRows += block.layout()->lineCount();
    }
    EXPECT_EQ(drawnRows, lines.size());
    EXPECT_EQ(shown(), expected.join('\n'));
    // The bookmarks go by what is drawn, and the seek lands on its row.
    ASSERT_EQ(viewer_->bookmarks().size(), 1);
    EXPECT_EQ(viewer_->bookmarks()[0].lineIndex, 5);
    EXPECT_EQ(rows(), QStringList{"6: Error: out of memory"});
    viewer_->bookmarkList()->setCurrentRow(0);
    EXPECT_EQ(viewer_->currentLine(), 5);
    EXPECT_EQ(viewer_->textView()->textCursor().block().text(), expected[5]);
    // So does the filter: a part written over is not found.
    viewer_->filterEdit()->setText(QStringLiteral("rendering"));
    settle();
    EXPECT_EQ(shown(), expected[1] + '\n' + expected[4]);
    viewer_->filterEdit()->setText(QStringLiteral("Rendering 20%"));
    settle();
    EXPECT_TRUE(shown().isEmpty()) << shown().toStdString();
    viewer_->filterEdit()->clear();
    settle();
    viewer_->selectAll();
    viewer_->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), expected.join('\n'));
    viewer_->findChild<QCheckBox*>()->setChecked(false);
    settle();
    EXPECT_EQ(viewer_->document()->blockCount(), lines.size());
    EXPECT_EQ(shown().split('\n').value(1), QStringLiteral("Rendering 30%"));
}

TEST_F(LogViewerTest, BookmarksFollowTheExpressionsAndIgnoreList) {
    QStringList lines = numbered(120);
    lines[4] = QStringLiteral("Error and Warning on one line");
    lines[11] = QStringLiteral("a warning");
    lines[20] = QStringLiteral("SUMMARY of ERRORS: 3");
    lines[21] = QStringLiteral("No errors, no warnings");
    lines[99] = QStringLiteral("COMMAND: render -f 100");
    viewer_->setText(lines);
    settle();
    ASSERT_EQ(viewer_->bookmarks().size(), 3);
    EXPECT_EQ(viewer_->bookmarks()[0].matchedPattern, QStringLiteral("Error"));
    EXPECT_EQ(viewer_->bookmarks()[1].matchedPattern, QStringLiteral("Warning"));
    EXPECT_EQ(rows(), (QStringList{"  5: Error and Warning on one line", " 12: a warning",
                                   "100: COMMAND: render -f 100"}));

    QMetaObject::invokeMethod(viewer_.get(), "seekToBookmark", Q_ARG(int, -1));  // the first
    EXPECT_EQ(viewer_->textView()->textCursor().blockNumber(), 4);
    ASSERT_EQ(viewer_->textView()->extraSelections().size(), 1);
    EXPECT_EQ(viewer_->textView()->extraSelections()[0].format.background().color(),
              QColor(Qt::cyan).darker(200));
    viewer_->bookmarkList()->setCurrentRow(2);
    EXPECT_EQ(viewer_->textView()->textCursor().blockNumber(), 99);

    // A bad expression matches nothing; a single bookmark on line 10.
    viewer_->clearRegexes();
    viewer_->addRegex(QRegExp(QStringLiteral("([unclosed")));
    viewer_->addRegex(QRegExp(QStringLiteral("^line 10$")));
    viewer_->processRegexes();
    settle();
    EXPECT_EQ(rows(), QStringList{"10: line 10"});
}

TEST_F(LogViewerTest, UpperCaseKeywordsAreColouredAndTextStaysAsWritten) {
    viewer_->findChild<QCheckBox*>()->setChecked(false);
    viewer_->setText({"WARNING: disk", "Warning: lower", "INFORMATION", "WARNINGS and ERRORS",
                      "a < b && c > d ERROR"});
    settle();
    EXPECT_EQ(colourAt(0, 0), QColor("yellow"));
    EXPECT_EQ(colourAt(0, 7), QColor());  // the colon
    EXPECT_EQ(colourAt(1, 0), QColor());
    EXPECT_EQ(colourAt(2, 0), QColor("green"));
    EXPECT_EQ(colourAt(2, 4), QColor());          // only INFO of INFORMATION
    EXPECT_EQ(colourAt(3, 7), QColor("yellow"));  // the S of WARNINGS
    EXPECT_EQ(colourAt(3, 18), QColor("red"));    // the S of ERRORS
    EXPECT_EQ(viewer_->document()->findBlockByNumber(4).text(),
              QStringLiteral("a < b && c > d ERROR"));
    EXPECT_EQ(colourAt(4, 15), QColor("red"));

    // Far down a long log the colour comes with the scrolling.
    QStringList lines = numbered(5000);
    lines[4500] = QStringLiteral("ERROR far down");
    viewer_->setText(lines);
    settle();
    viewer_->scrollBar()->setValue(4490);
    EXPECT_EQ(colourAt(4500 - viewer_->firstRow(), 0), QColor("red"));
}

TEST_F(LogViewerTest, AGrowingLogIsAppendedNotRebuilt) {
    QStringList lines = numbered(20);
    viewer_->setText(lines);
    settle();
    const QTextBlock firstBlock = viewer_->document()->firstBlock();
    lines << QStringLiteral("an Error at the end") << QStringLiteral("line 22");
    viewer_->setText(lines);
    settle();
    EXPECT_EQ(viewer_->document()->firstBlock(), firstBlock) << "the document was rebuilt";
    EXPECT_EQ(viewer_->document()->blockCount(), 22);
    EXPECT_EQ(viewer_->document()->findBlockByNumber(20).text(),
              QStringLiteral("21:  an Error at the end"));
    EXPECT_EQ(rows(), QStringList{"21: an Error at the end"});
}

// The text read again (the same, or grown past its last line's end) keeps
// the row the user looks at in view: the refilled document showed its first
// row, and "Refresh Log" sent the view to the top of the log.
TEST_F(LogViewerTest, ATextReadAgainKeepsTheRowInView) {
    viewer_->show();
    QStringList lines = numbered(300);
    lines << QString();  // a log that ends with its line break
    QStringList grown = lines.mid(0, 300);
    grown << QStringLiteral("line 301") << QString();
    const struct {
        const char* what;
        QStringList text;
    } cases[] = {{"the same", lines}, {"grown", grown}, {"grown again", grown + numbered(5)}};
    QScrollBar* inner = viewer_->textView()->verticalScrollBar();
    // Under a filter too (every line matches it): the matches are found
    // again, and the view goes back to its row once they reach it.
    for (const QString& filter : {QString(), QStringLiteral("line")}) {
        viewer_->filterEdit()->setText(filter);
        viewer_->setText(lines);
        settle();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what + (" under \"" + filter.toStdString() + "\""));
            viewer_->scrollBar()->setValue(150);
            ASSERT_EQ(viewer_->firstRow() + inner->value(), 150);
            viewer_->setText(c.text);
            settle();
            EXPECT_EQ(viewer_->scrollBar()->value(), 150);
            EXPECT_EQ(viewer_->firstRow() + inner->value(), 150);
            EXPECT_TRUE(viewer_->document()
                            ->findBlockByNumber(150 - viewer_->firstRow())
                            .text()
                            .startsWith(QStringLiteral("151:  line 151")));
        }
    }
    // A new filter shows its first match.
    viewer_->filterEdit()->setText(QStringLiteral("line 2"));
    settle();
    EXPECT_EQ(viewer_->scrollBar()->value(), 0);
    EXPECT_EQ(viewer_->document()->firstBlock().text(), QStringLiteral("  2:  line 2"));
}

TEST_F(LogViewerTest, AGrowingLogAddsTheRowsOfItsNewBookmarksToThoseShown) {
    struct Case {
        int firstBookmark;  // index of the line of the first bookmark
        QStringList rows;   // the list once the log grew
        bool kept;          // whether the first row is the one shown before
    };
    const Case cases[] = {
        {11, {"12: an Error early", "21: a Warning late"}, true},
        // The new bookmark's number is wider: every row is written again.
        {4, {" 5: an Error early", "21: a Warning late"}, false},
    };
    for (const Case& c : cases) {
        QStringList lines = numbered(20);
        lines[c.firstBookmark] = QStringLiteral("an Error early");
        viewer_->setText(lines);
        settle();
        ASSERT_EQ(viewer_->bookmarkList()->count(), 1);
        viewer_->bookmarkList()->setCurrentRow(0);
        const QListWidgetItem* first = viewer_->bookmarkList()->item(0);
        lines << QStringLiteral("a Warning late") << QStringLiteral("line 22");
        viewer_->setText(lines);
        settle();
        EXPECT_EQ(rows(), c.rows) << c.firstBookmark;
        EXPECT_EQ(viewer_->bookmarkList()->item(0) == first, c.kept) << c.firstBookmark;
        // Written again or not, the bookmark chosen stays chosen.
        EXPECT_EQ(viewer_->bookmarkList()->currentRow(), 0) << c.firstBookmark;
        ASSERT_EQ(viewer_->bookmarks().size(), 2);
        EXPECT_EQ(viewer_->bookmarks()[1].lineIndex, 20);
        EXPECT_EQ(viewer_->bookmarks()[1].matchedPattern, QStringLiteral("Warning"));
    }
}

TEST_F(LogViewerTest, ABigLogKeepsOnlyTheRowsAroundTheViewInTheDocument) {
    viewer_->show();
    QStringList lines = numbered(20000);
    lines[15000] = QStringLiteral("ERROR far down");
    viewer_->setText(lines);
    settle();
    EXPECT_LE(viewer_->document()->blockCount(), BookmarkText::windowRows);
    EXPECT_EQ(viewer_->rowCount(), 20000);
    EXPECT_EQ(viewer_->scrollBar()->maximum(), 20000 - viewer_->scrollBar()->pageStep());
    // The bookmark far down: the document moves there and the view with it.
    viewer_->bookmarkList()->setCurrentRow(0);
    EXPECT_EQ(viewer_->currentLine(), 15000)
        << viewer_->firstRow() << " " << viewer_->scrollBar()->value() << " "
        << viewer_->bookmarks().size() << " " << viewer_->bookmarkList()->currentRow();
    EXPECT_EQ(viewer_->textView()->textCursor().block().text(),
              QStringLiteral("15001:  ERROR far down"));
    EXPECT_EQ(colourAt(15000 - viewer_->firstRow(), 8), QColor("red"));
    const int value = viewer_->scrollBar()->value();
    EXPECT_LE(value, 15000);
    EXPECT_GT(value + viewer_->scrollBar()->pageStep(), 15000);
    // The whole-text scroll bar and the view follow each other.
    viewer_->scrollBar()->setValue(10000);
    EXPECT_EQ(viewer_->firstRow() + viewer_->textView()->verticalScrollBar()->value(), 10000);
    EXPECT_TRUE(viewer_->document()
                    ->findBlockByNumber(10000 - viewer_->firstRow())
                    .text()
                    .startsWith("10001:"));
    QScrollBar* inner = viewer_->textView()->verticalScrollBar();
    for (int step = 0; step < 5; ++step) {  // the view scrolls itself down past what it holds
        inner->setValue(inner->maximum());
    }
    EXPECT_EQ(viewer_->scrollBar()->value(), viewer_->firstRow() + inner->value());
    EXPECT_GT(viewer_->scrollBar()->value(), 10000 + BookmarkText::windowRows / 2);
    viewer_->seekToBottom();
    EXPECT_EQ(viewer_->currentLine(), 19999);
    viewer_->seekToTop();
    EXPECT_EQ(viewer_->currentLine(), 0);
    EXPECT_EQ(viewer_->firstRow(), 0);
    // Under a filter the rows are the matches.
    viewer_->filterEdit()->setText(QStringLiteral("line 1999"));
    settle();
    EXPECT_EQ(viewer_->rowCount(), 11);  // 1999 and 19990-19999
    EXPECT_EQ(viewer_->document()->firstBlock().text(), QStringLiteral(" 1999:  line 1999"));
    viewer_->filterEdit()->clear();
    settle();
    // Grown while the end is in view: appended to the rows held.
    viewer_->seekToBottom();
    lines << QStringLiteral("line 20001");
    viewer_->setText(lines);
    settle();
    viewer_->seekToBottom();
    EXPECT_EQ(viewer_->textView()->textCursor().block().text(),
              QStringLiteral("20001:  line 20001"));
}

TEST_F(LogViewerTest, SelectAllCopyAndPagingReachTheWholeLogNotOnlyTheRowsHeld) {
    viewer_->show();
    const int n = 3 * BookmarkText::windowRows + 17;
    viewer_->setText(numbered(n));
    settle();
    ASSERT_LT(viewer_->document()->blockCount(), n);
    QPlainTextEdit* view = viewer_->textView();
    view->setFocus();

    // Select All and Copy from the keyboard: every line, numbered as shown.
    QApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    const QStringList copied = QApplication::clipboard()->text().split('\n');
    ASSERT_EQ(copied.size(), n);
    EXPECT_EQ(copied.first(), QStringLiteral("   1:  line 1"));
    EXPECT_EQ(copied.last(), QStringLiteral("%1:  line %1").arg(n));
    // Still the whole text after the view moved on (the document refilled).
    viewer_->scrollBar()->setValue(2 * BookmarkText::windowRows);
    viewer_->copy();
    EXPECT_EQ(QApplication::clipboard()->text().split('\n').size(), n);
    // A selection of the user's own copies just that.
    QTextCursor cursor(viewer_->document()->findBlockByNumber(3));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    viewer_->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), cursor.selectedText());
    EXPECT_EQ(QApplication::clipboard()->text().count('\n'), 0);

    // Page Down reaches the last line, Page Up the first, within bounds.
    viewer_->seekToTop();
    const int pages = n / viewer_->scrollBar()->pageStep() + 3;
    for (int i = 0; i < pages && viewer_->currentLine() < n - 1; ++i) {
        QTest::keyClick(view, Qt::Key_PageDown);
    }
    EXPECT_EQ(viewer_->currentLine(), n - 1);
    EXPECT_EQ(viewer_->scrollBar()->value(), viewer_->scrollBar()->maximum());
    for (int i = 0; i < pages && viewer_->currentLine() > 0; ++i) {
        QTest::keyClick(view, Qt::Key_PageUp);
    }
    EXPECT_EQ(viewer_->currentLine(), 0);
    EXPECT_EQ(viewer_->scrollBar()->value(), 0);
    EXPECT_EQ(viewer_->firstRow(), 0);

    // The scroll bar's ends show the text's ends.
    viewer_->scrollBar()->setValue(viewer_->scrollBar()->maximum());
    EXPECT_EQ(viewer_->document()->lastBlock().text(), QStringLiteral("%1:  line %1").arg(n));
    EXPECT_EQ(viewer_->firstRow() + view->verticalScrollBar()->value(),
              viewer_->scrollBar()->maximum());
    viewer_->scrollBar()->setValue(0);
    EXPECT_EQ(viewer_->firstRow(), 0);
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);

    // What the user sees with everything selected, far down the log.
    viewer_->selectAll();
    viewer_->scrollBar()->setValue(2 * BookmarkText::windowRows + 500);
    const QString png = vntest::freshScreenshot(vntest::screenshotFolder(),
                                                QStringLiteral("log-viewer-select-all.png"));
    ASSERT_TRUE(viewer_->grab().save(png));
    EXPECT_TRUE(view->textCursor().hasSelection());
}

// A line of megabytes (a dumped buffer, a progress bar without line
// breaks) is shown cut, its number beside it where the others have theirs;
// the filter, the bookmarks and the copy of it see the whole line.
TEST_F(LogViewerTest, AHugeLineIsShownCutBesideItsNumberAndCopiedWhole) {
    viewer_->show();
    const QString huge = QStringLiteral("ERROR begins ") +
                         QString(10 * 1024 * 1024, QLatin1Char('x')) +
                         QStringLiteral(" and ends here");
    viewer_->setText({"before the long line", huge, "after the long line"});
    settle();
    ASSERT_EQ(viewer_->document()->blockCount(), 3);

    const QTextBlock cut = viewer_->document()->findBlockByNumber(1);
    EXPECT_TRUE(cut.text().startsWith(QStringLiteral("2:  ERROR begins xxx")));
    EXPECT_LT(cut.text().size(), 20000);
    EXPECT_TRUE(cut.text().contains(QStringLiteral("more characters")))
        << cut.text().right(80).toStdString();
    // Laid out whole inside the view's coordinates: a line too wide for
    // them is drawn from the wrong place, over the numbers at its left.
    QPlainTextEdit* view = viewer_->textView();
    for (QTextBlock block = viewer_->document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        ASSERT_GT(layout->lineCount(), 0) << block.blockNumber();
        const QTextLine line = layout->lineAt(0);
        EXPECT_GE(line.x(), 0.0) << block.blockNumber();
        EXPECT_GT(line.naturalTextWidth(), 0.0) << block.blockNumber();
        EXPECT_LT(line.naturalTextWidth(), 1.0e6) << block.blockNumber();
    }

    // The bookmark list cuts its row too; the bookmark keeps the whole line.
    ASSERT_EQ(viewer_->bookmarks().size(), 1);
    EXPECT_EQ(viewer_->bookmarks().first().lineText, huge);
    EXPECT_LT(viewer_->bookmarkList()->item(0)->text().size(), 20000);
    // The filter reads the whole line.
    viewer_->filterEdit()->setText(QStringLiteral("ends here"));
    settle();
    EXPECT_EQ(viewer_->rowCount(), 1);
    viewer_->filterEdit()->clear();
    settle();

    // Copying the cut line, or across it, gives every character of it.
    QTextCursor across(viewer_->document()->findBlockByNumber(0));
    across.setPosition(viewer_->document()->findBlockByNumber(2).position() + 5,
                       QTextCursor::KeepAnchor);
    view->setTextCursor(across);
    viewer_->copy();
    const QStringList copied = QApplication::clipboard()->text().split('\n');
    ASSERT_EQ(copied.size(), 3);
    EXPECT_EQ(copied[1], QStringLiteral("2:  ") + huge);
    viewer_->selectAll();
    viewer_->copy();
    EXPECT_EQ(QApplication::clipboard()->text().split('\n').value(1),
              QStringLiteral("2:  ") + huge);

    view->setTextCursor(QTextCursor(viewer_->document()->findBlockByNumber(0)));
    const QString png = vntest::freshScreenshot(vntest::screenshotFolder(),
                                                QStringLiteral("log-viewer-huge-line.png"));
    ASSERT_TRUE(viewer_->grab().save(png));
}

// The rows held are made again at every render and every scroll past them:
// a line of tens of megabytes was looked through and copied beside its
// number each time, holding the window for half a second at each look.
TEST_F(LogViewerTest, AHugeLineCostsARenderNoMoreThanAShortOne) {
    viewer_->show();
    const QString huge = QString(20 * 1024 * 1024, QLatin1Char('#')) + QStringLiteral(" ERROR");
    viewer_->setText({"before the long line", huge, "after the long line"});
    settle();
    QCheckBox* numbers = viewer_->findChild<QCheckBox*>();
    constexpr int kRenders = 10;
    // The baseline: making the shown line whole once per render, as each
    // render did (the renders now cost about a thirtieth of it).
    QElapsedTimer clock;
    clock.start();
    qint64 made = 0;
    for (int i = 0; i < kRenders; ++i) {
        made += (QStringLiteral("2:  ") + huge).size();
    }
    const qint64 baseline = clock.nsecsElapsed();
    clock.restart();
    for (int i = 0; i < kRenders; ++i) {
        numbers->setChecked(!numbers->isChecked());
    }
    const qint64 renders = clock.nsecsElapsed();
    EXPECT_GT(made, 0);
    EXPECT_LT(renders, baseline / 4) << kRenders << " renders took " << renders / 1000000
                                     << " ms, making the line " << baseline / 1000000 << " ms";
    EXPECT_TRUE(viewer_->document()->findBlockByNumber(1).text().startsWith(
        numbers->isChecked() ? QStringLiteral("2:  ###") : QStringLiteral("###")));
}

TEST_F(LogViewerTest, AStaleFilterEvaluationIsDroppedAndTheNewestIsShown) {
    viewer_->setText({"start", "an Error here", "a warning", "ERROR again", "WARNING: disk"});
    settle();
    FilterGate gate(QStringLiteral("error"));
    viewer_->setFilterGate(gate.function());
    viewer_->filterEdit()->setText(QStringLiteral("error"));
    ASSERT_TRUE(vntest::spinUntil([&] { return gate.heldStarted() == 1; }));
    // The user types on while "error" is still being evaluated.
    viewer_->filterEdit()->setText(QStringLiteral("warning"));
    settle();
    const QString warnings = QStringLiteral("3:  a warning\n5:  WARNING: disk");
    EXPECT_EQ(shown().toStdString(), warnings.toStdString());
    // The stale evaluation ends after the newer one: its rows never show.
    gate.open();
    ASSERT_TRUE(viewer_->workerPool()->waitForDone(30000));
    QCoreApplication::processEvents();  // its result, had it been kept
    EXPECT_FALSE(viewer_->busy());
    EXPECT_EQ(shown().toStdString(), warnings.toStdString());
    EXPECT_EQ(viewer_->rowCount(), 2);
    // A text set meanwhile replaces a running evaluation of the old one.
    FilterGate second(QStringLiteral("disk"));
    viewer_->setFilterGate(second.function());
    viewer_->filterEdit()->setText(QStringLiteral("disk"));
    ASSERT_TRUE(vntest::spinUntil([&] { return second.heldStarted() == 1; }));
    viewer_->setText({"a new disk", "no match", "disk full"});
    settle();
    EXPECT_EQ(shown().toStdString(), "1:  a new disk\n3:  disk full");
    second.open();
    ASSERT_TRUE(viewer_->workerPool()->waitForDone(30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(shown().toStdString(), "1:  a new disk\n3:  disk full");
}

TEST_F(LogViewerTest, AKeystrokeDropsTheEvaluationRunningForTheTextBeforeIt) {
    const QStringList lines{"start", "an Error here", "a warning", "ERROR again"};
    viewer_->setText(lines);
    settle();
    const QString whole = shown();
    FilterGate gate(QStringLiteral("error"));
    viewer_->setFilterGate(gate.function());
    viewer_->filterEdit()->setText(QStringLiteral("error"));
    ASSERT_TRUE(vntest::spinUntil([&] { return gate.heldStarted() == 1; }));
    // The user types on; "error" ends while the new text's pause still runs.
    // Only queued calls are delivered here, never the pause's timer.
    viewer_->filterEdit()->setText(QStringLiteral("error h"));
    gate.open();
    ASSERT_TRUE(viewer_->workerPool()->waitForDone(30000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_EQ(shown().toStdString(), whole.toStdString()) << "the rows of a text no longer typed";
    EXPECT_TRUE(viewer_->busy());
    settle();
    EXPECT_EQ(shown().toStdString(), "2:  an Error here");
}

TEST_F(LogViewerTest, AKeystrokeReturnsAtOnceOnABigLogAndTheMatchesFollow) {
    viewer_->show();
    const int n = 500000;
    QStringList lines;
    lines.reserve(n);
    for (int i = 0; i < n; ++i) {
        lines << (i % 997 == 0
                      ? QStringLiteral("ERROR: shader compile failed, object %1").arg(i)
                      : QStringLiteral("[render] 00:12:34 | mem 12.3 GB | tile %1").arg(i));
    }
    viewer_->setText(lines);
    settle();
    const QString before = viewer_->document()->firstBlock().text();

    FilterGate gate(QStringLiteral("error"));
    viewer_->setFilterGate(gate.function());
    viewer_->filterEdit()->setFocus();
    QElapsedTimer clock;
    clock.start();
    QTest::keyClicks(viewer_->filterEdit(), QStringLiteral("error"));
    const qint64 typed = clock.elapsed();
    // Far below one pass over the log: the keys only start the pause before
    // the evaluation (a generous bound for a loaded machine).
    EXPECT_LT(typed, 200) << "five keystrokes took " << typed << " ms";
    EXPECT_TRUE(viewer_->busy());
    EXPECT_EQ(gate.heldStarted() + gate.othersStarted(), 0) << "typing has not settled yet";
    // The evaluation is held on its worker while this thread goes on
    // answering events; the rows shown stay until the matches come.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(1);
    ASSERT_TRUE(vntest::spinUntil([&] { return gate.heldStarted() == 1 && ticks >= 20; }, 30000));
    EXPECT_EQ(gate.othersStarted(), 0) << "the five keystrokes are one evaluation";
    EXPECT_EQ(viewer_->document()->firstBlock().text(), before);
    EXPECT_TRUE(viewer_->busy());
    gate.open();
    settle();
    EXPECT_EQ(viewer_->rowCount(), (n + 996) / 997);
    EXPECT_EQ(viewer_->document()->firstBlock().text(),
              QStringLiteral("     1:  ERROR: shader compile failed, object 0"));
    EXPECT_LE(viewer_->document()->blockCount(), BookmarkText::windowRows);
    // The last match is reached through the whole-text scroll bar.
    viewer_->seekToBottom();
    EXPECT_EQ(viewer_->currentLine(), (n - 1) / 997 * 997);
    EXPECT_EQ(viewer_->bookmarks().size(), (n + 996) / 997) << "the bookmarks stay";
    const QString png = vntest::freshScreenshot(vntest::screenshotFolder(),
                                                QStringLiteral("log-viewer-big-log-filtered.png"));
    ASSERT_TRUE(viewer_->grab().save(png));
}

TEST_F(LogViewerTest, CopyUnderAFilterGivesEveryMatchOnceTheRestHasFollowedThePage) {
    viewer_->show();
    // More matches than the first page holds: the rest follows it.
    const int n = 5 * BookmarkText::windowRows;
    QStringList lines = numbered(n);
    QStringList expected;
    for (int i = 0; i < n; i += 3) {
        lines[i] = (i % 2 == 0 ? QStringLiteral("ERROR %1") : QStringLiteral("an eRRor %1")).arg(i);
        expected << QStringLiteral("%1:  %2").arg(i + 1, 4).arg(lines[i]);
    }
    lines[1] = QStringLiteral("err or, not a match");
    viewer_->setText(lines);
    settle();
    viewer_->filterEdit()->setText(QStringLiteral("Error"));
    settle();
    ASSERT_GT(expected.size(), BookmarkText::windowRows);
    ASSERT_EQ(viewer_->rowCount(), expected.size());
    viewer_->selectAll();
    viewer_->copy();
    EXPECT_EQ(QApplication::clipboard()->text().split('\n'), expected);
    // The same from the far end of the matches (the document refilled).
    viewer_->seekToBottom();
    EXPECT_EQ(viewer_->textView()->textCursor().block().text(), expected.last());
    viewer_->selectAll();
    QApplication::clipboard()->clear();
    viewer_->copy();
    EXPECT_EQ(QApplication::clipboard()->text().split('\n'), expected);
}

TEST_F(LogViewerTest, TheRowsHeldAndTheirColoursReachTheDocumentAsOneEdit) {
    // Every shown row holds keywords: coloured as changes of their own, the
    // view would lay the document out again for each (a stall of tens of
    // milliseconds per page on the GUI thread).
    viewer_->show();
    const int n = 6 * BookmarkText::windowRows;
    QStringList lines;
    for (int i = 0; i < n; ++i) {
        lines << (i % 2 == 0 ? QStringLiteral("ERROR %1 WARNING, INFO").arg(i)
                             : QStringLiteral("quiet %1").arg(i));
    }
    viewer_->setText(lines);
    settle();
    QSignalSpy changes(viewer_->document(), &QTextDocument::contentsChange);
    viewer_->filterEdit()->setText(QStringLiteral("error"));
    settle();
    ASSERT_EQ(viewer_->rowCount(), n / 2);
    EXPECT_LE(changes.count(), 8) << "the filter's page and rest";
    const QString first = viewer_->document()->firstBlock().text();
    EXPECT_EQ(first, QStringLiteral("   1:  ERROR 0 WARNING, INFO"));
    EXPECT_EQ(colourAt(0, first.indexOf("ERROR")), QColor("red"));
    EXPECT_EQ(colourAt(0, first.indexOf("WARNING")), QColor("yellow"));
    EXPECT_EQ(colourAt(0, first.indexOf("INFO")), QColor("green"));
    // Moving far down the matches refills the document, again as one edit.
    changes.clear();
    const int far = n / 2 - 10;
    viewer_->scrollBar()->setValue(far);
    ASSERT_LE(viewer_->firstRow(), far);
    EXPECT_LE(changes.count(), 4) << "the clearing, the font and the rows";
    const QString row = viewer_->document()->findBlockByNumber(far - viewer_->firstRow()).text();
    EXPECT_EQ(row, QStringLiteral("%1:  ERROR %2 WARNING, INFO").arg(2 * far + 1).arg(2 * far));
    EXPECT_EQ(colourAt(far - viewer_->firstRow(), row.indexOf("INFO")), QColor("green"));
}

// A running frame's log grows at its end, mostly after its last line break:
// read again, it costs what it added, not a render of the whole log, and
// the bookmark chosen, the place in view and the filter stay. Its last line
// is written on (a line break that ends it, progress written over itself)
// and shows as it now reads.
TEST_F(LogViewerTest, AGrowingLogCostsWhatItAddsAndKeepsTheBookmarkChosen) {
    viewer_->show();
    constexpr int kLines = 200000;
    constexpr int kAdded = 10;
    QString text;
    for (int i = 1; i <= kLines; ++i) {
        text += i == 150 ? QStringLiteral("an Error early\n") : QStringLiteral("line %1\n").arg(i);
    }
    // Both ways a log comes in: one text (the log panes) or its lines.
    const auto give = [](BookmarkText& viewer, const QString& log, bool asText) {
        if (asText) {
            viewer.setLogText(log);
        } else {
            viewer.setText(log.split(QLatin1Char('\n')));
        }
    };
    // What a text costs the viewer: the rows it writes into the document and
    // the lines it hands to the filter and the bookmark scan.
    struct Cost {
        qint64 rows = 0;
        qint64 lines = 0;
    };
    const auto costOf = [&](BookmarkText& viewer, const QString& log, bool asText) {
        const Cost before{viewer.rowsWritten(), viewer.linesGiven()};
        give(viewer, log, asText);
        EXPECT_TRUE(vntest::spinUntil([&] { return !viewer.busy(); }, 30000));
        return Cost{viewer.rowsWritten() - before.rows, viewer.linesGiven() - before.lines};
    };
    for (const bool asText : {true, false}) {
        for (const QString& filter : {QString(), QStringLiteral("line 19")}) {
            SCOPED_TRACE((asText ? "a text" : "lines") +
                         (" under \"" + filter.toStdString() + "\""));
            viewer_ = std::make_unique<BookmarkText>();
            SetUp();
            viewer_->show();
            viewer_->filterEdit()->setText(filter);
            give(*viewer_, text, asText);
            settle();
            ASSERT_EQ(viewer_->bookmarks().size(), 1);
            viewer_->bookmarkList()->setCurrentRow(0);
            const QListWidgetItem* chosen = viewer_->bookmarkList()->item(0);
            const int scroll = viewer_->scrollBar()->value();
            const QTextBlock firstBlock = viewer_->document()->firstBlock();
            const int rowsBefore = viewer_->rowCount();
            QString grown = text;
            for (int i = 1; i <= kAdded; ++i) {
                grown += QStringLiteral("line 19%1 added\n").arg(i);
            }
            const Cost appended = costOf(*viewer_, grown, asText);
            settle();
            EXPECT_EQ(appended.rows, 0) << "the rows in view were written again";
            EXPECT_EQ(viewer_->document()->firstBlock(), firstBlock) << "the document was rebuilt";
            EXPECT_EQ(viewer_->rowCount(), rowsBefore + kAdded);
            EXPECT_EQ(viewer_->scrollBar()->value(), scroll);
            EXPECT_EQ(viewer_->bookmarkList()->item(0), chosen);
            EXPECT_EQ(viewer_->bookmarkList()->currentRow(), 0);
            EXPECT_EQ(viewer_->textView()->extraSelections().size(), 1)
                << "the bookmark's highlight";
            EXPECT_EQ(viewer_->filterEdit()->text(), filter);
            // What a fresh viewer takes for the same log, side by side: the
            // grown log costs a small part of it.
            BookmarkText fresh;
            fresh.resize(viewer_->size());
            fresh.show();
            fresh.filterEdit()->setText(filter);
            const Cost loaded = costOf(fresh, grown, asText);
            EXPECT_GE(loaded.rows, qint64(BookmarkText::windowRows) / 2);
            EXPECT_GE(loaded.lines, kLines);
            // The last line held (the empty one after the last line break)
            // and the lines added, for the filter and for the scan.
            EXPECT_LE(appended.lines, 2 * (kAdded + 1)) << "of " << loaded.lines;
            // The end shows the lines added under their numbers.
            viewer_->seekToBottom();
            EXPECT_EQ(viewer_->textView()->textCursor().block().text(),
                      filter.isEmpty() ? QStringLiteral("200011:  ")
                                       : QStringLiteral("200010:  line 1910 added"));
        }
    }
    // The last line written on: its row shows what it reads now, and its
    // bookmark follows it; the rows before it stay.
    viewer_ = std::make_unique<BookmarkText>();
    SetUp();
    viewer_->show();
    viewer_->setLogText(QStringLiteral("line 1\nline 2\nrendering 10%"));
    settle();
    const QTextBlock firstBlock = viewer_->document()->firstBlock();
    viewer_->setLogText(QStringLiteral("line 1\nline 2\nrendering 10%\r50%\rError at 60%\nline 4"));
    settle();
    EXPECT_EQ(viewer_->document()->firstBlock(), firstBlock);
    EXPECT_EQ(shown(), QStringLiteral("1:  line 1\n2:  line 2\n3:  Error at 60%\n4:  line 4"));
    EXPECT_EQ(rows(), QStringList{"3: Error at 60%"});
}

TEST_F(LogViewerTest, RefreshAsksTheOwnerAndWaitsThreeSeconds) {
    QSignalSpy asked(viewer_.get(), &BookmarkText::refreshLogs);
    auto* button = viewer_->findChild<QPushButton*>(QStringLiteral("refreshButton"));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(asked.count(), 1);
    EXPECT_FALSE(button->isEnabled());
    vntest::spinFor(2500);
    EXPECT_FALSE(button->isEnabled());
    ASSERT_TRUE(vntest::spinUntil([&] { return button->isEnabled(); }, 2000));
}

TEST(FixedWidthTextTest, OpensAtTheFirstLine) {
    ui::widget::FixedWidthText pane;
    pane.resize(300, 200);
    pane.setText(numbered(500).join('\n'));
    pane.textView()->moveCursor(QTextCursor::End);
    pane.setText(numbered(600).join('\n'));
    EXPECT_EQ(pane.textView()->textCursor().position(), 0);
    pane.clear();
    EXPECT_TRUE(pane.textView()->toPlainText().isEmpty());
}

}  // namespace
