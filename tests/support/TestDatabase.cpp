/*
 * Gives tests embedded database files, either empty or holding the full schema. openSchemaDatabase
 * copies a template that is built once, on first use, by running the upgrade script on an empty
 * database.
 */
#include "TestDatabase.h"

#include "db/SchemaUpgrade.h"
#include "util/UserMessages.h"

#include <QFile>
#include <stdexcept>

namespace testsupport {

db::ConnectParams embedded(const QString& file) {
    db::ConnectParams params;
    params.databaseName = file;
    params.user = QStringLiteral("SYSDBA");
    params.asyncWrites = true; // scratch files: no need to wait for the disk
    return params;
}

std::unique_ptr<db::Database> createEmptyDatabase(const QString& file) {
    auto database = std::make_unique<db::Database>();
    database->create(embedded(file));
    return database;
}

namespace {
const QString& schemaTemplate() {
    // Both statics live until the program ends, so the template is built only on the first call.
    static QTemporaryDir dir;
    static const QString file = [] {
        const QString path = dir.filePath(QStringLiteral("template.fdb"));
        auto database = createEmptyDatabase(path);
        util::RecordingUserMessages messages;
        db::UpgradeSchema(*database, db::BuiltInUpgradeScript(), db::BuiltInSchemaVersion(),
                          messages);
        // A closed database is taken as the sign that the upgrade failed; its messages go into the
        // exception.
        if (!database->isOpen())
            throw std::runtime_error(
                ("The schema script failed: " + messages.texts().join(QLatin1Char('\n')))
                    .toStdString());
        // Closing releases the file before it is copied.
        database->forceClose();
        return path;
    }();
    return file;
}
} // namespace

std::unique_ptr<db::Database> openSchemaDatabase(const QString& file) {
    // QFile::copy does not overwrite, so the target file must not exist yet.
    if (!QFile::copy(schemaTemplate(), file))
        throw std::runtime_error("Cannot copy the schema template database.");
    // Gives the owner read and write on the copy, whatever permissions it took from the template.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    auto database = std::make_unique<db::Database>();
    database->open(embedded(file));
    return database;
}

} // namespace testsupport
