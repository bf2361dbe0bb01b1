/*
 * Feeds typed lines to a Python context and shows them together with what the interpreter prints.
 * The Enter key and executeLine share one path: the line is echoed, noted in the history, then run
 * at once or gathered in pending_ until a blank line ends the block. The variant a run returns is
 * dropped; output and errors come back through PythonQt's signals. Echo, output and errors all
 * reach the box through append.
 */
#include "python/PythonQtScriptingConsole.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include "python/PythonQt.h"
#include "util/BoundedOutput.h"

namespace {
const QString primaryPrompt = QStringLiteral(">>>");
const QString continuationPrompt = QStringLiteral("...");
}  // namespace

PythonQtScriptingConsole::PythonQtScriptingConsole(QWidget* parent,
                                                   const PythonQtObjectPtr& context,
                                                   Qt::WindowFlags flags)
    : QWidget(parent, flags), context_(context) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    output_ = new QPlainTextEdit(this);
    output_->setReadOnly(true);
    output_->setObjectName(QStringLiteral("consoleOutput"));
    batch_ = new util::BatchedOutput(output_);
    layout->addWidget(output_);
    auto* line = new QHBoxLayout;
    prompt_ = new QLabel(primaryPrompt, this);
    input_ = new QLineEdit(this);
    input_->setObjectName(QStringLiteral("consoleInput"));
    line->addWidget(prompt_);
    line->addWidget(input_);
    layout->addLayout(line);
    // Lets eventFilter see the arrow keys before the input line does.
    input_->installEventFilter(this);
    connect(input_, &QLineEdit::returnPressed, this, [this] {
        const QString text = input_->text();
        // Emptied before the run, so the box does not keep the old statement while a long one is
        // going on.
        input_->clear();
        executeLine(text);
    });
    if (PythonQt* pq = PythonQt::self()) {
        // Python may print on any thread. With this widget as the receiver, Qt queues a signal
        // sent from another thread and delivers it on the widget's own.
        connect(pq, &PythonQt::pythonStdOut, this, &PythonQtScriptingConsole::stdOut);
        connect(pq, &PythonQt::pythonStdErr, this, &PythonQtScriptingConsole::stdErr);
    }
}

void PythonQtScriptingConsole::executeLine(const QString& line) {
    // The prompt is chosen before the line joins pending_, so the line that opens a block is still
    // echoed after ">>>".
    append(QStringLiteral("%1 %2\n").arg(pending_.isEmpty() ? primaryPrompt : continuationPrompt,
                                         line),
           false);
    // Blank lines and direct repeats are left out: a, a, b is kept as a, b.
    if (!line.trimmed().isEmpty() && (history_.isEmpty() || history_.last() != line)) {
        history_.append(line);
    }
    // One past the last entry means that none is chosen, so the next Up shows the newest.
    historyIndex_ = history_.size();
    const bool opensBlock = line.trimmed().endsWith(QLatin1Char(':'));
    if (!pending_.isEmpty() || opensBlock) {
        if (!line.trimmed().isEmpty()) {
            pending_.append(line);
            prompt_->setText(continuationPrompt);
            return;
        }
        // "for i in range(2):" and "    print(i)" are held back; the blank line then joins them
        // and runs both as one block. The closing newline is needed, as interactive mode takes a
        // compound statement as complete only with it.
        const QString block = pending_.join(QLatin1Char('\n')) + QLatin1Char('\n');
        pending_.clear();
        prompt_->setText(primaryPrompt);
        run(block);
        return;
    }
    if (!line.trimmed().isEmpty()) {
        run(line);
    }
}

void PythonQtScriptingConsole::run(const QString& code) {
    // Interactive mode: an expression's value is printed, as at a prompt.
    context_.evalScript(code, Py_single_input);
}

QString PythonQtScriptingConsole::outputText() const {
    batch_->flush();
    return output_->toPlainText();
}

void PythonQtScriptingConsole::clear() {
    batch_->clear();
}

void PythonQtScriptingConsole::stdOut(const QString& text) {
    append(text, false);
}

void PythonQtScriptingConsole::stdErr(const QString& text) {
    append(text, true);
}

void PythonQtScriptingConsole::append(const QString& text, bool error) {
    QTextCharFormat format;
    if (error) {
        format.setForeground(QColor(Qt::red));
    }
    // Every plug-in's printing ends here, a piece per write: the pieces go
    // into the box together, and its last part is kept.
    batch_->append(text, format);
}

bool PythonQtScriptingConsole::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // With two entries the index starts at 2: Up shows entry 1, then entry 0, and a further Up
        // changes nothing.
        if (key == Qt::Key_Up && historyIndex_ > 0) {
            input_->setText(history_.at(--historyIndex_));
            return true;
        }
        if (key == Qt::Key_Down) {
            if (historyIndex_ < history_.size() - 1) {
                input_->setText(history_.at(++historyIndex_));
            } else {
                // Down past the newest entry returns to the empty line, with the index again one
                // past the end.
                historyIndex_ = history_.size();
                input_->clear();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
