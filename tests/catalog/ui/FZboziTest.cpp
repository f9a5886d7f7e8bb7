// The catalog browser over the catalog fixture: opened as the main window's
// command opens it, its controls bound to the catalog core, every filtering
// command reaching the goods listed.

#include "catalog/ui/FZbozi.h"

#include "app/WindowRegistry.h"
#include "catalog/ui/FZboziDetail.h"
#include "db/Query.h"
#include "filters/Conditions.h"
#include "reports/ui/SpoolPreview.h"
#include "support/AppFixtures.h"
#include "support/CatalogFixture.h"
#include "support/QtPrinters.h"
#include "support/SpoolPreviewWait.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"
#include "util/ChangeNotifications.h"
#include "util/ProgramValues.h"
#include "util/UserMessages.h"
#include "widgets/DBFinderEdit.h"
#include "widgets/DBGrid.h"
#include "widgets/DBTreeView.h"
#include "widgets/DisplayFormat.h"
#include "widgets/QueryModel.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QSplitter>
#include <QBrush>
#include <QFile>
#include <QFont>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace {

using catalog::TFZbozi;
using testsupport::CatalogData;
using testsupport::CatalogGoods;
using Answer = util::UserMessages::Answer;

// Each character goes as a press and a release with key code 0 and the character as the event
// text. Widgets that read the text receive it, but no real key code is sent.
void type(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &down);
        QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &up);
    }
}

class FZboziTest : public ::testing::Test {
protected:
    // Settings are redirected into the test's temporary folder, and user messages go to the
    // recorder, before any window opens.
    void SetUp() override {
        testsupport::KeepSettingsIn(settingsDir.path());
        util::setUserMessages(&messages);
        database = testsupport::openCatalogDatabase(folder.path(QStringLiteral("catalog.fdb")));
        user.Logged = true;
        user.RuId = CatalogData().ruId;
        user.LuId = CatalogData().luId;
        user.Procento = CatalogData().procento;
        user.Op = uint8_t(CatalogData().op);
        // The context hands each window the database, the logged user, the change notifications
        // and a callback for the filter indicator. That callback stores its text in indicator.
        widgets::WindowContext context;
        context.database = database.get();
        context.user = &user;
        context.changes = &changes;
        context.setFilterIndicator = [this](const QString& text) { indicator = text; };
        // The area is shown at a fixed size, so windows opened in it get a real geometry.
        area = std::make_unique<QMdiArea>();
        area->resize(1200, 800);
        area->show();
        registry = std::make_unique<app::WindowRegistry>(*area, context);
        // Registers the program's commands, OpenZbozi among them.
        app::RegisterProgramWindows(*registry);
    }
    void TearDown() override {
        area.reset(); // closes and frees the windows before their database
        registry.reset();
        database.reset();
        util::setUserMessages(nullptr);
    }

    // The window the command opens; null when it opens none.
    TFZbozi* openWindow() {
        // The result is null when the command opens no window or one of another type.
        // processEvents lets work posted during opening finish before the test looks.
        window = dynamic_cast<TFZbozi*>(registry->Open(QStringLiteral("OpenZbozi")));
        QApplication::processEvents();
        return window;
    }
    TFZbozi& open() {
        openWindow();
        EXPECT_NE(window, nullptr);
        return *window;
    }

