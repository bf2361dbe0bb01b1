/*
 * Shows the rows of a source model as a tree, grouped under one layer of key rows for each level
 * added. A build numbers the rows' keys in one pass, then lays out the groups level by level under
 * a new root_, whose values are the column titles. Source nodes are shared: an id's first place
 * holds the node itself and further places hold copies. rows_ remembers by id where nodes and
 * copies stand, for findIndex, process groups and removals. Levels are set before a build, since
 * adding or clearing them does not rebuild.
 */
#include "model/VornItemCustomTreeProxyModel.h"

#include <algorithm>
#include <limits>

#include "exception/Assert.h"
#include "logging/LogManager.h"
#include "model/ItemModelDefaults.h"
#include "model/VornItemModel.h"

namespace model {

namespace util {

// Parents are visited before their children, and childCount is read anew at each step, so children
// added or removed by the visitor change the walk. A null node ends it at once.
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

// Reads the start of every text that the columns hold in the rows from
// `first` to `last` (excluded) and answers a sum of what it read. Each read
// waits on its own row only, so the processor has many of them under way
// at once; the key pass after it then finds the texts at hand instead of
// waiting for one scattered text after the other.
int touchTexts(const QVector<std::shared_ptr<type::VornItem>>& nodes, int first, int last,
               const std::vector<int>& columns) {
    int sum = 0;
    for (int r = first; r < last; ++r) {
        const QVector<QVariant>& values = nodes.at(r)->data();
        for (const int column : columns) {
            if (column >= values.size()) {
                continue;
            }
            const QVariant::DataPtr& value = values.at(column).data_ptr();
            // Reads in place a QString held inside the variant itself; its size() goes through to
            // the text's heap block, which is the read that is wanted here.
            if (value.type == QMetaType::QString && !value.is_shared) {
                sum += reinterpret_cast<const QString*>(&value.data)->size();
            }
        }
    }
    return sum;
}

}  // namespace

VornItemCustomTreeProxyModel::VornItemCustomTreeProxyModel(QObject* parent)
    : QAbstractItemModel(parent), background_(noBackground) {}

VornItemCustomTreeProxyModel::~VornItemCustomTreeProxyModel() {
    // Nodes shared with the source live on there.
    source_ = nullptr;
}

// A null model is ignored and the present source stays. Otherwise the tree is built at once, so
// levels meant for this first build are added beforehand.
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
    // Taken before the move below, which may leave function empty. An empty function is replaced
    // by noBackground, so data() can call background_ without a check.
    shadedRows_ = static_cast<bool>(function);
    background_ = function ? std::move(function) : BackgroundFunction(noBackground);
}

// Levels nest in the order added: the first is the outermost. The tree keeps its shape until the
// next build.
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

