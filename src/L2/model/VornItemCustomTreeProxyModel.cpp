#include "model/VornItemCustomTreeProxyModel.h"

#include <algorithm>
#include <limits>

#include "exception/Assert.h"
#include "logging/LogManager.h"
#include "model/ItemModelDefaults.h"
#include "model/VornItemModel.h"

namespace model {

namespace util {

void walkTree(const std::shared_ptr<type::VornItem>& node,
              const std::function<void(const std::shared_ptr<type::VornItem>&)>& visitor) {
    if (!node) {
        return;
    }
    visitor(node);
    for (int row = 0; row < node->childCount(); ++row) {
        // A copy: the visitor may change the children.
        const std::shared_ptr<type::VornItem> child = node->child(row);
        walkTree(child, visitor);
    }
}

}  // namespace util

namespace {

bool variantLess(const QVariant& a, const QVariant& b) {
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return a < b;
    QT_WARNING_POP
}

}  // namespace

VornItemCustomTreeProxyModel::VornItemCustomTreeProxyModel(QObject* parent)
    : QAbstractItemModel(parent), background_(noBackground) {}

VornItemCustomTreeProxyModel::~VornItemCustomTreeProxyModel() {
    // Nodes shared with the source live on there.
    source_ = nullptr;
}

void VornItemCustomTreeProxyModel::setSourceModel(QAbstractItemModel* model) {
    if (!model) {
        return;
    }
    source_ = model;
    buildModel(sourceNodes());
}

void VornItemCustomTreeProxyModel::build() {
    if (source_) {
        buildModel(sourceNodes());
    }
}

void VornItemCustomTreeProxyModel::setGroupByProcessGroup(bool on) {
    if (groupByProcessGroup_ == on) {
        return;
    }
    groupByProcessGroup_ = on;
    build();
}

void VornItemCustomTreeProxyModel::setBackgroundRoleFunction(BackgroundFunction function) {
    shadedRows_ = static_cast<bool>(function);
    background_ = function ? std::move(function) : BackgroundFunction(noBackground);
}

void VornItemCustomTreeProxyModel::addLevel(const GetLevelKeyFunction& key,
                                            LevelOrderFunction order) {
    levels_.append(LevelFunctions{key, order ? std::move(order) : defaultLevelOrderFunction()});
}

void VornItemCustomTreeProxyModel::resetLevels() {
    levels_.clear();
}

void VornItemCustomTreeProxyModel::reset() {
    awaitingFirstUpdate_ = true;
    beginResetModel();
    rows_.clear();
    processGroupMembers_.clear();
    processGroupMemberSets_.clear();
    emptiedByRemoval_.clear();
    endResetModel();
}

QVector<VornItemCustomTreeProxyModel::Node> VornItemCustomTreeProxyModel::sourceNodes() const {
    if (auto* flat = qobject_cast<VornItemModel*>(source_.data())) {
        return flat->items();
    }
    QVector<Node> nodes;
    const int count = source_ ? source_->rowCount() : 0;
    nodes.reserve(count);
    for (int row = 0; row < count; ++row) {
        auto* raw = static_cast<type::VornItem*>(source_->index(row, 0).internalPointer());
        if (raw) {
            nodes.append(raw->shared_from_this());
        }
    }
    return nodes;
}

// ---------------------------------------------------------------------------
// The full build

void VornItemCustomTreeProxyModel::buildModel(const QVector<Node>& nodes) {
    beginResetModel();
    QVector<QVariant> titles;
    if (source_) {
        const int columns = source_->columnCount();
        titles.reserve(columns);
        for (int section = 0; section < columns; ++section) {
            titles.append(source_->headerData(section, Qt::Horizontal, Qt::DisplayRole));
        }
    } else if (root_) {
        titles = root_->data();
    }
    root_ = std::make_shared<type::VornItem>(titles, nullptr);
    // The entries of the ids are emptied, not freed: a rebuild mostly meets
    // the same ids again, and freeing and making 100,000 entries costs more
    // than the build itself. Ids left without rows go at the end.
    for (auto it = rows_.begin(); it != rows_.end(); ++it) {
        it.value().placed.clear();
        it.value().copies.clear();
        it.value().spare.reset();
    }
    emptiedByRemoval_.clear();

    rows_.reserve(nodes.size());
    if (levels_.isEmpty()) {
        for (const Node& node : nodes) {
            root_->appendChild(node);
            rows_[RowId(node->data(0))].placed.append(node);
        }
    } else {
        // Every row's keys, one pass over the rows: each level's distinct
        // keys get numbers, and each row keeps the numbers of its keys.
        BuildKeys keys;
        keys.levels.resize(levels_.size());
        keys.entries.reserve(nodes.size());
        keys.starts.reserve(nodes.size() * levels_.size() + 1);
        keys.numbers.reserve(nodes.size() * levels_.size());
        for (const Node& node : nodes) {
            if (!node->element()) {
                VN_LOG_WARNING(QStringLiteral("Row %1 has no record and is not grouped")
                                   .arg(node->data(0).toString()));
                continue;
            }
            keys.entries.push_back(node.get());
            for (int depth = 0; depth < levels_.size(); ++depth) {
                keys.starts.push_back(static_cast<int>(keys.numbers.size()));
                BuildKeys::Level& level = keys.levels[static_cast<size_t>(depth)];
                const QVariant key = levels_.at(depth).key.run(node);
                if (key.userType() == QMetaType::QStringList) {
                    for (const QVariant& text : keysOf(key)) {
                        keys.numbers.push_back(level.numberOf(text));
                    }
                } else {
                    keys.numbers.push_back(level.numberOf(key));
                }
            }
        }
        keys.starts.push_back(static_cast<int>(keys.numbers.size()));
        std::vector<int> all(keys.entries.size());
        for (size_t i = 0; i < all.size(); ++i) {
            all[i] = static_cast<int>(i);
        }
        keys.placed.assign(keys.entries.size(), 0);
        buildLevel(root_, keys, all, 0);
        // Rows that no group took keep their node for later batches.
        for (size_t i = 0; i < keys.entries.size(); ++i) {
            if (keys.placed[i]) {
                continue;
            }
            Node node = keys.entries[i]->shared_from_this();
            Rows& rows = rows_[RowId(node->data(0))];
            if (rows.placed.isEmpty() && !rows.spare) {
                rows.spare = node;
            }
        }
    }
    for (auto it = rows_.begin(); it != rows_.end();) {
        const Rows& rows = it.value();
        it = rows.placed.isEmpty() && !rows.spare ? rows_.erase(it) : std::next(it);
    }
    // Copies need every member registered first.
    for (auto it = rows_.begin(); it != rows_.end(); ++it) {
        for (const Node& node : it.value().placed) {
            applyProcessGroupOrClearChildren(node);
        }
    }
    endResetModel();
}

int VornItemCustomTreeProxyModel::BuildKeys::Level::numberOf(const QVariant& key) {
    const RowId id(key);
    const auto found = numbers.constFind(id);
    if (found != numbers.cend()) {
        return found.value();
    }
    const int number = static_cast<int>(keys.size());
    numbers.insert(id, number);
    keys.push_back(key);
    return number;
}

void VornItemCustomTreeProxyModel::buildLevel(const Node& parent, BuildKeys& keys,
                                              const std::vector<int>& entries, int depth) {
    const LevelFunctions& level = levels_.at(depth);
    BuildKeys::Level& numbered = keys.levels[static_cast<size_t>(depth)];
    const size_t levelCount = static_cast<size_t>(levels_.size());
    // The rows of each key number met here, in the order met.
    std::vector<std::vector<int>> buckets;
    std::vector<int> bucketKeys;
    // Slots start and are left at -1, so each call costs its own rows only.
    std::vector<int>& slot = numbered.scratch;
    if (slot.size() != numbered.keys.size()) {
        slot.assign(numbered.keys.size(), -1);
    }
    for (int entry : entries) {
        const size_t at = static_cast<size_t>(entry) * levelCount + static_cast<size_t>(depth);
        for (int k = keys.starts[at]; k < keys.starts[at + 1]; ++k) {
            const int number = keys.numbers[static_cast<size_t>(k)];
            int& bucket = slot[static_cast<size_t>(number)];
            if (bucket < 0) {
                bucket = static_cast<int>(buckets.size());
                buckets.emplace_back();
                bucketKeys.push_back(number);
            }
            buckets[static_cast<size_t>(bucket)].push_back(entry);
        }
    }
    QList<QVariant> keyList;
    keyList.reserve(static_cast<int>(bucketKeys.size()));
    for (int number : bucketKeys) {
        keyList.append(numbered.keys[static_cast<size_t>(number)]);
        slot[static_cast<size_t>(number)] = -1;
    }
    std::sort(keyList.begin(), keyList.end(), variantLess);
    const QList<QVariant> ordered = level.order ? level.order(keyList) : keyList;
    // The bucket of each key of this parent, before deeper levels reuse the scratch.
    QHash<RowId, int> bucketOf;
    bucketOf.reserve(static_cast<int>(bucketKeys.size()));
    for (size_t b = 0; b < bucketKeys.size(); ++b) {
        bucketOf.insert(RowId(numbered.keys[static_cast<size_t>(bucketKeys[b])]),
                        static_cast<int>(b));
    }

    const int columns = std::max(root_->columnCount(), 1);
    const bool innermost = depth + 1 >= levels_.size();
    QSet<RowId> shown;
    for (const QVariant& key : ordered) {
        const RowId keyId(key);
        if (shown.contains(keyId)) {
            continue;  // an order function that repeats a key shows its group once
        }
        shown.insert(keyId);
        QVector<QVariant> values(columns);
        values[0] = key;
        const Node levelRow = std::make_shared<type::VornItem>(values, nullptr);
        const auto found = bucketOf.constFind(keyId);
        if (found != bucketOf.cend()) {
            const std::vector<int>& bucket = buckets[static_cast<size_t>(found.value())];
            if (innermost) {
                for (int entry : bucket) {
                    type::VornItem* raw = keys.entries[static_cast<size_t>(entry)];
                    attachBuilt(levelRow, raw->shared_from_this(), RowId(raw->data(0)));
                    keys.placed[static_cast<size_t>(entry)] = 1;
                }
            } else {
                buildLevel(levelRow, keys, bucket, depth + 1);
            }
        }
        parent->appendChild(levelRow);
    }
}

void VornItemCustomTreeProxyModel::attachBuilt(const Node& parent, const Node& node,
                                               const RowId& id) {
    Rows& rows = rows_[id];
    const Node placed = rows.placed.isEmpty() ? node : makeCopy(node);
    parent->appendChild(placed);
    rows.placed.append(placed);
}

VornItemCustomTreeProxyModel::Node VornItemCustomTreeProxyModel::makeCopy(const Node& of) const {
    auto copy = std::make_shared<type::VornItem>(of->data(), nullptr);
    copy->setElement(of->element());
    return copy;
}

void VornItemCustomTreeProxyModel::applyProcessGroupOrClearChildren(const Node& item) {
    if (!groupByProcessGroup_) {
        item->removeChildren();
        return;
    }
    addCopies(item, false);
}

void VornItemCustomTreeProxyModel::addCopies(const Node& item, bool announce) {
    const int leader = item->data(0).toInt();
    const auto members = processGroupMembers_.constFind(leader);
    if (members == processGroupMembers_.cend()) {
        return;
    }
    for (int member : members.value()) {
        const RowId memberId{QVariant(member)};
        bool present = false;
        for (int row = 0; row < item->childCount() && !present; ++row) {
            present = RowId(item->child(row)->data(0)) == memberId;
        }
        auto found = rows_.find(memberId);
        if (present || found == rows_.end() || !found.value().main()) {
            continue;
        }
        const Node copy = makeCopy(found.value().main());
        if (announce) {
            const int row = item->childCount();
            beginInsertRows(indexOfNode(item), row, row);
            item->appendChild(copy);
            endInsertRows();
        } else {
            item->appendChild(copy);
        }
        found.value().copies.append(copy);
    }
}

// ---------------------------------------------------------------------------
// Keys and paths

QVector<QVariant> VornItemCustomTreeProxyModel::keysOf(const QVariant& key) {
    if (key.userType() != QMetaType::QStringList) {
        return {key};
    }
    QVector<QVariant> keys;
    QSet<QString> seen;
    for (const QString& text : key.toStringList()) {
        // A text listed twice names one group: the row stands there once.
        if (!seen.contains(text)) {
            seen.insert(text);
            keys.append(text);
        }
    }
    return keys;
}

QVector<VornItemCustomTreeProxyModel::Path> VornItemCustomTreeProxyModel::pathsOf(
    const Node& node) const {
    QVector<Path> paths{Path()};
    for (const LevelFunctions& level : levels_) {
        const QVector<QVariant> keys = keysOf(level.key.run(node));
        QVector<Path> next;
        next.reserve(paths.size() * keys.size());
        for (const Path& path : paths) {
            for (const QVariant& key : keys) {
                Path longer = path;
                longer.append(key);
                next.append(longer);
            }
        }
        paths = next;
    }
    return paths;
}

VornItemCustomTreeProxyModel::Path VornItemCustomTreeProxyModel::pathInTree(
    const Node& node) const {
    Path path;
    for (Node parent = node->parent(); parent && parent != root_; parent = parent->parent()) {
        path.prepend(parent->data(0));
    }
    return path;
}

VornItemCustomTreeProxyModel::Node VornItemCustomTreeProxyModel::findLevelRow(
    const Node& parent, const QVariant& key) const {
    const RowId wanted(key);
    for (int row = 0; row < parent->childCount(); ++row) {
        const Node child = parent->child(row);
        if (RowId(child->data(0)) == wanted) {
            return child;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Indexes

bool VornItemCustomTreeProxyModel::inTree(const Node& node) const {
    for (Node current = node; current;) {
        if (current == root_) {
            return true;
        }
        const Node parent = current->parent();
        if (!parent || parent->indexOf(current) < 0) {
            return false;
        }
        current = parent;
    }
    return false;
}

QModelIndex VornItemCustomTreeProxyModel::indexOfNode(const Node& node, int column) const {
    if (!node || node == root_) {
        return QModelIndex();
    }
    const int row = node->childNumber();
    return row < 0 ? QModelIndex() : createIndex(row, column, node.get());
}

std::shared_ptr<type::VornItem> VornItemCustomTreeProxyModel::getItem(
    const QModelIndex& index) const {
    if (index.isValid() && index.row() >= 0 && index.column() >= 0 && index.model() == this) {
        if (auto* node = static_cast<type::VornItem*>(index.internalPointer())) {
            return node->shared_from_this();
        }
    }
    return root_;
}

const type::VornItem* VornItemCustomTreeProxyModel::nodeOf(const QModelIndex& index) const {
    if (index.isValid() && index.row() >= 0 && index.column() >= 0 && index.model() == this) {
        if (const auto* node = static_cast<const type::VornItem*>(index.internalPointer())) {
            return node;
        }
    }
    return root_.get();
}

const type::VornItem* VornItemCustomTreeProxyModel::nodeAt(int row,
                                                           const QModelIndex& parent) const {
    if (!root_ || (parent.isValid() && parent.model() != this)) {
        return nullptr;
    }
    const auto* above = parent.isValid()
                            ? static_cast<const type::VornItem*>(parent.internalPointer())
                            : root_.get();
    return above ? above->child(row).get() : nullptr;
}

const type::VornItem* VornItemCustomTreeProxyModel::root() const {
    return root_.get();
}

QModelIndex VornItemCustomTreeProxyModel::findIndex(int, const QVariant& id) const {
    const auto found = rows_.constFind(RowId(id));
    if (found == rows_.cend() || found.value().placed.isEmpty()) {
        return QModelIndex();
    }
    const Node& node = found.value().placed.first();
    return inTree(node) ? indexOfNode(node) : QModelIndex();
}

// ---------------------------------------------------------------------------
// The Qt model interface

QModelIndex VornItemCustomTreeProxyModel::index(int row, int column,
                                                const QModelIndex& parent) const {
    if (!root_ || row < 0 || column < 0 || column >= columnCount() ||
        (parent.isValid() && parent.column() != 0)) {
        return QModelIndex();
    }
    const type::VornItem* node = nodeOf(parent);
    type::VornItem* child = node ? node->child(row).get() : nullptr;
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex VornItemCustomTreeProxyModel::parent(const QModelIndex& index) const {
    if (!index.isValid()) {
        return QModelIndex();
    }
    const auto* node = static_cast<const type::VornItem*>(index.internalPointer());
    // Asked for every persistent index on each layout change: no share of
    // the parent taken.
    const type::VornItem* parent = node ? node->parentNode() : nullptr;
    if (!parent || parent == root_.get()) {
        return QModelIndex();
    }
    const int row = parent->rowInParent();
    return row < 0 ? QModelIndex() : createIndex(row, 0, const_cast<type::VornItem*>(parent));
}

int VornItemCustomTreeProxyModel::rowCount(const QModelIndex& parent) const {
    if (!root_ || (parent.isValid() && parent.column() != 0)) {
        return 0;
    }
    const type::VornItem* node = nodeOf(parent);
    return node ? node->childCount() : 0;
}

int VornItemCustomTreeProxyModel::columnCount(const QModelIndex&) const {
    return root_ ? root_->columnCount() : 0;
}

QVariant VornItemCustomTreeProxyModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !index.internalPointer()) {
        return QVariant();
    }
    const auto* node = static_cast<const type::VornItem*>(index.internalPointer());
    if (role == Qt::BackgroundRole) {
        return background_(getItem(index));
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        return QVariant();
    }
    if (index.column() == 0 && node->isLevel()) {
        return QStringLiteral("%1 (%2)").arg(node->data(0).toString()).arg(node->descendantCount());
    }
    return node->data(index.column());
}

QVariant VornItemCustomTreeProxyModel::dataFast(const QModelIndex& index, int role) const {
    if (!index.isValid() || !index.internalPointer() ||
        (role != Qt::DisplayRole && role != Qt::EditRole)) {
        return QVariant();
    }
    return static_cast<const type::VornItem*>(index.internalPointer())->data(index.column());
}

bool VornItemCustomTreeProxyModel::setData(const QModelIndex& index, const QVariant& value, int) {
    const Node node = getItem(index);
    if (!node || !node->setData(index.column(), value)) {
        return false;
    }
    if (!awaitingFirstUpdate_) {
        if (index.isValid()) {
            emit dataChanged(index, index, kDisplayAndEdit);
        } else {
            emit headerDataChanged(Qt::Horizontal, index.column(), index.column());
        }
    }
    return true;
}

QVariant VornItemCustomTreeProxyModel::headerData(int section, Qt::Orientation orientation,
                                                  int role) const {
    if (!root_ || orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QVariant();
    }
    return root_->data(section);
}

bool VornItemCustomTreeProxyModel::setHeaderData(int section, Qt::Orientation orientation,
                                                 const QVariant& value, int role) {
    if (!root_ || orientation != Qt::Horizontal || role != Qt::EditRole ||
        !root_->setData(section, value)) {
        return false;
    }
    emit headerDataChanged(orientation, section, section);
    return true;
}

bool VornItemCustomTreeProxyModel::insertRows(int position, int rows, const QModelIndex& parent) {
    const Node node = getItem(parent);
    if (!node || position < 0 || position > node->childCount() || rows <= 0) {
        return false;
    }
    beginInsertRows(parent, position, position + rows - 1);
    const bool done = node->insertChildren(position, rows, columnCount());
    endInsertRows();
    return done;
}

bool VornItemCustomTreeProxyModel::removeRows(int position, int rows, const QModelIndex& parent) {
    const Node node = getItem(parent);
    if (!node || position < 0 || rows <= 0) {
        return false;
    }
    VN_ASSERT(qint64(position) + rows - 1 <= std::numeric_limits<int>::max(),
              QStringLiteral("Invalid remove request"));
    if (position + rows > node->childCount()) {
        return false;
    }
    beginRemoveRows(parent, position, position + rows - 1);
    QVector<Node> taken;
    for (int row = position; row < position + rows; ++row) {
        taken.append(node->child(row));
    }
    node->removeChildren(position, rows);
    // The ids lose the rows that went.
    for (const Node& top : taken) {
        util::walkTree(top, [this](const Node& gone) {
            auto found = rows_.find(RowId(gone->data(0)));
            if (found != rows_.end()) {
                found.value().placed.removeAll(gone);
                found.value().copies.removeAll(gone);
            }
        });
        top->resetParent();
    }
    endRemoveRows();
    return true;
}

bool VornItemCustomTreeProxyModel::insertColumns(int position, int columns,
                                                 const QModelIndex& parent) {
    if (!root_ || parent.isValid() || position < 0 || position > columnCount() || columns <= 0) {
        return false;
    }
    beginInsertColumns(QModelIndex(), position, position + columns - 1);
    const bool done = root_->insertColumns(position, columns);
    endInsertColumns();
    return done;
}

bool VornItemCustomTreeProxyModel::removeColumns(int position, int columns,
                                                 const QModelIndex& parent) {
    if (!root_ || parent.isValid() || position < 0 || columns <= 0 ||
        qint64(position) + columns > columnCount()) {
        return false;
    }
    beginRemoveColumns(QModelIndex(), position, position + columns - 1);
    const bool done = root_->removeColumns(position, columns);
    endRemoveColumns();
    if (done && columnCount() == 0 && rowCount() > 0) {
        removeRows(0, rowCount());
    }
    return done;
}

Qt::ItemFlags VornItemCustomTreeProxyModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::ItemFlags();
    }
    return QAbstractItemModel::flags(index) | Qt::ItemIsEditable;
}

}  // namespace model
