#pragma once

// Filter conditions: the field definitions a list may be filtered by, the
// conditions a user composes from them, the SQL text a list of conditions
// gives, and the filters users save under names of their own.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace db {
class Database;
class Transaction;
} // namespace db

namespace filters {

// Condition sets: which list a filter belongs to.
constexpr int SadaKatalog = 1;
constexpr int SadaFaktury = 2;

// The saved filter that the lists apply with their filter command.
inline const QString DefaultFilterName = QStringLiteral("DEFAULT");

// Room a saved filter's name has; a longer name is cut.
constexpr int SavedNameLength = 40;

// A value or operator that cannot go into a filter.
class FilterError : public std::runtime_error {
public:
    explicit FilterError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// What operators a condition offers, chosen by its definition's type code.
enum class TOpTyp { opNum, opLookUp, opString, opLogic };

// The operator kind of a type code: "N" and "D" numbers and dates, "L" lookups,
// "S" texts, "B" yes/no (anything else counts as a number).
TOpTyp OpTypFromCode(const QString& typeCode);
// The operators of a kind, by index.
const QStringList& OperatorTexts(TOpTyp kind);
// The connectives, by index: "AND", "OR".
const QStringList& AndOrTexts();

// One field definition of a condition set, as the database holds it.
struct TCondSet {
    int id = 0;
    QString name;       // what the user sees
    QString nameFormat; // with one "%s", for type "N1"
    QString field;      // SQL expression; for "N1" a format with one "%s"
    QString typeCode;   // "N", "N1", "D", "LI", "LS", "S", "B", ...
    QString lookSql;    // query with the fields KOD and POPIS
    QString subquery;   // format with one "%s" wrapping the condition, or blank
    TOpTyp opTyp = TOpTyp::opNum;
};

// One condition: a field compared with a value by an operator, joined to the
// next condition by a connective.
class TCondition {
public:
    QString Name;
    QString Field;
    QString ValueName; // the value as the user sees it
    QVariant ValueVar; // invalid (null) while no value was given
    TOpTyp OpTyp = TOpTyp::opNum;
    QString TypeCode;
    QString LookSql;
    QString Subquery;
    int IdSet = 0;

    int OperatorIndex() const { return m_operator; }
    void SetOperatorIndex(int index); // throws FilterError outside the table
    QString Operator() const;
    // Throws FilterError "Nepřípustná hodnota operátoru!" for a text that is not
    // an operator of the condition's kind (compared exactly).
    void SetOperator(const QString& text);

    int AndOrIndex() const { return m_andOr; }
    void SetAndOrIndex(int index); // throws FilterError outside the table
    QString AndOr() const;
    // Throws FilterError "Nepřípustná hodnota logického operátoru!" for anything
    // but "AND" and "OR" (compared exactly).
    void SetAndOr(const QString& text);

    bool HasValue() const { return !ValueVar.isNull(); }
    // The value as text: numbers with "." as decimal separator, dates as
    // dd.mm.yyyy, texts as they are; empty without a value.
    QString ValueStr() const;

    // Takes the definition's name, field, type, lookup, subquery and id.
    void SetDefinition(const TCondSet& definition);

    // The SQL comparison of this condition, or an empty text when it has none
    // (no value, and neither a NULL test nor a yes/no). Values are written as
    // checked numbers or as quoted literals that cannot look like a section
    // marker of the list's query. Throws FilterError for a number or date
    // value that is not one.
    QString SqlText() const;

private:
    int m_operator = 0;
    int m_andOr = 0;
};

// The ordered conditions of one condition set, the definitions they may use,
// their SQL text and their storage in the saved filters of local users.
class TConditions {
public:
    // The conditions' SQL lines start with the leading connective.
    TConditions(db::Database& database, int sada, QString leadingAndOr = QStringLiteral("AND"));
    ~TConditions();
    TConditions(const TConditions&) = delete;
    TConditions& operator=(const TConditions&) = delete;

    int Sada() const { return m_sada; }
    const QString& LeadingAndOr() const { return m_leading; }

    // Told after every change of the conditions (a view showing them redraws).
    void SetChanged(std::function<void()> changed) { m_changed = std::move(changed); }
    // Tell the view that a condition was changed in place.
    void NotifyChanged();

    // Reads the field definitions of the set, by name.
    void LoadDefinitions();
    const std::vector<TCondSet>& Definitions() const { return m_definitions; }
    QStringList DefinitionNames() const;

    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    TCondition& At(int index) { return m_items.at(size_t(index)); }
    const TCondition& At(int index) const { return m_items.at(size_t(index)); }

    TCondition& Add(const TCondition& condition);
    TCondition& Insert(int index, const TCondition& condition); // before index
    void Delete(int index);
    void Duplicate(int index); // a copy is inserted above it
    void Clear();

    // Drops every condition without a value, except yes/no conditions and NULL
    // tests, which need none.
    void RemoveWithoutValue();

    // The filter condition text: whole pieces per line, lines of at most 249
    // characters (a single longer piece stands alone), the first line led by the
    // leading connective. No conditions with text: no lines.
    QStringList SqlLines() const;
    // The conditions as the user reads them, one line per condition and one
    // per connective between them.
    QStringList ReadableText() const;

    // Saved filters of a local user in this set.
    // The id of the user's filter of that name, or -1.
    int FindSaved(int user, const QString& name);
    // Clears the conditions and reads the saved filter's.
    void LoadSaved(int id);
    // Stores the conditions under the saved filter's id; a negative id makes a
    // new saved filter. Returns the filter's id. One transaction: on failure
    // (thrown as db::DbError) nothing of what was stored changes.
    int Save(int id, int user, const QString& name);
    // Deletes the saved filter with its conditions.
    void DeleteSaved(int id);

private:
    void changed();

    db::Database& m_database;
    std::unique_ptr<db::Transaction> m_transaction;
    int m_sada;
    QString m_leading;
    std::vector<TCondSet> m_definitions;
    std::vector<TCondition> m_items;
    std::function<void()> m_changed;
};

// A new condition for a definition: its fields, the given operator, connective
// "AND", no value.
TCondition NewCondition(const TCondSet& definition, int operatorIndex = 0);

// A parameterised ("N1") definition completed by a lookup row: the name format
// filled with the row's text, the field format with its key (a number bare,
// anything else as a quoted literal).
TCondSet CompleteParameterised(const TCondSet& definition, const QVariant& key,
                               const QString& text);

// The ready-made periods of date conditions.
enum class DateDef { Dnes, Vcera, PosledniTyden, TentoMesic, MinulyMesic, Letos, Loni };
// The conditions a period adds: (operator text, date) pairs, relative to today.
std::vector<std::pair<QString, QDate>> DateDefConditions(DateDef which, const QDate& today);

// The SQL lines of a user's saved filter of a set (no lines when the user has
// no such filter or it has no conditions): what a list puts into its filter
// section when its filter is switched on.
QStringList SavedFilterLines(db::Database& database, int sada, int user,
                             const QString& name = DefaultFilterName,
                             const QString& leadingAndOr = QStringLiteral("AND"));

} // namespace filters
