#pragma once

#include "ui/WidgetFactory.h"

namespace ui {
namespace widget {

class Widget;

/// Path arguments: "path" and "combo_path" (a directory unless the
/// argument asks otherwise), "filename" and "combo_file" (a file).
class PathWidgetFactory : public IWidgetFactory {
public:
    explicit PathWidgetFactory(bool fileMode) : fileMode_(fileMode) {}

protected:
    Widget* create_(const std::shared_ptr<plugin::Argument>& argument,
                    QWidget* parent) const override;
    QVariant value_(const Widget* widget) const override;
    void linkWidgets_(Widget* linked, Widget* main, plugin::Argument* argument) const override;
    void connect_(plugin::Argument* argument, const Widget* widget) const override;
    bool setValue_(Widget* widget, const QString& text, bool present) const override;
    void configure_(Widget* widget, const QString& key, const QVariant& value) override;

private:
    bool fileMode_;
};

}  // namespace widget
}  // namespace ui
