#pragma once

// The main window's commands that move the logged-in user's favourites to a
// file and back. They only ask for the file and tell the user; the file and
// the database work are the accounts core's.

#include <QString>
#include <functional>

namespace accounts {
struct TLoginUserInfo;
}
namespace db {
class Database;
}

namespace app {

// The file dialogs of the two commands; the window layer shows the real ones.
struct FavoritesDialogs {
    // The save dialog proposing a file name (extension "fav"); empty: cancelled.
    std::function<QString(const QString& proposedName)> saveFile;
    // The open dialog for favourites files; empty: cancelled.
    std::function<QString()> openFile;
};

// "Export oblíbených položek": the user's favourites into a file of his choice.
void ExportFavorites(db::Database& database, const accounts::TLoginUserInfo& user,
                     const FavoritesDialogs& dialogs);
// "Import oblíbených položek": the codes of a chosen file added to the user's
// favourites. Errors leave the command as exceptions (the command's error box).
void ImportFavorites(db::Database& database, const accounts::TLoginUserInfo& user,
                     const FavoritesDialogs& dialogs);

} // namespace app
