#pragma once
// Answers the dialogs and message boxes the code under test opens (modal
// questions inside their own event loops, and warnings shown without
// blocking): every new visible top-level dialog is noted with its texts and
// handed to the next planned reaction, or, without one, rejected (a
// question answered No, a warning closed).
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <functional>

namespace plugintest {

class BoxWatcher : public QObject {
public:
    struct Seen {
        QString className;
        QString title;
        QString text;
        QString informative;
        bool checkBox = false;
    };
    using Reaction = std::function<void(QDialog*)>;

    BoxWatcher() {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, &BoxWatcher::poll);
        timer_.start();
    }

    /// The next new dialog gets this reaction.
    void plan(Reaction reaction) { plan_.append(std::move(reaction)); }
    /// Presses a standard button of the next message box (after ticking
    /// its check box when asked).
    void press(QMessageBox::StandardButton button, bool tick = false) {
        plan([button, tick](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            if (box == nullptr) {
                d->reject();
                return;
            }
            if (tick && box->checkBox() != nullptr) {
                box->checkBox()->setChecked(true);
            }
            if (QAbstractButton* b = box->button(button)) {
                b->click();
            } else {
                box->reject();
            }
        });
    }

    QList<Seen> seen;

private:
    void poll() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(w);
            if (dialog == nullptr || !dialog->isVisible() || dialog->property("vnSeen").toBool()) {
                continue;
            }
            dialog->setProperty("vnSeen", true);
            Seen s;
            s.className = QString::fromLatin1(dialog->metaObject()->className());
            s.title = dialog->windowTitle();
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                s.text = box->text();
                s.informative = box->informativeText();
                s.checkBox = box->checkBox() != nullptr;
            }
            seen.append(s);
            Reaction reaction = plan_.isEmpty() ? Reaction() : plan_.takeFirst();
            // Answered from the event loop, not from inside the poll.
            QTimer::singleShot(0, dialog, [dialog, reaction] {
                if (reaction) {
                    reaction(dialog);
                } else {
                    dialog->reject();
                }
            });
        }
    }

    QTimer timer_;
    QList<Reaction> plan_;
};

}  // namespace plugintest
