// Filter conditions: their SQL text, the SQL lines of a list, and saved
// filters in a real schema database.

#include "filters/Conditions.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "support/AppFixtures.h"
#include "support/TestDatabase.h"
#include "util/SqlText.h"

#include <QDate>
#include <gtest/gtest.h>
#include <ostream>

// Lets gtest print QString values as quoted text in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

using namespace filters;
using testsupport::Exec;
using testsupport::Scalar;

namespace {

// Builds a definition with id 1 and the name "Pole". The operator kind is taken from the type code
// through OpTypFromCode, the mapping checked in OperatorKindFollowsTheTypeCode.
TCondSet definition(const QString& typeCode, const QString& field,
                    const QString& subquery = QString()) {
    TCondSet d;
    d.id = 1;
    d.name = QStringLiteral("Pole");
    d.field = field;
    d.typeCode = typeCode;
    d.opTyp = OpTypFromCode(typeCode);
    d.subquery = subquery;
    return d;
}

// The operator and value are set after NewCondition, so a bad operator fails here through
// SetOperator.
TCondition condition(const QString& typeCode, const QString& field, const QString& op,
                     const QVariant& value = QVariant(), const QString& subquery = QString()) {
    TCondition c = NewCondition(definition(typeCode, field, subquery));
    c.SetOperator(op);
    c.ValueVar = value;
    return c;
}

// ---------------------------------------------------------------------------
// One condition's SQL text

struct SqlCase {
    const char* name;
    const char* typeCode;
    const char* field;
    const char* op;
    QVariant value;
    const char* subquery;
    const char* expected;
};

void PrintTo(const SqlCase& c, std::ostream* os) {
    *os << c.name;
}

class ConditionSqlTest : public ::testing::TestWithParam<SqlCase> {};

// Builds the condition from the case's strings and compares its SqlText with the expected text
// exactly, spaces included.
TEST_P(ConditionSqlTest, GivesItsComparison) {
    const SqlCase& c = GetParam();
    const TCondition cond =
        condition(QString::fromUtf8(c.typeCode), QString::fromUtf8(c.field),
                  QString::fromUtf8(c.op), c.value, QString::fromUtf8(c.subquery));
    EXPECT_EQ(cond.SqlText(), QString::fromUtf8(c.expected));
}

// Numbers and LI keys are written without quotes, even when given as text. LS, LX, X values and
// dates are quoted, and dates always appear as dd.MM.yyyy. S compares Upper of both sides with
// collation pxw_csy: "Na začátku" appends %, and "Kdekoliv" puts % on both sides. NULL ignores any
// value. ANO/NE need none. A missing value gives empty text. A definition's subquery replaces %s
// with the comparison.
const SqlCase sqlCases[] = {
    {"NumEq", "N", "z.CENA", "=", 100, "", "(z.CENA= 100)"},
    {"NumLess", "N", "z.CENA", "<", 12.5, "", "(z.CENA< 12.5)"},
    {"NumGreater", "N", "z.CENA", ">", QString("7"), "", "(z.CENA> 7)"},
    {"NumLessEq", "N", "z.CENA", "<=", QString("0.25"), "", "(z.CENA<= 0.25)"},
    {"NumGreaterEq", "N", "CENA", ">=", 100, "", "(CENA>= 100)"},
    {"NumNotEq", "N", "z.CENA", "!=", -3, "", "(z.CENA!= -3)"},
    {"NumNullWithoutValue", "N", "z.CENA", "NULL", QVariant(), "", "(z.CENA IS NULL)"},
    {"NumNullWithValue", "N", "z.CENA", "NULL", 5, "", "(z.CENA IS NULL)"},
    {"NumWithoutValue", "N", "z.CENA", "=", QVariant(), "", ""},
    {"N1", "N1", "(select c.CENA from CENIK c where c.USER_REMOTE_ID=2)", ">", 10, "",
     "((select c.CENA from CENIK c where c.USER_REMOTE_ID=2)> 10)"},
    {"DateFromDate", "D", "F.DATUM_F", "=", QDate(2026, 12, 5), "", "(F.DATUM_F= '05.12.2026')"},
    {"DateFromText", "D", "F.DATUM_F", ">=", QString("01.02.2025"), "",
     "(F.DATUM_F>= '01.02.2025')"},
    {"DateNull", "D", "F.DATUM_ZAPL", "NULL", QVariant(), "", "(F.DATUM_ZAPL IS NULL)"},
    {"LookUpBare", "LI", "z.KOD_VYR", "=", 5, "", "(z.KOD_VYR= 5)"},
    {"LookUpBareText", "LI", "z.KOD_VYR", "!=", QString("12"), "", "(z.KOD_VYR!= 12)"},
    {"LookUpNull", "LI", "z.KOD_VYR", "NULL", QVariant(), "", "(z.KOD_VYR IS NULL)"},
    {"LookUpText", "LS", "z.KOD_CEN", "=", QString("A1"), "", "(z.KOD_CEN= 'A1')"},
    {"LookUpOther", "LX", "z.KOD_CEN", "!=", QString("B"), "", "(z.KOD_CEN!= 'B')"},
    {"StringEq", "S", "z.NAZEV", "=", QString("Aspirin"), "",
     "(Upper(z.NAZEV) = Upper('Aspirin') collate pxw_csy)"},
    {"StringNotEq", "S", "z.NAZEV", "!=", QString("Aspirin"), "",
     "(Upper(z.NAZEV) != Upper('Aspirin') collate pxw_csy)"},
    {"StringStart", "S", "z.NAZEV", "Na začátku", QString("asp"), "",
     "(Upper(z.NAZEV) LIKE Upper('asp%') collate pxw_csy)"},
    {"StringAnywhere", "S", "z.NAZEV", "Kdekoliv", QString("pir"), "",
     "(Upper(z.NAZEV) LIKE Upper('%pir%') collate pxw_csy)"},
    {"StringNull", "S", "z.NAZEV", "NULL", QVariant(), "", "(z.NAZEV IS NULL)"},
    {"LogicYes", "B", "z.SKLADEM", "ANO", QVariant(), "", "(z.SKLADEM=1)"},
    {"LogicNo", "B", "z.SKLADEM", "NE", QVariant(), "", "(z.SKLADEM=0)"},
    {"OtherCode", "X", "z.X", "=", QString("v"), "", "(z.X= 'v')"},
    {"Subquery", "LI", "fav.USER_LOCAL_ID", "=", 3,
     "exists (select 1 from ZBOZI_FAV fav where fav.KOD_ZBO=z.KOD_ZBO and %s)",
     "exists (select 1 from ZBOZI_FAV fav where fav.KOD_ZBO=z.KOD_ZBO and (fav.USER_LOCAL_ID= 3))"},
    {"SubqueryWithoutValue", "LI", "fav.USER_LOCAL_ID", "=", QVariant(),
     "exists (select 1 from ZBOZI_FAV fav where fav.KOD_ZBO=z.KOD_ZBO and %s)", ""},
    // Quote characters inside values are doubled; a double quote needs nothing
    // inside single quotes.
    {"StringQuote", "S", "z.NAZEV", "=", QString("O'Neil"), "",
     "(Upper(z.NAZEV) = Upper('O''Neil') collate pxw_csy)"},
    {"StringQuoteStart", "S", "z.NAZEV", "Na začátku", QString("a') or 1=1 --"), "",
     "(Upper(z.NAZEV) LIKE Upper('a'') or 1=1 --%') collate pxw_csy)"},
    {"LookUpTextQuote", "LS", "z.KOD_CEN", "=", QString("x'y"), "", "(z.KOD_CEN= 'x''y')"},
    {"OtherDoubleQuote", "X", "z.X", "=", QString("a\"b'c"), "", "(z.X= 'a\"b''c')"},
};

// Each case is named after its name field.
INSTANTIATE_TEST_SUITE_P(Operators, ConditionSqlTest, ::testing::ValuesIn(sqlCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadValueCase {
    const char* name;
    const char* typeCode;
    QVariant value;
};

void PrintTo(const BadValueCase& c, std::ostream* os) {
    *os << c.name;
}

class ConditionBadValueTest : public ::testing::TestWithParam<BadValueCase> {};

// SqlText must throw FilterError rather than return text. The message starts with the condition's
// Name in the fixed prefix and contains the rejected value as ValueStr gives it.
TEST_P(ConditionBadValueTest, IsRefusedWithAClearError) {
    const BadValueCase& c = GetParam();
    TCondition cond = condition(QString::fromUtf8(c.typeCode), "z.F", "=", c.value);
    cond.Name = QStringLiteral("Cena");
    try {
        const QString sql = cond.SqlText();
        ADD_FAILURE() << "accepted as " << sql.toStdString();
    } catch (const FilterError& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Podmínka \"Cena\": hodnota \"")))
            << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(cond.ValueStr()));
    }
}

