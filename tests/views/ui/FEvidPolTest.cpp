// "Nevydané položky" over a schema database: the account's recorded items
// with their marks, and reading them again when the ordered-items update
// announces new ones or the window becomes active.

#include "views/ui/FEvidPol.h"

#include "views/ui/ViewsFixture.h"
#include "widgets/ImageList.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QToolBar>

namespace {

using testsupport::Exec;
using views::TFEvidPol;

class FEvidPolTest : public viewstest::ViewsFixture {
protected:
    // Adds one goods kind, one maker and four goods with codes 101 to 104. Because ++kod
    // pre-increments, the first name gets 101 and the last gets 104, and the names sort in code
    // order.
    void SetUp() override {
        ViewsFixture::SetUp();
        db::Database& d = *database;
        Exec(d, QStringLiteral("insert into CIS_DRUH (ID) values (1)"));
        Exec(d, QStringLiteral("insert into VYROBCE (KOD_VYR, NAZEV) values (1, 'Výrobce')"));
        int kod = 100;
        for (const char* name : {"Alginát 500 g", "Bonding 5 ml", "Cement 30 g", "Dlaha 1 ks"})
            Exec(d,
                 QStringLiteral(
                     "insert into ZBOZI (KOD_ZBO, NAZEV, KOD_VYR, DRUH_ID, KOD_CEN, KOD_CSK, "
                     "BALENI1, AKTIVA, VOLNE, VOLNO, CENA, KOD_DPH, KOD_DPH_ACTUAL, ZMENENO) "
                     "values (:kod, :nazev, 1, 1, 'A', 'X', 1, 1, 1, 5, 10, 21, 21, 0)"),
                 {{"kod", ++kod}, {"nazev", QString::fromUtf8(name)}});
    }

    // Every item gets the same quantity, batch, expiry, order date and EL_N; only the goods code
    // and the two marks vary. An account of 0 means the fixture's ruId.
    void addItem(int id, int kod, int dluh, int rabat, int account = 0) {
        Exec(*database,
             QStringLiteral("insert into EVID_POL (ID, USER_REMOTE_ID, KOD_ZBO, POCET, SARZE, "
                            "EXPIRACE, DATUM_OBJ, EL_N, RABAT, DLUH) values (:id, :ur, :kod, 3, "
                            "'S-7', '2027-06-30', '2026-11-02 14:35:00', 4711, :rabat, :dluh)"),
             {{"id", id}, {"ur", account ? account : ruId}, {"kod", kod}, {"rabat", rabat},
              {"dluh", dluh}});
    }

    // Finds the grid row whose ID equals id and returns that field's data for the given role.
    QVariant cell(TFEvidPol& w, int id, const char* field, int role) {
        return cellOf(*w.RxDBGrid1(), QStringLiteral("ID"), id, QString::fromLatin1(field), role);
    }

