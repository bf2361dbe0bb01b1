#pragma once
// The submission argument as both sides see it: the plug-ins read and fill
// it, the input widgets (bridge/Widget.h) bind to it and their factories
// connect it. Its code lives with the plug-ins (plugin/Argument.cpp).

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

#include "bridge/PagedArgumentMap.h"
#include "python/PythonQtObjectPtr.h"

namespace ui {
namespace widget {
class Widget;
}
}  // namespace ui

namespace plugin {

namespace ArgumentCallbacks {
/// The argument callback that the form runs before it is shown.
inline const QString PreDialog = QStringLiteral("PreDialog");
}  // namespace ArgumentCallbacks

/// One parameter of a submission form: its settings from the field's
/// definition dictionary, its input widget (built by the widget builder from
/// its type), its value as a variant and as text, its Python hooks and its
/// stored defaults.
///
/// Always created and held as a shared pointer; the widgets are not owned.
class Argument : public QObject, public std::enable_shared_from_this<Argument> {
    Q_OBJECT
public:
    Argument(const QString& name, const QString& key, const QMap<QString, QVariant>& definition);
    ~Argument() override;

    /// Reads the definition, makes the container and builds the widget.
    void configure();
    void fromConfig();
    void setConfig(const QMap<QString, QVariant>& definition);
    /// Sets one definition key and hands it to the widget and its copy.
    void configure(const QString& key, const QVariant& value);

    const QString& name() const { return name_; }
    const QString& key() const { return key_; }
    const QString& label() const { return label_; }
    const QString& type() const { return type_; }
    const QString& toolTip() const { return toolTip_; }
    const QString& group() const { return group_; }
    const QString& destination() const { return destination_; }
    const QString& commandLineArgument() const { return flag_; }
    const PythonQtObjectPtr& selector() const { return selector_; }
    const QString& selectorSeparator() const { return separator_; }
    const QString& argValueSeparator() const { return valueSeparator_; }
    const QMap<QString, QVariant>& config() const { return definition_; }
    bool isRequired() const { return required_; }
    bool readOnly() const { return readOnly_; }
    bool enabled() const { return enabled_; }
    bool quote() const { return quote_; }
    bool useConvertPath() const { return convertPath_; }
    bool setOnResubmit() const { return setOnResubmit_; }
    bool wrapperEditable() const { return wrapperEditable_; }
    ui::widget::Widget* widget() const { return widget_; }
    QWidget* container() const { return container_; }
    const QVariant& defaultValue() const { return default_; }

    void setName(const QString& name) { name_ = name; }
    void setCommandLineArgument(const QString& flag) { flag_ = flag; }
    void setDefault(const QVariant& value) { default_ = value; }
    void setWrapperEditable(bool editable) { wrapperEditable_ = editable; }

    bool hasCommandLineArgument() const { return !flag_.isEmpty(); }
    QString nameOrArgument() const { return hasCommandLineArgument() ? flag_ : name_; }
    bool hasDestination() const { return destination_ != QLatin1String("None"); }

    QVariant value() const;
    QString stringValue() const;
    void setStringValue(const QString& text, bool present);
    QStringList extractFromCommandLine(const QString& commandLine) const;
    void reset();

    void setEnabled(bool enabled);
    void setReadOnly(bool readOnly);
    void updateWidgetEnabled();

    ui::widget::Widget* constructWidget();
    void connectWidget(const ui::widget::Widget* widget);
    void setLinkedWidget(ui::widget::Widget* linked);
    void addWidget(ui::widget::Widget* linked);
    void unlinkWidget();
    ui::widget::Widget* linkedWidget() const { return linked_; }

    void callUpdateFunction(const QList<QVariant>& arguments = QList<QVariant>());
    void callback(const QString& name);
    const QMap<QString, std::shared_ptr<Argument>>& watchedNames() const { return watched_; }
    /// Connects the arguments named in the watch list ("Page::Argument"),
    /// found in either map, to watchedArgumentUpdated.
    void fillWatchList(const PagedArgumentMap& basicPages, const PagedArgumentMap& ownPages);

    void loadDefault();
    void saveDefault(const QString& level, bool mandate);
    void clearDefault();
    bool hasDefault() const;
    /// Whether the current user may store defaults for all users or mandate
    /// them (farm administrators, VORN_IS_ADMIN).
    static bool maySaveSharedDefaults();
    /// Replaces the check (start-up asks the access-rights manager when it
    /// is on); an empty function restores VORN_IS_ADMIN.
    static void setSharedDefaultsCheck(const std::function<bool()>& check);

signals:
    void updated();
    void readOnlySet(bool readOnly);

public slots:
    void updateValue();
    void watchedArgumentUpdated(std::shared_ptr<plugin::Argument> argument);
    void configureWidget();

protected:
    virtual ui::widget::Widget* constructWidget_();

private:
    QMap<QString, QVariant> definition_;
    QList<PythonQtObjectPtr> updateFunctions_;
    QMap<QString, PythonQtObjectPtr> callbacks_;
    QMap<QString, std::shared_ptr<Argument>> watched_;
    PythonQtObjectPtr selector_;
    QVariant default_ = QString();
    QString type_ = QStringLiteral("invalid1");
    QString name_;
    QString key_;
    QString label_;
    QString flag_;
    QString toolTip_;
    QString group_ = QStringLiteral("None");
    QString destination_ = QStringLiteral("None");
    QString separator_ = QStringLiteral(", ");
    QString valueSeparator_ = QStringLiteral(" ");
    QPointer<QWidget> container_;
    ui::widget::Widget* widget_ = nullptr;
    ui::widget::Widget* linked_ = nullptr;
    bool required_ = false;
    bool readOnly_ = false;
    bool setOnResubmit_ = true;
    bool enabled_ = true;
    bool quote_ = false;
    bool convertPath_ = true;
    bool wrapperEditable_ = true;
};

/// The type an argument gets from a definition without "type".
QString inferArgumentType(const QMap<QString, QVariant>& definition);

}  // namespace plugin

Q_DECLARE_METATYPE(std::shared_ptr<plugin::Argument>)
