#pragma once

#include "DbError.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace Firebird {
class IStatement;
class IMessageMetadata;
class IResultSet;
} // namespace Firebird

namespace db {

class Database;
class Transaction;

// Types of result fields as the program reads them.
enum class FieldType {
    SmallInt,
    Integer,
    BigInt,
    Float,
    Double,
    Numeric, // Numeric: scaled integer, read as double
    FixedText,
    Text,
    DateTime,
    Date,
    Time,
    Blob,
    TextBlob,
    Boolean,
    Null
};

// Layout of one field inside a Firebird message buffer.
struct FieldDesc {
    QString name;
    QString relation;
    FieldType kind = FieldType::Null;
    unsigned sqlType = 0; // without the nullable bit
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned charset = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

// What Query, Statement and StoredProc share: a prepared Firebird statement with
// named parameters, bound to a database and a transaction, and the decoding of
// its output fields. Prepares on first use and again when the text changed.
class SqlObject {
public:
    SqlObject(Database& database, Transaction& transaction);
    virtual ~SqlObject();
    SqlObject(const SqlObject&) = delete;
    SqlObject& operator=(const SqlObject&) = delete;

    Database& database() const { return *m_database; }
    Transaction& transaction() const;
    void setTransaction(Transaction& transaction);

    // Named parameters are looked up when the text is prepared; switch off for
    // texts that contain ":" on purpose (procedure bodies).
    void setParamCheck(bool on) { m_paramCheck = on; }

    void prepare();
    void unprepare() noexcept;
    // The database's plan of the text as it is prepared (prepares it when needed).
    QString plan();
    bool isPrepared() const { return m_statement != nullptr; }

    // Parameters, by name (case-insensitive, without ":") or by position.
    QStringList paramNames() const; // unique names in order of first use
    bool hasParam(const QString& name) const;
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    void setParamByIndex(int position, const QVariant& value);
    int paramCount() const;
    void clearParams();

    // Output fields of the prepared statement.
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    const FieldDesc& fieldDesc(int index) const { return m_fields.at(index); }
    int fieldIndex(const QString& name) const; // -1 when absent
    int fieldIndexOrThrow(const QString& name) const;

    // Firebird statement type (isc_info_sql_stmt_*) of the prepared text.
    unsigned statementType() const { return m_statementType; }
    bool isSelect() const;
    // Rows the last executed UPDATE or DELETE changed.
    qint64 rowsChanged();

protected:
    virtual QString currentSqlText() const = 0;

    // Runs the statement without a cursor; outputs (EXECUTE PROCEDURE) land in
    // outputBuffer().
    void executePrepared();
    void openResultSet();
    bool fetchResultRow(unsigned char* target); // false at the end
    void closeResultSet() noexcept;
    bool hasResultSet() const { return m_resultSet != nullptr; }

    unsigned outputLength() const { return m_outLength; }
    unsigned char* outputBuffer() { return m_outBuffer.data(); }
    const unsigned char* outputBuffer() const { return m_outBuffer.data(); }
    QVariant decodeField(const unsigned char* row, int index) const;
    bool fieldIsNull(const unsigned char* row, int index) const;

    // Called before the bound transaction commits or rolls back for good.
    virtual void transactionEnding() noexcept { closeResultSet(); }

private:
    friend class Database;
    friend class Transaction;
    void detachTransaction() noexcept;
    void encodeParams();
    QByteArray readBlob(const unsigned char* quad) const;
    void writeBlob(const QByteArray& data, unsigned char* quad);

    Database* m_database;
    Transaction* m_transaction;
    bool m_paramCheck = true;

    Firebird::IStatement* m_statement = nullptr;
    Firebird::IResultSet* m_resultSet = nullptr;
    Firebird::IMessageMetadata* m_inMeta = nullptr; // coerced input layout
    Firebird::IMessageMetadata* m_outMeta = nullptr;
    QString m_preparedText;
    unsigned m_statementType = 0;

    // Parameters: values per unique name, and the unique index of each position.
    QStringList m_paramNames;
    QHash<QString, int> m_paramIndex;
    std::vector<int> m_positionToParam;
    std::vector<QVariant> m_paramValues;
    // Input layout (coerced wire types) and its buffer.
    std::vector<FieldDesc> m_inFields;
    std::vector<unsigned char> m_inBuffer;

    std::vector<FieldDesc> m_fields;
    QHash<QString, int> m_fieldIndex;
    std::vector<unsigned char> m_outBuffer;
    unsigned m_outLength = 0;
};

} // namespace db
