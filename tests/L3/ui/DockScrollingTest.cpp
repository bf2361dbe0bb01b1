// A dock's contents in its scroll area: the dock asks for what its contents
// need, as it did without the area, until the window lets its docks shrink;
// then it asks for little and its contents scroll.
#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QScrollArea>

#include "ui/DockScrolling.h"

namespace {

// A row that cannot wrap, `width` pixels wide, over a line of text.
QWidget* contentsOf(int width) {
    auto* contents = new QWidget;
    auto* layout = new QVBoxLayout(contents);
    auto* row = new QLabel(QStringLiteral("a row of controls"));
    row->setMinimumWidth(width);
    layout->addWidget(row);
    layout->addWidget(new QLabel(QStringLiteral("below it")));
    return contents;
}

QSize settled(QDockWidget* dock) {
    QCoreApplication::processEvents();
    return dock->minimumSizeHint();
}

TEST(DockScrolling, ADockAsksForItsContentsUntilItsWindowLetsItShrink) {
    QMainWindow window;
    auto* plain = new QDockWidget(QStringLiteral("plain"), &window);
    plain->setWidget(contentsOf(600));
    auto* scrolled = new QDockWidget(QStringLiteral("scrolled"), &window);
    QWidget* contents = contentsOf(600);
    scrolled->setWidget(contents);
    window.addDockWidget(Qt::LeftDockWidgetArea, plain);
    window.addDockWidget(Qt::RightDockWidgetArea, scrolled);
    ui::scrollDockContentsWhenSmall(scrolled);
    ui::scrollDockContentsWhenSmall(scrolled);  // once only
    ASSERT_NE(qobject_cast<QScrollArea*>(scrolled->widget()), nullptr);
    EXPECT_EQ(qobject_cast<QScrollArea*>(scrolled->widget())->widget(), contents);
    EXPECT_EQ(ui::dockContents(scrolled), contents);
    EXPECT_EQ(ui::dockContents(plain), plain->widget());
    EXPECT_FALSE(contents->autoFillBackground());

    // As it was without the area.
    EXPECT_EQ(settled(scrolled), settled(plain));
    EXPECT_EQ(scrolled->sizeHint(), plain->sizeHint());

    ui::letDockContentsShrink(&window, true);
    EXPECT_LT(settled(scrolled).width(), 200);
    EXPECT_LT(settled(scrolled).height(), settled(plain).height());
    EXPECT_EQ(settled(plain), plain->minimumSizeHint());

    // A dock scrolled later takes the window's setting.
    auto* later = new QDockWidget(QStringLiteral("later"), &window);
    later->setWidget(contentsOf(600));
    window.addDockWidget(Qt::RightDockWidgetArea, later);
    ui::scrollDockContentsWhenSmall(later);
    EXPECT_LT(settled(later).width(), 200);

    ui::letDockContentsShrink(&window, false);
    EXPECT_EQ(settled(scrolled), settled(plain));
    EXPECT_EQ(settled(later), settled(plain));
}

// Contents that grow after they were put into the area (a level added to a
// list's row, a plug-in's panel built) widen the dock as they did before.
TEST(DockScrolling, ContentsThatGrowWidenTheDock) {
    QMainWindow window;
    auto* dock = new QDockWidget(QStringLiteral("growing"), &window);
    QWidget* contents = contentsOf(200);
    dock->setWidget(contents);
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    ui::scrollDockContentsWhenSmall(dock);
    window.show();
    const int before = settled(dock).width();
    EXPECT_GE(before, 200);
    auto* wider = new QLabel(QStringLiteral("a wider row"));
    wider->setMinimumWidth(700);
    contents->layout()->addWidget(wider);
    EXPECT_GE(settled(dock).width(), 700);
}

}  // namespace
