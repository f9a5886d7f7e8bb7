#pragma once

#include "DbError.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace db {

class Database;
class Transaction;

// One statement of an SQL script, as the script parser found it.
struct ScriptStatement {
    enum class Kind { Sql, Commit, Rollback };
    Kind kind = Kind::Sql;
    QString sql;  // text without its terminator
    int line = 0; // 1-based line where the statement starts
};

struct ParsedScript {
    std::vector<ScriptStatement> statements;
    QString error; // empty when the script is well-formed
    bool ok() const { return error.isEmpty(); }
};

// Splits a script at its terminator (";" until a SET TERM changes it), skipping
// comments and quoted texts. "COMMIT [WORK]" and "ROLLBACK [WORK]" become
// commands of the runner; SET TERM, SET AUTODDL, SET NAMES and SET SQL DIALECT are
// handled by the parser. Anything that is not a statement the runner knows, a
// statement without terminator at the end, or an unterminated comment or text
// makes the script malformed.
ParsedScript parseScript(const QString& text);

// Runs a script statement by statement in one transaction. A failing statement
// goes to the error handler, which may skip it; otherwise the run stops with the
// statement's error.
class ScriptRunner {
public:
    enum class ErrorAction { Stop, Skip };
    using ErrorHandler = std::function<ErrorAction(const ScriptStatement&, const DbError&)>;

    ScriptRunner(Database& database, Transaction& transaction);

    QStringList& script() { return m_script; }
    void setScript(const QStringList& lines) { m_script = lines; }
    void setErrorHandler(ErrorHandler handler) { m_onError = std::move(handler); }
    void setProgress(std::function<void(int done, int total)> progress) {
        m_progress = std::move(progress);
    }

    // Syntax check; the message of the first fault goes to *message.
    bool validate(QString* message = nullptr) const;
    // Throws DbError when a statement fails and is not skipped.
    void execute();

    Transaction& transaction() const { return *m_transaction; }

private:
    void run(const ScriptStatement& statement);

    Database* m_database;
    Transaction* m_transaction;
    QStringList m_script;
    ErrorHandler m_onError;
    std::function<void(int, int)> m_progress;
};

} // namespace db
