// The overview windows over five years of an account's statistics, offscreen,
// as child windows of a frame as the program opens them, step by step:
//   stats-open     "Statistiky" made, shown and painted (the turnover page
//                  with its chart), the current year as the period;
//   stats-period   the period widened by a year (the first year lowered);
//   stats-maker    a manufacturer chosen on the goods page;
//   fakt-open      "Faktury" made, shown and painted;
//   evidpol-open   "Nevydané položky" made, shown and painted.
// Each step ends when the window has been painted with its new state.
// Beside each step, its floor: the statements the step leaves open, with
// the texts the window runs for them after the step (the statistics run an
// index-friendly equivalent of the text they hold), prepared, executed and
// as many rows fetched as the window has read, through the bare Firebird
// client on the same attachment (for the statistics also the chart's query of
// every month of the account; for the invoices also their totals).
//
// The database (goods, manufacturers, the statistics of every goods in every
// month of five years, invoices, ordered items) is made once per run by
// server-side bulk inserts, before any timing. Window and floor take turns
// over several rounds (see Rounds.h). Printed per step: the rounds, the
// medians, "STEP ratio R" and "STEP window median M ms, longest L ms"; the
// goals (at most 1.5 times the floor, no step above 300 ms) are reported, not
// enforced.
//
// Arguments: [--rounds N] [--quick] [goods] [invoices].

#include "BenchDatabase.h"
#include "Rounds.h"
#include "WindowPaint.h"
#include "accounts/Session.h"
#include "db/Database.h"
#include "db/FbApi.h"
#include "db/SchemaUpgrade.h"
#include "db/SqlParams.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "util/UserMessages.h"
#include "views/Invoices.h"
#include "views/OrderedItems.h"
#include "views/Statistics.h"
#include "views/ui/FEvidPol.h"
#include "views/ui/FFakt.h"
#include "views/ui/FStats.h"
#include "widgets/DBGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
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
constexpr QSize FrameSize(1300, 900);
constexpr int RuId = 101;
constexpr int LuId = 101;
constexpr int Makers = 40;
constexpr int Years = 5;
constexpr int OrderedItems = 2000;

// The database: the program's schema, then the account's data, inserted by
// the server in a few statements.
class OverviewDatabase {
public:
    OverviewDatabase(int goods, int invoices) {
        CreateSchemaDatabase(m_database, m_dir.filePath(QStringLiteral("overviews.fdb")), true);
        fill(goods, invoices);
    }

    db::Database& database() { return m_database; }

private:
    void run(db::Transaction& tr, const QString& sql) {
        db::Statement statement(m_database, tr);
        statement.setParamCheck(false);
        statement.setSql(sql);
        statement.execute();
    }