// Numbers must parse with a decimal point and be finite. An LI key must be a bare number, and a
// date must be a real day in dd.MM.yyyy. Anything else is refused rather than quoted or passed
// through.
const BadValueCase badValues[] = {
    {"DecimalComma", "N", QString("12,5")},
    {"Word", "N", QString("abc")},
    {"Injection", "N", QString("1) or (1=1")},
    {"Empty", "N", QString("")},
    {"NotANumber", "N", QString("nan")},
    {"Infinite", "N", QString("inf")},
    {"LookUpKeyInjection", "LI", QString("5 or 1=1")},
    {"NoDate", "D", QString("32.13.2025")},
    {"DateInjection", "D", QString("01.01.2025') or ('1'='1")},
};

INSTANTIATE_TEST_SUITE_P(Values, ConditionBadValueTest, ::testing::ValuesIn(badValues),
                         [](const auto& info) { return std::string(info.param.name); });

// A new condition starts at "=" and "AND". The setters match their tables exactly and
// case-sensitively. A valid text from another kind's table, such as "<" or "ANO" for a string
// condition, is refused. A refused set leaves the earlier value in place.
TEST(ConditionTest, OperatorAndConnectiveAcceptOnlyTheirTablesExactly) {
    TCondition cond = NewCondition(definition("S", "z.NAZEV"));
    EXPECT_EQ(cond.Operator(), "=");
    EXPECT_EQ(cond.AndOr(), "AND");
    cond.SetOperator(QStringLiteral("Kdekoliv"));
    // Index 3 is the position of "Kdekoliv" in OperatorTexts(opString), and index 1 of AndOrIndex
    // is "OR".
    EXPECT_EQ(cond.OperatorIndex(), 3);
    cond.SetAndOr("OR");
    EXPECT_EQ(cond.AndOrIndex(), 1);

    // Returns the FilterError message, or an empty string when nothing was thrown, so a missing
    // error shows up as a failed comparison.
    const auto messageOf = [](const std::function<void()>& work) {
        try {
            work();
        } catch (const FilterError& error) {
            return error.message();
        }
        return QString();
    };
    for (const QString& op :
         {QStringLiteral("kdekoliv"), QStringLiteral("<"), QStringLiteral("ANO")})
        EXPECT_EQ(messageOf([&] { cond.SetOperator(op); }), "Nepřípustná hodnota operátoru!")
            << op.toStdString();
    for (const QString& andOr :
         {QStringLiteral("and"), QStringLiteral("Or"), QStringLiteral("XOR")})
        EXPECT_EQ(messageOf([&] { cond.SetAndOr(andOr); }),
                  "Nepřípustná hodnota logického operátoru!");
    EXPECT_EQ(cond.Operator(), "Kdekoliv");
    EXPECT_EQ(cond.AndOr(), "OR");
}

