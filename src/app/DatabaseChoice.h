#pragma once

#include "db/Database.h"

#include <QString>
#include <QStringList>

namespace app {

// What the INI file beside the executable says about the database (section
// "SETUP"). A missing file means the defaults.
struct DatabaseSettings {
    bool localFB = false; // "LocalFB" = 1 exactly
    QString fbDbPath;     // "FBDBPath"
    QString user = QStringLiteral("sysdba"); // "FBUser"
    QString password;     // "FBPassword", plain or in its encrypted form
    // "FBCachePages": pages of the database engine's cache (0: the engine's
    // own default); a missing or unusable value keeps the program's default.
    int cachePages = db::ConnectParams::DefaultCachePages;
};

DatabaseSettings ReadDatabaseSettings(const QString& iniPath);

struct DatabaseChoice {
    QString name;         // the connection's database name
    bool missing = false; // the default file and its older name are both missing
};

// The database name: the first argument unchanged, else "FBDBPath" unchanged,
// else the default file "db/OFF.fbd" beside the program when it exists, otherwise
// in the per-user folder. For the default only: a file of the older name (".gdb")
// is renamed to the new one, and the name gets the "localhost:" prefix unless
// "LocalFB" is set.
DatabaseChoice ChooseDatabaseName(const QStringList& arguments, const DatabaseSettings& settings,
                                  const QString& programDir, const QString& userDataDir);

// Connection parameters for the chosen name; an encrypted password is opened
// with the user's key.
db::ConnectParams ConnectionParams(const QString& databaseName, const DatabaseSettings& settings);

} // namespace app
