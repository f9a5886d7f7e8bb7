// The category tree control on real widgets over the catalog fixture: the
// catalog's own tree query (built by depth) and a plain query of the nodes with
// their parents (the other methods).

#include "widgets/DBTreeView.h"

#include "catalog/CatalogQuery.h"
#include "db/DataSource.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "support/AppFixtures.h"
#include "support/CatalogFixture.h"
#include "support/TestDatabase.h"
#include "util/UserMessages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <ostream>

// Lets googletest print a QString in failure messages as quoted text instead of raw bytes; the
// text goes out through toStdString, so it is UTF-8.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

using namespace widgets;
using testsupport::CatalogData;

namespace {

// A node and its subtree as text: "name(child,child(grandchild))".
QString Shape(const QTreeWidgetItem* item) {
    // A leaf returns its text alone, with no empty parentheses; otherwise the children are
    // rendered recursively in child order, so A holding B (which holds C) and D gives "A(B(C),D)".
    QString text = item->text(0);
    if (item->childCount() == 0)
        return text;
    QStringList children;
    for (int i = 0; i < item->childCount(); ++i)
        children << Shape(item->child(i));
    return text + QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Top-level items are joined with ';' while children inside a node use ',', so "A(B(C),D);E" means
// two top-level nodes; an empty tree gives an empty string.
QString Shape(const QTreeWidget& tree) {
    QStringList top;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        top << Shape(tree.topLevelItem(i));
    return top.join(QLatin1Char(';'));
}

// Renders a flat build result in the same text form as the widget version, so both can be compared
// with one expected string. Each node's parent is an index into the vector, and -1 marks the top
// level. Children are found by scanning the whole vector for that index, so siblings keep vector
// order. Nodes whose parent chain never reaches -1 are never rendered.
QString Shape(const std::vector<TreeBuildNode>& nodes, int parent = -1) {
    QStringList parts;
    for (int i = 0; i < int(nodes.size()); ++i) {
        if (nodes[i].parent != parent)
            continue;
        const QString children = Shape(nodes, i);
        parts << (children.isEmpty() ? nodes[i].text
                                     : nodes[i].text + QLatin1Char('(') + children + QLatin1Char(')'));
    }
    return parts.join(parent < 0 ? QLatin1Char(';') : QLatin1Char(','));
}

// Sends a press and a release to the viewport, where the tree takes its mouse input, at the centre
// of the item's rectangle in viewport coordinates. The item must be visible, which is why the
// click tests show the tree and expand it first.
void click(TDBTreeView& tree, QTreeWidgetItem* item) {
    const QPoint at = tree.visualItemRect(item).center();
    QMouseEvent down(QEvent::MouseButtonPress, at, tree.viewport()->mapToGlobal(at), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, tree.viewport()->mapToGlobal(at), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &up);
}

// Delivers a key press and release synchronously, so the widget's handlers have run by the time
// this returns.
void press(QWidget* widget, int key, const QString& text = QString()) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &up);
}

// ---- building, without widgets ----

struct DepthCase {
    // One depth per row, in row order; row i is named by the letter 'A' + i.
    std::vector<int> depths;
    const char* shape;
};

// Each row is given as id, parent id, depth, text and stored values; only the depth matters here.
// For {0, 2, 2}, A sits at depth 0, B jumps two levels and still becomes A's child, and C at B's
// depth becomes B's sibling. For {3, 1, 0}, A has no row above it and goes to the top level, and
// each later shallower row also lands there.
TEST(BuildTreeByDepth, RowsInPreOrderNestByTheirDepth) {
    const std::vector<DepthCase> cases = {
        {{0, 1, 2, 1, 0}, "A(B(C),D);E"},
        {{1, 1, 1}, "A;B;C"},
        // Uneven: deep down and back up several levels at once.
        {{1, 2, 2, 3, 4, 3, 1, 2, 1}, "A(B,C(D(E),F));G(H);I"},
        // A jump two levels deeper still makes a child of the previous row.
        {{0, 2, 2}, "A(B,C)"},
        // Going up past the top stops at the top level.
        {{3, 1, 0}, "A;B;C"},
        {{}, ""},
    };
    // The depths are streamed with each failure so the failing case can be identified.
    for (const DepthCase& c : cases) {
        std::vector<TreeRow> rows;
        for (size_t i = 0; i < c.depths.size(); ++i)
            rows.push_back({int(i) + 1, 0, c.depths[i], QString(QChar(u'A' + int(i))), {}});
        EXPECT_EQ(Shape(BuildTreeByDepth(rows)), QString::fromLatin1(c.shape))
            << ::testing::PrintToString(c.depths);
    }
}

