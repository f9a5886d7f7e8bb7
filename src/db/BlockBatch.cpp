/*
 * Carries out the batch declared in the header. The constructor checks the parameters and trims
 * the row statement; add() gathers rows and starts a block once rowsPerBlock have gathered;
 * flush() sends what is left. start() either binds and executes at once or hands the rows to one
 * Worker thread, whose futures queue in m_handed. waitForOldest() takes those futures oldest
 * first; on a failure it puts the failed block's rows back as pending and empties the queue.
 */
#include "BlockBatch.h"

#include "StoredProc.h"
#include "Transaction.h"

#include <QRegularExpression>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace db {

// One thread for all blocks of a batch, taking one task at a time.
class BlockBatch::Worker {
public:
    Worker() : m_thread([this] { loop(); }) {}
    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    // Tasks run in the order they were posted.
    std::future<void> post(std::function<void()> work) {
        std::packaged_task<void()> task(std::move(work));
        std::future<void> done = task.get_future();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_one();
        return done;
    }

private:
    void loop() {
        for (;;) {
            std::packaged_task<void()> task;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // On stop, the loop still runs every queued task before returning, so each posted
                // future gets a result before join() ends.
                m_wake.wait(lock, [this] { return !m_tasks.empty() || m_stop; });
                if (m_tasks.empty())
                    return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task(); // a failure goes into the task's future
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::packaged_task<void()>> m_tasks;
    bool m_stop = false;
    std::thread m_thread; // last: starts once the members above exist
};

BlockBatch::BlockBatch(Transaction& transaction, std::vector<Param> params, const QString& rowStatement,
                       int rowsPerBlock)
    : m_transaction(transaction), m_params(std::move(params)), m_rowStatement(rowStatement.trimmed()),
      m_rowsPerBlock(std::max(1, rowsPerBlock)) {
    if (m_params.empty())
        throw DbError(QStringLiteral("A block batch needs at least one parameter."));
    // The type is pasted into the block header as text, so it may hold only letters, digits,
    // underscores, spaces, parentheses and commas, e.g. "NUMERIC(15,2)".
    static const QRegularExpression typeText(QStringLiteral("^[A-Za-z][A-Za-z0-9_ (),]*$"));
    for (Param& param : m_params) {
        param.name = checkedIdentifier(param.name);
        if (!typeText.match(param.type).hasMatch())
            throw DbError(QStringLiteral("Invalid SQL type \"%1\".").arg(param.type));
    }
    // blockSql() ends each row statement with its own semicolon.
    while (m_rowStatement.endsWith(QLatin1Char(';')))
        m_rowStatement.chop(1);
    m_rows.reserve(size_t(m_rowsPerBlock));
}

BlockBatch::~BlockBatch() {
    // A block still running uses the statements and rows of the batch.
    for (Handed& block : m_handed)
        block.done.wait();
}

void BlockBatch::runInBackground(Waiter waiter) {
    if (!m_worker)
        m_worker = std::make_unique<Worker>();
    m_waiter = std::move(waiter);
}

QString BlockBatch::blockSql(int rows) const {
    // Each row's parameters get their own names, R<row>_<NAME>.
    QString header;
    QString body;
    for (int row = 0; row < rows; ++row) {
        const QString prefix = QStringLiteral("R%1_").arg(row);
        QString statement = m_rowStatement;
        for (const Param& param : m_params) {
            header += (header.isEmpty() ? QString() : QStringLiteral(", ")) + prefix + param.name +
                      QLatin1Char(' ') + param.type + QStringLiteral(" = ?");
            // With two rows and a parameter ID INTEGER, the header becomes "R0_ID INTEGER = ?,
            // R1_ID INTEGER = ?" and ":id" in row 1 becomes ":R1_ID". \b leaves ":IDX" as it is.
            const QRegularExpression marker(QStringLiteral(":%1\\b").arg(param.name),
                                            QRegularExpression::CaseInsensitiveOption);
            statement.replace(marker, QLatin1Char(':') + prefix + param.name);
        }
        body += QStringLiteral("  ") + statement + QStringLiteral(";\n");
    }
    return QStringLiteral("EXECUTE BLOCK (") + header + QStringLiteral(")\nAS\nBEGIN\n") + body +
           QStringLiteral("END");
}

void BlockBatch::add(std::vector<QVariant> row) {
    if (row.size() != m_params.size())
        throw DbError(QStringLiteral("A row of %1 values for %2 parameters.")
                          .arg(row.size())
                          .arg(m_params.size()));
    m_rows.push_back(std::move(row));
    if (int(m_rows.size()) < m_rowsPerBlock)
        return;
    // A failure of the oldest block is thrown here, and m_rows is replaced by that block's rows,
    // so the rows just gathered are dropped.
    if (m_handed.size() >= 2)
        waitForOldest();
    if (!m_full) {
        m_full = std::make_unique<Statement>(m_transaction.database(), m_transaction);
        m_full->setParamCheck(false);
        m_full->setSql(blockSql(m_rowsPerBlock));
    }
    start(*m_full);
}

void BlockBatch::flush() {
    // Earlier blocks end first so that rows apply in order.
    waitForBlock();
    if (m_rows.empty())
        return;
    // A remainder of exactly rowsPerBlock happens after a failed wait has put a full block's rows
    // back. It reuses the prepared full block, while e.g. 37 rows get a 37-row block built anew.
    if (int(m_rows.size()) == m_rowsPerBlock && m_full) {
        start(*m_full);
    } else {
        m_rest = std::make_unique<Statement>(m_transaction.database(), m_transaction);
        m_rest->setParamCheck(false);
        m_rest->setSql(blockSql(int(m_rows.size())));
        start(*m_rest);
    }
    waitForBlock();
}

void BlockBatch::start(Statement& statement) {
    // Without a worker, m_rows is cleared only after execute() returns, so on a failure the rows
    // stay pending.
    if (!m_worker) {
        bindAndExecute(statement, m_rows);
        m_rows.clear();
        return;
    }
    Handed& block = m_handed.emplace_back();
    block.rows.swap(m_rows);
    m_rows.reserve(size_t(m_rowsPerBlock));
    // The task reads the rows through this pointer. The entry stays in m_handed until its future
    // has been waited on.
    const std::vector<std::vector<QVariant>>* rows = &block.rows;
    block.done = m_worker->post([this, &statement, rows] {
        // Once one block fails, each later block ends with an error without touching the engine.
        if (m_skipHanded)
            throw DbError(QStringLiteral("An earlier block failed."));
        try {
            bindAndExecute(statement, *rows);
        } catch (...) {
            m_skipHanded = true;
            throw;
        }
    });
}

// On a failure of the block its rows go back to pendingRows(); the blocks
// handed over after it end without running.
void BlockBatch::waitForOldest() {
    Handed& block = m_handed.front();
    // The waiter must not return before the block ends; get() then returns at once or rethrows the
    // block's failure.
    if (m_waiter)
        m_waiter(block.done);
    try {
        block.done.get();
    } catch (...) {
        m_rows = std::move(block.rows);
        m_handed.pop_front();
        // The later blocks end without running because of m_skipHanded, and their rows are
        // dropped.
        for (Handed& later : m_handed)
            later.done.wait();
        m_handed.clear();
        m_skipHanded = false; // the worker has no task left
        throw;
    }
    m_handed.pop_front();
}

void BlockBatch::waitForBlock() {
    while (!m_handed.empty())
        waitForOldest();
}

void BlockBatch::bindAndExecute(Statement& statement, const std::vector<std::vector<QVariant>>& rows) const {
    statement.prepare();
    const int columns = int(m_params.size());
    // Parameters are numbered row by row in the header's order. With 3 parameters, row 2 column 1
    // binds index 7.
    for (size_t row = 0; row < rows.size(); ++row)
        for (int column = 0; column < columns; ++column)
            statement.setParamByIndex(int(row) * columns + column, rows[row][size_t(column)]);
    statement.execute();
}

} // namespace db