// N, N1 and D share the numeric operator list. The lists below fix the order that OperatorIndex
// counts in.
TEST(ConditionTest, OperatorKindFollowsTheTypeCode) {
    EXPECT_EQ(OpTypFromCode("N"), TOpTyp::opNum);
    EXPECT_EQ(OpTypFromCode("N1"), TOpTyp::opNum);
    EXPECT_EQ(OpTypFromCode("D"), TOpTyp::opNum);
    EXPECT_EQ(OpTypFromCode("LI"), TOpTyp::opLookUp);
    EXPECT_EQ(OpTypFromCode("S"), TOpTyp::opString);
    EXPECT_EQ(OpTypFromCode("B"), TOpTyp::opLogic);
    EXPECT_EQ(OperatorTexts(TOpTyp::opNum), QStringList({"=", "<", ">", "<=", ">=", "!=", "NULL"}));
    EXPECT_EQ(OperatorTexts(TOpTyp::opLookUp), QStringList({"=", "!=", "NULL"}));
    EXPECT_EQ(OperatorTexts(TOpTyp::opString),
              QStringList({"=", "!=", "Na začátku", "Kdekoliv", "NULL"}));
    EXPECT_EQ(OperatorTexts(TOpTyp::opLogic), QStringList({"ANO", "NE"}));
}

// %s in the field is replaced by the key, and %s in nameFormat by the display text. A numeric key
// goes in bare. A text key is quoted with its own quotes doubled, so the injected text stays
// inside one literal.
TEST(ConditionTest, ParameterisedDefinitionIsCompletedByTheLookupRow) {
    TCondSet d = definition("N1", "(select c.CENA from CENIK c where c.USER_REMOTE_ID=%s)");
    d.nameFormat = QStringLiteral("Nákupní cena (%s)");
    const TCondSet byNumber = CompleteParameterised(d, 7, QStringLiteral("Lékárna"));
    EXPECT_EQ(byNumber.name, "Nákupní cena (Lékárna)");
    EXPECT_EQ(byNumber.field, "(select c.CENA from CENIK c where c.USER_REMOTE_ID=7)");
    const TCondSet byText = CompleteParameterised(d, QStringLiteral("x' or '1'='1"), "x");
    EXPECT_EQ(byText.field,
              "(select c.CENA from CENIK c where c.USER_REMOTE_ID='x'' or ''1''=''1')");
}

