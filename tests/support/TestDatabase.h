#pragma once

#include "db/Database.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

// A fresh folder per test, removed afterwards.
class TempFolder {
public:
    QString path(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Connection parameters of an embedded database file.
db::ConnectParams embedded(const QString& file);

// Creates an empty dialect-1 WIN1250 database file and returns it open.
std::unique_ptr<db::Database> createEmptyDatabase(const QString& file);

// Opens a copy of a database that holds this build's whole schema. The schema is
// built once per test program through the upgrade script and copied per test.
std::unique_ptr<db::Database> openSchemaDatabase(const QString& file);

} // namespace testsupport
