/*
 * Turns the text of a report template into a ReportTemplate line by line, and finds and loads
 * template files. Parser strips a trailing carriage return from each line, then walks the lines
 * once, changing section at each line that starts with "[". Lines of [report] and [variables] are
 * checked and stored as they come. Query lines are gathered until the next header closes the
 * query, and [body] takes every remaining line and ends the parse. Every error throws ReportError
 * with the source and line, and names are checked when declared, so each one is compared only with
 * the names above it.
 */
#include "ReportTemplate.h"

#include "ReportError.h"
#include "db/SqlParams.h"
#include "util/ProgramValues.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <kainjow/mustache.hpp>

namespace reports {

namespace {

// Matches a whole trimmed header: a kind made of letters, an optional identifier name, then any
// number of word=value options. For example "[query items group=kind]" gives kind "query", name
// "items" and options " group=kind". The pattern is static, so it is compiled once.
const QRegularExpression& sectionPattern() {
    static const QRegularExpression re(QStringLiteral(
        R"(^\[\s*([A-Za-z]+)(?:\s+([A-Za-z_][A-Za-z0-9_]*))?((?:\s+[A-Za-z]+\s*=\s*\S+)*)\s*\]\s*$)"));
    return re;
}

// A letter or underscore followed by letters, digits or underscores; used for variable and
// query-option names.
const QRegularExpression& identifierPattern() {
    static const QRegularExpression re(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_]*$)"));
    return re;
}

class Parser {
public:
    // Chopping one trailing "\r" after splitting on "\n" accepts both line endings; line numbers
    // in messages are the index into m_lines plus one.
    Parser(const QString& text, const QString& source) : m_source(source) {
        m_lines = text.split(QLatin1Char('\n'));
        for (QString& line : m_lines)
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
        m_result.source = source;
    }

    ReportTemplate parse() {
        enum class Section { None, Report, Variables, Query };
        Section section = Section::None;
        bool sawReport = false;
        bool sawVariables = false;
        for (int i = 0; i < m_lines.size(); ++i) {
            const int lineNo = i + 1;
            const QString& line = m_lines.at(i);
            const QString trimmed = line.trimmed();
            // Only a "[" in the first column starts a section; an indented one is handled by the
            // current section, so it can sit inside a query's SQL. Any open query is closed first,
            // so its SQL stops above this header.
            if (line.startsWith(QLatin1Char('['))) {
                finishQuery();
                const auto m = sectionPattern().match(trimmed);
                if (!m.hasMatch())
                    fail(lineNo, QStringLiteral("malformed section header \"%1\"").arg(trimmed));
                const QString kind = m.captured(1).toLower();
                const QString name = m.captured(2);
                const QString options = m.captured(3).trimmed();
                if (kind == QLatin1String("body")) {
                    if (!name.isEmpty() || !options.isEmpty())
                        fail(lineNo, QStringLiteral("[body] takes no name or options"));
                    // The body runs from the next line to the end of the text, so later "[" lines
                    // belong to it; parsing stops here.
                    m_result.bodyLine = lineNo + 1;
                    m_result.body = m_lines.mid(i + 1).join(QLatin1Char('\n'));
                    checkMustache(m_result.body, m_result.bodyLine, QStringLiteral("the body"));
                    finish();
                    return std::move(m_result);
                }
                if (kind == QLatin1String("report") || kind == QLatin1String("variables")) {
                    if (!name.isEmpty() || !options.isEmpty())
                        fail(lineNo, QStringLiteral("[%1] takes no name or options").arg(kind));
                    // Binds to the flag of this kind, so one test refuses both a second [report]
                    // and a second [variables].
                    bool& seen = kind == QLatin1String("report") ? sawReport : sawVariables;
                    if (seen)
                        fail(lineNo, QStringLiteral("a second [%1] section").arg(kind));
                    seen = true;
                    section =
                        kind == QLatin1String("report") ? Section::Report : Section::Variables;
                    continue;
                }
                if (kind == QLatin1String("query")) {
                    startQuery(lineNo, name, options);
                    section = Section::Query;
                    continue;
                }
                fail(lineNo, QStringLiteral("unknown section [%1]").arg(m.captured(1)));
            }
            switch (section) {
            case Section::Query:
                m_queryLines.append(line);
                break;
            case Section::None:
                // Before the first header only blank lines and "#" comments are allowed.
                if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char('#')))
                    fail(lineNo, QStringLiteral("text before the first section"));
                break;
            case Section::Report:
            case Section::Variables: {
                if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
                    break;
                // eq <= 0 refuses both a line without "=" (-1) and one that starts with "=" (an
                // empty key); splitting at the first "=" lets a value hold more of them.
                const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
                if (eq <= 0)
                    fail(lineNo, QStringLiteral("expected \"name = value\""));
                const QString key = trimmed.left(eq).trimmed();
                const QString value = trimmed.mid(eq + 1).trimmed();
                if (section == Section::Report)
                    reportKey(lineNo, key, value);
                else
                    variable(lineNo, key, value);
                break;
            }
            }
        }
        finishQuery();
        const int lastLine = static_cast<int>(m_lines.size()) -
                             (m_lines.size() > 1 && m_lines.last().isEmpty() ? 1 : 0);
        fail(lastLine, QStringLiteral("the template has no [body] section"));
    }

