/*
 * Reads the SETUP section of the INI file, picks the database name from the command line, the INI
 * or the default file, and turns that choice into connection parameters. The stored password is
 * decrypted only in ConnectionParams.
 */
#include "DatabaseChoice.h"

#include "platform/Secrets.h"

#include <QFile>
#include <QSettings>

namespace app {

DatabaseSettings ReadDatabaseSettings(const QString& iniPath) {
    DatabaseSettings settings;
    if (!QFile::exists(iniPath))
        return settings;
    const QSettings ini(iniPath, QSettings::IniFormat);
    // Only the value 1 counts; "true", "yes" or 2 leave localFB false.
    settings.localFB = ini.value(QStringLiteral("SETUP/LocalFB"), 0).toInt() == 1;
    settings.fbDbPath = ini.value(QStringLiteral("SETUP/FBDBPath")).toString();
    settings.user = ini.value(QStringLiteral("SETUP/FBUser"), settings.user).toString();
    settings.password = ini.value(QStringLiteral("SETUP/FBPassword")).toString();
    bool isNumber = false;
    // Read as text and parsed with a check, so a non-numeric value such as "abc" or a negative one
    // such as -5 keeps the default instead of becoming 0.
    const int cachePages =
        ini.value(QStringLiteral("SETUP/FBCachePages")).toString().toInt(&isNumber);
    if (isNumber && cachePages >= 0)
        settings.cachePages = cachePages;
    return settings;
}

DatabaseChoice ChooseDatabaseName(const QStringList& arguments, const DatabaseSettings& settings,
                                  const QString& programDir, const QString& userDataDir) {
    if (!arguments.isEmpty())
        return {arguments.first(), false};
    if (!settings.fbDbPath.isEmpty())
        return {settings.fbDbPath, false};

    const QString relative = QStringLiteral("db/OFF.fbd");
    QString name = programDir + relative;
    if (!QFile::exists(name))
        name = userDataDir + relative;
    // When neither name exists, the per-user path is returned flagged missing and without the
    // "localhost:" prefix.
    if (!QFile::exists(name)) {
        QString older = name;
        // Replaces every ".fbd" in the path, so ".../db/OFF.fbd" becomes ".../db/OFF.gdb".
        older.replace(QStringLiteral(".fbd"), QStringLiteral(".gdb"));
        if (!QFile::exists(older))
            return {name, true};
        QFile::rename(older, name);
    }
    if (!settings.localFB)
        name.prepend(QStringLiteral("localhost:"));
    return {name, false};
}

db::ConnectParams ConnectionParams(const QString& databaseName, const DatabaseSettings& settings) {
    db::ConnectParams params;
    params.databaseName = databaseName;
    params.user = settings.user;
    params.password = platform::SecretVault().decrypt(settings.password);
    params.cachePages = settings.cachePages;
    return params;
}

} // namespace app
