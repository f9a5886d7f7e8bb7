/*
 * Refreshes the local catalog from another copy of the program's database file. ChooseSource opens
 * the file and checks that its schema version matches the local one. It also checks that the
 * source's catalog date (kept for account 1) exists and is newer than the local date; a failed
 * check throws or returns a refusal and closes the source. Run then copies the code lists, goods
 * and substitutes through the local upsert procedures and deletes local goods the source lacks. It
 * finally sets every account's catalog date, all in one local transaction, and closes the source
 * whether it succeeds or not.
 */
#include "sync/OfflineUpdate.h"

#include "db/Statement.h"
#include "db/StoredProc.h"
#include "db/TransactionScope.h"
#include "protocol/RequestKinds.h"
#include "sync/LastUpdateDate.h"
#include "util/ChangeNotifications.h"
#include "util/ErrorBoundary.h"
#include "util/ProgramValues.h"
#include "util/SqlText.h"

#include <utility>
#include <vector>

namespace synchro {

namespace {

// The account whose catalog date a source database must have.
constexpr int SourceAccount = 1;

// A procedure parameter and the source column it takes its value from.
struct Column {
    // Name of the local procedure's parameter.
    const char* param;
    // Source column read for that parameter; it differs from the parameter only for goods'
    // KOD_DRU, which reads DRUH_ID.
    const char* column;
};

// One table of the source, copied row by row through a local procedure.
struct TableCopy {
    const char* table;
    const char* procedure;
    std::vector<Column> columns;
    // Bound after the columns on every row, such as IS_FOTO=1 for goods.
    std::vector<std::pair<const char*, QVariant>> fixed; // parameters with one value for all rows
};

QVariant firstValue(db::Statement& statement, const QString& sql) {
    statement.setSql(sql);
    statement.execute();
    // The first column of the first row, or a null QVariant when there are no rows.
    return statement.eof() ? QVariant() : statement.value(0);
}

// Reads the source table's rows (their count first, in the same snapshot) and
// calls the procedure for each. A failing row is named by the procedure and the
// key it was called with.
void copyTable(db::Transaction& source, db::StoredProc& procedure, const TableCopy& copy,
               OfflineProgress& progress) {
    db::Statement rows(source.database(), source);
    const int count = firstValue(rows, QStringLiteral("SELECT COUNT(*) FROM %1")
                                           .arg(QLatin1String(copy.table))).toInt();
    QStringList columns;
    for (const Column& c : copy.columns)
        columns << QLatin1String(c.column);
    rows.setSql(QStringLiteral("SELECT %1 FROM %2")
                    .arg(columns.join(QStringLiteral(", ")), QLatin1String(copy.table)));
    progress.begin(count);
    procedure.setProcedureName(QLatin1String(copy.procedure));
    // The first column names the failing row. For goods, an error ends in
    // "\rZBOZI_IU(KOD_ZBO:<value>)".
    const QString key = QLatin1String(copy.columns.front().param);
    try {
        for (rows.execute(); !rows.eof(); rows.next()) {
            progress.step();
            procedure.clearParams();
            for (const Column& c : copy.columns)
                procedure.setParam(QLatin1String(c.param), rows.value(QLatin1String(c.column)));
            for (const auto& [param, value] : copy.fixed)
                procedure.setParam(QLatin1String(param), value);
            procedure.execProc();
        }
    } catch (const std::exception& error) {
        // Only errors inside the row loop get this suffix; a failing count query is thrown as it
        // is.
        throw OfflineUpdateError(util::ErrorText(error) +
                                 QStringLiteral("\r%1(%2:%3)")
                                     .arg(procedure.procedureName(), key,
                                          procedure.param(key).toString()));
    }
}

void execute(db::Transaction& transaction, const QString& sql) {
    db::Statement statement(transaction.database(), transaction);
    statement.setSql(sql);
    statement.execute();
}

// The tables of the catalog in the order they are copied. The goods take their
// kind from DRUH_ID and always their picture (a source without one clears it).
const std::vector<TableCopy>& codeLists() {
    // Built once on first use and shared by every copy.
    static const std::vector<TableCopy> lists = {
        {"CIS_CENIK", "CIS_CENIK_IU", {{"KOD_CEN", "KOD_CEN"}, {"POPIS", "POPIS"}}, {}},
        {"CIS_DZ", "CIS_DZ_IU",
         {{"ID", "ID"}, {"POPIS", "POPIS"}, {"SKUPINA", "SKUPINA"}, {"PORADI", "PORADI"}}, {}},
        {"CIS_DRUH", "CIS_DRUH_IU",
         {{"ID", "ID"}, {"DZ1_ID", "DZ1_ID"}, {"DZ2_ID", "DZ2_ID"}, {"DZ3_ID", "DZ3_ID"},
          {"DZ4_ID", "DZ4_ID"}}, {}},
        {"CIS_OBJTYP", "CIS_OBJTYP_IU", {{"KOD_OBJTYP", "KOD_OBJTYP"}, {"TYPOBJ", "TYPOBJ"}}, {}},
        {"VYROBCE", "VYROBCE_IU", {{"KOD_VYR", "KOD_VYR"}, {"NAZEV", "NAZEV"}, {"AKTIVA", "AKTIVA"}}, {}},
    };
    return lists;
}

const TableCopy& goods() {
    static const TableCopy copy = {
        "ZBOZI", "ZBOZI_IU",
        {{"KOD_ZBO", "KOD_ZBO"}, {"NAZEV", "NAZEV"}, {"NAZEV_DOPL", "NAZEV_DOPL"},
         {"KOD_VYR", "KOD_VYR"}, {"KOD_OBJTYP", "KOD_OBJTYP"}, {"KOD_DRU", "DRUH_ID"},
         {"KOD_CEN", "KOD_CEN"}, {"KOD_CSK", "KOD_CSK"}, {"BALENI1", "BALENI1"},
         {"AKTIVA", "AKTIVA"}, {"VOLNE", "VOLNE"}, {"VOLNO", "VOLNO"}, {"CENA", "CENA"},
         {"KOD_DPH", "KOD_DPH"}, {"KOD_PRI", "KOD_PRI"}, {"FOTO", "FOTO"}},
        {{"IS_FOTO", QVariant(1)}}};
    return copy;
}

const TableCopy& substitutes() {
    static const TableCopy copy = {
        "ZBOZI_NAHR", "ZBOZI_NAHR_IU",
        {{"ID", "ID"}, {"KOD_ZBO", "KOD_ZBO"}, {"KOD_ZBO_NAHR", "KOD_ZBO_NAHR"}, {"POZNAMKA", "POZNAMKA"}},
        {}};
    return copy;
}

// Parses text in the program's shown format, the same format LocalDate and sourceDate use.
QDateTime shownDate(const QString& text) {
    return util::AppFormatSettings().parseDateTime(text);
}

} // namespace

int SchemaVersionIn(db::Transaction& transaction) {
    db::Statement query(transaction.database(), transaction);
    // Firebird system table. Without a VERSIONS table the version is 0.
    if (firstValue(query, QStringLiteral("select count(*) from rdb$relations "
                                         "where rdb$relation_name='VERSIONS'")).toInt() == 0)
        return 0;
    // An empty VERSIONS table yields null, which also reads as 0.
    return firstValue(query, QStringLiteral("select max(ver) from VERSIONS")).toInt();
}

OfflineUpdate::OfflineUpdate(db::Database& local, util::ChangeNotifications* changes)
    : m_local(local), m_changes(changes) {}

OfflineUpdate::~OfflineUpdate() {
    CloseSource();
}

QString OfflineUpdate::LocalDate() {
    // Read in its own short read-only transaction, apart from the copy.
    db::Transaction transaction(m_local, db::TransactionKind::ReadOnlyCommitted);
    db::TransactionScope scope(transaction);
    db::StoredProc procedure(m_local, transaction);
    return LastUpdateDate(procedure, SourceAccount, protocol::UpdateKind::Catalog, false);
}

void OfflineUpdate::CloseSource() {
    if (m_source)
        m_source->forceClose();
    // The transaction is released before the database it was made on.
    m_sourceTransaction.reset();
    m_source.reset();
    // Cleared so that a later Run cannot use the date of a source that has been closed.
    m_sourceDate.clear();
}

OfflineUpdate::Choice OfflineUpdate::ChooseSource(const QString& path) {
    // Any source chosen earlier is closed first.
    CloseSource();
    // The local connection's credentials; the file exactly as chosen, opened as
    // it is (no settings of its own written into it).
    db::ConnectParams params = m_local.params();
    params.databaseName = path;
    params.asyncWrites = false;
    params.cachePages = 0;
    m_source = std::make_unique<db::Database>();
    try {
        m_source->open(params);
    } catch (const std::exception& error) {
        // Closing here leaves no half-opened database behind the exception.
        CloseSource();
        throw OfflineUpdateError(
            QStringLiteral("Soubor „%1“ nelze otevřít jako zdrojovou databázi (není to databáze "
                           "programu nebo není přístupný).\r%2")
                .arg(path, util::ErrorText(error)));
    }
    // One consistency snapshot serves all reads of the source, both here and later in Run.
    m_sourceTransaction =
        std::make_unique<db::Transaction>(*m_source, db::TransactionKind::ReadOnlyConsistency);

    Choice choice;
    try {
        int localVersion = 0;
        {
            db::Transaction local(m_local, db::TransactionKind::ReadOnlyCommitted);
            db::TransactionScope scope(local);
            localVersion = SchemaVersionIn(local);
        }
        const int sourceVersion = SchemaVersionIn(*m_sourceTransaction);
        // A version mismatch is thrown, while a missing or older date is returned as a refusal.
        if (sourceVersion != localVersion)
            throw OfflineUpdateError(
                QStringLiteral("Zdrojová databáze má jinou verzi (%1) než aktuální databáze (%2), "
                               "aktualizaci z ní nelze provést.")
                    .arg(sourceVersion)
                    .arg(localVersion));
        db::StoredProc procedure(*m_source, *m_sourceTransaction);
        const QDateTime date = LastUpdateDateTime(procedure, SourceAccount, protocol::UpdateKind::Catalog);
        // A source without an account-1 catalog date is refused.
        if (!date.isValid()) {
            choice.refusal = QStringLiteral("Zdrojová databáze není aktualizovaná!");
        } else {
            // Kept in the shown format; it later becomes the catalog DATUM_REMOTE.
            choice.sourceDate = util::AppFormatSettings().formatDateTime(date);
            // Both dates as shown (to the second): the same date is not newer.
            const QString local = LocalDate();
            // With no local date, any dated source passes. If the local date is 10:00:00 and the
            // source's is also 10:00:00, the source is refused.
            if (local != QLatin1String("null") && !(shownDate(choice.sourceDate) > shownDate(local)))
                choice.refusal = QStringLiteral("Zdrojová databáze je starší než aktualní!");
        }
    } catch (const OfflineUpdateError&) {
        // The program's own errors pass through after the close; any other error is wrapped with
        // the path.
        CloseSource();
        throw;
    } catch (const std::exception& error) {
        CloseSource();
        throw OfflineUpdateError(
            QStringLiteral("Soubor „%1“ není zdrojová databáze programu.\r%2").arg(path, util::ErrorText(error)));
    }
    if (!choice.refusal.isEmpty()) {
        // A refused source is closed, so a Run after a refusal throws.
        CloseSource();
        return choice;
    }
    choice.accepted = true;
    // The date is kept only for an accepted source.
    m_sourceDate = choice.sourceDate;
    return choice;
}

void OfflineUpdate::copy(OfflineProgress& progress) {
    // The local transaction is opened with the default kind; everything below runs in it.
    db::Transaction transaction(m_local);
    db::TransactionScope scope(transaction);
    db::StoredProc procedure(m_local, transaction);
    db::Transaction& source = *m_sourceTransaction;

    for (const TableCopy& list : codeLists())
        copyTable(source, procedure, list, progress);
    // Only the goods this copy writes end marked as changed.
    execute(transaction, QStringLiteral("UPDATE ZBOZI SET ZMENENO=0 WHERE ZMENENO=1"));
    // Goods are copied after the code lists and before their substitutes.
    copyTable(source, procedure, goods(), progress);
    copyTable(source, procedure, substitutes(), progress);

    // Local goods the source does not have.
    std::vector<QVariant> missing;
    {
        db::Statement query(m_local, transaction);
        // Goods still at 0 were not written by this copy. With local goods A, B and C and source
        // goods A and C, B is found here and deleted.
        query.setSql(QStringLiteral("SELECT KOD_ZBO FROM ZBOZI WHERE ZMENENO=0"));
        for (query.execute(); !query.eof(); query.next())
            missing.push_back(query.value(0));
    }
    // The gauge restarts for the deletion phase.
    progress.begin(int(missing.size()));
    procedure.setProcedureName(QStringLiteral("ZBOZI_D"));
    for (const QVariant& kod : missing) {
        progress.step();
        procedure.clearParams();
        procedure.setParam(QStringLiteral("KOD_ZBO"), kod);
        procedure.execProc();
    }

    // The source's date becomes every account's catalog date.
    execute(transaction, QStringLiteral("UPDATE AKTUALIZACE SET DATUM_LOCAL='now', DATUM_REMOTE=%1 "
                                        "WHERE ID_CIS_AKT=%2")
                             .arg(util::SqlQuoted(m_sourceDate))
                             .arg(protocol::UpdateKind::Catalog));
}

// Runs the copy prepared by ChooseSource.
void OfflineUpdate::Run(OfflineProgress& progress) {
    // The source is read once: after a run, successful or not, it is closed.
    struct CloseAtEnd {
        OfflineUpdate& update;
        // Runs on both normal return and exception, so the source is never reused.
        ~CloseAtEnd() { update.CloseSource(); }
    } closeAtEnd{*this};
    // Thrown before anything is written when no source was accepted.
    if (!SourceOpen())
        throw OfflineUpdateError(QStringLiteral("Zdrojová databáze není otevřená."));
    copy(progress);
    // m_changes may be null, in which case nothing is notified. The signals follow copy, after its
    // transaction scope has ended.
    if (m_changes) {
        emit m_changes->updateDatesChanged();
        emit m_changes->catalogChanged();
    }
}

} // namespace synchro
