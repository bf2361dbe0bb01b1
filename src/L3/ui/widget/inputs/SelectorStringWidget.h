#pragma once

#include <QStringList>

#include "bridge/Widget.h"
#include "python/PythonQtObjectPtr.h"

class Ui_SelectorStringWidget;

namespace ui {
namespace widget {

/// Values joined by a separator in a text field, with a fold-out table of
/// the choices that the plug-in's Python selector lists: radio buttons for
/// one choice, check boxes for several.
class SelectorStringWidget : public Widget {
    Q_OBJECT
public:
    SelectorStringWidget(const PythonQtObjectPtr& selector, const QString& separator,
                         QWidget* parent);
    ~SelectorStringWidget() override;

    void setMultiSelect(bool multiSelect);
    bool multiSelect() const { return multiSelect_; }
    QString text() const;
    void setText(const QString& text);
    bool tableShown() const;

signals:
    void textChanged(QString text);

private:
    void fillTable();
    /// The choices the selector lists; nothing (and a report next to the
    /// field) when it is missing, raises or answers something else.
    QStringList choices();
    QStringList namedValues() const;
    void writeText();

    Ui_SelectorStringWidget* form_;
    PythonQtObjectPtr selector_;
    QString separator_;
    bool multiSelect_ = false;
};

}  // namespace widget
}  // namespace ui