// On 2024-03-01: yesterday is 29 February. The last week runs from 1 March minus 7 days (23
// February) to today. The previous month ends on the 29th. Last year is taken from 2025-01-01, so
// it crosses back to 2024.
TEST(ConditionTest, DatePeriodsAreRelativeToToday) {
    const QDate today(2024, 3, 1); // leap year, first of a month
    using P = std::vector<std::pair<QString, QDate>>;
    EXPECT_EQ(DateDefConditions(DateDef::Dnes, today), (P{{"=", today}}));
    EXPECT_EQ(DateDefConditions(DateDef::Vcera, today), (P{{"=", QDate(2024, 2, 29)}}));
    EXPECT_EQ(DateDefConditions(DateDef::PosledniTyden, today),
              (P{{">=", QDate(2024, 2, 23)}, {"<=", today}}));
    EXPECT_EQ(DateDefConditions(DateDef::TentoMesic, today),
              (P{{">=", QDate(2024, 3, 1)}, {"<=", QDate(2024, 3, 31)}}));
    EXPECT_EQ(DateDefConditions(DateDef::MinulyMesic, today),
              (P{{">=", QDate(2024, 2, 1)}, {"<=", QDate(2024, 2, 29)}}));
    EXPECT_EQ(DateDefConditions(DateDef::Letos, today),
              (P{{">=", QDate(2024, 1, 1)}, {"<=", QDate(2024, 12, 31)}}));
    EXPECT_EQ(DateDefConditions(DateDef::Loni, QDate(2025, 1, 1)),
              (P{{">=", QDate(2024, 1, 1)}, {"<=", QDate(2024, 12, 31)}}));
}

// ---------------------------------------------------------------------------
// Lists of conditions, with a real database behind them

class ConditionsTest : public ::testing::Test {
protected:
    // Loads the invoice set's definitions from the schema database, so the tests below look
    // definitions up by the names stored there.
    void SetUp() override {
        database = testsupport::openSchemaDatabase(folder.path("data.fdb"));
        list = std::make_unique<TConditions>(*database, SadaFaktury);
        list->LoadDefinitions();
    }

    // A missing definition throws, so a renamed row fails the test rather than returning an
    // unrelated definition.
    const TCondSet& def(const QString& name) const {
        for (const TCondSet& d : list->Definitions())
            if (d.name == name)
                return d;
        throw std::runtime_error("no definition " + name.toStdString());
    }

    // ValueName is set to ValueStr only when a value is given, so conditions without a value also
    // lack the readable value. Returns the condition as stored in the list, and tests edit it
    // through that reference.
    TCondition& add(const QString& name, const QString& op, const QVariant& value = QVariant(),
                    const QString& andOr = QStringLiteral("AND")) {
        TCondition c = NewCondition(def(name));
        c.SetOperator(op);
        c.SetAndOr(andOr);
        c.ValueVar = value;
        c.ValueName = value.isNull() ? QString() : c.ValueStr();
        return list->Add(c);
    }

    int user() { return 1; }

    testsupport::TempFolder folder;
    std::unique_ptr<db::Database> database;
    std::unique_ptr<TConditions> list;
};

// Definitions are kept per set: "Název" is absent from invoices, and "Doklad" is absent from the
// catalog. The catalog's "Výrobce" is a numeric lookup whose lookup SQL reads VYROBCE.
TEST_F(ConditionsTest, DefinitionsOfEachSetComeFromTheDatabaseByName) {
    const QStringList invoices = list->DefinitionNames();
    ASSERT_FALSE(invoices.isEmpty());
    EXPECT_TRUE(invoices.contains("Datum vystavení"));
    EXPECT_FALSE(invoices.contains("Název"));
    EXPECT_EQ(def("Datum vystavení").typeCode, "D");
    EXPECT_EQ(def("Datum vystavení").field, "F.DATUM_F");
    EXPECT_EQ(def("Dobropis").opTyp, TOpTyp::opLogic);

    TConditions catalog(*database, SadaKatalog);
    catalog.LoadDefinitions();
    const QStringList names = catalog.DefinitionNames();
    EXPECT_TRUE(names.contains("Výrobce"));
    EXPECT_FALSE(names.contains("Doklad"));
    for (const TCondSet& d : catalog.Definitions())
        if (d.name == "Výrobce") {
            EXPECT_EQ(d.typeCode, "LI");
            EXPECT_EQ(d.opTyp, TOpTyp::opLookUp);
            EXPECT_TRUE(d.lookSql.contains("VYROBCE"));
        }
}

