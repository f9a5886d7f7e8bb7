// The catalog window over a catalog of 100 000 goods, offscreen, step by step:
//   open      the window made, shown and its grid painted for the first time;
//   qsearch   a quick search of two groups of words of the catalog ("a b+c");
//   category  a category node chosen in the tree;
//   sort      a click on a column title (the catalog price);
//   qsearch-off     the quick search switched off, from goods near the end
//                   of the whole list (found by "pasta");
//   filter-off      the saved filter switched off, likewise;
//   all-categories  "Všechny kategorie" chosen, from goods near the end of a
//                   category's list;
//   finder-hit      a name near the end of the list typed in the search line;
//   finder-miss     a text no name begins with typed in the search line.
// Each step ends when the grid's viewport has been painted with the new list.
// Beside each step, its floor: the goods query's text as the catalog core holds
// it after the step, prepared, executed and the rows of the grid's first screen
// (as many as the grid shows) fetched through the bare Firebird client, on the
// same attachment. The steps that reopen the list around goods or search it
// run several statements (the goods' place counted, the goods found, the list
// opened around them): their floor is those statements, as the catalog core
// ran them, with their parameters, each read as far as the step reads it.
//
// The catalog (goods with names made of real words, makers, a category tree of
// three levels, the account's purchase prices, stock, discount actions) is made
// once per run by server-side bulk inserts, before any timing. Window and floor
// take turns over several rounds (see Rounds.h); per round the window is opened
// afresh and runs the four steps, each step's floor just before or just after it;
// between the steps the search and the category are taken back (untimed), so
// that each step starts from the whole catalog.
// Printed per step: the engine's plan of its text, the rounds, the median times,
// "STEP ratio R" and the goals (first screen at most 1.5 times the floor, no step
// above 300 ms), which are reported, not enforced. Then, for telling where a
// step's time goes, what the floor leaves out: the same text with as many rows
// fetched as the list has read after the step (a long list reopened around
// the goods that stay current, as after a sort, has read only the rows around
// them; the place of those goods is counted on the server first), and the
// category tree's query.
//
// Arguments: [--rounds N] [--quick] [goods].

#include "BenchDatabase.h"
#include "Rounds.h"
#include "WindowPaint.h"
#include "accounts/Session.h"
#include "catalog/CatalogQuery.h"
#include "catalog/ui/FZbozi.h"
#include "db/Database.h"
#include "db/FbApi.h"
#include "db/SchemaUpgrade.h"
#include "db/SqlParams.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "util/SqlText.h"
#include "util/UserMessages.h"
#include "widgets/DBFinderEdit.h"
#include "widgets/DBGrid.h"
#include "widgets/DBTreeView.h"
#include "widgets/QueryModel.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QSettings>
#include <QTemporaryDir>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr double RatioGoal = 1.5;
constexpr double StepGoalMs = 300;
constexpr QSize WindowSize(1200, 800);

const QStringList KindWords = {
    QStringLiteral("Vitamín C"), QStringLiteral("Sirup"),  QStringLiteral("Tablety"),
    QStringLiteral("Mast"),      QStringLiteral("Krém"),   QStringLiteral("Kapky"),
    QStringLiteral("Gel"),       QStringLiteral("Obvaz"),  QStringLiteral("Náplast"),
    QStringLiteral("Čípky"),     QStringLiteral("Šampon"), QStringLiteral("Zubní pasta"),
    QStringLiteral("Čaj"),       QStringLiteral("Sprej"),  QStringLiteral("Pastilky"),
    QStringLiteral("Prášek"),    QStringLiteral("Roztok"), QStringLiteral("Emulze"),
    QStringLiteral("Olej"),      QStringLiteral("Granule")};
const QStringList QualityWords = {
    QStringLiteral("dětský"), QStringLiteral("forte"),     QStringLiteral("bylinný"),
    QStringLiteral("mátový"), QStringLiteral("citrónový"), QStringLiteral("jemný"),
    QStringLiteral("extra"),  QStringLiteral("sensitive"), QStringLiteral("classic"),
    QStringLiteral("junior"), QStringLiteral("senior")};
