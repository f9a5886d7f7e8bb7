/*
 * Wraps one Firebird statement bound to a database and a transaction. SQL text is prepared into a
 * statement handle with its input and output layouts. Values set by parameter name or position are
 * encoded into the input buffer, and the statement is then executed or opened as a cursor whose
 * rows the caller fetches and decodes field by field into QVariant. Each object stays in its
 * Database's and Transaction's object sets from construction to destruction, and moves between
 * transaction sets on setTransaction. Encoding and decoding need a prior prepare, which the
 * setters, plan and execution methods call; it returns at once while the text is unchanged.
 */
#include "SqlObject.h"

#include "Database.h"
#include "FbApi.h"
#include "SqlParams.h"
#include "Transaction.h"

#include <QDateTime>
#include <cmath>
#include <cstring>
#include <limits>

namespace db {

namespace {

// Firebird dates count days from 17 Nov 1858 (Modified Julian Day); times count
// ten-thousandths of a second.
constexpr qint64 MjdToJulianDay = 2400001;

QDate decodeDate(ISC_DATE d) {
    return QDate::fromJulianDay(qint64(d) + MjdToJulianDay);
}
QTime decodeTime(ISC_TIME t) {
    // Firebird times count ten-thousandths of a second and QTime counts milliseconds, so the last
    // digit is dropped: 123456789 becomes 12345678 ms, which is 03:25:45.678, and encodeTime gives
    // back 123456780.
    return QTime::fromMSecsSinceStartOfDay(int(t / 10));
}
ISC_DATE encodeDate(const QDate& d) {
    return ISC_DATE(d.toJulianDay() - MjdToJulianDay);
}
ISC_TIME encodeTime(const QTime& t) {
    return ISC_TIME(t.msecsSinceStartOfDay()) * 10;
}

template <class T> T readRaw(const unsigned char* p) {
    // memcpy reads a value at any offset of the message buffer without relying on its alignment.
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}
template <class T> void writeRaw(unsigned char* p, T value) {
    std::memcpy(p, &value, sizeof value);
}

FieldType kindOf(unsigned type, int subType, int scale) {
    switch (type) {
    case SQL_SHORT:
        // A nonzero scale marks a fixed-point column stored as an integer, such as NUMERIC(9,2).
        return scale ? FieldType::Numeric : FieldType::SmallInt;
    case SQL_LONG:
        return scale ? FieldType::Numeric : FieldType::Integer;
    case SQL_INT64:
        return scale ? FieldType::Numeric : FieldType::BigInt;
    case SQL_FLOAT:
        return FieldType::Float;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return FieldType::Double;
    case SQL_TEXT:
        return FieldType::FixedText;
    case SQL_VARYING:
        return FieldType::Text;
    case SQL_TIMESTAMP:
        return FieldType::DateTime;
    case SQL_TYPE_DATE:
        return FieldType::Date;
    case SQL_TYPE_TIME:
        return FieldType::Time;
    case SQL_BLOB:
        // Blob sub-type 1 is text; every other sub-type is treated as binary.
        return subType == 1 ? FieldType::TextBlob : FieldType::Blob;
    case SQL_BOOLEAN:
        return FieldType::Boolean;
    default:
        return FieldType::Null;
    }
}

std::vector<FieldDesc> describe(Firebird::IMessageMetadata* meta, fb::Status* st) {
    std::vector<FieldDesc> fields;
    const unsigned count = meta->getCount(st);
    fields.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        FieldDesc f;
        const char* alias = meta->getAlias(st, i);
        const char* field = meta->getField(st, i);
        // An empty alias falls back to the column name, and names are trimmed and upper-cased so
        // that lookups only need to upper-case the name asked for.
        f.name = QString::fromLatin1(alias && *alias ? alias : field).trimmed().toUpper();
        f.relation = QString::fromLatin1(meta->getRelation(st, i)).trimmed();
        // The low bit of a Firebird type marks a nullable column; clearing it lets the switches
        // compare against the plain SQL_* values.
        f.sqlType = meta->getType(st, i) & ~1u;
        f.subType = meta->getSubType(st, i);
        f.scale = meta->getScale(st, i);
        f.length = meta->getLength(st, i);
        f.charset = meta->getCharSet(st, i);
        f.offset = meta->getOffset(st, i);
        f.nullOffset = meta->getNullOffset(st, i);
        f.kind = kindOf(f.sqlType, f.subType, f.scale);
        fields.push_back(f);
    }
    return fields;
}

DbError conversionError(const QVariant& value, const QString& target) {
    return DbError(QStringLiteral("Cannot convert the value \"%1\" to %2.")
                       .arg(value.toString().left(80), target));
}

qint64 toInteger(const QVariant& value, qint64 min, qint64 max) {
    bool ok = false;
    qint64 result = 0;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Doubles are rounded to the nearest integer, halves away from zero. The 0.5 slack admits
        // values that round into range, so 32767.4 fits a SMALLINT while 32767.6 is refused as not
        // convertible.
        ok = std::isfinite(d) && d >= double(min) - 0.5 && d <= double(max) + 0.5;
        result = ok ? qint64(std::llround(d)) : 0;
        break;
    }
    case QMetaType::Bool:
        result = value.toBool() ? 1 : 0;
        ok = true;
        break;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        // Text must hold a whole integer after trimming, so "12.0" or "1e3" is refused.
        result = value.toString().trimmed().toLongLong(&ok);
        break;
    default:
        result = value.toLongLong(&ok);
        break;
    }
    if (!ok)
        throw conversionError(value, QStringLiteral("an integer"));
    // An integer value out of the parameter's range ends here, for example 70000 for a SMALLINT.
    if (result < min || result > max)
        throw DbError(
            QStringLiteral("Arithmetic overflow: %1 does not fit the parameter.").arg(result));
    return result;
}