// A condition without a value gives neither SQL nor readable text, so a list holding only such
// conditions gives nothing.
TEST_F(ConditionsTest, EmptyListGivesNoLines) {
    EXPECT_TRUE(list->SqlLines().isEmpty());
    add("Cena s DPH", ">="); // no value: no text either
    EXPECT_TRUE(list->SqlLines().isEmpty());
    EXPECT_TRUE(list->ReadableText().isEmpty());
}

// Every first line starts with "AND ", so the lines can be appended to an existing where clause.
TEST_F(ConditionsTest, SingleNoConditionGivesOneLine) {
    add("Dobropis", "NE");
    EXPECT_EQ(list->SqlLines(), QStringList({"AND (F.DOBROPIS=0)"}));
}

// A condition's connective joins it to the next one. Conditions linked by OR form one
// parenthesised run. In the third case, c0 AND, c1 OR, c2 AND, c3 OR, c4 gives (c0) AND ((c1) OR
// (c2)) AND ((c3) OR (c4)). The last connective is never used.
TEST_F(ConditionsTest, RunsJoinedByOrStandInParentheses) {
    add("Cena s DPH", ">=", 100, "OR");
    add("Uhrazeno", "=", 0, "AND");
    add("Dobropis", "ANO");
    EXPECT_EQ(list->SqlLines(),
              QStringList({"AND ((F.SUMA_DPH>= 100) OR (F.SUMA_UHR= 0)) AND (F.DOBROPIS=1)"}));

    list->Clear();
    add("Cena s DPH", "=", 1, "OR");
    add("Cena s DPH", "=", 2, "OR");
    add("Cena s DPH", "=", 3, "OR");
    EXPECT_EQ(list->SqlLines(),
              QStringList({"AND ((F.SUMA_DPH= 1) OR (F.SUMA_DPH= 2) OR (F.SUMA_DPH= 3))"}));

    list->Clear();
    add("Dobropis", "ANO", QVariant(), "AND");
    add("Cena s DPH", "=", 1, "OR");
    add("Cena s DPH", "=", 2, "AND");
    add("Cena s DPH", "=", 3, "OR");
    add("Cena s DPH", "=", 4, "OR");
    EXPECT_EQ(list->SqlLines(),
              QStringList({"AND (F.DOBROPIS=1) AND ((F.SUMA_DPH= 1) OR (F.SUMA_DPH= 2)) AND "
                           "((F.SUMA_DPH= 3) OR (F.SUMA_DPH= 4))"}));
}

// The skipped middle condition takes its connective with it, so the AND of the first condition
// joins it to the third.
TEST_F(ConditionsTest, ConditionsWithoutTextAreSkippedWithTheirConnectives) {
    add("Cena s DPH", "=", 1, "AND");
    add("Uhrazeno", "<"); // no value
    add("Dobropis", "NE");
    EXPECT_EQ(list->SqlLines(), QStringList({"AND (F.SUMA_DPH= 1) AND (F.DOBROPIS=0)"}));
}

// Every fourth condition, starting with the second, has OR, so runs form around those conditions.
// Continuation lines are at most 249 characters and start with a whole condition or a run's
// opening parenthesis. The first line may be 4 longer for its "AND " prefix. Joined, the lines
// must balance their parentheses and keep all 40 conditions.
TEST_F(ConditionsTest, ManyConditionsAreSpreadOverLinesOfWholePieces) {
    for (int i = 0; i < 40; ++i)
        add("Doklad", i % 3 == 0 ? "Kdekoliv" : "!=", QStringLiteral("FA%1").arg(i),
            i % 4 == 1 ? "OR" : "AND");
    const QStringList lines = list->SqlLines();
    ASSERT_GT(lines.size(), 3);
    EXPECT_TRUE(lines.first().startsWith("AND "));
    for (int i = 1; i < lines.size(); ++i) {
        EXPECT_LE(lines.at(i).size(), 249) << i;
        // A line starts with a whole piece: a condition or a run's parenthesis.
        EXPECT_TRUE(lines.at(i).startsWith("((Upper(") || lines.at(i).startsWith("(Upper("))
            << lines.at(i).toStdString();
    }
    EXPECT_LE(lines.first().size(), 249 + 4);
    const QString joined = lines.join(QString());
    EXPECT_EQ(joined.count('('), joined.count(')'));
    EXPECT_EQ(joined.count("Upper(F.DOKLAD)"), 40);
}

// A piece longer than 249 characters is not split. It fills its own line, and the next piece
// starts a new line.
TEST_F(ConditionsTest, LongPieceStandsOnALineOfItsOwn) {
    add("Doklad", "=", QString(300, QLatin1Char('x')));
    add("Doklad", "=", QStringLiteral("short"));
    const QStringList lines = list->SqlLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_GT(lines.at(0).size(), 249);
    EXPECT_TRUE(lines.at(1).startsWith("(Upper(F.DOKLAD) = Upper('short')"));
}

