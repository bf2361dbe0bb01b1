/*
 * Wraps a list widget and turns its item signals into two of its own: selectionChanged with the
 * chosen texts, and valueChanged when entries are edited or removed. Entries are stored in the
 * inner list alone, and cleanList is the step that keeps blank ones out, both after a bulk load
 * and after an edit. The add and remove buttons work on the same list; their frame is hidden when
 * the widget is not editable.
 */
#include "ui/widget/inputs/ListWidget.h"

#include <QListWidget>
#include <QRegularExpression>
#include <QSignalBlocker>

#include "exception/Assert.h"
#include "ui/widget/basics/ButtonIcons.h"
#include "ui_ListWidget.h"

namespace ui {
namespace widget {

namespace {
const QString kSource = QStringLiteral("src/L3/ui/widget/listWidget");
}

ListWidget::ListWidget(QWidget* parent, bool editable)
    : Widget(parent), form_(new Ui_ListWidget), editable_(editable) {
    form_->setupUi(this);
    form_->listWidget->setContextMenuPolicy(Qt::NoContextMenu);
    if (!editable_) {
        form_->buttonFrame->hide();
    }
    QListWidget* list = form_->listWidget;
    // The lambda emits from this widget, so blocking this widget's signals silences
    // selectionChanged while the inner list goes on updating.
    connect(list, &QListWidget::itemSelectionChanged, list,
            [this] { emit selectionChanged(selection()); });
    connect(list, &QListWidget::itemChanged, list, [this] {
        cleanList();
        emit valueChanged();
    });
    connect(form_->addItemButton, &QToolButton::released, form_->addItemButton,
            [this] { addEntry(); });
    connect(form_->removeItemButton, &QToolButton::released, form_->removeItemButton,
            [this] { removeSelectedEntries(); });
    support::decorateAddRemoveButton(form_->addItemButton, QStringLiteral("add.png"));
    support::decorateAddRemoveButton(form_->removeItemButton, QStringLiteral("remove.png"));
}

ListWidget::~ListWidget() {
    // Frees only the structure of pointers; the child widgets belong to this widget through Qt's
    // parent link.
    delete form_;
}

QListWidget* ListWidget::listWidget() {
    return form_->listWidget;
}

const QListWidget* ListWidget::listWidget() const {
    return form_->listWidget;
}

int ListWidget::count() const {
    return form_->listWidget->count();
}

void ListWidget::addItems(const QStringList& items) {
    // The new items replace the old ones, despite the method's name.
    form_->listWidget->clear();
    form_->listWidget->addItems(items);
    cleanList();
}

void ListWidget::cleanList() {
    QListWidget* list = form_->listWidget;
    // Changing an item's flags makes the list emit itemChanged, whose handler calls this method
    // again; the block prevents that recursion.
    const QSignalBlocker block(list);
    static const QRegularExpression blank(QStringLiteral("^\\s*$"));
    int row = 0;
    while (row < list->count()) {
        QListWidgetItem* item = list->item(row);
        exception::zavAssert(item != nullptr, kSource, __LINE__,
                             QStringLiteral("Invalid list widget item in a list widget"));
        if (editable_) {
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        }
        if (blank.match(item->text()).hasMatch()) {
            // takeItem hands the item over to the caller, so it must be deleted here. The next
            // entry moves up into the same row, which is why row stays put: in "a", " ", "b",
            // removing row 1 brings "b" to row 1.
            delete list->takeItem(row);
            continue;
        }
        ++row;
    }
}

void ListWidget::setMultiSelect(bool multiSelect) {
    form_->listWidget->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection
                                                    : QAbstractItemView::SingleSelection);
}

bool ListWidget::multiSelect() const {
    return form_->listWidget->selectionMode() == QAbstractItemView::ExtendedSelection;
}

void ListWidget::setSelection(const QStringList& selection) {
    QListWidget* list = form_->listWidget;
    const bool single = !multiSelect();
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        const bool chosen = selection.contains(item->text());
        // With single selection the last match in row order wins: for entries a, b, c and a wanted
        // list of c and a, row 0 is chosen first and then gives way to c.
        if (chosen && single) {
            list->clearSelection();
        }
        // Set item by item, so a change that touches several rows can emit selectionChanged
        // several times, with partial selections in between. Callers that want quiet block this
        // widget's signals.
        item->setSelected(chosen);
    }
}

QStringList ListWidget::selection() const {
    QStringList texts;
    for (const QListWidgetItem* item : form_->listWidget->selectedItems()) {
        texts.append(item->text());
    }
    return texts;
}

void ListWidget::addEntry() {
    QListWidget* list = form_->listWidget;
    auto* item = new QListWidgetItem(QString());
    // List items are not editable by default, and editItem below needs the flag.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    {
        // The empty entry counts once its edit is committed.
        const QSignalBlocker block(list);
        list->addItem(item);
    }
    list->setCurrentItem(item);
    list->editItem(item);
}

void ListWidget::removeSelectedEntries() {
    // selectedItems returns a list of its own, so deleting items does not disturb the loop; an
    // item's destructor takes it out of the widget.
    for (QListWidgetItem* item : form_->listWidget->selectedItems()) {
        delete item;
    }
    // Removing an item does not emit itemChanged, so the change is announced here.
    emit valueChanged();
}

}  // namespace widget
}  // namespace ui