const QStringList Makers = {
    QStringLiteral("Alfa"),    QStringLiteral("Beta"),    QStringLiteral("Gama"),
    QStringLiteral("Delta"),   QStringLiteral("Epsilon"), QStringLiteral("Zeta"),
    QStringLiteral("Théta"),   QStringLiteral("Kappa"),   QStringLiteral("Lambda"),
    QStringLiteral("Omega"),   QStringLiteral("Sigma"),   QStringLiteral("Farmak"),
    QStringLiteral("Herbia"),  QStringLiteral("Medika"),  QStringLiteral("Natura"),
    QStringLiteral("Vitae"),   QStringLiteral("Salvia"),  QStringLiteral("Bonum"),
    QStringLiteral("Pharmos"), QStringLiteral("Zdravík"), QStringLiteral("Lékos"),
    QStringLiteral("Apotek"),  QStringLiteral("Sanum"),   QStringLiteral("Corpus"),
    QStringLiteral("Dermis"),  QStringLiteral("Orbis"),   QStringLiteral("Lipa"),
    QStringLiteral("Javor"),   QStringLiteral("Dub"),     QStringLiteral("Buk"),
    QStringLiteral("Jasan"),   QStringLiteral("Modřín"),  QStringLiteral("Smrk"),
    QStringLiteral("Bříza"),   QStringLiteral("Olše"),    QStringLiteral("Vrba"),
    QStringLiteral("Topol"),   QStringLiteral("Habr"),    QStringLiteral("Jilm"),
    QStringLiteral("Tis")};
const QStringList TopNodes = {QStringLiteral("Léky"),
                              QStringLiteral("Kosmetika"),
                              QStringLiteral("Zdravotní pomůcky"),
                              QStringLiteral("Doplňky stravy"),
                              QStringLiteral("Dětská péče"),
                              QStringLiteral("Hygiena"),
                              QStringLiteral("Čaje"),
                              QStringLiteral("Veterina")};

// Two groups of real words of the catalog: (krém or gel) and forte.
const QString SearchText = QStringLiteral("krém gel+forte");
const QString SortField = QStringLiteral("CENA");
// Goods near the end of the list sorted by name: "Zubní pasta ...".
const QString NearEndText = QStringLiteral("pasta");
const QString FinderHitText = QStringLiteral("Zubní pasta s");
const QString FinderMissText = QStringLiteral("Zzzq");

constexpr int TopCount = 8;
constexpr int MiddlePerTop = 4;
constexpr int LeavesPerMiddle = 4;
constexpr int MiddleCount = TopCount * MiddlePerTop;
constexpr int LeafCount = MiddleCount * LeavesPerMiddle;
constexpr int FirstMiddleId = 11;
constexpr int FirstLeafId = 201;
// The account browsed and its local user (beside the schema's default ones).
constexpr int RuId = 101;
constexpr int LuId = 101;

// "DECODE(variable, 0, 'first', 1, 'second', ...)" over a list of words.
QString decodeWords(const char* variable, const QStringList& words) {
    QString text = QStringLiteral("DECODE(%1").arg(QString::fromLatin1(variable));
    for (int i = 0; i < words.size(); ++i)
        text += QStringLiteral(", %1, %2").arg(i).arg(util::SqlQuoted(words[i]));
    return text + QLatin1Char(')');
}

// The catalog database: the program's schema, then the goods and everything
// around them, inserted by the server in a few statements.
class CatalogDatabase {
public:
    explicit CatalogDatabase(int goods) {
        CreateSchemaDatabase(m_database, m_dir.filePath(QStringLiteral("catalog.fdb")), true);
        fill(goods);
    }

    db::Database& database() { return m_database; }

private:
    void run(db::Transaction& tr, const QString& sql,
             std::initializer_list<std::pair<const char*, QVariant>> params = {}) {
        db::Statement statement(m_database, tr);
        statement.setParamCheck(params.size() > 0);
        statement.setSql(sql);
        for (const auto& [name, value] : params)
            statement.setParam(QString::fromLatin1(name), value);
        statement.execute();
    }

