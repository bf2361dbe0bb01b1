#pragma once
// The base of every plug-in: a QAction, so the object the registry keeps is
// the very entry a context menu shows and the user triggers. It holds the
// plug-in's identity (name, type, context), where it came from (file path,
// folder structure below its plug-in root), its menu group, whether it
// loaded (valid) and whether it is offered now (enabled).
//
// Plug-ins are owned through shared pointers by the registry and have no Qt
// parent: a menu that shows one never owns it. GUI thread only.
#include <QAction>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace plugin {

class IPlugin : public QAction {
    Q_OBJECT
public:
    IPlugin(const QString& path, QObject* parent);
    ~IPlugin() override;

    const QString& name() const { return name__(); }
    const QString& type() const { return type__(); }
    const QString& context() const { return context__(); }
    const QString& path() const { return path_; }
    const QString& group() const { return group_; }
    const QStringList& folderStructure() const { return folderStructure_; }
    bool valid() const { return valid_; }
    /// Why the file did not load as a plug-in ("<Type>: <text>"); empty
    /// when it loaded or simply defines none.
    const QString& loadError() const { return loadError_; }
    /// Whether the plug-in is offered now (as last computed; menus read it).
    bool enabled() const { return enabled_; }

    void setGroup(const QString& group) { group_ = group; }
    void setContext(const QString& context) { context_ = context; }
    void setFolderStructure(const QStringList& folders) { folderStructure_ = folders; }
    /// Post-processing of the computed enabled flag: it gets the kind's
    /// verdict and has the last word (a built-in action vetoes or forces).
    void setUpdateEnabled(const std::function<bool(bool)>& function);

    /// Recomputes the enabled flag by the kind's own rule, then the hook.
    void updateEnabled();
    /// The same for a selection whose statuses and job owners are given.
    void updateEnabled(const QStringList& statuses, const QStringList& owners);

    /// Runs the plug-in with the user data of its menu context; nothing
    /// when another plug-in is still running below a turn of the event loop
    /// (the window says so).
    void run(const QVariant& userData);

protected:
    virtual const QString& name__() const { return name_; }
    virtual const QString& type__() const { return type_; }
    virtual const QString& context__() const { return context_; }
    virtual void run__(const QVariant& userData) = 0;
    /// The kind's rule; leaves its verdict in the enabled field.
    virtual void updateEnabled_();
    virtual void updateEnabled_(const QStringList& statuses, const QStringList& owners);

    /// Copies what every kind shares (hook, folders, identity, flags) from
    /// another plug-in; the alias copies of the menu kinds use it.
    void copyBaseFrom(const IPlugin& other);

    std::function<bool(bool)> updateEnabledFunction_;
    QStringList folderStructure_;
    QString name_;
    QString type_;
    QString context_;
    QString path_;
    QString group_;
    QString loadError_;
    bool valid_ = false;
    bool enabled_ = true;
};

}  // namespace plugin