// Rows are id, parent id, depth, text and stored values. The expected results show that the walk
// never brings the root row back in. From 6 the F/G cycle yields only G, because G's child F is
// the root itself. H, which is its own parent, yields nothing from 8. From 1, the root's children
// B and D become the top level.
TEST(BuildTreeByParent, TakesTheChildrenOfEachNodeFromTheRoot) {
    const std::vector<TreeRow> rows = {
        {1, 0, 0, "A", {"a"}}, {2, 1, 0, "B", {}},  {3, 2, 0, "C", {}}, {4, 1, 0, "D", {}},
        {5, 0, 0, "E", {}},    {6, 7, 0, "F", {}},  {7, 6, 0, "G", {}}, // a cycle, under no root
        {8, 8, 0, "H", {}},                                               // its own parent
    };
    const std::vector<TreeBuildNode> fromTop = BuildTreeByParent(rows, 0);
    EXPECT_EQ(Shape(fromTop), QStringLiteral("A(B(C),D);E"));
    // Stored values travel from the row to its built node unchanged.
    EXPECT_EQ(fromTop.front().stored, QStringList{"a"});
    EXPECT_EQ(Shape(BuildTreeByParent(rows, 1)), QStringLiteral("B(C);D"));
    EXPECT_EQ(Shape(BuildTreeByParent(rows, 6)), QStringLiteral("G"));
    EXPECT_EQ(Shape(BuildTreeByParent(rows, 8)), QString());
}

// ---- the control ----

class DBTreeViewTest : public ::testing::Test {
protected:
    // User messages go to the recorder before anything can warn. The database is opened in a
    // temporary folder, and each later object is built on the one before it. The object name
    // matters: every expected warning begins with "DBTreeViewKat:".
    void SetUp() override {
        util::setUserMessages(&messages);
        database = testsupport::openCatalogDatabase(folder.path(QStringLiteral("catalog.fdb")));
        transaction = std::make_unique<db::Transaction>(*database);
        query = std::make_unique<db::Query>(*database, *transaction);
        source = std::make_unique<db::DataSource>(query.get());
        source->setKeyField(QStringLiteral("ID"));
        tree = std::make_unique<TDBTreeView>();
        tree->setObjectName(QStringLiteral("DBTreeViewKat"));
    }
    // Objects are destroyed in the reverse order of their dependencies, starting with the tree,
    // which was given the data source. The message hook is removed last, so warnings raised while
    // tearing down are still recorded.
    void TearDown() override {
        tree.reset();
        source.reset();
        query.reset();
        transaction.reset();
        database.reset();
        util::setUserMessages(nullptr);
    }

    // The catalog's category tree.
    void useCatalogTree() {
        // The catalog query supplies IDKEY and DEPTH, so the tree is built by depth. The data
        // source is bound last, because binding an already open dataset builds at once.
        query->setSql(catalog::CategoryTreeSql());
        tree->SetBuildMethod(TreeBuildMethod::bmDepth);
        tree->SetIDField(QStringLiteral("ID"));
        tree->SetParentIDField(QStringLiteral("IDKEY"));
        tree->SetDepthField(QStringLiteral("DEPTH"));
        tree->SetDisplayField(QStringLiteral("NAZEV"));
        tree->SetStoredFieldsList({QStringLiteral("ID")});
        tree->SetReadOnly(true);
        tree->SetDataSource(source.get());
    }

