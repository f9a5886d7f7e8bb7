/*
 * Builds the new-database options from the INI settings and the first user, then hands them to the
 * database layer, which creates the file.
 */
#include "app/FirstStart.h"

#include "app/DatabaseChoice.h"
#include "db/NewDatabase.h"

#include <QFile>
#include <QSettings>

namespace app {

void CreateFirstStartDatabase(const QString& file, const QString& iniPath, const FirstUser& user,
                              util::UserMessages& messages) {
    const DatabaseSettings settings = ReadDatabaseSettings(iniPath);
    db::NewDatabaseOptions options;
    options.connection = ConnectionParams(file, settings);
    options.localLogin = user.login.trimmed();
    options.localPassword = user.password;
    // RemoteServer and RemotePort are read only when the INI exists. Otherwise the options keep
    // their own defaults, and a missing port reads as 0.
    if (QFile::exists(iniPath)) {
        const QSettings ini(iniPath, QSettings::IniFormat);
        options.remoteServer = ini.value(QStringLiteral("SETUP/RemoteServer")).toString();
        options.remotePort = ini.value(QStringLiteral("SETUP/RemotePort"), 0).toInt();
    }
    db::CreateLocalDatabase(options, messages);
}

} // namespace app
