// The log viewer: numbering, filtering, keyword colours, bookmarks with
// their ignore expressions and seeks, a log that grows, the refresh button;
// and the fixed-width pane.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <memory>

#include "EventLoopHelpers.h"
#include "ui/widget/BookmarkText.h"
#include "ui/widget/FixedWidthText.h"

namespace {

using ui::widget::BookmarkText;

QStringList numbered(int n, const QString& text = QStringLiteral("line")) {
    QStringList lines;
    for (int i = 1; i <= n; ++i) {
        lines << QStringLiteral("%1 %2").arg(text).arg(i);
    }
    return lines;
}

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
    void settle() { ASSERT_TRUE(vntest::spinUntil([&] { return !viewer_->busy(); }, 20000)); vntest::spinFor(5); }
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
    EXPECT_EQ(colourAt(2, 4), QColor());  // only INFO of INFORMATION
    EXPECT_EQ(colourAt(3, 7), QColor("yellow"));  // the S of WARNINGS
    EXPECT_EQ(colourAt(3, 18), QColor("red"));    // the S of ERRORS
    EXPECT_EQ(viewer_->document()->findBlockByNumber(4).text(), QStringLiteral("a < b && c > d ERROR"));
    EXPECT_EQ(colourAt(4, 15), QColor("red"));

    // Far down a long log the colour comes with the scrolling.
    QStringList lines = numbered(5000);
    lines[4500] = QStringLiteral("ERROR far down");
    viewer_->setText(lines);
    settle();
    viewer_->textView()->verticalScrollBar()->setValue(4490);
    EXPECT_EQ(colourAt(4500, 0), QColor("red"));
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
    EXPECT_EQ(viewer_->document()->findBlockByNumber(20).text(), QStringLiteral("21:  an Error at the end"));
    EXPECT_EQ(rows(), QStringList{"21: an Error at the end"});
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