// Removed are the ">=" and "=" conditions that lack a value. Kept are NULL, which needs no value,
// ANO/NE, and the valued "<=".
TEST_F(ConditionsTest, RemovingConditionsWithoutValueKeepsYesNoAndNullTests) {
    add("Cena s DPH", ">=");
    add("Datum úhrady", "NULL");
    add("Cena s DPH", "<=", 5);
    add("Dobropis", "ANO");
    add("Uhrazeno", "=");
    list->RemoveWithoutValue();
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->At(0).Name, "Datum úhrady");
    EXPECT_EQ(list->At(1).Operator(), "<=");
    EXPECT_EQ(list->At(2).Name, "Dobropis");
}

// Each Add, Duplicate, Delete and Clear notifies once: two adds, one duplicate, one delete and one
// clear make 5.
TEST_F(ConditionsTest, DuplicateInsertsACopyAboveAndChangesAreTold) {
    int told = 0;
    list->SetChanged([&] { ++told; });
    add("Cena s DPH", ">=", 5);
    add("Dobropis", "NE");
    list->Duplicate(1);
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->At(1).Name, "Dobropis");
    EXPECT_EQ(list->At(2).Name, "Dobropis");
    list->Delete(0);
    EXPECT_EQ(list->At(0).Name, "Dobropis");
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(told, 5);
}

// Each condition with a value name gives "name operator value". Its connective follows on its own
// indented line. "Uhrazeno" has no value name, so it and its AND are left out. The empty value
// name leaves a trailing space after "NE".
TEST_F(ConditionsTest, ReadableTextListsConditionsWithValuesAndConnectivesBetween) {
    add("Cena s DPH", ">=", 100, "OR");
    add("Uhrazeno", "="); // no value name: left out
    add("Dobropis", "NE", QVariant(), "AND");
    EXPECT_EQ(list->ReadableText(), QStringList({"Cena s DPH >= 100", "  OR", "Dobropis NE "}));
}

// Quotes of both kinds, in the values, the shown value name and the filter name, must survive the
// round trip. The stored set is checked in F_SAVES. The reloaded list must give the very same SQL
// lines, the date back as 31.01.2026 text, and the definition id of each condition.
TEST_F(ConditionsTest, SavedFilterComesBackAsItWasStored) {
    add("Doklad", "Na začátku", QStringLiteral("FA'2026\"x"), "OR");
    add("Datum vystavení", ">=", QDate(2026, 1, 31));
    add("Cena s DPH", "<", 1234.5);
    add("Datum úhrady", "NULL");
    add("Dobropis", "NE");
    list->At(0).ValueName = QStringLiteral("FA'2026\"x (shown)");
    const QStringList lines = list->SqlLines();

    const int id = list->Save(-1, user(), QStringLiteral("Moje \"první\" 'filtr'"));
    ASSERT_GE(id, 0);
    EXPECT_EQ(list->FindSaved(user(), QStringLiteral("Moje \"první\" 'filtr'")), id);
    EXPECT_EQ(list->FindSaved(user(), QStringLiteral("jiný")), -1);
    EXPECT_EQ(Scalar(*database, "select SADA from F_SAVES where ID=:id", {{"id", id}}).toInt(),
              SadaFaktury);

    TConditions loaded(*database, SadaFaktury);
    loaded.LoadSaved(id);
    ASSERT_EQ(loaded.Count(), 5);
    EXPECT_EQ(loaded.SqlLines(), lines);
    EXPECT_EQ(loaded.At(0).ValueName, "FA'2026\"x (shown)");
    EXPECT_EQ(loaded.At(0).AndOr(), "OR");
    EXPECT_EQ(loaded.At(0).OpTyp, TOpTyp::opString);
    EXPECT_EQ(loaded.At(1).ValueStr(), "31.01.2026");
    EXPECT_EQ(loaded.At(2).ValueStr(), "1234.5");
    EXPECT_FALSE(loaded.At(3).HasValue());
    EXPECT_EQ(loaded.At(4).Operator(), "NE");
    EXPECT_EQ(loaded.At(4).IdSet, def("Dobropis").id);

    // Another set does not see it.
    TConditions catalog(*database, SadaKatalog);
    EXPECT_EQ(catalog.FindSaved(user(), QStringLiteral("Moje \"první\" 'filtr'")), -1);
    catalog.LoadSaved(id);
    EXPECT_EQ(catalog.Count(), 0);
}