    void fill(int goods) {
        db::Transaction tr(m_database);
        run(tr, QStringLiteral("insert into USER_REMOTE (ID, LOGIN, NAZEV, FIRST_AKT, OP, VYCHOZI) "
                               "values (%1, 'bench', 'Lékárna U Lípy', 1, 1, 0)")
                    .arg(RuId));
        run(tr, QStringLiteral("insert into USER_LOCAL (ID, LOGIN, HESLO, REMOTE_USER_ID, JMENO, "
                               "PROCENTO) values (%1, 'jana', 'x', %2, 'Jana', 10)")
                    .arg(LuId)
                    .arg(RuId));
        for (int id = 1; id <= 5; ++id)
            run(tr, QStringLiteral("insert into CIS_DRUH (ID, DZ1_ID) values (%1, %1)").arg(id));
        run(tr,
            QStringLiteral("insert into CIS_CENIK (KOD_CEN, POPIS) values ('A01', 'Základní')"));
        run(tr, QStringLiteral("insert into CIS_OBJTYP (KOD_OBJTYP, TYPOBJ, NA_OBJEDNAVKU) "
                               "values ('SK', 'Skladem', 0)"));
        run(tr, QStringLiteral("insert into CIS_OBJTYP (KOD_OBJTYP, TYPOBJ, NA_OBJEDNAVKU) "
                               "values ('OB', 'Na objednávku', 1)"));
        for (int i = 0; i < Makers.size(); ++i)
            run(tr,
                QStringLiteral("insert into VYROBCE (KOD_VYR, NAZEV, AKTIVA) values (:k, :n, 1)"),
                {{"k", i + 1}, {"n", Makers[i]}});

        // The tree: top nodes, their sub-nodes and the leaves under those.
        int poradi = 0;
        auto node = [&](int id, int parent, const QString& name) {
            run(tr,
                QStringLiteral("insert into E_KATEGORIE (ID, NAZEV, PORADI) values (:id, :n, :p)"),
                {{"id", id + 1000}, {"n", name}, {"p", ++poradi}});
            run(tr,
                QStringLiteral("insert into E_KAT_STROM (ID, ID_PARENT, ID_KATEGORIE) "
                               "values (:id, :parent, :kat)"),
                {{"id", id},
                 {"parent", parent ? QVariant(parent) : QVariant()},
                 {"kat", id + 1000}});
        };
        for (int t = 0; t < TopCount; ++t)
            node(t + 1, 0, TopNodes[t]);
        for (int m = 0; m < MiddleCount; ++m)
            node(FirstMiddleId + m, 1 + m / MiddlePerTop,
                 QStringLiteral("%1 %2").arg(KindWords[m % KindWords.size()]).arg(m + 1));
        for (int l = 0; l < LeafCount; ++l)
            node(FirstLeafId + l, FirstMiddleId + l / LeavesPerMiddle,
                 QStringLiteral("%1 %2").arg(QualityWords[l % QualityWords.size()]).arg(l + 1));

        run(tr, QStringLiteral("insert into R_RABAT (ID, POPIS, DATUM_OD, DATUM_DO, ZA_POCET) "
                               "values (1, 'Jarní akce', cast('today' as timestamp) - 10, "
                               "cast('today' as timestamp) + 10, 1)"));

        // The goods with their purchase prices, category places and discounts.
        const QString name = decodeWords("MOD(:I, 20)", KindWords) + QStringLiteral(" || ' ' || ") +
                             decodeWords("MOD(:I * 7, 11)", QualityWords) +
                             QStringLiteral(" || ' ' || ") +
                             decodeWords("MOD(:I * 13, 40)", Makers) +
                             QStringLiteral(" || ' ' || CAST(MOD(:I, 97) * 5 + 5 AS INTEGER) || ' ml'");
        run(tr, QStringLiteral(R"(EXECUTE BLOCK AS
DECLARE I INTEGER = 1;
DECLARE CENA DOUBLE PRECISION;
DECLARE DPH INTEGER;
BEGIN
  WHILE (I <= %1) DO
  BEGIN
    CENA = 10 + MOD(I * 37, 5000) / 4.0;
    DPH = IIF(MOD(I, 3) = 0, 12, 21);
    INSERT INTO ZBOZI (KOD_ZBO, NAZEV, KOD_VYR, KOD_OBJTYP, DRUH_ID, KOD_CEN, KOD_CSK, BALENI1,
                       AKTIVA, VOLNE, VOLNO, CENA, KOD_DPH, KOD_DPH_ACTUAL, CENA_DPH_OWN,
                       ZMENENO, KOD_PRI)
    VALUES (:I, %2, MOD(:I * 13, 40) + 1, IIF(MOD(:I, 4) = 0, 'OB', 'SK'), 1 + MOD(:I, 5), 'A01',
            'CZ', 1, IIF(MOD(:I, 101) = 0, 0, 1), IIF(MOD(:I, 50) = 7, 0, 1), MOD(:I * 3, 7) * 4,
            :CENA, :DPH, :DPH, IIF(MOD(:I, 6) = 0, :CENA * 1.3, NULL), IIF(MOD(:I, 9) = 0, 1, 0),
            'P' || :I);
    IF (MOD(:I, 5) <> 0) THEN
      INSERT INTO CENIK (KOD_ZBO, USER_REMOTE_ID, CENA) VALUES (:I, %3, :CENA * 0.75);
    INSERT INTO E_ZBOZI_KATEGORIE (ID, ID_ZBOZI, ID_KAT_STROM)
      VALUES ('g' || :I, :I, %4 + MOD(:I * 31, %5));
    IF (MOD(:I, 10) = 0) THEN
      INSERT INTO E_ZBOZI_KATEGORIE (ID, ID_ZBOZI, ID_KAT_STROM)
        VALUES ('m' || :I, :I, %6 + MOD(:I, %7));
    IF (MOD(:I, 40) = 0) THEN
      INSERT INTO R_ZA (ID, ID_RABAT, KOD_ZBO, KOEF) VALUES (:I, 1, :I, 0.9);
    I = I + 1;
  END
END)")
                    .arg(goods)
                    .arg(name)
                    .arg(RuId)
                    .arg(FirstLeafId)
                    .arg(LeafCount)
                    .arg(FirstMiddleId)
                    .arg(MiddleCount));
        // The user's saved filter: names containing "pasta".
        run(tr, QStringLiteral("insert into F_SAVES (ID, KOD_UZIV, NAME, SADA) "
                               "values (1, %1, 'DEFAULT', 1)")
                    .arg(LuId));
        run(tr, QStringLiteral("insert into F_SAVE (ID_SAVES, ID_SET, VAL, VAL_NAME, FIELD_NAME, "
                               "NAME, OP, AND_OR, PORADI) values (1, 1, '%1', '%1', 'z.NAZEV', "
                               "'Název', 3, 0, 0)")
                    .arg(NearEndText));
        tr.commit();
        // Fresh index statistics, as a database that lived with its catalog has.
        db::Transaction stats(m_database);
        for (const char* index :
             {"IX_ZBOZI_NAZEV", "IX_ZBOZI_NAZEV_DESC", "IX_ZBOZI_KOD_PRI", "IX_ZBOZI_DRUH_ID",
              "IX_ZBOZI_KOD_VYR", "IX_E_ZBOZI_KATEGORIE_ZBOZI", "IX_R_ZA_KOD_ZBO", "PK_ZBOZI",
              "PK_CENIK"})
            run(stats, QStringLiteral("SET STATISTICS INDEX %1").arg(QString::fromLatin1(index)));
        stats.commit();
    }

