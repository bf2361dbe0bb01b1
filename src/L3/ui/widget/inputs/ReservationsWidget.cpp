/*
 * Edits a comma-separated list of reservations, as free text or through a fold-out frame with two
 * number fields and a check box. The line edit holds the value; loadControls parses it into the
 * controls, and updateLineEdit puts it together again from them, keeping clauses that neither
 * pattern recognizes. Both directions share the two patterns, so what can be loaded into a control
 * is also what a rewrite replaces. The outcome is announced through textChanged.
 */
#include "ui/widget/inputs/ReservationsWidget.h"

#include <QRegularExpression>

#include "ui/widget/inputs/FoldOut.h"
#include "ui_ReservationsWidget.h"

namespace ui {
namespace widget {

namespace {

const QRegularExpression& processorsClause() {
    // The first group is the number and the second is filled when a plus follows:
    // "host.processors=4+" gives "4" and "+", "host.processors=4" gives "4" and an empty second
    // group.
    static const QRegularExpression pattern(QStringLiteral("^host\\.processors=(\\d+)(\\+)*$"));
    return pattern;
}

const QRegularExpression& memoryClause() {
    static const QRegularExpression pattern(QStringLiteral("^host\\.memory=(\\d+)$"));
    return pattern;
}

/// Digits as a spin box count: beyond its range it ends at the maximum,
/// beyond 32 bits it reads as 0.
int count(const QString& digits, int maximum) {
    bool ok = false;
    const int value = digits.toInt(&ok);
    // With a maximum of 64, "16" stays 16 and "100" becomes 64, while "99999999999" does not fit
    // an int and gives 0.
    return ok ? qMin(value, maximum) : 0;
}

}  // namespace

ReservationsWidget::ReservationsWidget(QWidget* parent)
    : Widget(parent), form_(new Ui_ReservationsWidget) {
    form_->setupUi(this);
    form_->reservationsFrame->hide();
    for (QWidget* child :
         {static_cast<QWidget*>(form_->lineEdit), static_cast<QWidget*>(form_->reservationsFrame),
          static_cast<QWidget*>(form_->hostMemorySpin),
          static_cast<QWidget*>(form_->hostProcessorsSpin),
          static_cast<QWidget*>(form_->allProcessorsCheck)}) {
        // Qt then passes a right-click on these children to the parent widget.
        child->setContextMenuPolicy(Qt::NoContextMenu);
    }
    connect(form_->lineEdit, &QLineEdit::textChanged, form_->lineEdit,
            [this](const QString& text) { emit textChanged(text); });
    connect(form_->selectButton, &QToolButton::released, form_->selectButton, [this] {
        support::toggleFoldOut(form_->reservationsFrame, form_->lineEdit,
                               [this] { loadControls(); });
    });
    // The number fields write when editing is finished, not at each keystroke, so typing 16 does
    // not first put a 1 into the text.
    connect(form_->hostMemorySpin, &QSpinBox::editingFinished, form_->hostMemorySpin,
            [this] { updateLineEdit(); });
    connect(form_->hostProcessorsSpin, &QSpinBox::editingFinished, form_->hostProcessorsSpin,
            [this] { updateLineEdit(); });
    connect(form_->allProcessorsCheck, &QCheckBox::stateChanged, form_->allProcessorsCheck,
            [this] { updateLineEdit(); });
}

ReservationsWidget::~ReservationsWidget() {
    // Only the structure of pointers is freed here; Qt destroys the child widgets with their
    // parent.
    delete form_;
}

QString ReservationsWidget::text() const {
    return form_->lineEdit->text();
}

void ReservationsWidget::setText(const QString& text) {
    form_->lineEdit->setText(text);
}

bool ReservationsWidget::editorShown() const {
    // Asks about the frame's own state, so the answer holds even while the window is not on
    // screen.
    return !form_->reservationsFrame->isHidden();
}

QStringList ReservationsWidget::clauses() const {
    QStringList result;
    for (const QString& clause : form_->lineEdit->text().split(QLatin1Char(','))) {
        // Empty parts are skipped, so a doubled or trailing comma leaves no clause behind.
        if (!clause.trimmed().isEmpty()) {
            result.append(clause.trimmed());
        }
    }
    return result;
}

void ReservationsWidget::updateLineEdit() {
    QStringList written;
    const int processors = form_->hostProcessorsSpin->value();
    // Zero means no reservation: the clause is left out, and the check box has no effect without a
    // number.
    if (processors > 0) {
        written.append(
            QStringLiteral("host.processors=%1%2")
                .arg(processors)
                .arg(form_->allProcessorsCheck->isChecked() ? QStringLiteral("+") : QString()));
    }
    const int memory = form_->hostMemorySpin->value();
    if (memory > 0) {
        written.append(QStringLiteral("host.memory=%1").arg(memory));
    }
    // Reservations the editor has no control for stay, after its own.
    for (const QString& clause : clauses()) {
        // Old processor and memory clauses are left out because the controls have just supplied
        // theirs. With 4 processors, the box ticked, memory 8 and the text "x=1,host.memory=2",
        // the result is "host.processors=4+, host.memory=8, x=1".
        if (!processorsClause().match(clause).hasMatch() &&
            !memoryClause().match(clause).hasMatch()) {
            written.append(clause);
        }
    }
    form_->lineEdit->setText(written.join(QStringLiteral(", ")));
}

void ReservationsWidget::loadControls() {
    // All controls are loaded before anything is written, and loading
    // writes nothing: the text stays as it was until a control is changed.
    int processors = 0;
    bool all = false;
    int memory = 0;
    for (const QString& clause : clauses()) {
        const QRegularExpressionMatch cpu = processorsClause().match(clause);
        if (cpu.hasMatch()) {
            // When a clause occurs more than once, the last one counts, for the number and the
            // plus alike: "host.processors=2+, host.processors=4" loads 4 with the box unticked.
            processors = count(cpu.captured(1), form_->hostProcessorsSpin->maximum());
            all = !cpu.captured(2).isEmpty();
        }
        const QRegularExpressionMatch ram = memoryClause().match(clause);
        if (ram.hasMatch()) {
            memory = count(ram.captured(1), form_->hostMemorySpin->maximum());
        }
    }
    const QSignalBlocker cpuBlock(form_->hostProcessorsSpin);
    // The check box is the control whose signal would write the text during loading. Unblocked, it
    // would run updateLineEdit while the memory field still held its old number, and the text's
    // memory clause would be replaced by that.
    const QSignalBlocker allBlock(form_->allProcessorsCheck);
    const QSignalBlocker ramBlock(form_->hostMemorySpin);
    form_->hostProcessorsSpin->setValue(processors);
    form_->allProcessorsCheck->setChecked(all);
    form_->hostMemorySpin->setValue(memory);
}

}  // namespace widget
}  // namespace ui
