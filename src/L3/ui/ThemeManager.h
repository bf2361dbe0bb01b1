#pragma once
// The program's visual theme: Qt style sheets with named variables and
// colour declarations of their own (job and worker status colours, the
// title-bar colour, the foreground, background and tint colours). Themes
// are registered by name with their whole text; applying one sets the
// application's style sheet and announces themeChanged().
//
// GUI thread only.

#include <QColor>
#include <QMap>
#include <QObject>
#include <QString>
#include <memory>

class QApplication;

namespace ui {

namespace widget {
class LightToolButton;
}

class ThemeManager : public QObject {
    Q_OBJECT
public:
    ~ThemeManager() override;

    static std::shared_ptr<ThemeManager> me();
    static ThemeManager* self() { return me().get(); }

    /// Registers (or replaces) the theme's text; nothing is applied.
    static void addTheme(const QString& name, const QString& content);
    /// Whether a theme of that name is registered.
    static bool hasTheme(const QString& name);
    /// The registered names, sorted.
    static QStringList themeNames();
    /// Applies the theme; an unknown name is a failed check that changes
    /// nothing.
    static void applyTheme(const QString& name);
    /// Applies the current theme again; nothing before the first one.
    static void applyTheme();
    /// The name applied last (empty before the first).
    static QString currentTheme();

    static QMap<QString, QColor>& jobStatusColorMap();
    static QMap<QString, QColor>& workerStatusColorMap();
    static QColor foregroundColor();
    static QColor backgroundColor();
    static QColor tintColor();
    static QColor titleBarColor();

    /// Shows, hides and sizes a status filter button of a list dock by the
    /// status-button settings, with the theme's status hue when asked.
    static void configureStatusButton(widget::LightToolButton* button, const QString& type,
                                      const QString& name, const QString& iconPath);

    /// Writes the manager's object information to Qt's debug output.
    static void dump();

    /// Puts the manager back to its state at the program's start: no theme
    /// registered or applied, every status transparent, no style sheet (for
    /// tests that run after a window applied its theme in the same process).
    static void resetForTesting();

    /// The style sheet a theme text becomes: definition lines taken out,
    /// variables replaced (longest name first). `variables` receives the
    /// definitions. Exposed for the tests.
    static QString substitute(const QString& text, QMap<QString, QString>* variables = nullptr);

signals:
    void themeChanged();

private:
    ThemeManager();
    void applyTheme_(const QString& name);
    void setStartState();

    QMap<QString, QString> themes_;
    QMap<QString, QColor> jobStatusColorMap_;
    QMap<QString, QColor> workerStatusColorMap_;
    QColor foregroundColor_ = Qt::white;
    QColor backgroundColor_ = Qt::black;
    QColor tintColor_ = Qt::blue;
    QColor titleBarColor_;
    QApplication* application_ = nullptr;
    QString currentTheme_;
};

}  // namespace ui