    QTemporaryDir m_dir;
    db::Database m_database;
};

// The floor: a text prepared, executed with the level parameter and a number of
// rows fetched, through the client library alone.
class BareFetch {
public:
    explicit BareFetch(db::Database& database)
        : m_database(database), m_tr(database, db::TransactionKind::ReadCommitted),
          m_st(db::fb::master()->getStatus()) {}
    ~BareFetch() {
        m_st.dispose();
        m_tr.commit();
    }

    // Returns the number of rows fetched (fewer only when the list is shorter).
    int run(const QString& sqlText, int volne, int rows) {
        return BareSelect(m_database, m_tr, m_st, sqlText, volne, rows);
    }

    // A statement the catalog core ran, with its parameters bound by name, and
    // `rows` rows fetched. Returns the number of rows fetched.
    int run(const catalog::CatalogQuery::RunStatement& statement, int rows) {
        using namespace Firebird;
        const db::PositionalSql positional = db::toPositionalSql(statement.sql);
        const QByteArray wire = db::fb::toWire(positional.sql);
        ITransaction* tra = m_tr.handle();
        IStatement* stmt =
            m_database.attachment()->prepare(&m_st, tra, 0, wire.constData(), m_database.dialect(),
                                             IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* in = stmt->getInputMetadata(&m_st);
        IMetadataBuilder* builder = in->getBuilder(&m_st);
        const unsigned params = in->getCount(&m_st);
        std::vector<QVariant> values(params);
        for (unsigned i = 0; i < params; ++i) {
            const QString name = positional.namesByPosition.value(int(i));
            for (const auto& [n, v] : statement.params)
                if (n.compare(name, Qt::CaseInsensitive) == 0)
                    values[i] = v;
            const unsigned type = in->getType(&m_st, i) & ~1u;
            if (type == SQL_TEXT || type == SQL_VARYING) {
                builder->setType(&m_st, i, SQL_VARYING + 1);
                builder->setLength(&m_st, i, std::max(1u, in->getLength(&m_st, i)));
            } else if (type == SQL_DOUBLE || type == SQL_FLOAT || type == SQL_D_FLOAT ||
                       in->getScale(&m_st, i) != 0) {
                builder->setType(&m_st, i, SQL_DOUBLE + 1);
                builder->setSubType(&m_st, i, 0);
                builder->setLength(&m_st, i, sizeof(double));
                builder->setScale(&m_st, i, 0);
            } else {
                builder->setType(&m_st, i, SQL_LONG + 1);
                builder->setLength(&m_st, i, sizeof(int32_t));
                builder->setScale(&m_st, i, 0);
            }
        }
        IMessageMetadata* inMeta = builder->getMetadata(&m_st);
        builder->release();
        in->release();
        std::vector<unsigned char> inBuffer(inMeta->getMessageLength(&m_st), 0);
        for (unsigned i = 0; i < params; ++i) {
            unsigned char* at = inBuffer.data() + inMeta->getOffset(&m_st, i);
            const int16_t null = values[i].isNull() ? -1 : 0;
            std::memcpy(inBuffer.data() + inMeta->getNullOffset(&m_st, i), &null, sizeof null);
            if (null)
                continue;
            const unsigned type = inMeta->getType(&m_st, i) & ~1u;
            if (type == SQL_VARYING) {
                const QByteArray text =
                    db::fb::toWire(values[i].toString()).left(int(inMeta->getLength(&m_st, i)));
                const uint16_t length = uint16_t(text.size());
                std::memcpy(at, &length, sizeof length);
                std::memcpy(at + sizeof length, text.constData(), size_t(text.size()));
            } else if (type == SQL_DOUBLE) {
                const double value = values[i].toDouble();
                std::memcpy(at, &value, sizeof value);
            } else {
                const int32_t value = values[i].toInt();
                std::memcpy(at, &value, sizeof value);
            }
        }
        IMessageMetadata* outMeta = stmt->getOutputMetadata(&m_st);
        std::vector<unsigned char> row(outMeta->getMessageLength(&m_st));
        IResultSet* cursor = stmt->openCursor(&m_st, tra, inMeta, inBuffer.data(), outMeta, 0);
        int fetched = 0;
        while (fetched < rows && cursor->fetchNext(&m_st, row.data()) == IStatus::RESULT_OK)
            ++fetched;
        cursor->close(&m_st);
        outMeta->release();
        inMeta->release();
        stmt->free(&m_st);
        return fetched;
    }

    // The engine's plan of a text.
    QString plan(const QString& sqlText) {
        using namespace Firebird;
        const QByteArray wire = db::fb::toWire(db::toPositionalSql(sqlText).sql);
        IStatement* stmt = m_database.attachment()->prepare(
            &m_st, m_tr.handle(), 0, wire.constData(), m_database.dialect(), 0);
        const QString text = QString::fromLatin1(stmt->getPlan(&m_st, false)).trimmed();
        stmt->free(&m_st);
        return text;
    }

private:
    db::Database& m_database;
    db::Transaction m_tr;
    db::fb::Status m_st;
};

enum Step {
    Open,
    QSearch,
    Category,
    QSearchOff,
    FilterOff,
    AllCategories,
    FinderHit,
    FinderMiss,
    Sort,
    StepCount
};
const std::array<const char*, StepCount> StepNames = {
    "open",           "qsearch",    "category",    "qsearch-off", "filter-off",
    "all-categories", "finder-hit", "finder-miss", "sort"};

// What a step left: the core's text and the rows the grid shows.
struct StepResult {
    QString sql;
    // The statements the step ran besides a plain open (empty: the text alone).
    std::vector<catalog::CatalogQuery::RunStatement> statements;
    int shownRows = 0;
    int fetched = 0; // rows the core's query has read after the step
    int listed = 0;  // rows the list shows, read or not
};

// The window side: one window per round, its steps run one after the other;
// around each step the caller runs the floor.
class WindowRun {
public:
    WindowRun(db::Database& database, const accounts::TLoginUserInfo& user, int leafNode)
        : m_leafNode(leafNode) {
        m_context.database = &database;
        m_context.user = &user;
    }
    ~WindowRun() { close(); }