// A VornItemModel hands over its items directly. For other models the internal pointer of column 0
// is taken as a type::VornItem, which must be owned by a shared_ptr for shared_from_this to work;
// rows without a pointer are left out.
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
    // Model indexes hold raw node pointers, and replacing root_ may free the old group rows, so
    // the whole build stands between the two reset signals.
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
    // than the build itself. Each is emptied when the build first meets its
    // id; those it does not meet go at the end.
    ++builds_;
    // Counts the ids met in this build. If it equals the size of rows_ at the end, no entry is
    // left over and the sweep is skipped.
    int fresh = 0;
    emptiedByRemoval_.clear();
    rows_.reserve(nodes.size());
    // Without process groups a row shows no rows below it: those of an
    // earlier build go before the row is placed.
    const bool clearChildren = !groupByProcessGroup_;
    if (levels_.isEmpty()) {
        std::vector<Node> children;
        children.reserve(static_cast<std::size_t>(nodes.size()));
        for (const Node& node : nodes) {
            if (clearChildren) {
                node->removeChildren();
            }
            children.push_back(node);
            builtRows(node->data(0), fresh).placed.append(node);
        }
        root_->appendChildren(std::move(children));
    } else {
        // Every row's keys, one pass over the rows in the source's order:
        // each level's distinct keys get numbers, and each row keeps the
        // numbers of its keys.
        BuildKeys keys;
        const std::size_t levelCount = static_cast<std::size_t>(levels_.size());
        const std::size_t rowCount = static_cast<std::size_t>(nodes.size());
        keys.levels.resize(levelCount);
        keys.entries.reserve(rowCount);
        keys.rows.reserve(rowCount);
        // starts[entry * levelCount + depth] is where a row's key numbers for that level begin in
        // numbers, and the next start is where they end. With two levels, row 0 under A and then x
        // and y, row 1 under A and then y: numbers is 0, 0, 1, 0, 1 and starts is 0, 1, 3, 4, 5.
        // Row 1's inner keys run from starts[3] = 4 up to starts[4] = 5, which is y's number 1.
        keys.starts.reserve(rowCount * levelCount + 1);
        keys.numbers.reserve(rowCount * levelCount);
        // The rows' values and texts asked for some rows ahead: the key
        // functions read them, and the rows lie scattered over the heap.
        constexpr int kNodesAhead = 16;
        // Each step needs what the one before fetched, so the distances shrink: row 20 has its
        // node asked for at row 4, its values at row 12 and its texts at row 16.
        constexpr int kValuesAhead = 8;
        constexpr int kTextsAhead = 4;
        const int lastColumn = std::max(root_->columnCount(), 1) - 1;
        // The columns of the column keys: their texts are read a block of
        // rows at a time before the rows' keys are numbered.
        std::vector<int> keyColumns;
        for (const LevelFunctions& level : levels_) {
            if (level.key.keyColumn() >= 0) {
                keyColumns.push_back(level.key.keyColumn());
            }
        }
        constexpr int kTouchBlock = 32;
        int touched = 0;
        for (int r = 0; r < nodes.size(); ++r) {
            const Node& node = nodes.at(r);
            if (!keyColumns.empty() && r % kTouchBlock == 0) {
                touched +=
                    touchTexts(nodes, r, std::min(r + kTouchBlock, nodes.size()), keyColumns);
            }
            if (r + kNodesAhead < nodes.size()) {
                type::VornItem::prefetch(nodes.at(r + kNodesAhead).get());
            }
            if (r + kValuesAhead < nodes.size()) {
                nodes.at(r + kValuesAhead)->prefetchValues();
            }
            if (r + kTextsAhead < nodes.size()) {
                nodes.at(r + kTextsAhead)->prefetchTexts(0, lastColumn);
            }
            // Tested before builtRows, so a row without a record adds nothing to rows_ and
            // findIndex will not answer with it.
            if (!node->element()) {
                VN_LOG_WARNING(QStringLiteral("Row %1 has no record and is not grouped")
                                   .arg(node->data(0).toString()));
                continue;
            }
            // entries and rows run in step, and their common index is the row's entry number from
            // here on. Both hold addresses, into nodes and into rows_, so neither container may
            // lose elements before buildLevel is done.
            keys.entries.push_back(&node);
            keys.rows.push_back(&builtRows(node->data(0), fresh));
            for (std::size_t depth = 0; depth < levelCount; ++depth) {
                // Recorded before the level's keys are added. A row whose key is an empty list
                // adds none, gets two equal starts and stands in no group of that level.
                keys.starts.push_back(static_cast<int>(keys.numbers.size()));
                BuildKeys::Level& level = keys.levels[depth];
                const GetLevelKeyFunction& function = levels_.at(static_cast<int>(depth)).key;
                // Column and text keys are read where they are; other keys
                // are made by their function.
                if (const GetLevelKeyFunction::TextFunction* text = function.textFunction()) {
                    keys.numbers.push_back(level.numberOfText((*text)(node.get())));
                    continue;
                }
                QVariant made;
                const QVariant* read = &made;
                const int column = function.keyColumn();
                if (column >= 0) {
                    read = &node->data(column);
                } else {
                    made = function.run(node);
                }
                const QVariant& key = *read;
                if (key.userType() == QMetaType::QStringList) {
                    for (const QVariant& text : keysOf(key)) {
                        keys.numbers.push_back(level.numberOf(text));
                    }
                } else {
                    keys.numbers.push_back(level.numberOf(key));
                }
            }
        }
        // One closing start, so that the last row's last level can read starts[at + 1] too.
        keys.starts.push_back(static_cast<int>(keys.numbers.size()));
        // Kept, so that the reads are not left out.
        asm volatile("" : : "r"(touched));
        // The outermost level groups every entry, so it gets the numbers 0 to n - 1 in the
        // source's order.
        std::vector<int> all(keys.entries.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
            all[i] = static_cast<int>(i);
        }
        keys.placed.assign(keys.entries.size(), 0);
        buildLevel(root_, keys, all.data(), all.size(), 0);
        // Rows that no group took keep their node for later batches.
        for (std::size_t i = 0; i < keys.entries.size(); ++i) {
            // A row gets no place if its key list is empty or if an order function leaves its key
            // out.
            Rows& rows = *keys.rows[i];
            if (!keys.placed[i] && rows.placed.isEmpty() && !rows.spare) {
                rows.spare = *keys.entries[i];
            }
        }
    }
    // Every entry met holds a row now; the others go.
    if (fresh != rows_.size()) {
        for (auto it = rows_.begin(); it != rows_.end();) {
            const Rows& rows = it.value();
            it = rows.build != builds_ || (rows.placed.isEmpty() && !rows.spare) ? rows_.erase(it)
                                                                                 : std::next(it);
        }
    }
    // Copies need every member registered first.
    if (groupByProcessGroup_) {
        for (auto it = rows_.begin(); it != rows_.end(); ++it) {
            for (const Node& node : it.value().placed) {
                addCopies(node, false);
            }
        }
    }
    endResetModel();
}

