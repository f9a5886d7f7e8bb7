/*
 * Reads the schema version a Firebird database records in its VERSIONS table. It works out the
 * version this build targets from its file version and from the section markers of the built-in
 * upgrade script. To upgrade, UpgradeScriptLines picks the lines newer than the database, and
 * UpgradeSchema appends the version row and a commit, checks the whole text with ScriptRunner,
 * runs it asking the user about each failing statement, and reopens the connection. A DbError or
 * an invalid script inside UpgradeSchema ends with a message and a closed connection, not an
 * exception.
 */
#include "SchemaUpgrade.h"

#include "Database.h"
#include "Query.h"
#include "Script.h"
#include "Transaction.h"
#include "TransactionScope.h"
#include "util/ProgramValues.h"
#include "util/UserMessages.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace db {

int CurrentSchemaVersion(Database& database) {
    Query query(database, database.defaultTransaction());
    // The system table rdb$relations is asked first, because selecting from a missing VERSIONS
    // table would fail instead of giving 0.
    query.setSql(QStringLiteral(
        "select count(*) poc from rdb$relations r where r.rdb$relation_name='VERSIONS'"));
    query.open();
    if (query.value(QStringLiteral("POC")).toInt() == 0)
        return 0;
    query.setSql(QStringLiteral("select max(ver) v from VERSIONS"));
    query.open();
    return query.value(QStringLiteral("V")).toInt(); // an empty table gives null, i.e. 0
}

int SchemaTargetVersion(const QString& fileVersionText) {
    const QStringList parts = fileVersionText.split(QLatin1Char('.'));
    // Missing or non-numeric parts count as 0, so "10.2" gives 10*10000 + 2*100 + 0 = 100200.
    auto number = [&](int i) { return i < parts.size() ? parts.at(i).trimmed().toInt() : 0; };
    return number(0) * 10000 + number(1) * 100 + number(2);
}

int SchemaTargetVersion() {
    return SchemaTargetVersion(util::FileVersionText());
}

QStringList BuiltInUpgradeScript() {
    QFile file(QStringLiteral(":/db/upgrade.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("The built-in upgrade script is missing."));
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

namespace {

// The section number of a marker line: the second word when "[" and "]"
// separate words.
int sectionNumber(const QString& markerLine) {
    static const QRegularExpression brackets(QStringLiteral("[\\[\\]]+"));
    // Runs of brackets split the line, so "-- ver__[120]" gives the words "-- ver__" and "120",
    // and so the section 120; a second word that is not a whole number throws.
    const QStringList words = markerLine.split(brackets, Qt::SkipEmptyParts);
    bool ok = false;
    const int section = words.size() > 1 ? words.at(1).trimmed().toInt(&ok) : 0;
    if (!ok)
        throw DbError(
            QStringLiteral("Invalid section marker in the upgrade script: %1").arg(markerLine));
    return section;
}

bool isMarker(const QString& line) {
    return line.contains(QLatin1String("ver__["));
}

} // namespace

int ScriptSchemaVersion(const QStringList& script) {
    int last = 0;
    for (const QString& line : script)
        if (isMarker(line))
            last = sectionNumber(line);
    return last;
}

int BuiltInSchemaVersion() {
    // Computed once, at the first call, which is the only time the script is loaded and scanned
    // for this.
    static const int version =
        std::max(SchemaTargetVersion(), ScriptSchemaVersion(BuiltInUpgradeScript()));
    return version;
}

QStringList UpgradeScriptLines(const QStringList& script, int current) {
    QStringList lines;
    bool started = false;
    for (const QString& line : script) {
        if (!started) {
            // Lines before the first marker numbered above current are dropped, and from that
            // marker on every line is kept, later markers included. With markers 100, 200 and 300
            // and current 200, the run starts at the line of marker 300; with current 300 nothing
            // is kept.
            if (!isMarker(line) || current >= sectionNumber(line))
                continue;
            started = true;
        }
        lines << line;
    }
    return lines;
}

void UpgradeSchema(Database& database, const QStringList& script, int targetVersion,
                   util::UserMessages& messages) {
    using util::UserMessages;
    Transaction& transaction = database.defaultTransaction();
    try {
        const int current = CurrentSchemaVersion(database);
        if (current >= targetVersion)
            return;

        ScriptRunner runner(database, transaction);
        QStringList lines = UpgradeScriptLines(script, current);
        // The target is recorded even when the script's last section is lower, and the final
        // commit makes the version row permanent together with the script's tail.
        lines << QStringLiteral("insert into versions(ver,datum) values(%1,'now');")
                     .arg(targetVersion)
              << QStringLiteral("commit work;");
        runner.setScript(lines);

        // The whole text is parsed before anything runs, so a malformed script changes nothing in
        // the database.
        if (!runner.validate()) {
            messages.plain(QStringLiteral("Update DB script contains errors!"));
            database.forceClose();
            return;
        }
        runner.setErrorHandler([&](const ScriptStatement& statement, const DbError&) {
            // Skip goes on with the next statement; Stop makes execute rethrow the statement's
            // error into the catch below.
            const bool ignore =
                messages.ask(UserMessages::Icon::Error,
                             QStringLiteral("Došlo k chybě při updgradu DB!\r\r") + statement.sql +
                                 QStringLiteral("\r\r") + QStringLiteral("Ignorovat?"));
            return ignore ? ScriptRunner::ErrorAction::Skip : ScriptRunner::ErrorAction::Stop;
        });
        // What the script's own "commit work" lines committed stays; the rest
        // is committed at the end, or rolled back when the run stops.
        {
            TransactionScope scope(transaction);
            runner.execute();
        }
        // The engine keeps the procedures and triggers it compiled before the
        // script changed their tables: one compiled earlier would insert null
        // into a column added since (not its default). A new attachment
        // compiles them against the new schema.
        if (database.isOpen()) {
            const ConnectParams params = database.params();
            database.forceClose();
            database.open(params);
        }
    } catch (const DbError& error) {
        messages.error(QStringLiteral("Došlo k chybě při aktualizaci databáze.\r") +
                       error.message());
        database.forceClose();
    }
}

void UpgradeSchema(Database& database) {
    // The script and the version are loaded before the call, so a missing resource or a malformed
    // marker throws from here instead of being reported by UpgradeSchema.
    UpgradeSchema(database, BuiltInUpgradeScript(), BuiltInSchemaVersion(), util::userMessages());
}

} // namespace db
