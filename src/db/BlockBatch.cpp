#include "BlockBatch.h"

#include "StoredProc.h"
#include "Transaction.h"

#include <QRegularExpression>

namespace db {

BlockBatch::BlockBatch(Transaction& transaction, std::vector<Param> params, const QString& rowStatement,
                       int rowsPerBlock)
    : m_transaction(transaction), m_params(std::move(params)), m_rowStatement(rowStatement.trimmed()),
      m_rowsPerBlock(std::max(1, rowsPerBlock)) {
    if (m_params.empty())
        throw DbError(QStringLiteral("A block batch needs at least one parameter."));
    static const QRegularExpression typeText(QStringLiteral("^[A-Za-z][A-Za-z0-9_ (),]*$"));
    for (Param& param : m_params) {
        param.name = checkedIdentifier(param.name);
        if (!typeText.match(param.type).hasMatch())
            throw DbError(QStringLiteral("Invalid SQL type \"%1\".").arg(param.type));
    }
    while (m_rowStatement.endsWith(QLatin1Char(';')))
        m_rowStatement.chop(1);
    m_rows.reserve(size_t(m_rowsPerBlock));
}

BlockBatch::~BlockBatch() = default;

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
    if (!m_full) {
        m_full = std::make_unique<Statement>(m_transaction.database(), m_transaction);
        m_full->setParamCheck(false);
        m_full->setSql(blockSql(m_rowsPerBlock));
    }
    run(*m_full);
}

void BlockBatch::flush() {
    if (m_rows.empty())
        return;
    if (int(m_rows.size()) == m_rowsPerBlock && m_full) {
        run(*m_full);
        return;
    }
    Statement rest(m_transaction.database(), m_transaction);
    rest.setParamCheck(false);
    rest.setSql(blockSql(int(m_rows.size())));
    run(rest);
}

void BlockBatch::run(Statement& statement) {
    statement.prepare();
    const int columns = int(m_params.size());
    for (size_t row = 0; row < m_rows.size(); ++row)
        for (int column = 0; column < columns; ++column)
            statement.setParamByIndex(int(row) * columns + column, m_rows[row][size_t(column)]);
    if (m_runner)
        m_runner([&statement] { statement.execute(); });
    else
        statement.execute();
    m_rows.clear();
}

} // namespace db
