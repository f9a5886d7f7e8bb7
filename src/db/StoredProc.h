#pragma once

#include "Statement.h"

#include <QStringList>

namespace db {

// Executes a stored procedure by name: the input and output parameter names come
// from the database's own metadata, parameters are set and read by name, an
// input left unset is passed as NULL. The statement is prepared once per
// procedure name.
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
    // An output after execProc(), else the input value set.
    QVariant param(const QString& name) const;
    void clearParams() { m_statement.clearParams(); }

    void execProc();

    // "execute procedure NAME(id)" — the form used for procedures called with
    // one number.
    static void executeWithId(Transaction& transaction, const QString& procedureName, int id);

private:
    Statement m_statement;
    QString m_name;
    QStringList m_inputs;
    QStringList m_outputs;
    bool m_executed = false;
};

// Checks that a name is a plain SQL identifier before it is put into SQL text.
QString checkedIdentifier(const QString& name);

} // namespace db