    void fill(int goods, int invoices) {
        const int lastYear = QDate::currentDate().year();
        db::Transaction tr(m_database);
        run(tr, QStringLiteral("insert into USER_REMOTE (ID, LOGIN, NAZEV, FIRST_AKT, OP, VYCHOZI) "
                               "values (%1, 'bench', 'Ordinace U Lípy', 1, 1, 0)")
                    .arg(RuId));
        run(tr, QStringLiteral("insert into USER_LOCAL (ID, LOGIN, HESLO, REMOTE_USER_ID, JMENO, "
                               "PROCENTO) values (%1, 'jana', 'x', %2, 'Jana', 10)")
                    .arg(LuId)
                    .arg(RuId));
        for (const char* cenik : {"A01", "B02", "C03"})
            run(tr,
                QStringLiteral("insert into CIS_CENIK (KOD_CEN, POPIS) values ('%1', 'Ceník %1')")
                    .arg(QLatin1String(cenik)));
        run(tr, QStringLiteral(R"(EXECUTE BLOCK AS
DECLARE I INTEGER = 1;
BEGIN
  WHILE (I <= %1) DO
  BEGIN
    INSERT INTO VYROBCE (KOD_VYR, NAZEV, AKTIVA) VALUES (:I, 'Výrobce ' || :I, 1);
    I = I + 1;
  END
END)")
                    .arg(Makers));
        // The goods, then every goods in every month of the five years.
        run(tr, QStringLiteral(R"(EXECUTE BLOCK AS
DECLARE I INTEGER = 1;
DECLARE Y INTEGER;
DECLARE M INTEGER;
BEGIN
  WHILE (I <= %1) DO
  BEGIN
    INSERT INTO ZBOZI (KOD_ZBO, NAZEV, KOD_VYR, KOD_CEN, KOD_CSK, AKTIVA, VOLNE, VOLNO, CENA,
                       KOD_DPH, KOD_DPH_ACTUAL)
    VALUES (:I, 'Zboží ' || (MOD(:I * 7919, 100000) + 100000), MOD(:I, %2) + 1, 'A01', 'CZ', 1, 1,
            0, 10 + MOD(:I, 500), 21, 21);
    I = I + 1;
  END
  Y = %3;
  WHILE (Y <= %4) DO
  BEGIN
    M = 1;
    WHILE (M <= 12) DO
    BEGIN
      INSERT INTO STAT_OBRAT (USER_REMOTE_ID, ROK, MESIC, POC_DODAVEK, POC_FAK, SUMA, SUMA_DPH,
                              SUMA_DPH_EL, SUMA_ZAKL)
      VALUES (%5, :Y, :M, 10 + :M, 8 + :M, 100000 + :M * 1000, 121000 + :M * 1210,
              90000 + :M * 900, 110000 + :M * 1100);
      INSERT INTO STAT_SORTIMENT (USER_REMOTE_ID, ROK, MESIC, CELK_POL, CELK_ZBO)
      VALUES (%5, :Y, :M, %1, %1 * 3);
      I = 1;
      WHILE (I <= %2) DO
      BEGIN
        INSERT INTO STAT_SORT_VYR (USER_REMOTE_ID, ROK, MESIC, KOD_VYR, SUMA_DPH)
        VALUES (%5, :Y, :M, :I, 1000 + :I * 50);
        I = I + 1;
      END
      INSERT INTO STAT_SORT_CEN (USER_REMOTE_ID, ROK, MESIC, KOD_CEN, SUMA_DPH)
      VALUES (%5, :Y, :M, 'A01', 50000);
      INSERT INTO STAT_SORT_CEN (USER_REMOTE_ID, ROK, MESIC, KOD_CEN, SUMA_DPH)
      VALUES (%5, :Y, :M, 'B02', 30000);
      I = 1;
      WHILE (I <= %1) DO
      BEGIN
        INSERT INTO STAT_SORT_ZBO (USER_REMOTE_ID, ROK, MESIC, KOD_ZBO, POC_KS, POCET_AJ, CENA_DPH)
        VALUES (%5, :Y, :M, :I, 1 + MOD(:I + :M, 9), 1 + MOD(:I + :M, 9), 12.1 * (1 + MOD(:I, 50)));
        I = I + 1;
      END
      M = M + 1;
    END
    Y = Y + 1;
  END
END)")
                    .arg(goods)
                    .arg(Makers)
                    .arg(lastYear - Years + 1)
                    .arg(lastYear)
                    .arg(RuId));
        // Invoices over the five years: paid, unpaid, overdue, credit notes.
        run(tr, QStringLiteral(R"(EXECUTE BLOCK AS
DECLARE I INTEGER = 1;
DECLARE D TIMESTAMP;
BEGIN
  WHILE (I <= %1) DO
  BEGIN
    D = CAST('today' AS TIMESTAMP) - MOD(:I * 37, %2);
    INSERT INTO FAKTURA (ID_FAKTURA, DOKLAD, DATUM_F, DATUM_SPL, DATUM_ZAPL, SUMA_DPH, SUMA_UHR,
                         DOBROPIS, USER_REMOTE_ID)
    VALUES (:I, 'FV' || :I, :D, :D + 14, IIF(MOD(:I, 5) = 0, NULL, :D + 10),
            IIF(MOD(:I, 23) = 0, -1, 1) * (100 + MOD(:I, 900)),
            IIF(MOD(:I, 5) = 0, 0, IIF(MOD(:I, 23) = 0, -1, 1) * (100 + MOD(:I, 900))),
            IIF(MOD(:I, 23) = 0, 1, 0), %3);
    I = I + 1;
  END
  I = 1;
  WHILE (I <= %4) DO
  BEGIN
    INSERT INTO EVID_POL (ID, USER_REMOTE_ID, KOD_ZBO, POCET, DATUM_OBJ, RABAT, DLUH)
    VALUES (:I, %3, MOD(:I * 13, %5) + 1, 1 + MOD(:I, 7), CAST('today' AS TIMESTAMP) - MOD(:I, 60),
            IIF(MOD(:I, 7) = 0, 1, 0), IIF(MOD(:I, 11) = 0, 1, 0));
    I = I + 1;
  END
END)")
                    .arg(invoices)
                    .arg(Years * 365)
                    .arg(RuId)
                    .arg(OrderedItems)
                    .arg(goods));
        tr.commit();
    }