    // Reads the window's query rather than the grid. fetchAll runs first so that fetchedCount
    // covers every row, not only those fetched so far. A closed query gives an empty list.
    QStringList listedNames(TFEvidPol& w) {
        db::Query& q = w.data().IBQ_evid();
        QStringList names;
        if (!q.isOpen())
            return names;
        q.fetchAll();
        for (int row = 0; row < q.fetchedCount(); ++row)
            names << q.valueAt(row, q.fieldIndexOrThrow(QStringLiteral("NAZEV"))).toString().trimmed();
        return names;
    }
};

// Each flag is read from its own field, and only the value 1 sets it: DLUH 2 marks nothing.
TEST(OrderedItemsMarks, HeldAndDiscountFlagsAreReadApart) {
    struct Case {
        int dluh, rabat;
        bool held, discount;
    };
    for (const Case& c : {Case{0, 0, false, false}, Case{1, 0, true, false},
                          Case{0, 1, false, true}, Case{1, 1, true, true},
                          Case{2, 0, false, false}}) {
        const views::ItemMarks marks = views::MarksOf(c.dluh, c.rabat);
        EXPECT_EQ(marks.held, c.held) << c.dluh << "/" << c.rabat;
        EXPECT_EQ(marks.discount, c.discount) << c.dluh << "/" << c.rabat;
    }
}

TEST_F(FEvidPolTest, ListsTheAccountsItemsByNameWithTheirColumnsAndToolBar) {
    addItem(1, 103, 0, 0);
    addItem(2, 101, 0, 0);
    // This item belongs to the other account and must not be listed.
    addItem(3, 102, 0, 0, otherRuId);
    TFEvidPol* w = openWindow<TFEvidPol>("OpenEvidPol");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Nevydané položky"));
    EXPECT_EQ(w->ToolBar()->windowTitle(), QStringLiteral("Objednané položky"));
    // Sorted by name, not by ID: item 2 (code 101) comes before item 1 (code 103).
    EXPECT_EQ(listedNames(*w), (QStringList{QStringLiteral("Alginát 500 g"),
                                            QStringLiteral("Cement 30 g")}));

    // The designed widths, widened where this platform's font needs it.
    const std::vector<viewstest::ColumnDesign> design{
        {"NAZEV", "Položka", 294},   {"POCET", "Počet", 39},         {"EL_N", "č.EL", 53},
        {"SARZE", "Šarže", 65},      {"EXPIRACE", "Exspirace", 67}, {"DATUM_OBJ", "Datum obj.", 94}};
    viewstest::ExpectColumns(*w->RxDBGrid1(), design);
    // The stored 14:35:00 is shown as day, month, year, hours and minutes, without seconds.
    EXPECT_EQ(cell(*w, 1, "DATUM_OBJ", Qt::DisplayRole).toString(),
              QStringLiteral("02.11.2026 14:35"));

    QStringList tools;
    for (QAction* a : w->ToolBar()->actions())
        tools << a->objectName();
    EXPECT_EQ(tools, (QStringList{"DataSetFirst", "DataSetPrior", "DataSetNext", "DataSetLast",
                                  "Refresh"}));
    // On the first row: only forward.
    EXPECT_FALSE(w->action(QStringLiteral("DataSetPrior"))->isEnabled());
    EXPECT_TRUE(w->action(QStringLiteral("DataSetNext"))->isEnabled());
    // With two rows, the last one is row 1, where only backward moves stay enabled.
    w->action(QStringLiteral("DataSetLast"))->trigger();
    EXPECT_EQ(w->data().IBQ_evid().currentRow(), 1);
    EXPECT_TRUE(w->action(QStringLiteral("DataSetFirst"))->isEnabled());
    EXPECT_FALSE(w->action(QStringLiteral("DataSetNext"))->isEnabled());
}

TEST_F(FEvidPolTest, MarksHeldItemsYellowWithBlueTextAndDiscountItemsTeal) {
    addItem(1, 101, 0, 0);
    addItem(2, 102, 1, 0);
    addItem(3, 103, 0, 1);
    addItem(4, 104, 1, 1);
    TFEvidPol* w = openWindow<TFEvidPol>("OpenEvidPol");
    ASSERT_NE(w, nullptr);
    struct Expected {
        int id;
        QColor background, foreground;
    };
    const QColor yellow(255, 255, 0), blue(0, 0, 255), teal(0, 128, 128);
    // Both marks together keep the yellow background, but the text turns teal instead of blue.
    for (const Expected& e : {Expected{1, QColor(), QColor()}, Expected{2, yellow, blue},
                              Expected{3, QColor(), teal}, Expected{4, yellow, teal}}) {
        // Two columns far apart are checked, so the marks are shown to cover the row and not just
        // one cell.
        for (const char* field : {"NAZEV", "DATUM_OBJ"}) {
            EXPECT_EQ(colourOf(cell(*w, e.id, field, Qt::BackgroundRole)), e.background)
                << e.id << " " << field;
            EXPECT_EQ(colourOf(cell(*w, e.id, field, Qt::ForegroundRole)), e.foreground)
                << e.id << " " << field;
        }
    }
}

TEST_F(FEvidPolTest, ReadsTheItemsAgainWhenTheUpdateAnnouncesThemKeepingTheRow) {
    addItem(1, 101, 0, 0);
    addItem(2, 103, 0, 0);
    TFEvidPol* w = openWindow<TFEvidPol>("OpenEvidPol");
    ASSERT_NE(w, nullptr);
    // Makes item 2 current, so the test can check that the reread stays on it.
    ASSERT_TRUE(w->data().DS_evid().locate(QStringLiteral("ID"), 2));

    // What the ordered-items update does: the account's rows replaced.
    Exec(*database, QStringLiteral("delete from EVID_POL where ID = 1"));
    addItem(5, 102, 1, 0);
    EXPECT_EQ(listedNames(*w).size(), 2) << "nothing is read before the announcement";
    // The reread shows item 5 in place of item 1, sorted by name. Item 5 is held, so it is yellow.
    emit changes.orderedItemsChanged();
    EXPECT_EQ(listedNames(*w), (QStringList{QStringLiteral("Bonding 5 ml"),
                                            QStringLiteral("Cement 30 g")}));
    EXPECT_EQ(w->data().IBQ_evid().value(QStringLiteral("ID")).toInt(), 2);
    EXPECT_EQ(colourOf(cell(*w, 5, "NAZEV", Qt::BackgroundRole)), QColor(255, 255, 0));
}

TEST_F(FEvidPolTest, ReadsTheItemsAgainWhenItBecomesTheActiveWindow) {
    addItem(1, 101, 0, 0);
    TFEvidPol* w = openWindow<TFEvidPol>("OpenEvidPol");
    ASSERT_NE(w, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(sub, nullptr);
    auto* other = area->addSubWindow(new QWidget);
    other->show();
    area->setActiveSubWindow(other);
    // Lets the activation events reach the windows before the next step.
    QApplication::processEvents();

    // Added while another window is active; only returning to this window reads it.
    addItem(2, 104, 0, 1);
    area->setActiveSubWindow(sub);
    QApplication::processEvents();
    EXPECT_EQ(listedNames(*w), (QStringList{QStringLiteral("Alginát 500 g"),
                                            QStringLiteral("Dlaha 1 ks")}));
}

// Counts how often a query is read.
class ReadCounter : public db::QueryListener {
public:
    // Only Opened changes are counted, so each full reading of the query adds one.
    void queryChanged(db::Query&, db::QueryChange change) override {
        if (change == db::QueryChange::Opened)
            ++reads;
    }
    int reads = 0;
};

TEST_F(FEvidPolTest, ReadsTheItemsOnceWhenOpenedAndAgainOnEachLaterActivation) {
    addItem(1, 101, 0, 0);
    widgets::WindowContext context;
    context.database = database.get();
    context.user = &user;
    context.changes = &changes;
    // Built directly rather than through openWindow, so the counter can be attached after the
    // constructor's first reading and before the first activation.
    auto* w = new TFEvidPol(context);
    ReadCounter counter;
    w->data().IBQ_evid().addListener(&counter);
    // Placed and activated as the main window opens a window.
    QMdiSubWindow* sub = area->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    area->setActiveSubWindow(sub);
    QApplication::processEvents();
    // The first activation follows the opening's own reading and does not read a second time.
    EXPECT_EQ(counter.reads, 0) << "the items read by the opening are not read again at once";

    auto* other = area->addSubWindow(new QWidget);
    other->show();
    area->setActiveSubWindow(other);
    QApplication::processEvents();
    area->setActiveSubWindow(sub);
    QApplication::processEvents();
    // Each later activation reads once: one round trip away and back gives 1, another gives 2.
    EXPECT_EQ(counter.reads, 1);
    area->setActiveSubWindow(other);
    QApplication::processEvents();
    area->setActiveSubWindow(sub);
    QApplication::processEvents();
    EXPECT_EQ(counter.reads, 2);
    // The window outlives counter, which is a local, so the query must not keep its pointer.
    w->data().IBQ_evid().removeListener(&counter);
}

} // namespace
