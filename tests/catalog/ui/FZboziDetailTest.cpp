/*
 * Tests the goods detail window against a catalog database built for each test. The fixture logs a
 * user in, opens the catalog query for that user and builds the detail window on that query. Tests
 * either call Prepare to load a goods and a page without showing anything, or show the window
 * modally through showAndDo. showAndDo queues the user's actions to run inside the modal loop and
 * ends with the back button. Database changes go through exec in their own committed transactions,
 * and committedOwnPrice reads back only what was committed, never the window's pending edit.
 */
#include "catalog/ui/FZboziDetail.h"

#include "catalog/CatalogQuery.h"
#include "support/CatalogFixture.h"
#include "support/TestDatabase.h"

#include "db/Statement.h"
#include "db/Transaction.h"
#include "util/UserMessages.h"
#include "widgets/DBGrid.h"
#include "widgets/PictureView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

using catalog::TFZboziDetail;
using testsupport::CatalogData;

namespace {

class FZboziDetailTest : public ::testing::Test {
protected:
    // The user fields come from the fixture's catalog data, so the query opens with the ids,
    // Procento and Op that data was built for. The query must be opened before the window is built
    // on it.
    void SetUp() override {
        database = testsupport::openCatalogDatabase(folder.path(QStringLiteral("catalog.fdb")));
        user.Logged = true;
        user.RuId = CatalogData().ruId;
        user.LuId = CatalogData().luId;
        user.Procento = CatalogData().procento;
        user.Op = uint8_t(CatalogData().op);
        catalogQuery = std::make_unique<catalog::CatalogQuery>(*database);
        catalogQuery->open(user);
        window = std::make_unique<TFZboziDetail>(*catalogQuery);
    }
    // The window was built on the query and the query on the database, so each is destroyed before
    // what it uses.
    void TearDown() override {
        window.reset();
        catalogQuery.reset();
        database.reset();
    }

    // Runs one statement in its own transaction and commits it, so the change is visible to
    // transactions started afterwards. A parameter is bound to :p only when one is given;
    // statements without a parameter pass none.
    void exec(const QString& sql, const QVariant& param = QVariant()) {
        db::Transaction tr(*database);
        db::Statement st(*database, tr);
        st.setSql(sql);
        if (param.isValid())
            st.setParam(QStringLiteral("p"), param);
        st.execute();
        tr.commit();
    }

    // Reads the own price with VAT in a separate, newly started transaction, so a price the window
    // has written but not committed doesn't show. A null QVariant means no own price is stored.
    QVariant committedOwnPrice(int kod) {
        db::Transaction tr(*database);
        db::Query q(*database, tr);
        q.setSql(QStringLiteral("select CENA_DPH_OWN from ZBOZI where KOD_ZBO = :k"));
        q.setParam(QStringLiteral("k"), kod);
        q.open();
        const QVariant value = q.value(QStringLiteral("CENA_DPH_OWN"));
        q.close();
        tr.commit();
        return value;
    }

    // Code of the goods on the catalog query's current row, the row that Previous and Next move.
    int browsedCode() {
        return catalogQuery->DS_zbozi().fieldValue(QStringLiteral("KOD_ZBO")).toInt();
    }

    // Shows the window modally for the goods and, once it runs, does what the
    // user would, ending with a click on "  Zpět".
    void showAndDo(int kod, int page, const std::function<void()>& actions) {
        // Queued before ShowFor because ShowFor returns only when the window closes. The
        // zero-delay timer fires from the modal loop, runs the actions and clicks back, which ends
        // that loop. The window is the timer's context, so the call is dropped if the window is
        // gone first.
        QTimer::singleShot(0, window.get(), [&] {
            actions();
            window->ButtonBack()->click();
        });
        window->ShowFor(kod, page);
    }

    // Delivers a key press straight to the widget and synchronously, as if it had focus; no
    // release follows.
    static void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &event);
    }

    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> database;
    accounts::TLoginUserInfo user;
    std::unique_ptr<catalog::CatalogQuery> catalogQuery;
    std::unique_ptr<TFZboziDetail> window;
};

