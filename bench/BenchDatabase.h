#pragma once

// What the benchmarks share about their databases: a new file with the
// program's whole schema, and the floor's bare select.

#include "db/Database.h"
#include "db/FbApi.h"
#include "db/SchemaUpgrade.h"
#include "db/SqlParams.h"
#include "db/Transaction.h"
#include "util/UserMessages.h"

#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Creates `file` with the program's schema, open in `database`; ends the
// process with the reason when the schema cannot be built.
inline void CreateSchemaDatabase(db::Database& database, const QString& file,
                                 bool asyncWrites = false) {
    db::ConnectParams params;
    params.databaseName = file;
    params.asyncWrites = asyncWrites;
    database.create(params);
    util::RecordingUserMessages messages;
    db::UpgradeSchema(database, db::BuiltInUpgradeScript(), db::SchemaTargetVersion(), messages);
    if (!database.isOpen() || !messages.texts().isEmpty()) {
        std::fprintf(stderr, "schema failed: %s\n", qPrintable(messages.texts().join('\n')));
        std::exit(1);
    }
}

// The floor of a list: the select prepared straight through the client
// library, every parameter bound to `everyParameter`, and up to `rows` rows
// fetched. Returns the number of rows fetched.
inline int BareSelect(db::Database& database, db::Transaction& transaction,
                      db::fb::Status& status, const QString& sqlText, int32_t everyParameter,
                      int rows) {
    using namespace Firebird;
    const QByteArray wire = db::fb::toWire(db::toPositionalSql(sqlText).sql);
    ITransaction* tra = transaction.handle();
    IStatement* stmt = database.attachment()->prepare(&status, tra, 0, wire.constData(),
                                                      database.dialect(),
                                                      IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* in = stmt->getInputMetadata(&status);
    IMetadataBuilder* builder = in->getBuilder(&status);
    const unsigned params = in->getCount(&status);
    for (unsigned i = 0; i < params; ++i)
        builder->setType(&status, i, SQL_LONG + 1);
    IMessageMetadata* inMeta = builder->getMetadata(&status);
    builder->release();
    in->release();
    // Zeroed: every value given, no null indicator set.
    std::vector<unsigned char> inBuffer(inMeta->getMessageLength(&status), 0);
    for (unsigned i = 0; i < params; ++i)
        std::memcpy(inBuffer.data() + inMeta->getOffset(&status, i), &everyParameter,
                    sizeof everyParameter);
    IMessageMetadata* outMeta = stmt->getOutputMetadata(&status);
    std::vector<unsigned char> row(outMeta->getMessageLength(&status));
    IResultSet* cursor = stmt->openCursor(&status, tra, inMeta, inBuffer.data(), outMeta, 0);
    int fetched = 0;
    while (fetched < rows && cursor->fetchNext(&status, row.data()) == IStatus::RESULT_OK)
        ++fetched;
    cursor->close(&status);
    outMeta->release();
    inMeta->release();
    stmt->free(&status);
    return fetched;
}
