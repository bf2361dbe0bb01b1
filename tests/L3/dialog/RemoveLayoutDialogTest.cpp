// The layout removal dialog and flow without central preferences.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "config/InternalConfigManager.h"
#include "ui/dialog/RemoveLayoutDialog.h"

namespace {

// No central store in these tests: nothing is asked of any database.
void centralOff() {
    // The override is static, so it outlasts the test that sets it. Both tests call this before
    // they build or run the dialog.
    config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
}

TEST(RemoveLayoutDialog, FormAndEmptyListWithoutCentralPreferences) {
    centralOff();
    ui::dialog::RemoveLayoutDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Remove Layouts"));
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("layoutList"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(dialog.selectedLayouts().isEmpty());
    list->addItem(QStringLiteral("b"));
    list->addItem(QStringLiteral("a"));
    // The names went in as b, then a, so the expected a, b is not the order of adding. Both stay
    // selected only because the list allows extended selection.
    list->item(1)->setSelected(true);
    list->item(0)->setSelected(true);
    EXPECT_EQ(dialog.selectedLayouts(), (QStringList{"a", "b"}));
}

TEST(RemoveLayoutDialog, OkWithNothingSelectedAsksWithoutSuffixAndReloadsOnYes) {
    centralOff();
    auto s = config::InternalConfigManager::settings(false);
    // Drops a value an earlier run may have stored under this key, so the flow starts from the
    // same settings each time.
    s->remove(QStringLiteral("showDialog/VORNUI_REMOVE_LAYOUTS"));
    QString title;
    QString text;
    int step = 0;
    QTimer timer;
    // The flow below blocks in modal windows, so a timer has to press their buttons. Each tick
    // acts on whichever window is modal then; after 1000 ticks, about ten seconds, it stops.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++step > 1000) {
            timer.stop();
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // Title and text are copied before the click, which closes the box.
            title = box->windowTitle();
            text = box->text();
            box->button(QMessageBox::Yes)->click();
        } else if (auto* dialog = qobject_cast<ui::dialog::RemoveLayoutDialog*>(modal)) {
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        }
    });
    timer.start(10);
    int reloads = 0;
    ui::dialog::removeLayoutsAfterAsking([&] { ++reloads; });
    timer.stop();
    EXPECT_EQ(title, QStringLiteral("Remove layout?"));
    EXPECT_EQ(text, QStringLiteral("Removing layout "));
    EXPECT_EQ(reloads, 1);
}

}  // namespace
