// PreferenceManager: the per-user layouts, tree-level functions and presets
// (the values and definitions are in PreferenceManager.cpp).
#include <exception>

#include "L2/database/ScopedSqlQuery.h"
#include "L5/lib/PreferenceManager.h"
#include "config/Constants.h"
#include "exception/Assert.h"
#include "logging/LogManager.h"
#include "logging/OncePerRun.h"
#include "util/StringUtil.h"

namespace {

// The text of the bytes up to the first zero byte.
QString textUpToZero(const QByteArray& bytes) {
    // indexOf gives -1 when there is no zero byte, and then the whole array is decoded. For the
    // five bytes "ab", zero, "cd" it gives 2, and left(2) keeps "ab".
    const int zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}

// Tells once in the run that a stored row was left out for its size: every
// list of a type and every reset reads the same rows again.
void tellTooLong(const QString& what, qint64 bytes) {
    // The finished text is itself what firstTimeInRun is asked about. Name and size are both in
    // it, so a row that is stored again with another size makes a new text.
    const QString text =
        QStringLiteral(
            "%1 is %2 bytes long in the store, more than the %3 it may be; it is left "
            "out")
            .arg(what)
            .arg(bytes)
            .arg(PreferenceManager::storedTextLimit);
    if (logging::firstTimeInRun(text)) {
        VN_LOG_WARNING(text);
    }
}

}  // namespace

// ---- layouts ------------------------------------------------------------------

QList<Layout> PreferenceManager::layoutsForUser(const QString& username) {
    // This check stands before the assert, so with the store off even an empty username just gives
    // an empty list. A caller cannot tell that case from a user without layouts.
    if (!enabled()) {
        return {};
    }
    VN_ASSERT(!username.isEmpty(), QStringLiteral("Username is empty, cannot retrieve layouts"));
    me();
    // The size comes from the row's header (octet_length); the texts of a
    // row over the limit are never sent.
    VN_SQL_QUERY(query,
                 QStringLiteral("select name, size, case when size <= ? then geometry end, case "
                                "when size <= ? then state end from (select name, geometry, "
                                "state, greatest(octet_length(geometry), octet_length(state)) as "
                                "size from layouts where lower(username) = lower(?)) as sized "
                                "order by name"),
                 storedTextLimit, storedTextLimit, username);
    QList<Layout> layouts;
    while (query.next()) {
        // The size is that of the longer of the two texts, so one overlong blob is enough to drop
        // the layout: a short geometry does not save a row whose state is over the limit.
        const qint64 size = query.value(1).toLongLong();
        // This must stay the same comparison as in the query. A row over the limit arrives with
        // null in both text columns, and without the skip it would be listed as a layout with
        // empty blobs. A size equal to the limit passes in both places.
        if (size > storedTextLimit) {
            tellTooLong(QStringLiteral("The layout '%1'").arg(query.value(0).toString()), size);
            continue;
        }
        // toUtf8 reverses the fromUtf8 that textUpToZero did on saving, so the layout gets back
        // the bytes before the first zero byte.
        layouts.append(Layout(query.value(0).toString(), query.value(2).toString().toUtf8(),
                              query.value(3).toString().toUtf8()));
    }
    return layouts;
}

// The replacing is done by the single insert statement, so no transaction is needed here, unlike
// in addTreeModelPresetForUser, which deletes and inserts in two steps.
bool PreferenceManager::addLayoutForUser(const QString& username, const Layout& layout) {
    if (!enabled()) {
        return false;
    }
    // Name, geometry and state must all be filled. The checks see the blobs as handed over, before
    // textUpToZero cuts them.
    VN_ASSERT(!username.isEmpty(), QStringLiteral("Username is empty, cannot add layout"));
    VN_ASSERT(!layout.name.isEmpty(), QStringLiteral("Layout name is empty, cannot add layout"));
    VN_ASSERT(!layout.geometry.isEmpty(), QStringLiteral("Geometry is empty, cannot add layout"));
    VN_ASSERT(!layout.state.isEmpty(), QStringLiteral("State is empty, cannot add layout"));
    me();
    // One row per owner and name: saving under a name the user has replaces.
    VN_SQL_QUERY(insert,
                 QStringLiteral("insert into layouts (name, username, geometry, state) values (?, "
                                "?, ?, ?) on conflict (username, name) do update set geometry = "
                                "excluded.geometry, state = excluded.state"),
                 layout.name, username, textUpToZero(layout.geometry), textUpToZero(layout.state));
    return insert.ok();
}