VornItemCustomTreeProxyModel::Rows& VornItemCustomTreeProxyModel::builtRows(const QVariant& id,
                                                                            int& fresh) {
    // An entry from an earlier build is emptied when its id is first met, which the build number
    // tells. A second row with the same id finds the number already current and keeps what the
    // first one registered.
    Rows& rows = rows_[RowId(id)];
    if (rows.build != builds_) {
        rows.build = builds_;
        rows.placed.clear();
        rows.copies.clear();
        rows.spare.reset();
        ++fresh;
    }
    return rows;
}

// Numbers run from 0 in the order the keys are first met, and keys holds each one's first form,
// which is what the order function and the group lookup are given. Texts go through the texts hash
// first, which spares making a RowId for a text that was met before.
int VornItemCustomTreeProxyModel::BuildKeys::Level::numberOf(const QVariant& key) {
    const bool isText = key.userType() == QMetaType::QString;
    if (isText) {
        const auto found = texts.constFind(*static_cast<const QString*>(key.constData()));
        if (found != texts.cend()) {
            return found.value();
        }
    }
    // A text is the same id as the text of another type's key that names it.
    const RowId id(key);
    auto found = numbers.constFind(id);
    int number = 0;
    if (found != numbers.cend()) {
        number = found.value();
    } else {
        number = static_cast<int>(keys.size());
        numbers.insert(id, number);
        keys.push_back(key);
    }
    if (isText) {
        texts.insert(*static_cast<const QString*>(key.constData()), number);
    }
    return number;
}

int VornItemCustomTreeProxyModel::BuildKeys::Level::numberOfText(const QString& key) {
    const auto found = texts.constFind(key);
    return found != texts.cend() ? found.value() : numberOf(QVariant(key));
}

