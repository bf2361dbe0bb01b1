// The list engine's keys and groups: the level keys of a row, the paths
// of groups they make and the order of the groups under their parent.
#include <QSet>
#include <algorithm>

#include "context/RowStore.h"
#include "model/ListEngine.h"
#include "model/ListEngineHelpers.h"
#include "type/VornItem.h"

namespace model {

// ---------------------------------------------------------------------------
// Keys and groups

QVariant ListEngine::keyOf(int depth, const Item& item) const {
    const GetLevelKeyFunction& key = levels_.at(depth).key;
    const int column = key.keyColumn();
    if (column >= 0) {
        return value(item, column);
    }
    // Other keys read a node of the row: one made for the question, whose
    // values and record are the store's (shared, not copied).
    QVector<QVariant> values(titles_.size());
    if (item.row) {
        for (auto it = item.row->values.cbegin(); it != item.row->values.cend(); ++it) {
            if (it.key() >= 0 && it.key() < values.size()) {
                values[it.key()] = it.value();
            }
        }
    }
    auto node = std::make_shared<type::VornItem>(values, nullptr);
    if (item.row) {
        node->setElement(item.row->element);
    }
    if (const GetLevelKeyFunction::TextFunction* text = key.textFunction()) {
        return QVariant((*text)(node.get()));
    }
    return key.run(node);
}

QVector<ListEngine::Path> ListEngine::pathsOf(const Item& item) const {
    QVector<Path> paths{Path()};
    for (int depth = 0; depth < levels_.size(); ++depth) {
        const QVector<QVariant> keys = engine::keysOf(keyOf(depth, item));
        if (keys.size() == 1) {
            for (Path& path : paths) {
                path.append(keys.first());
            }
            continue;
        }
        QVector<Path> longer;
        longer.reserve(paths.size() * keys.size());
        for (const Path& path : paths) {
            for (const QVariant& key : keys) {
                longer.append(path);
                longer.last().append(key);
            }
        }
        paths = longer;
    }
    return paths;
}

bool ListEngine::singlePath(const Item& item) const {
    keys_.resize(static_cast<std::size_t>(levels_.size()));
    for (int depth = 0; depth < levels_.size(); ++depth) {
        QVariant& key = keys_[static_cast<std::size_t>(depth)];
        key = keyOf(depth, item);
        if (key.userType() == QMetaType::QStringList) {
            return false;
        }
    }
    return true;
}

ListEngine::Path ListEngine::pathOf(const Group* leaf) const {
    Path path(leaf->depth);
    for (const Group* group = leaf; group != &root_; group = group->parent) {
        path[group->depth - 1] = group->key;
    }
    return path;
}

bool ListEngine::levelKeysMayChange(quint64 columns) const {
    for (const LevelFunctions& level : levels_) {
        const int column = level.key.keyColumn();
        // Other keys read the record, which any change may bring.
        if (column < 0 || (columns & context::StoreChange::columnBit(column)) != 0) {
            return true;
        }
    }
    return false;
}

ListEngine::Group* ListEngine::leafFor(const Path& path, bool* made) {
    return leafFor(path.constData(), path.size(), made);
}

ListEngine::Group* ListEngine::leafFor(const QVariant* path, int count, bool* made) {
    Group* group = &root_;
    for (int depth = 0; depth < count; ++depth) {
        const QVariant& key = path[depth];
        const RowId id(key);
        Group*& below = group->byKey[id];
        if (!below) {
            below = new Group;
            below->level = true;
            below->parent = group;
            below->key = key;
            below->keyId = id;
            below->depth = depth + 1;
            if (made) {
                placeGroup(group, below);
                *made = true;
            }
        }
        group = below;
    }
    return group;
}

void ListEngine::placeGroup(Group* parent, Group* group) {
    parent->groups.push_back(group);
    reorderGroups(parent);
}

void ListEngine::reorderGroups(Group* parent) {
    // The level's order of the parent's keys, as a full build gives it:
    // the keys in value order, then the level's order function.
    QList<QVariant> keys;
    keys.reserve(static_cast<int>(parent->groups.size()));
    for (const Group* group : parent->groups) {
        keys.append(group->key);
    }
    std::sort(keys.begin(), keys.end(), engine::variantLess);
    const LevelOrderFunction& order = levels_.at(parent->depth).order;
    const QList<QVariant> ordered = order ? order(keys) : keys;
    QHash<RowId, int> places;
    places.reserve(ordered.size());
    for (const QVariant& key : ordered) {
        const RowId id(key);
        if (!places.contains(id)) {
            places.insert(id, places.size());
        }
    }
    // Keys the order function left out stand after the others.
    int next = places.size();
    for (const QVariant& key : keys) {
        const RowId id(key);
        if (!places.contains(id)) {
            places.insert(id, next++);
        }
    }
    for (Group* group : parent->groups) {
        group->order = places.value(group->keyId);
    }
    auto byOrder = [](const Group* a, const Group* b) { return a->order < b->order; };
    std::sort(parent->groups.begin(), parent->groups.end(), byOrder);
    // The shown ones keep their places relative to each other (the
    // level's order functions order keys by value).
    std::stable_sort(parent->shownGroups.begin(), parent->shownGroups.end(), byOrder);
    renumber(parent, 0);
}

void ListEngine::renumber(Group* parent, std::size_t from) {
    for (std::size_t row = from; row < parent->shownGroups.size(); ++row) {
        parent->shownGroups[row]->row = static_cast<int>(row);
    }
}

}  // namespace model
