#pragma once

#include "db/Database.h"

#include <QFile>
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

// Removes a file when the scope ends, however the test leaves it: for files a
// test puts where the program looks for them.
class RemovedAtEnd {
public:
    explicit RemovedAtEnd(QString path) : m_path(std::move(path)) {}
    ~RemovedAtEnd() { QFile::remove(m_path); }
    RemovedAtEnd(const RemovedAtEnd&) = delete;
    RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;

private:
    QString m_path;
};

// Connection parameters of an embedded database file.
db::ConnectParams embedded(const QString& file);

// Creates an empty dialect-1 WIN1250 database file and returns it open.
std::unique_ptr<db::Database> createEmptyDatabase(const QString& file);

// Opens a copy of a database that holds this build's whole schema. The schema is
// built once per test program through the upgrade script and copied per test.
std::unique_ptr<db::Database> openSchemaDatabase(const QString& file);

} // namespace testsupport
