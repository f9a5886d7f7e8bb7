/*
 * Imports an order left as a Paradox table. ImportOrder first renames the file under a fresh token
 * (Claim), then reads KOD_ZBO and POCET from every record through pxlib (ReadRows). If any count
 * is out of range it refuses the whole file; otherwise it writes the goods it finds, plus an
 * OBJ_IMPORT row holding the token and the file's SHA-256 checksum, in one transaction. The
 * claimed file gets its name back if the import stops before stored() marks the commit, and is
 * deleted once the import is finished. RecoverOrderImport looks up each leftover claim's token in
 * OBJ_IMPORT to decide whether to delete the file or rename it back. ReadImportFile reads a file
 * in place without claiming it.
 */
#include "ordering/OrderImport.h"

#include "accounts/Session.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/Statement.h"
#include "db/StoredProc.h"
#include "db/Transaction.h"
#include "db/TransactionScope.h"
#include "ordering/OrderEntry.h"
#include "util/UserMessages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUuid>

#include <cmath>
#include <limits>
#include <memory>

// pxlib's header declares its C functions without C linkage for C++.
extern "C" {
#include <paradox.h>
}

namespace ordering {

namespace {

// FindColumn trims the file's field names and compares them case-insensitively, so a field stored
// as "kod_zbo " also matches.
const char* const CodeColumn = "KOD_ZBO";
const char* const CountColumn = "POCET";

// pxlib would print its errors to standard error; the user gets the
// program's own texts instead, so they are dropped here.
void IgnorePxError(pxdoc_t*, int, const char*, void*) {}

// Owns an open (or half-opened) pxlib document: closes and frees it on every path.
class PxDocument {
public:
    // m_doc stays null when pxlib cannot allocate a document; ReadRows checks get() before
    // opening.
    PxDocument() : m_doc(PX_new2(IgnorePxError, nullptr, nullptr, nullptr)) {}
    ~PxDocument() {
        if (!m_doc)
            return;
        // PX_close runs only after a successful open; a document whose open failed is only
        // deleted.
        if (m_opened)
            PX_close(m_doc);
        PX_delete(m_doc);
    }
    PxDocument(const PxDocument&) = delete;
    PxDocument& operator=(const PxDocument&) = delete;

