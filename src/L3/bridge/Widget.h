#pragma once
// The base of the input widgets, declared here because the submission
// argument (bridge/Argument.h) holds and places its widgets; its code and
// every kind of input widget live with the inputs (ui/widget/inputs/).

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QMenu;

namespace config {
class IConfig;
}
namespace plugin {
class Argument;
}

namespace ui {
namespace widget {

/// Base of every input widget. Binds the widget to one submission argument
/// or one setting, follows its read-only (mandated) state, and offers
/// administrators a menu that saves, mandates, clears and resets defaults.
///
/// A value that the widget cannot show (text that does not parse, a number
/// out of range, a choice it does not offer) is reported in a line next to
/// the field, never turned silently into another value.
class Widget : public QWidget {
    Q_OBJECT
public:
    explicit Widget(QWidget* parent);
    ~Widget() override;

    void associateArgument(const std::shared_ptr<plugin::Argument>& argument);
    void associateConfig(const std::shared_ptr<config::IConfig>& config);
    const std::shared_ptr<plugin::Argument>& argument() const { return argument_; }
    const std::shared_ptr<config::IConfig>& boundConfig() const { return config_; }
    bool readOnlyMark() const { return readOnlyMark_; }

    /// Shows why the last value could not be shown (and logs it, unless
    /// `log` is false: the report is one already logged, carried over); an
    /// empty text clears the report. A value the widget cannot take is
    /// never dropped or changed without a word beside the field.
    void reportProblem(const QString& problem, bool log = true);
    void clearProblem() { reportProblem(QString()); }
    QString problem() const;

    /// The defaults menu for this showing, or null when the widget offers
    /// none; the caller runs and deletes it.
    QMenu* buildContextMenu();

    bool eventFilter(QObject* watched, QEvent* event) override;

    /// Where the level names of the defaults menu come from instead of the
    /// central preference store's levels (PreferenceManager::levels()); an
    /// empty function puts the store back.
    static void setLevelNamesSource(std::function<QStringList()> source);
    /// The preference levels offered for defaults, in name order (none
    /// without central preferences).
    static QStringList preferenceLevelNames();
    /// Forgets the administrator state read at the first construction.
    static void resetAdministratorStateForTesting();

public slots:
    void showContextMenu(const QPoint& position);
    void saveDefault();
    void saveDefaults(const QString& level, bool mandate);
    void clearDefault();
    void reset();

private:
    bool boundReadOnly() const;

    std::shared_ptr<plugin::Argument> argument_;
    std::shared_ptr<config::IConfig> config_;
    QList<QMetaObject::Connection> argumentConnections_;
    QList<QMetaObject::Connection> configConnections_;
    bool readOnlyMark_ = false;
    QPointer<QLabel> problemLabel_;
};

}  // namespace widget
}  // namespace ui
