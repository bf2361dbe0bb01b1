/*
 * Turns the user's choice of columns into rows of typed search fields and their terms into one
 * filter text. setModel collects the titles on offer, a choice in the combo box leads to addField,
 * and each field change, addition or removal rebuilds the whole text and emits it. A column's
 * title is the key throughout: it ties together the combo entry, the row's label and the list of
 * titles in use. Table rows, fields_ and titlesInUse_ therefore have to change together, followed
 * by updateAddFieldCombo.
 */
#include "ui/widget/lists/AdvancedFilterWidget.h"

#include <QDateTime>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>

#include "model/VornItemModel.h"
#include "ui/widget/lists/DynamicSearchFieldWidget.h"
#include "ui/widget/lists/FieldTypeWidget.h"
#include "ui/widget/lists/FieldTypes.h"
#include "ui_AdvancedFilterWidget.h"

namespace ui {
namespace widget {

namespace {
// The combo box's first entry is a prompt and not a column; addField recognises it by this text.
const QString& addText() {
    static const QString text = QStringLiteral("Add...");
    return text;
}

// removeField finds a row by comparing with this same label, so both places must build it here.
QString rowLabel(const QString& title) {
    return title + QLatin1Char(' ');
}

// The date columns' texts are read as date-times; whatever they hold, the
// column gets a date field.
QVariant asDateTime(const QVariant& value) {
    const QString text = value.toString();
    QDateTime parsed = QDateTime::fromString(text, QStringLiteral("yyyy/MM/dd hh:mm:ss ap"));
    if (!parsed.isValid()) {
        // A time alone is taken as today's: "02:30:00 pm" becomes 14:30 of the current date. A
        // text in neither form leaves an invalid date-time, still wrapped in a variant of that
        // type.
        const QTime time = QTime::fromString(text, QStringLiteral("hh:mm:ss ap"));
        if (time.isValid()) {
            parsed = QDateTime(QDate::currentDate(), time);
        }
    }
    return QVariant(parsed);
}

// The value a field is built from: text, 32-bit integer and date-time
// values have a field kind; any other value that has a text form is
// offered as text (the filter language compares cells by their text).
QVariant fieldValue(const QVariant& value) {
    // Building a field serves here as a test of whether the value's type has a field kind. An
    // invalid result from this function makes addField add no row.
    if (fieldtype::buildField(value)) {
        return value;
    }
    if (value.canConvert<QString>()) {
        return QVariant(value.toString());
    }
    return QVariant();
}
}  // namespace

AdvancedFilterWidget::AdvancedFilterWidget(QWidget* parent)
    : QWidget(parent), ui_(new Ui::AdvancedFilterWidget) {
    ui_->setupUi(this);
    ui_->syncToSupervisor->hide();
    ui_->refreshSupervisor->hide();
    // The rows' "-" buttons are 22 x 22: no theme padding may hide their text.
    ui_->searchTermsTable->setStyleSheet(QStringLiteral(
        "QTableView::item:hover { background-color: transparent; } QToolButton { padding: 0px; }"));
    setWindowFlags(Qt::Popup);
    // Title label, search field and remove button.
    ui_->searchTermsTable->setColumnCount(3);
    resize(400, 200);
    connect(ui_->clearButton, &QToolButton::clicked, this, &AdvancedFilterWidget::clear);
    updateAddFieldCombo();
}

AdvancedFilterWidget::~AdvancedFilterWidget() {
    delete ui_;
}

void AdvancedFilterWidget::setModel(const std::shared_ptr<QAbstractItemModel>& model,
                                    const ::util::ListColumns& columns) {
    model_ = model;
    columns_ = columns;
    offeredTitles_.clear();
    QMap<QString, int> offered;
    // Only columns known to both the model and the table are looked at: a model of 12 columns with
    // a table of 10 gives 10, and no model gives none, leaving just the prompt in the combo box.
    const int count = model_ ? qMin(model_->columnCount(), columns_.count()) : 0;
    for (int c = 0; c < count; ++c) {
        if ((columns_.at(c).filter & ::util::kFilterPanel) == 0u) {
            continue;
        }
        const QString title = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        offeredTitles_.append(title);
        // If two columns had the same title, the later one's number would replace the earlier
        // one's.
        offered.insert(title, c);
    }
    updateAddFieldCombo();
    // One add-field reaction, with this model's columns.
    disconnect(addFieldConnection_);
    // The lambda keeps its own copy of the title map, so the previous connection has to go first:
    // with both alive, one choice would run addField twice, once with the old columns.
    addFieldConnection_ =
        connect(ui_->addFieldCombo, &QComboBox::currentTextChanged, this,
                [this, offered](const QString& title) { addField(title, offered); });
}

void AdvancedFilterWidget::addField(const QString& title, const QMap<QString, int>& columns) {
    if (title == addText() || !model_) {
        return;
    }
    const int column = columns.value(title, 0);
    // The first row below the level rows (a bounded walk: one step a level).
    QModelIndex first = model_->index(0, 0, QModelIndex());
    for (int depth = 0; depth < 64 && first.isValid() && model_->hasChildren(first); ++depth) {
        first = model_->index(0, 0, first);
    }
    QVariant value = first.isValid()
                         ? model_->data(first.sibling(first.row(), column), Qt::EditRole)
                         : QVariant();
    // An empty list or an empty cell gives no value to decide the field's kind from, so no row is
    // added and the title stays on offer.
    if (!value.isValid() || value.isNull()) {
        return;
    }
    if (column < columns_.count() && columns_.at(column).date) {
        value = asDateTime(value);
    }
    value = fieldValue(value);
    if (!value.isValid()) {
        return;
    }

    QTableWidget* table = ui_->searchTermsTable;
    const int row = table->rowCount();
    table->insertRow(row);
    table->setCellWidget(row, 0, new QLabel(rowLabel(title), this));
    auto* field = new DynamicSearchFieldWidget(title, title, value, value);
    fields_.append(field);
    // The changed field's own text is ignored: listeners receive the text of all fields, rebuilt
    // each time.
    connect(field, &DynamicSearchFieldWidget::searchUpdated, this,
            [this](const QString&) { emit searchUpdated(buildSearchString()); });
    table->setCellWidget(row, 1, field);
    auto* remove = new QToolButton(this);
    remove->setText(QStringLiteral("-"));
    remove->setFixedSize(22, 22);
    // Removal goes by title because row numbers shift when a row above is taken out.
    connect(remove, &QToolButton::clicked, this, [this, title] { removeField(title); });
    table->setCellWidget(row, 2, remove);

    fitToTable();
    // Entered before the combo box is refilled, which leaves out the titles in use; a column can
    // thus have only one row at a time.
    titlesInUse_.append(title);
    updateAddFieldCombo();
    emit searchUpdated(buildSearchString());
}

// Works from the inside out: cells, table, panel width, then frame and panel. A table 300 pixels
// wide gives a panel 350 wide.
void AdvancedFilterWidget::fitToTable() {
    QTableWidget* table = ui_->searchTermsTable;
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
    table->adjustSize();
    setFixedWidth(table->width() + 50);
    ui_->frame->adjustSize();
    adjustSize();
}

void AdvancedFilterWidget::removeField(const QString& title) {
    QTableWidget* table = ui_->searchTermsTable;
    const QString label = rowLabel(title);
    for (int row = 0; row < table->rowCount(); ++row) {
        auto* text = qobject_cast<QLabel*>(table->cellWidget(row, 0));
        if (text == nullptr || text->text() != label) {
            continue;
        }
        if (auto* field = qobject_cast<DynamicSearchFieldWidget*>(table->cellWidget(row, 1))) {
            // Taken from the list before the row goes, because the table disposes of its cell
            // widgets with the row and buildSearchString would otherwise read a field that is
            // gone.
            fields_.removeOne(field);
        }
        table->removeRow(row);
        break;
    }
    titlesInUse_.removeOne(title);
    updateAddFieldCombo();
    emit searchUpdated(buildSearchString());
}

QString AdvancedFilterWidget::buildSearchString() const {
    QStringList terms;
    for (const DynamicSearchFieldWidget* field : fields_) {
        const QString term = field->searchTerm();
        // Fields without a term are skipped, so no doubled separators arise: three fields with the
        // middle one blank give two terms and one separator.
        if (!term.isEmpty()) {
            terms << term;
        }
    }
    return terms.join(fieldtype::termSeparator());
}

void AdvancedFilterWidget::updateAddFieldCombo() {
    QComboBox* combo = ui_->addFieldCombo;
    // Clearing and refilling change the current text. Unblocked, the empty text would reach
    // addField as a choice and, missing from the map, fall back to column 0. The earlier blocking
    // state is restored at the end.
    const bool blocked = combo->blockSignals(true);
    combo->clear();
    combo->addItem(addText());
    for (const QString& title : offeredTitles_) {
        if (!titlesInUse_.contains(title)) {
            combo->addItem(title);
        }
    }
    combo->setCurrentIndex(0);
    combo->blockSignals(blocked);
}

void AdvancedFilterWidget::clearContents() {
    QTableWidget* table = ui_->searchTermsTable;
    table->clear();
    table->setColumnCount(3);
    table->setRowCount(0);
    titlesInUse_.clear();
    updateAddFieldCombo();
    // The list holds bare pointers to widgets the table owned. Until it is emptied they refer to
    // removed fields, so no search text may be built between removing the rows and this line.
    fields_.clear();
}

void AdvancedFilterWidget::clear() {
    clearContents();
    // No fields are left, so listeners receive an empty text.
    emit searchUpdated(buildSearchString());
}

void AdvancedFilterWidget::setSearchString(const QString& /*text*/) {
    clearContents();
}

void AdvancedFilterWidget::open() {
    show();
    adjustSize();
}

void AdvancedFilterWidget::focusOutEvent(QFocusEvent* /*event*/) {
    // The panel is only hidden: its rows and their terms are there again at the next open().
    hide();
}

namespace util {
// Strict, so equal lengths compare false both ways and it can serve as a sort order, longest
// first. Lengths are in UTF-16 units.
bool stringLongerThan(const QString& a, const QString& b) {
    return a.size() > b.size();
}
}  // namespace util

}  // namespace widget
}  // namespace ui
