#include "python/PythonQtScriptingConsole.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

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
    layout->addWidget(output_);
    auto* line = new QHBoxLayout;
    prompt_ = new QLabel(primaryPrompt, this);
    input_ = new QLineEdit(this);
    input_->setObjectName(QStringLiteral("consoleInput"));
    line->addWidget(prompt_);
    line->addWidget(input_);
    layout->addLayout(line);
    input_->installEventFilter(this);
    connect(input_, &QLineEdit::returnPressed, this, [this] {
        const QString text = input_->text();
        input_->clear();
        executeLine(text);
    });
    if (PythonQt* pq = PythonQt::self()) {
        connect(pq, &PythonQt::pythonStdOut, this, &PythonQtScriptingConsole::stdOut);
        connect(pq, &PythonQt::pythonStdErr, this, &PythonQtScriptingConsole::stdErr);
    }
}

void PythonQtScriptingConsole::executeLine(const QString& line) {
    append(QStringLiteral("%1 %2\n").arg(pending_.isEmpty() ? primaryPrompt : continuationPrompt,
                                         line),
           false);
    if (!line.trimmed().isEmpty() && (history_.isEmpty() || history_.last() != line)) {
        history_.append(line);
    }
    historyIndex_ = history_.size();
    const bool opensBlock = line.trimmed().endsWith(QLatin1Char(':'));
    if (!pending_.isEmpty() || opensBlock) {
        if (!line.trimmed().isEmpty()) {
            pending_.append(line);
            prompt_->setText(continuationPrompt);
            return;
        }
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
    const_cast<PythonQtScriptingConsole*>(this)->flush();
    return output_->toPlainText();
}

void PythonQtScriptingConsole::clear() {
    waiting_.clear();
    waitingChars_ = 0;
    output_->clear();
}

void PythonQtScriptingConsole::stdOut(const QString& text) {
    append(text, false);
}

void PythonQtScriptingConsole::stdErr(const QString& text) {
    append(text, true);
}

void PythonQtScriptingConsole::append(const QString& text, bool error) {
    // Every plug-in's printing ends here, one piece per write: a print is
    // two of them. Each insertion lays the box's text out again, so a
    // plug-in printing 200,000 lines spent more than 20 s in the box,
    // holding every other plug-in and panel off all that time. The pieces
    // wait for the next turn of the event loop (the watched runs turn it
    // every tenth of a second) and go in together.
    if (text.isEmpty()) {
        return;
    }
    if (!waiting_.isEmpty() && waiting_.last().error == error) {
        waiting_.last().text += text;
    } else {
        waiting_.append(Waiting{text, error});
    }
    waitingChars_ += text.size();
    // The box keeps its last part only: of what waits, more than that
    // need not be held.
    const int keep = util::kOutputBoxChars;
    if (waitingChars_ > 2 * keep) {
        int drop = waitingChars_ - keep;
        while (drop > 0 && !waiting_.isEmpty()) {
            Waiting& first = waiting_.first();
            if (first.text.size() <= drop) {
                drop -= first.text.size();
                waitingChars_ -= first.text.size();
                waiting_.removeFirst();
            } else {
                first.text.remove(0, drop);
                waitingChars_ -= drop;
                drop = 0;
            }
        }
        // What the box showed went with it.
        waitingDropped_ = true;
    }
    if (!flushAsked_) {
        flushAsked_ = true;
        QTimer::singleShot(0, this, &PythonQtScriptingConsole::flush);
    }
}

void PythonQtScriptingConsole::flush() {
    flushAsked_ = false;
    if (waiting_.isEmpty()) {
        return;
    }
    const QVector<Waiting> pieces = std::exchange(waiting_, {});
    waitingChars_ = 0;
    if (std::exchange(waitingDropped_, false)) {
        // Only the last part of what was printed waits: it follows the note
        // alone, with no older text before it that hides the gap.
        output_->clear();
        util::appendBoundedOutput(*output_, util::droppedOutputNote() + QLatin1Char('\n'));
    }
    for (const Waiting& piece : pieces) {
        QTextCharFormat format;
        if (piece.error) {
            format.setForeground(QColor(Qt::red));
        }
        // The last part is kept.
        util::appendBoundedOutput(*output_, piece.text, format);
    }
    output_->verticalScrollBar()->setValue(output_->verticalScrollBar()->maximum());
}

bool PythonQtScriptingConsole::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up && historyIndex_ > 0) {
            input_->setText(history_.at(--historyIndex_));
            return true;
        }
        if (key == Qt::Key_Down) {
            if (historyIndex_ < history_.size() - 1) {
                input_->setText(history_.at(++historyIndex_));
            } else {
                historyIndex_ = history_.size();
                input_->clear();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