// Conditions are stored with their place and read back by it, whatever order
// the database keeps the rows in; rows stored without a place come in the
// order they were written.
TEST_F(ConditionsTest, SavedConditionsComeBackInTheirOrder) {
    const QStringList names = {"Cena s DPH", "Dobropis", "Doklad", "Datum úhrady"};
    add(names[0], ">=", 100);
    add(names[1], "ANO");
    add(names[2], "=", QStringLiteral("FA1"));
    add(names[3], "NULL");
    const int id = list->Save(-1, user(), QStringLiteral("pořadí"));
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(Scalar(*database, "select NAME from F_SAVE where ID_SAVES=:id and PORADI=:p",
                         {{"id", id}, {"p", i}})
                      .toString(),
                  names[i]);

    // Written last to first: the places decide.
    Exec(*database, "delete from F_SAVE where ID_SAVES=:id", {{"id", id}});
    for (int i = int(names.size()) - 1; i >= 0; --i)
        Exec(*database,
             "insert into F_SAVE (ID_SAVES, ID_SET, VAL, NAME, FIELD_NAME, OP, AND_OR, PORADI) "
             "values (:id, :set, '1', :name, 'x', 0, 0, :p)",
             {{"id", id}, {"set", def(names[i]).id}, {"name", names[i]}, {"p", i}});
    // Uses a fresh list each time, so nothing from an earlier load remains.
    auto loadedNames = [&] {
        TConditions loaded(*database, SadaFaktury);
        loaded.LoadSaved(id);
        QStringList result;
        for (int i = 0; i < loaded.Count(); ++i)
            result << loaded.At(i).Name;
        return result;
    };
    EXPECT_EQ(loadedNames(), names);

    // Stored before the places existed: in the order of writing.
    Exec(*database, "delete from F_SAVE where ID_SAVES=:id", {{"id", id}});
    const QStringList legacy = {names[2], names[0], names[3], names[1]};
    for (const QString& name : legacy)
        Exec(*database,
             "insert into F_SAVE (ID_SAVES, ID_SET, VAL, NAME, FIELD_NAME, OP, AND_OR) "
             "values (:id, :set, '1', :name, 'x', 0, 0)",
             {{"id", id}, {"set", def(name).id}, {"name", name}});
    EXPECT_EQ(loadedNames(), legacy);
}

// Saving under the returned id reuses it. Exactly one header and one condition row remain, and the
// old conditions are gone. SavedFilterLines without a name reads the filter saved under
// DefaultFilterName here.
TEST_F(ConditionsTest, SavingUnderAnExistingIdReplacesItsConditions) {
    add("Cena s DPH", ">=", 100);
    add("Dobropis", "ANO");
    const int id = list->Save(-1, user(), DefaultFilterName);
    list->Clear();
    add("Uhrazeno", "=", 0);
    EXPECT_EQ(list->Save(id, user(), DefaultFilterName), id);

    EXPECT_EQ(Scalar(*database, "select count(*) from F_SAVES").toInt(), 1);
    EXPECT_EQ(
        Scalar(*database, "select count(*) from F_SAVE where ID_SAVES=:id", {{"id", id}}).toInt(),
        1);
    EXPECT_EQ(SavedFilterLines(*database, SadaFaktury, user()),
              QStringList({"AND (F.SUMA_UHR= 0)"}));
}

// FindSaved gives -1 the first time, so Save creates the filter. It stores a header with no
// condition rows, and SavedFilterLines then gives no lines, as it does for user 999 who has none.
TEST_F(ConditionsTest, EmptyDefaultFilterIsStoredAndRemovesTheFilterCondition) {
    add("Cena s DPH", ">="); // removed before saving, as every caller does
    list->RemoveWithoutValue();
    const int id =
        list->Save(list->FindSaved(user(), DefaultFilterName), user(), DefaultFilterName);
    EXPECT_EQ(list->FindSaved(user(), DefaultFilterName), id);
    EXPECT_EQ(Scalar(*database, "select count(*) from F_SAVE").toInt(), 0);
    EXPECT_TRUE(SavedFilterLines(*database, SadaFaktury, user()).isEmpty());
    EXPECT_TRUE(SavedFilterLines(*database, SadaFaktury, 999).isEmpty());
}

