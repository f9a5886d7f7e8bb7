/*
 * Covers the report pipeline from template text to exported files. ParseReportTemplate turns the
 * sectioned text into settings, variables, queries and a body, or throws a ReportError naming the
 * file and line. Report binds checked variables and fragments, runs each query on the fixture
 * database and renders the body into a RenderedReport. Its html, page texts, query rows and the
 * CSV, text, HTML, PDF and image exports are all checked. Fragment substitution and the money and
 * display formatting are tested on their own. The price list tests run PriceListReport over the
 * catalog query and read the PDF back through the poppler tools.
 */
#include "ReportFixture.h"

#include "reports/PriceList.h"
#include "reports/Report.h"
#include "reports/ReportError.h"
#include "reports/ReportTemplate.h"
#include "reports/ReportValues.h"
#include "support/QtPrinters.h"
#include "util/ProgramValues.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

using namespace reports;
using reporttest::CatalogFixture;

namespace {

QString errorOf(const QString& text) {
    // Returns the parse error's message, or an empty string when the text parses, so a case that
    // wrongly parses fails the startsWith check.
    try {
        ParseReportTemplate(text, QStringLiteral("t.frf"));
    } catch (const ReportError& e) {
        return e.message();
    }
    return QString();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened is recorded as a failure; readAll then gives an empty array.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Pixels that are not (nearly) white.
int inkedPixels(const QImage& image) {
    // Only pixels with a gray level below 200 of 255 count, so light anti-aliased edges are left
    // out.
    int count = 0;
    // Converting first lets every scanline be read as QRgb, whatever format the image was loaded
    // in.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (qGray(line[x]) < 200)
                ++count;
    }
    return count;
}

const char* const GoodTemplate = R"(# A comment before the first section
[report]
title = Výrobci
header = {{title}} / {{#q}}{{NAZEV}}{{/q}}
footer = Strana {{page}} z {{pages}}

[variables]
nazev = text
od = integer
podm = fragment

[query vyrobci group=SKUPINA]
select KOD_VYR, NAZEV, iif(KOD_VYR < 15, 'A', 'B') as SKUPINA
  from VYROBCE
 where KOD_VYR >= :od ${podm}
 order by KOD_VYR

[query q]
select NAZEV from VYROBCE where NAZEV = :nazev

[body]
<h1>{{title}}</h1>
{{#vyrobci_groups}}<h2>{{SKUPINA}} ({{count}})</h2>{{#rows}}[{{KOD_VYR}}:{{NAZEV}}]{{/rows}}
{{/vyrobci_groups}}
{{^q}}nic{{/q}}{{#q}}nalezen {{NAZEV}}{{/q}}
)";

} // namespace

TEST(ReportTemplateTest, ReadsSettingsVariablesQueriesAndBody) {
    const ReportTemplate t = ParseReportTemplate(QString::fromUtf8(GoodTemplate), "t.frf");
    EXPECT_EQ(t.title, QStringLiteral("Výrobci"));
    EXPECT_EQ(t.header, QStringLiteral("{{title}} / {{#q}}{{NAZEV}}{{/q}}"));
    // Without an orientation setting the report is portrait.
    EXPECT_FALSE(t.landscape);
    ASSERT_EQ(t.variables.size(), 3u);
    EXPECT_EQ(t.variables[0].name, QStringLiteral("nazev"));
    EXPECT_EQ(t.variables[0].kind, VariableKind::Text);
    EXPECT_EQ(t.variables[1].kind, VariableKind::Integer);
    EXPECT_EQ(t.variables[2].kind, VariableKind::Fragment);
    // A variable's line is the line declaring it; a query's line is its section header, not its
    // first line of SQL.
    EXPECT_EQ(t.variables[2].line, 10);
    ASSERT_EQ(t.queries.size(), 2u);
    EXPECT_EQ(t.queries[0].name, QStringLiteral("vyrobci"));
    EXPECT_EQ(t.queries[0].groupField, QStringLiteral("SKUPINA"));
    EXPECT_EQ(t.queries[0].line, 12);
    EXPECT_TRUE(t.queries[0].sql.startsWith(QStringLiteral("select KOD_VYR")));
    // The SQL text ends at its last non-blank line, with no trailing newline or blank line.
    EXPECT_TRUE(t.queries[0].sql.endsWith(QStringLiteral("order by KOD_VYR")));
    EXPECT_EQ(t.queries[1].sql, QStringLiteral("select NAZEV from VYROBCE where NAZEV = :nazev"));
    EXPECT_EQ(t.bodyLine, 22);
    EXPECT_TRUE(t.body.startsWith(QStringLiteral("<h1>{{title}}</h1>")));
    // Lookup ignores case, so "PODM" finds podm.
    ASSERT_TRUE(t.variable(QStringLiteral("PODM")));
}

TEST(ReportTemplateTest, MalformedTemplatesNameTheLine) {
    struct Case {
        const char* text;
        int line;
        const char* says;
    };
    // Each case gives the text, the line the message must name and a phrase it must contain. An
    // empty query is named at its header and a missing body at the last line. A body that does not
    // parse is named at the body's first line, not at the unclosed tag. The duplicates differ only
    // in case (od/OD, a/A), so names compare without case.
    const Case cases[] = {
        {"select 1\n[body]\n", 1, "text before the first section"},
        {"[report]\ntitle = x\n[pages]\n[body]\n", 3, "unknown section [pages]"},
        {"[report]\ncolour = red\n[body]\n", 2, "unknown report setting \"colour\""},
        {"[report]\norientation = upside\n[body]\n", 2, "portrait or landscape"},
        {"[variables]\nod integer\n[body]\n", 2, "expected \"name = value\""},
        {"[variables]\nod = money\n[body]\n", 2, "unknown kind \"money\""},
        {"[variables]\nod = integer\nOD = text\n[body]\n", 3, "declared twice"},
        {"[variables]\nod = integer\n[query a]\nselect 1 from rdb$database\n"
         " where 1 = :do\n[body]\n",
         5, ":do, which is not a declared variable"},
        {"[variables]\nod = integer\n[query a]\nselect 1 from rdb$database\n${od}\n[body]\n", 5,
         "only fragment variables"},
        {"[variables]\np = fragment\n[query a]\nselect 1 from rdb$database where :p = 1\n[body]\n",
         4, "fragment p as a parameter"},
        {"[query a]\nselect 1 from rdb$database\n[query A]\nselect 2 from rdb$database\n[body]\n",
         3, "defined twice"},
        {"[query a]\n\n[body]\n", 1, "has no SQL text"},
        {"[variables]\npage = integer\n[body]\n", 2, "the name page is the report's own"},
        {"[variables]\na = integer\n[query A]\nselect 1 from rdb$database\n[body]\n", 3,
         "query A has the name of a variable"},
        {"[query]\nselect 1 from rdb$database\n[body]\n", 1, "needs a name"},
        {"[query a sort=x]\nselect 1 from rdb$database\n[body]\n", 1, "unknown query option"},
        {"[report]\ntitle = x\n", 2, "no [body] section"},
        {"[report]\n[body]\n<p>\n{{#rows}}unclosed\n", 3, "the body does not parse"},
        {"[report]\nheader = {{#a}}\n[body]\n", 2, "the header does not parse"},
    };
    for (const Case& c : cases) {
        const QString message = errorOf(QString::fromUtf8(c.text));
        SCOPED_TRACE(c.text);
        // Every message starts with the file name passed to the parser, followed by "line N: ".
        EXPECT_TRUE(message.startsWith(QStringLiteral("t.frf, line %1: ").arg(c.line)))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << message.toStdString();
    }
}

TEST(ReportTemplateTest, FragmentsAreInsertedOutsideQuotesAndComments) {
    // Substitution must skip the string literal, the block comment and the line comment, and
    // replace only the free-standing ${a}.
    const QString sql = QStringLiteral("select '${a}' from t /* ${a} */ where x ${a} -- ${a}\n");
    const QString out = SubstituteFragments(
        sql, [](const QString& name) { return QStringLiteral("<%1>").arg(name); });
    EXPECT_EQ(out, QStringLiteral("select '${a}' from t /* ${a} */ where x <a> -- ${a}\n"));
}

TEST(ReportValuesTest, MoneyAndDisplayTexts) {
    // MoneyText rounds to two places, so 999.999 becomes 1 000,00 and -0.001 becomes 0,00 without
    // a minus. Thousands are split by a space and decimals follow a comma. Comma input is
    // accepted, an empty string stays empty and a non-number passes unchanged.
    const std::pair<const char*, const char*> money[] = {
        {"0", "0,00"},          {"1234.5", "1 234,50"},  {"1234567.899", "1 234 567,90"},
        {"-1500", "-1 500,00"}, {"12,3", "12,30"},       {"", ""},
        {"abc", "abc"},         {"999.999", "1 000,00"}, {"-0.001", "0,00"},
    };
    for (const auto& [in, out] : money)
        EXPECT_EQ(MoneyText(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    // DisplayText keeps a dot for doubles, trims trailing blanks from strings, prints a midnight
    // datetime as a day-first date only, and gives a null as empty. CsvText writes the decimal
    // comma.
    EXPECT_EQ(DisplayText(QVariant(12.5)), QStringLiteral("12.5"));
    EXPECT_EQ(DisplayText(QVariant(QStringLiteral("AB   "))), QStringLiteral("AB"));
    EXPECT_EQ(DisplayText(QVariant(QDateTime(QDate(2026, 3, 1), QTime(0, 0)))),
              QStringLiteral("01.03.2026"));
    EXPECT_EQ(CsvText(QVariant(12.5)), QStringLiteral("12,5"));
    EXPECT_EQ(DisplayText(QVariant()), QString());
}

// Adds nothing to the catalog fixture; the tests below share its database and account.
class ReportTest : public CatalogFixture {};

TEST_F(ReportTest, ValuesAreBoundAsParametersAndStayData) {
    // The maker's name holds a quote and markup characters; it is bound as a parameter, so the
    // insert itself keeps the exact text.
    testsupport::Exec(*m_db, QStringLiteral("insert into VYROBCE (KOD_VYR, NAZEV) values (30, :n)"),
                      {{"n", QStringLiteral("O'Brien <b>& syn</b>")}});
    Report report(ParseReportTemplate(QString::fromUtf8(GoodTemplate), "t.frf"));
    // od 0 and an empty fragment satisfy the vyrobci query; only nazev changes below.
    report.setVariable(QStringLiteral("od"), 0);
    report.setFragment(QStringLiteral("podm"), QString());

    // A quote in a value is part of the value: the manufacturer is found, and
    // the body shows its name as text, not as markup.
    report.setVariable(QStringLiteral("nazev"), QStringLiteral("O'Brien <b>& syn</b>"));
    RenderedReport found = report.run(*m_db);
    // In the body the value is HTML-escaped, the quote becoming &apos;, while the header text
    // below keeps the same value as plain characters.
    EXPECT_TRUE(
        found.html().contains(QStringLiteral("nalezen O&apos;Brien &lt;b&gt;&amp; syn&lt;/b&gt;")))
        << found.html().toStdString();
    EXPECT_EQ(found.headerText(1, 1), QStringLiteral("Výrobci / O'Brien <b>& syn</b>"));

    // A value that would change the statement if it were pasted into it finds nothing.
    report.setVariable(QStringLiteral("nazev"), QStringLiteral("x' or '1'='1"));
    // Bound as a parameter, the whole string is compared with NAZEV and matches nothing, so the
    // inverted section prints "nic".
    EXPECT_TRUE(report.run(*m_db).html().contains(QStringLiteral("nic")));
}

TEST_F(ReportTest, VariablesAreCheckedBeforeTheyReachSql) {
    Report report(ParseReportTemplate(QString::fromUtf8(GoodTemplate), "t.frf"));
    // Each setter checks the declared kind: a fragment refuses setVariable and a non-fragment
    // refuses setFragment. An undeclared name and text that is not an integer also throw, before
    // any SQL runs.
    EXPECT_THROW(report.setVariable(QStringLiteral("podm"), QStringLiteral("or 1=1")), ReportError);
    EXPECT_THROW(report.setFragment(QStringLiteral("nazev"), QStringLiteral("x")), ReportError);
    EXPECT_THROW(report.setVariable(QStringLiteral("neni"), 1), ReportError);
    EXPECT_THROW(report.setVariable(QStringLiteral("od"), QStringLiteral("deset")), ReportError);

    report.setFragment(QStringLiteral("podm"), QString());
    report.setVariable(QStringLiteral("nazev"), QStringLiteral("x"));
    try {
        // With od unset the run throws, and the message names the missing variable.
        report.run(*m_db);
        FAIL() << "a query ran without its variable";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("variable od")))
            << e.message().toStdString();
    }
    report.setVariable(QStringLiteral("od"), 0);
    // clearVariables also drops fragments, so the vyrobci query lacks podm and the run throws
    // again.
    report.clearVariables();
    EXPECT_FALSE(report.hasValue(QStringLiteral("od")));
    EXPECT_THROW(report.run(*m_db), ReportError); // the fragment is gone as well
}

TEST_F(ReportTest, RendersGroupsSectionsAndPageTexts) {
    Report report(ParseReportTemplate(QString::fromUtf8(GoodTemplate), "t.frf"));
    // With od 5 both makers (10 and 20) pass, and the fragment excludes only 99. SKUPINA is A
    // below 15 and B otherwise, so each group holds one row and has count 1.
    report.setVariable(QStringLiteral("od"), 5);
    report.setFragment(QStringLiteral("podm"), QStringLiteral("and KOD_VYR <> 99"));
    report.setVariable(QStringLiteral("nazev"), QStringLiteral("Alfa Pharma"));
    // setTitle replaces the template's title in the body, the header and the RenderedReport.
    report.setTitle(QStringLiteral("Seznam"));
    const RenderedReport r = report.run(*m_db);
    const QString expected = QStringLiteral("<h1>Seznam</h1>\n"
                                            "<h2>A (1)</h2>[10:Žluťoučký kůň a.s.]\n"
                                            "<h2>B (1)</h2>[20:Alfa Pharma]\n"
                                            "nalezen Alfa Pharma\n");
    EXPECT_EQ(r.html(), expected);
    EXPECT_EQ(r.title(), QStringLiteral("Seznam"));
    // headerText and footerText take the page number, then the page count. The header fills the
    // maker's name from query q.
    EXPECT_EQ(r.headerText(1, 2), QStringLiteral("Seznam / Alfa Pharma"));
    EXPECT_EQ(r.footerText(2, 3), QStringLiteral("Strana 2 z 3"));
    ASSERT_EQ(r.queries().size(), 2u);
    // Fields come in select order, and the row count covers both groups together.
    EXPECT_EQ(r.queries()[0].fields, (QStringList{"KOD_VYR", "NAZEV", "SKUPINA"}));
    EXPECT_EQ(r.queries()[0].rows.size(), 2u);
}

TEST_F(ReportTest, TableReportExportsCsvHtmlAndText) {
    // The name holds a semicolon and quotes to exercise CSV quoting; the second good has no
    // KOD_PRI, which becomes NULL.
    addGoods(1, QStringLiteral("Mast; 50 g \"extra\""), 10, 1234.5, 21, 1, QStringLiteral("M-1"));
    addGoods(2, QStringLiteral("Čaj heřmánkový"), 20, 45, 12, 1);
    Report report(ParseReportTemplate(
        QStringLiteral("[query zbozi]\n"
                       "select NAZEV, KOD_PRI, CENA from ZBOZI order by KOD_ZBO\n"
                       "[body]\n"
                       "<table><tr><th>Název</th><th>Cena</th></tr>\n"
                       "{{#zbozi}}<tr><td>{{NAZEV}}</td><td>{{#money}}{{CENA}}"
                       "{{/money}}</td></tr>\n{{/zbozi}}</table>\n"),
        "t.frf"));
    const RenderedReport r = report.run(*m_db);

    const QString csvPath = folder(QStringLiteral("zbozi.csv"));
    // The CSV starts with a UTF-8 byte order mark, separates fields with semicolons and ends rows
    // with CRLF. A field holding a semicolon or quote is quoted, with inner quotes doubled. NULL
    // is empty, and numbers go through CsvText: a decimal comma, with no grouping and no padding
    // zeros.
    r.exportCsv(csvPath);
    const QByteArray csv = readFile(csvPath);
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(QString::fromUtf8(csv.mid(3)),
              QStringLiteral("NAZEV;KOD_PRI;CENA\r\n"
                             "\"Mast; 50 g \"\"extra\"\"\";M-1;1234,5\r\n"
                             "Čaj heřmánkový;;45\r\n"));

    const QString text = r.plainText();
    // plainText separates cells with a tab and rows with a newline, and keeps the money section's
    // formatting.
    EXPECT_TRUE(text.contains(QStringLiteral("Název\tCena\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Čaj heřmánkový\t45,00\n"))) << text.toStdString();
    r.exportText(folder(QStringLiteral("zbozi.txt")));
    // exportText writes exactly the plainText, as UTF-8.
    EXPECT_EQ(QString::fromUtf8(readFile(folder(QStringLiteral("zbozi.txt")))), text);

    r.exportHtml(folder(QStringLiteral("zbozi.html")));
    const QString html = QString::fromUtf8(readFile(folder(QStringLiteral("zbozi.html"))));
    // The HTML export keeps the formatted money text and the non-ASCII names.
    EXPECT_TRUE(html.contains(QStringLiteral("1 234,50")));
    EXPECT_TRUE(html.contains(QStringLiteral("Čaj heřmánkový")));
}

TEST_F(ReportTest, DatabaseErrorsNameTheQuery) {
    Report report(ParseReportTemplate(
        QStringLiteral("[query spatne]\nselect NEEXISTUJE from ZBOZI\n[body]\n"), "t.frf"));
    // An unknown column surfaces as db::DbError, not ReportError, and the message names both the
    // query and the field.
    try {
        report.run(*m_db);
        FAIL() << "the query ran";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("query spatne")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("NEEXISTUJE")))
            << e.message().toStdString();
    }
}

TEST_F(ReportTest, TemplatesComeFromTheUserFolderBeforeTheProgramFolder) {
    // Both ProgramDir and UserDataDir are joined directly with "Report/", so each must already end
    // in a separator.
    const QString programFile = util::ProgramDir() + QStringLiteral("Report/Cenik.frf");
    ASSERT_TRUE(QFile::exists(programFile)) << "the build ships the templates next to the program";
    // With no user copy the shipped file is found; an unknown name gives an empty path, and
    // LoadReportTemplate throws.
    EXPECT_EQ(FindReportTemplate(QStringLiteral("Cenik.frf")), programFile);
    EXPECT_EQ(FindReportTemplate(QStringLiteral("Neni.frf")), QString());
    EXPECT_THROW(LoadReportTemplate(QStringLiteral("Neni.frf")), ReportError);

    const QString userDir = util::UserDataDir() + QStringLiteral("Report/");
    ASSERT_TRUE(QDir().mkpath(userDir));
    QFile own(userDir + QStringLiteral("Cenik.frf"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("[report]\ntitle = Můj ceník\n[body]\n{{title}}\n");
    own.close();
    // The user's file of the same name now comes first, and Report::load takes its title.
    EXPECT_EQ(FindReportTemplate(QStringLiteral("Cenik.frf")), own.fileName());
    EXPECT_EQ(Report::load(QStringLiteral("Cenik.frf")).title(), QStringLiteral("Můj ceník"));
}

// Paralen is at catalogue price 1234.5 with 10 % VAT and the ointment at 80 with 21 %. The product
// with VOLNE 0 must be left off, since priceListParams sets volne 1. CENIK gives Paralen an
// account price of 1000.
class PriceListTest : public CatalogFixture {
protected:
    void SetUp() override {
        CatalogFixture::SetUp();
        addGoods(101, QStringLiteral("Paralen 500 mg tbl. 24"), 10, 1234.5, 10, 1,
                 QStringLiteral("PAR500"), 24);
        addGoods(102, QStringLiteral("Heřmánková mast 50 g"), 20, 80, 21, 1, QStringLiteral("HM50"),
                 1);
        addGoods(103, QStringLiteral("Skrytý přípravek"), 20, 99, 21, 0); // VOLNE below the user's
        testsupport::Exec(*m_db,
                          QStringLiteral("insert into CENIK (KOD_ZBO, USER_REMOTE_ID, CENA) "
                                         "values (101, :ru, 1000)"),
                          {{"ru", m_ruId}});
    }
};

TEST_F(PriceListTest, ConditionIsTheCatalogQueryWithoutItsSort) {
    // Any account ID builds the text; only its shape matters here.
    const QString sql = reporttest::CatalogSql(7);
    const QString podm = PriceListCondition(sql);
    // The condition keeps the catalog query through its from_end marker, ending in a newline and a
    // space, and drops the sort, whatever its case.
    EXPECT_TRUE(podm.endsWith(QStringLiteral("/*from_end*/\n "))) << podm.toStdString();
    EXPECT_FALSE(podm.contains(QStringLiteral("order"), Qt::CaseInsensitive));
    // Cutting keeps the space that stood before ORDER.
    EXPECT_EQ(PriceListCondition(QStringLiteral("select 1 ORDER BY x")),
              QStringLiteral("select 1 "));
}

TEST_F(PriceListTest, PdfHoldsTheGoodsGroupedWithTheirPrices) {
    Report report = PriceListReport(priceListParams());
    EXPECT_EQ(report.title(), QStringLiteral("Ceník"));
    const RenderedReport r = report.run(*m_db);

    const QString pdf = folder(QStringLiteral("cenik.pdf"));
    r.exportPdf(pdf);
    const QString text = QString::fromUtf8(reporttest::RunTool(
        QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    const auto has = [&](const QString& what) {
        EXPECT_TRUE(text.contains(what)) << what.toStdString() << "\n" << text.toStdString();
    };
    has(QStringLiteral("Ceník"));
    has(QStringLiteral("Lékárna U Zlatého hada"));
    has(QStringLiteral("30.11.2026"));
    has(QStringLiteral("Žluťoučký kůň a.s."));
    has(QStringLiteral("Alfa Pharma"));
    has(QStringLiteral("Paralen 500 mg tbl. 24"));
    has(QStringLiteral("PAR500"));
    has(QStringLiteral("Heřmánková mast 50 g"));
    // Catalogue price, with VAT (10 %), selling price (× 1.2) and with VAT.
    has(QStringLiteral("1 234,50"));
    // Worked: 1234.5 × 1.1 = 1357.95; 1234.5 × 1.2 = 1481.40; 1481.40 × 1.1 = 1629.54.
    has(QStringLiteral("1 357,95"));
    has(QStringLiteral("1 481,40"));
    has(QStringLiteral("1 629,54"));
    // 80 at 21 %: 96,80; selling 96,00 and 116,16.
    has(QStringLiteral("96,80"));
    has(QStringLiteral("116,16"));
    has(QStringLiteral("Strana 1 z 1"));
    EXPECT_FALSE(text.contains(QStringLiteral("Skrytý přípravek")));
    // Manufacturers in alphabetical order, each heading its goods.
    EXPECT_LT(text.indexOf(QStringLiteral("Alfa Pharma")),
              text.indexOf(QStringLiteral("Heřmánková")));
    EXPECT_LT(text.indexOf(QStringLiteral("Heřmánková")),
              text.indexOf(QStringLiteral("Žluťoučký")));
    EXPECT_LT(text.indexOf(QStringLiteral("Žluťoučký")), text.indexOf(QStringLiteral("Paralen")));

    // The first page drawn by a PDF reader is not blank, nor is the page picture.
    const QString prefix = folder(QStringLiteral("page"));
    // pdftoppm renders only page 1, at 50 dpi, to prefix.png; -singlefile keeps the page number
    // out of the file name.
    reporttest::RunTool(QStringLiteral("pdftoppm"),
                        {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"),
                         QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                         QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, prefix});
    const QImage page(prefix + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    // More than 2000 dark pixels rules out a blank page.
    EXPECT_GT(inkedPixels(page), 2000);

    const QString png = folder(QStringLiteral("cenik.png"));
    // The report's own page picture must hold ink too, not only the reader's rendering.
    r.exportImage(png, 1, 60);
    const QImage own(png);
    ASSERT_FALSE(own.isNull());
    EXPECT_GT(inkedPixels(own), 2000);
}

TEST_F(PriceListTest, LongListRunsOverPagesWithNumbers) {
    // 150 more goods for maker 20 push the list over at least three pages.
    for (int i = 0; i < 150; ++i)
        addGoods(1000 + i, QStringLiteral("Položka %1").arg(i, 3, 10, QLatin1Char('0')), 20, 10 + i,
                 21);
    const RenderedReport r = PriceListReport(priceListParams()).run(*m_db);
    const QString pdf = folder(QStringLiteral("dlouhy.pdf"));
    r.exportPdf(pdf);
    const QString text = QString::fromUtf8(
        reporttest::RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
    // The page total is read from the first page's footer, and the last page must then read
    // "Strana N z N".
    const QRegularExpression pages(QStringLiteral("Strana 1 z (\\d+)"));
    const auto m = pages.match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    const int count = m.captured(1).toInt();
    EXPECT_GE(count, 3);
    EXPECT_TRUE(text.contains(QStringLiteral("Strana %1 z %1").arg(count)));
    EXPECT_TRUE(text.contains(QStringLiteral("Položka 149")));
    // The customer is named on every page.
    EXPECT_EQ(text.count(QStringLiteral("Lékárna U Zlatého hada – Ceník")), count);
}

TEST_F(PriceListTest, QuoteInTheCatalogSearchStaysInItsLiteral) {
    addGoods(104, QStringLiteral("Tea Tree O'Neil"), 20, 50, 21);
    // The search line inserts a LIKE with the apostrophe already doubled, as an SQL literal needs,
    // and PriceListCondition must keep it inside the quotes.
    QStringList sql = reporttest::CatalogSql(m_ruId).split(QLatin1Char('\n'));
    util::SqlSectionInsert(sql,
                           QStringLiteral("AND (Upper(z.nazev) LIKE Upper('%%1%' collate pxw_csy))")
                               .arg(QStringLiteral("o''neil")),
                           QStringLiteral("qsearch"));
    PriceListParams p = priceListParams();
    p.podm = PriceListCondition(sql.join(QLatin1Char('\n')));
    const RenderedReport r = PriceListReport(p).run(*m_db);
    // Only Tea Tree O'Neil matches the search.
    ASSERT_EQ(r.queries().front().rows.size(), 1u);
    // Only the text up to the apostrophe is checked, because the html escapes the apostrophe.
    EXPECT_TRUE(r.html().contains(QStringLiteral("Tea Tree O")));
}