    // coalesce turns a missing parent into 0, so top nodes match root id 0. The optional where
    // clause is spliced in before the ordering, and ordering by PORADI fixes the sibling order.
    static QString NodesWithParentsSql(const QString& where = QString()) {
        return QStringLiteral("select s.ID, coalesce(s.ID_PARENT, 0) ID_PARENT, k.NAZEV, k.PORADI "
                              "from E_KAT_STROM s join E_KATEGORIE k on k.ID = s.ID_KATEGORIE ") +
               where + QStringLiteral(" order by k.PORADI");
    }
    void useNodesWithParents(TreeBuildMethod method) {
        // No depth field is set here, since every build method used with this query works from the
        // parent column.
        query->setSql(NodesWithParentsSql());
        tree->SetBuildMethod(method);
        tree->SetIDField(QStringLiteral("ID"));
        tree->SetParentIDField(QStringLiteral("ID_PARENT"));
        tree->SetDisplayField(QStringLiteral("NAZEV"));
        tree->SetStoredFieldsList({QStringLiteral("PORADI"), QStringLiteral("ID")});
        tree->SetDataSource(source.get());
    }

    // Reads the dataset's current row, not the tree; a missing value converts to 0.
    int currentId() const { return query->value(QStringLiteral("ID")).toInt(); }

    // The fixture's tree below a node, as the control shows it with the
    // node's children at the top level.
    static QString FixtureShape(int parent, QChar separator = QLatin1Char(';')) {
        QStringList parts;
        // Siblings come out in the order CatalogData().tree lists them, so these comparisons
        // depend on that order matching what the control shows.
        for (const auto& node : CatalogData().tree) {
            if (node.parent != parent)
                continue;
            const QString children = FixtureShape(node.id, QLatin1Char(','));
            parts << (children.isEmpty() ? node.nazev
                                         : node.nazev + QLatin1Char('(') + children + QLatin1Char(')'));
        }
        return parts.join(separator);
    }

    // Members are destroyed in reverse declaration order, so the temporary folder outlives the
    // database file it holds.
    testsupport::TempFolder folder;
    util::RecordingUserMessages messages;
    std::unique_ptr<db::Database> database;
    std::unique_ptr<db::Transaction> transaction;
    std::unique_ptr<db::Query> query;
    std::unique_ptr<db::DataSource> source;
    std::unique_ptr<TDBTreeView> tree;
};