// findChildren searches recursively, so labels on every tab page count, not just the visible ones.
QStringList LabelTexts(QWidget* window) {
    QStringList texts;
    for (QLabel* label : window->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

QStringList ColumnTitles(widgets::DBGrid* grid) {
    QStringList titles;
    for (const widgets::GridColumn& column : grid->columns())
        titles << column.title;
    return titles;
}

TEST_F(FZboziDetailTest, ShowsEveryCaptionAndHint) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Detail položky"));
    ASSERT_EQ(window->PageControl()->count(), 3);
    EXPECT_EQ(window->PageControl()->tabText(0), QStringLiteral("Informace"));
    EXPECT_EQ(window->PageControl()->tabText(1), QStringLiteral("Foto"));
    EXPECT_EQ(window->PageControl()->tabText(2), QStringLiteral("Rabaty,akce detail"));

    const QStringList labels = LabelTexts(window.get());
    for (const char* caption :
         {"Název:", "Doplňující název:", "Výrobce:", "Druh:", "Zařazení v ceníku:", "DPH:",
          "Balení:", "Cena katalog:", "s DPH:", "Cena nakupní:", "Cena prodejní:",
          "Vlastní sazba DPH:", "Vlastní prodejní cena s DPH:"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(caption))) << caption;
    // The caption is used more than once, so contains alone would pass with a single copy; this
    // checks that all three are there.
    EXPECT_EQ(labels.count(QStringLiteral("s DPH:")), 3);
    EXPECT_EQ(window->CheckNaObjednavku()->text(), QStringLiteral("Na objednávku"));
    EXPECT_EQ(window->CheckSkladem()->text(), QStringLiteral("Skladem"));
    EXPECT_EQ(window->EditOwnVat()->toolTip(),
              QStringLiteral("Vlastní sazba DPH použita při výpočtu prodejní ceny"));
    EXPECT_EQ(window->ButtonCopyPrice()->text(), QStringLiteral("<-"));
    EXPECT_EQ(window->ButtonCopyPrice()->toolTip(), QStringLiteral("Kopírovat prodejní cenu s DPH"));

    struct Button {
        QPushButton* button;
        const char* text;
        const char* hint;
    };
    // Save is expected to carry no tooltip at all, which is why its hint is an empty string.
    for (const Button& b : {Button{window->ButtonPrevious(), "  Předchozí", "Předchozí položka (PgUp)"},
                            Button{window->ButtonNext(), "Další   ", "Další položka (PgDown)"},
                            Button{window->ButtonSave(), "Ulož", ""},
                            Button{window->ButtonBack(), "  Zpět", "Zavřít detail položky"}}) {
        EXPECT_EQ(b.button->text(), QString::fromUtf8(b.text));
        EXPECT_EQ(b.button->toolTip(), QString::fromUtf8(b.hint));
    }
    EXPECT_TRUE(window->ButtonBack()->isDefault());

    // Column titles are compared with their leading spaces, as the grids show them.
    EXPECT_EQ(ColumnTitles(window->GridRabatyBrief()),
              QStringList{QStringLiteral(" Aktuální platné rabaty - jednoduchý přehled")});
    EXPECT_EQ(ColumnTitles(window->GridNahrady()),
              (QStringList{QStringLiteral(" Náhrady"), QStringLiteral("Pozn.")}));
    EXPECT_EQ(ColumnTitles(window->GridRabats()),
              (QStringList{QStringLiteral("Od"), QStringLiteral("Do"), QStringLiteral("Popis akce"),
                           QStringLiteral("Aktualní"), QStringLiteral("Suma pro rabat")}));
    EXPECT_EQ(ColumnTitles(window->GridZa()),
              (QStringList{QStringLiteral("Za zboží"), QStringLiteral("Koeficient")}));
    EXPECT_EQ(ColumnTitles(window->GridCo()),
              (QStringList{QStringLiteral("Rabatové zboží"), QStringLiteral("Počet"),
                           QStringLiteral("Info")}));
}

TEST_F(FZboziDetailTest, ShowsTheGoodsOnTheAskedPage) {
    const auto& g = CatalogData().byCode(4); // on order, 12 % VAT
    // Prepare loads goods 4 and picks the page without showing the window; the discount page is
    // tab 2.
    window->Prepare(4, TFZboziDetail::PageRabaty);
    EXPECT_EQ(window->PageControl()->currentIndex(), 2);
    EXPECT_EQ(window->windowTitle(), g.nazev);
    EXPECT_EQ(window->LabelKod()->text(), QStringLiteral("4"));
    EXPECT_EQ(window->ValueEdit(QStringLiteral("NAZEV"))->text(), g.nazev);
    EXPECT_EQ(window->ValueEdit(QStringLiteral("NAZEV_VYR"))->text(), QStringLiteral("Epsilon"));
    // The VAT field shows the rate with a percent sign, while the own-rate edit holds the bare
    // number of the actual rate.
    EXPECT_EQ(window->ValueEdit(QStringLiteral("KOD_DPH"))->text(), QStringLiteral("12 %"));
    EXPECT_TRUE(window->CheckNaObjednavku()->isChecked());
    EXPECT_EQ(window->EditOwnVat()->text(), QString::number(g.kodDphActual));
    EXPECT_FALSE(window->ValueEdit(QStringLiteral("CENA_NAKUP"))->text().isEmpty());
    EXPECT_FALSE(window->ValueEdit(QStringLiteral("cena_nakup_dph"))->text().isEmpty());

    // Loading goods 1 afterwards must clear the on-order tick left by goods 4, so nothing of the
    // earlier goods stays.
    window->Prepare(1, TFZboziDetail::PageInformace);
    EXPECT_EQ(window->PageControl()->currentIndex(), 0);
    EXPECT_FALSE(window->CheckNaObjednavku()->isChecked());
}

TEST_F(FZboziDetailTest, GoodsWithoutPurchasePriceShowEmptyPurchasePrices) {
    // The test depends on the fixture's goods 10 having no purchase price.
    ASSERT_FALSE(CatalogData().byCode(10).cenaNakup.has_value());
    window->Prepare(10, TFZboziDetail::PageInformace);
    // A null purchase price leaves both purchase fields blank, net and with VAT. The selling
    // prices, which come from CENA, are still filled.
    EXPECT_TRUE(window->ValueEdit(QStringLiteral("CENA_NAKUP"))->text().isEmpty());
    EXPECT_TRUE(window->ValueEdit(QStringLiteral("cena_nakup_dph"))->text().isEmpty());
    EXPECT_FALSE(window->ValueEdit(QStringLiteral("CENA"))->text().isEmpty());
    EXPECT_FALSE(window->ValueEdit(QStringLiteral("cena_prodej_dph"))->text().isEmpty());
}

TEST_F(FZboziDetailTest, CurrentActionsHaveBoldDatesAndNotedGiftsTheInfoColour) {
    // Action 3 runs from five days ago up to today, so it is current on its last day. Action 4
    // starts tomorrow and is not current yet. Both are linked to goods 1 through R_ZA below.
    exec(QStringLiteral("insert into R_RABAT (ID, POPIS, DATUM_OD, DATUM_DO, ZA_POCET) values "
                        "(3, 'Končí dnes', cast('today' as timestamp) - 5, "
                        "cast('today' as timestamp), 4)"));
    exec(QStringLiteral("insert into R_RABAT (ID, POPIS, DATUM_OD, DATUM_DO, ZA_POCET) values "
                        "(4, 'Začíná zítra', cast('today' as timestamp) + 1, "
                        "cast('today' as timestamp) + 20, 6)"));
    exec(QStringLiteral("insert into R_ZA (ID, ID_RABAT, KOD_ZBO, KOEF) values (9001, 3, 1, 1)"));
    exec(QStringLiteral("insert into R_ZA (ID, ID_RABAT, KOD_ZBO, KOEF) values (9003, 4, 1, 1)"));
    // Three gifts of action 3: one with a note, one with an empty note and one with a null note.
    // Only the first should get the info colour.
    exec(QStringLiteral("insert into R_CO (ID, ID_RABAT, KOD_ZBO, POCET, INFO) values "
                        "(9101, 3, 2, 1, 'Jen do vyprodání')"));
    exec(QStringLiteral("insert into R_CO (ID, ID_RABAT, KOD_ZBO, POCET, INFO) values "
                        "(9102, 3, 3, 2, '')"));
    exec(QStringLiteral("insert into R_CO (ID, ID_RABAT, KOD_ZBO, POCET, INFO) values "
                        "(9103, 3, 5, 2, null)"));
    window->Prepare(1, TFZboziDetail::PageRabaty);

    widgets::DBGrid* rabats = window->GridRabats();
    // Row 0 is action 3, as its start date confirms below. The date columns are bold and Aktualní
    // is ticked only for the current action, while the sum column is bold in both rows.
    ASSERT_EQ(rabats->model()->rowCount(), 2);
    for (int column : {0, 1}) {
        EXPECT_TRUE(TFZboziDetail::CellStyle(rabats, 0, column).font.bold()) << column;
        EXPECT_FALSE(TFZboziDetail::CellStyle(rabats, 1, column).font.bold()) << column;
    }
    EXPECT_EQ(TFZboziDetail::CellStyle(rabats, 0, 3).checkState, Qt::Checked);
    EXPECT_EQ(TFZboziDetail::CellStyle(rabats, 1, 3).checkState, Qt::Unchecked);
    EXPECT_FALSE(TFZboziDetail::CellStyle(rabats, 0, 2).font.bold());
    for (int row : {0, 1})
        EXPECT_TRUE(TFZboziDetail::CellStyle(rabats, row, 4).font.bold());
    // Dates show as day.month.year; five days before today matches the inserted start of action 3.
    EXPECT_EQ(rabats->model()->index(0, 0).data().toString(),
              QDate::currentDate().addDays(-5).toString(QStringLiteral("dd.MM.yyyy")));

    widgets::DBGrid* co = window->GridCo();
    ASSERT_EQ(co->model()->rowCount(), 3);
    // The info colour is the palette's tooltip base brush; an empty string and a null note both
    // count as no note.
    const QBrush info = QApplication::palette().brush(QPalette::ToolTipBase);
    EXPECT_EQ(TFZboziDetail::CellStyle(co, 0, 2).backgroundBrush, info);
    EXPECT_NE(TFZboziDetail::CellStyle(co, 1, 2).backgroundBrush, info);
    EXPECT_NE(TFZboziDetail::CellStyle(co, 2, 2).backgroundBrush, info);
    // Only goods 1 is listed under the current action's "for" goods.
    EXPECT_EQ(window->GridZa()->model()->rowCount(), 1);

    // The lists under the actions follow the chosen action.
    ASSERT_TRUE(window->detail().DS_Rabats().next());
    EXPECT_EQ(co->model()->rowCount(), 0);
}

TEST_F(FZboziDetailTest, PreviousAndNextMoveTheCatalogRow) {
    db::DataSource& browsed = catalogQuery->DS_zbozi();
    // moveTo takes a row index, not a goods code, so row 3 is whatever goods the catalog lists
    // there.
    ASSERT_TRUE(browsed.moveTo(3));
    window->Prepare(browsedCode(), TFZboziDetail::PageInformace);
    window->show();

    // Next moves the catalog query's row and reloads the window for the goods on it.
    window->ButtonNext()->click();
    EXPECT_EQ(browsed.currentRow(), 4);
    EXPECT_EQ(window->LabelKod()->text(), QString::number(browsedCode()));

    // Page Down and Page Up reach the window whatever control has the focus.
    press(window->GridNahrady(), Qt::Key_PageDown);
    EXPECT_EQ(browsed.currentRow(), 5);
    // Two Page Up presses from the price edit go back two rows, from 5 to 3.
    press(window->EditOwnPrice(), Qt::Key_PageUp);
    press(window->EditOwnPrice(), Qt::Key_PageUp);
    EXPECT_EQ(browsed.currentRow(), 3);
    // With Shift held, the Page key is ignored and the row stays.
    press(window->GridRabats(), Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(browsed.currentRow(), 3);
    window->ButtonPrevious()->click();
    EXPECT_EQ(browsed.currentRow(), 2);
    EXPECT_EQ(window->LabelKod()->text(), QString::number(browsedCode()));
    // The caption keeps following the name of the goods shown.
    EXPECT_EQ(window->windowTitle(), window->ValueEdit(QStringLiteral("NAZEV"))->text());
    window->ButtonBack()->click();
    EXPECT_FALSE(window->isVisible());

    // Hidden, the window no longer takes the keys.
    press(window->GridNahrady(), Qt::Key_PageDown);
    EXPECT_EQ(browsed.currentRow(), 2);
}

TEST_F(FZboziDetailTest, NextOnTheLastRowKeepsTheLastGoods) {
    db::DataSource& browsed = catalogQuery->DS_zbozi();
    // Prepared on the last row, Next neither wraps nor leaves the window without goods: the row,
    // code and name all stay.
    ASSERT_TRUE(browsed.last());
    const int row = browsed.currentRow();
    const int last = browsedCode();
    window->Prepare(last, TFZboziDetail::PageInformace);
    window->ButtonNext()->click();
    EXPECT_EQ(browsed.currentRow(), row);
    EXPECT_EQ(window->LabelKod()->text(), QString::number(last));
    EXPECT_EQ(window->ValueEdit(QStringLiteral("NAZEV"))->text(), CatalogData().byCode(last).nazev);
}

TEST_F(FZboziDetailTest, CopiedPriceClosedWithoutSavingIsDropped) {
    const int kod = 1;
    ASSERT_TRUE(committedOwnPrice(kod).isNull());
    QString shown;
    showAndDo(kod, TFZboziDetail::PageInformace, [&] {
        // Copy fills the own-price edit from the selling price with VAT and starts an edit. Back
        // then closes the window without Save.
        window->ButtonCopyPrice()->click();
        shown = window->EditOwnPrice()->text();
    });
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_FALSE(window->isVisible());
    // Nothing reached the database, because closing cancels the pending edit.
    EXPECT_TRUE(committedOwnPrice(kod).isNull());

    // Shown again, the goods come without the dropped edit.
    window->Prepare(kod, TFZboziDetail::PageInformace);
    EXPECT_TRUE(window->EditOwnPrice()->text().isEmpty());
    EXPECT_FALSE(window->detail().isEditing());
}

TEST_F(FZboziDetailTest, CopiedPriceSavedIsStoredAndCommitted) {
    const int kod = 1;
    const auto& g = CatalogData().byCode(kod);
    // The selling price is the catalog price raised by the factor 1.1, then by the actual VAT
    // rate. For a price of 100 at 21 %: 100 × 1.1 × 1.21 = 133.1.
    const double expected = g.cena * 1.1 * (1 + g.kodDphActual / 100.0);
    showAndDo(kod, TFZboziDetail::PageInformace, [&] {
        window->ButtonCopyPrice()->click();
        window->ButtonSave()->click();
    });
    // The value is read in a new transaction, so it must have been committed, not just posted.
    EXPECT_NEAR(committedOwnPrice(kod).toDouble(), expected, 1e-9);
}

TEST_F(FZboziDetailTest, TypedOwnValuesAreSaved) {
    const int kod = 2;
    window->Prepare(kod, TFZboziDetail::PageInformace);
    // selectAll makes the typed rate replace the current one; insert acts like typing and starts
    // the edit.
    window->EditOwnVat()->setFocus();
    window->EditOwnVat()->selectAll();
    window->EditOwnVat()->insert(QStringLiteral("15"));
    window->EditOwnPrice()->insert(QStringLiteral("123.5"));
    EXPECT_TRUE(window->detail().isEditing());
    // The selling price with VAT follows the rate typed.
    const double prodej = CatalogData().byCode(kod).cena * 1.1;
    // For a catalog price of 200: 200 × 1.1 = 220, which at 15 % gives 253.
    EXPECT_NEAR(window->detail().prices().cena_prodej_dph, prodej * 1.15, 1e-9);
    window->ButtonSave()->click();
    // Save commits and ends the edit, and the rate edit keeps the typed value afterwards.
    EXPECT_FALSE(window->detail().isEditing());
    EXPECT_NEAR(committedOwnPrice(kod).toDouble(), 123.5, 1e-9);
    EXPECT_EQ(window->EditOwnVat()->text(), QStringLiteral("15"));
}

TEST_F(FZboziDetailTest, ASaveThatFailsIsReportedAndTheEditStays) {
    // Messages go to a recorder on the stack. The hook is reset to null before any assertion, so
    // an early return leaves no pointer to it.
    util::RecordingUserMessages messages;
    util::setUserMessages(&messages);
    const int kod = 1;
    window->Prepare(kod, TFZboziDetail::PageInformace);
    window->ButtonCopyPrice()->click();
    {
        // Another transaction updates the same row without committing, so the window's save meets
        // a conflicting change and is expected to fail. That transaction is rolled back only after
        // the click.
        db::Transaction other(*database);
        db::Statement lock(*database, other);
        lock.setSql(QStringLiteral("update ZBOZI set CENA_DPH_OWN = 1 where KOD_ZBO = 1"));
        lock.execute();
        window->ButtonSave()->click();
        other.rollback();
    }
    util::setUserMessages(nullptr);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].icon, util::UserMessages::Icon::Error);
    // After the failed save the edit and its text stay, ready for another try, and nothing is
    // stored.
    EXPECT_TRUE(window->detail().isEditing());
    EXPECT_FALSE(window->EditOwnPrice()->text().isEmpty());
    EXPECT_TRUE(committedOwnPrice(kod).isNull());

    // Closing drops it.
    window->ButtonBack()->click();
    EXPECT_FALSE(window->detail().isEditing());
    EXPECT_TRUE(committedOwnPrice(kod).isNull());
}