// Makes the group rows of one level below parent, from the entry numbers that stand at entries,
// and calls itself with each group's run for the next level. It groups by counting: sizes, then
// start positions, then filling. Needs the key numbering complete and levels_ not empty.
void VornItemCustomTreeProxyModel::buildLevel(const Node& parent, BuildKeys& keys,
                                              const int* entries, std::size_t count, int depth) {
    const LevelFunctions& level = levels_.at(depth);
    BuildKeys::Level& numbered = keys.levels[static_cast<std::size_t>(depth)];
    const std::size_t levelCount = static_cast<std::size_t>(levels_.size());
    // The rows of each key number met here, in the order met: counted
    // first, then laid out side by side, one run per key.
    std::vector<int> bucketKeys;
    std::vector<std::size_t> bucketStarts;
    // Slots start and are left at -1, so each call costs its own rows only.
    std::vector<int>& slot = numbered.scratch;
    // The keys are all numbered by now, so this sizes the slots at the level's first call and
    // later calls find them ready. Deeper calls use the scratch of their own level.
    if (slot.size() != numbered.keys.size()) {
        slot.assign(numbered.keys.size(), -1);
    }
    for (std::size_t e = 0; e < count; ++e) {
        const std::size_t at =
            static_cast<std::size_t>(entries[e]) * levelCount + static_cast<std::size_t>(depth);
        for (int k = keys.starts[at]; k < keys.starts[at + 1]; ++k) {
            const int number = keys.numbers[static_cast<std::size_t>(k)];
            int& bucket = slot[static_cast<std::size_t>(number)];
            if (bucket < 0) {
                bucket = static_cast<int>(bucketKeys.size());
                bucketKeys.push_back(number);
                bucketStarts.push_back(0);
            }
            ++bucketStarts[static_cast<std::size_t>(bucket)];
        }
    }
    // Turns sizes into start positions: sizes 2, 1, 3 become starts 0, 2, 3 with a total of 6,
    // which is added as the end of the last bucket.
    std::size_t total = 0;
    for (std::size_t& start : bucketStarts) {
        const std::size_t size = start;
        start = total;
        total += size;
    }
    bucketStarts.push_back(total);
    std::vector<int> grouped(total);
    {
        // Write positions, one per bucket. Entries are read in the same order as in the count, so
        // each group keeps the source's order.
        std::vector<std::size_t> next(bucketStarts.begin(), bucketStarts.end() - 1);
        for (std::size_t e = 0; e < count; ++e) {
            const std::size_t at =
                static_cast<std::size_t>(entries[e]) * levelCount + static_cast<std::size_t>(depth);
            for (int k = keys.starts[at]; k < keys.starts[at + 1]; ++k) {
                const int number = keys.numbers[static_cast<std::size_t>(k)];
                const int bucket = slot[static_cast<std::size_t>(number)];
                grouped[next[static_cast<std::size_t>(bucket)]++] = entries[e];
            }
        }
    }
    QList<QVariant> keyList;
    keyList.reserve(static_cast<int>(bucketKeys.size()));
    // Sets back just the slots used here, as the next parent at this depth relies on finding -1 in
    // all of them.
    for (int number : bucketKeys) {
        keyList.append(numbered.keys[static_cast<std::size_t>(number)]);
        slot[static_cast<std::size_t>(number)] = -1;
    }
    std::sort(keyList.begin(), keyList.end(), variantLess);
    // The order function gets the keys sorted and has the last word: a key it leaves out hides its
    // group, and a key it adds is shown as a group without rows.
    const QList<QVariant> ordered = level.order ? level.order(keyList) : keyList;
    // The bucket of each key of this parent.
    QHash<RowId, int> bucketOf;
    bucketOf.reserve(static_cast<int>(bucketKeys.size()));
    for (std::size_t b = 0; b < bucketKeys.size(); ++b) {
        bucketOf.insert(RowId(numbered.keys[static_cast<std::size_t>(bucketKeys[b])]),
                        static_cast<int>(b));
    }

    const int columns = std::max(root_->columnCount(), 1);
    const bool innermost = depth + 1 >= levels_.size();
    QSet<RowId> shown;
    std::vector<Node> levelRows;
    levelRows.reserve(static_cast<std::size_t>(ordered.size()));
    for (const QVariant& key : ordered) {
        const RowId keyId(key);
        if (shown.contains(keyId)) {
            continue;  // an order function that repeats a key shows its group once
        }
        shown.insert(keyId);
        QVector<QVariant> values(columns);
        // A group row carries its key in column 0 and invalid values in the others.
        values[0] = key;
        Node levelRow = std::make_shared<type::VornItem>(values, nullptr);
        const auto found = bucketOf.constFind(keyId);
        if (found != bucketOf.cend()) {
            const std::size_t bucket = static_cast<std::size_t>(found.value());
            const int* first = grouped.data() + bucketStarts[bucket];
            const std::size_t size = bucketStarts[bucket + 1] - bucketStarts[bucket];
            if (innermost) {
                std::vector<Node> children;
                children.reserve(size);
                // The rows' pointers, then their nodes and entries, asked
                // for some rows ahead: the rows of a group lie anywhere.
                constexpr std::size_t kPointersAhead = 16;
                constexpr std::size_t kAhead = 8;
                for (std::size_t i = 0; i < size; ++i) {
                    // Two stages: the pointers must be at hand before what they point to can be
                    // asked for without waiting.
                    if (i + kPointersAhead < size) {
                        const std::size_t later =
                            static_cast<std::size_t>(first[i + kPointersAhead]);
                        __builtin_prefetch(keys.entries[later]);
                        __builtin_prefetch(&keys.rows[later]);
                    }
                    if (i + kAhead < size) {
                        const std::size_t later = static_cast<std::size_t>(first[i + kAhead]);
                        type::VornItem::prefetch(keys.entries[later]->get());
                        __builtin_prefetch(keys.rows[later]);
                    }
                    const std::size_t entry = static_cast<std::size_t>(first[i]);
                    const Node& node = *keys.entries[entry];
                    Rows& rows = *keys.rows[entry];
                    // The id's first row is its node; further groups show copies.
                    if (rows.placed.isEmpty()) {
                        // Process-group copies of an earlier build go: the
                        // build makes them anew, each known to its member,
                        // so that a member's removal takes its copy along.
                        node->removeChildren();
                        children.push_back(node);
                    } else {
                        children.push_back(makeCopy(node));
                    }
                    // Entered in the order shown, so the first in placed is the one findIndex
                    // answers with. A row listed under x and y puts its node below x and a copy
                    // below y.
                    rows.placed.append(children.back());
                    keys.placed[entry] = 1;
                }
                levelRow->appendChildren(std::move(children));
            } else {
                buildLevel(levelRow, keys, first, size, depth + 1);
            }
        }
        levelRows.push_back(std::move(levelRow));
    }
    parent->appendChildren(std::move(levelRows));
}