// Opening the bound dataset builds once, and the build's own selection of the first node fires no
// OnChange.
TEST_F(DBTreeViewTest, BuildsTheCatalogTreeByDepthWhenTheDatasetOpens) {
    useCatalogTree();
    int rebuilt = 0;
    int changes = 0;
    QObject::connect(tree.get(), &TDBTreeView::OnRebuildTree, [&] { ++rebuilt; });
    QObject::connect(tree.get(), &TDBTreeView::OnChange, [&](QTreeWidgetItem*) { ++changes; });
    source->open();

    // "Všechny kategorie" (depth 0) holds the whole uneven tree.
    EXPECT_EQ(Shape(*tree),
              QStringLiteral("Všechny kategorie(") + FixtureShape(0, QLatin1Char(',')) + ')');
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(changes, 0);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* all = tree->topLevelItem(0);
    EXPECT_TRUE(all->isExpanded());
    EXPECT_FALSE(all->child(0)->isExpanded());
    EXPECT_EQ(tree->currentItem(), all);
    // The depth-0 "Všechny kategorie" row stores ID 0, even though it is no fixture node.
    EXPECT_EQ(tree->StoredValue(all, QStringLiteral("ID")), QStringLiteral("0"));
    for (const auto& node : CatalogData().tree) {
        QTreeWidgetItem* item = tree->FindNode(node.id);
        ASSERT_NE(item, nullptr) << node.id;
        EXPECT_EQ(item->text(0), node.nazev);
        // Asking for "id" finds the value stored as "ID", and NAZEV, which is displayed but not
        // stored, gives an empty string; a null item also gives an empty string.
        EXPECT_EQ(tree->StoredValue(item, QStringLiteral("id")), QString::number(node.id));
        EXPECT_EQ(tree->StoredValue(item, QStringLiteral("NAZEV")), QString());
    }
    EXPECT_EQ(tree->StoredValue(nullptr, QStringLiteral("ID")), QString());
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_FALSE(tree->Building());

    // Closing the dataset empties the tree.
    source->close();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

// The link runs both ways, and only a move started from the tree is announced through OnChange.
TEST_F(DBTreeViewTest, SelectingANodeMovesTheDatasetAndMovingTheDatasetSelectsTheNode) {
    useCatalogTree();
    source->open();
    std::vector<QTreeWidgetItem*> changes;
    QObject::connect(tree.get(), &TDBTreeView::OnChange,
                     [&](QTreeWidgetItem* node) { changes.push_back(node); });
    bool buildingWhileMoving = false;
    QObject::connect(source.get(), &db::DataSource::currentChanged,
                     [&](int) { buildingWhileMoving = tree->Building(); });

    // Building() is true while the tree moves the dataset, which keeps the dataset's
    // currentChanged from driving a selection back into the tree during the move.
    tree->setCurrentItem(tree->FindNode(30));
    EXPECT_EQ(currentId(), 30);
    EXPECT_TRUE(buildingWhileMoving);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes.front(), tree->FindNode(30));
    EXPECT_FALSE(tree->Building());

    // A move made on the dataset selects the matching node silently.
    ASSERT_TRUE(source->locate(QStringLiteral("ID"), 12));
    EXPECT_EQ(tree->currentItem(), tree->FindNode(12));
    EXPECT_EQ(changes.size(), 1u); // the dataset's move is no selection by the user

    // The first row of the catalog query is the depth-0 root item.
    source->first();
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
}

// A new node 50 under 11 shows that reopen rereads the rows; the previously selected node 21 is
// then selected again, and the dataset is left on its row.
TEST_F(DBTreeViewTest, ReopeningTheDatasetKeepsTheSelectedNode) {
    useCatalogTree();
    source->open();
    tree->setCurrentItem(tree->FindNode(21));
    testsupport::Exec(*database, QStringLiteral("insert into E_KATEGORIE (ID, NAZEV, PORADI) "
                                                "values (500, 'Minerály', 0)"));
    testsupport::Exec(*database, QStringLiteral("insert into E_KAT_STROM (ID, ID_PARENT, "
                                                "ID_KATEGORIE) values (50, 11, 500)"));
    source->reopen();
    ASSERT_NE(tree->FindNode(50), nullptr);
    EXPECT_EQ(tree->FindNode(50)->parent(), tree->FindNode(11));
    EXPECT_EQ(tree->currentItem(), tree->FindNode(21));
    EXPECT_EQ(currentId(), 21);
}

// While the tree reads its rows the dataset's other controls hear nothing;
// they are told once the nodes stand.
TEST_F(DBTreeViewTest, OtherControlsOfTheDatasetHearOfABuildOnlyWhenItEnds) {
    // The dataset is opened before the tree is bound, so only the first row has been read when
    // binding starts the build.
    query->setSql(catalog::CategoryTreeSql());
    source->open(); // the first row read
    std::vector<bool> heardWithNodes;
    // Only notifications that arrive during the build are checked, and each one must already find
    // node 21 in place.
    const auto hear = [&] {
        if (tree->Building())
            heardWithNodes.push_back(tree->FindNode(21) != nullptr);
    };
    QObject::connect(source.get(), &db::DataSource::rowsFetched, hear);
    QObject::connect(source.get(), &db::DataSource::currentChanged, hear);
    QObject::connect(source.get(), &db::DataSource::dataChanged, hear);
    useCatalogTree(); // binding the open dataset builds the tree, reading every row
    ASSERT_NE(tree->FindNode(21), nullptr);
    EXPECT_FALSE(heardWithNodes.empty());
    for (bool withNodes : heardWithNodes)
        EXPECT_TRUE(withNodes);
    // After the build the dataset's controls are enabled again, and every row has been fetched.
    EXPECT_FALSE(source->controlsDisabled());
    EXPECT_TRUE(query->allFetched());
}

