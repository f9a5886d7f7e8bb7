#pragma once

#include "Statement.h"

#include <QVariant>
#include <deque>
#include <functional>
#include <future>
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
//
// With runInBackground(), the engine calls of the blocks run on a worker thread
// of the batch, one block at a time and in order, while the caller gathers the
// rows of the next block: the time the engine spends on a block (mostly writing
// pages) overlaps the caller's work of reading and converting the next rows. Up
// to two full blocks are handed over at a time, so that the worker goes on with
// the next one as soon as a block ends instead of waiting for the caller to
// notice the end and hand the next one over.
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
    // Runs the rows that have gathered and waits until every block has run.
    void flush();

    // Waits for the block running on the worker (given its future; it must not
    // return before the block has ended, even when it throws), e.g. while a
    // window keeps processing its events. By default a plain wait.
    using Waiter = std::function<void(std::future<void>& done)>;
    // From now on full blocks run on the batch's worker thread. add() hands a
    // full block over and returns; it waits for the oldest block handed over
    // only when two are still waiting or running. A failure of a block is thrown
    // by the add() or flush() that waits for it; the failed block's rows are then
    // in pendingRows() (rows gathered or handed over after them are dropped and
    // never run). While a block runs, the caller makes no engine calls of its own
    // in the batch's transaction.
    void runInBackground(Waiter waiter = {});

    // Waits for every block handed to the worker; throws a failure as add() does.
    void waitForBlock();

    // Rows added and not yet applied (after a failure: the failed block's rows).
    const std::vector<std::vector<QVariant>>& pendingRows() const { return m_rows; }
    void discardPending() { m_rows.clear(); }

    // The text of the block for the given number of rows.
    QString blockSql(int rows) const;

private:
    class Worker;

    // Runs the gathered rows as one block of the statement: on the worker, or
    // here when there is none.
    void start(Statement& statement);
    void waitForOldest();
    void bindAndExecute(Statement& statement, const std::vector<std::vector<QVariant>>& rows) const;

    // A block handed to the worker: its rows and the future of its run.
    struct Handed {
        std::vector<std::vector<QVariant>> rows;
        std::future<void> done;
    };

    Transaction& m_transaction;
    std::vector<Param> m_params;
    QString m_rowStatement;
    int m_rowsPerBlock;
    std::unique_ptr<Statement> m_full;
    std::unique_ptr<Statement> m_rest;
    std::vector<std::vector<QVariant>> m_rows;
    std::deque<Handed> m_handed; // oldest first; a deque keeps the rows in place
    std::unique_ptr<Worker> m_worker;
    Waiter m_waiter;
    bool m_skipHanded = false; // on the worker: a block failed, the later ones do not run
};

} // namespace db
