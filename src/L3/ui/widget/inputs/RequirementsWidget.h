#pragma once

#include <QStringList>

#include "bridge/Widget.h"

class Ui_RequirementsWidget;

namespace ui {
namespace widget {

/// A worker-requirement expression in a text field, with a fold-out editor
/// for three requirements: the worker's operating system, one job of a
/// kind per worker, and starting only on an empty worker.
class RequirementsWidget : public Widget {
    Q_OBJECT
public:
    explicit RequirementsWidget(QWidget* parent);
    ~RequirementsWidget() override;

    QString text() const;
    void setText(const QString& text);
    bool editorShown() const;

public slots:
    void updateLineEdit();

signals:
    void textChanged(QString text);

private:
    void loadControls();
    /// The clauses of the text, trimmed, in order.
    QStringList clauses() const;
    /// The combo's entry that an operating-system clause names; -1 for
    /// any other clause and for systems the combo does not offer.
    int osIndex(const QString& clause) const;
    /// Whether one of the editor's controls writes the clause.
    bool isEditorClause(const QString& clause) const;

    Ui_RequirementsWidget* form_;
};

}  // namespace widget
}  // namespace ui
