#pragma once
// The layouts the user can choose: saved arrangements of the main window
// (a geometry blob and a state blob) by level, "Built-in" from the
// resources and "User" from the central preference store, or from the
// user's desktop folder "Layouts" while central preferences are not in
// use. Applying a
// layout rearranges the docks and columns of the window; it neither moves
// nor resizes it.
//
// GUI thread only.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

#include "type/NonCopyable.h"

namespace ui {

class VornUIMainWindow;

class LayoutManager : public type::NonCopyable {
public:
    ~LayoutManager() override;

    static std::shared_ptr<LayoutManager> me();

    /// The layout names of the level, sorted; an unknown level is a failed check.
    static QStringList layoutNames(const QString& context);
    /// Hands the layout's state blob to the window's restoreLayout() and
    /// returns what that returns (the split saved with it, -1 for none).
    static double applyLayout(VornUIMainWindow* window, const QString& context,
                              const QString& name);
    /// Saves the window's geometry and layout blob as the user's layout of
    /// that name and lists it at once. Returns an empty text when the layout
    /// was stored, else why it was not: a layout the central store refused
    /// is not listed; one the desktop folder did not take is listed for this
    /// run only.
    static QString saveCurrentLayout(const VornUIMainWindow* window, const QString& name);
    /// Takes the user's layout of that name away from where it is kept (the
    /// central store, else its two files in the desktop folder). Returns an
    /// empty text when it is gone, else why it is not. The "User" level is
    /// read again by updateUserLayouts().
    static QString removeUserLayout(const QString& name);
    /// Puts a layout into memory only.
    static void addLayout(const QString& context, const QString& name, const QByteArray& geometry,
                          const QByteArray& state);
    /// Reads the "User" level again from its storage (each main window does
    /// as it is made; empty before).
    static void updateUserLayouts();
    /// The layout's two blobs (geometry, state); empty when unknown.
    static QList<QByteArray> layoutData(const QString& context, const QString& name);

    /// The folder of the user's layout files: "Layouts" below the desktop.
    static QString userLayoutFolder();

private:
    LayoutManager();
    void addLayout_(const QString& context, const QString& name, const QByteArray& geometry,
                    const QByteArray& state);
    /// Every "<name>.geo" with its "<name>.sta" below the folder. With
    /// `strict` a missing or unreadable file is a failed check (the built-in
    /// resources); otherwise such a layout is logged and passed over.
    void addLayoutsFromDirectory(const QString& context, const QString& folder, bool strict);
    void updateUserLayouts_();

    QMap<QString, QMap<QString, QList<QByteArray>>> layouts_;
    QString username_;
};

}  // namespace ui
