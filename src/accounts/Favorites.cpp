/*
 * Moves a local user's favourite goods codes between the database and a favourites file.
 * ReadFavorites lists the codes from zbozi_fav, and ImportFavorites adds codes back through
 * ZBOZI_FAV_I after checking each against ZBOZI. FavoritesFileText and WriteFavoritesFile turn a
 * list into CR LF lines and save it through QSaveFile. ReadFavoritesFile and ParseFavoritesFile
 * turn a file back into codes, and parseCode checks every non-empty line. File-side failures come
 * as FavoritesError, with a Czech text naming the file.
 */
#include "accounts/Favorites.h"

#include "db/Query.h"
#include "db/Statement.h"
#include "db/StoredProc.h"
#include "db/Transaction.h"
#include "db/TransactionScope.h"

#include <QFile>
#include <QSaveFile>
#include <limits>

namespace accounts {

namespace {

// A goods code is a positive INTEGER of the catalog written as decimal digits.
bool parseCode(const QByteArray& line, int* code) {
    // Ten digits is the most an int can have, and ten digits always fit in qint64, so the loop
    // cannot overflow before the range check. For example, "2147483647" is accepted and
    // "2147483648" is refused.
    if (line.isEmpty() || line.size() > 10)
        return false;
    qint64 value = 0;
    for (const char c : line) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value > std::numeric_limits<int>::max())
        return false;
    *code = int(value);
    return true;
}

} // namespace

QList<int> ReadFavorites(db::Database& database, int luId) {
    db::Transaction transaction(database, db::TransactionKind::ReadOnlyCommitted);
    db::Query query(database, transaction);
    // luId is formatted as an int, so only digits and a sign reach the SQL text.
    query.setSql(QStringLiteral("select kod_zbo from zbozi_fav where user_local_id=%1").arg(luId));
    query.open();
    QList<int> codes;
    for (; !query.eof(); query.next())
        codes << query.value(0).toInt();
    query.close();
    // The read-only transaction is committed only after the query is closed.
    transaction.commit();
    return codes;
}

QByteArray FavoritesFileText(const QList<int>& codes) {
    QByteArray text;
    for (const int code : codes)
        text += QByteArray::number(code) + "\r\n";
    return text;
}

QList<int> ParseFavoritesFile(const QByteArray& text, const QString& fileName) {
    QList<int> codes;
    int lineNumber = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        const QByteArray line = text.mid(start, end - start);
        ++lineNumber;
        // CR LF ends one line, a lone CR or LF as well.
        start = end + 1;
        // Only a CR directly followed by LF takes that LF along, so "\n\r" counts as two line
        // ends.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            ++start;
        if (line.isEmpty())
            continue;
        int code = 0;
        // The line number in the error also counts the empty lines that were passed over.
        if (!parseCode(line, &code))
            throw FavoritesError(
                QStringLiteral("Soubor '%1' není soubor oblíbených položek: řádek %2 není kód zboží.")
                    .arg(fileName)
                    .arg(lineNumber));
        codes << code;
    }
    return codes;
}

void WriteFavoritesFile(const QString& path, const QList<int>& codes) {
    // QSaveFile writes to a temporary file and replaces path only in commit(), so a failed open,
    // write or commit leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(FavoritesFileText(codes)) < 0 ||
        !file.commit())
        throw FavoritesError(QStringLiteral("Soubor '%1' nelze zapsat: %2")
                                 .arg(path, file.errorString()));
}

QList<int> ReadFavoritesFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FavoritesError(
            QStringLiteral("Soubor '%1' nelze přečíst: %2").arg(path, file.errorString()));
    const QByteArray text = file.readAll();
    // readAll() gives no error result of its own; this check is what tells a failed read apart
    // from an empty file.
    if (file.error() != QFileDevice::NoError)
        throw FavoritesError(
            QStringLiteral("Soubor '%1' nelze přečíst: %2").arg(path, file.errorString()));
    return ParseFavoritesFile(text, path);
}

// Each code is counted in ZBOZI first, and a count of zero skips it. A code that appears twice in
// the list goes to ZBOZI_FAV_I twice and is counted twice in added. The scope ends the transaction
// when the function leaves.
FavoritesImport ImportFavorites(db::Database& database, int luId, const QList<int>& codes) {
    FavoritesImport result;
    db::Transaction transaction(database);
    db::Statement known(database, transaction);
    known.setSql(QStringLiteral("select count(*) from ZBOZI where KOD_ZBO = :kod"));
    db::StoredProc add(database, transaction);
    db::TransactionScope scope(transaction);
    add.setProcedureName(QStringLiteral("ZBOZI_FAV_I"));
    for (const int code : codes) {
        // The same statement and procedure objects are used again for every code, with their
        // parameters set anew before each execution.
        known.setParam(QStringLiteral("kod"), code);
        known.execute();
        if (known.value(0).toInt() == 0) {
            ++result.skipped;
            continue;
        }
        add.setParam(QStringLiteral("USER_LOCAL_ID"), luId);
        add.setParam(QStringLiteral("KOD_ZBO"), code);
        add.execProc();
        ++result.added;
    }
    return result;
}

} // namespace accounts