private:
    // Never returns, so the checks need no else branch and parse() may end without a return.
    [[noreturn]] void fail(int line, const QString& what) const {
        throw ReportError(QStringLiteral("%1, line %2: %3").arg(m_source).arg(line).arg(what));
    }

    // Compiles the text with the Mustache library only to test its syntax, so a bad body or
    // setting fails at load with its line.
    void checkMustache(const QString& text, int line, const QString& what) const {
        kainjow::mustache::mustache tmpl(text.toStdString());
        if (!tmpl.is_valid())
            fail(line, QStringLiteral("%1 does not parse: %2")
                           .arg(what, QString::fromStdString(tmpl.error_message())));
    }

    // Keys match without regard to case; values are kept as written, and a repeated key overwrites
    // the earlier value.
    void reportKey(int line, const QString& key, const QString& value) {
        const QString k = key.toLower();
        if (k == QLatin1String("title"))
            m_result.title = value;
        else if (k == QLatin1String("header")) {
            checkMustache(value, line, QStringLiteral("the header"));
            m_result.header = value;
        } else if (k == QLatin1String("footer")) {
            checkMustache(value, line, QStringLiteral("the footer"));
            m_result.footer = value;
        } else if (k == QLatin1String("orientation")) {
            if (value.compare(QLatin1String("portrait"), Qt::CaseInsensitive) == 0)
                m_result.landscape = false;
            else if (value.compare(QLatin1String("landscape"), Qt::CaseInsensitive) == 0)
                m_result.landscape = true;
            else
                fail(line,
                     QStringLiteral("orientation is portrait or landscape, not \"%1\"").arg(value));
        } else
            fail(line, QStringLiteral("unknown report setting \"%1\"").arg(key));
    }

    // Checks run in order: the shape of the name, a second declaration (in any case), a clash with
    // reserved or query names, then the kind, matched without case, so "Integer" gives
    // VariableKind::Integer.
    void variable(int line, const QString& name, const QString& kindText) {
        if (!identifierPattern().match(name).hasMatch())
            fail(line, QStringLiteral("\"%1\" is not a variable name").arg(name));
        if (m_result.variable(name))
            fail(line, QStringLiteral("variable %1 is declared twice").arg(name));
        checkFreeName(line, name);
        static const QHash<QString, VariableKind> kinds = {
            {QStringLiteral("text"), VariableKind::Text},
            {QStringLiteral("integer"), VariableKind::Integer},
            {QStringLiteral("float"), VariableKind::Float},
            {QStringLiteral("datetime"), VariableKind::DateTime},
            {QStringLiteral("fragment"), VariableKind::Fragment},
        };
        const auto it = kinds.find(kindText.toLower());
        if (it == kinds.end())
            fail(line, QStringLiteral("unknown kind \"%1\" of variable %2 (text, integer, float, "
                                      "datetime or fragment)")
                           .arg(kindText, name));
        m_result.variables.push_back({name, *it, line});
    }

    // The body sees variables and queries by name next to the names the report
    // itself provides; none may hide another.
    void checkFreeName(int line, const QString& name) const {
        // Matched without case, and any name ending in "_groups" is refused as well, so
        // "Items_Groups" fails.
        static const QStringList reserved = {
            QStringLiteral("title"), QStringLiteral("printed"), QStringLiteral("money"),
            QStringLiteral("page"),  QStringLiteral("pages"),   QStringLiteral("rows"),
            QStringLiteral("count"),
        };
        if (reserved.contains(name, Qt::CaseInsensitive) ||
            name.endsWith(QLatin1String("_groups"), Qt::CaseInsensitive))
            fail(line, QStringLiteral("the name %1 is the report's own").arg(name));
        // Only queries already parsed are seen; a query declared later meets this name through the
        // check in startQuery.
        for (const auto& q : m_result.queries)
            if (q.name.compare(name, Qt::CaseInsensitive) == 0)
                fail(line, QStringLiteral("variable %1 has the name of a query").arg(name));
    }

    // Query names must differ from every query and variable above, regardless of case. Options are
    // scanned as name=value pairs: only group is accepted, its value must be an identifier and is
    // stored upper-case, and with two group options the last wins.
    void startQuery(int line, const QString& name, const QString& options) {
        if (name.isEmpty())
            fail(line, QStringLiteral("a query needs a name: [query NAME]"));
        for (const auto& q : m_result.queries)
            if (q.name.compare(name, Qt::CaseInsensitive) == 0)
                fail(line, QStringLiteral("query %1 is defined twice").arg(name));
        if (m_result.variable(name))
            fail(line, QStringLiteral("query %1 has the name of a variable").arg(name));
        checkFreeName(line, name);
        TemplateQuery query;
        query.name = name;
        query.line = line;
        query.firstSqlLine = line + 1;
        static const QRegularExpression option(QStringLiteral(R"(([A-Za-z]+)\s*=\s*(\S+))"));
        for (auto it = option.globalMatch(options); it.hasNext();) {
            const auto m = it.next();
            if (m.captured(1).compare(QLatin1String("group"), Qt::CaseInsensitive) != 0)
                fail(line, QStringLiteral("unknown query option \"%1\"").arg(m.captured(1)));
            if (!identifierPattern().match(m.captured(2)).hasMatch())
                fail(line, QStringLiteral("\"%1\" is not a field name").arg(m.captured(2)));
            query.groupField = m.captured(2).toUpper();
        }
        // The query stays open, gathering lines in m_queryLines, until finishQuery runs at the
        // next header, at [body] or at the end of the text.
        m_query = query;
        m_inQuery = true;
        m_queryLines.clear();
    }

    void finishQuery() {
        if (!m_inQuery)
            return;
        m_inQuery = false;
        // Only trailing blank lines are dropped, so the first SQL line still sits at firstSqlLine,
        // as lineOf relies on.
        while (!m_queryLines.isEmpty() && m_queryLines.last().trimmed().isEmpty())
            m_queryLines.removeLast();
        m_query.sql = m_queryLines.join(QLatin1Char('\n'));
        if (m_query.sql.trimmed().isEmpty())
            fail(m_query.line, QStringLiteral("query %1 has no SQL text").arg(m_query.name));
        checkQueryNames(m_query);
        m_result.queries.push_back(m_query);
    }

    // The line of the query's text that holds the first match of a pattern.
    int lineOf(const TemplateQuery& query, const QRegularExpression& re) const {
        // Counts lines from firstSqlLine; when no single line matches, the section header's line
        // is given.
        const QStringList lines = query.sql.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i)
            if (re.match(lines.at(i)).hasMatch())
                return query.firstSqlLine + i;
        return query.line;
    }

    void checkQueryNames(const TemplateQuery& query) const {
        // Fragments must be declared as such; the text outside them must use only
        // declared value variables as parameters.
        const QString withoutFragments = SubstituteFragments(query.sql, [&](const QString& name) {
            // Called for each ${name} outside quotes and comments; the lookup ignores case, and
            // anything but a declared fragment variable fails.
            const TemplateVariable* v = m_result.variable(name);
            const QRegularExpression ref(QStringLiteral("\\$\\{\\s*%1\\s*\\}").arg(name));
            if (!v)
                fail(lineOf(query, ref),
                     QStringLiteral("query %1 inserts ${%2}, which is not a declared variable")
                         .arg(query.name, name));
            if (v->kind != VariableKind::Fragment)
                fail(lineOf(query, ref),
                     QStringLiteral("query %1 inserts ${%2}, but only fragment variables can be "
                                    "inserted into SQL; use :%2 for a value")
                         .arg(query.name, name));
            // Each fragment becomes one blank, so the words on either side stay apart and the
            // parameter scan below never reads fragment text.
            return QStringLiteral(" ");
        });
        // Each parameter must be a declared variable of a value kind; an empty name is taken as a
        // "?" and refused.
        for (const QString& param : db::toPositionalSql(withoutFragments).namesByPosition) {
            if (param.isEmpty())
                fail(query.line, QStringLiteral("query %1 has a \"?\" parameter; name it after a "
                                                "variable instead")
                                     .arg(query.name));
            const TemplateVariable* v = m_result.variable(param);
            // Used only by lineOf to find the line of the failing parameter.
            const QRegularExpression ref(QStringLiteral(":%1\\b").arg(param),
                                         QRegularExpression::CaseInsensitiveOption);
            if (!v)
                fail(lineOf(query, ref),
                     QStringLiteral("query %1 uses :%2, which is not a declared variable")
                         .arg(query.name, param.toLower()));
            if (v->kind == VariableKind::Fragment)
                fail(lineOf(query, ref),
                     QStringLiteral("query %1 uses the fragment %2 as a parameter; insert it "
                                    "with ${%2}")
                         .arg(query.name, v->name));
        }
    }

    // Defaults apply only to a header or footer that is still a null string, so a value given for
    // them is kept. The default footer shows the page and the page count.
    void finish() {
        if (m_result.footer.isNull())
            m_result.footer = QStringLiteral("Strana {{page}} z {{pages}}");
        if (m_result.header.isNull())
            m_result.header = QStringLiteral("{{title}}");
    }

    QString m_source;
    QStringList m_lines;
    ReportTemplate m_result;
    TemplateQuery m_query;
    bool m_inQuery = false;
    QStringList m_queryLines;
};

} // namespace

