#pragma once
// A context-menu entry whose behaviour is written in Python: one file that
// defines the class UserUIPlugin (name, type, context, permission,
// statuses, group, special, hidden, sort_order; run() and an optional
// askUser()). The instance lives in the main interpreter context as the
// attribute <registered name> of vornui.plugins. Decides for a selection
// whether the entry is enabled (enable list, statuses, permission) and
// runs it with its context's prologue and an optional question.
//
// GUI thread only.
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

#include "plugin/IPlugin.h"
#include "plugin/pack/IMenuPluginContext.h"

namespace plugin {
namespace pack {

class MenuPlugin : public IPlugin {
    Q_OBJECT
public:
    using ContextTable = QMap<QString, std::shared_ptr<IMenuPluginContext>>;

    /// Loads the file (nothing when the path is empty). With a non-empty
    /// name filter only the plug-in of that name is valid.
    MenuPlugin(const QString& path, const QString& nameFilter, QObject* parent);
    /// The copy of an alias context: same settings, same Python instance.
    MenuPlugin(const MenuPlugin& other);
    ~MenuPlugin() override;

    /// Sets or replaces the menu context object of a context name.
    static void addContext(const QString& name, const std::shared_ptr<IMenuPluginContext>& context);
    static const ContextTable& contexts();
    /// Empties the context table (tests).
    static void clearContexts();
    /// Drops the cached users table so that the next check asks the farm.
    static void freeUsersCache();

    const QString& registeredName() const { return registeredName_; }
    const QString& permission() const { return permission_; }
    void setPermission(const QString& permission) { permission_ = permission; }
    const QStringList& statuses() const { return statuses_; }
    void setStatuses(const QStringList& statuses) { statuses_ = statuses; }
    const QString& special() const { return special_; }
    int sortOrder() const { return sortOrder_; }
    bool hidden() const { return hidden_; }

    /// The settings key of the plug-in's question: "showDialog/<registered name>".
    QString questionKey() const;
    /// Whether the plug-in asked (`run_in_background = True`) that its
    /// selection be read and its run() be called on a pool thread.
    bool runsInBackground() const { return runsInBackground_; }
    /// Whether a plug-in's run on a pool thread is under way; Python menu
    /// plug-ins chosen meanwhile run after it, in the order chosen.
    static bool backgroundRunActive();
    /// Python lines that raise a TypeError naming `method` and what it
    /// returned when `variable` holds neither a dictionary nor None. Both
    /// go into the Python text as they are: fixed names, never a plug-in's.
    static QString dictionaryCheck(const QString& variable, const QString& method);

protected:
    void run__(const QVariant& userData) override;
    void updateEnabled_() override;
    void updateEnabled_(const QStringList& statuses, const QStringList& owners) override;
    /// Copies the menu plug-in's own settings (the function kind's copy uses it).
    void copyMenuFrom(const MenuPlugin& other);

private:
    void load(const QString& nameFilter);
    /// Asks the plug-in's question, if it has one; `response` is false only
    /// when the user answered No. False when the question itself failed or
    /// was stopped (the window has said so): run nothing.
    bool ask(const IMenuPluginContext& context, bool& response);
    /// Shows the question a plug-in's askUser() returned (nothing for one
    /// without text); `response` is false only when the user answered No.
    void askWith(const QVariantMap& details, bool& response) const;
    /// Reads the selection and calls run() on a pool thread, one step at a
    /// time, with the question (if any) asked on the GUI thread between.
    void runInBackground(const std::shared_ptr<IMenuPluginContext>& context,
                         const QVariant& userData);

    QString registeredName_;
    QString permission_;
    QStringList statuses_;
    QString special_;
    int sortOrder_ = 0;
    bool hidden_ = false;
    bool runsInBackground_ = false;
};

}  // namespace pack
}  // namespace plugin