    pxdoc_t* get() const { return m_doc; }
    bool open(const QString& path) {
        // QFile::encodeName gives the path in the local 8-bit file name encoding that pxlib's C
        // API takes.
        m_opened = PX_open_file(m_doc, QFile::encodeName(path).constData()) == 0;
        return m_opened;
    }

private:
    pxdoc_t* m_doc;
    bool m_opened = false;
};

// Frees a buffer through the free callback of the document that allocated it, so the buffer must
// go before the document. In ReadRows, record is declared after doc and is therefore destroyed
// first.
struct FreeWithPx {
    pxdoc_t* doc;
    void operator()(char* data) const { doc->free(doc, data); }
};

// Where a column lies in a record.
struct ColumnPlace {
    // type is pxlib's field type code, read as unsigned char. offset is the sum of px_flen over
    // all earlier fields, so the fields are taken to lie back to back in declaration order.
    int type = 0;
    int offset = 0;
    int length = 0;
};

// pxfNumber is a floating-point field. It is accepted here because ReadInteger later refuses any
// value that has a fractional part.
bool IsIntegerLike(int type) {
    return type == pxfShort || type == pxfLong || type == pxfAutoInc || type == pxfNumber;
}

QString DisplayPath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Walks the fields in order, adding up their lengths, and returns the first name match. A matching
// field of non-integer type throws, and so does having no match. Example: fields A (length 4) then
// KOD_ZBO (length 4) give offset 4 and length 4.
ColumnPlace FindColumn(pxdoc_t* doc, const char* name, const QString& path) {
    const int count = PX_get_num_fields(doc);
    pxfield_t* fields = PX_get_fields(doc);
    int offset = 0;
    for (int i = 0; fields && i < count; ++i) {
        const pxfield_t& field = fields[i];
        // A field without a name is treated as empty, so it never matches.
        const QString fieldName = QString::fromLatin1(field.px_fname ? field.px_fname : "").trimmed();
        if (fieldName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            if (!IsIntegerLike(static_cast<unsigned char>(field.px_ftype)))
                throw OrderImportError(
                    QStringLiteral("Sloupec %1 v souboru %2 nemá celočíselný typ.")
                        .arg(QLatin1String(name), DisplayPath(path))
                        .toStdString());
            return {static_cast<unsigned char>(field.px_ftype), offset, field.px_flen};
        }
        offset += field.px_flen;
    }
    throw OrderImportError(QStringLiteral("V souboru %1 chybí sloupec %2.")
                               .arg(DisplayPath(path), QLatin1String(name))
                               .toStdString());
}

// Decodes one column of a record that has already been fetched. A negative state is reported as
// unreadable and 0 as an empty field. A type not listed in the switch leaves state at -1, so it
// reads as unreadable.
int ReadInteger(pxdoc_t* doc, char* record, const ColumnPlace& column, const char* name,
                int recordNumber, const QString& path) {
    char* data = record + column.offset;
    int state = -1;
    double value = 0;
    switch (column.type) {
    case pxfShort: {
        short v = 0;
        state = PX_get_data_short(doc, data, column.length, &v);
        value = v;
        break;
    }
    case pxfLong:
    case pxfAutoInc: {
        long v = 0;
        state = PX_get_data_long(doc, data, column.length, &v);
        value = static_cast<double>(v);
        break;
    }
    case pxfNumber:
        state = PX_get_data_double(doc, data, column.length, &value);
        break;
    }
    // Messages count rows from 1, so record index 0 is shown as row 1.
    const QString row = QString::number(recordNumber + 1);
    if (state < 0)
        throw OrderImportError(QStringLiteral("Řádek %1 souboru %2 nelze přečíst.")
                                   .arg(row, DisplayPath(path))
                                   .toStdString());
    if (state == 0)
        throw OrderImportError(QStringLiteral("Řádek %1 souboru %2 nemá vyplněný sloupec %3.")
                                   .arg(row, DisplayPath(path), QLatin1String(name))
                                   .toStdString());
    // All three types pass through a double, so one check covers them. 12.5 fails the trunc test,
    // 3e9 exceeds int, and NaN or infinity fails isfinite. 42.0 passes and becomes 42.
    if (!std::isfinite(value) || value != std::trunc(value) ||
        value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw OrderImportError(
            QStringLiteral("Řádek %1 souboru %2 nemá ve sloupci %3 celé číslo.")
                .arg(row, DisplayPath(path), QLatin1String(name))
                .toStdString());
    return static_cast<int>(value);
}

// Every data block the header announces lies within the file. (pxlib does not
// fill in the blocks it could not read, so this comes before counting them.)
bool BlocksFit(pxdoc_t* doc, qint64 fileSize) {
    // A header with a non-positive header size or block size never fits.
    const pxhead_t* head = doc->px_head;
    if (!head || head->px_headersize <= 0 || head->px_maxtablesize <= 0)
        return false;
    // Example: a header of 2048 bytes, px_maxtablesize 4 (4096-byte blocks) and 3 file blocks need
    // at least 2048 + 3 × 4096 = 14336 bytes, so a shorter, truncated file fails.
    const qint64 blockSize = qint64(head->px_maxtablesize) * 1024;
    return qint64(head->px_headersize) + qint64(head->px_fileblocks) * blockSize <= fileSize;
}

// The records the data blocks of the table hold, as pxlib found them while
// opening it; a damaged table holds other than its header says.
int CountedRecords(pxdoc_t* doc) {
    // px_indexdata holds one entry per data block with that block's record count. Without an index
    // the count is 0, which matches only a header announcing no records.
    const auto* blocks = static_cast<const pxpindex_t*>(doc->px_indexdata);
    if (!blocks)
        return 0;
    // The sum is kept in long long so many blocks cannot overflow before the range check. A
    // negative block count, or a total above int's maximum, yields -1, which never equals a valid
    // record count.
    long long counted = 0;
    for (int i = 0; i < doc->px_indexdatalen; ++i) {
        if (blocks[i].numrecords < 0)
            return -1;
        counted += blocks[i].numrecords;
    }
    return counted > std::numeric_limits<int>::max() ? -1 : static_cast<int>(counted);
}

} // namespace

namespace {

// The rows of the file at readPath; the errors name the file as shownPath (a
// taken-over file is the user's export.db all the same).
std::vector<ImportRow> ReadRows(const QString& readPath, const QString& path) {
    // A directory counts as missing here, and this gives a clearer message than a failed pxlib
    // open would.
    const QFileInfo info(readPath);
    if (!info.exists() || !info.isFile())
        throw OrderImportError(QStringLiteral("Soubor s importem objednávky %1 neexistuje.")
                                   .arg(DisplayPath(path))
                                   .toStdString());

    PxDocument doc;
    if (!doc.get())
        throw OrderImportError("Pro čtení souboru s importem objednávky není dost paměti.");
    if (!doc.open(readPath))
        throw OrderImportError(QStringLiteral("Soubor %1 není čitelná tabulka Paradox.")
                                   .arg(DisplayPath(path))
                                   .toStdString());

    // Both columns are located before any record is read, so a table lacking either one fails
    // without producing partial rows.
    const ColumnPlace code = FindColumn(doc.get(), CodeColumn, path);
    const ColumnPlace count = FindColumn(doc.get(), CountColumn, path);

    const int recordSize = PX_get_recordsize(doc.get());
    const int records = PX_get_num_records(doc.get());
    // Each column must end within the record, because ReadInteger reads at record plus offset
    // without further bounds checks.
    if (recordSize <= 0 || records < 0 || code.offset + code.length > recordSize ||
        count.offset + count.length > recordSize)
        throw OrderImportError(QStringLiteral("Soubor %1 není čitelná tabulka Paradox.")
                                   .arg(DisplayPath(path))
                                   .toStdString());
    // If the header's blocks run past the end of the file, or the blocks hold a different number
    // of records than the header announces, the file is reported as damaged rather than read
    // short.
    if (!BlocksFit(doc.get(), info.size()) || CountedRecords(doc.get()) != records)
        throw OrderImportError(
            QStringLiteral("Soubor %1 je poškozený: tabulka neobsahuje všechny své řádky.")
                .arg(DisplayPath(path))
                .toStdString());

    // The buffer comes from the document's own allocator, is released through FreeWithPx, and is
    // reused for every record.
    std::unique_ptr<char, FreeWithPx> record(
        static_cast<char*>(doc.get()->malloc(doc.get(), static_cast<size_t>(recordSize),
                                             "record of the order import")),
        FreeWithPx{doc.get()});
    if (!record)
        throw OrderImportError("Pro čtení souboru s importem objednávky není dost paměti.");

    std::vector<ImportRow> rows;
    rows.reserve(static_cast<size_t>(records));
    for (int i = 0; i < records; ++i) {
        // A record that cannot be fetched aborts the whole read, so a partial list of rows is
        // never returned.
        if (PX_get_record(doc.get(), i, record.get()) == nullptr) {
            throw OrderImportError(QStringLiteral("Řádek %1 souboru %2 nelze přečíst.")
                                       .arg(QString::number(i + 1), DisplayPath(path))
                                       .toStdString());
        }
        ImportRow row;
        row.kodZbo = ReadInteger(doc.get(), record.get(), code, CodeColumn, i, path);
        row.pocet = ReadInteger(doc.get(), record.get(), count, CountColumn, i, path);
        rows.push_back(row);
    }
    return rows;
}

} // namespace

// The same path is both read and named in messages.
std::vector<ImportRow> ReadImportFile(const QString& path) {
    return ReadRows(path, path);
}

namespace {

// A taken-over file: "<name>.<token>.prevzato" beside the file.
const QString ClaimSuffix = QStringLiteral(".prevzato");

// Example: export.db with token T becomes export.db.T.prevzato in the same folder.
// RecoverOrderImport cuts T back out of that pattern.
QString ClaimedPath(const QString& path, const QString& token) {
    return path + QLatin1Char('.') + token + ClaimSuffix;
}

// Hashes the whole file with SHA-256 and returns lowercase hex. Inside ImportOrder, a read failure
// throws while the claim is still unfinished, so the file is given back.
QString FileChecksum(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        throw OrderImportError(QStringLiteral("Soubor s importem objednávky %1 nelze přečíst.")
                                   .arg(DisplayPath(path))
                                   .toStdString());
    return QString::fromLatin1(hash.result().toHex());
}

// The file under a name of its own while it is imported, so that the other
// system cannot change it meanwhile and a crash leaves a trace that tells what
// happened. Unless the import is finished the file gets its name back.
class Claim {
public:
    // The token is a fresh UUID, so each claim gets its own name. If the rename fails, the
    // constructor throws before the object exists, so no destructor tries to give back a file that
    // was never taken.
    explicit Claim(const QString& path)
        : m_path(path), m_token(QUuid::createUuid().toString(QUuid::WithoutBraces)),
          m_claimed(ClaimedPath(path, m_token)) {
        if (!QFile::rename(m_path, m_claimed))
            throw OrderImportError(QStringLiteral("Soubor s importem objednávky %1 nelze převzít.")
                                       .arg(DisplayPath(m_path))
                                       .toStdString());
    }
    // Runs giveBack, so an exception anywhere between claiming and stored() restores the original
    // name.
    ~Claim() { giveBack(); }
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