// Linear search without regard to case; the pointer goes into variables and is invalid once that
// vector reallocates.
const TemplateVariable* ReportTemplate::variable(const QString& name) const {
    for (const auto& v : variables)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

// Walks the SQL once. Spans reported by db::sqlSkippableAt (quoted texts and comments) are copied
// whole. Each "${" with a later "}" is replaced by fragment() of the trimmed name between them,
// and all other characters are copied one by one. A "${" with no closing brace stays as written.
// For example "a ${ x } b" calls fragment("x") and keeps " a " and " b" around its result.
QString SubstituteFragments(const QString& sql,
                            const std::function<QString(const QString& name)>& fragment) {
    QString out;
    out.reserve(sql.size());
    qsizetype i = 0;
    while (i < sql.size()) {
        const db::SqlSkippable skip = db::sqlSkippableAt(sql, i);
        if (skip.kind != db::SqlSkippable::Kind::None) {
            out += QStringView(sql).mid(i, skip.end - i);
            i = skip.end;
            continue;
        }
        if (sql.at(i) == QLatin1Char('$') && i + 1 < sql.size() &&
            sql.at(i + 1) == QLatin1Char('{')) {
            const qsizetype close = sql.indexOf(QLatin1Char('}'), i + 2);
            if (close > 0) {
                out += fragment(sql.mid(i + 2, close - i - 2).trimmed());
                i = close + 1;
                continue;
            }
        }
        out += sql.at(i);
        ++i;
    }
    return out;
}

ReportTemplate ParseReportTemplate(const QString& text, const QString& source) {
    return Parser(text, source).parse();
}

// The user folder's copy is taken only when it exists as a file; otherwise the result is whatever
// util::ProgramDataFile gives for the same relative path.
QString FindReportTemplate(const QString& name) {
    const QString relative = QStringLiteral("Report/") + name;
    const QString userDir = util::UserDataDir();
    if (!userDir.isEmpty() && QFileInfo(userDir + relative).isFile())
        return userDir + relative;
    return util::ProgramDataFile(relative);
}

// Reads the whole file as UTF-8; the path becomes the source named in parse errors.
ReportTemplate LoadReportTemplateFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("The report template %1 cannot be read: %2")
                              .arg(path, file.errorString()));
    return ParseReportTemplate(QString::fromUtf8(file.readAll()), path);
}

// An empty path is a ReportError listing the places searched, with a note in place of the user
// folder when there is none.
ReportTemplate LoadReportTemplate(const QString& name) {
    const QString path = FindReportTemplate(name);
    if (path.isEmpty())
        throw ReportError(
            QStringLiteral("The report template Report/%1 is neither in %2 nor in %3 nor in %4.")
                .arg(name,
                     util::UserDataDir().isEmpty() ? QStringLiteral("(no data folder)")
                                                   : util::UserDataDir(),
                     util::ProgramDir(), util::InstalledDataDir(util::ProgramDir())));
    return LoadReportTemplateFile(path);
}

} // namespace reports