double toDouble(const QVariant& value) {
    bool ok = false;
    double d = 0;
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray)
        d = value.toString().trimmed().toDouble(&ok); // "." as decimal separator, any locale
    else
        d = value.toDouble(&ok);
    if (!ok)
        throw conversionError(value, QStringLiteral("a number"));
    return d;
}

QString numberText(const QVariant& value) {
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', 17 - 2);
    return value.toString();
}

QDateTime toDateTime(const QVariant& value) {
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    const QString text = value.toString().trimmed();
    // "now" in any letter case stands for the local current time, taken at encoding.
    if (text.compare(QLatin1String("now"), Qt::CaseInsensitive) == 0)
        return QDateTime::currentDateTime();
    // The formats are tried in order and the first that parses wins; text matching none of them
    // throws.
    for (const char* format :
         {"dd.MM.yyyy hh:mm:ss", "d.M.yyyy h:m:s", "dd.MM.yyyy hh:mm", "d.M.yyyy",
          "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd"}) {
        QDateTime dt = QDateTime::fromString(text, QLatin1String(format));
        if (dt.isValid())
            return dt;
    }
    throw conversionError(value, QStringLiteral("a date"));
}

// The layout in which parameters are handed to Firebird: values are converted
// by the program into a small set of wire types (texts as VARYING of the
// declared length, scaled and floating numbers as DOUBLE); Firebird converts
// those to what the statement declares.
Firebird::IMessageMetadata* coercedInputMetadata(Firebird::IStatement* statement, fb::Status* st) {
    Firebird::IMessageMetadata* original = statement->getInputMetadata(st);
    Firebird::IMetadataBuilder* builder = nullptr;
    try {
        builder = original->getBuilder(st);
        const unsigned count = original->getCount(st);
        for (unsigned i = 0; i < count; ++i) {
            const unsigned type = original->getType(st, i) & ~1u;
            const bool scaled = original->getScale(st, i) != 0;
            // Every type gets +1, the nullable flag, so the null indicator written by encodeParams
            // is read even for a parameter declared not null.
            switch (type) {
            case SQL_TEXT:
            case SQL_VARYING:
            case SQL_NULL:
                builder->setType(st, i, SQL_VARYING + 1);
                // Texts and untyped parameters become VARYING of the declared length, at least 1;
                // an untyped parameter has no charset of its own and is given NONE.
                builder->setLength(st, i, std::max(1u, original->getLength(st, i)));
                if (type == SQL_NULL)
                    builder->setCharSet(st, i, fb::CharsetNone);
                break;
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64:
                if (!scaled) {
                    builder->setType(st, i, type + 1);
                    break;
                }
                [[fallthrough]];
            case SQL_FLOAT:
            case SQL_D_FLOAT:
            case SQL_DOUBLE:
                // Fixed-point integers join the floating types as a plain DOUBLE with scale 0, and
                // the server converts the value to the declared scale.
                builder->setType(st, i, SQL_DOUBLE + 1);
                builder->setSubType(st, i, 0);
                builder->setLength(st, i, sizeof(double));
                builder->setScale(st, i, 0);
                break;
            default:
                builder->setType(st, i, type + 1);
                break;
            }
        }
        // The caller owns the returned metadata; the builder and the original are released on both
        // paths.
        Firebird::IMessageMetadata* coerced = builder->getMetadata(st);
        builder->release();
        original->release();
        return coerced;
    } catch (...) {
        if (builder)
            builder->release();
        original->release();
        throw;
    }
}

} // namespace