    const QString& token() const { return m_token; }
    const QString& claimedPath() const { return m_claimed; }

    // Does nothing once giveBack, stored or finish has run; each of them sets m_finished.
    void giveBack() {
        if (m_finished)
            return;
        m_finished = true;
        QFile::rename(m_claimed, m_path); // when it fails, the next start gives it back
    }
    // The goods and the record are committed: the file is never given back
    // from now on. Should it outlive finish(), its record makes the next start
    // delete it.
    void stored() { m_finished = true; }
    // The file has been read to its end: it goes.
    void finish() {
        // Removes the file even after stored(). ImportOrder relies on this order: commit, then
        // stored, then finish.
        m_finished = true;
        QFile::remove(m_claimed);
    }

private:
    QString m_path;
    QString m_token;
    QString m_claimed;
    bool m_finished = false;
};

// The rows whose count the order cannot take, one line each for the details.
QStringList BadCountRows(const std::vector<ImportRow>& rows) {
    // Rows are numbered from 1 by table position, matching ReadInteger's messages. Example: a
    // third row with code 10 and count 0 is listed as row 3.
    QStringList bad;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].pocet < MinImportCount || rows[i].pocet > MaxImportCount)
            bad << QStringLiteral("Řádek %1: zboží %2, počet %3")
                       .arg(i + 1)
                       .arg(rows[i].kodZbo)
                       .arg(rows[i].pocet);
    return bad;
}

// Writes the OBJ_IMPORT row in the caller's transaction, so it commits or rolls back together with
// the goods. OBJ_ID is written as null when orderId is empty.
void RecordImport(db::Database& database, db::Transaction& transaction, const QString& token,
                  const QString& checksum, const std::optional<int>& orderId) {
    db::Statement record(database, transaction);
    record.setSql(QStringLiteral("INSERT INTO OBJ_IMPORT (ZNACKA, KONTROLNI_SOUCET, OBJ_ID, DATUM) "
                                 "VALUES (:znacka, :soucet, :obj_id, 'now')"));
    record.setParam(QStringLiteral("znacka"), token);
    record.setParam(QStringLiteral("soucet"), checksum);
    record.setParam(QStringLiteral("obj_id"), orderId ? QVariant(*orderId) : QVariant());
    record.execute();
}

// Uses a transaction of its own. No row, or a count of 0, means the token's import was never
// committed.
bool IsRecorded(db::Database& database, const QString& token) {
    db::Transaction transaction(database);
    db::TransactionScope scope(transaction);
    db::Statement query(database, transaction);
    query.setSql(QStringLiteral("SELECT COUNT(*) FROM OBJ_IMPORT WHERE ZNACKA = :znacka"));
    query.setParam(QStringLiteral("znacka"), token);
    query.execute();
    return !query.eof() && query.value(0).toInt() > 0;
}

} // namespace