    QTemporaryDir m_dir;
    db::Database m_database;
};

// The floor: a text prepared, executed with every parameter the account and
// a number of rows fetched, through the client library alone.
class BareFetch {
public:
    explicit BareFetch(db::Database& database)
        : m_database(database), m_tr(database, db::TransactionKind::ReadCommitted),
          m_st(db::fb::master()->getStatus()) {}
    ~BareFetch() {
        m_st.dispose();
        m_tr.commit();
    }

    int run(const QString& sqlText, int rows) {
        return BareSelect(m_database, m_tr, m_st, sqlText, RuId, rows);
    }

private:
    db::Database& m_database;
    db::Transaction m_tr;
    db::fb::Status m_st;
};

enum Step { StatsOpen, StatsPeriod, StatsMaker, FaktOpen, EvidPolOpen, StepCount };
const std::array<const char*, StepCount> StepNames = {"stats-open", "stats-period", "stats-maker",
                                                      "fakt-open", "evidpol-open"};

// A statement the floor runs: its text and the rows to fetch; and the text
// the window holds for it, where it runs another.
struct FloorStatement {
    QString sql;
    int rows = 0;
    QString held;
};

const QString ChartSql = QStringLiteral("SELECT ROK, MESIC, SUMA_DPH from STAT_OBRAT\n"
                                        "WHERE user_remote_id=:urid");

// The window side: each round opens the windows afresh and runs the steps.
class WindowRun {
public:
    WindowRun(db::Database& database, const accounts::TLoginUserInfo& user) {
        m_context.database = &database;
        m_context.user = &user;
        m_area.resize(FrameSize);
        m_area.show();
        // The frame shown and painted empty, as it is long before a user opens
        // a window in it: its first exposure is no step's work.
        QCoreApplication::processEvents();
    }
    ~WindowRun() { close(); }

    void step(Step which) {
        switch (which) {
        case StatsOpen:
            m_stats = std::make_unique<views::TFStats>(m_context);
            place(*m_stats);
            break;
        case StatsPeriod:
            m_stats->YearFrom()->setValue(m_stats->YearFrom()->value() - 1);
            bench::PaintOnce(*m_stats);
            break;
        case StatsMaker: {
            QComboBox* box = m_stats->Vyrobce();
            box->setCurrentIndex(box->count() / 2);
            emit box->activated(box->currentIndex());
            bench::PaintOnce(*m_stats);
            break;
        }
        case FaktOpen:
            m_fakt = std::make_unique<views::TFFakt>(m_context);
            place(*m_fakt);
            break;
        case EvidPolOpen:
            m_evid = std::make_unique<views::TFEvidPol>(m_context);
            place(*m_evid);
            break;
        default:
            break;
        }
    }

    // Untimed: the manufacturer is chosen on the goods page, as a user does.
    void prepare(Step which) {
        if (which == StatsMaker) {
            m_stats->PageControl()->setCurrentIndex(1);
            m_stats->SortimentPages()->setCurrentIndex(1);
            bench::PaintOnce(*m_stats);
        }
    }