// A node has one parent, so each further place needs a node of its own. The copy has the values of
// the moment and the record, but no children.
VornItemCustomTreeProxyModel::Node VornItemCustomTreeProxyModel::makeCopy(const Node& of) const {
    auto copy = std::make_shared<type::VornItem>(of->data(), nullptr);
    copy->setElement(of->element());
    return copy;
}

// Adds below item a copy of each member of the process group that item's id leads. With announce,
// item must already stand in the tree, because the insert signals need its index; the build passes
// false.
void VornItemCustomTreeProxyModel::addCopies(const Node& item, bool announce) {
    const int leader = item->data(0).toInt();
    const auto members = processGroupMembers_.constFind(leader);
    if (members == processGroupMembers_.cend()) {
        return;
    }
    for (int member : members.value()) {
        const RowId memberId{QVariant(member)};
        bool present = false;
        // Members already shown below item are passed over, so a repeated call adds no second
        // copy.
        for (int row = 0; row < item->childCount() && !present; ++row) {
            present = RowId(item->child(row)->data(0)) == memberId;
        }
        // A member with no row of its own to copy is left out.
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
        // Registered under the member's id, not the leader's, so that removeRows can take it off
        // again.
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
    // Keeps the order of first appearance: b, a, b gives b, a. An empty list gives no keys.
    for (const QString& text : key.toStringList()) {
        // A text listed twice names one group: the row stands there once.
        if (!seen.contains(text)) {
            seen.insert(text);
            keys.append(text);
        }
    }
    return keys;
}

// Every combination of a row's keys, outermost first: keys {a} and {x, y} give the paths a/x and
// a/y.
QVector<VornItemCustomTreeProxyModel::Path> VornItemCustomTreeProxyModel::pathsOf(
    const Node& node) const {
    // The single empty path is what the first level extends; without levels it is the answer. A
    // level without keys leaves no paths, as nothing multiplies with an empty list.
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

// The keys of the group rows above node, outermost first; node's own id is not part of it. A node
// cut off from root_ gives just the part up to where its parents end.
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
    // Climbs to root_ and asks at each step whether the parent still lists the node, since a node
    // can remember a parent that no longer holds it. A null node is not in the tree.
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

// Root and null both give the invalid index, which is what Qt takes for the parent of the top
// rows. The index holds a plain pointer and does not keep the node alive.
QModelIndex VornItemCustomTreeProxyModel::indexOfNode(const Node& node, int column) const {
    if (!node || node == root_) {
        return QModelIndex();
    }
    const int row = node->childNumber();
    return row < 0 ? QModelIndex() : createIndex(row, column, node.get());
}

// An invalid index or one of another model stands for root_, so callers that take a parent index
// reach the top rows that way.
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

// Finds the first place of an id, whatever the first argument. A spare node has no place and gives
// no index, and inTree drops a node whose branch was taken out.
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
    // Children hang on column 0, as is usual for Qt tree models, and every depth has root_'s
    // column count.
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
    // A group row shows its key with its descendantCount: key "idle" and a count of 3 give "idle
    // (3)". The edit role gets this text too.
    if (index.column() == 0 && node->isLevel()) {
        return QStringLiteral("%1 (%2)").arg(node->data(0).toString()).arg(node->descendantCount());
    }
    return node->data(index.column());
}

// The stored value without count or background, so a group's key comes back as it is.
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
    // While awaitingFirstUpdate_ is set, as after reset(), the value is written without a signal.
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

// A position equal to the child count appends. The new rows are not entered in rows_, so findIndex
// does not know them.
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
    // Added in 64 bits, so that the sum cannot overflow while it is being checked.
    VN_ASSERT(qint64(position) + rows - 1 <= std::numeric_limits<int>::max(),
              QStringLiteral("Invalid remove request"));
    if (position + rows > node->childCount()) {
        return false;
    }
    beginRemoveRows(parent, position, position + rows - 1);
    // Shared pointers keep the nodes alive until rows_ has been cleared of them.
    QVector<Node> taken;
    for (int row = position; row < position + rows; ++row) {
        taken.append(node->child(row));
    }
    node->removeChildren(position, rows);
    // The ids lose the rows that went.
    for (const Node& top : taken) {
        // The whole branch is walked, as removing a group row takes its rows along. A group row's
        // key may happen to equal some id; nothing is lost then, because entries are taken out by
        // node and not by id.
        util::walkTree(top, [this](const Node& gone) {
            auto found = rows_.find(RowId(gone->data(0)));
            if (found != rows_.end()) {
                found.value().placed.removeAll(gone);
                found.value().copies.removeAll(gone);
            }
        });
        top->resetParent();
    }
    // Signalled after rows_ is up to date, so a slot that calls findIndex does not meet the rows
    // that went.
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
    // With no columns left index() answers no valid index, so the rows go too. This waits for
    // endRemoveColumns, because the two changes must not nest.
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