    void step(Step which) {
        switch (which) {
        case Open:
            m_window = std::make_unique<catalog::TFZbozi>(m_context);
            m_window->askSearchText = [](const QString&) { return SearchText; };
            m_window->resize(WindowSize);
            m_window->show();
            break;
        case QSearch:
            m_window->action(QStringLiteral("QSearch"))->trigger();
            break;
        case Category: {
            widgets::TDBTreeView* tree = m_window->DBTreeViewKat();
            tree->setCurrentItem(tree->FindNode(m_leafNode));
            break;
        }
        case Sort: {
            widgets::DBGrid* grid = m_window->RxDBGridZbozi();
            const int column = widgets::columnIndexOf(grid->columns(), SortField);
            emit grid->horizontalHeader()->sectionClicked(column);
            break;
        }
        case QSearchOff:
            m_window->action(QStringLiteral("QSearch"))->trigger();
            break;
        case FilterOff:
            m_window->action(QStringLiteral("Filtr"))->trigger();
            break;
        case AllCategories: {
            widgets::TDBTreeView* tree = m_window->DBTreeViewKat();
            tree->setCurrentItem(tree->FindNode(0));
            break;
        }
        case FinderHit:
        case FinderMiss: {
            widgets::TDBFinderEdit* finder = m_window->DBFinderEdit();
            finder->setText(which == FinderHit ? FinderHitText : FinderMissText);
            emit finder->textEdited(finder->text());
            break;
        }
        default:
            break;
        }
        // The step is done when the grid's new first screen has been painted,
        // once, as the event loop paints it.
        bench::PaintOnce(*m_window->RxDBGridZbozi()->viewport());
    }