SqlObject::SqlObject(Database& database, Transaction& transaction)
    : m_database(&database), m_transaction(&transaction) {
    m_database->m_sqlObjects.insert(this);
    m_transaction->m_sqlObjects.insert(this);
}

SqlObject::~SqlObject() {
    unprepare();
    // m_transaction is null after detachTransaction, which leaves the transaction's set as it was.
    if (m_transaction)
        m_transaction->m_sqlObjects.erase(this);
    m_database->m_sqlObjects.erase(this);
}

Transaction& SqlObject::transaction() const {
    if (!m_transaction)
        throw DbError(QStringLiteral("No transaction is bound to the statement."));
    return *m_transaction;
}

void SqlObject::setTransaction(Transaction& transaction) {
    if (m_transaction == &transaction)
        return;
    // An open cursor belongs to the old transaction, so it is closed before the switch.
    closeResultSet();
    if (m_transaction)
        m_transaction->m_sqlObjects.erase(this);
    m_transaction = &transaction;
    m_transaction->m_sqlObjects.insert(this);
}

void SqlObject::detachTransaction() noexcept {
    closeResultSet();
    // Only the pointer is cleared; transaction() throws from now on until setTransaction binds
    // another transaction.
    m_transaction = nullptr;
}

bool SqlObject::isSelect() const {
    return m_statementType == isc_info_sql_stmt_select ||
           m_statementType == isc_info_sql_stmt_select_for_upd;
}

// ---- preparing ---------------------------------------------------------------

