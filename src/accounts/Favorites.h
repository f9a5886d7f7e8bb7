#pragma once

// A local user's favourite goods moved between users or installations through
// a favourites file: plain 8-bit text, one goods code (decimal digits) a line,
// each line ended by CR LF, nothing else.

#include <QByteArray>
#include <QList>
#include <QString>
#include <stdexcept>

namespace db {
class Database;
}

namespace accounts {

// A favourites file that cannot be written, read or used; the text is the
// user's.
class FavoritesError : public std::runtime_error {
public:
    explicit FavoritesError(const QString& message)
        : std::runtime_error(message.toStdString()) {}
};

// The goods codes of the local user's favourites, as the database lists them.
QList<int> ReadFavorites(db::Database& database, int luId);

// The text of a favourites file: every code followed by CR LF.
QByteArray FavoritesFileText(const QList<int>& codes);
// The codes of a favourites file's text. Lines end with CR LF, CR or LF; empty
// lines are passed over. A line that is not a goods code (decimal digits that
// fit one) means the text is not a favourites file: FavoritesError naming the
// file and the line.
QList<int> ParseFavoritesFile(const QByteArray& text, const QString& fileName);

// Writes the file whole or not at all (an existing file is replaced only once
// the new one is complete). Throws FavoritesError.
void WriteFavoritesFile(const QString& path, const QList<int>& codes);
// Reads and parses a file. Throws FavoritesError.
QList<int> ReadFavoritesFile(const QString& path);

struct FavoritesImport {
    int added = 0;   // codes given to ZBOZI_FAV_I (also those already favourite)
    int skipped = 0; // codes the catalog does not have
};

// Adds the codes to the local user's favourites through ZBOZI_FAV_I in one
// transaction: an error leaves the favourites as they were. Codes the catalog
// does not have are skipped and counted. Throws DbError.
FavoritesImport ImportFavorites(db::Database& database, int luId, const QList<int>& codes);

} // namespace accounts