    // Untimed: what a step starts from. The steps that leave a narrowed list
    // start on its last goods, near the end of the whole list.
    void prepare(Step which) {
        if (!m_window)
            return; // the window's opening starts from nothing
        catalog::CatalogQuery& data = m_window->data();
        switch (which) {
        case QSearchOff:
            m_window->askSearchText = [](const QString&) { return NearEndText; };
            m_window->action(QStringLiteral("QSearch"))->trigger();
            m_window->askSearchText = [](const QString&) { return SearchText; };
            break;
        case FilterOff:
            m_window->action(QStringLiteral("Filtr"))->trigger();
            break;
        case AllCategories: {
            widgets::TDBTreeView* tree = m_window->DBTreeViewKat();
            tree->setCurrentItem(tree->FindNode(m_leafNode));
            break;
        }
        case FinderHit:
        case FinderMiss:
            m_window->DBFinderEdit()->Clear();
            data.IBQ_zbozi().reopenAt(QString(), QVariant());
            break;
        default:
            return;
        }
        QCoreApplication::processEvents();
        if (which == QSearchOff || which == FilterOff || which == AllCategories) {
            data.DS_zbozi().last();
            m_kept = data.IBQ_zbozi().value(QStringLiteral("KOD_ZBO")).toInt();
        }
        QCoreApplication::processEvents();
    }

    // Untimed: back to the whole catalog, so that every step starts from it.
    void undo(Step which) {
        if (which == QSearch) {
            m_window->action(QStringLiteral("QSearch"))->trigger();
        } else if (which == Category) {
            widgets::TDBTreeView* tree = m_window->DBTreeViewKat();
            tree->setCurrentItem(tree->FindNode(0));
        } else if (which == FinderHit || which == FinderMiss) {
            m_window->DBFinderEdit()->Clear();
            m_window->data().IBQ_zbozi().reopenAt(QString(), QVariant());
        } else {
            return;
        }
        QCoreApplication::processEvents();
        const catalog::CatalogQuery& data = m_window->data();
        if (data.quickSearchOn() || !data.category().isEmpty()) {
            std::fprintf(stderr, "the step %s could not be undone\n", StepNames[which]);
            std::exit(1);
        }
    }

    StepResult result() const {
        StepResult r;
        const db::Query& query = m_window->data().IBQ_zbozi();
        r.sql = query.executedText();
        r.statements = m_window->data().lastStatements();
        r.fetched = query.fetchedCount() - query.unreadHeadRows();
        r.listed = query.fetchedCount();
        widgets::DBGrid* grid = m_window->RxDBGridZbozi();
        // The rows in the viewport, wherever the grid scrolled to.
        const int firstShown = grid->rowAt(0);
        const int lastShown = grid->rowAt(grid->viewport()->height() - 1);
        const int rows = grid->model()->rowCount();
        r.shownRows = firstShown < 0 ? 0 : (lastShown >= 0 ? lastShown : rows - 1) - firstShown + 1;
        return r;
    }