// Encodes the image into memory in the named format; the bytes are empty if Qt cannot write that
// format.
QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

TEST_F(FZboziDetailTest, ShowsEachKindOfPictureOrSaysThereIsNone) {
    // One 7×5 image feeds both the JPEG and the BMP case, so their decoded size is known.
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    // A one-pixel GIF.
    const QByteArray gif = QByteArray::fromBase64(
        "R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");
    struct Case {
        int kod;
        QByteArray data;
        QSize size; // empty: no picture
    };
    const std::vector<Case> cases = {
        {1, Encoded(image, "JPEG"), QSize(7, 5)},
        {2, gif, QSize(1, 1)},
        {3, Encoded(image, "BMP"), QSize(7, 5)},
        {4, QByteArray(), QSize()},
        {5, QByteArray(""), QSize()},
    };
    // Guards the JPEG case: without a working JPEG writer the bytes would lack the JFIF marker and
    // the case would test nothing.
    ASSERT_TRUE(cases[0].data.left(10).contains("JFIF"));
    for (const Case& c : cases) {
        // An empty array would skip the update below, so goods 5 is written explicitly with
        // zero-length bytes. Goods 4 is left as the fixture holds it.
        if (c.kod == 5)
            exec(QStringLiteral("update ZBOZI set FOTO = :p where KOD_ZBO = 5"), QByteArray(""));
        else if (!c.data.isEmpty())
            exec(QStringLiteral("update ZBOZI set FOTO = :p where KOD_ZBO = %1").arg(c.kod),
                 c.data);
    }
    for (const Case& c : cases) {
        window->Prepare(c.kod, TFZboziDetail::PageFoto);
        EXPECT_EQ(window->PageControl()->currentIndex(), 1);
        const QImage pixmap = window->ImageFoto()->picture();
        // An empty size marks the cases with no picture: the view then holds a null image and the
        // label says none is available. Otherwise the picture keeps its own size and the label is
        // blank.
        if (c.size.isEmpty()) {
            EXPECT_TRUE(pixmap.isNull()) << c.kod;
            EXPECT_EQ(window->LabelNoFoto()->text(), QStringLiteral("Obrázek není k dispozici"));
        } else {
            EXPECT_EQ(pixmap.size(), c.size) << c.kod;
            EXPECT_TRUE(window->LabelNoFoto()->text().isEmpty()) << c.kod;
        }
    }
}

