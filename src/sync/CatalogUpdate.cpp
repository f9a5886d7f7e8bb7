#include "sync/CatalogUpdate.h"

#include "db/BlockBatch.h"
#include "db/Statement.h"
#include "db/StoredProc.h"
#include "db/Transaction.h"
#include "db/TransactionScope.h"
#include "protocol/Aktualizace.h"
#include "protocol/RequestKinds.h"
#include "protocol/XmlOutline.h"
#include "sync/HandlerContext.h"
#include "sync/LastUpdateDate.h"
#include "sync/QueueRunner.h"
#include "sync/ServerSession.h"
#include "sync/UpdateSupport.h"
#include "util/ChangeNotifications.h"
#include "util/ErrorBoundary.h"
#include "util/SqlText.h"
#include "util/UserMessages.h"

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace synchro {

namespace {

// A failure of a step that is not an entry's procedure; its text names the
// step and the value already.
class CatalogStepError : public std::runtime_error {
public:
    explicit CatalogStepError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};


using protocol::XmlOutline;

// Rows per engine call for the long lists of small writes.
constexpr int RowsPerBlock = 100;

// Where the lists of the document lie: the sections from the root down to the
// list's element. A catalog of 100 000 goods is never held as one tree: its
// text is outlined once, and each list is then read a piece at a time.
constexpr char CisCenik[] = "Ciselniky/Cis_cenik";
constexpr char CisDz[] = "Ciselniky/Cis_dz";
constexpr char CisDruh[] = "Ciselniky/Cis_druh";
constexpr char CisObjtyp[] = "Ciselniky/Cis_objtyp";
constexpr char EKategorie[] = "Ciselniky/E_KATEGORIE";
constexpr char EKatStrom[] = "Ciselniky/E_KAT_STROM";
constexpr char Vyrobci[] = "Vyrobci";
constexpr char Karty[] = "Zbozi/Karty";
constexpr char Nahrady[] = "Zbozi/Nahrady";
constexpr char Kategorie[] = "Zbozi/Kategorie";
constexpr char Stavy[] = "Zbozi/Stavy";

template <class Item> protocol::XmlListPath listOf(const char* path) {
    return {path, Item::ElementName};
}

// Every list the run walks, each counted in the progress maximum.
std::vector<protocol::XmlListPath> updateLists() {
    using namespace protocol;
    return {listOf<TXMLICis_cenik>(CisCenik),     listOf<TXMLDCis_cenik>(CisCenik),
            listOf<TXMLICis_dz>(CisDz),           listOf<TXMLDCis_dz>(CisDz),
            listOf<TXMLICis_druh>(CisDruh),       listOf<TXMLDCis_druh>(CisDruh),
            listOf<TXMLICis_objtyp>(CisObjtyp),   listOf<TXMLDCis_objtyp>(CisObjtyp),
            listOf<TXMLIE_KATEGORIE>(EKategorie), listOf<TXMLDE_KATEGORIE>(EKategorie),
            listOf<TXMLIE_KAT_STROM>(EKatStrom),  listOf<TXMLDE_KAT_STROM>(EKatStrom),
            listOf<TXMLIVyrobce>(Vyrobci),        listOf<TXMLDVyrobce>(Vyrobci),
            listOf<TXMLIKarta>(Karty),            listOf<TXMLDKarta>(Karty),
            listOf<TXMLINahrada>(Nahrady),        listOf<TXMLDNahrada>(Nahrady),
            listOf<TXMLIKategorie>(Kategorie),    listOf<TXMLDKategorie>(Kategorie),
            listOf<TXMLStavZbozi>(Stavy)};
}

// The free-stock snapshot of the document, read before the goods cards: a card
// of goods the snapshot lists is written with the snapshot's stock and its
// mark at once, so that its row needs no second write; only the snapshot's
// other goods are written on their own afterwards.
class StockSnapshot {
public:
    explicit StockSnapshot(const XmlOutline& outline) {
        protocol::ForEachOutlinedItem<protocol::TXMLStavZbozi>(
            outline, Stavy, [&](const protocol::TXMLStavZbozi& entry) {
                const qint32 goods = entry.KOD_ZBO();
                const qint32 free = entry.VOLNO();
                m_entries.emplace_back(goods, free);
                // A goods listed twice ends with its last entry, as written in order.
                m_byGoods[goods].free = free;
            });
    }

    // The snapshot's stock of the goods of a card, which the card then
    // carries; none when the snapshot does not list the goods.
    const qint32* carry(qint32 goods) {
        const auto found = m_byGoods.find(goods);
        if (found == m_byGoods.end())
            return nullptr;
        found->second.carried = true;
        return &found->second.free;
    }

    // Every entry in the document's order; carried: a card wrote it already.
    template <class Visit> void forEach(Visit&& visit) const {
        for (const auto& [goods, free] : m_entries)
            visit(goods, free, m_byGoods.at(goods).carried);
    }

private:
    struct Goods {
        qint32 free = 0;
        bool carried = false;
    };
    std::vector<std::pair<qint32, qint32>> m_entries;
    std::unordered_map<qint32, Goods> m_byGoods;
};

// Applies the lists of one document through the run's procedure object. The
// object is pointed at each step's procedure once (prepared once per procedure)
// and then called for every entry; when something fails, it still names the
// procedure of the failing step and holds the failing entry's parameters.
class CatalogWriter {
public:
    CatalogWriter(HandlerContext& context, db::StoredProc& procedure)
        : m_context(context), m_procedure(procedure) {}

    // A block of rows is one engine call that takes a while: it runs on the
    // batch's worker while this thread reads the next entries, and a wait for it
    // keeps the window processing its events.
    static void runInBackground(db::BlockBatch& batch, HandlerContext& context) {
        batch.runInBackground([&context](std::future<void>& done) { WaitKeepingResponsive(context, done); });
    }

    // One progress step per entry, then the procedure with the entry's parameters.
    template <class Item, class SetParams>
    void apply(const char* procedureName, const XmlOutline& outline, const char* path, SetParams setParams) {
        m_procedure.setProcedureName(QLatin1String(procedureName));
        protocol::ForEachOutlinedItem<Item>(outline, path, [&](const Item& item) {
            m_context.StepProgress();
            m_procedure.clearParams();
            setParams(m_procedure, item);
            m_procedure.execProc();
        });
    }

    // The same for a long list, whose calls go in blocks of rows: setRow puts an
    // entry's values straight into its row, converted and in the order of the
    // procedure's parameters. The procedure object keeps the key of the last
    // entry read; when an entry fails to convert, it holds the values the entry
    // had set; when a block fails, its entries run again one by one through the
    // procedure object, so that the failure names the entry.
    template <class Item, class SetRow>
    void applyInBlocks(const char* procedureName, int rowsPerBlock, std::vector<db::BlockBatch::Param> params,
                       const XmlOutline& outline, const char* path, SetRow setRow) {
        m_procedure.setProcedureName(QLatin1String(procedureName));
        const QStringList& inputs = m_procedure.inputNames();
        // The declared parameters are the procedure's, in its order.
        bool matches = qsizetype(params.size()) == inputs.size();
        for (size_t i = 0; matches && i < params.size(); ++i)
            matches = params[i].name.compare(inputs[qsizetype(i)], Qt::CaseInsensitive) == 0;
        if (!matches)
            throw db::DbError(QStringLiteral("The parameters of %1 are %2.")
                                  .arg(m_procedure.procedureName(), inputs.join(QStringLiteral(", "))));
        QStringList markers;
        for (const QString& input : inputs)
            markers << QLatin1Char(':') + input;
        db::BlockBatch batch(m_procedure.transaction(), std::move(params),
                             QStringLiteral("EXECUTE PROCEDURE ") + m_procedure.procedureName() +
                                 QLatin1Char('(') + markers.join(QStringLiteral(", ")) + QLatin1Char(')'),
                             rowsPerBlock);
        runInBackground(batch, m_context);
        const auto hold = [&](const std::vector<QVariant>& row) {
            m_procedure.clearParams();
            for (size_t i = 0; i < row.size() && qsizetype(i) < inputs.size(); ++i)
                m_procedure.setParam(inputs[qsizetype(i)], row[i]);
        };
        // Only a failure of the engine call of a block runs its rows again: a
        // value that does not convert already failed with its own entry held.
        const auto runBlock = [&](const std::function<void()>& call) {
            try {
                call();
            } catch (const db::DbError&) {
                for (const std::vector<QVariant>& row : batch.pendingRows()) {
                    hold(row);
                    m_procedure.execProc();
                }
                throw;
            }
        };
        std::vector<QVariant> row;
        protocol::ForEachOutlinedItem<Item>(outline, path, [&](const Item& item) {
            m_context.StepProgress();
            row.clear();
            row.reserve(size_t(inputs.size()));
            try {
                setRow(row, item);
            } catch (...) {
                hold(row);
                // An entry of the block still running came first: its failure
                // is the one to name.
                runBlock([&] { batch.waitForBlock(); });
                throw;
            }
            if (!row.empty())
                m_procedure.setParam(inputs.first(), row.front());
            runBlock([&] { batch.add(std::move(row)); });
        });
        runBlock([&] { batch.flush(); });
    }

    QString text(const QString& field, const QString& value) const {
        return FittedText(m_context, field, value);
    }

private:
    HandlerContext& m_context;
    db::StoredProc& m_procedure;
};

void applyCodeLists(CatalogWriter& w, const XmlOutline& outline) {
    using namespace protocol;
    w.apply<TXMLICis_cenik>("CIS_CENIK_IU", outline, CisCenik, [&](db::StoredProc& p, const TXMLICis_cenik& e) {
        p.setParam(QStringLiteral("KOD_CEN"), w.text(QStringLiteral("KOD_CEN"), e.KOD_CEN()));
        p.setParam(QStringLiteral("POPIS"), w.text(QStringLiteral("POPIS"), e.POPIS()));
    });
    w.apply<TXMLICis_dz>("CIS_DZ_IU", outline, CisDz, [&](db::StoredProc& p, const TXMLICis_dz& e) {
        p.setParam(QStringLiteral("ID"), e.KOD_DZ());
        p.setParam(QStringLiteral("POPIS"), w.text(QStringLiteral("POPIS"), e.POPIS()));
        p.setParam(QStringLiteral("SKUPINA"), e.SKUPINA());
        p.setParam(QStringLiteral("PORADI"), e.PORADI());
    });
    w.apply<TXMLICis_druh>("CIS_DRUH_IU", outline, CisDruh, [](db::StoredProc& p, const TXMLICis_druh& e) {
        p.setParam(QStringLiteral("ID"), e.KOD_DRU());
        p.setParam(QStringLiteral("DZ1_ID"), e.DZ1());
        p.setParam(QStringLiteral("DZ2_ID"), e.DZ2());
        p.setParam(QStringLiteral("DZ3_ID"), e.DZ3());
        p.setParam(QStringLiteral("DZ4_ID"), e.DZ4());
    });
    w.apply<TXMLICis_objtyp>("CIS_OBJTYP_IU", outline, CisObjtyp,
            [&](db::StoredProc& p, const TXMLICis_objtyp& e) {
                p.setParam(QStringLiteral("KOD_OBJTYP"), w.text(QStringLiteral("KOD_OBJTYP"), e.KOD_OBJTYP()));
                p.setParam(QStringLiteral("TYPOBJ"), w.text(QStringLiteral("TYP_OBJ"), e.TYP_OBJ()));
            });
    w.apply<TXMLIVyrobce>("VYROBCE_IU", outline, Vyrobci, [&](db::StoredProc& p, const TXMLIVyrobce& e) {
        p.setParam(QStringLiteral("KOD_VYR"), e.KOD_VYR());
        p.setParam(QStringLiteral("NAZEV"), w.text(QStringLiteral("NAZEV"), e.NAZEV()));
        p.setParam(QStringLiteral("AKTIVA"), e.AKTIVA());
    });
    w.apply<TXMLIE_KATEGORIE>("E_KATEGORIE_IU", outline, EKategorie,
            [&](db::StoredProc& p, const TXMLIE_KATEGORIE& e) {
                p.setParam(QStringLiteral("ID"), e.ID());
                p.setParam(QStringLiteral("NAZEV"), w.text(QStringLiteral("POPIS"), e.POPIS()));
                p.setParam(QStringLiteral("PORADI"), e.PORADI());
            });
    w.apply<TXMLIE_KAT_STROM>("E_KAT_STROM_IU", outline, EKatStrom,
            [](db::StoredProc& p, const TXMLIE_KAT_STROM& e) {
                p.setParam(QStringLiteral("ID"), e.ID());
                p.setParam(QStringLiteral("ID_PARENT"), e.ID_PARENT());
                p.setParam(QStringLiteral("ID_KATEGORIE"), e.ID_KATEGORIE());
            });
}

// The goods card in the order of the procedure's parameters; the key goes first,
// so that a card whose values do not convert is named by its key. Goods the
// stock snapshot lists get its stock and its mark.
void setGoodsRow(const CatalogWriter& w, StockSnapshot& stock, std::vector<QVariant>& row,
                 const protocol::TXMLIKarta& e) {
    row.emplace_back(e.KOD_ZBO());
    row.emplace_back(w.text(QStringLiteral("NAZEV"), e.NAZEV()));
    row.emplace_back(w.text(QStringLiteral("NAZEV_DOPL"), e.NAZEV_DOPL()));
    row.emplace_back(e.KOD_VYR());
    row.emplace_back(w.text(QStringLiteral("KOD_OBJTYP"), e.KOD_OBJTYP()));
    row.emplace_back(e.KOD_DRU());
    row.emplace_back(w.text(QStringLiteral("KOD_CEN"), e.KOD_CEN()));
    row.emplace_back(w.text(QStringLiteral("KOD_CSK"), e.KOD_CSK()));
    row.emplace_back(e.BALENI1());
    row.emplace_back(e.AKTIV());
    row.emplace_back(e.VOLNE());
    const qint32* snapshotFree = stock.carry(e.KOD_ZBO());
    row.emplace_back(snapshotFree ? *snapshotFree : e.VOLNO());
    // "." is the only decimal separator: "12,50" fails the update.
    row.emplace_back(protocol::ToDecimal(e.CENA(), QStringLiteral("CENA")));
    row.emplace_back(e.DPH());
    const quint16 isFoto = e.IS_FOTO();
    row.emplace_back(isFoto);
    row.emplace_back(w.text(QStringLiteral("KOD_PRI"), e.KOD_PRI()));
    // The picture is MIME Base64 (line breaks skipped); without IS_FOTO = 1 the
    // element is not even read.
    row.push_back(isFoto == 1 ? QVariant(QByteArray::fromBase64(e.FOTO().toLatin1())) : QVariant());
    row.push_back(snapshotFree ? QVariant(1) : QVariant());
}

void applyGoods(CatalogWriter& w, HandlerContext& context, db::Transaction& transaction,
                const XmlOutline& outline, StockSnapshot& stock) {
    using namespace protocol;
    context.BeginStage(QString::fromUtf8(catalog_stage::CodeLists));
    applyCodeLists(w, outline);

    // Only the rows this run writes are marked as changed, and only the stock
    // of the goods its snapshot lists as the snapshot's. One pass over the
    // table for both marks: after a full catalog every row carries both.
    ExecuteSqlKeepingResponsive(context, transaction,
                                QStringLiteral("UPDATE ZBOZI SET ZMENENO=IIF(ZMENENO=1, 0, ZMENENO), "
                                               "ZMENENO_VOLNO=IIF(ZMENENO_VOLNO=1, 0, ZMENENO_VOLNO) "
                                               "WHERE ZMENENO=1 OR ZMENENO_VOLNO=1"));
    context.BeginStage(QString::fromUtf8(catalog_stage::Goods));
    // A card has many parameters: its blocks are shorter, to keep their text
    // within what the engine takes.
    w.applyInBlocks<TXMLIKarta>("ZBOZI_IU", RowsPerBlock / 2,
                    {{QStringLiteral("KOD_ZBO"), QStringLiteral("INTEGER")},
                     {QStringLiteral("NAZEV"), QStringLiteral("VARCHAR(54)")},
                     {QStringLiteral("NAZEV_DOPL"), QStringLiteral("VARCHAR(30)")},
                     {QStringLiteral("KOD_VYR"), QStringLiteral("INTEGER")},
                     {QStringLiteral("KOD_OBJTYP"), QStringLiteral("CHAR(2)")},
                     {QStringLiteral("KOD_DRU"), QStringLiteral("INTEGER")},
                     {QStringLiteral("KOD_CEN"), QStringLiteral("CHAR(3)")},
                     {QStringLiteral("KOD_CSK"), QStringLiteral("CHAR(2)")},
                     {QStringLiteral("BALENI1"), QStringLiteral("INTEGER")},
                     {QStringLiteral("AKTIVA"), QStringLiteral("SMALLINT")},
                     {QStringLiteral("VOLNE"), QStringLiteral("SMALLINT")},
                     {QStringLiteral("VOLNO"), QStringLiteral("INTEGER")},
                     {QStringLiteral("CENA"), QStringLiteral("DOUBLE PRECISION")},
                     {QStringLiteral("KOD_DPH"), QStringLiteral("SMALLINT")},
                     {QStringLiteral("IS_FOTO"), QStringLiteral("SMALLINT")},
                     {QStringLiteral("KOD_PRI"), QStringLiteral("VARCHAR(40)")},
                     {QStringLiteral("FOTO"), QStringLiteral("BLOB SUB_TYPE 0")},
                     {QStringLiteral("ZMENENO_VOLNO"), QStringLiteral("SMALLINT")}},
                    outline, Karty,
                    [&](std::vector<QVariant>& row, const TXMLIKarta& e) { setGoodsRow(w, stock, row, e); });

    // Deletions follow the inserts of their table: what one document both inserts
    // and deletes ends deleted.
    context.BeginStage(QString::fromUtf8(catalog_stage::Deletions));
    w.apply<TXMLDKarta>("ZBOZI_D", outline, Karty, [](db::StoredProc& p, const TXMLDKarta& e) {
        p.setParam(QStringLiteral("KOD_ZBO"), e.KOD_ZBO());
    });
    w.apply<TXMLDVyrobce>("VYROBCE_D", outline, Vyrobci, [](db::StoredProc& p, const TXMLDVyrobce& e) {
        p.setParam(QStringLiteral("KOD_VYR"), e.KOD_VYR());
    });
    w.apply<TXMLDCis_objtyp>("CIS_OBJTYP_D", outline, CisObjtyp,
            [&](db::StoredProc& p, const TXMLDCis_objtyp& e) {
                p.setParam(QStringLiteral("KOD_OBJTYP"), w.text(QStringLiteral("KOD_OBJTYP"), e.KOD_OBJTYP()));
            });
    w.apply<TXMLDCis_druh>("CIS_DRUH_D", outline, CisDruh, [](db::StoredProc& p, const TXMLDCis_druh& e) {
        p.setParam(QStringLiteral("ID"), e.KOD_DRU());
    });
    w.apply<TXMLDCis_dz>("CIS_DZ_D", outline, CisDz, [](db::StoredProc& p, const TXMLDCis_dz& e) {
        p.setParam(QStringLiteral("ID"), e.KOD_DZ());
    });
    w.apply<TXMLDCis_cenik>("CIS_CENIK_D", outline, CisCenik, [&](db::StoredProc& p, const TXMLDCis_cenik& e) {
        p.setParam(QStringLiteral("KOD_CEN"), w.text(QStringLiteral("KOD_CEN"), e.KOD_CEN()));
    });
    w.apply<TXMLDE_KATEGORIE>("E_KATEGORIE_D", outline, EKategorie,
            [](db::StoredProc& p, const TXMLDE_KATEGORIE& e) { p.setParam(QStringLiteral("ID"), e.ID()); });
    w.apply<TXMLDE_KAT_STROM>("E_KAT_STROM_D", outline, EKatStrom,
            [](db::StoredProc& p, const TXMLDE_KAT_STROM& e) { p.setParam(QStringLiteral("ID"), e.ID()); });

    context.BeginStage(QString::fromUtf8(catalog_stage::Substitutes));
    // A full catalog has thousands of them: they go in blocks too.
    w.applyInBlocks<TXMLINahrada>("ZBOZI_NAHR_IU", RowsPerBlock,
            {{QStringLiteral("ID"), QStringLiteral("INTEGER")},
             {QStringLiteral("KOD_ZBO"), QStringLiteral("INTEGER")},
             {QStringLiteral("KOD_ZBO_NAHR"), QStringLiteral("INTEGER")},
             {QStringLiteral("POZNAMKA"), QStringLiteral("VARCHAR(255)")}},
            outline, Nahrady, [&](std::vector<QVariant>& row, const TXMLINahrada& e) {
                row.emplace_back(e.ID());
                row.emplace_back(e.KOD_ZBO());
                row.emplace_back(e.KOD_ZBO_NAHR());
                row.emplace_back(w.text(QStringLiteral("POZN_NAHR"), e.POZN_NAHR()));
            });
    w.apply<TXMLDNahrada>("ZBOZI_NAHR_D", outline, Nahrady,
            [](db::StoredProc& p, const TXMLDNahrada& e) { p.setParam(QStringLiteral("ID"), e.ID()); });

    // Placements are the exception: a key the document deletes and inserts again
    // stays placed.
    context.BeginStage(QString::fromUtf8(catalog_stage::Placements));
    w.applyInBlocks<TXMLDKategorie>("E_ZBOZI_KATEGORIE_D", RowsPerBlock, {{QStringLiteral("ID"), QStringLiteral("VARCHAR(40)")}},
            outline, Kategorie, [&](std::vector<QVariant>& row, const TXMLDKategorie& e) {
                row.emplace_back(w.text(QStringLiteral("ID"), e.ID()));
            });
    w.applyInBlocks<TXMLIKategorie>("E_ZBOZI_KATEGORIE_IU", RowsPerBlock,
            {{QStringLiteral("ID"), QStringLiteral("VARCHAR(40)")},
             {QStringLiteral("ID_ZBOZI"), QStringLiteral("INTEGER")},
             {QStringLiteral("ID_KAT_STROM"), QStringLiteral("INTEGER")},
             {QStringLiteral("IS_LAST"), QStringLiteral("SMALLINT")}},
            outline, Kategorie, [&](std::vector<QVariant>& row, const TXMLIKategorie& e) {
                row.emplace_back(w.text(QStringLiteral("ID"), e.ID()));
                row.emplace_back(e.KOD_ZBO());
                row.emplace_back(e.ID_KAT_STROM());
                row.emplace_back(1);
            });
}

// The snapshot's own rows that no card carried; the statement that clears the
// stock of all others closes the run (see finishRun).
void applyStock(HandlerContext& context, db::Transaction& transaction, const StockSnapshot& stock) {
    context.BeginStage(QString::fromUtf8(catalog_stage::Stock));
    // The rows go in blocks; the statement is prepared once per block size.
    db::BlockBatch update(transaction,
                          {{QStringLiteral("KOD_ZBO"), QStringLiteral("INTEGER")},
                           {QStringLiteral("VOLNO"), QStringLiteral("INTEGER")}},
                          QStringLiteral("UPDATE ZBOZI SET VOLNO=:VOLNO, ZMENENO_VOLNO=1 WHERE KOD_ZBO=:KOD_ZBO"),
                          RowsPerBlock);
    CatalogWriter::runInBackground(update, context);
    stock.forEach([&](qint32 goods, qint32 free, bool carried) {
        context.StepProgress();
        if (!carried)
            update.add({goods, free});
    });
    update.flush();
}

// The snapshot is complete: goods it does not list have no free stock. Then the
// catalog and its categories, which come in one document for all accounts: every
// account's dates of both kinds move. Then the commit. The statement over the
// whole table and the commit of the whole document are the longest engine calls
// of the run: they run while the window keeps processing its events.
void finishRun(HandlerContext& context, db::Transaction& transaction, const QString& serverDate) {
    db::Statement clearStock(transaction.database(), transaction);
    clearStock.setSql(QStringLiteral("UPDATE ZBOZI SET VOLNO=0 WHERE ZMENENO_VOLNO=0 and VOLNO!=0"));
    clearStock.prepare();
    db::Statement dates(transaction.database(), transaction);
    // One substitution pass, so a "%n" in the server's text stays text.
    dates.setSql(QStringLiteral("UPDATE AKTUALIZACE SET DATUM_LOCAL='now', DATUM_REMOTE=%1 "
                                "WHERE ID_CIS_AKT in (%2,%3)")
                     .arg(util::SqlQuoted(serverDate), QString::number(protocol::UpdateKind::Catalog),
                          QString::number(protocol::UpdateKind::Categories)));
    dates.prepare();
    RunKeepingResponsive(context, [&] { clearStock.execute(); });
    context.BeginStage(QString::fromUtf8(catalog_stage::Date));
    // The date is the document's own text: when the database cannot take it,
    // the failure names this step and the value, not the last procedure.
    try {
        dates.execute();
    } catch (const std::exception& error) {
        throw CatalogStepError(util::ErrorText(error) +
                               QStringLiteral("\rUložení data aktualizace (Datum: \"%1\")").arg(serverDate));
    }
    context.BeginStage(QString::fromUtf8(CommitStage));
    RunKeepingResponsive(context, [&] { transaction.commit(); });
}

// A snapshot entry whose values do not convert is named as such: no procedure
// has run for it.
StockSnapshot readStock(const XmlOutline& outline) {
    try {
        return StockSnapshot(outline);
    } catch (const std::exception& error) {
        throw CatalogStepError(util::ErrorText(error) + QStringLiteral("\rStav skladu (Zbozi/Stavy)"));
    }
}

void runCatalogUpdate(HandlerContext& context, ServerSession& session, protocol::TIMessage& request,
                      db::StoredProc& procedure) {
    const int accountId = context.User().RuId;
    context.SetActionCaption(QStringLiteral("Aktualizace sortimentu..."));

    QString datum, datumKat;
    {
        db::TransactionScope scope(session.Transaction());
        db::StoredProc dates(context.Database(), session.Transaction());
        datum = LastUpdateDate(dates, accountId, protocol::UpdateKind::Catalog, true);
        datumKat = LastUpdateDate(dates, accountId, protocol::UpdateKind::Categories, true);
    }
    protocol::SetParam(request.Message(), QStringLiteral("datum"), datum);
    protocol::SetParam(request.Message(), QStringLiteral("datum_kat"), datumKat);
    // The document comes as its text: the outline checks all of it before the
    // transaction starts, and the lists are read from it a piece at a time.
    const TRetStdXMLRec result = session.RequestText(request);
    RequireData(result);

    const std::vector<protocol::XmlListPath> lists = updateLists();
    const XmlOutline outline(result.Text, lists, XmlOutline::DefaultEntriesPerPiece,
                             [&context] { context.KeepResponsive(); });
    const protocol::TXMLAktualizace update = protocol::BindAktualizace(outline.rootDocument());
    qint64 entries = 0;
    for (const protocol::XmlListPath& list : lists)
        entries += outline.count(list.path, list.item);
    context.SetStepMaximum(entries);

    db::Transaction& transaction = session.Transaction();
    {
        db::TransactionScope scope(transaction);
        CatalogWriter writer(context, procedure);
        StockSnapshot stock = readStock(outline);
        applyGoods(writer, context, transaction, outline, stock);
        applyStock(context, transaction, stock);
        finishRun(context, transaction, update.Datum());
    }
    emit context.Notifications().updateDatesChanged();
    emit context.Notifications().catalogChanged();
}

// The failure's text, then the procedure of the failing step with its first
// parameter, the key of the entry it was called for: "ZBOZI_IU(ID:4711)". A
// failure before the first procedure of the run (the request refused, a Message
// in place of the data, a broken transfer) has no procedure to name: the dialog
// then shows the failure's text alone, which is already complete.
QString failureText(const QString& message, const db::StoredProc& procedure, bool stepNamed) {
    if (stepNamed || procedure.procedureName().isEmpty())
        return message;
    const QStringList& inputs = procedure.inputNames();
    const QString firstValue = inputs.isEmpty() ? QString() : procedure.param(inputs.first()).toString();
    return message + QLatin1Char('\r') + procedure.procedureName() + QStringLiteral("(ID:") + firstValue +
           QLatin1Char(')');
}

} // namespace

void CatalogUpdate(HandlerContext& context, ServerSession& session, protocol::TIMessage& request) {
    if (!session.Connected())
        return;
    db::Transaction& transaction = session.Transaction();
    db::StoredProc procedure(context.Database(), transaction);
    QString message;
    bool stepNamed = false;
    try {
        runCatalogUpdate(context, session, request, procedure);
        return;
    } catch (const CatalogStepError& error) {
        message = error.text();
        stepNamed = true;
    } catch (const std::exception& error) {
        message = util::ErrorText(error);
    } catch (...) {
        message = QStringLiteral("Neočekávaná chyba.");
    }
    // The transaction scope has rolled back already; a transaction some other
    // failure left open does not keep any of the run either.
    if (transaction.isActive()) {
        try {
            transaction.rollback();
        } catch (const std::exception&) {
            // The failure of the update is the one the user needs to read.
        }
    }
    context.ReportHandledFailure(failureText(message, procedure, stepNamed));
}

void RegisterCatalogUpdate(QueueRunner& runner) {
    runner.SetHandler(protocol::Request::Catalog, &CatalogUpdate);
}

} // namespace synchro