    bool checked(Step which) const {
        switch (which) {
        case StatsOpen:
            return m_stats->data().query(views::StatQuery::Obrat).fetchedCount() == 12;
        case StatsPeriod:
            return m_stats->data().query(views::StatQuery::Obrat).fetchedCount() == 24;
        case StatsMaker:
            return m_stats->data().manufacturer().has_value();
        case FaktOpen:
            return m_fakt->data().IBQ_fakt().fetchedCount() > 0;
        case EvidPolOpen:
            return m_evid->data().IBQ_evid().fetchedCount() > 0;
        default:
            return false;
        }
    }

    // The statements the step left open, with the rows the window read.
    std::vector<FloorStatement> floor(Step which) const {
        std::vector<FloorStatement> statements;
        const auto add = [&](const db::Query& q) {
            const QString held = q.sqlText();
            const QString executed = q.executedText();
            statements.push_back({executed, q.fetchedCount(), executed == held ? QString() : held});
        };
        switch (which) {
        case StatsOpen:
        case StatsPeriod:
            for (int q = 0; q < views::StatQueryCount; ++q)
                add(m_stats->data().query(views::StatQuery(q)));
            statements.push_back({ChartSql, 1 << 30});
            break;
        case StatsMaker:
            add(m_stats->data().query(views::StatQuery::SortZbo));
            break;
        case FaktOpen: {
            const db::Query& list = m_fakt->data().IBQ_fakt();
            add(list);
            statements.push_back({views::InvoiceTotalsSql(list.sql()).join(QLatin1Char('\n')), 1});
            break;
        }
        case EvidPolOpen:
            add(m_evid->data().IBQ_evid());
            break;
        default:
            break;
        }
        return statements;
    }

    void close() {
        for (QWidget* w :
             std::initializer_list<QWidget*>{m_stats.get(), m_fakt.get(), m_evid.get()})
            if (w) {
                auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
                w->close();
                // The window leaves its frame; the unique pointer frees it.
                m_area.removeSubWindow(w);
                delete sub;
            }
        m_stats.reset();
        m_fakt.reset();
        m_evid.reset();
        QCoreApplication::processEvents();
    }

private:
    // Shown in the frame as the program shows a window it opens, and painted.
    void place(QWidget& window) {
        QMdiSubWindow* sub = m_area.addSubWindow(&window);
        sub->resize(WindowSize);
        sub->show();
        m_area.setActiveSubWindow(sub);
        bench::PaintOnce(window);
    }

    QMdiArea m_area;
    widgets::WindowContext m_context;
    std::unique_ptr<views::TFStats> m_stats;
    std::unique_ptr<views::TFFakt> m_fakt;
    std::unique_ptr<views::TFEvidPol> m_evid;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bench::RoundOptions options = bench::takeRoundOptions(argc, argv, 5);
    QApplication app(argc, argv);
    const int goods = argc > 1 ? std::atoi(argv[1]) : options.quick ? 2000 : 20000;
    const int invoices = argc > 2 ? std::atoi(argv[2]) : options.quick ? 5000 : 50000;
    if (goods < 100 || goods > 1000000 || invoices < 100 || invoices > 10000000) {
        std::fprintf(stderr, "usage: %s [--rounds N] [--quick] [goods] [invoices]\n", argv[0]);
        return 2;
    }

    // The windows keep their layout in the settings: a scratch place for them.
    QTemporaryDir settingsDir;
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (auto scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, settingsDir.path());
    util::RecordingUserMessages messages;
    util::setUserMessages(&messages);

    QElapsedTimer timer;
    timer.start();
    OverviewDatabase data(goods, invoices);
    std::printf("%d years of statistics of %d goods (%d rows per goods list), %d invoices, "
                "%d ordered items, made in %.1f s\n",
                Years, goods, goods * 12 * Years, invoices, OrderedItems,
                timer.nsecsElapsed() / 1e9);
    std::fflush(stdout);
    db::Database& database = data.database();