    bool stepChecked(Step which) const {
        const catalog::CatalogQuery& data = m_window->data();
        switch (which) {
        case QSearch:
            return data.quickSearchOn();
        case Category:
            return data.category() == QString::number(m_leafNode);
        case Sort:
            return data.sortField() == SortField && !data.sortDescending();
        case QSearchOff:
            return !data.quickSearchOn() && currentKod() == m_kept;
        case FilterOff:
            return !data.savedFilterOn() && currentKod() == m_kept;
        case AllCategories:
            return data.category().isEmpty() && currentKod() == m_kept;
        case FinderHit:
            return m_window->DBFinderEdit()->Found() &&
                   m_window->data()
                       .IBQ_zbozi()
                       .value(QStringLiteral("NAZEV"))
                       .toString()
                       .startsWith(FinderHitText, Qt::CaseInsensitive);
        case FinderMiss:
            return !m_window->DBFinderEdit()->Found();
        default:
            return true;
        }
    }

    int currentKod() const {
        const db::Query& query = m_window->data().IBQ_zbozi();
        return query.currentRow() < 0 ? 0 : query.value(QStringLiteral("KOD_ZBO")).toInt();
    }
    // Where the current goods stand in the list, and how long it is.
    int currentRow() const { return m_window->data().IBQ_zbozi().currentRow(); }

    void close() {
        if (!m_window)
            return;
        m_window->close();
        m_window.reset();
        QCoreApplication::processEvents();
    }

private:
    widgets::WindowContext m_context;
    int m_leafNode;
    int m_kept = 0;
    std::unique_ptr<catalog::TFZbozi> m_window;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bench::RoundOptions options = bench::takeRoundOptions(argc, argv, 5);
    QApplication app(argc, argv);
    const int goods = argc > 1 ? std::atoi(argv[1]) : options.quick ? 10000 : 100000;
    if (goods < 1000 || goods > 10000000) {
        std::fprintf(stderr, "usage: %s [--rounds N] [--quick] [goods, at least 1000]\n", argv[0]);
        return 2;
    }

    // The window keeps its layout in the settings: a scratch place for them.
    QTemporaryDir settingsDir;
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (auto scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, settingsDir.path());
    util::RecordingUserMessages messages;
    util::setUserMessages(&messages);
    // The grid's columns as wide as the program makes them for this font.
    widgets::SetGridWidthScale(widgets::FontWidthScale(QApplication::font()));

    QElapsedTimer timer;
    timer.start();
    CatalogDatabase catalog(goods);
    std::printf("catalog of %d goods, %d category nodes, made in %.1f s\n", goods,
                TopCount + MiddleCount + LeafCount, timer.nsecsElapsed() / 1e9);
    std::fflush(stdout);
    db::Database& database = catalog.database();

    accounts::TLoginUserInfo user;
    user.Logged = true;
    user.RuId = RuId;
    user.LuId = LuId;
    user.Procento = 10;
    user.Op = 1;
    const int leafNode = FirstLeafId + 7;

    BareFetch floor(database);
    // A step's floor: its statements as the core ran them, or its text alone.
    const auto runFloor = [&](const StepResult& step) {
        if (step.statements.empty()) {
            floor.run(step.sql, user.Op, step.shownRows);
            return;
        }
        for (const catalog::CatalogQuery::RunStatement& statement : step.statements)
            floor.run(statement, statement.rows + (statement.plusShown ? step.shownRows : 0));
    };