    QAction* action(const char* name) {
        // Enabled states are refreshed first because they depend on the current row and column. A
        // missing action fails the test, and null is returned.
        window->UpdateActions();
        QAction* a = window->action(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // As the user would: only an enabled command runs.
    void trigger(const char* name) { action(name)->trigger(); }

    std::vector<int> codesInOrder() {
        // Fetches every row and reads the codes by index without moving the cursor. It then puts
        // the current row back, so reading the list doesn't change the goods the window is on.
        // With no current row (-1), nothing is restored.
        db::Query& q = window->data().IBQ_zbozi();
        const int current = q.currentRow();
        q.fetchAll();
        std::vector<int> codes;
        const int field = q.fieldIndexOrThrow(QStringLiteral("KOD_ZBO"));
        for (int row = 0; row < q.fetchedCount(); ++row)
            codes.push_back(q.valueAt(row, field).toInt());
        if (current >= 0)
            window->data().DS_zbozi().moveTo(current);
        return codes;
    }
    std::set<int> codes() {
        const std::vector<int> ordered = codesInOrder();
        // Returns the same codes as a set, for comparisons that ignore order.
        return {ordered.begin(), ordered.end()};
    }
    void moveTo(int kod) {
        // Locates the goods by code, not by row, and fails the test if the code isn't listed.
        ASSERT_TRUE(window->data().DS_zbozi().locate(QStringLiteral("KOD_ZBO"), kod));
    }
    int currentCode() { return window->CurrentKodZbo(); }
    int column(const char* field) {
        // Gives the field's index in the grid's own column list, which is what model columns use.
        return widgets::columnIndexOf(window->RxDBGridZbozi()->columns(),
                                      QString::fromLatin1(field));
    }
    void selectColumn(const char* field) {
        widgets::DBGrid* grid = window->RxDBGridZbozi();
        // With no current index, row() is -1, so the first row is used instead.
        const int row = std::max(0, grid->currentIndex().row());
        grid->setCurrentIndex(grid->queryModel()->index(row, column(field)));
    }
    // The text the grid shows in the current row.
    QString shown(const char* field) {
        widgets::DBGrid* grid = window->RxDBGridZbozi();
        widgets::QueryModel* model = grid->queryModel();
        // The dataset row is mapped to a model row through modelRowOf; the two are not assumed to
        // match.
        const int row = model->modelRowOf(window->data().DS_zbozi().currentRow());
        return model->data(model->index(row, column(field))).toString();
    }

    QTemporaryDir settingsDir;
    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> database;
    accounts::TLoginUserInfo user;
    util::ChangeNotifications changes;
    util::RecordingUserMessages messages;
    // Starts with a marker, so a test can tell an indicator set to empty from one that was never
    // set.
    QString indicator = QStringLiteral("(not set)");
    std::unique_ptr<QMdiArea> area;
    std::unique_ptr<app::WindowRegistry> registry;
    TFZbozi* window = nullptr;
};

TEST_F(FZboziTest, OpensOnceUnderItsCaptionWithTreeGridAndTheListedGoods) {
    TFZbozi& w = open();
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Zboží"));
    // Opening again returns the same window instead of a second one.
    EXPECT_EQ(registry->Open(QStringLiteral("OpenZbozi")), &w);
    EXPECT_EQ(codes(), CatalogData().listedCodes());

    // Sorted by name, in the database's order of names; the search line searches names.
    std::vector<QString> names;
    for (int kod : codesInOrder())
        names.push_back(CatalogData().byCode(kod).nazev);
    const std::set<QString> listed(names.begin(), names.end());
    ASSERT_EQ(listed.size(), names.size()); // the fixture's names are unique
    std::vector<QString> byName;
    {
        // The expected order comes from the database's own ORDER BY, so its collation of names
        // decides, not a Qt sort. The loop keeps only the names that are listed.
        db::Query all(*database, database->defaultTransaction());
        all.setSql(QStringLiteral("select NAZEV from ZBOZI order by NAZEV"));
        all.open();
        for (bool row = !all.isEmpty(); row; row = all.next())
            if (listed.count(all.value(QStringLiteral("NAZEV")).toString()))
                byName.push_back(all.value(QStringLiteral("NAZEV")).toString());
    }
    EXPECT_EQ(names, byName);
    EXPECT_EQ(w.RxDBGridZbozi()->sortField(), QStringLiteral("NAZEV"));
    EXPECT_EQ(w.DBFinderEdit()->DataField(), QStringLiteral("NAZEV"));
    // Search text is limited to 51 characters.
    EXPECT_EQ(w.DBFinderEdit()->maxLength(), 51);

    // The tree: all categories on top, then the nodes by depth.
    widgets::TDBTreeView* tree = w.DBTreeViewKat();
    ASSERT_GE(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QString::fromUtf8("Všechny kategorie"));
    // In the fixture's tree, node 30 hangs under node 20.
    ASSERT_NE(tree->FindNode(30), nullptr);
    EXPECT_EQ(tree->FindNode(30)->parent(), tree->FindNode(20));
    EXPECT_TRUE(tree->ReadOnly());

    struct ColumnCase {
        const char* field;
        const char* title;
        int width; // 0: the grid's default
        bool tick;
    };
    const ColumnCase columns[] = {
        {"NAZEV", "Položka", 410, false},
        {"CENA", "Katalog.cena", 75, false},
        {"CENA_DPH", "Katalog.cena DPH", 0, false},
        {"CENA_NAKUP", "Nákup.cena", 72, false},
        {"cena_nakup_dph", "Nákup.cena DPH", 0, false},
        {"cena_prodej", "Prodej.cena", 75, false},
        {"cena_prodej_dph", "Prodej.cena DPH", 0, false},
        {"s", "Na obj.", 0, true},
        {"rbt", "Rabat,akce?", 0, true},
        {"KOD_ZBO", "ID", 38, false},
        {"cena_own", "Vlastní cena", 71, false},
        {"CENA_DPH_OWN", "Vlastní cena s DPH", 0, false},
        {"KOD_PRI", "Kod", 0, false},
    };
    const QList<widgets::GridColumn>& gridColumns = w.RxDBGridZbozi()->columns();
    ASSERT_EQ(gridColumns.size(), int(std::size(columns)));
    for (int i = 0; i < gridColumns.size(); ++i) {
        SCOPED_TRACE(columns[i].field);
        EXPECT_EQ(gridColumns[i].fieldName, QString::fromLatin1(columns[i].field));
        EXPECT_EQ(gridColumns[i].title, QString::fromUtf8(columns[i].title));
        // Width is compared only where the table gives one.
        if (columns[i].width > 0) {
            EXPECT_EQ(gridColumns[i].width, columns[i].width);
        }
        EXPECT_EQ(gridColumns[i].tick, columns[i].tick);
    }

    // Calculated prices and ticks of a row: goods 4 are on order, goods 26 in
    // a discount action; margin 10 %.
    moveTo(4);
    const CatalogGoods& g4 = CatalogData().byCode(4);
    // The selling price is the catalog price raised by the factor 1.1. With VAT it uses the actual
    // rate, while the purchase price with VAT uses kodDph.
    const double prodej = g4.cena * 1.1;
    EXPECT_EQ(shown("cena_prodej"), widgets::formatNumberMask(prodej, "### ### ### ##0.00"));
    EXPECT_EQ(shown("cena_prodej_dph"),
              widgets::formatNumberMask(prodej * (1 + g4.kodDphActual / 100.0),
                                        "### ### ### ##0.00"));
    EXPECT_EQ(shown("cena_nakup_dph"),
              widgets::formatNumberMask(*g4.cenaNakup * (1 + g4.kodDph / 100.0),
                                        "### ### ### ##0.00"));
    widgets::QueryModel* model = w.RxDBGridZbozi()->queryModel();
    // Ticks are read through the check-state role of the current row's cell in that column.
    auto ticked = [&](const char* field) {
        const int row = model->modelRowOf(w.data().DS_zbozi().currentRow());
        return model->data(model->index(row, column(field)), Qt::CheckStateRole).toInt() ==
               Qt::Checked;
    };
    EXPECT_TRUE(ticked("s"));
    EXPECT_FALSE(ticked("rbt"));
    moveTo(26);
    EXPECT_FALSE(ticked("s"));
    EXPECT_TRUE(ticked("rbt"));
    // The discount command needs goods in an action: it is enabled on 26 and disabled on 27.
    EXPECT_TRUE(action("Rabat")->isEnabled());
    moveTo(27);
    EXPECT_FALSE(action("Rabat")->isEnabled());
}

TEST_F(FZboziTest, CommandsCarryTheirCaptionsAndShortcuts) {
    open();
    struct CommandCase {
        const char* name;
        const char* caption;
        const char* shortcut;
        bool checkable;
    };
    const CommandCase cases[] = {
        {"CloseOpen", "Znovunačtení", "", false},
        {"DefiniceFiltru", "Definice &filtru", "", false},
        {"Filtr", "Filtr", "Ctrl+P", true},
        {"RychlyFiltr", "Rychlý filtr", "", true},
        {"QSearch", "Rychlé hledání", "Ctrl+F", true},
        {"ActionFavorites", "Oblíbené položky", "Ctrl+O", true},
        {"Detailzbozi", "Detail zboží", "", false},
        {"Foto", "Fotka", "", false},
        {"Rabat", "Rabat", "", false},
        {"ActionAddFavor", "Přidat položku do oblíbených", "", false},
        {"ActionDelFavor", "Zrušit položku z oblíbených", "", false},
        {"ActionTiskCenik", "Tisk ceníku", "", false},
        {"ActionClipboard", "Kopírovat do schránky", "", false},
        {"ColumnsSet", "Nastavení sloupců", "", false},
        {"ActionSetCenaVlastni", "Nastavení vlastních cen", "", false},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        QAction* a = action(c.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(c.caption));
        // An empty shortcut text means the command has none.
        EXPECT_EQ(a->shortcut().toString(), QString::fromLatin1(c.shortcut));
        EXPECT_EQ(a->isCheckable(), c.checkable);
        // Every command is also added to the grid's own actions.
        EXPECT_TRUE(window->RxDBGridZbozi()->actions().contains(a));
    }
}

TEST_F(FZboziTest, TypingInTheSearchLineFindsTheRowAndKeepsTheText) {
    TFZbozi& w = open();
    widgets::TDBFinderEdit* finder = w.DBFinderEdit();
    finder->setFocus();
    finder->selectAll(); // the typed text replaces the current row's name
    type(finder, QStringLiteral("purina c"));
    // The search matches the start of the name regardless of case, and the search line keeps the
    // text as typed.
    EXPECT_EQ(currentCode(), 5); // "Purina Cat Chow 3kg"
    EXPECT_EQ(finder->text(), QStringLiteral("purina c"));
    type(finder, QStringLiteral("x"));
    EXPECT_EQ(currentCode(), 5); // nothing begins with it: the row stays
}

// A name far down the list typed key by key: the goods found stand in the
// middle of the grid, the typed text stays with the caret at its end.
TEST_F(FZboziTest, TheSearchLineCentresGoodsFarDown) {
    TFZbozi& w = open();
    // The window is given a real size, so the grid has a viewport to centre in.
    w.resize(900, 600);
    w.show();
    db::Query& list = w.data().IBQ_zbozi();
    list.fetchAll();
    // Goods with a screenful of rows below them, so that they can stand in the middle.
    const int farRow = list.fetchedCount() - 41;
    // More than 200 rows down, the goods lies far past the first screen before the search.
    ASSERT_GT(farRow, 200);
    const QString name =
        list.valueAt(farRow, list.fieldIndexOrThrow(QStringLiteral("NAZEV"))).toString();
    // CloseOpen reloads the list, which leaves the cursor on row 0 as the starting point.
    w.CloseOpen(); // the list from its first row again
    ASSERT_EQ(list.currentRow(), 0);

    widgets::TDBFinderEdit* finder = w.DBFinderEdit();
    finder->setFocus();
    finder->selectAll();
    // The name is typed in lower case, so the search must ignore case; the text stays as typed,
    // with the caret at its end.
    const QString typed = name.toLower();
    type(finder, typed);
    QApplication::processEvents();
    EXPECT_TRUE(w.data().IBQ_zbozi().value(QStringLiteral("NAZEV")).toString().startsWith(
        typed, Qt::CaseInsensitive));
    EXPECT_EQ(finder->text(), typed);
    EXPECT_EQ(finder->cursorPosition(), typed.size());
    widgets::DBGrid* grid = w.RxDBGridZbozi();
    const QRect shown = grid->visualRect(grid->currentIndex());
    EXPECT_TRUE(grid->viewport()->rect().contains(shown.center()));
    // Centred means the row's middle is within two row heights of the viewport's middle.
    EXPECT_LT(std::abs(shown.center().y() - grid->viewport()->height() / 2), shown.height() * 2);
}

// Searching without regard to diacritics is on unless the INI file switches it off.
TEST_F(FZboziTest, TheIniFileSwitchesOffSearchingWithoutDiacritics) {
    EXPECT_TRUE(open().data().accentInsensitiveSearch());
    // All windows are closed, so the next open builds a new window that reads the settings again.
    area->closeAllSubWindows();
    QApplication::processEvents();
    // The test program's own settings file, in its own temporary folder.
    const QString ini = util::IniFilePath();
    ASSERT_FALSE(QFile::exists(ini)) << "the test program has no INI file of its own";
    // Deletes the INI file when the test ends, so later tests don't see it.
    const testsupport::RemovedAtEnd removed(ini);
    {
        // QSettings writes the file when it is destroyed at the end of the block, before the
        // window is opened again.
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("SETUP/SearchIgnoresDiacritics"), 0);
    }
    EXPECT_FALSE(open().data().accentInsensitiveSearch());
}

TEST_F(FZboziTest, QuickSearchAsksForTheTextAndNarrowsTheList) {
    TFZbozi& w = open();
    std::optional<QString> answer = QStringLiteral("calibra purina+15kg 3kg");
    QStringList offered;
    // The hook replaces the dialog: it records the text offered and returns answer, where an empty
    // optional is a cancel.
    w.askSearchText = [&](const QString& last) {
        offered << last;
        return answer;
    };
    trigger("QSearch");
    EXPECT_TRUE(action("QSearch")->isChecked());
    // That text narrows the list to goods 1, 2, 4 and 5 of the fixture.
    EXPECT_EQ(codes(), (std::set<int>{1, 2, 4, 5}));

    trigger("QSearch"); // off
    EXPECT_FALSE(action("QSearch")->isChecked());
    EXPECT_EQ(codes(), CatalogData().listedCodes());

    // Cancelled or empty: the command goes off again and nothing changes.
    for (const std::optional<QString>& refused :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("  "))}) {
        answer = refused;
        trigger("QSearch");
        EXPECT_FALSE(action("QSearch")->isChecked());
        EXPECT_EQ(codes(), CatalogData().listedCodes());
    }
    // The first ask offers an empty text, and a later ask offers the last accepted text.
    EXPECT_EQ(offered.value(0), QString());
    EXPECT_EQ(offered.value(1), QStringLiteral("calibra purina+15kg 3kg"));
}