// A query that returns no rows keeps the previous nodes instead of clearing them.
TEST_F(DBTreeViewTest, ADatasetWithoutRowsLeavesTheTreeAsItWas) {
    useNodesWithParents(TreeBuildMethod::bmRaw);
    source->open();
    const QString before = Shape(*tree);
    ASSERT_FALSE(before.isEmpty());
    source->reopenWithSql({NodesWithParentsSql(QStringLiteral("where s.ID < 0"))});
    EXPECT_TRUE(query->isEmpty());
    EXPECT_EQ(Shape(*tree), before);
}

struct MethodCase {
    TreeBuildMethod method;
    int rootId;
    const char* name;
};

// Each MethodCase runs the whole fixture once with its build method and root.
class DBTreeViewMethodTest : public DBTreeViewTest,
                             public ::testing::WithParamInterface<MethodCase> {};

// The children query takes its parent from :ID_PARENT and is given to the tree through
// SetDataSetSel before the build.
TEST_P(DBTreeViewMethodTest, BuildsFromTheRootDownwards) {
    const MethodCase& c = GetParam();
    db::Query children(*database, *transaction);
    children.setSql(NodesWithParentsSql(QStringLiteral("where coalesce(s.ID_PARENT, 0) = :ID_PARENT")));
    tree->SetDataSetSel(&children);
    tree->SetRootID(c.rootId);
    useNodesWithParents(c.method);
    source->open();

    // Only the nodes below the root appear, with the root's children at the top level; the first
    // of them is expanded and selected.
    EXPECT_EQ(Shape(*tree), FixtureShape(c.rootId));
    QTreeWidgetItem* first = tree->topLevelItem(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isExpanded());
    EXPECT_EQ(tree->currentItem(), first);
    EXPECT_EQ(tree->StoredValue(first, QStringLiteral("ID")), QString::number(tree->NodeID(first)));
    EXPECT_FALSE(tree->StoredValue(first, QStringLiteral("PORADI")).isEmpty());
    // The children query is left closed after the build.
    EXPECT_FALSE(children.isOpen());
    EXPECT_TRUE(messages.texts().isEmpty());

    // Another root builds again.
    tree->SetRootID(20);
    // Changing the root on a built tree rebuilds it at once; below node 20 there is a single node.
    EXPECT_EQ(Shape(*tree), QStringLiteral("Šumivé tablety"));
}

