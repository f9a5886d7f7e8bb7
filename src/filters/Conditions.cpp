/*
 * Turns a user's list of filter conditions into SQL text and stores named filters in the database.
 * Condition definitions (TCondSet) for one sada are read from F_SET joined with F_SET_SADA. Each
 * TCondition copies a definition and adds an operator index into a table chosen by its kind, an
 * AND/OR index and a value. TConditions owns the list and calls the optional m_changed callback
 * after changes. It renders the list as SQL lines with OR runs in parentheses and wrapped lines,
 * and saves or loads it through F_SAVES (one row per filter) and F_SAVE (one row per condition).
 * Each database call runs in its own TransactionScope on a private transaction.
 */
#include "filters/Conditions.h"

#include "db/Database.h"
#include "db/Query.h"
#include "db/Statement.h"
#include "db/StoredProc.h"
#include "db/Transaction.h"
#include "db/TransactionScope.h"
#include "util/ProgramValues.h"
#include "util/SqlText.h"

#include <algorithm>
#include <cmath>

namespace filters {

namespace {

// A line of the filter text grows to at most this many characters.
constexpr int MaxLineLength = 249;

const QString WrongOperator = QStringLiteral("Nepřípustná hodnota operátoru!");
const QString WrongAndOr = QStringLiteral("Nepřípustná hodnota logického operátoru!");

// The message names the condition and shows the value as ValueStr renders it.
QString wrongNumber(const QString& name, const QString& value) {
    return QStringLiteral("Podmínka \"%1\": hodnota \"%2\" není číslo!").arg(name, value);
}

QString wrongDate(const QString& name, const QString& value) {
    return QStringLiteral("Podmínka \"%1\": hodnota \"%2\" není datum!").arg(name, value);
}

// A value read as a number: numeric types as they are, texts strictly in the
// program's number format; infinities and NaN are no numbers.
bool asNumber(const QVariant& value, double* number) {
    // A text such as "abc" fails parsing; a double infinity converts but is refused by isfinite.
    bool ok = false;
    if (util::IsNumericValue(value))
        *number = value.toDouble(&ok);
    else
        ok = util::AppFormatSettings().parseFloat(value.toString(), number);
    return ok && std::isfinite(*number);
}

// A value that goes into SQL as a number: checked, and written in the
// program's number format. Anything else is refused.
QString checkedNumber(const TCondition& condition) {
    double number = 0;
    if (!asNumber(condition.ValueVar, &number))
        throw FilterError(wrongNumber(condition.Name, condition.ValueStr()));
    // The number is written anew rather than passed through, so only text that parsed as a number
    // reaches the SQL.
    return util::FloatToSqlText(false, number);
}

// A date value as dd.mm.yyyy (with the time when it is not midnight), quoted.
QString checkedDate(const TCondition& condition) {
    const QVariant& value = condition.ValueVar;
    QDateTime dateTime;
    // A QDate becomes midnight of that day; any other variant type is parsed as text, and an
    // invalid result throws.
    if (value.typeId() == QMetaType::QDate)
        dateTime = QDateTime(value.toDate(), QTime(0, 0));
    else if (value.typeId() == QMetaType::QDateTime)
        dateTime = value.toDateTime();
    else
        dateTime = util::AppFormatSettings().parseDateTime(value.toString());
    if (!dateTime.isValid())
        throw FilterError(wrongDate(condition.Name, condition.ValueStr()));
    return util::SqlQuoted(util::AppFormatSettings().formatDateTime(dateTime));
}

// Only the first %s is replaced; for example format "x in (%s) or y=%s" with text "1" gives "x in
// (1) or y=%s", and a format without %s comes back unchanged.
QString fillFormat(const QString& format, const QString& text) {
    QString result = format;
    const qsizetype at = result.indexOf(QStringLiteral("%s"));
    if (at >= 0)
        result.replace(at, 2, text);
    return result;
}

} // namespace

TOpTyp OpTypFromCode(const QString& typeCode) {
    // The first character of the type code decides; an empty code becomes 0 and falls to the
    // default, as do "N" and "D".
    switch (typeCode.isEmpty() ? char16_t(0) : typeCode.at(0).unicode()) {
    case u'L':
        return TOpTyp::opLookUp;
    case u'S':
        return TOpTyp::opString;
    case u'B':
        return TOpTyp::opLogic;
    default: // "N", "D" and unknown codes
        return TOpTyp::opNum;
    }
}

const QStringList& OperatorTexts(TOpTyp kind) {
    // An operator index is a position in one of these lists and F_SAVE.OP stores that index, so
    // reordering entries changes what saved filters mean.
    static const QStringList num = {"=", "<", ">", "<=", ">=", "!=", "NULL"};
    static const QStringList lookUp = {"=", "!=", "NULL"};
    static const QStringList string = {"=", "!=", QStringLiteral("Na začátku"),
                                       QStringLiteral("Kdekoliv"), "NULL"};
    // Logic conditions have two entries; SqlText maps index 0 to "=1" and any other index to "=0".
    static const QStringList logic = {"ANO", "NE"};
    switch (kind) {
    case TOpTyp::opLookUp:
        return lookUp;
    case TOpTyp::opString:
        return string;
    case TOpTyp::opLogic:
        return logic;
    case TOpTyp::opNum:
        break;
    }
    return num;
}

const QStringList& AndOrTexts() {
    // Index 0 is AND and index 1 is OR; SqlLines and LoadSaved test for 1.
    static const QStringList texts = {"AND", "OR"};
    return texts;
}

// ---------------------------------------------------------------------------

void TCondition::SetOperatorIndex(int index) {
    // The index is checked against the table of the current OpTyp, so OpTyp must be set first, as
    // NewCondition does through SetDefinition.
    if (index < 0 || index >= OperatorTexts(OpTyp).size())
        throw FilterError(WrongOperator);
    m_operator = index;
}

QString TCondition::Operator() const {
    const QStringList& texts = OperatorTexts(OpTyp);
    // Yields an empty text when the index no longer fits the table, for example after OpTyp was
    // changed to a kind with fewer operators.
    return m_operator >= 0 && m_operator < texts.size() ? texts.at(m_operator) : QString();
}

void TCondition::SetOperator(const QString& text) {
    const qsizetype index = OperatorTexts(OpTyp).indexOf(text);
    if (index < 0)
        throw FilterError(WrongOperator);
    m_operator = int(index);
}

void TCondition::SetAndOrIndex(int index) {
    if (index < 0 || index >= AndOrTexts().size())
        throw FilterError(WrongAndOr);
    m_andOr = index;
}

QString TCondition::AndOr() const {
    return m_andOr >= 0 && m_andOr < AndOrTexts().size() ? AndOrTexts().at(m_andOr) : QString();
}

void TCondition::SetAndOr(const QString& text) {
    const qsizetype index = AndOrTexts().indexOf(text);
    if (index < 0)
        throw FilterError(WrongAndOr);
    m_andOr = int(index);
}

QString TCondition::ValueStr() const {
    // Without a value the result is empty; doubles go through FloatToSqlText, dates use the
    // program's format, and anything else uses toString.
    if (!HasValue())
        return QString();
    switch (ValueVar.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return util::FloatToSqlText(false, ValueVar.toDouble());
    case QMetaType::QDate:
        return util::AppFormatSettings().formatDate(ValueVar.toDate());
    case QMetaType::QDateTime:
        return util::AppFormatSettings().formatDateTime(ValueVar.toDateTime());
    default:
        return ValueVar.toString();
    }
}

void TCondition::SetDefinition(const TCondSet& definition) {
    Name = definition.name;
    Field = definition.field;
    TypeCode = definition.typeCode;
    OpTyp = definition.opTyp;
    LookSql = definition.lookSql;
    Subquery = definition.subquery;
    IdSet = definition.id;
}

// Builds "(Field op value)" with the value checked by kind: "D" is a quoted date, "N" and "LI" a
// number, "S" an upper-cased comparison with collation, and any other kind a quoted text. For
// example, an "S" condition with the "Kdekoliv" operator and the value abc gives "(Upper(Field)
// LIKE Upper(" with the quoted "%abc%" and ") collate pxw_csy)". The result stays empty when there
// is no value, the operator is not NULL and the kind is not logic, and SqlLines skips such
// conditions.
QString TCondition::SqlText() const {
    const QString op = Operator();
    QString text;
    if (HasValue()) {
        // Lookup codes starting "LI" compare as numbers, while other lookup codes fall through to
        // the quoted-text branch.
        const QChar kind = TypeCode.isEmpty() ? QChar() : TypeCode.at(0);
        const QChar second = TypeCode.size() > 1 ? TypeCode.at(1) : QChar();
        const QString open = QStringLiteral("(") + Field + op + QLatin1Char(' ');
        if (kind == u'D') {
            text = open + checkedDate(*this) + QLatin1Char(')');
        } else if (kind == u'L' && second == u'I') {
            text = open + checkedNumber(*this) + QLatin1Char(')');
        } else if (kind == u'N') {
            text = open + checkedNumber(*this) + QLatin1Char(')');
        } else if (kind == u'S') {
            const QString upperField = QStringLiteral("(Upper(") + Field + QStringLiteral(") ");
            const QString tail = QStringLiteral(") collate pxw_csy)");
            if (op == QStringLiteral("Na začátku"))
                text = upperField + QStringLiteral("LIKE Upper(") +
                       util::SqlQuotedOutsideMarkers(ValueStr() + '%') + tail;
            else if (op == QStringLiteral("Kdekoliv"))
                text = upperField + QStringLiteral("LIKE Upper(") +
                       util::SqlQuotedOutsideMarkers('%' + ValueStr() + '%') + tail;
            else
                text = upperField + op + QStringLiteral(" Upper(") +
                       util::SqlQuotedOutsideMarkers(ValueStr()) + tail;
        } else {
            // Lookups keyed by text and any other kind: a text literal.
            text = open + util::SqlQuotedOutsideMarkers(ValueStr()) + QLatin1Char(')');
        }
    }
    // A NULL operator replaces any value text, so a condition without a value still yields "(Field
    // IS NULL)".
    if (op.contains(QStringLiteral("NULL")))
        text = QStringLiteral("(") + Field + QStringLiteral(" IS ") + op + QLatin1Char(')');
    // Logic conditions ignore their value and operator text entirely and test the field against 1
    // or 0.
    if (OpTyp == TOpTyp::opLogic)
        text = QStringLiteral("(") + Field +
               (m_operator == 0 ? QStringLiteral("=1)") : QStringLiteral("=0)"));
    // A non-blank Subquery wraps the finished text through its first %s; an empty text is never
    // wrapped.
    if (!text.isEmpty() && !Subquery.trimmed().isEmpty())
        text = fillFormat(Subquery, text);
    return text;
}

// New conditions join with AND; an operatorIndex outside the table of the definition's kind throws
// FilterError.
TCondition NewCondition(const TCondSet& definition, int operatorIndex) {
    TCondition condition;
    condition.SetDefinition(definition);
    condition.SetOperatorIndex(operatorIndex);
    condition.SetAndOrIndex(0);
    return condition;
}

// Copies the definition, builds the name from nameFormat with text, and puts the key into the
// field's first %s. A key that reads as a number is written as a number, and any other key is
// written as a quoted text.
TCondSet CompleteParameterised(const TCondSet& definition, const QVariant& key,
                               const QString& text) {
    TCondSet completed = definition;
    completed.name = fillFormat(definition.nameFormat, text);
    double number = 0;
    completed.field = fillFormat(
        definition.field, asNumber(key, &number) ? util::FloatToSqlText(false, number)
                                                 : util::SqlQuotedOutsideMarkers(key.toString()));
    return completed;
}

// Each pair is an operator and a date. PosledniTyden spans eight days including today (today minus
// 7 to today). The month cases work from the first of today's month: TentoMesic ends one day
// before the next month starts, and MinulyMesic runs from one month earlier to the day before
// monthStart, so addMonths handles the turn of the year.
std::vector<std::pair<QString, QDate>> DateDefConditions(DateDef which, const QDate& today) {
    const QString eq = QStringLiteral("=");
    const QString from = QStringLiteral(">=");
    const QString to = QStringLiteral("<=");
    const QDate monthStart(today.year(), today.month(), 1);
    switch (which) {
    case DateDef::Dnes:
        return {{eq, today}};
    case DateDef::Vcera:
        return {{eq, today.addDays(-1)}};
    case DateDef::PosledniTyden:
        return {{from, today.addDays(-7)}, {to, today}};
    case DateDef::TentoMesic:
        return {{from, monthStart}, {to, monthStart.addMonths(1).addDays(-1)}};
    case DateDef::MinulyMesic:
        return {{from, monthStart.addMonths(-1)}, {to, monthStart.addDays(-1)}};
    case DateDef::Letos:
        return {{from, QDate(today.year(), 1, 1)}, {to, QDate(today.year(), 12, 31)}};
    case DateDef::Loni:
        return {{from, QDate(today.year() - 1, 1, 1)}, {to, QDate(today.year() - 1, 12, 31)}};
    }
    // Reached only for a value outside the enumerators, giving no conditions.
    return {};
}

// ---------------------------------------------------------------------------

TConditions::TConditions(db::Database& database, int sada, QString leadingAndOr)
    : m_database(database), m_transaction(std::make_unique<db::Transaction>(database)),
      m_sada(sada), m_leading(std::move(leadingAndOr)) {}

TConditions::~TConditions() {
    m_changed = nullptr; // a view going away with us is not told
    m_items.clear();
}

// Without a callback, changes go unreported.
void TConditions::changed() {
    if (m_changed)
        m_changed();
}

void TConditions::NotifyChanged() {
    changed();
}

// Replaces the definitions with those of this sada, ordered by NAME. The type code is trimmed
// before OpTypFromCode and the first-character tests read it.
void TConditions::LoadDefinitions() {
    m_definitions.clear();
    db::TransactionScope scope(*m_transaction);
    db::Query query(m_database, *m_transaction);
    query.setSql(
        QStringList{QStringLiteral("SELECT * "),
                    QStringLiteral("FROM F_SET fs join F_SET_SADA fsd on fsd.id_set=fs.id"),
                    QStringLiteral("where fsd.sada=:sada"), QStringLiteral("order by NAME")});
    query.setParam(QStringLiteral("sada"), m_sada);
    query.open();
    // The loop ends when first or next reports no row or eof is set, so an empty result adds
    // nothing.
    for (bool row = query.first(); row && !query.eof(); row = query.next()) {
        TCondSet definition;
        definition.id = query.value(QStringLiteral("ID")).toInt();
        definition.name = query.value(QStringLiteral("NAME")).toString();
        definition.nameFormat = query.value(QStringLiteral("NAME_FRMT")).toString();
        definition.field = query.value(QStringLiteral("FIELD")).toString();
        definition.typeCode = query.value(QStringLiteral("FTYP")).toString().trimmed();
        definition.lookSql = query.value(QStringLiteral("LOOK_SQL")).toString();
        definition.subquery = query.value(QStringLiteral("SUBQUERY")).toString();
        definition.opTyp = OpTypFromCode(definition.typeCode);
        m_definitions.push_back(definition);
    }
    query.close();
}

// Names come in m_definitions order, that is by NAME after LoadDefinitions.
QStringList TConditions::DefinitionNames() const {
    QStringList names;
    for (const TCondSet& definition : m_definitions)
        names << definition.name;
    return names;
}

TCondition& TConditions::Add(const TCondition& condition) {
    // The returned reference is to the stored copy, not to the argument.
    m_items.push_back(condition);
    changed();
    return m_items.back();
}

TCondition& TConditions::Insert(int index, const TCondition& condition) {
    // Out-of-range positions are clamped, so Insert(99) on three items appends at index 3 and
    // Insert(-1) prepends.
    index = std::clamp(index, 0, Count());
    auto at = m_items.insert(m_items.begin() + index, condition);
    const qsizetype position = at - m_items.begin();
    changed();
    return m_items.at(size_t(position));
}

void TConditions::Delete(int index) {
    // An index outside the list is ignored and nothing is reported.
    if (index < 0 || index >= Count())
        return;
    m_items.erase(m_items.begin() + index);
    changed();
}

void TConditions::Duplicate(int index) {
    if (index < 0 || index >= Count())
        return;
    // The copy is taken before Insert changes m_items and lands at index, just before the
    // original.
    const TCondition copy = m_items.at(size_t(index));
    Insert(index, copy);
}

void TConditions::Clear() {
    // Reports a change even when the list was already empty.
    m_items.clear();
    changed();
}

// Uses the same rule as Save: a condition with a "B" code or a NULL operator is kept without a
// value, and any other condition without a value is dropped. At most one change is reported, and
// only when something was removed.
void TConditions::RemoveWithoutValue() {
    bool removed = false;
    for (auto it = m_items.begin(); it != m_items.end();) {
        const bool needsNoValue = it->TypeCode.startsWith(QLatin1Char('B')) ||
                                  it->Operator().contains(QStringLiteral("NULL"));
        if (!it->HasValue() && !needsNoValue) {
            it = m_items.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (removed)
        changed();
}

// An item's AND/OR joins it to the next item that has text. A run of OR items is bracketed
// together with the item that ends it. For example, A(OR) B(OR) C(AND) D gives "(A OR B OR C) AND
// D". A last item marked OR is closed with ")", so a single A(OR) gives "(A)".
QStringList TConditions::SqlLines() const {
    std::vector<QString> texts;
    texts.reserve(m_items.size());
    // Items after the last one with text never print, so the last printed piece never carries a
    // trailing AND or OR.
    int lastWithText = -1;
    for (int i = 0; i < Count(); ++i) {
        texts.push_back(m_items.at(size_t(i)).SqlText());
        if (!texts.back().isEmpty())
            lastWithText = i;
    }

    QStringList lines;
    QString line;
    int previousWithText = -1;
    for (int i = 0; i <= lastWithText; ++i) {
        if (texts.at(size_t(i)).isEmpty())
            continue;
        const TCondition& condition = m_items.at(size_t(i));
        const bool isOr = condition.AndOrIndex() == 1;
        // previousWithText skips items without text, so a run of ORs is bracketed across any gaps.
        const bool previousIsOr =
            previousWithText >= 0 && m_items.at(size_t(previousWithText)).AndOrIndex() == 1;
        QString piece;
        // A run of conditions joined by OR stands in parentheses.
        if (isOr && !previousIsOr)
            piece += QLatin1Char('(');
        piece += texts.at(size_t(i));
        if (!isOr && previousIsOr)
            piece += QLatin1Char(')');
        if (i == lastWithText) {
            if (isOr)
                piece += QLatin1Char(')');
        } else {
            piece += QLatin1Char(' ') + condition.AndOr() + QLatin1Char(' ');
        }
        // Pieces are never split. A line takes pieces until the next one would push it past
        // MaxLineLength, and a piece longer than that gets a line of its own.
        if (!line.isEmpty() && line.size() + piece.size() > MaxLineLength) {
            lines << line;
            line.clear();
        }
        line += piece;
        previousWithText = i;
    }
    if (!line.isEmpty())
        lines << line;
    // m_leading goes in front of the first line only, joining the whole filter to any text before
    // it; no conditions give no lines and no leading word.
    if (!lines.isEmpty())
        lines.first().prepend(m_leading + QLatin1Char(' '));
    return lines;
}

QStringList TConditions::ReadableText() const {
    QStringList lines;
    for (const TCondition& condition : m_items) {
        // Conditions without a ValueName are left out unless they are logic ones. Each included
        // condition gives a "Name op ValueName" line followed by an indented AND/OR line.
        if (condition.ValueName.isEmpty() && condition.OpTyp != TOpTyp::opLogic)
            continue;
        lines << QStringLiteral("%1 %2 %3")
                     .arg(condition.Name, condition.Operator(), condition.ValueName);
        lines << QStringLiteral("  ") + condition.AndOr();
    }
    // The AND/OR line after the last condition is dropped.
    if (lines.size() > 1)
        lines.removeLast();
    return lines;
}

// Returns -1 when this user has no filter of that name in this sada.
int TConditions::FindSaved(int user, const QString& name) {
    db::TransactionScope scope(*m_transaction);
    db::Statement select(m_database, *m_transaction);
    select.setSql(QStringLiteral("select * \nfrom f_saves\n"
                                 "where kod_uziv = :user and name= :name and sada=:sada"));
    select.setParam(QStringLiteral("user"), user);
    select.setParam(QStringLiteral("name"), name);
    select.setParam(QStringLiteral("sada"), m_sada);
    select.execute();
    return select.eof() ? -1 : select.value(QStringLiteral("ID")).toInt();
}

void TConditions::LoadSaved(int id) {
    // The list is cleared first. If the query throws, the rows read so far stay in the list and no
    // change is reported.
    m_items.clear();
    {
        db::TransactionScope scope(*m_transaction);
        db::Query query(m_database, *m_transaction);
        query.setSql(QStringList{QStringLiteral("select f.* ,fs.ftyp,fs.look_sql,fs.subquery"),
                                 QStringLiteral("from f_save f join f_set fs on f.id_set=fs.id"),
                                 QStringLiteral("      join f_saves fa on fa.id=f.id_saves"),
                                 QStringLiteral("where f.id_saves = :id and fa.sada=:sada"),
                                 // In the order they were saved; rows saved
                                 // before PORADI existed in record order.
                                 QStringLiteral("order by f.PORADI, f.RDB$DB_KEY")});
        query.setParam(QStringLiteral("id"), id);
        query.setParam(QStringLiteral("sada"), m_sada);
        query.open();
        for (bool row = query.first(); row && !query.eof(); row = query.next()) {
            TCondition condition;
            condition.Name = query.value(QStringLiteral("NAME")).toString();
            condition.TypeCode = query.value(QStringLiteral("FTYP")).toString().trimmed();
            condition.OpTyp = OpTypFromCode(condition.TypeCode);
            condition.IdSet = query.value(QStringLiteral("ID_SET")).toInt();
            condition.Field = query.value(QStringLiteral("FIELD_NAME")).toString();
            const QVariant value = query.value(QStringLiteral("VAL"));
            // Values come back as text, which checkedNumber and checkedDate parse when SQL is
            // built; a NULL stays an empty QVariant rather than an empty string.
            condition.ValueVar = value.isNull() ? QVariant() : QVariant(value.toString());
            condition.ValueName = query.value(QStringLiteral("VAL_NAME")).toString();
            // A stored index outside the tables (an edited database) falls back
            // to the first entry rather than losing the whole filter.
            const int op = query.value(QStringLiteral("OP")).toInt();
            const int andOr = query.value(QStringLiteral("AND_OR")).toInt();
            condition.SetOperatorIndex(op >= 0 && op < OperatorTexts(condition.OpTyp).size() ? op
                                                                                             : 0);
            // Any AND_OR other than 1 reads as AND.
            condition.SetAndOrIndex(andOr == 1 ? 1 : 0);
            condition.LookSql = query.value(QStringLiteral("LOOK_SQL")).toString();
            condition.Subquery = query.value(QStringLiteral("SUBQUERY")).toString();
            m_items.push_back(condition);
        }
        query.close();
    }
    // Reported only after the scope has closed, so the callback runs after the commit.
    changed();
}

// A negative id creates a new F_SAVES header with an id from GET_NEW_F_SAVES_ID. Any other id has
// its F_SAVE rows deleted and written again. One TransactionScope covers header and rows, so a
// failure rolls them back together. The id used is returned.
int TConditions::Save(int id, int user, const QString& name) {
    db::TransactionScope scope(*m_transaction);
    if (id < 0) {
        db::StoredProc newId(m_database, *m_transaction);
        newId.setProcedureName(QStringLiteral("GET_NEW_F_SAVES_ID"));
        newId.execProc();
        id = newId.param(QStringLiteral("KOD")).toInt();
        db::Statement insert(m_database, *m_transaction);
        insert.setSql(QStringLiteral("INSERT INTO F_SAVES (ID,KOD_UZIV,NAME,SADA) VALUES "
                                     "(:id, :user, :name, :sada)"));
        insert.setParam(QStringLiteral("id"), id);
        insert.setParam(QStringLiteral("user"), user);
        insert.setParam(QStringLiteral("name"), name);
        insert.setParam(QStringLiteral("sada"), m_sada);
        insert.execute();
    } else {
        db::Statement clear(m_database, *m_transaction);
        clear.setSql(QStringLiteral("DELETE FROM F_SAVE where id_saves=:id"));
        clear.setParam(QStringLiteral("id"), id);
        clear.execute();
    }
    db::Statement insert(m_database, *m_transaction);
    insert.setSql(QStringLiteral(
        "INSERT INTO F_SAVE (ID_SAVES,ID_SET,VAL,VAL_NAME,FIELD_NAME,NAME,OP,AND_OR,PORADI) "
        "VALUES (:id_saves, :id_set, :val, :val_name, :field_name, :name, :op, :and_or, "
        ":poradi)"));
    // PORADI counts only the rows written, 0, 1, 2 and so on, so skipped conditions leave no gaps
    // and LoadSaved restores this order.
    int poradi = 0;
    for (const TCondition& condition : m_items) {
        // The same rule as RemoveWithoutValue: conditions that need a value but have none are not
        // saved.
        if (!condition.HasValue() && !condition.TypeCode.startsWith(QLatin1Char('B')) &&
            !condition.Operator().contains(QStringLiteral("NULL")))
            continue;
        insert.setParam(QStringLiteral("id_saves"), id);
        insert.setParam(QStringLiteral("id_set"), condition.IdSet);
        // Stored through ValueStr, so doubles and dates are in the program's format, which
        // LoadSaved reads back as text.
        insert.setParam(QStringLiteral("val"),
                        condition.HasValue() ? QVariant(condition.ValueStr()) : QVariant());
        insert.setParam(QStringLiteral("val_name"), condition.ValueName);
        insert.setParam(QStringLiteral("field_name"), condition.Field);
        insert.setParam(QStringLiteral("name"), condition.Name);
        insert.setParam(QStringLiteral("op"), condition.OperatorIndex());
        insert.setParam(QStringLiteral("and_or"), condition.AndOrIndex());
        insert.setParam(QStringLiteral("poradi"), poradi++);
        insert.execute();
    }
    return id;
}

void TConditions::DeleteSaved(int id) {
    db::TransactionScope scope(*m_transaction);
    db::Statement remove(m_database, *m_transaction);
    // Only the F_SAVES row is deleted by this statement.
    remove.setSql(QStringLiteral("DELETE FROM F_SAVES where id=:id"));
    remove.setParam(QStringLiteral("id"), id);
    remove.execute();
}

// Uses a temporary TConditions with its own transaction and returns no lines when the filter is
// not found. LoadDefinitions is not needed, because LoadSaved takes type, lookup SQL and subquery
// from the F_SET join.
QStringList SavedFilterLines(db::Database& database, int sada, int user, const QString& name,
                             const QString& leadingAndOr) {
    TConditions conditions(database, sada, leadingAndOr);
    const int id = conditions.FindSaved(user, name);
    if (id < 0)
        return {};
    conditions.LoadSaved(id);
    return conditions.SqlLines();
}

} // namespace filters
