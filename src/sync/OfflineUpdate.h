#pragma once

// The catalog brought up to date without a connection: the code lists,
// manufacturers, goods and substitutes of another database file of the same
// schema (the source) are written into the local database through the same
// procedures as the online catalog update, in one local transaction.

#include "db/Database.h"
#include "db/Transaction.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <stdexcept>

namespace util {
class ChangeNotifications;
}

namespace synchro {

// A failure the user reads as it stands (Czech).
class OfflineUpdateError : public std::runtime_error {
public:
    explicit OfflineUpdateError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// What the copy reports while it runs.
class OfflineProgress {
public:
    virtual ~OfflineProgress() = default;
    virtual void begin(int rows) = 0; // a table starts: its row count
    virtual void step() = 0;          // one row written
};

// One offline update: the local database, the chosen source and the dates of both.
class OfflineUpdate {
public:
    // What choosing a source ended with.
    struct Choice {
        bool accepted = false;
        QString sourceDate; // the source's catalog date as shown; empty when it has none
        QString refusal;    // the message of a refused source
    };

    OfflineUpdate(db::Database& local, util::ChangeNotifications* changes);
    ~OfflineUpdate();

    // The local catalog date as shown: "null" when there is none.
    QString LocalDate();

    // Opens the file as the source and checks its schema version and catalog
    // date. A source that is refused is closed again; one that cannot be opened
    // or is of another schema version throws OfflineUpdateError (closed too).
    Choice ChooseSource(const QString& path);
    bool SourceOpen() const { return m_source && m_source->isOpen(); }
    void CloseSource();

    // Copies the catalog in one local transaction and records the source's
    // date for every account. A failure rolls everything back and throws. The
    // source is closed afterwards in every case.
    void Run(OfflineProgress& progress);

private:
    void copy(OfflineProgress& progress);

    db::Database& m_local;
    util::ChangeNotifications* m_changes;
    std::unique_ptr<db::Database> m_source;
    std::unique_ptr<db::Transaction> m_sourceTransaction;
    QString m_sourceDate;
};

// The schema version a database records, read in the given transaction (0
// without the table of versions).
int SchemaVersionIn(db::Transaction& transaction);

} // namespace synchro
