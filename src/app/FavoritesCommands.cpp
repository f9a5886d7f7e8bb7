/*
 * Runs the favourites export and import for the logged-in user. It reads or writes the item codes
 * through the accounts functions, asks for the path through the injected dialogs, and reports the
 * outcome as information messages.
 */
#include "app/FavoritesCommands.h"

#include "accounts/Favorites.h"
#include "accounts/Session.h"
#include "util/UserMessages.h"

namespace app {

void ExportFavorites(db::Database& database, const accounts::TLoginUserInfo& user,
                     const FavoritesDialogs& dialogs) {
    const QList<int> codes = accounts::ReadFavorites(database, user.LuId);
    // With no favourites the command stops here, before any dialog is shown.
    if (codes.isEmpty()) {
        util::userMessages().information(
            QStringLiteral("Přihlášený uživatel nemá žádné oblíbené položky."));
        return;
    }
    // The user's name is only a proposal; a path separator in it would make it
    // a folder.
    QString proposed = user.LuJmeno;
    proposed.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString path = dialogs.saveFile(proposed);
    // An empty path means the dialog was cancelled, and nothing is written.
    if (path.isEmpty())
        return;
    accounts::WriteFavoritesFile(path, codes);
    util::userMessages().information(
        QStringLiteral("Oblíbené položky byly úspěšně vyexportovány jako '%1'.").arg(path));
}

void ImportFavorites(db::Database& database, const accounts::TLoginUserInfo& user,
                     const FavoritesDialogs& dialogs) {
    const QString path = dialogs.openFile();
    if (path.isEmpty())
        return;
    const QList<int> codes = accounts::ReadFavoritesFile(path);
    const accounts::FavoritesImport result = accounts::ImportFavorites(database, user.LuId, codes);
    QString text = QStringLiteral("Oblíbené položky byly úspěšně naimportovány ze '%1'.").arg(path);
    // skipped counts the codes that are not in the assortment. A count of zero adds no second
    // line, and "\r" starts the extra line.
    if (result.skipped > 0)
        text += QStringLiteral("\rPřeskočené kódy zboží, které nejsou v sortimentu: %1.")
                    .arg(result.skipped);
    util::userMessages().information(text);
}

} // namespace app