    // An untimed pass: the texts of the steps, the rows the grid shows, warm caches.
    std::array<StepResult, StepCount> expected;
    {
        WindowRun run(database, user, leafNode);
        for (int s = 0; s < StepCount; ++s) {
            run.prepare(Step(s));
            run.step(Step(s));
            if (!run.stepChecked(Step(s))) {
                std::fprintf(stderr, "step %s did not take effect\n", StepNames[s]);
                return 1;
            }
            expected[s] = run.result();
            if (s >= QSearchOff && s <= FinderHit)
                std::printf("%s: the goods stand at row %d\n", StepNames[s], run.currentRow());
            runFloor(expected[s]);
            run.undo(Step(s));
        }
    }
    for (int s = 0; s < StepCount; ++s)
        std::printf("%s: the grid shows %d rows, the list holds %d rows, %d of them read; %s\n",
                    StepNames[s], expected[s].shownRows, expected[s].listed, expected[s].fetched,
                    qPrintable(floor.plan(expected[s].sql).simplified()));
    std::fflush(stdout);
    if (!messages.texts().isEmpty()) {
        std::fprintf(stderr, "the window reported: %s\n", qPrintable(messages.texts().join('\n')));
        return 1;
    }

    std::vector<std::unique_ptr<bench::RoundTable>> tables;
    for (int s = 0; s < StepCount; ++s) {
        static std::array<std::string, StepCount * 2> labels;
        labels[s * 2] = std::string(StepNames[s]) + " window";
        labels[s * 2 + 1] = std::string(StepNames[s]) + " floor";
        tables.push_back(std::make_unique<bench::RoundTable>(
            labels[s * 2].c_str(), labels[s * 2 + 1].c_str(), "ms", 1000.0));
    }

    std::array<std::vector<double>, StepCount> windowTimes;
    for (int round = 0; round < options.rounds; ++round) {
        const bool windowFirst = bench::programFirst(round);
        WindowRun run(database, user, leafNode);
        for (int s = 0; s < StepCount; ++s) {
            run.prepare(Step(s));
            double windowTime = 0, floorTime = 0;
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn == 0) == windowFirst) {
                    timer.start();
                    run.step(Step(s));
                    windowTime = timer.nsecsElapsed() / 1e9;
                    const StepResult now = run.result();
                    if (!run.stepChecked(Step(s)) || now.sql != expected[s].sql) {
                        std::fprintf(stderr, "step %s went otherwise than in the first pass\n",
                                     StepNames[s]);
                        return 1;
                    }
                } else {
                    timer.start();
                    runFloor(expected[s]);
                    floorTime = timer.nsecsElapsed() / 1e9;
                }
            }
            tables[s]->add(windowTime, floorTime);
            windowTimes[s].push_back(windowTime * 1000);
            run.undo(Step(s));
        }
    }
    if (!messages.texts().isEmpty()) {
        std::fprintf(stderr, "the window reported: %s\n", qPrintable(messages.texts().join('\n')));
        return 1;
    }

    std::printf("\n");
    for (int s = 0; s < StepCount; ++s) {
        std::printf("---- %s\n", StepNames[s]);
        tables[s]->printSummary(RatioGoal);
    }
    // Where a window's step costs more than its floor: the rows the list has
    // read beyond the first screen (the grid's first block, or the rows around
    // the goods that stay current after a sort), and the category tree's own
    // query when the window opens. Told, not counted in the ratios.
    std::printf("\nwhat the floor leaves out (medians of 3 runs through the bare client):\n");
    const auto medianOf3 = [&](const QString& sql, int rows) {
        std::vector<double> times;
        for (int i = 0; i < 3; ++i) {
            timer.start();
            floor.run(sql, user.Op, rows);
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
        return bench::quantile(times, 0.5);
    };
    for (int s = 0; s < StepCount; ++s)
        std::printf("%s: the same text with as many rows fetched as the list read (%d): %.1f ms\n",
                    StepNames[s], expected[s].fetched,
                    medianOf3(expected[s].sql, expected[s].fetched));
    std::printf("open: the category tree's query, all rows: %.1f ms\n",
                medianOf3(catalog::CategoryTreeSql().join(QLatin1Char('\n')), 1 << 30));

    std::printf("\ngoals: first screen at most %.2f times the floor, no step above %.0f ms\n",
                RatioGoal, StepGoalMs);
    for (int s = 0; s < StepCount; ++s) {
        const double ratio = tables[s]->medianRatio();
        const double median = bench::quantile(windowTimes[s], 0.5);
        const double longest = bench::quantile(windowTimes[s], 1);
        std::printf("%s ratio %.3f\n", StepNames[s], ratio);
        std::printf("%s window median %.1f ms, longest %.1f ms; ratio goal %s, time goal %s\n",
                    StepNames[s], median, longest, ratio <= RatioGoal ? "met" : "NOT met",
                    median <= StepGoalMs ? "met" : "NOT met");
    }
    return 0;
}