    accounts::TLoginUserInfo user;
    user.Logged = true;
    user.RuId = RuId;
    user.LuId = LuId;
    user.Op = 1;

    BareFetch bare(database);
    const auto runFloor = [&](const std::vector<FloorStatement>& statements) {
        for (const FloorStatement& s : statements)
            bare.run(s.sql, s.rows);
    };

    // An untimed pass: the statements of the steps, warm caches.
    std::array<std::vector<FloorStatement>, StepCount> floors;
    {
        WindowRun run(database, user);
        for (int s = 0; s < StepCount; ++s) {
            run.prepare(Step(s));
            run.step(Step(s));
            if (!run.checked(Step(s))) {
                std::fprintf(stderr, "step %s did not take effect\n", StepNames[s]);
                return 1;
            }
            floors[s] = run.floor(Step(s));
            runFloor(floors[s]);
        }
    }
    // Where the floor's time goes: each statement alone, with the rows read;
    // in brackets the held text's time for the same rows where the window runs
    // another text for it.
    for (int s = 0; s < StepCount; ++s) {
        std::printf("%s: %zu statements, rows read and ms:", StepNames[s], floors[s].size());
        for (const FloorStatement& f : floors[s]) {
            timer.start();
            const int rows = bare.run(f.sql, f.rows);
            std::printf(" %d/%.1f", rows, timer.nsecsElapsed() / 1e6);
            if (!f.held.isEmpty()) {
                timer.start();
                bare.run(f.held, f.rows);
                std::printf(" (held %.1f)", timer.nsecsElapsed() / 1e6);
            }
        }
        std::printf("\n");
    }
    std::fflush(stdout);
    if (!messages.texts().isEmpty()) {
        std::fprintf(stderr, "the window reported: %s\n", qPrintable(messages.texts().join('\n')));
        return 1;
    }

    std::vector<std::unique_ptr<bench::RoundTable>> tables;
    static std::array<std::string, StepCount * 2> labels;
    for (int s = 0; s < StepCount; ++s) {
        labels[s * 2] = std::string(StepNames[s]) + " window";
        labels[s * 2 + 1] = std::string(StepNames[s]) + " floor";
        tables.push_back(std::make_unique<bench::RoundTable>(
            labels[s * 2].c_str(), labels[s * 2 + 1].c_str(), "ms", 1000.0));
    }

    std::array<std::vector<double>, StepCount> windowTimes;
    for (int round = 0; round < options.rounds; ++round) {
        const bool windowFirst = bench::programFirst(round);
        WindowRun run(database, user);
        for (int s = 0; s < StepCount; ++s) {
            run.prepare(Step(s));
            double windowTime = 0, floorTime = 0;
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn == 0) == windowFirst) {
                    timer.start();
                    run.step(Step(s));
                    windowTime = timer.nsecsElapsed() / 1e9;
                    if (!run.checked(Step(s))) {
                        std::fprintf(stderr, "step %s went otherwise than in the first pass\n",
                                     StepNames[s]);
                        return 1;
                    }
                } else {
                    timer.start();
                    runFloor(floors[s]);
                    floorTime = timer.nsecsElapsed() / 1e9;
                }
            }
            tables[s]->add(windowTime, floorTime);
            windowTimes[s].push_back(windowTime * 1000);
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
    std::printf("\ngoals: at most %.2f times the floor, no step above %.0f ms\n", RatioGoal,
                StepGoalMs);
    for (int s = 0; s < StepCount; ++s) {
        const double ratio = tables[s]->medianRatio();
        const double median = bench::quantile(windowTimes[s], 0.5);
        const double longest = bench::quantile(windowTimes[s], 1);
        std::printf("%s ratio %.3f\n", StepNames[s], ratio);
        std::printf("%s window median %.1f ms, longest %.1f ms; ratio goal %s, time goal %s\n",
                    StepNames[s], median, longest, ratio <= RatioGoal ? "met" : "NOT met",
                    longest <= StepGoalMs ? "met" : "NOT met");
    }
    return 0;
}
