/*
 * Edits a text of joined values either directly or by ticking choices in a fold-out table. The
 * line edit holds the only lasting value; the table is a view of it that fillTable builds from
 * what the Python selector lists and from the values found in the text. Ticking a button goes the
 * other way: writeText joins the ticked labels and replaces the text, and the line edit's change
 * signal then tells the outside. Failures of the selector are reported at the field and leave the
 * text as it is.
 */
#include "ui/widget/inputs/SelectorStringWidget.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>

#include "python/PythonQt.h"
#include "ui/widget/inputs/FoldOut.h"
#include "ui_SelectorStringWidget.h"

namespace ui {
namespace widget {

namespace {
// namedValues puts this mark between the values in both of its branches, so that one split serves
// them both.
const QString kMarker = QStringLiteral("_SEPARATOR_");

// Removes white space inside the text as well as around it: "a, b c" becomes "a,bc".
QString withoutWhiteSpace(QString text) {
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}
}  // namespace

SelectorStringWidget::SelectorStringWidget(const PythonQtObjectPtr& selector,
                                           const QString& separator, QWidget* parent)
    : Widget(parent),
      form_(new Ui_SelectorStringWidget),
      selector_(selector),
      separator_(separator) {
    form_->setupUi(this);
    form_->valueTable->hide();
    form_->lineEdit->setContextMenuPolicy(Qt::NoContextMenu);
    form_->valueTable->setContextMenuPolicy(Qt::NoContextMenu);
    // QLineEdit sends textChanged for setText() too, so setText and writeText reach listeners in
    // the same way as typing.
    connect(form_->lineEdit, &QLineEdit::textChanged, form_->lineEdit,
            [this](const QString& text) { emit textChanged(text); });
    connect(form_->selectButton, &QToolButton::released, form_->selectButton, [this] {
        // The selector is first needed when the table is filled, so building the widget runs no
        // Python code.
        support::toggleFoldOut(form_->valueTable, form_->lineEdit, [this] { fillTable(); });
    });
}

SelectorStringWidget::~SelectorStringWidget() {
    delete form_;
}

// Takes effect at the next fillTable; rows that are already there keep their kind of button.
void SelectorStringWidget::setMultiSelect(bool multiSelect) {
    multiSelect_ = multiSelect;
}

QString SelectorStringWidget::text() const {
    return form_->lineEdit->text();
}

void SelectorStringWidget::setText(const QString& text) {
    form_->lineEdit->setText(text);
}

bool SelectorStringWidget::tableShown() const {
    // Asks isHidden and not isVisible, so the answer does not depend on whether the window around
    // the field is on screen.
    return !form_->valueTable->isHidden();
}

QStringList SelectorStringWidget::choices() {
    if (selector_.isNull()) {
        reportProblem(tr("This field has no selector to list its choices."));
        return {};
    }
    PythonQt* python = PythonQt::self();
    if (python != nullptr) {
        // Drops an error left by earlier Python code, or the hadError check below would blame this
        // selector for it.
        python->clearError();
    }
    PythonQtObjectPtr selector = selector_;
    const QVariant result = selector.call(QVariantList(), QVariantMap());
    if (python != nullptr && python->hadError()) {
        reportProblem(tr("The selector raised an error; see the log."));
        return {};
    }
    QStringList listed;
    if (result.userType() == QMetaType::QVariantList ||
        result.userType() == QMetaType::QStringList) {
        for (const QVariant& element : result.toList()) {
            listed.append(element.toString());
        }
    } else if (result.userType() == QMetaType::QString) {
        // A lone text counts as a list with one choice.
        listed.append(result.toString());
    } else {
        // An invalid QVariant has no useful type name and is reported as "None".
        reportProblem(tr("The selector answered %1 instead of a list of texts.")
                          .arg(result.isValid() ? QString::fromLatin1(result.typeName())
                                                : QStringLiteral("None")));
        return {};
    }
    // A good answer takes away the report of an earlier failure.
    clearProblem();
    return listed;
}

QStringList SelectorStringWidget::namedValues() const {
    const QString separator = withoutWhiteSpace(separator_);
    QString text = withoutWhiteSpace(form_->lineEdit->text());
    // Without a separator each character is a value of its own: "abc" names a, b and c.
    if (separator.isEmpty()) {
        QStringList characters;
        for (const QChar c : text) {
            characters.append(QString(c));
        }
        text = characters.join(kMarker);
    } else {
        text.replace(separator, kMarker);
    }
    QStringList pieces = text.split(kMarker, Qt::SkipEmptyParts);
    // An empty field names one empty value, so that an empty choice in the list shows as ticked.
    if (pieces.isEmpty()) {
        pieces.append(QString());
    }
    return pieces;
}

void SelectorStringWidget::fillTable() {
    QTableWidget* table = form_->valueTable;
    table->clear();
    table->setRowCount(0);
    const QStringList listed = choices();
    const QStringList named = namedValues();
    table->setColumnCount(2);
    table->setRowCount(listed.size());
    for (int row = 0; row < listed.size(); ++row) {
        // Qt makes radio buttons under the same parent exclusive, and setCellWidget puts them
        // under one parent, so no button group is needed.
        QAbstractButton* button = multiSelect_ ? static_cast<QAbstractButton*>(new QCheckBox)
                                               : static_cast<QAbstractButton*>(new QRadioButton);
        // Ticked before the connection is made; otherwise filling the table would already call
        // writeText and rewrite the field from a half-filled table.
        button->setChecked(named.contains(listed.at(row), Qt::CaseInsensitive));
        connect(button, &QAbstractButton::toggled, this, [this] { writeText(); });
        table->setCellWidget(row, 0, button);
        auto* label = new QLabel(listed.at(row));
        // A choice that contains tags is shown literally and not rendered as rich text.
        label->setTextFormat(Qt::PlainText);
        table->setCellWidget(row, 1, label);
    }
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
}

// Writes the ticked labels in table order, and values that are not among the choices drop out.
// With choices A, B, C, separator "," and the text "C,X", ticking A gives "A,C".
void SelectorStringWidget::writeText() {
    const QTableWidget* table = form_->valueTable;
    QStringList chosen;
    for (int row = 0; row < table->rowCount(); ++row) {
        const auto* button = qobject_cast<const QAbstractButton*>(table->cellWidget(row, 0));
        const auto* label = qobject_cast<const QLabel*>(table->cellWidget(row, 1));
        if (button != nullptr && label != nullptr && button->isChecked()) {
            chosen.append(label->text());
        }
    }
    form_->lineEdit->setText(chosen.join(separator_));
}

}  // namespace widget
}  // namespace ui
