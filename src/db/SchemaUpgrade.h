#pragma once

#include <QString>
#include <QStringList>

namespace util {
class UserMessages;
}

namespace db {

class Database;

// Recorded schema version: the highest VERSIONS.VER, 0 without the table or rows.
int CurrentSchemaVersion(Database& database);
// a*10000 + b*100 + c of the first three numbers of a file version ("9.0.0.0" -> 90000).
int SchemaTargetVersion(const QString& fileVersionText);
int SchemaTargetVersion(); // of this build

// The built-in upgrade script: the whole schema from version 0, in sections
// marked "ver__[N]".
QStringList BuiltInUpgradeScript();

// The number of the script's last section marker (0 without markers). Throws
// DbError for a malformed marker.
int ScriptSchemaVersion(const QStringList& script);
// The schema version this build brings a database to: the file version's
// number, or the built-in script's last section when that one is newer (a
// schema step shipped before the program's version number moved on).
int BuiltInSchemaVersion();

// Brings an older database to the target version by running the part of the
// script newer than the database and recording the target. On failure it tells
// the user and closes the connection.
void UpgradeSchema(Database& database, const QStringList& script, int targetVersion,
                   util::UserMessages& messages);
// The built-in script to BuiltInSchemaVersion(), program-wide messages.
void UpgradeSchema(Database& database);

// The lines of the script that run for a database at version `current`
// (without the appended version row). Throws DbError for a malformed marker.
QStringList UpgradeScriptLines(const QStringList& script, int current);

} // namespace db