TEST_F(FZboziTest, QuickFilterKeepsRowsLikeTheCurrentOneAndIsRefusedForCalculatedColumns) {
    open();
    const auto& data = CatalogData();
    struct Case {
        const char* field;
        int kod;
        std::function<bool(const CatalogGoods&, const CatalogGoods&)> same;
    };
    // Each case picks a goods and a column, and the filter should keep the rows whose value in
    // that column equals the current row's. For the tick column "s", both a ticked and an unticked
    // goods are tried.
    const Case cases[] = {
        {"NAZEV", 7, [](const CatalogGoods& g, const CatalogGoods& c) { return g.nazev == c.nazev; }},
        {"rbt", 26, [](const CatalogGoods& g, const CatalogGoods&) { return g.maRabat; }},
        {"s", 8, [](const CatalogGoods& g, const CatalogGoods&) { return g.naObjednavku; }},
        {"s", 9, [](const CatalogGoods& g, const CatalogGoods&) { return !g.naObjednavku; }},
        {"CENA", 14, [](const CatalogGoods& g, const CatalogGoods& c) { return g.cena == c.cena; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.kod));
        moveTo(c.kod);
        selectColumn(c.field);
        ASSERT_TRUE(action("RychlyFiltr")->isEnabled());
        trigger("RychlyFiltr");
        EXPECT_TRUE(action("RychlyFiltr")->isChecked());
        const CatalogGoods& current = data.byCode(c.kod);
        EXPECT_EQ(codes(), data.listedCodes([&](const CatalogGoods& g) { return c.same(g, current); }));
        // The filtered list keeps the current goods.
        EXPECT_EQ(currentCode(), c.kod);
        trigger("RychlyFiltr"); // off
        EXPECT_FALSE(action("RychlyFiltr")->isChecked());
        EXPECT_EQ(codes(), data.listedCodes());
    }

    // These columns refuse the quick filter: the command is disabled, and triggering it does
    // nothing.
    for (const char* refused : {"cena_prodej", "cena_own", "cena_nakup_dph", "CENA_DPH",
                                "CENA_NAKUP"}) {
        SCOPED_TRACE(refused);
        selectColumn(refused);
        EXPECT_FALSE(action("RychlyFiltr")->isEnabled());
        trigger("RychlyFiltr");
        EXPECT_FALSE(action("RychlyFiltr")->isChecked());
        EXPECT_EQ(codes(), data.listedCodes());
    }

    // Once on, it can be switched off from any column.
    moveTo(7);
    selectColumn("NAZEV");
    trigger("RychlyFiltr");
    selectColumn("cena_prodej");
    // Switching the filter off is allowed from a refused column too.
    EXPECT_TRUE(action("RychlyFiltr")->isEnabled());
    trigger("RychlyFiltr");
    EXPECT_EQ(codes(), data.listedCodes());
}

