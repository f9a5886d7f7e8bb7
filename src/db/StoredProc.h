#pragma once

#include "Statement.h"

#include <QStringList>

namespace db {

// Executes a stored procedure by name: the input and output parameter names come
// from the database's own metadata, parameters are set and read by name, an
// input left unset is passed as NULL. Pointing the object at a procedure (again)
// starts from null inputs and null outputs, so nothing of an earlier call
// carries over. The statement is prepared once per procedure name.
class StoredProc {
public:
    StoredProc(Database& database, Transaction& transaction);

    void setProcedureName(const QString& name);
    const QString& procedureName() const { return m_name; }
    const QStringList& inputNames() const { return m_inputs; }
    const QStringList& outputNames() const { return m_outputs; }

    void setTransaction(Transaction& transaction) { m_statement.setTransaction(transaction); }
    Transaction& transaction() const { return m_statement.transaction(); }

    void setParam(const QString& name, const QVariant& value);
    // An output (null until execProc() succeeded), else the input value set.
    QVariant param(const QString& name) const;
    // Inputs back to null, outputs to null until the next execProc().
    void clearParams();

    void execProc();

    // "execute procedure NAME(id)" — the form used for procedures called with
    // one number.
    static void executeWithId(Transaction& transaction, const QString& procedureName, int id);

private:
    bool isOutput(const QString& name) const;

    Statement m_statement;
    QString m_name;
    QStringList m_inputs;
    QStringList m_outputs;
    bool m_executed = false;
};

// Checks that a name is a plain SQL identifier before it is put into SQL text.
QString checkedIdentifier(const QString& name);

} // namespace db