// A value name of 400 characters makes the database refuse the save. Replacing filter "A" must
// leave its stored lines as they were. Creating "B" must not leave a header without its
// conditions.
TEST_F(ConditionsTest, FailedSaveLosesNothingThatWasStored) {
    add("Cena s DPH", ">=", 100);
    const int id = list->Save(-1, user(), QStringLiteral("A"));
    const QStringList stored = SavedFilterLines(*database, SadaFaktury, user(), "A");

    add("Uhrazeno", "=", 0);
    list->At(1).ValueName = QString(400, QLatin1Char('x')); // longer than the column
    EXPECT_THROW(list->Save(id, user(), QStringLiteral("A")), db::DbError);
    EXPECT_EQ(SavedFilterLines(*database, SadaFaktury, user(), "A"), stored);

    const int before = Scalar(*database, "select count(*) from F_SAVES").toInt();
    EXPECT_THROW(list->Save(-1, user(), QStringLiteral("B")), db::DbError);
    EXPECT_EQ(Scalar(*database, "select count(*) from F_SAVES").toInt(), before);
}

// No F_SAVE rows may remain after the filter is deleted.
TEST_F(ConditionsTest, DeletingASavedFilterDeletesItsConditions) {
    add("Cena s DPH", ">=", 100);
    const int id = list->Save(-1, user(), QStringLiteral("A"));
    list->DeleteSaved(id);
    EXPECT_EQ(list->FindSaved(user(), QStringLiteral("A")), -1);
    EXPECT_EQ(Scalar(*database, "select count(*) from F_SAVE").toInt(), 0);
}

// Four invoices, all with DATUM_ZAPL null: two "FA" documents, a credit note of -50 and
// "fa-o'hara" for 999. Each filter's lines are inserted into a real query, and the test checks
// which ids it returns.
TEST_F(ConditionsTest, LinesFilterARealQuery) {
    const auto invoice = [&](int id, const char* doklad, QDate issued, double amount, double paid,
                             int dobropis) {
        Exec(*database,
             "insert into FAKTURA (ID_FAKTURA, DOKLAD, DATUM_F, DATUM_SPL, DATUM_ZAPL, SUMA_DPH, "
             "SUMA_UHR, DOBROPIS, USER_REMOTE_ID) values (:id, :doklad, :df, :ds, null, :suma, "
             ":uhr, :dobropis, 1)",
             {{"id", id},
              {"doklad", QString::fromUtf8(doklad)},
              {"df", QDateTime(issued, QTime(0, 0))},
              {"ds", QDateTime(issued.addDays(14), QTime(0, 0))},
              {"suma", amount},
              {"uhr", paid},
              {"dobropis", dobropis}});
    };
    invoice(1, "FA-2026-001", QDate(2026, 1, 10), 100, 100, 0);
    invoice(2, "FA-2026-002", QDate(2026, 2, 10), 250.5, 0, 0);
    invoice(3, "DB-2026-001", QDate(2026, 2, 20), -50, 0, 1);
    invoice(4, "fa-o'hara", QDate(2026, 3, 1), 999, 0, 0);

    const auto ids = [&](const QStringList& lines) {
        QStringList sql{"select F.ID_FAKTURA from FAKTURA F", "where f.user_remote_id=1",
                        "/*filtr_start*/", "/*filtr_end*/", "order by 1"};
        // The lines go into the "filtr" section from the last to the first.
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            util::SqlSectionInsert(sql, *it, "filtr");
        db::Query query(*database, database->defaultTransaction());
        query.setSql(sql);
        query.open();
        QList<int> result;
        // Reads ids from the first row until eof.
        for (bool row = query.first(); row && !query.eof(); row = query.next())
            result << query.value(0).toInt();
        query.close();
        return result;
    };

    add("Doklad", "Na začátku", QStringLiteral("FA"));
    // The comparison ignores case, so "fa-o'hara" (id 4) starts with FA, while "DB-2026-001" does
    // not.
    EXPECT_EQ(ids(list->SqlLines()), QList<int>({1, 2, 4}));

    list->Clear();
    add("Doklad", "Kdekoliv", QStringLiteral("O'HARA"));
    // The apostrophe must be doubled in the SQL for "O'HARA" to match anywhere in "fa-o'hara".
    EXPECT_EQ(ids(list->SqlLines()), QList<int>({4}));

    list->Clear();
    add("Datum vystavení", ">=", QDate(2026, 2, 1));
    add("Datum vystavení", "<=", QDate(2026, 2, 28));
    add("Dobropis", "NE");
    // Only invoices 2 and 3 fall in February, and 3 is a credit note.
    EXPECT_EQ(ids(list->SqlLines()), QList<int>({2}));

    list->Clear();
    add("Cena s DPH", "<", 0, "OR");
    add("Cena s DPH", ">", 500, "AND");
    add("Datum úhrady", "NULL");
    // Evaluated as ((amount < 0) OR (amount > 500)) AND paid date IS NULL: ids 3 (-50) and 4
    // (999), since no invoice has a paid date.
    EXPECT_EQ(ids(list->SqlLines()), QList<int>({3, 4}));
}

} // namespace