TEST_F(FZboziTest, TreeNodeListsItsOwnGoodsAndAllCategoriesListsEverything) {
    TFZbozi& w = open();
    widgets::TDBTreeView* tree = w.DBTreeViewKat();
    // Each node should list exactly the goods that have it among their nodes.
    for (int node : {12, 11, 30}) {
        SCOPED_TRACE(node);
        tree->setCurrentItem(tree->FindNode(node));
        EXPECT_EQ(codes(), CatalogData().listedCodes([node](const CatalogGoods& g) {
                      return std::find(g.nodes.begin(), g.nodes.end(), node) != g.nodes.end();
                  }));
    }
    // Node 0 is the all-categories item; choosing it clears the category and lists everything.
    tree->setCurrentItem(tree->FindNode(0));
    EXPECT_EQ(codes(), CatalogData().listedCodes());
    EXPECT_TRUE(w.data().category().isEmpty());
}

TEST_F(FZboziTest, FavouritesViewAddAndRemove) {
    open();
    const auto favourites = [](const CatalogGoods& g) { return g.favourite; };
    trigger("ActionFavorites");
    EXPECT_TRUE(action("ActionFavorites")->isChecked());
    EXPECT_EQ(codes(), CatalogData().listedCodes(favourites));
    // Adding is disabled while the favourites view is on.
    EXPECT_FALSE(action("ActionAddFavor")->isEnabled());

    // Removed in the favourites view: gone at once.
    moveTo(8);
    trigger("ActionDelFavor");
    // The expected set carries this removal into the checks further down.
    std::set<int> expected = CatalogData().listedCodes(favourites);
    expected.erase(8);
    EXPECT_EQ(codes(), expected);

    trigger("ActionFavorites"); // off
    EXPECT_EQ(codes(), CatalogData().listedCodes());
    moveTo(1);
    // Outside the view, goods 1 is added and goods 3 removed, while the list and the current row
    // stay.
    ASSERT_TRUE(action("ActionAddFavor")->isEnabled());
    trigger("ActionAddFavor");
    moveTo(3);
    trigger("ActionDelFavor");
    EXPECT_EQ(codes(), CatalogData().listedCodes()); // outside the view nothing moves
    EXPECT_EQ(currentCode(), 3);

    trigger("ActionFavorites");
    // Back in the view the changes show: goods 1 added, and goods 3 and 8 removed.
    expected.insert(1);
    expected.erase(3);
    EXPECT_EQ(codes(), expected);
}