void SqlObject::prepare() {
    const QString text = currentSqlText();
    // An already prepared text that has not changed is reused together with its parameter values.
    if (m_statement && text == m_preparedText)
        return;
    unprepare();
    if (text.trimmed().isEmpty())
        throw DbError(QStringLiteral("The SQL text is empty."));

    PositionalSql parsed;
    // With the check on, named parameters are turned into positional markers and their names are
    // recorded by position; otherwise the text goes to the server as it is and every marker
    // becomes an unnamed slot.
    if (m_paramCheck)
        parsed = toPositionalSql(text);
    else
        parsed.sql = text;
    const QByteArray wire = fb::toWire(parsed.sql);
    Firebird::IAttachment* attachment = m_database->attachment();
    Firebird::ITransaction* tra = transaction().handle();

    unsigned inCount = 0;
    fb::call([&](fb::Status* st) {
        m_statement =
            attachment->prepare(st, tra, wire.size(), wire.constData(), m_database->dialect(),
                                Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        m_statementType = m_statement->getType(st);
        m_outMeta = m_statement->getOutputMetadata(st);
        m_fields = describe(m_outMeta, st);
        m_outLength = m_outMeta->getMessageLength(st);
        m_inMeta = coercedInputMetadata(m_statement, st);
        m_inFields = describe(m_inMeta, st);
        // Buffers get at least one byte, so data() is never null for a statement without
        // parameters or fields.
        m_inBuffer.assign(std::max(1u, m_inMeta->getMessageLength(st)), 0);
        inCount = unsigned(m_inFields.size());
    });
    m_outBuffer.assign(std::max(1u, m_outLength), 0);
    m_fieldIndex.clear();
    // Inserting from the last field back leaves the first occurrence of a name in the index.
    for (int i = int(m_fields.size()) - 1; i >= 0; --i) {
        // A repeated name gets "_1", "_2"...; the first occurrence keeps the name.
        m_fieldIndex.insert(m_fields[i].name, i);
    }
    for (int i = 0, n = int(m_fields.size()); i < n; ++i) {
        // Renaming skips names already taken: fields ID, ID, ID_1 become ID, ID_2, ID_1, because
        // ID_1 already names the third field.
        if (m_fieldIndex.value(m_fields[i].name) != i) {
            int k = 1;
            while (m_fieldIndex.contains(m_fields[i].name + QStringLiteral("_%1").arg(k)))
                ++k;
            m_fields[i].name += QStringLiteral("_%1").arg(k);
            m_fieldIndex.insert(m_fields[i].name, i);
        }
    }

    // Parameter slots: one per unique name, one per unnamed marker. Values set
    // before (by name) survive a new text.
    const QHash<QString, int> oldIndex = m_paramIndex;
    const std::vector<QVariant> oldValues = m_paramValues;
    m_paramNames.clear();
    m_paramIndex.clear();
    m_paramValues.clear();
    m_positionToParam.assign(inCount, 0);
    // Positions that share a name share one slot: "a = :X or b = :X" has two positions and one
    // slot, so one setParam sets both.
    for (unsigned pos = 0; pos < inCount; ++pos) {
        const QString name = pos < unsigned(parsed.namesByPosition.size())
                                 ? parsed.namesByPosition.at(pos)
                                 : QString();
        int slot = name.isEmpty() ? -1 : m_paramIndex.value(name, -1);
        if (slot < 0) {
            slot = int(m_paramValues.size());
            // A name carried over from the previous text keeps its value; new names and unnamed
            // markers start as null.
            auto old = oldIndex.find(name);
            m_paramValues.push_back(
                !name.isEmpty() && old != oldIndex.end() ? oldValues[old.value()] : QVariant());
            m_paramNames << name;
            if (!name.isEmpty())
                m_paramIndex.insert(name, slot);
        }
        m_positionToParam[pos] = slot;
    }
    m_preparedText = text;
}

QString SqlObject::plan() {
    if (!m_statement || currentSqlText() != m_preparedText)
        prepare();
    QString text;
    fb::call([&](fb::Status* st) {
        const char* plan = m_statement->getPlan(st, false);
        // The false asks for the plain plan text, not the detailed one.
        text = plan ? fb::fromWire(QByteArray(plan)).trimmed() : QString();
    });
    return text;
}

void SqlObject::unprepare() noexcept {
    closeResultSet();
    if (m_inMeta) {
        m_inMeta->release();
        m_inMeta = nullptr;
    }
    if (m_outMeta) {
        m_outMeta->release();
        m_outMeta = nullptr;
    }
    if (m_statement) {
        fb::Status* st = fb::status();
        try {
            // If free fails, the handle is released without being freed so the reference is not
            // kept.
            m_statement->free(st);
        } catch (const Firebird::FbException&) {
            m_statement->release();
        }
        m_statement = nullptr;
    }
    // Clearing the text makes the next prepare start from scratch.
    m_preparedText.clear();
    m_statementType = 0;
}

// ---- parameters --------------------------------------------------------------

QStringList SqlObject::paramNames() const {
    QStringList names;
    for (const QString& n : m_paramNames)
        if (!n.isEmpty())
            names << n;
    return names;
}

bool SqlObject::hasParam(const QString& name) const {
    return m_paramIndex.contains(name.toUpper());
}

void SqlObject::setParam(const QString& name, const QVariant& value) {
    if (!m_statement || currentSqlText() != m_preparedText)
        prepare();
    // Names are stored upper-cased; most callers already write them so.
    auto it = m_paramIndex.constFind(name);
    // The exact name is tried first and then its upper-case form; param and hasParam only try the
    // upper-case form.
    if (it == m_paramIndex.constEnd())
        it = m_paramIndex.constFind(name.toUpper());
    if (it == m_paramIndex.constEnd())
        throw DbError(QStringLiteral("Parameter %1 not found.").arg(name));
    m_paramValues[it.value()] = value;
}

QVariant SqlObject::param(const QString& name) const {
    auto it = m_paramIndex.constFind(name.toUpper());
    if (it == m_paramIndex.constEnd())
        throw DbError(QStringLiteral("Parameter %1 not found.").arg(name));
    return m_paramValues[it.value()];
}

void SqlObject::setParamByIndex(int position, const QVariant& value) {
    if (!m_statement || currentSqlText() != m_preparedText)
        prepare();
    if (position < 0 || position >= int(m_positionToParam.size()))
        throw DbError(QStringLiteral("Parameter index %1 out of range.").arg(position));
    // Through the shared slot, this also changes every other position that has the same name.
    m_paramValues[m_positionToParam[position]] = value;
}

int SqlObject::paramCount() const {
    return int(m_positionToParam.size());
}

void SqlObject::clearParams() {
    for (QVariant& v : m_paramValues)
        v = QVariant();
}

void SqlObject::encodeParams() {
    const size_t count = m_positionToParam.size();
    // Texts are converted first; one longer than its parameter is refused the
    // way Firebird refuses it, never cut.
    std::vector<QByteArray> texts(count);
    for (size_t pos = 0; pos < count; ++pos) {
        const QVariant& value = m_paramValues[m_positionToParam[pos]];
        const FieldDesc& f = m_inFields[pos];
        // A parameter coerced to VARYING may get any value: byte arrays go as they are, dates in
        // day.month.year form, and numbers and other values as their text.
        if (f.sqlType != SQL_VARYING || !value.isValid() || value.isNull())
            continue;
        if (value.typeId() == QMetaType::QByteArray)
            texts[pos] = value.toByteArray();
        else if (value.typeId() == QMetaType::QDateTime)
            texts[pos] =
                value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")).toLatin1();
        else if (value.typeId() == QMetaType::QDate)
            texts[pos] = value.toDate().toString(QStringLiteral("dd.MM.yyyy")).toLatin1();
        else
            texts[pos] = fb::toWire(numberText(value));
        // Length is counted in bytes of the converted text against the declared length: 12 bytes
        // against a length of 10 throws before this call writes anything to the buffer.
        if (unsigned(texts[pos].size()) > f.length)
            throw DbError(
                QStringLiteral("arithmetic exception, numeric overflow, or string truncation\n"
                               "-string right truncation\n"
                               "-expected length %1, actual %2")
                    .arg(f.length)
                    .arg(texts[pos].size()),
                -802, isc_arith_except);
    }

    unsigned char* buffer = m_inBuffer.data();
    for (size_t pos = 0; pos < count; ++pos) {
        const QVariant& value = m_paramValues[m_positionToParam[pos]];
        const FieldDesc& f = m_inFields[pos];
        unsigned char* p = buffer + f.offset;
        const bool isNull = !value.isValid() || value.isNull();
        // An indicator of -1 marks null and 0 a value; a null parameter's data bytes are left as
        // they were.
        writeRaw<short>(buffer + f.nullOffset, isNull ? -1 : 0);
        if (isNull)
            continue;
        switch (f.sqlType) {
        case SQL_VARYING: {
            const QByteArray& t = texts[pos];
            // VARYING data is a two-byte length followed by the bytes, which the first pass has
            // checked to fit.
            writeRaw<unsigned short>(p, static_cast<unsigned short>(t.size()));
            std::memcpy(p + 2, t.constData(), size_t(t.size()));
            break;
        }
        case SQL_SHORT:
            // Each integer type gets the range of its width, so an out-of-range value throws
            // instead of wrapping.
            writeRaw<short>(p, short(toInteger(value, SHRT_MIN, SHRT_MAX)));
            break;
        case SQL_LONG:
            writeRaw<ISC_LONG>(p, ISC_LONG(toInteger(value, INT_MIN, INT_MAX)));
            break;
        case SQL_INT64:
            writeRaw<ISC_INT64>(p, toInteger(value, std::numeric_limits<qint64>::min(),
                                             std::numeric_limits<qint64>::max()));
            break;
        case SQL_DOUBLE:
            // Scaled integers and floating types were coerced to DOUBLE, so all of them are
            // written here.
            writeRaw<double>(p, toDouble(value));
            break;
        case SQL_TIMESTAMP: {
            const QDateTime dt = toDateTime(value);
            ISC_TIMESTAMP ts{encodeDate(dt.date()), encodeTime(dt.time())};
            writeRaw(p, ts);
            break;
        }
        case SQL_TYPE_DATE:
            writeRaw<ISC_DATE>(p, encodeDate(toDateTime(value).date()));
            break;
        case SQL_TYPE_TIME: {
            // A QTime is used as it is; any other value goes through toDateTime and keeps only its
            // time, so "now" gives the current time.
            const QTime t =
                value.typeId() == QMetaType::QTime ? value.toTime() : toDateTime(value).time();
            writeRaw<ISC_TIME>(p, encodeTime(t));
            break;
        }
        case SQL_BOOLEAN:
            writeRaw<FB_BOOLEAN>(p, value.toBool() ? FB_TRUE : FB_FALSE);
            break;
        case SQL_BLOB: {
            // A QByteArray goes in as bytes and any other value as its text. The blob is created
            // in the bound transaction, and its id is written to the parameter.
            const QByteArray data = value.typeId() == QMetaType::QByteArray
                                        ? value.toByteArray()
                                        : fb::toWire(value.toString());
            writeBlob(data, p);
            break;
        }
        default:
            throw DbError(QStringLiteral("Unsupported parameter type %1.").arg(f.sqlType));
        }
    }
}

// ---- execution ---------------------------------------------------------------

void SqlObject::executePrepared() {
    prepare();
    closeResultSet();
    encodeParams();
    Firebird::ITransaction* tra = transaction().handle();
    fb::call([&](fb::Status* st) {
        // Output is passed only when the statement has result fields, as for a procedure or an
        // insert that returns values.
        m_statement->execute(st, tra, m_inMeta, m_inBuffer.data(),
                             m_fields.empty() ? nullptr : m_outMeta,
                             m_fields.empty() ? nullptr : m_outBuffer.data());
    });
}

void SqlObject::openResultSet() {
    prepare();
    closeResultSet();
    encodeParams();
    Firebird::ITransaction* tra = transaction().handle();
    fb::call([&](fb::Status* st) {
        // The cursor's rows are laid out by m_outMeta, and fetchResultRow copies them into
        // whatever buffer it is given.
        m_resultSet = m_statement->openCursor(st, tra, m_inMeta, m_inBuffer.data(), m_outMeta, 0);
    });
}

bool SqlObject::fetchResultRow(unsigned char* target) {
    if (!m_resultSet)
        return false;
    const int result = fb::call([&](fb::Status* st) { return m_resultSet->fetchNext(st, target); });
    // Any other result, the end of the rows included, closes the cursor, so later calls return
    // false at once.
    if (result == Firebird::IStatus::RESULT_OK)
        return true;
    closeResultSet();
    return false;
}

void SqlObject::closeResultSet() noexcept {
    if (!m_resultSet)
        return;
    fb::Status* st = fb::status();
    try {
        // As in unprepare, a failing close releases the handle instead.
        m_resultSet->close(st);
    } catch (const Firebird::FbException&) {
        m_resultSet->release();
    }
    m_resultSet = nullptr;
}

// ---- output fields -----------------------------------------------------------

int SqlObject::fieldIndex(const QString& name) const {
    // The lookup ignores letter case because the index holds upper-case names, suffixed ones such
    // as ID_1 included.
    return m_fieldIndex.value(name.toUpper(), -1);
}

int SqlObject::fieldIndexOrThrow(const QString& name) const {
    const int index = fieldIndex(name);
    if (index < 0)
        throw DbError(QStringLiteral("Field %1 not found.").arg(name));
    return index;
}

bool SqlObject::fieldIsNull(const unsigned char* row, int index) const {
    // Any nonzero indicator counts as null.
    return readRaw<short>(row + m_fields[index].nullOffset) != 0;
}

QVariant SqlObject::decodeField(const unsigned char* row, int index) const {
    const FieldDesc& f = m_fields[index];
    if (readRaw<short>(row + f.nullOffset) != 0)
        return QVariant();
    const unsigned char* p = row + f.offset;
    // Firebird scales are negative: with scale -2, the stored 12345 gives 12345 / 10^2 = 123.45.
    const auto scaled = [&](double raw) { return raw / std::pow(10.0, -f.scale); };
    switch (f.sqlType) {
    case SQL_SHORT:
        return f.scale ? QVariant(scaled(readRaw<short>(p))) : QVariant(int(readRaw<short>(p)));
    case SQL_LONG:
        return f.scale ? QVariant(scaled(readRaw<ISC_LONG>(p)))
                       : QVariant(int(readRaw<ISC_LONG>(p)));
    case SQL_INT64:
        return f.scale ? QVariant(scaled(double(readRaw<ISC_INT64>(p))))
                       : QVariant(qlonglong(readRaw<ISC_INT64>(p)));
    case SQL_FLOAT:
        return QVariant(double(readRaw<float>(p)));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return QVariant(readRaw<double>(p));
    case SQL_TEXT: {
        const char* data = reinterpret_cast<const char*>(p);
        // Text in the OCTETS charset is binary and is returned whole, padding included.
        if (f.charset == fb::CharsetOctets)
            return QByteArray(data, f.length);
        // Fixed text comes blank-padded; the program works with the trimmed value.
        qsizetype n = f.length;
        while (n > 0 && data[n - 1] == ' ')
            --n;
        return fb::fromWire(data, n);
    }
    case SQL_VARYING: {
        // VARYING data starts with its two-byte byte count.
        const unsigned short n = readRaw<unsigned short>(p);
        const char* data = reinterpret_cast<const char*>(p + 2);
        if (f.charset == fb::CharsetOctets)
            return QByteArray(data, n);
        return fb::fromWire(data, n);
    }
    case SQL_TIMESTAMP: {
        const auto ts = readRaw<ISC_TIMESTAMP>(p);
        return QDateTime(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time));
    }
    case SQL_TYPE_DATE:
        return decodeDate(readRaw<ISC_DATE>(p));
    case SQL_TYPE_TIME:
        return decodeTime(readRaw<ISC_TIME>(p));
    case SQL_BOOLEAN:
        return QVariant(readRaw<FB_BOOLEAN>(p) != FB_FALSE);
    case SQL_BLOB: {
        const QByteArray data = readBlob(p);
        // Text blobs are decoded unless their charset is OCTETS; binary blobs come back as bytes.
        if (f.subType == 1 && f.charset != fb::CharsetOctets)
            return fb::fromWire(data);
        return data;
    }
    default:
        return QVariant();
    }
}