// "Další" and "Předchozí" on the picture page: every goods shows its own
// stored picture, or says it has none; nothing of the goods before stays.
TEST_F(FZboziDetailTest, ThePicturePageFollowsEveryMove) {
    db::DataSource& browsed = catalogQuery->DS_zbozi();
    QList<int> codes;
    // Collects the codes on rows 3 to 5, the goods that Next reaches from row 3.
    for (int row = 3; row <= 5; ++row) {
        ASSERT_TRUE(browsed.moveTo(row));
        codes << browsedCode();
    }
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage blue(1200, 900, QImage::Format_RGB32); // larger than the page: scaled to fit
    blue.fill(Qt::blue);
    // The first goods gets a small JPEG, the second none and the third a large BMP.
    exec(QStringLiteral("update ZBOZI set FOTO = :p where KOD_ZBO = %1").arg(codes[0]),
         Encoded(red, "JPEG"));
    exec(QStringLiteral("update ZBOZI set FOTO = null where KOD_ZBO = %1").arg(codes[1]));
    exec(QStringLiteral("update ZBOZI set FOTO = :p where KOD_ZBO = %1").arg(codes[2]),
         Encoded(blue, "BMP"));
    // What the database holds for the goods, read as the program reads it.
    const auto stored = [this](int kod) {
        db::Transaction tr(*database);
        db::Query q(*database, tr);
        q.setSql(QStringLiteral("select FOTO from ZBOZI where KOD_ZBO = :k"));
        q.setParam(QStringLiteral("k"), kod);
        q.open();
        const QByteArray data = q.value(QStringLiteral("FOTO")).toByteArray();
        q.close();
        tr.commit();
        // The image is converted to RGB32 so the comparison doesn't depend on the decoded format.
        // Because JPEG is lossy, the stored bytes give the expected pixels, not the red image
        // itself.
        return QImage::fromData(data).convertToFormat(QImage::Format_RGB32);
    };
    const auto expectShown = [&](int kod) {
        const QImage expected = stored(kod);
        EXPECT_EQ(window->LabelKod()->text(), QString::number(kod));
        if (expected.isNull()) {
            EXPECT_TRUE(window->ImageFoto()->picture().isNull()) << kod;
            EXPECT_TRUE(window->ImageFoto()->isHidden()) << kod;
            EXPECT_FALSE(window->LabelNoFoto()->isHidden()) << kod;
            EXPECT_EQ(window->LabelNoFoto()->text(), QStringLiteral("Obrázek není k dispozici"));
            return;
        }
        EXPECT_EQ(window->ImageFoto()->picture().convertToFormat(QImage::Format_RGB32), expected)
            << kod;
        EXPECT_FALSE(window->ImageFoto()->isHidden()) << kod;
        EXPECT_TRUE(window->LabelNoFoto()->isHidden()) << kod;
        // Drawn whole inside the page, proportions kept.
        const QRect drawn = window->ImageFoto()->pictureRect();
        EXPECT_TRUE(window->ImageFoto()->rect().contains(drawn)) << kod;
        // The ratio must be within 0.05 of the image's ratio, which allows for rounding of the
        // scaled size; both images here are 4:3, about 1.333.
        EXPECT_NEAR(double(drawn.width()) / drawn.height(),
                    double(expected.width()) / expected.height(), 0.05)
            << kod;
    };

    // The browsed row must match the prepared goods, so that Next and Previous start from it.
    ASSERT_TRUE(browsed.moveTo(3));
    window->Prepare(codes[0], TFZboziDetail::PageFoto);
    window->show();
    // Events are handled after show, so the picture view has its final size before its drawn
    // rectangle is checked.
    QApplication::processEvents();
    expectShown(codes[0]);
    window->ButtonNext()->click();
    expectShown(codes[1]);
    window->ButtonNext()->click();
    expectShown(codes[2]);
    // Two moves back from the third goods pass the one without a picture and reach the first
    // again; the picture page stays current throughout.
    window->ButtonPrevious()->click();
    window->ButtonPrevious()->click();
    expectShown(codes[0]);
    EXPECT_EQ(window->PageControl()->currentIndex(), int(TFZboziDetail::PageFoto));
    window->ButtonBack()->click();
}

} // namespace
