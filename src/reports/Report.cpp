/*
 * Runs a report template. Values and SQL fragments are set by name, checked against the template's
 * declared variables, and stored under upper-cased names. run reads every template query inside
 * one read-only transaction, builds Mustache data from the title, the print time, the variables
 * and the query rows, and renders the body to HTML. The header and footer are not rendered here:
 * their templates, the displayable values and each query's first row go into PageTexts, so
 * RenderedReport can render them per page. Fragments are spliced into the SQL text, while value
 * variables are bound as query parameters.
 */
#include "Report.h"

#include "ReportError.h"
#include "ReportValues.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "db/TransactionScope.h"
#include "util/ProgramValues.h"

#include <QDateTime>

namespace reports {

namespace mstch = kainjow::mustache;

namespace {

std::string utf8(const QString& text) {
    return text.toStdString();
}

} // namespace

// Nulls, invalid values and byte arrays become false, so Mustache sections on them are skipped;
// anything else becomes its DisplayText.
mstch::data FieldData(const QVariant& value) {
    if (value.isNull() || !value.isValid() || value.typeId() == QMetaType::QByteArray)
        return mstch::data(mstch::data::type::bool_false);
    return mstch::data(utf8(DisplayText(value)));
}

mstch::data RowData(const QStringList& fields, const std::vector<QVariant>& row) {
    mstch::data object(mstch::data::type::object);
    // row.at requires the row to hold at least as many values as there are fields; otherwise it
    // throws.
    for (int f = 0; f < fields.size(); ++f)
        object.set(utf8(fields.at(f)), FieldData(row.at(f)));
    return object;
}

Report::Report(ReportTemplate reportTemplate)
    : m_template(std::move(reportTemplate)), m_title(m_template.title) {}

Report Report::load(const QString& name) {
    return Report(LoadReportTemplate(name));
}

// Every lookup goes through the template's declarations, so an undeclared name throws instead of
// being stored.
const TemplateVariable& Report::declared(const QString& name) const {
    const TemplateVariable* v = m_template.variable(name);
    if (!v)
        throw ReportError(
            QStringLiteral("The report %1 has no variable %2.").arg(m_template.source, name));
    return *v;
}

void Report::setVariable(const QString& name, const QVariant& value) {
    const TemplateVariable& v = declared(name);
    if (v.kind == VariableKind::Fragment)
        throw ReportError(QStringLiteral("The variable %1 of the report %2 is an SQL fragment; "
                                         "it is set with setFragment.")
                              .arg(v.name, m_template.source));
    // A null value is stored as given, skipping conversion, so any kind of value variable can be
    // set to null.
    QVariant stored = value;
    if (!value.isNull()) {
        bool ok = true;
        switch (v.kind) {
        case VariableKind::Integer:
            // Example: for an Integer variable "12" is stored as 12, while "abc" fails toLongLong
            // and throws.
            stored = value.toLongLong(&ok);
            break;
        case VariableKind::Float:
            stored = value.toDouble(&ok);
            break;
        case VariableKind::DateTime:
            stored = value.toDateTime();
            // A text that does not parse as a date gives an invalid QDateTime, which is the
            // failure test here.
            ok = stored.toDateTime().isValid();
            break;
        case VariableKind::Text:
            stored = value.toString();
            break;
        case VariableKind::Fragment:
            break;
        }
        if (!ok)
            throw ReportError(QStringLiteral("The variable %1 of the report %2 cannot take the "
                                             "value \"%3\".")
                                  .arg(v.name, m_template.source, value.toString()));
    }
    // The key is the declared name upper-cased, so hasValue and value find it in whatever case the
    // caller or the SQL uses.
    m_values.insert(v.name.toUpper(), stored);
}

void Report::setFragment(const QString& name, const QString& sql) {
    const TemplateVariable& v = declared(name);
    if (v.kind != VariableKind::Fragment)
        throw ReportError(QStringLiteral("The variable %1 of the report %2 is a value; values "
                                         "are bound as parameters, never inserted into SQL.")
                              .arg(v.name, m_template.source));
    m_values.insert(v.name.toUpper(), sql);
}

bool Report::hasValue(const QString& name) const {
    return m_values.contains(name.toUpper());
}

QVariant Report::value(const QString& name) const {
    return m_values.value(name.toUpper());
}

QString Report::queryText(const TemplateQuery& query) const {
    // Each fragment the SQL names is looked up while the query text is built; an unset one throws
    // instead of leaving the reference in the SQL.
    return SubstituteFragments(query.sql, [&](const QString& name) {
        if (!hasValue(name))
            throw ReportError(QStringLiteral("Query %1 of the report %2 needs the fragment %3, "
                                             "which has not been set.")
                                  .arg(query.name, m_template.source, name));
        return value(name).toString();
    });
}

void Report::bind(db::SqlObject& object, const TemplateQuery& tq) const {
    // Preparing comes first so that paramNames lists the statement's parameters.
    object.prepare();
    for (const QString& param : object.paramNames()) {
        const TemplateVariable* v = m_template.variable(param);
        // Every parameter must be a declared value variable and must have been set; a fragment
        // name used as a parameter is rejected.
        if (!v || v->kind == VariableKind::Fragment)
            throw ReportError(QStringLiteral("Query %1 of the report %2 uses :%3, which is not a "
                                             "value variable of the report.")
                                  .arg(tq.name, m_template.source, param.toLower()));
        if (!hasValue(param))
            throw ReportError(QStringLiteral("Query %1 of the report %2 needs the "
                                             "variable %3, which has not been set.")
                                  .arg(tq.name, m_template.source, v->name));
        object.setParam(param, value(param));
    }
}

db::DbError Report::queryError(const TemplateQuery& tq, const db::DbError& e) const {
    // The message gains the report and query names, while the SQL and GDS codes are kept for
    // callers that test them.
    return db::DbError(
        QStringLiteral("Report %1, query %2: %3").arg(m_template.source, tq.name, e.message()),
        e.sqlCode(), e.gdsCode());
}

QueryRows Report::read(db::Database& database, db::Transaction& transaction,
                       const TemplateQuery& tq) const {
    db::Query query(database, transaction);
    // setSql stays outside the try, so a missing fragment's ReportError passes through unwrapped;
    // only database errors get the report's context.
    query.setSql(queryText(tq));
    try {
        bind(query, tq);
        query.open();
        query.fetchAll();
    } catch (const db::DbError& e) {
        throw queryError(tq, e);
    }
    QueryRows rows;
    rows.name = tq.name;
    rows.fields = query.fieldNames();
    // The rows are copied out because the query object ends with this method.
    rows.rows.reserve(query.fetchedCount());
    for (int r = 0; r < query.fetchedCount(); ++r) {
        std::vector<QVariant> row;
        row.reserve(rows.fields.size());
        for (int f = 0; f < rows.fields.size(); ++f)
            row.push_back(query.valueAt(r, f));
        rows.rows.push_back(std::move(row));
    }
    return rows;
}

mstch::data Report::baseData(RenderedReport::PageTexts& pageTexts) const {
    mstch::data data(mstch::data::type::object);
    pageTexts.headerTemplate = m_template.header;
    pageTexts.footerTemplate = m_template.footer;
    // Every variable reaches the body data, unset ones as false; only non-null values reach the
    // page texts.
    auto setValue = [&](const QString& name, const QVariant& v) {
        data.set(utf8(name), FieldData(v));
        if (!v.isNull() && v.isValid())
            pageTexts.values[name] = DisplayText(v);
    };
    setValue(QStringLiteral("title"), m_title);
    setValue(QStringLiteral("printed"), QDateTime::currentDateTime());
    for (const TemplateVariable& v : m_template.variables)
        if (v.kind != VariableKind::Fragment)
            setValue(v.name, value(v.name));
    // The section's inner text is rendered first and then formatted, so
    // {{#money}}{{price}}{{/money}} shows the rendered price through MoneyText.
    data.set("money", mstch::lambda2{[](const std::string& text, const mstch::renderer& render) {
                 return utf8(MoneyText(QString::fromStdString(render(text))));
             }});
    return data;
}

void Report::addQueryData(mstch::data& data, const QueryRows& q, const TemplateQuery& tq,
                          RenderedReport::PageTexts& pageTexts) const {
    mstch::data list(mstch::data::type::list);
    for (const auto& row : q.rows)
        list.push_back(RowData(q.fields, row));
    data.set(utf8(q.name), list);

    // The entry is created even for an empty query, so a header sees an empty list rather than a
    // missing name.
    auto& firstRows = pageTexts.firstRows[q.name];
    if (!q.rows.empty()) {
        std::map<QString, QString> first;
        for (int f = 0; f < q.fields.size(); ++f)
            first[q.fields.at(f)] = DisplayText(q.rows.front().at(f));
        firstRows.push_back(std::move(first));
    }

    if (tq.groupField.isEmpty())
        return;
    // Only adjacent rows are compared, so the query must be ordered by the group field. Example:
    // group values A, A, B, A make three groups: A with count 2, B with 1, and A with 1.
    const int groupIndex = groupFieldIndex(tq, q.fields);
    mstch::data groups(mstch::data::type::list);
    std::size_t start = 0;
    while (start < q.rows.size()) {
        std::size_t end = start + 1;
        while (end < q.rows.size() && q.rows[end][groupIndex] == q.rows[start][groupIndex])
            ++end;
        // Each group object carries its first row's fields, plus the group's rows and their count.
        mstch::data group = RowData(q.fields, q.rows[start]);
        mstch::data members(mstch::data::type::list);
        for (std::size_t r = start; r < end; ++r)
            members.push_back(RowData(q.fields, q.rows[r]));
        group.set("rows", members);
        group.set("count", std::to_string(end - start));
        groups.push_back(group);
        start = end;
    }
    data.set(utf8(q.name + QStringLiteral("_groups")), groups);
}

int Report::groupFieldIndex(const TemplateQuery& tq, const QStringList& fields) const {
    const int groupIndex = fields.indexOf(tq.groupField);
    if (groupIndex < 0)
        throw ReportError(QStringLiteral("Query %1 of the report %2 is grouped by %3, "
                                         "which is not one of its fields.")
                              .arg(tq.name, m_template.source, tq.groupField));
    return groupIndex;
}

QString Report::renderText(const QString& text, mstch::basic_context<std::string>& context) const {
    mstch::mustache part(utf8(text));
    const std::string out = part.render(context);
    // Validity is checked after rendering, and the error points at the line where the template's
    // body starts.
    if (!part.is_valid())
        throw ReportError(QStringLiteral("%1, line %2: the body cannot be rendered: %3")
                              .arg(m_template.source)
                              .arg(m_template.bodyLine)
                              .arg(QString::fromStdString(part.error_message())));
    return QString::fromStdString(out);
}

RenderedReport Report::run(db::Database& database) const {
    std::vector<QueryRows> results;
    {
        // All queries run in one read-only transaction, and the inner block ends it before any
        // rendering.
        db::Transaction transaction(database, db::TransactionKind::ReadOnlyCommitted);
        db::TransactionScope scope(transaction);
        for (const TemplateQuery& tq : m_template.queries)
            results.push_back(read(database, transaction, tq));
    }

    // What the body sees.
    RenderedReport::PageTexts pageTexts;
    mstch::data data = baseData(pageTexts);
    // results[qi] pairs with queries[qi] because the queries were read in template order.
    for (std::size_t qi = 0; qi < results.size(); ++qi)
        addQueryData(data, results[qi], m_template.queries[qi], pageTexts);

    mstch::context<std::string> context(&data);
    const QString html = renderText(m_template.body, context);
    // The page texts and the query rows move into the rendered report, which uses the rows for
    // csvText.
    return RenderedReport(m_title, html, std::move(pageTexts), m_template.landscape,
                          std::move(results));
}

} // namespace reports