TEST_F(FZboziTest, TitleClickSortsAndTheSearchLineFollowsTheCode) {
    TFZbozi& w = open();
    widgets::DBGrid* grid = w.RxDBGridZbozi();
    moveTo(42);
    auto kodPri = [&](const std::vector<int>& codes) {
        QStringList values;
        for (int kod : codes)
            values << CatalogData().byCode(kod).kodPri;
        return values;
    };

    // A title click sorts by that column in ascending order, moves the search line to that field
    // and keeps the current goods.
    grid->sortByTitle(column("KOD_PRI"));
    EXPECT_EQ(w.DBFinderEdit()->DataField(), QStringLiteral("KOD_PRI"));
    EXPECT_EQ(currentCode(), 42);
    QStringList ascending = kodPri(codesInOrder());
    QStringList sorted = ascending;
    // The result is checked against a plain string sort of the codes.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(ascending, sorted);

    grid->sortByTitle(column("KOD_PRI")); // again: descending
    EXPECT_TRUE(grid->sortDescending());
    QStringList descending = kodPri(codesInOrder());
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    EXPECT_EQ(descending, sorted);

    // The search line now finds by code.
    const CatalogGoods& g = CatalogData().byCode(77);
    w.DBFinderEdit()->setFocus();
    w.DBFinderEdit()->selectAll();
    // With the search line on KOD_PRI, typing a code finds that goods.
    type(w.DBFinderEdit(), g.kodPri);
    EXPECT_EQ(w.data().IBQ_zbozi().value(QStringLiteral("KOD_PRI")).toString(), g.kodPri);

    grid->sortByTitle(column("KOD_ZBO")); // another column: ascending
    EXPECT_FALSE(grid->sortDescending());
    // The search line goes back to names once the sort is no longer by KOD_PRI.
    EXPECT_EQ(w.DBFinderEdit()->DataField(), QStringLiteral("NAZEV"));
    const std::vector<int> byCode = codesInOrder();
    EXPECT_TRUE(std::is_sorted(byCode.begin(), byCode.end()));

    // A calculated price cannot be sorted: nothing changes.
    grid->sortByTitle(column("cena_prodej"));
    EXPECT_EQ(grid->sortField(), QStringLiteral("KOD_ZBO"));
    EXPECT_EQ(codesInOrder(), byCode);
}

TEST_F(FZboziTest, AnEmptyListDisablesTheCommandsOfTheCurrentGoods) {
    TFZbozi& w = open();
    // A search text that nothing matches leaves the list empty.
    w.askSearchText = [](const QString&) { return QStringLiteral("nic-takoveho-neni"); };
    trigger("QSearch");
    ASSERT_TRUE(codes().empty());
    // With no row, the commands on the current goods are off, while the list-wide ones stay on.
    for (const char* off : {"Detailzbozi", "Foto", "Rabat", "ActionTiskCenik", "ActionClipboard",
                            "ActionAddFavor", "ActionDelFavor"})
        EXPECT_FALSE(action(off)->isEnabled()) << off;
    for (const char* on : {"CloseOpen", "DefiniceFiltru", "Filtr", "QSearch", "ActionFavorites",
                           "ColumnsSet", "ActionSetCenaVlastni"})
        EXPECT_TRUE(action(on)->isEnabled()) << on;
}