bool PreferenceManager::removeLayout(const QString& username, const QString& name) {
    if (!enabled()) {
        return false;
    }
    me();
    VN_SQL_QUERY(remove, QStringLiteral("delete from layouts where name = ? and username = ?"),
                 name, username);
    // A delete that matches no row is no error in SQL, so true does not prove that there was such
    // a layout.
    return remove.ok();
}

// ---- tree-model level functions -------------------------------------------------

QList<TreeModelLevelFunction> PreferenceManager::treeModelLevelFunctionsForUser(
    const QString& username, const QString& type) {
    if (!enabled()) {
        return {};
    }
    VN_ASSERT(!username.isEmpty(),
              QStringLiteral("Username is empty, cannot retrieve tree_model_level_functions"));
    me();
    // Rows come back by id, and the insert names no id, so the order of the list rests on the
    // database handing out rising ids. That is how the order in which replaceLevelFunctions adds
    // its functions survives a reload.
    VN_SQL_QUERY(query,
                 QStringLiteral("select name, type, username, case when octet_length(python) <= "
                                "? then python end, octet_length(python) from "
                                "tree_model_level_functions where lower(username) = lower(?) and "
                                "type = ? order by id"),
                 storedTextLimit, username, type);
    QList<TreeModelLevelFunction> functions;
    while (query.next()) {
        // This is the length of the stored Base64 text, not of the Python code. Base64 makes 4
        // characters of every 3 bytes, so 300 bytes of code count as 400 against the limit.
        const qint64 size = query.value(4).toLongLong();
        if (size > storedTextLimit) {
            tellTooLong(QStringLiteral("The level function '%1'").arg(query.value(0).toString()),
                        size);
            continue;
        }
        // Undoes the encoding of addTreeModelLevelFunctionForUser. Base64 is plain ASCII, so
        // Latin-1 loses nothing; the decoded bytes are UTF-8 again. With its default options
        // fromBase64 skips invalid characters, so a damaged text gives wrong code and no error.
        const QByteArray code = QByteArray::fromBase64(query.value(3).toString().toLatin1());
        functions.append(
            TreeModelLevelFunction(query.value(0).toString(), query.value(1).toString(),
                                   query.value(2).toString(), QString::fromUtf8(code)));
    }
    return functions;
}

// A plain insert that does not look for a function of the same name; the replace methods delete
// first. It also runs inside the transaction of replaceLevelFunctions, so it must not begin or end
// one itself.
bool PreferenceManager::addTreeModelLevelFunctionForUser(const QString& username,
                                                         const TreeModelLevelFunction& function) {
    if (!enabled()) {
        return false;
    }
    VN_ASSERT(!username.isEmpty(),
              QStringLiteral("Username is empty, cannot add treeModelLevelFunction"));
    VN_ASSERT(!function.name.isEmpty(),
              QStringLiteral("TreeModelLevelFunction name is empty, cannot add "
                             "treeModelLevelFunction"));
    VN_ASSERT(!function.username.isEmpty(),
              QStringLiteral("Username is empty, cannot add treeModelLevelFunction"));
    VN_ASSERT(!function.python.isEmpty(),
              QStringLiteral("Python is empty, cannot add treeModelLevelFunction"));
    me();
    // The row belongs to the username argument, in lower case. The function's own username has to
    // be filled but is not what is stored.
    VN_SQL_QUERY(insert,
                 QStringLiteral("insert into tree_model_level_functions (name, type, username, "
                                "python) values (?, ?, ?, ?)"),
                 function.name, function.type, username.toLower(),
                 QString::fromLatin1(function.python.toUtf8().toBase64()));
    return insert.ok();
}

