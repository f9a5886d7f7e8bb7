#pragma once

#include "Statement.h"

#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace db {

// Runs one statement of the program's own text for many rows of values with few
// engine calls: the rows gather and go as EXECUTE BLOCK statements carrying up to
// rowsPerBlock rows each, in the order they were added. The values are bound
// parameters; the block for a full set of rows is prepared once and reused, the
// rows left at flush() go in one shorter block.
//
// A block runs as one statement: when it fails, none of its rows is applied and
// they stay in pendingRows(), so that the caller can run them one by one to
// find the row that fails.
class BlockBatch {
public:
    struct Param {
        QString name; // used in the row statement as :NAME
        QString type; // its SQL type, e.g. "INTEGER", "VARCHAR(40)"
    };

    BlockBatch(Transaction& transaction, std::vector<Param> params, const QString& rowStatement,
               int rowsPerBlock = 100);
    ~BlockBatch();
    BlockBatch(const BlockBatch&) = delete;
    BlockBatch& operator=(const BlockBatch&) = delete;

    // One row, its values in the order of the parameters; runs a block when
    // rowsPerBlock rows have gathered.
    void add(std::vector<QVariant> row);
    // Runs the rows that have gathered.
    void flush();

    // What runs the engine call of a block (by default, the call itself on this
    // thread): a caller may run it elsewhere and wait for it. The statement is
    // prepared and its values are set before; the call only executes it.
    using Runner = std::function<void(const std::function<void()>& execute)>;
    void setRunner(Runner runner) { m_runner = std::move(runner); }

    // Rows added and not yet applied (after a failure: the failed block's rows).
    const std::vector<std::vector<QVariant>>& pendingRows() const { return m_rows; }
    void discardPending() { m_rows.clear(); }

    // The text of the block for the given number of rows.
    QString blockSql(int rows) const;

private:
    void run(Statement& statement);

    Transaction& m_transaction;
    std::vector<Param> m_params;
    QString m_rowStatement;
    int m_rowsPerBlock;
    Runner m_runner;
    std::unique_ptr<Statement> m_full;
    std::vector<std::vector<QVariant>> m_rows;
};

} // namespace db