TEST_F(FZboziTest, OwnPricesGoToExactlyTheListedGoodsAfterTheQuestion) {
    TFZbozi& w = open();
    // Prices are read directly from the database, so only stored values count.
    auto ownPrice = [&](int kod) {
        return testsupport::Scalar(*database,
                                   QStringLiteral("select CENA_DPH_OWN from ZBOZI where KOD_ZBO=%1")
                                       .arg(kod));
    };
    // Values are kept as QVariant, so a null own price compares as null.
    std::map<int, QVariant> before;
    for (const CatalogGoods& g : CatalogData().goods)
        before[g.kod] = ownPrice(g.kod);

    w.askSearchText = [](const QString&) { return QStringLiteral("calibra purina+15kg 3kg"); };
    trigger("QSearch");
    trigger("ActionFavorites");
    const std::set<int> listed = codes();
    // Quick search and favourites together leave only goods 5.
    ASSERT_EQ(listed, (std::set<int>{5}));

    // Answering No to the single question leaves every own price as it was.
    messages.queueAnswers({Answer::No});
    trigger("ActionSetCenaVlastni");
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts().front(),
              QString::fromUtf8("Opravdu chcete zkopírovat prodejní ceny do cen vlastních na "
                                "zobrazený seznam položek?"));
    for (const CatalogGoods& g : CatalogData().goods)
        EXPECT_EQ(ownPrice(g.kod), before[g.kod]) << g.kod;

    messages.queueAnswers({Answer::Yes});
    // Goods 5 is made current, so the reloaded list can be checked on it.
    moveTo(5);
    trigger("ActionSetCenaVlastni");
    for (const CatalogGoods& g : CatalogData().goods) {
        if (listed.count(g.kod)) {
            // Listed goods get the selling price with VAT, catalog price × 1.1 × (1 + actual rate
            // / 100). All other goods keep their earlier value.
            const double expected = g.cena * 1.1 * (1 + g.kodDphActual / 100.0);
            EXPECT_NEAR(ownPrice(g.kod).toDouble(), expected, 1e-6) << g.kod;
        } else {
            EXPECT_EQ(ownPrice(g.kod), before[g.kod]) << g.kod;
        }
    }
    // The list shows the new price.
    EXPECT_EQ(currentCode(), 5);
    EXPECT_NEAR(w.data().IBQ_zbozi().value(QStringLiteral("CENA_DPH_OWN")).toDouble(),
                CatalogData().byCode(5).cena * 1.1 * (1 + CatalogData().byCode(5).kodDphActual / 100.0),
                1e-6);
}