QByteArray SqlObject::readBlob(const unsigned char* quadBytes) const {
    // The blob is opened in the bound transaction, which must still be active.
    if (!m_transaction || !m_transaction->isActive())
        throw DbError(
            QStringLiteral("A blob field can be read only while its transaction is active."));
    ISC_QUAD id = readRaw<ISC_QUAD>(quadBytes);
    Firebird::IAttachment* attachment = m_database->attachment();
    Firebird::ITransaction* tra = m_transaction->handle();
    QByteArray data;
    fb::call([&](fb::Status* st) {
        Firebird::IBlob* blob = attachment->openBlob(st, tra, &id, 0, nullptr);
        try {
            char chunk[65535];
            for (;;) {
                unsigned length = 0;
                // RESULT_SEGMENT means the chunk filled up before the segment ended. Both it and
                // RESULT_OK append the data, and any other result, such as the end of the blob,
                // stops the loop.
                const int result = blob->getSegment(st, sizeof chunk, chunk, &length);
                if (result == Firebird::IStatus::RESULT_OK ||
                    result == Firebird::IStatus::RESULT_SEGMENT)
                    data.append(chunk, length);
                else
                    break;
            }
            blob->close(st);
        } catch (...) {
            // On failure the blob is released without being closed, and the error passes on.
            blob->release();
            throw;
        }
    });
    return data;
}

