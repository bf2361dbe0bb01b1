/*
 * Builds and refreshes an editor for a list of texts. The config's string list fills a QListWidget
 * inside a ListWidget; adding, removing or editing an entry ends in util::storeStringListSettings,
 * which rebuilds the whole list from the rows. Edits arrive through itemChanged, which marking an
 * entry editable sets off as well, so filling has to happen before the connection is made or with
 * signals blocked.
 */
#include "ui/control/QStringListControl.h"

#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/IConfig.h"
#include "exception/Assert.h"
#include "ui/control/EditorSupport.h"
#include "ui/widget/inputs/ListWidget.h"

namespace ui {
namespace control {

namespace {

// One chooser shared by all controls, created empty on first use. It is looked up at each click on
// the add button, so a replacement also affects editors that already exist, and setting an empty
// function brings the dialog back.
QStringListControl::DirectoryChooser& chooser() {
    static QStringListControl::DirectoryChooser chooser;
    return chooser;
}

QString chooseDirectory(QWidget* parent) {
    if (chooser()) {
        return chooser()(parent);
    }
    // A cancelled dialog returns an empty string, which the add handler takes as "add nothing".
    return QFileDialog::getExistingDirectory(parent, QObject::tr("Choose path"), QString(),
                                             QFileDialog::ShowDirsOnly);
}

// List items made from plain strings are not editable by default, so this has to run after every
// refill.
void makeEntriesEditable(QListWidget* list) {
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        VN_ASSERT(item != nullptr, QStringLiteral("Invalid list widget item"));
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
}

}  // namespace

void QStringListControl::setDirectoryChooser(DirectoryChooser directoryChooser) {
    chooser() = std::move(directoryChooser);
}

EditorPair QStringListControl::createWidget_(QWidget* parent,
                                             const std::shared_ptr<config::IConfig>& config) {
    VN_ASSERT(parent != nullptr, QStringLiteral("Invalid parent widget"));
    VN_ASSERT(config != nullptr, QStringLiteral("Invalid config"));
    // Built without a parent, so the receiver of the returned pair has to place it. The frame
    // holds list and buttons; the second part, input, is the type updateWidget_ casts to.
    auto* frame = new QFrame(nullptr);
    auto* input = new widget::ListWidget(frame, false);
    QListWidget* list = input->listWidget();
    list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
    input->addItems(config->value().toStringList());
    makeEntriesEditable(list);

    auto* layout = new QVBoxLayout(frame);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(input);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(0);
    buttons->setContentsMargins(0, 0, 0, 0);
    QToolButton* add = support::makeIconButton(frame, QStringLiteral("add.png"));
    QToolButton* remove = support::makeIconButton(frame, QStringLiteral("remove.png"));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addItem(new QSpacerItem(5, 5, QSizePolicy::Expanding, QSizePolicy::Fixed));
    layout->addLayout(buttons);

    // Read once here: a later change of this key does not alter an editor already built.
    const bool directories =
        config->keyValue(QStringLiteral("list_type")).toString() == QLatin1String("directory");
    QObject::connect(add, &QToolButton::clicked, list, [list, directories] {
        QString text = QStringLiteral("New");
        if (directories) {
            text = chooseDirectory(list);
            if (text.isEmpty()) {
                return;
            }
        }
        // The item joins the list before its flags change, because an item outside a list reports
        // no change. The entry is thus first stored as "New" or the chosen directory, and again if
        // the editor opened below changes the text.
        auto* item = new QListWidgetItem(text);
        list->addItem(item);
        // A change of the entry: the list's clean-up and the write follow.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        list->setCurrentItem(item);
        list->editItem(item);
    });
    QObject::connect(remove, &QToolButton::clicked, list, [list, config] {
        // Deleting an item also takes it out of its list, and selectedItems returns a separate
        // list, so the loop is not disturbed. Removal emits no itemChanged, hence the explicit
        // write.
        qDeleteAll(list->selectedItems());
        util::storeStringListSettings(config, list);
    });
    QObject::connect(list, &QListWidget::itemChanged, list,
                     [list, config] { util::storeStringListSettings(config, list); });
    return {frame, input};
}

void QStringListControl::updateWidget_(QWidget* widget,
                                       const std::shared_ptr<config::IConfig>& config) {
    VN_ASSERT(widget != nullptr, QStringLiteral("Invalid widget"));
    VN_ASSERT(config != nullptr, QStringLiteral("Invalid config"));
    auto* input = qobject_cast<widget::ListWidget*>(widget);
    if (input == nullptr) {
        return;
    }
    QListWidget* list = input->listWidget();
    // The inner list too: marking the entries editable is a change of each.
    const QSignalBlocker blockInput(input);
    const QSignalBlocker blockList(list);
    list->clear();
    list->addItems(config->value().toStringList());
    // Unblocked, three loaded entries would cause three writes of the whole list here.
    makeEntriesEditable(list);
}

namespace util {

void storeStringListSettings(const std::shared_ptr<config::IConfig>& config,
                             const QListWidget* list) {
    QStringList entries;
    for (int row = 0; row < list->count(); ++row) {
        const QString text = list->item(row)->data(Qt::DisplayRole).toString();
        // Rows "a", "" and "a" are stored as "a", "a".
        if (!text.isEmpty()) {
            entries.append(text);
        }
    }
    config->setValue(QVariant(entries), false);
}

}  // namespace util

}  // namespace control
}  // namespace ui