TEST_F(FZboziTest, ChangeNotificationsReloadTheListKeepingTheRow) {
    TFZbozi& w = open();
    struct Case {
        const char* name;
        // A pointer to the signal, which is emitted below through the fixture's notifications
        // object.
        void (util::ChangeNotifications::*signal)();
        double price;
    };
    const Case cases[] = {
        {"catalog", &util::ChangeNotifications::catalogChanged, 123.5},
        {"prices", &util::ChangeNotifications::pricesChanged, 456.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        moveTo(101);
        // The price is written outside the window, so before the signal the list still shows the
        // old one.
        testsupport::Exec(*database,
                          QStringLiteral("update ZBOZI set CENA=%1 where KOD_ZBO=101")
                              .arg(c.price));
        EXPECT_NE(w.data().IBQ_zbozi().value(QStringLiteral("CENA")).toDouble(), c.price);
        // Either signal should reload the list, keep goods 101 current and show the new price in
        // the grid.
        emit (changes.*c.signal)();
        EXPECT_EQ(currentCode(), 101);
        EXPECT_EQ(w.data().IBQ_zbozi().value(QStringLiteral("CENA")).toDouble(), c.price);
        EXPECT_EQ(shown("CENA"), widgets::formatNumberMask(c.price, "### ### ### ##0.00"));
    }
}

// An update of the catalog may bring new categories: the tree shows them.
TEST_F(FZboziTest, ACatalogChangeRebuildsTheTree) {
    TFZbozi& w = open();
    constexpr int NewNode = 9001;
    ASSERT_EQ(w.DBTreeViewKat()->FindNode(NewNode), nullptr);
    // Adds a new category with a top-level tree node, one that has no parent.
    testsupport::Exec(*database, QString::fromUtf8("insert into E_KATEGORIE (ID, NAZEV, PORADI) "
                                                   "values (9101, 'Nová kategorie', 999)"));
    testsupport::Exec(*database, QStringLiteral("insert into E_KAT_STROM (ID, ID_PARENT, ID_KATEGORIE) "
                                                "values (9001, null, 9101)"));
    emit changes.catalogChanged();
    // processEvents lets a rebuild queued by the signal run.
    QApplication::processEvents();
    QTreeWidgetItem* node = w.DBTreeViewKat()->FindNode(NewNode);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(0), QString::fromUtf8("Nová kategorie"));
    // The rebuild must report no message.
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(FZboziTest, SavedFilterIsAppliedAndTheIndicatorShown) {
    TFZbozi& w = open();
    // Finds the definition for z.KOD_ZBO and builds a "<" condition on it. It then saves that
    // condition as the user's DEFAULT set, over the saved set that FindSaved returns.
    auto storeDefault = [&](int below) {
        filters::TConditions stored(*database, filters::SadaKatalog);
        stored.LoadDefinitions();
        const auto& definitions = stored.Definitions();
        auto def = std::find_if(definitions.begin(), definitions.end(),
                                [](const filters::TCondSet& d) { return d.field == "z.KOD_ZBO"; });
        ASSERT_NE(def, definitions.end());
        filters::TCondition condition = filters::NewCondition(*def);
        condition.SetOperator(QStringLiteral("<"));
        condition.ValueVar = below;
        condition.ValueName = QString::number(below);
        stored.Add(condition);
        stored.Save(stored.FindSaved(CatalogData().luId, QStringLiteral("DEFAULT")),
                    CatalogData().luId, QStringLiteral("DEFAULT"));
    };
    storeDefault(30);

    // Switching the filter on applies DEFAULT and sets the indicator.
    trigger("Filtr");
    EXPECT_TRUE(action("Filtr")->isChecked());
    EXPECT_EQ(indicator, QString::fromUtf8("Filtr aktivní"));
    EXPECT_EQ(codes(), CatalogData().listedCodes([](const CatalogGoods& g) { return g.kod < 30; }));

    // The dialog ends with OK and a new DEFAULT: applied at once while on.
    int shownDialogs = 0;
    // The hook replaces the dialog, and returning true means OK.
    w.editFilter = [&] {
        ++shownDialogs;
        storeDefault(10);
        return true;
    };
    trigger("DefiniceFiltru");
    EXPECT_EQ(shownDialogs, 1);
    EXPECT_EQ(codes(), CatalogData().listedCodes([](const CatalogGoods& g) { return g.kod < 10; }));
    EXPECT_EQ(indicator, QString::fromUtf8("Filtr aktivní"));

    trigger("Filtr"); // off
    EXPECT_FALSE(action("Filtr")->isChecked());
    // Switching the filter off clears the indicator to an empty text.
    EXPECT_EQ(indicator, QString());
    EXPECT_EQ(codes(), CatalogData().listedCodes());

    // Defined while off: stored, not applied.
    w.editFilter = [&] {
        storeDefault(5);
        return true;
    };
    trigger("DefiniceFiltru");
    EXPECT_EQ(codes(), CatalogData().listedCodes());
    EXPECT_EQ(indicator, QString());
}

TEST_F(FZboziTest, RowsInStockAreGreenAndUpdatedRowsBold) {
    TFZbozi& w = open();
    // In stock is free stock above zero.
    testsupport::Exec(*database, QStringLiteral("update ZBOZI set VOLNO=5, ZMENENO=0 where KOD_ZBO in (1, 4)"));
    testsupport::Exec(*database, QStringLiteral("update ZBOZI set VOLNO=0, ZMENENO=1 where KOD_ZBO=2"));
    // CloseOpen reloads the list, so it sees the changed stock and flags.
    w.CloseOpen();
    widgets::QueryModel* model = w.RxDBGridZbozi()->queryModel();
    // Fetches all rows and syncs the model before mapping a goods code to its model row; the
    // result is -1 when the goods isn't listed.
    auto rowOf = [&](int kod) {
        db::Query& q = w.data().IBQ_zbozi();
        q.fetchAll();
        model->syncFetchedRows();
        const int field = q.fieldIndexOrThrow(QStringLiteral("KOD_ZBO"));
        for (int r = 0; r < q.fetchedCount(); ++r)
            if (q.valueAt(r, field).toInt() == kod)
                return model->modelRowOf(r);
        return -1;
    };
    auto data = [&](int kod, int role) { return model->data(model->index(rowOf(kod), 0), role); };

    moveTo(1);
    // The current row in stock is dark green, another row in stock light green.
    EXPECT_EQ(data(1, Qt::BackgroundRole).value<QBrush>().color(), QColor(5, 160, 13));
    EXPECT_EQ(data(4, Qt::BackgroundRole).value<QBrush>().color(), QColor(222, 254, 224));
    EXPECT_FALSE(data(1, Qt::FontRole).value<QFont>().bold());
    // A row not in stock has no background of its own, and ZMENENO=1 makes it bold.
    EXPECT_FALSE(data(2, Qt::BackgroundRole).isValid());
    EXPECT_TRUE(data(2, Qt::FontRole).value<QFont>().bold());
}

TEST_F(FZboziTest, DetailPrintAndClipboardCommandsReachTheirHooks) {
    TFZbozi& w = open();
    std::vector<std::pair<int, catalog::DetailPage>> details;
    // The hooks replace the detail window and the print, and record what they are called with.
    w.showDetail = [&](int kod, catalog::DetailPage page) { details.emplace_back(kod, page); };
    std::vector<catalog::PriceListVariables> printed;
    w.printPriceList = [&](const catalog::PriceListVariables& v) { printed.push_back(v); };

    moveTo(26); // in a discount action
    trigger("Detailzbozi");
    trigger("Foto");
    trigger("Rabat");
    ASSERT_EQ(details.size(), 3u);
    // Each command opens the detail for the current goods on its own page.
    EXPECT_EQ(details[0], std::make_pair(26, catalog::DetailPage::First));
    EXPECT_EQ(details[1], std::make_pair(26, catalog::DetailPage::Picture));
    EXPECT_EQ(details[2], std::make_pair(26, catalog::DetailPage::Discount));

    // A double click in the grid opens the detail too.
    widgets::DBGrid* grid = w.RxDBGridZbozi();
    const QModelIndex index =
        grid->queryModel()->index(grid->queryModel()->modelRowOf(w.data().DS_zbozi().currentRow()), 0);
    // Emitting doubleClicked takes the place of the mouse.
    emit grid->doubleClicked(index);
    ASSERT_EQ(details.size(), 4u);
    EXPECT_EQ(details[3], std::make_pair(26, catalog::DetailPage::First));

    trigger("ActionTiskCenik");
    ASSERT_EQ(printed.size(), 1u);
    // The listing condition handed to the print holds no ORDER clause, and its factor is the 1.1
    // margin.
    EXPECT_FALSE(printed[0].podm.toUpper().contains(QStringLiteral("ORDER")));
    EXPECT_NEAR(printed[0].prir, 1.1, 1e-9);

    trigger("ActionClipboard");
    EXPECT_EQ(messages.texts(),
              QStringList{QString::fromUtf8("Data byla zkopírována do schránky sytému.")});
}

// The detail commands open the goods detail on their page, modally, for the
// current goods; the same window serves every showing.
TEST_F(FZboziTest, DetailCommandsShowTheCurrentGoodsOnTheirPage) {
    TFZbozi& w = open();
    // The detail window is there, hidden, as soon as the catalog is.
    catalog::TFZboziDetail* made = w.findChild<catalog::TFZboziDetail*>();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(w.Detail(), made);
    EXPECT_FALSE(made->isVisible());
    moveTo(26);
    const QString name = w.data().IBQ_zbozi().value(QStringLiteral("NAZEV")).toString();
    struct Shown {
        catalog::TFZboziDetail* window = nullptr;
        QString caption;
        int page = -1;
    };
    std::vector<Shown> shown;
    for (const char* command : {"Detailzbozi", "Foto", "Rabat"}) {
        // Queued before the command, which shows the detail modally. The timer fires inside the
        // modal loop, records the modal window with its caption and page, then closes it so that
        // trigger returns.
        QTimer::singleShot(0, [&] {
            auto* detail = qobject_cast<catalog::TFZboziDetail*>(QApplication::activeModalWidget());
            Shown s;
            s.window = detail;
            if (detail) {
                s.caption = detail->windowTitle();
                s.page = detail->PageControl()->currentIndex();
                detail->close();
            }
            shown.push_back(s);
        });
        trigger(command);
    }
    ASSERT_EQ(shown.size(), 3u);
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        ASSERT_NE(shown[page].window, nullptr);
        EXPECT_EQ(shown[page].window, made);
        EXPECT_EQ(shown[page].caption, name);
        // Pages 0, 1 and 2 follow the order of the commands.
        EXPECT_EQ(shown[page].page, page);
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(FZboziTest, PriceListOpensItsPreviewBesideTheCatalogWithTheListedGoods) {
    open();
    // A quick search on the first goods' name limits the list that the price list must print.
    window->data().setQuickSearch(CatalogData().goods.front().nazev);
    const std::set<int> listed = codes();
    ASSERT_FALSE(listed.empty());
    trigger("ActionTiskCenik");

    // Waits for the preview in the MDI area to finish spooling.
    reports::SpoolPreview* preview = testsupport::WaitForFinishedPreview(*area);
    ASSERT_NE(preview, nullptr) << messages.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(preview->spool().finished());
    EXPECT_EQ(preview->spool().title(), QString::fromUtf8("Ceník"));
    EXPECT_GE(preview->spool().pageCount(), 1);
    // The price list holds what the catalog lists under its search.
    const QString html = QString::fromUtf8(preview->spool().htmlBytes());
    for (const auto& goods : CatalogData().goods) {
        const bool shown = html.contains(goods.nazev.toHtmlEscaped());
        // Only the listed goods are checked for presence, with names HTML-escaped as the spool
        // holds them.
        if (listed.count(goods.kod)) {
            EXPECT_TRUE(shown) << goods.nazev.toStdString();
        }
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(FZboziTest, ColumnVisibilityAndTreeWidthAreKeptForTheNextWindow) {
    TFZbozi& w = open();
    widgets::DBGrid* grid = w.RxDBGridZbozi();
    QList<widgets::GridColumn> columns = grid->columns();
    columns[column("CENA_DPH")].visible = false;
    grid->setColumns(columns);
    // The tree side is set to 260, but the actual width is read after layout because the splitter
    // may adjust it.
    w.Splitter()->setSizes({260, 700});
    QApplication::processEvents();
    const int treeWidth = w.DBTreeViewKat()->width();
    area->closeAllSubWindows();
    QApplication::processEvents();
    // Deferred deletes are run, so the closed window is gone and has written its settings before
    // they are read. window is cleared because it would otherwise dangle.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window = nullptr;

    {
        QSettings settings(QStringLiteral("VITRANT"), QStringLiteral("DESKTOP"));
        settings.beginGroup(QStringLiteral("TFZboziRxDBGridZboziVisibility"));
        // Visibility is stored per field, as 1 or 0, in its own group.
        EXPECT_EQ(settings.value(QStringLiteral("CENA_DPH")).toInt(), 0);
        EXPECT_EQ(settings.value(QStringLiteral("NAZEV")).toInt(), 1);
    }

    TFZbozi* again = openWindow();
    ASSERT_NE(again, nullptr);
    // A new window restores the hidden column and the tree width.
    EXPECT_FALSE(again->RxDBGridZbozi()->columns()[column("CENA_DPH")].visible);
    EXPECT_TRUE(again->RxDBGridZbozi()->columns()[column("NAZEV")].visible);
    EXPECT_EQ(again->Splitter()->sizes().value(0), treeWidth);
}

TEST_F(FZboziTest, KeysPassBetweenTheGridAndTheSearchLine) {
    TFZbozi& w = open();
    // The area is made active, so focus and key handling work.
    area->activateWindow();
    QApplication::setActiveWindow(area.get());
    widgets::DBGrid* grid = w.RxDBGridZbozi();
    grid->setFocus();
    // A character typed into the grid passes to the search line and starts a search.
    type(grid, QStringLiteral("p"));
    EXPECT_EQ(w.DBFinderEdit()->text(), QStringLiteral("p"));
    EXPECT_EQ(CatalogData().byCode(currentCode()).nazev.left(1).toLower(), QStringLiteral("p"));
    type(w.DBFinderEdit(), QStringLiteral("urina c"));
    EXPECT_EQ(currentCode(), 5);
    // Down in the search line gives focus back to the grid and moves to the next row in name
    // order.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(w.DBFinderEdit(), &down);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(currentCode(), 6); // "Purina Felix 0,5kg" follows
}

} // namespace