bool PreferenceManager::removeTreeModelLevelFunction(const QString& username, const QString& type,
                                                     const QString& name) {
    if (!enabled()) {
        return false;
    }
    me();
    // The username is lowered because the add method stores it that way; with the caller's
    // spelling "Ann" the row of "ann" would not match.
    VN_SQL_QUERY(remove,
                 QStringLiteral("delete from tree_model_level_functions where name = ? and type = "
                                "? and username = ?"),
                 name, type, username.toLower());
    return remove.ok();
}

bool PreferenceManager::replaceTreeModelLevelFunctionForUser(
    const QString& username, const QVector<TreeModelLevelFunction>& functions) {
    // The list types handed over are replaced; a list dock hands over its
    // own type only, and the other list's functions stay. An empty vector
    // names no type and clears all of the user's functions.
    QStringList types;
    // Collects each type once, so that each is deleted once: functions of types A, B, A give the
    // list A, B.
    for (const TreeModelLevelFunction& function : functions) {
        if (!types.contains(function.type)) {
            types.append(function.type);
        }
    }
    // With true, an empty type list means "delete everything of this user" in
    // replaceLevelFunctions instead of "delete nothing".
    return replaceLevelFunctions(username, types, true, functions);
}

// Here the caller names the type, so an empty vector clears just that one list, which the overload
// without a type cannot express. The functions are not compared with the type: one of another type
// would be added without its old rows being deleted.
bool PreferenceManager::replaceTreeModelLevelFunctionForUser(
    const QString& username, const QString& type,
    const QVector<TreeModelLevelFunction>& functions) {
    return replaceLevelFunctions(username, {type}, false, functions);
}

// Shared by both replace overloads. Deletes and inserts form one transaction, so the user ends up
// with either the whole new set or the former one.
bool PreferenceManager::replaceLevelFunctions(const QString& username, const QStringList& types,
                                              bool allWhenNoType,
                                              const QVector<TreeModelLevelFunction>& functions) {
    if (!enabled()) {
        return false;
    }
    VN_ASSERT(!username.isEmpty(),
              QStringLiteral("Username is empty, cannot add treeModelLevelFunction"));
    me();
    VN_SQL_HOLDER(holder);
    // Must be checked before the transaction begins: at this point there is nothing to roll back,
    // so a plain return is enough.
    if (!holder.ok()) {
        return false;
    }
    database::ScopedSqlQuery::beginTransaction();
    // Gathers the result of all steps. After a failed delete the remaining deletes still run, but
    // no insert does, because "ok &&" stops before the call.
    bool ok = true;
    if (types.isEmpty() && allWhenNoType) {
        VN_SQL_QUERY(remove,
                     QStringLiteral("delete from tree_model_level_functions where username = ?"),
                     username.toLower());
        ok = remove.ok();
    }
    for (const QString& type : types) {
        VN_SQL_QUERY(remove,
                     QStringLiteral("delete from tree_model_level_functions where username = ? "
                                    "and type = ?"),
                     username.toLower(), type);
        ok = ok && remove.ok();
    }
    // An exception while adding would otherwise leave the transaction open. The rollback also
    // brings back the rows deleted above, and the exception then goes on to the caller.
    try {
        for (const TreeModelLevelFunction& function : functions) {
            ok = ok && addTreeModelLevelFunctionForUser(username, function);
        }
    } catch (...) {
        database::ScopedSqlQuery::rollbackTransaction();
        throw;
    }
    if (!ok) {
        database::ScopedSqlQuery::rollbackTransaction();
        return false;
    }
    // The new set counts only once the commit succeeds, so its result is the result of the method.
    return database::ScopedSqlQuery::commitTransaction();
}

// ---- tree-model presets -----------------------------------------------------------

