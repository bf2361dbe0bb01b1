#pragma once
// The scripting console: an input line whose statements run in a Python
// context, a history of them, and the interpreter's output and error text.
#include <QStringList>
#include <QWidget>

#include "python/PythonQtObjectPtr.h"

class QLineEdit;
class QPlainTextEdit;
class QLabel;
namespace util {
class BatchedOutput;
}

class PythonQtScriptingConsole : public QWidget {
    Q_OBJECT
public:
    PythonQtScriptingConsole(QWidget* parent, const PythonQtObjectPtr& context,
                             Qt::WindowFlags flags = Qt::WindowFlags());

    /// Runs one input line as if typed and confirmed. A line opening a block
    /// (ending in ':') or following one collects until an empty line.
    void executeLine(const QString& line);
    /// Everything shown so far, output on its way into the box included.
    QString outputText() const;
    const QStringList& history() const { return history_; }
    QLineEdit* inputLine() const { return input_; }

public slots:
    void clear();
    void stdOut(const QString& text);
    void stdErr(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void append(const QString& text, bool error);
    void run(const QString& code);

    PythonQtObjectPtr context_;
    QPlainTextEdit* output_ = nullptr;
    util::BatchedOutput* batch_ = nullptr;  ///< what was printed, on its way into output_
    QLabel* prompt_ = nullptr;
    QLineEdit* input_ = nullptr;
    QStringList history_;
    int historyIndex_ = 0;
    QStringList pending_;  ///< lines of an unfinished block
};
