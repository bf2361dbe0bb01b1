#pragma once

#include <QStringList>

#include "bridge/Widget.h"

class Ui_ReservationsWidget;

namespace ui {
namespace widget {

/// The resources a job reserves on a worker, in a text field, with a
/// fold-out editor for the processor count (with "All" for a trailing +)
/// and the memory in megabytes.
class ReservationsWidget : public Widget {
    Q_OBJECT
public:
    explicit ReservationsWidget(QWidget* parent);
    ~ReservationsWidget() override;

    QString text() const;
    void setText(const QString& text);
    bool editorShown() const;

public slots:
    void updateLineEdit();

signals:
    void textChanged(QString text);

private:
    void loadControls();
    QStringList clauses() const;

    Ui_ReservationsWidget* form_;
};

}  // namespace widget
}  // namespace ui
