#pragma once

#include "db/DataLink.h"
#include "db/Query.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <functional>
#include <vector>

namespace widgets {

// How a tree finds the children of a node.
enum class TreeBuildMethod {
    bmFilter, // the rows whose parent field equals the node's id
    bmRaw,    // the same, by scanning all rows for every node
    bmSelect, // a separate query, given the parent's id as its parameter
    bmDepth,  // the rows in pre-order with their nesting depth
};

// One row as the building sees it.
struct TreeRow {
    int id = 0;
    int parentId = 0;
    int depth = 0;
    QString text;
    QStringList stored; // the stored fields' values, as text
};

// A node made from a row; `parent` is the index of the parent node in the same
// list (-1 at the top level). Nodes come in pre-order.
struct TreeBuildNode {
    int parent = -1;
    int id = 0;
    QString text;
    QStringList stored;
};

// Rows in pre-order with their depth: a depth one greater than the previous
// row's makes a child of it, an equal depth a sibling, a smaller depth a sibling
// of the matching ancestor (going up stops at the top level).
std::vector<TreeBuildNode> BuildTreeByDepth(const std::vector<TreeRow>& rows);

// From `rootId` down: the children of a node are the rows whose parent id is
// the node's id, in row order. A row that would repeat an id of its own
// ancestors (a cycle in the data) is left out.
std::vector<TreeBuildNode> BuildTreeByParent(const std::vector<TreeRow>& rows, int rootId);

// A tree view that builds its nodes from the rows of a dataset and keeps the
// dataset's current row and the selected node in step, both ways: selecting a
// node moves the dataset to the node's row, and moving the dataset selects the
// row's node. Every node keeps its row's id and the values of the stored
// fields.
//
// Unless read-only, the tree can be edited: Enter toggles the selected node,
// Insert adds a child node, Delete deletes the node's row, Space edits its
// text; the hooks may refuse, and the new text is written to the display field
// of the dataset's row and posted.
class TDBTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TDBTreeView(QWidget* parent = nullptr);
    ~TDBTreeView() override;

    db::DataSource* DataSource() const { return m_link->dataSource(); }
    void SetDataSource(db::DataSource* source);
    // The query of bmSelect: one parameter named like ParentIDField.
    db::Query* DataSetSel() const { return m_dataSetSel; }
    void SetDataSetSel(db::Query* query) { m_dataSetSel = query; }

    int RootID() const { return m_rootId; }
    void SetRootID(int id);
    const QString& IDField() const { return m_idField; }
    void SetIDField(const QString& field);
    const QString& ParentIDField() const { return m_parentIdField; }
    void SetParentIDField(const QString& field);
    const QString& DepthField() const { return m_depthField; }
    void SetDepthField(const QString& field) { m_depthField = field; }
    const QString& DisplayField() const { return m_displayField; }
    void SetDisplayField(const QString& field) { m_displayField = field; }
    const QStringList& StoredFieldsList() const { return m_storedFields; }
    void SetStoredFieldsList(const QStringList& fields);
    TreeBuildMethod BuildMethod() const { return m_buildMethod; }
    void SetBuildMethod(TreeBuildMethod method) { m_buildMethod = method; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on) { m_readOnly = on; }

    // Builds the nodes again; keeping the position selects the node of the
    // dataset's current row afterwards where it still exists.
    void RebuildTree(bool keepPosition);
    // The text a node keeps for a stored field (empty for a field not in
    // StoredFieldsList or a node without record).
    QString StoredValue(const QTreeWidgetItem* node, const QString& fieldName) const;
    // The id a node carries.
    static int NodeID(const QTreeWidgetItem* node);
    // The node carrying the id, or none.
    QTreeWidgetItem* FindNode(int id) const;
    // Set while nodes are made or while the tree itself moves the dataset.
    bool Building() const { return m_building; }

    // Editing hooks: asked before a node is edited, inserted or deleted (false
    // refuses); OnEditNode hears the text written after an edit or insertion.
    std::function<bool(QTreeWidgetItem* node)> OnEditingNode;
    std::function<bool(QTreeWidgetItem* parent)> OnInsertingNode;
    std::function<bool(QTreeWidgetItem* node)> OnDeletingNode;
    std::function<void(QTreeWidgetItem* node, const QString& text)> OnEditNode;

signals:
    // The user selected a node (not raised while the tree builds).
    void OnChange(QTreeWidgetItem* node);
    void OnRebuildTree();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    bool checkPreconditions() const;
    bool isIntegerField(const QString& field) const;
    bool hasField(const QString& field) const;
    QString nameForMessages() const;
    std::vector<TreeRow> readRows(db::Query& query) const;
    std::vector<TreeBuildNode> buildNodes();
    void buildBySelect(int parentId, int parentIndex, std::vector<int>& path,
                       std::vector<TreeBuildNode>& nodes);
    void selectNode(QTreeWidgetItem* node); // under the building flag
    void nodeSelected(QTreeWidgetItem* current);
    void datasetMoved();
    void datasetStateChanged();
    void datasetDataChanged();
    void rebuildReporting(bool keepPosition);
    bool editable() const;
    void startEditing(QTreeWidgetItem* node, bool inserting);

    db::DataLink* m_link;
    db::Query* m_dataSetSel = nullptr;
    int m_rootId = 0;
    QString m_idField;
    QString m_parentIdField;
    QString m_depthField;
    QString m_displayField;
    QStringList m_storedFields;
    TreeBuildMethod m_buildMethod = TreeBuildMethod::bmFilter;
    bool m_readOnly = false;
    bool m_building = false;
    bool m_freshOpen = false;
    QTreeWidgetItem* m_editedNode = nullptr;
    bool m_editedIsNew = false;
};

} // namespace widgets
