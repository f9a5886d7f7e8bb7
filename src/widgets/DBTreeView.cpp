/*
 * Builds a tree widget's nodes from a dataset's rows and keeps the selected node and the dataset's
 * current row in step. Rows are read into TreeRow values, and one of the build functions turns
 * them into a pre-order list of TreeBuildNode with parent indices. RebuildTree then makes items
 * from that list, each carrying its row id and stored values in item data roles. The data link's
 * notifications drive rebuilds and selection, and the shared m_building flag, set through
 * FlagScope, keeps the tree's own item changes and dataset moves from echoing back as user
 * selections. Editing runs from key presses through an item editor to closeEditor, which writes
 * the text to the dataset and posts.
 */
#include "widgets/DBTreeView.h"

#include "db/DataSource.h"
#include "util/UserMessages.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <stdexcept>

namespace widgets {

namespace {

// Item data roles in column 0: the row's id, and the stored fields' texts as a QStringList.
constexpr int IdRole = Qt::UserRole;
constexpr int StoredRole = Qt::UserRole + 1;

// Sets a flag for the scope and restores its former value, also on an exception.
class FlagScope {
public:
    // Restoring the saved value rather than false lets scopes nest: selectNode's scope inside
    // RebuildTree's leaves the flag set when it ends.
    explicit FlagScope(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~FlagScope() { m_flag = m_old; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

// Linear search of the ids from the root down to the current node; a row whose id is already on it
// would close a cycle.
bool onPath(const std::vector<int>& path, int id) {
    return std::find(path.begin(), path.end(), id) != path.end();
}

// Appends in pre-order every row whose parentId matches, each followed at once by its own
// descendants; parentIndex is the parent's index in nodes. Example with root 0: rows (id 1, parent
// 0), (2, 1), (3, 0) give node 1 with parent -1, node 2 with parent 0 (the index of node 1), node
// 3 with parent -1.
void addChildren(const std::vector<TreeRow>& rows, int parentId, int parentIndex,
                 std::vector<int>& path, std::vector<TreeBuildNode>& nodes) {
    for (const TreeRow& row : rows) {
        // All rows are scanned once per call, and there is one call per node plus one, so the
        // build takes about rows × nodes steps.
        if (row.parentId != parentId || onPath(path, row.id))
            continue;
        nodes.push_back({parentIndex, row.id, row.text, row.stored});
        const int index = int(nodes.size()) - 1;
        path.push_back(row.id);
        addChildren(rows, row.id, index, path, nodes);
        path.pop_back();
    }
}

} // namespace

// Example with depths 0, 1, 1, 0: the first row goes to the top, the second becomes its child
// (parent 0), the third climbs one step to parent 0, and the fourth climbs two steps to -1.
std::vector<TreeBuildNode> BuildTreeByDepth(const std::vector<TreeRow>& rows) {
    std::vector<TreeBuildNode> nodes;
    // The first row lands at the top level whatever its depth, because last is still -1.
    int previousDepth = 0;
    int last = -1; // the last node made
    for (const TreeRow& row : rows) {
        int parent = last;
        // A depth more than one greater than the previous row's still makes a child of the last
        // node.
        if (previousDepth >= row.depth) {
            // One step reaches the last node's parent, giving a sibling, and each further step
            // reaches an older ancestor; parent < 0 ends the climb at the top level.
            for (int up = previousDepth - row.depth + 1; up > 0 && parent >= 0; --up)
                parent = nodes[parent].parent;
        }
        nodes.push_back({parent, row.id, row.text, row.stored});
        last = int(nodes.size()) - 1;
        previousDepth = row.depth;
    }
    return nodes;
}

std::vector<TreeBuildNode> BuildTreeByParent(const std::vector<TreeRow>& rows, int rootId) {
    std::vector<TreeBuildNode> nodes;
    // Starting the path with rootId also keeps out any row whose own id equals rootId.
    std::vector<int> path{rootId};
    addChildren(rows, rootId, -1, path, nodes);
    return nodes;
}

// ---------------------------------------------------------------------------

TDBTreeView::TDBTreeView(QWidget* parent) : QTreeWidget(parent), m_link(new db::DataLink(this)) {
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts only through startEditing, which marks the item editable and calls editItem.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every change of the current item reaches nodeSelected, whether it comes from the user,
    // selectNode or clear; the building flag decides which ones move the dataset.
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { nodeSelected(current); });
    // For a new data source the items are cleared under the flag, so the current-item change clear
    // causes does not move the dataset; the build then runs without keeping position, and only if
    // the source is open.
    connect(m_link, &db::DataLink::sourceChanged, this, [this] {
        m_freshOpen = false;
        {
            FlagScope building(m_building);
            clear();
        }
        if (m_link->isOpen())
            rebuildReporting(false);
    });
    // Open or close, changed rows, and a moved current row are handled by the three handlers
    // below.
    connect(m_link, &db::DataLink::stateChanged, this, &TDBTreeView::datasetStateChanged);
    connect(m_link, &db::DataLink::dataChanged, this, &TDBTreeView::datasetDataChanged);
    connect(m_link, &db::DataLink::currentChanged, this, &TDBTreeView::datasetMoved);
}

TDBTreeView::~TDBTreeView() = default;

void TDBTreeView::SetDataSource(db::DataSource* source) {
    m_link->setDataSource(source);
}

QString TDBTreeView::nameForMessages() const {
    return objectName();
}

bool TDBTreeView::hasField(const QString& field) const {
    const db::Query* query = m_link->query();
    // False when no query is linked, the name is empty, or the query lacks the field.
    return query && !field.isEmpty() && query->fieldIndex(field) >= 0;
}

bool TDBTreeView::isIntegerField(const QString& field) const {
    if (!hasField(field))
        return false;
    const db::Query* query = m_link->query();
    // Only SmallInt, Integer and BigInt count as integer fields.
    switch (query->fieldDesc(query->fieldIndex(field)).kind) {
    case db::FieldType::SmallInt:
    case db::FieldType::Integer:
    case db::FieldType::BigInt:
        return true;
    default:
        return false;
    }
}

// The checks run in order, and only the first problem found is shown, as one warning; RebuildTree
// then leaves the items as they are.
bool TDBTreeView::checkPreconditions() const {
    QString problem;
    if (!isIntegerField(m_idField))
        problem = QStringLiteral(": IDField not defined or of incorrect type");
    else if (!isIntegerField(m_parentIdField))
        problem = QStringLiteral(": ParentIDField not defined or of incorrect type");
    else if (!hasField(m_displayField))
        problem = QStringLiteral(": DisplayField not defined");
    else if (m_idField.compare(m_parentIdField, Qt::CaseInsensitive) == 0)
        problem = QStringLiteral(": IDField and ParendIDField cann't refer to the same field!");
    if (problem.isEmpty())
        return true;
    util::userMessages().warning(nameForMessages() + problem);
    return false;
}

void TDBTreeView::SetIDField(const QString& field) {
    // The type is checked only while the link is open and the field exists, so an unknown or empty
    // name is accepted here and reported by checkPreconditions at the next build.
    if (m_link->isOpen() && hasField(field) && !isIntegerField(field)) {
        util::userMessages().warning(nameForMessages() + QStringLiteral(": Incorrect field type"));
        return;
    }
    // A name equal to ParentIDField, ignoring case, is refused and the old value stays.
    if (!field.isEmpty() && field.compare(m_parentIdField, Qt::CaseInsensitive) == 0) {
        util::userMessages().warning(
            nameForMessages() +
            QStringLiteral(": IDField and ParendIDField cann't refer to the same field!"));
        return;
    }
    m_idField = field;
    RebuildTree(false);
}

void TDBTreeView::SetParentIDField(const QString& field) {
    if (m_link->isOpen() && hasField(field) && !isIntegerField(field)) {
        util::userMessages().warning(nameForMessages() + QStringLiteral(": Incorrect field type"));
        return;
    }
    if (!field.isEmpty() && field.compare(m_idField, Qt::CaseInsensitive) == 0) {
        util::userMessages().warning(
            nameForMessages() +
            QStringLiteral(": IDField and ParendIDField cann't refer to the same field!"));
        return;
    }
    m_parentIdField = field;
    RebuildTree(false);
}

void TDBTreeView::SetRootID(int id) {
    m_rootId = id;
    RebuildTree(false);
}

void TDBTreeView::SetStoredFieldsList(const QStringList& fields) {
    // Stored values are copied into the items at build time, so a new list takes effect only
    // through this rebuild.
    m_storedFields = fields;
    RebuildTree(true);
}

std::vector<TreeRow> TDBTreeView::readRows(db::Query& query) const {
    // Fetching everything first makes fetchedCount cover the whole result.
    query.fetchAll();
    const int idField = query.fieldIndex(m_idField);
    const int parentField = query.fieldIndex(m_parentIdField);
    const int depthField = m_depthField.isEmpty() ? -1 : query.fieldIndex(m_depthField);
    const int displayField = query.fieldIndex(m_displayField);
    std::vector<int> storedFields;
    for (const QString& name : m_storedFields)
        storedFields.push_back(query.fieldIndex(name));

    std::vector<TreeRow> rows;
    rows.reserve(query.fetchedCount());
    for (int r = 0; r < query.fetchedCount(); ++r) {
        TreeRow row;
        row.id = query.valueAt(r, idField).toInt();
        // A missing parent, depth or display field leaves the TreeRow default of 0 or empty text.
        if (parentField >= 0)
            row.parentId = query.valueAt(r, parentField).toInt();
        if (depthField >= 0)
            row.depth = query.valueAt(r, depthField).toInt();
        if (displayField >= 0)
            row.text = query.valueAt(r, displayField).toString();
        for (int field : storedFields)
            row.stored << (field >= 0 ? query.valueAt(r, field).toString() : QString());
        rows.push_back(std::move(row));
    }
    return rows;
}

// Runs the select query once per node, with the parameter named like ParentIDField set to the
// node's id, then recurses into each child in row order, skipping ids already on the path as
// addChildren does.
void TDBTreeView::buildBySelect(int parentId, int parentIndex, std::vector<int>& path,
                                std::vector<TreeBuildNode>& nodes) {
    m_dataSetSel->close();
    m_dataSetSel->setParam(m_parentIdField, parentId);
    m_dataSetSel->open();
    // Read all children first: the recursion opens the same query again.
    std::vector<TreeRow> children = readRows(*m_dataSetSel);
    m_dataSetSel->close();
    for (const TreeRow& row : children) {
        if (onPath(path, row.id))
            continue;
        nodes.push_back({parentIndex, row.id, row.text, row.stored});
        const int index = int(nodes.size()) - 1;
        path.push_back(row.id);
        buildBySelect(row.id, index, path, nodes);
        path.pop_back();
    }
}

std::vector<TreeBuildNode> TDBTreeView::buildNodes() {
    switch (m_buildMethod) {
    case TreeBuildMethod::bmDepth:
        return BuildTreeByDepth(readRows(*m_link->query()));
    case TreeBuildMethod::bmSelect: {
        // Without DataSetSel the build throws; rebuildReporting shows the error when the rebuild
        // comes from a notification, and a direct RebuildTree call passes it on.
        if (!m_dataSetSel)
            throw std::runtime_error("NENI DEFINOVAN DATASET pro SELECT!");
        std::vector<TreeBuildNode> nodes;
        std::vector<int> path{m_rootId};
        buildBySelect(m_rootId, -1, path, nodes);
        return nodes;
    }
    case TreeBuildMethod::bmFilter:
    case TreeBuildMethod::bmRaw:
        // A dataset here has no filter of its own: the children of a node are
        // found among the fetched rows either way.
        return BuildTreeByParent(readRows(*m_link->query()), m_rootId);
    }
    // Reached only for a value outside the enum, giving no nodes.
    return {};
}

void TDBTreeView::RebuildTree(bool keepPosition) {
    db::Query* query = m_link->query();
    if (!query || !query->isOpen())
        return;
    if (!checkPreconditions() || query->isEmpty())
        return;
    {
        FlagScope building(m_building);
        // The dataset's other controls do not follow the rows the build reads.
        db::ControlsDisabled quiet(m_link->dataSource());
        // The id to select afterwards is read before the build: RootID while the tree has no
        // items, otherwise the id of the dataset's current row.
        bool haveNoted = false;
        int noted = 0;
        if (keepPosition) {
            if (topLevelItemCount() == 0) {
                haveNoted = true;
                noted = m_rootId;
            } else if (query->currentRow() >= 0) {
                haveNoted = true;
                noted = query->value(m_idField).toInt();
            }
        }
        const std::vector<TreeBuildNode> nodes = buildNodes();

        // Clearing and adding items both run under the building flag, so the current-item changes
        // they raise do not move the dataset.
        clear();
        std::vector<QTreeWidgetItem*> items;
        items.reserve(nodes.size());
        // In pre-order a node's parent index always points at an item made earlier, and items[i]
        // is the item of nodes[i].
        for (const TreeBuildNode& node : nodes) {
            auto* item = new QTreeWidgetItem(QStringList{node.text});
            item->setData(0, IdRole, node.id);
            item->setData(0, StoredRole, node.stored);
            if (node.parent < 0)
                addTopLevelItem(item);
            else
                items[node.parent]->addChild(item);
            items.push_back(item);
        }
        if (topLevelItemCount() > 0)
            topLevelItem(0)->setExpanded(true);

        QTreeWidgetItem* select = nullptr;
        // The noted id is looked for only if some fetched row of the linked query still has it;
        // when FindNode gives no item, the first top-level item is selected instead.
        if (haveNoted) {
            const int idField = query->fieldIndex(m_idField);
            for (int r = 0; r < query->fetchedCount() && !select; ++r)
                if (query->valueAt(r, idField).toInt() == noted)
                    select = FindNode(noted);
        }
        if (!select && topLevelItemCount() > 0)
            select = topLevelItem(0);
        // selectNode also runs under the flag, so after a rebuild the dataset is not moved to the
        // selected node's row.
        if (select)
            selectNode(select);
    }
    // The select query is left closed after the build.
    if (m_dataSetSel && m_dataSetSel->isOpen())
        m_dataSetSel->close();
    // Emitted only after a build; the early returns above skip it.
    emit OnRebuildTree();
}

QString TDBTreeView::StoredValue(const QTreeWidgetItem* node, const QString& fieldName) const {
    if (!node)
        return {};
    int index = -1;
    // The field's position in StoredFieldsList, found by the first match ignoring case, indexes
    // the node's stored list.
    for (int i = 0; i < m_storedFields.size() && index < 0; ++i)
        if (m_storedFields.at(i).compare(fieldName, Qt::CaseInsensitive) == 0)
            index = i;
    const QStringList stored = node->data(0, StoredRole).toStringList();
    return index >= 0 && index < stored.size() ? stored.at(index) : QString();
}

int TDBTreeView::NodeID(const QTreeWidgetItem* node) {
    // Gives 0 for a null node and for an item without id data.
    return node ? node->data(0, IdRole).toInt() : 0;
}

// Walks every item in pre-order and returns the first match. An inserted node not yet posted has
// no id data and is skipped, so id 0 never finds it.
QTreeWidgetItem* TDBTreeView::FindNode(int id) const {
    for (QTreeWidgetItemIterator it(const_cast<TDBTreeView*>(this)); *it; ++it)
        if ((*it)->data(0, IdRole).isValid() && NodeID(*it) == id)
            return *it;
    return nullptr;
}

void TDBTreeView::selectNode(QTreeWidgetItem* node) {
    FlagScope building(m_building);
    setCurrentItem(node);
    if (node)
        scrollToItem(node);
}

void TDBTreeView::nodeSelected(QTreeWidgetItem* current) {
    if (m_building || !current)
        return;
    // OnChange is emitted before the dataset moves; the move runs under the flag so the
    // currentChanged it causes does not reselect. If the node's id is not found, the dataset goes
    // to its first row.
    emit OnChange(current);
    db::DataSource* source = m_link->dataSource();
    if (!source || !source->isOpen() || !hasField(m_idField))
        return;
    FlagScope building(m_building);
    if (!source->locate(m_idField, NodeID(current)))
        source->first();
}

void TDBTreeView::datasetMoved() {
    // Skipped while the tree itself builds or moves the dataset. Otherwise the node with the
    // current row's id is selected, and the selection stays if no node has that id.
    if (m_building || !m_link->isOpen() || !isIntegerField(m_idField))
        return;
    const db::Query* query = m_link->query();
    if (query->currentRow() < 0)
        return;
    QTreeWidgetItem* node = FindNode(query->value(m_idField).toInt());
    if (node && node != currentItem())
        selectNode(node);
}

void TDBTreeView::datasetStateChanged() {
    // On open only the flag is set; on close the items are removed under the flag.
    if (m_link->isOpen()) {
        // The data change that follows builds the tree without keeping position.
        m_freshOpen = true;
        return;
    }
    m_freshOpen = false;
    FlagScope building(m_building);
    clear();
}

void TDBTreeView::datasetDataChanged() {
    // The first data change after an open builds without keeping position; later changes keep it.
    const bool keepPosition = !m_freshOpen;
    m_freshOpen = false;
    rebuildReporting(keepPosition);
}

void TDBTreeView::rebuildReporting(bool keepPosition) {
    // Called from the data source's notifications: an error stops here.
    try {
        RebuildTree(keepPosition);
    } catch (const std::exception& error) {
        // Only std::exception is caught here.
        util::userMessages().error(QString::fromUtf8(error.what()));
    }
}

bool TDBTreeView::editable() const {
    return !m_readOnly && m_link->isOpen();
}

void TDBTreeView::startEditing(QTreeWidgetItem* node, bool inserting) {
    m_editedNode = node;
    m_editedIsNew = inserting;
    // The item becomes editable only here; m_editedNode and m_editedIsNew tell closeEditor what to
    // write.
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    scrollToItem(node);
    editItem(node, 0);
}

void TDBTreeView::keyPressEvent(QKeyEvent* event) {
    // When not editable, or with Ctrl or Alt held, every key gets the default handling.
    if (!editable() || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        QTreeWidget::keyPressEvent(event);
        return;
    }
    QTreeWidgetItem* node = currentItem();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter only expands or collapses the current node; it does not edit.
        if (node)
            node->setExpanded(!node->isExpanded());
        event->accept();
        return;
    case Qt::Key_Insert: {
        event->accept();
        if (OnInsertingNode && !OnInsertingNode(node))
            return;
        // The new item has no id data and becomes a child of the current node, or a top-level item
        // when there is none; nothing reaches the dataset until the editor closes.
        auto* fresh = new QTreeWidgetItem(QStringList{QString()});
        if (node) {
            node->addChild(fresh);
            node->setExpanded(true);
        } else {
            addTopLevelItem(fresh);
        }
        startEditing(fresh, true);
        return;
    }
    case Qt::Key_Delete: {
        event->accept();
        if (!node || (OnDeletingNode && !OnDeletingNode(node)))
            return;
        db::DataSource* source = m_link->dataSource();
        {
            FlagScope building(m_building);
            // If the node's row is not found, nothing is deleted.
            if (!source->locate(m_idField, NodeID(node)))
                return;
        }
        source->deleteRow(); // reopens: the tree follows the data
        return;
    }
    case Qt::Key_Space:
        event->accept();
        if (!node || (OnEditingNode && !OnEditingNode(node)))
            return;
        startEditing(node, false);
        return;
    default:
        QTreeWidget::keyPressEvent(event);
    }
}

void TDBTreeView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // The base class closes the editor first. The edit state is taken and cleared before any
    // dataset call, because post and cancel can rebuild the items.
    QTreeWidget::closeEditor(editor, hint);
    QTreeWidgetItem* node = m_editedNode;
    const bool isNew = m_editedIsNew;
    m_editedNode = nullptr;
    m_editedIsNew = false;
    if (!node)
        return;
    // On revert a new item is deleted, and an existing one keeps its text.
    if (hint == QAbstractItemDelegate::RevertModelCache) {
        if (isNew)
            delete node;
        return;
    }
    db::DataSource* source = m_link->dataSource();
    const QString text = node->text(0);
    try {
        if (isNew) {
            // A new node's parent id is its parent item's id, or RootID at the top level.
            const int parentId = node->parent() ? NodeID(node->parent()) : m_rootId;
            source->insertRow();
            source->setFieldValue(m_parentIdField, parentId);
        } else {
            {
                FlagScope building(m_building);
                source->locate(m_idField, NodeID(node));
            }
            source->editRow();
        }
        source->setFieldValue(m_displayField, text);
        if (OnEditNode)
            OnEditNode(node, text);
        source->post(); // reopens: the tree is built again from the written data
    } catch (const std::exception& error) {
        // On failure the edit or insertion is cancelled and the error shown. The rebuild then
        // replaces the items with the dataset's rows, so an inserted item that was never written
        // disappears.
        source->cancel();
        util::userMessages().error(QString::fromUtf8(error.what()));
        rebuildReporting(true);
    }
}

void TDBTreeView::mousePressEvent(QMouseEvent* event) {
    QTreeWidget::mousePressEvent(event);
    // The base handling runs first, so a left click emits OnChange for the current item even when
    // it did not change, but only while the tree is editable.
    if (editable() && event->button() == Qt::LeftButton && currentItem() && !m_building)
        emit OnChange(currentItem());
}

} // namespace widgets