// The lambda turns each case's name into the test's suffix, for example
// Methods/DBTreeViewMethodTest.BuildsFromTheRootDownwards/rawFrom11.
INSTANTIATE_TEST_SUITE_P(Methods, DBTreeViewMethodTest,
                         ::testing::Values(MethodCase{TreeBuildMethod::bmFilter, 0, "filter"},
                                           MethodCase{TreeBuildMethod::bmRaw, 0, "raw"},
                                           MethodCase{TreeBuildMethod::bmSelect, 0, "select"},
                                           MethodCase{TreeBuildMethod::bmRaw, 11, "rawFrom11"},
                                           MethodCase{TreeBuildMethod::bmSelect, 1, "selectFrom1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without SetDataSetSel, the select method throws a runtime_error with this text, and Building()
// is false again after the throw.
TEST_F(DBTreeViewTest, SelectWithoutItsQueryIsAnError) {
    useNodesWithParents(TreeBuildMethod::bmRaw);
    source->open();
    tree->SetBuildMethod(TreeBuildMethod::bmSelect);
    try {
        tree->RebuildTree(false);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "NENI DEFINOVAN DATASET pro SELECT!");
    }
    EXPECT_FALSE(tree->Building());
}

struct PreconditionCase {
    const char* idField;
    const char* parentField;
    const char* displayField;
    const char* message;
};

// Each case starts from a closed, empty tree with no recorded messages. The fields are checked
// only when the dataset opens, and a failed check leaves the tree empty with a warning. NAZEV is
// the wrong type for an id, while an empty or unknown name counts as not defined.
TEST_F(DBTreeViewTest, BuildsOnlyWhenTheFieldsFit) {
    const std::vector<PreconditionCase> cases = {
        {"NAZEV", "ID_PARENT", "NAZEV", "DBTreeViewKat: IDField not defined or of incorrect type"},
        {"", "ID_PARENT", "NAZEV", "DBTreeViewKat: IDField not defined or of incorrect type"},
        {"ID", "NAZEV", "NAZEV", "DBTreeViewKat: ParentIDField not defined or of incorrect type"},
        {"ID", "NOPE", "NAZEV", "DBTreeViewKat: ParentIDField not defined or of incorrect type"},
        {"ID", "ID_PARENT", "NOPE", "DBTreeViewKat: DisplayField not defined"},
    };
    for (const PreconditionCase& c : cases) {
        SCOPED_TRACE(c.message);
        source->close();
        tree->clear();
        messages.clear();
        query->setSql(NodesWithParentsSql());
        tree->SetBuildMethod(TreeBuildMethod::bmRaw);
        // Set while closed: the setters cannot check the types yet.
        tree->SetIDField(QString());
        tree->SetParentIDField(QString::fromLatin1(c.parentField));
        tree->SetIDField(QString::fromLatin1(c.idField));
        tree->SetDisplayField(QString::fromLatin1(c.displayField));
        tree->SetDataSource(source.get());
        source->open();
        EXPECT_EQ(tree->topLevelItemCount(), 0);
        ASSERT_FALSE(messages.shown().empty());
        EXPECT_EQ(messages.shown().back().icon, util::UserMessages::Icon::Warning);
        EXPECT_EQ(messages.shown().back().text, QString::fromUtf8(c.message));
    }
}

// With the dataset open, each setter checks at once and keeps the old field on refusal. NAZEV is
// refused twice as the wrong type. "id" and "Id_Parent" are refused because, ignoring case, they
// name the other field. The message texts keep their own spelling, and the tree stays unchanged.
TEST_F(DBTreeViewTest, SettingAFieldOfAnotherTypeOrTheSameFieldKeepsTheOldOne) {
    useNodesWithParents(TreeBuildMethod::bmRaw);
    source->open();
    messages.clear();

    tree->SetIDField(QStringLiteral("NAZEV"));
    tree->SetParentIDField(QStringLiteral("NAZEV"));
    tree->SetParentIDField(QStringLiteral("id"));
    tree->SetIDField(QStringLiteral("Id_Parent"));
    EXPECT_EQ(messages.texts(),
              (QStringList{QStringLiteral("DBTreeViewKat: Incorrect field type"),
                           QStringLiteral("DBTreeViewKat: Incorrect field type"),
                           QStringLiteral("DBTreeViewKat: IDField and ParendIDField cann't refer "
                                          "to the same field!"),
                           QStringLiteral("DBTreeViewKat: IDField and ParendIDField cann't refer "
                                          "to the same field!")}));
    EXPECT_EQ(tree->IDField(), QStringLiteral("ID"));
    EXPECT_EQ(tree->ParentIDField(), QStringLiteral("ID_PARENT"));
    EXPECT_EQ(Shape(*tree), FixtureShape(0));
}

// In a read-only tree, only a click that changes the selection moves the dataset and is announced.
TEST_F(DBTreeViewTest, ClickingTheSelectedNodeOfAReadOnlyTreeChangesNothing) {
    useCatalogTree();
    source->open();
    tree->show();
    tree->expandAll();
    std::vector<int> changes;
    QObject::connect(tree.get(), &TDBTreeView::OnChange,
                     [&](QTreeWidgetItem* node) { changes.push_back(TDBTreeView::NodeID(node)); });
    click(*tree, tree->FindNode(12));
    EXPECT_EQ(changes, std::vector<int>{12});
    EXPECT_EQ(currentId(), 12);
    click(*tree, tree->FindNode(12));
    EXPECT_EQ(changes, std::vector<int>{12});
}

// ---- an editable tree ----

TEST_F(DBTreeViewTest, ReadOnlyTreeIgnoresTheEditingKeys) {
    // The hooks count every call, so zero proves neither Return nor Delete reached them, and the
    // expansion state is compared with its value before the keys.
    useCatalogTree();
    source->open();
    int asked = 0;
    tree->OnEditingNode = [&](QTreeWidgetItem*) { return ++asked, true; };
    tree->OnDeletingNode = [&](QTreeWidgetItem*) { return ++asked, true; };
    tree->setCurrentItem(tree->FindNode(11));
    const bool expanded = tree->FindNode(11)->isExpanded();
    press(tree.get(), Qt::Key_Return);
    press(tree.get(), Qt::Key_Delete);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(tree->FindNode(11)->isExpanded(), expanded);
}

class EditableTreeTest : public DBTreeViewTest {
protected:
    // The update statement renames the category whose ID is the node's ID plus 100, which the
    // rename test checks as node 21 and category 121. The delete statement removes the node's row
    // from E_KAT_STROM.
    void SetUp() override {
        DBTreeViewTest::SetUp();
        source->setUpdateSql({QStringLiteral("update E_KATEGORIE set NAZEV = :NAZEV "
                                             "where ID = :OLD_ID + 100"),
                              QString(), QStringLiteral("delete from E_KAT_STROM where ID = :OLD_ID")});
        useNodesWithParents(TreeBuildMethod::bmRaw);
        source->open();
        tree->show();
    }
};

// In an editable tree, Return flips the selected node's expansion.
TEST_F(EditableTreeTest, EnterTogglesTheSelectedNode) {
    tree->setCurrentItem(tree->FindNode(11));
    ASSERT_FALSE(tree->FindNode(11)->isExpanded());
    press(tree.get(), Qt::Key_Return);
    EXPECT_TRUE(tree->FindNode(11)->isExpanded());
    press(tree.get(), Qt::Key_Return);
    EXPECT_FALSE(tree->FindNode(11)->isExpanded());
}

// Space opens an editor only when OnEditingNode returns true; the first press, refused, leaves no
// QLineEdit.
TEST_F(EditableTreeTest, SpaceEditsTheNodesTextAndWritesItToTheRow) {
    QString heard;
    tree->OnEditNode = [&](QTreeWidgetItem*, const QString& text) { heard = text; };
    bool allow = false;
    tree->OnEditingNode = [&](QTreeWidgetItem*) { return allow; };
    tree->setCurrentItem(tree->FindNode(21));
    press(tree.get(), Qt::Key_Space);
    EXPECT_EQ(tree->findChild<QLineEdit*>(), nullptr);

    allow = true;
    press(tree.get(), Qt::Key_Space);
    QLineEdit* editor = tree->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Multivitamíny pro děti"));
    press(editor, Qt::Key_Return);
    // processEvents lets the editor finish committing before the checks.
    QApplication::processEvents();

    // The new text reaches the OnEditNode hook, the category row, and the node, and node 21 stays
    // selected.
    EXPECT_EQ(heard, QStringLiteral("Multivitamíny pro děti"));
    EXPECT_EQ(testsupport::Scalar(*database,
                                  QStringLiteral("select NAZEV from E_KATEGORIE where ID = 121"))
                  .toString(),
              QStringLiteral("Multivitamíny pro děti"));
    ASSERT_NE(tree->FindNode(21), nullptr);
    EXPECT_EQ(tree->FindNode(21)->text(0), QStringLiteral("Multivitamíny pro děti"));
    EXPECT_EQ(tree->currentItem(), tree->FindNode(21));
}

// Unlike the read-only tree, clicks on the already selected node are announced again, so two
// clicks on node 12 yield three announcements.
TEST_F(EditableTreeTest, ALeftClickAnnouncesTheSelectedNodeAgain) {
    tree->expandAll();
    std::vector<int> changes;
    QObject::connect(tree.get(), &TDBTreeView::OnChange,
                     [&](QTreeWidgetItem* node) { changes.push_back(TDBTreeView::NodeID(node)); });
    click(*tree, tree->FindNode(12));
    click(*tree, tree->FindNode(12));
    EXPECT_EQ(changes, (std::vector<int>{12, 12, 12}));
}

TEST_F(EditableTreeTest, InsertAddsAChildRowUnderTheSelectedNode) {
    std::vector<std::pair<int, QString>> inserted;
    // The row writer takes the insert in place of SQL: it records the new row's parent and name,
    // then writes category 600 and node 60 under that parent.
    source->setRowWriter([&](db::RowAction action, const db::RowValues&, const db::RowValues& row) {
        ASSERT_EQ(action, db::RowAction::Insert);
        inserted.emplace_back(row.value(QStringLiteral("ID_PARENT")).toInt(),
                              row.value(QStringLiteral("NAZEV")).toString());
        testsupport::Exec(*database, QStringLiteral("insert into E_KATEGORIE (ID, NAZEV, PORADI) "
                                                    "values (600, :n, 99)"),
                          {{"n", row.value(QStringLiteral("NAZEV"))}});
        testsupport::Exec(*database, QStringLiteral("insert into E_KAT_STROM (ID, ID_PARENT, "
                                                    "ID_KATEGORIE) values (60, :p, 600)"),
                          {{"p", row.value(QStringLiteral("ID_PARENT"))}});
    });
    bool allow = false;
    // A refused OnInsertingNode opens no editor.
    tree->OnInsertingNode = [&](QTreeWidgetItem*) { return allow; };
    tree->setCurrentItem(tree->FindNode(2));
    press(tree.get(), Qt::Key_Insert);
    EXPECT_EQ(tree->findChild<QLineEdit*>(), nullptr);

    // Escape drops the new node.
    allow = true;
    const QString before = Shape(*tree);
    press(tree.get(), Qt::Key_Insert);
    QLineEdit* editor = tree->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // Escape drops the new node: the shape matches the one before, and the writer is never called.
    press(editor, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(Shape(*tree), before);
    EXPECT_TRUE(inserted.empty());

    tree->setCurrentItem(tree->FindNode(2));
    press(tree.get(), Qt::Key_Insert);
    editor = tree->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Opalovací krémy"));
    press(editor, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(inserted.size(), 1u);
    EXPECT_EQ(inserted.front(), std::make_pair(2, QStringLiteral("Opalovací krémy")));
    // Node 60 exists only in the rows the writer inserted, so its presence under node 2 shows the
    // tree reread the data after posting.
    ASSERT_NE(tree->FindNode(60), nullptr);
    EXPECT_EQ(tree->FindNode(60)->parent(), tree->FindNode(2));
    EXPECT_EQ(tree->FindNode(60)->text(0), QStringLiteral("Opalovací krémy"));
}

// While OnDeletingNode returns false, Delete leaves the node and its row in place.
TEST_F(EditableTreeTest, DeleteRemovesTheNodesRowUnlessTheHookRefuses) {
    bool allow = false;
    tree->OnDeletingNode = [&](QTreeWidgetItem*) { return allow; };
    tree->setCurrentItem(tree->FindNode(30));
    press(tree.get(), Qt::Key_Delete);
    EXPECT_NE(tree->FindNode(30), nullptr);

    allow = true;
    press(tree.get(), Qt::Key_Delete);
    EXPECT_EQ(tree->FindNode(30), nullptr);
    EXPECT_EQ(testsupport::Scalar(*database,
                                  QStringLiteral("select count(*) from E_KAT_STROM where ID = 30"))
                  .toInt(),
              0);
    // After the delete, the tree's selection and the dataset's current row point at the same node.
    EXPECT_EQ(tree->NodeID(tree->currentItem()), currentId());
}

} // namespace