QList<TreeModelPreset> PreferenceManager::treeModelPresetsForUser(const QString& username,
                                                                  const QString& type) {
    if (!enabled()) {
        return {};
    }
    VN_ASSERT(!username.isEmpty(),
              QStringLiteral("Username is empty, cannot retrieve tree_model_presets"));
    me();
    VN_SQL_QUERY(query,
                 QStringLiteral("select name, type, case when octet_length(state) <= ? then "
                                "state end, octet_length(state) from tree_model_presets where "
                                "lower(username) = lower(?) and type = ? order by id"),
                 storedTextLimit, username, type);
    QList<TreeModelPreset> presets;
    while (query.next()) {
        // As with the level functions, the state column is null for a row over the limit, so the
        // size has to be looked at before the state is parsed.
        const qint64 size = query.value(3).toLongLong();
        if (size > storedTextLimit) {
            tellTooLong(QStringLiteral("The preset '%1'").arg(query.value(0).toString()), size);
            continue;
        }
        QStringList state;
        // Reads back what variantToString wrote in addTreeModelPresetForUser. One unreadable state
        // costs only its own preset, since the loop goes on with the next row. Only exceptions
        // derived from std::exception are caught here.
        try {
            state =
                ::util::stringToVariant(::util::stringTypeQStringList, query.value(2).toString())
                    .toStringList();
        } catch (const std::exception&) {
            VN_LOG_WARNING(QStringLiteral("The preset '%1' cannot be read; it is left out")
                               .arg(query.value(0).toString()));
            continue;
        }
        presets.append(
            TreeModelPreset(query.value(0).toString(), query.value(1).toString(), state));
    }
    return presets;
}

// All the asserts and the holder check come before the transaction begins, so none of them can
// leave it open.
bool PreferenceManager::addTreeModelPresetForUser(const QString& username,
                                                  const TreeModelPreset& preset) {
    if (!enabled()) {
        return false;
    }
    VN_ASSERT(!username.isEmpty(), QStringLiteral("Username is empty, cannot add treeModelPreset"));
    VN_ASSERT(!preset.name.isEmpty(),
              QStringLiteral("TreeModelPreset name is empty, cannot add treeModelPreset"));
    VN_ASSERT(!preset.type.isEmpty(),
              QStringLiteral("TreeModelPreset type is empty, cannot add treeModelPreset"));
    VN_ASSERT(!preset.state.isEmpty(),
              QStringLiteral("TreeModelPreset state is empty, cannot add treeModelPreset"));
    me();
    VN_SQL_HOLDER(holder);
    if (!holder.ok()) {
        return false;
    }
    // Saving under a name the list already has replaces that preset (the
    // dock asked the user first).
    database::ScopedSqlQuery::beginTransaction();
    VN_SQL_QUERY(remove,
                 QStringLiteral("delete from tree_model_presets where name = ? and type = ? and "
                                "username = ?"),
                 preset.name, preset.type, username.toLower());
    // This runs even if the delete failed; both results are checked together below, and the
    // rollback then undoes whichever one worked. The old preset is thus lost only when the new one
    // is stored.
    VN_SQL_QUERY(insert,
                 QStringLiteral("insert into tree_model_presets (name, username, type, state) "
                                "values (?, ?, ?, ?)"),
                 preset.name, username.toLower(), preset.type,
                 ::util::variantToString(QVariant(preset.state)));
    if (!remove.ok() || !insert.ok()) {
        database::ScopedSqlQuery::rollbackTransaction();
        return false;
    }
    return database::ScopedSqlQuery::commitTransaction();
}

bool PreferenceManager::removeTreeModelPreset(const QString& username, const QString& type,
                                              const QString& name) {
    if (!enabled()) {
        return false;
    }
    me();
    // Name, type and owner must all match, so a preset of the same name in the list of another
    // type stays. The username is lowered to match the stored form.
    VN_SQL_QUERY(remove,
                 QStringLiteral("delete from tree_model_presets where name = ? and type = ? and "
                                "username = ?"),
                 name, type, username.toLower());
    return remove.ok();
}