void SqlObject::writeBlob(const QByteArray& data, unsigned char* quadBytes) {
    Firebird::IAttachment* attachment = m_database->attachment();
    Firebird::ITransaction* tra = transaction().handle();
    ISC_QUAD id{};
    fb::call([&](fb::Status* st) {
        Firebird::IBlob* blob = attachment->createBlob(st, tra, &id, 0, nullptr);
        try {
            constexpr qsizetype segment = 32768;
            // Data goes in segments of 32768 bytes, so 70000 bytes are written as 32768, 32768 and
            // 4464; empty data creates an empty blob.
            for (qsizetype offset = 0; offset < data.size(); offset += segment) {
                const qsizetype n = std::min(segment, data.size() - offset);
                blob->putSegment(st, unsigned(n), data.constData() + offset);
            }
            blob->close(st);
        } catch (...) {
            blob->release();
            throw;
        }
    });
    // The new blob's id is what the parameter carries.
    writeRaw(quadBytes, id);
}

qint64 SqlObject::rowsChanged() {
    if (!m_statement)
        return 0;
    // isc_info_sql_records: a list of counters by kind of change.
    const unsigned char items[] = {isc_info_sql_records, isc_info_end};
    unsigned char buffer[64] = {};
    fb::call([&](fb::Status* st) {
        m_statement->getInfo(st, sizeof items, items, sizeof buffer, buffer);
    });
    qint64 changed = 0;
    // The reply must start with the item byte; any other first byte gives 0.
    if (buffer[0] != isc_info_sql_records)
        return 0;
    // After the header comes a list of counters, each a kind byte, a two-byte length and a value
    // of that length; the bounds checks stop the walk at the buffer's end.
    const unsigned char* p = buffer + 3; // item, two bytes of length
    const unsigned char* end = buffer + sizeof buffer;
    while (p < end && *p != isc_info_end) {
        const unsigned char kind = *p++;
        if (p + 2 > end)
            break;
        const int length = isc_portable_integer(p, 2);
        p += 2;
        if (p + length > end)
            break;
        const qint64 count = isc_portable_integer(p, short(length));
        p += length;
        // Only update and delete counts are summed; insert and select counts are read past and
        // ignored, so an insert gives 0.
        if (kind == isc_info_req_update_count || kind == isc_info_req_delete_count)
            changed += count;
    }
    return changed;
}

} // namespace db
