/*
 * Edits an expression whose clauses are joined by "&&", as free text or through a fold-out frame
 * with a combo and two check boxes. The line edit holds the real value: loadControls reads it into
 * the controls, and updateLineEdit writes the controls back over it. Clauses are compared without
 * their spaces, and those that no control can express are carried through a rewrite. Changes by
 * hand or by control all leave through the line edit's signal as textChanged.
 */
#include "ui/widget/inputs/RequirementsWidget.h"

#include <QRegularExpression>

#include "ui/widget/inputs/FoldOut.h"
#include "ui_RequirementsWidget.h"

namespace ui {
namespace widget {

namespace {
const QString kOneOfAKind = QStringLiteral("not(job.kind in host.duty.kind)");
const QString kEmptyWorker = QStringLiteral("host.processors.used=0");
}  // namespace

RequirementsWidget::RequirementsWidget(QWidget* parent)
    : Widget(parent), form_(new Ui_RequirementsWidget) {
    form_->setupUi(this);
    // Folded in at the start; the button opens the frame.
    form_->requirementsFrame->hide();
    for (QWidget* child :
         {static_cast<QWidget*>(form_->lineEdit), static_cast<QWidget*>(form_->requirementsFrame),
          static_cast<QWidget*>(form_->hostOsCombo), static_cast<QWidget*>(form_->oneOfAKindCheck),
          static_cast<QWidget*>(form_->onlyStartOnEmptyWorkerCheck)}) {
        // With this policy Qt leaves a right-click to the parent widget, so these children show no
        // menu of their own.
        child->setContextMenuPolicy(Qt::NoContextMenu);
    }
    connect(form_->lineEdit, &QLineEdit::textChanged, form_->lineEdit,
            [this](const QString& text) { emit textChanged(text); });
    connect(form_->selectButton, &QToolButton::released, form_->selectButton, [this] {
        // The frame is opened and closed by the helper, which is given loadControls to bring the
        // controls into line with the text.
        support::toggleFoldOut(form_->requirementsFrame, form_->lineEdit,
                               [this] { loadControls(); });
    });
    connect(form_->hostOsCombo, &QComboBox::currentTextChanged, form_->hostOsCombo,
            [this] { updateLineEdit(); });
    connect(form_->oneOfAKindCheck, &QCheckBox::stateChanged, form_->oneOfAKindCheck,
            [this] { updateLineEdit(); });
    connect(form_->onlyStartOnEmptyWorkerCheck, &QCheckBox::stateChanged,
            form_->onlyStartOnEmptyWorkerCheck, [this] { updateLineEdit(); });
}

RequirementsWidget::~RequirementsWidget() {
    // The form is a plain structure of pointers; the widgets it names are destroyed by Qt as
    // children of this one.
    delete form_;
}

QString RequirementsWidget::text() const {
    return form_->lineEdit->text();
}

void RequirementsWidget::setText(const QString& text) {
    form_->lineEdit->setText(text);
}

bool RequirementsWidget::editorShown() const {
    // isHidden tells whether the frame itself is folded in. isVisible would also be false whenever
    // a parent is not on screen.
    return !form_->requirementsFrame->isHidden();
}

namespace {

QString compacted(const QString& clause) {
    QString compact = clause;
    // Used for comparing only, never for writing: "host.os = linux" becomes "host.os=linux", while
    // the text keeps its own spacing.
    compact.remove(QRegularExpression(QStringLiteral("\\s+")));
    return compact;
}

}  // namespace

QStringList RequirementsWidget::clauses() const {
    QStringList result;
    for (const QString& clause : form_->lineEdit->text().split(QStringLiteral("&&"))) {
        if (!clause.trimmed().isEmpty()) {
            result.append(clause.trimmed());
        }
    }
    return result;
}

int RequirementsWidget::osIndex(const QString& clause) const {
    static const QRegularExpression os(QStringLiteral("^host\\.os=(\\S+)$"));
    const QRegularExpressionMatch match = os.match(compacted(clause));
    if (!match.hasMatch()) {
        return -1;
    }
    // MatchFixedString ignores case, so "host.os=LINUX" finds an entry "linux".
    const int index = form_->hostOsCombo->findText(match.captured(1), Qt::MatchFixedString);
    // Entry 0 stands for no system chosen, so it counts as no match, just like the -1 for a name
    // not found.
    return index > 0 ? index : -1;
}

bool RequirementsWidget::isEditorClause(const QString& clause) const {
    const QString compact = compacted(clause);
    // A clause for a system the combo lacks is not the editor's, so updateLineEdit keeps it
    // instead of dropping it.
    return osIndex(clause) > 0 || compact == compacted(kOneOfAKind) ||
           compact == compacted(kEmptyWorker);
}

void RequirementsWidget::updateLineEdit() {
    QStringList written;
    const QString os = form_->hostOsCombo->currentText();
    if (!os.isEmpty()) {
        written.append(QStringLiteral("host.os=%1").arg(os));
    }
    if (form_->oneOfAKindCheck->isChecked()) {
        written.append(kOneOfAKind);
    }
    if (form_->onlyStartOnEmptyWorkerCheck->isChecked()) {
        written.append(kEmptyWorker);
    }
    // Clauses the editor has no control for stay, after the editor's own.
    for (const QString& clause : clauses()) {
        if (!isEditorClause(clause)) {
            written.append(clause);
        }
    }
    form_->lineEdit->setText(written.join(QStringLiteral(" && ")));
}

void RequirementsWidget::loadControls() {
    // The controls show what the text says; loading them writes nothing, so
    // opening and closing the editor gives back the text as it was.
    int os = 0;
    bool oneOfAKind = false;
    bool onlyEmpty = false;
    for (const QString& clause : clauses()) {
        const QString compact = compacted(clause);
        if (osIndex(clause) > 0) {
            os = osIndex(clause);  // of several, the last counts
        } else if (compact == compacted(kOneOfAKind)) {
            oneOfAKind = true;
        } else if (compact == compacted(kEmptyWorker)) {
            onlyEmpty = true;
        }
    }
    // All three blocks are needed. If the combo's change ran updateLineEdit at once, the check
    // boxes would still have their old state, and a clause not yet loaded into its box would be
    // dropped from the text.
    const QSignalBlocker comboBlock(form_->hostOsCombo);
    const QSignalBlocker kindBlock(form_->oneOfAKindCheck);
    const QSignalBlocker emptyBlock(form_->onlyStartOnEmptyWorkerCheck);
    form_->hostOsCombo->setCurrentIndex(os);
    form_->oneOfAKindCheck->setChecked(oneOfAKind);
    form_->onlyStartOnEmptyWorkerCheck->setChecked(onlyEmpty);
}

}  // namespace widget
}  // namespace ui
