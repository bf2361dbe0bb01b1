#pragma once
// The form of one submission type: its pages of labelled input widgets, a
// search over every page, the command template and the live command line,
// Submit and Cancel. It runs the plug-in's Python hooks at fixed moments
// and, on Submit, has the plug-in build and submit the job (or, in modify
// mode, modify the selected jobs). The command-line operations live in
// SubmissionViewCommandLine.cpp.
//
// An error raised in a hook is shown in the form and logged; it never ends
// the program. GUI thread only.
#include <QDialog>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class QLabel;

#include "bridge/PagedArgumentMap.h"
#include "python/PythonQtObjectPtr.h"

class QStackedWidget;
class Ui_SubmissionView;

namespace plugin {
namespace pack {
class SubmissionPlugin;
}
}  // namespace plugin

namespace ui {

class SubmissionView : public QDialog {
    Q_OBJECT
public:
    SubmissionView(plugin::pack::SubmissionPlugin* plugin, const QString& pluginName,
                   const QString& typeName, const PagedArgumentMap& basicPages,
                   const PagedArgumentMap& ownPages, PythonQtObjectPtr context,
                   const QMap<QString, PythonQtObjectPtr>& callbacks);
    ~SubmissionView() override;

    void setModify();
    /// The arguments hold their defaults already (freshly processed): the
    /// next showing need not put them back.
    void setValuesAtDefaults() { valuesAtDefaults_ = true; }
    bool isModify() const { return modify_; }
    void constructUI(QStackedWidget* stack);
    void constructArgumentsUI(const PagedArgumentMap& pages, QStackedWidget* stack);
    void configureView();
    void savePageDefaults(const QString& level, bool mandate);
    void saveAllDefaults(const QString& level, bool mandate);

    bool preShowValidate();
    void preDialog();
    void postDialog();
    void preSubmit();
    bool preSubmitValidate();
    void postSubmit();
    void updateFunction(const std::shared_ptr<plugin::Argument>& argument);

    QString buildCommandLine(bool forSubmission);
    /// Why the command template could not be filled at the last build (the
    /// Python error, such as "KeyError: 'Command'"); empty when it was.
    const QString& commandTemplateError() const { return commandTemplateError_; }
    /// One argument's entry of the command dictionary (sets its variable).
    QPair<QString, QString> buildCommandLineDict(const QString& name,
                                                 const std::shared_ptr<plugin::Argument>& argument,
                                                 bool forSubmission);

    const PagedArgumentMap& combinedPages() const { return combinedPages_; }
    Ui_SubmissionView* form() const { return form_; }
    /// The text of the last hook error shown (empty when none).
    const QString& lastHookError() const { return lastHookError_; }

public slots:
    void reset();
    void submit(bool checked = false);
    void cancel(bool checked = false);
    void pageChanged(const QString& text);
    void updateParameterSearch(const QString& text);
    void updateCommandLine();
    void commandLineChanged();
    void pageIndexChanged(int index);
    void showContextMenu(const QPoint& position);
    void resetPage();
    void checkHaveRequiredArgumentsSet();
    void doCheckHaveRequiredArgumentsSet(const PagedArgumentMap& arguments);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    /// Calls a hook with a fresh wrapper and the second argument; the
    /// result, or an invalid value when there is no callable or the call
    /// failed. A failure raises SubmissionViewError with its text.
    QVariant callHook(const QString& key, bool editable, const QVariant& second);
    void showHookError(const QString& message);
    ArgumentMap currentPage() const;
    /// Whether a required argument counts as set (a number even at 0).
    static bool requiredArgumentSet(const plugin::Argument& argument);
    /// Red labels for the required arguments not set yet, and red page
    /// rows for pages that hold one; plain again once set, so that red
    /// always means "still missing".
    void refreshRequiredMarks();

    // The label of each required argument with its plain text, and its page.
    struct RequiredMark {
        QPointer<QLabel> label;
        QString text;
        QString page;
    };
    QMap<const plugin::Argument*, RequiredMark> requiredMarks_;

    QMap<QString, PythonQtObjectPtr> callbacks_;
    QMap<QString, QWidget*> pageWidgets_;
    ArgumentMap searchIndex_;
    Ui_SubmissionView* form_ = nullptr;
    PythonQtObjectPtr context_;
    PagedArgumentMap basicPages_;
    PagedArgumentMap ownPages_;
    PagedArgumentMap combinedPages_;
    QString pluginName_;
    QString typeName_;
    plugin::pack::SubmissionPlugin* plugin_ = nullptr;
    QString lastHookError_;
    /// The argument variables and table variables of the build under way.
    QVariantMap variables_;
    QStringList tables_;
    bool modify_ = false;
    bool valuesAtDefaults_ = false;
    QString commandTemplateError_;
    /// A form that modifies jobs (known from its plug-in before setModify).
    bool modifying() const;
    /// What the form says of a template that could not be filled.
    QString commandTemplateFailure() const;
};

namespace util {

void checkCallbackError();
void unlinkAllWidgets(const ArgumentMap& arguments);
void saveArgumentMapDefaults(const QString& level, const ArgumentMap& arguments, bool mandate);
QString argumentToSaveString(const QString& a, const QString& b,
                             const std::shared_ptr<plugin::Argument>& argument);
QMap<QString, std::shared_ptr<plugin::Argument>> extractArguments(const PagedArgumentMap& pages);
void mergeQMaps(QMap<QString, std::shared_ptr<plugin::Argument>>& target,
                const QMap<QString, std::shared_ptr<plugin::Argument>>& source);

}  // namespace util

}  // namespace ui
