/*
 * Looks up a procedure's input and output parameter names in the system tables and builds "execute
 * procedure NAME(:IN1,...)" from the inputs. That text is prepared once per name through one
 * Statement. Inputs are set by name on that statement, and after execProc() the outputs are read
 * from its row. A new name or clearParams() sets the inputs back to null and hides the outputs
 * until the next run. checkedIdentifier guards every name put into SQL text.
 */
#include "StoredProc.h"

#include "Transaction.h"

#include <QRegularExpression>

namespace db {

// Accepts, after trimming, a letter followed by at most 62 letters, digits, "_" or "$", and
// returns it upper-cased. " proc_a " becomes "PROC_A", while quoted or longer names throw.
QString checkedIdentifier(const QString& name) {
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    const QString trimmed = name.trimmed();
    if (!identifier.match(trimmed).hasMatch())
        throw DbError(QStringLiteral("Invalid SQL identifier \"%1\".").arg(name));
    return trimmed.toUpper();
}

StoredProc::StoredProc(Database& database, Transaction& transaction)
    : m_statement(database, transaction) {}

void StoredProc::setProcedureName(const QString& name) {
    const QString procedure = checkedIdentifier(name);
    // Every call starts from null inputs and no outputs, also when the object is
    // pointed at the procedure it already had.
    clearParams();
    if (procedure == m_name)
        return;
    m_name.clear();
    m_inputs.clear();
    m_outputs.clear();
    m_executed = false;

    // A separate Statement on the same database and transaction reads the metadata, so
    // m_statement's prepared text is left alone.
    Statement meta(m_statement.database(), m_statement.transaction());
    meta.setSql(QStringLiteral(
        "select trim(rdb$parameter_name) name, rdb$parameter_type kind "
        "from rdb$procedure_parameters where rdb$procedure_name = :name "
        "and rdb$package_name is null order by rdb$parameter_type, rdb$parameter_number"));
    meta.setParam(QStringLiteral("name"), procedure);
    meta.execute();
    while (!meta.eof()) {
        (meta.value(1).toInt() == 0 ? m_inputs : m_outputs) << meta.value(0).toString();
        meta.next();
    }
    // A procedure without parameters yields no rows, so its existence is checked in
    // rdb$procedures.
    bool exists = !m_inputs.isEmpty() || !m_outputs.isEmpty();
    if (!exists) {
        Statement check(m_statement.database(), m_statement.transaction());
        check.setSql(
            QStringLiteral("select 1 from rdb$procedures where rdb$procedure_name = :name"));
        check.setParam(QStringLiteral("name"), procedure);
        check.execute();
        exists = !check.eof();
    }
    if (!exists)
        throw DbError(QStringLiteral("Procedure %1 does not exist.").arg(procedure));

    QStringList markers;
    for (const QString& input : m_inputs)
        markers << QLatin1Char(':') + input;
    // Example: inputs A and B on procedure P give "execute procedure P(:A,:B)", and no inputs give
    // "execute procedure P".
    QString sql = QStringLiteral("execute procedure ") + procedure;
    if (!markers.isEmpty())
        sql += QLatin1Char('(') + markers.join(QLatin1Char(',')) + QLatin1Char(')');
    m_statement.setSql(sql);
    m_statement.prepare();
    // Preparing a new text keeps the values of inputs with the same names;
    // those belong to the previous procedure.
    m_statement.clearParams();
    m_name = procedure;
}

void StoredProc::clearParams() {
    m_statement.clearParams();
    m_executed = false;
}

bool StoredProc::isOutput(const QString& name) const {
    return m_outputs.contains(name.trimmed(), Qt::CaseInsensitive);
}

void StoredProc::setParam(const QString& name, const QVariant& value) {
    if (m_name.isEmpty())
        throw DbError(QStringLiteral("No procedure is set."));
    m_statement.setParam(name, value);
}

QVariant StoredProc::param(const QString& name) const {
    if (isOutput(name)) {
        if (m_executed)
            return m_statement.value(name.trimmed());
        // A name that is both an input and an output reads the input value until the procedure has
        // run.
        if (!m_inputs.contains(name.trimmed(), Qt::CaseInsensitive))
            return QVariant();
    }
    return m_statement.param(name);
}

void StoredProc::execProc() {
    if (m_name.isEmpty())
        throw DbError(QStringLiteral("No procedure is set."));
    // Reset first, so an execute that throws leaves the outputs reading as null.
    m_executed = false;
    m_statement.execute();
    m_executed = true;
}

void StoredProc::executeWithId(Transaction& transaction, const QString& procedureName, int id) {
    Statement statement(transaction.database(), transaction);
    statement.setSql(
        QStringLiteral("execute procedure %1(%2)").arg(checkedIdentifier(procedureName)).arg(id));
    statement.execute();
}

} // namespace db