std::optional<int> ImportOrder(db::Database& database, const accounts::TLoginUserInfo& user,
                               util::UserMessages& messages, const QString& path,
                               std::optional<int> currentOrderId, const ImportStageObserver& observer) {
    // Tolerates an empty observer, which is the default.
    const auto reached = [&observer](ImportStage stage) {
        if (observer)
            observer(stage);
    };
    // Checked before claiming, so a missing file throws without any rename attempt.
    if (!QFileInfo(path).isFile())
        throw OrderImportError(QStringLiteral("Soubor s importem objednávky %1 neexistuje.")
                                   .arg(DisplayPath(path))
                                   .toStdString());
    // From here on, any exception leaves through Claim's destructor, which renames the file back.
    Claim claim(path);
    reached(ImportStage::Claimed);
    // Reads the claimed name but reports errors under the user's path.
    const std::vector<ImportRow> rows = ReadRows(claim.claimedPath(), path);

    // An empty table is consumed: the file is deleted, and nothing is written, not even an
    // OBJ_IMPORT row.
    if (rows.empty()) {
        claim.finish();
        messages.information(QStringLiteral("V importovaném souboru nejsou žádné položky!"));
        return std::nullopt;
    }
    // A count of 0 or below would take pieces away or delete an item, one
    // beyond the order's range is a broken file: the whole file is refused.
    const QStringList badRows = BadCountRows(rows);
    if (!badRows.isEmpty()) {
        // The file is given back before the message, so it has its name again while the user reads
        // it.
        claim.giveBack();
        messages.showDetailed(
            util::UserMessages::Icon::Error,
            QStringLiteral("Objednávka nebyla naimportována: počty zboží musí být od %1 do %2 kusů. "
                           "Soubor s importem zůstal beze změny.")
                .arg(MinImportCount)
                .arg(QStringLiteral("9 999 999")),
            util::UserMessages::Buttons::Ok,
            QStringLiteral("Řádky s chybným počtem:\n") + badRows.join(QLatin1Char('\n')));
        return std::nullopt;
    }
    const QString checksum = FileChecksum(claim.claimedPath());

    // Every row and the record of the file in one transaction.
    std::optional<int> orderId = currentOrderId;
    // Tracks whether any item went in; orderId alone cannot tell, since it may be the caller's
    // current order.
    bool added = false;
    QStringList missing;
    // The Committed stage is reached only when the scope block is left normally. An exception
    // inside the block skips stored(), so the claim gives the file back.
    db::Transaction transaction(database);
    {
        db::TransactionScope scope(transaction);
        // The goods must be active and visible to this user, as in the catalog.
        db::Query check(database, transaction);
        // user.Op is formatted into the SQL as an integer; only goods with aktiva=1 and volne at
        // least that value pass. The query is prepared once and reopened for each row with a new
        // kod_zbo.
        check.setSql(QStringLiteral("Select z.kod_zbo from zbozi z where z.aktiva=1 and "
                                    "z.volne>=%1 and z.kod_zbo=:kod_zbo")
                         .arg(static_cast<int>(user.Op)));
        check.prepare();
        db::StoredProc item(database, transaction);
        item.setProcedureName(QStringLiteral("OBJ_ZBO_IU"));

        for (const ImportRow& row : rows) {
            // Closed before the parameter changes so the prepared query can be opened again. The
            // second close leaves it closed for the next row.
            check.close();
            check.setParam(QStringLiteral("kod_zbo"), row.kodZbo);
            check.open();
            const bool found = !check.isEmpty();
            check.close();
            // Codes that are unknown or not visible are collected and skipped rather than failing
            // the import. The file is still recorded as imported.
            if (!found) {
                missing << QString::number(row.kodZbo);
                continue;
            }
            // The new order is created only at the first row that is found, so a file whose codes
            // are all missing creates no order. The new id then serves the remaining rows.
            if (!orderId) {
                db::StoredProc order(database, transaction);
                orderId = InsertOrder(order, user);
            }
            // clearParams keeps the previous row's values from carrying over. Duplicate codes in
            // the file each make their own OBJ_ZBO_IU call.
            item.clearParams();
            item.setParam(QStringLiteral("OBJ_ID"), *orderId);
            item.setParam(QStringLiteral("KOD_ZBO"), row.kodZbo);
            item.setParam(QStringLiteral("POCET"), row.pocet);
            item.execProc();
            added = true;
        }
        // The record is written even when no row was found, so the file counts as imported; its
        // OBJ_ID is null in that case.
        RecordImport(database, transaction, claim.token(), checksum, added ? orderId : std::nullopt);
        reached(ImportStage::RowsWritten);
    }
    // stored() comes before finish(), so if deleting the claimed file fails, the committed file is
    // not given back; the next start finds its token and deletes it.
    claim.stored();
    reached(ImportStage::Committed);
    claim.finish();

    if (!missing.isEmpty())
        messages.showDetailed(
            util::UserMessages::Icon::Error,
            QStringLiteral("Nebyly naimportovány všechny položky z důvodu nepřiřazení kódů!"),
            util::UserMessages::Buttons::Ok,
            QStringLiteral("Nenalezené kódy zboží:\n") + missing.join(QLatin1Char('\n')));
    else
        messages.information(QStringLiteral("Imoprt objednávky proběhl úspěšně."));
    // The caller's current order is returned only when a row was actually added to it.
    return added ? orderId : std::nullopt;
}

int RecoverOrderImport(db::Database& database, const QString& path) {
    const QFileInfo info(path);
    const QString prefix = info.fileName() + QLatin1Char('.');
    QDir folder = info.absoluteDir();
    int givenBack = 0;
    for (const QString& name :
         folder.entryList({prefix + QLatin1Char('*') + ClaimSuffix}, QDir::Files, QDir::Name)) {
        const QString token = name.mid(prefix.size(), name.size() - prefix.size() - ClaimSuffix.size());
        const QString claimed = folder.filePath(name);
        // A recorded token means the import committed, so the leftover file is removed. Otherwise
        // the file is renamed back only while the original name is free, so the first unrecorded
        // claim in name order wins and the others wait for a later start.
        if (IsRecorded(database, token)) {
            QFile::remove(claimed); // imported before the crash
        } else if (!QFileInfo::exists(path) && QFile::rename(claimed, path)) {
            ++givenBack;
        }
    }
    return givenBack;
}

} // namespace ordering
