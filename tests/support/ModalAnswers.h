#pragma once

// Answers the modal dialogs a piece of the program opens, as a user would:
// each dialog that becomes the active modal widget is recorded (title and
// text) and then closed with the next planned answer. Lives for one test;
// with no answer left, dialogs are rejected.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>

namespace vntest {

class ModalAnswers {
public:
    struct Answer {
        bool accept = false;
        QString text;  // typed into an input dialog before accepting
        // Run on the dialog before it is answered (ticks, selections).
        std::function<void(QDialog*)> prepare;
        // A message box is answered with this button when it has one.
        QMessageBox::StandardButton button = QMessageBox::NoButton;
    };

    ModalAnswers() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }

    void plan(Answer answer) { answers_.push_back(answer); }

    /// "<title>|<text>" of each dialog seen, in order.
    const QStringList& seen() const { return seen_; }

private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (dialog == nullptr || dialog == last_) {
            return;
        }
        last_ = dialog;
        QString text;
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            text = box->text();
        } else if (auto* input = qobject_cast<QInputDialog*>(dialog)) {
            text = input->labelText() + QStringLiteral("|value=") + input->textValue();
        }
        seen_ << dialog->windowTitle() + QLatin1Char('|') + text;
        Answer answer;
        if (!answers_.empty()) {
            answer = answers_.front();
            answers_.pop_front();
        }
        if (answer.prepare) {
            answer.prepare(dialog);
        }
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            if (QAbstractButton* button = box->button(answer.button)) {
                button->click();
                return;
            }
        }
        if (auto* input = qobject_cast<QInputDialog*>(dialog)) {
            if (answer.accept) {
                input->setTextValue(answer.text);
            }
        }
        if (answer.accept) {
            dialog->accept();
        } else {
            dialog->reject();
        }
    }

    QTimer timer_;
    std::deque<Answer> answers_;
    QStringList seen_;
    QPointer<QDialog> last_;
};

}  // namespace vntest
