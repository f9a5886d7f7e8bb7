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

#include <kainjow/mustache.hpp>

namespace reports {

namespace mstch = kainjow::mustache;

namespace {

std::string utf8(const QString& text) {
    return text.toStdString();
}

// A field as the body sees it: a text, or false for null (so that a section
// over it is skipped and a missing value never shows the enclosing group's).
mstch::data fieldData(const QVariant& value) {
    if (value.isNull() || !value.isValid() || value.typeId() == QMetaType::QByteArray)
        return mstch::data(mstch::data::type::bool_false);
    return mstch::data(utf8(DisplayText(value)));
}

mstch::data rowData(const QueryRows& query, const std::vector<QVariant>& row) {
    mstch::data object(mstch::data::type::object);
    for (int f = 0; f < query.fields.size(); ++f)
        object.set(utf8(query.fields.at(f)), fieldData(row.at(f)));
    return object;
}

} // namespace

Report::Report(ReportTemplate reportTemplate)
    : m_template(std::move(reportTemplate)), m_title(m_template.title) {}

Report Report::load(const QString& name) {
    return Report(LoadReportTemplate(name));
}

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
    QVariant stored = value;
    if (!value.isNull()) {
        bool ok = true;
        switch (v.kind) {
        case VariableKind::Integer:
            stored = value.toLongLong(&ok);
            break;
        case VariableKind::Float:
            stored = value.toDouble(&ok);
            break;
        case VariableKind::DateTime:
            stored = value.toDateTime();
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
    return SubstituteFragments(query.sql, [&](const QString& name) {
        if (!hasValue(name))
            throw ReportError(QStringLiteral("Query %1 of the report %2 needs the fragment %3, "
                                             "which has not been set.")
                                  .arg(query.name, m_template.source, name));
        return value(name).toString();
    });
}

RenderedReport Report::run(db::Database& database) const {
    std::vector<QueryRows> results;
    {
        db::Transaction transaction(database, db::TransactionKind::ReadOnlyCommitted);
        db::TransactionScope scope(transaction);
        for (const TemplateQuery& tq : m_template.queries) {
            db::Query query(database, transaction);
            query.setSql(queryText(tq));
            try {
                query.prepare();
                for (const QString& param : query.paramNames()) {
                    const TemplateVariable* v = m_template.variable(param);
                    if (!v || v->kind == VariableKind::Fragment)
                        throw ReportError(
                            QStringLiteral("Query %1 of the report %2 uses :%3, which is not a "
                                           "value variable of the report.")
                                .arg(tq.name, m_template.source, param.toLower()));
                    if (!hasValue(param))
                        throw ReportError(QStringLiteral("Query %1 of the report %2 needs the "
                                                         "variable %3, which has not been set.")
                                              .arg(tq.name, m_template.source, v->name));
                    query.setParam(param, value(param));
                }
                query.open();
                query.fetchAll();
            } catch (const db::DbError& e) {
                throw db::DbError(QStringLiteral("Report %1, query %2: %3")
                                      .arg(m_template.source, tq.name, e.message()),
                                  e.sqlCode(), e.gdsCode());
            }
            QueryRows rows;
            rows.name = tq.name;
            rows.fields = query.fieldNames();
            rows.rows.reserve(query.fetchedCount());
            for (int r = 0; r < query.fetchedCount(); ++r) {
                std::vector<QVariant> row;
                row.reserve(rows.fields.size());
                for (int f = 0; f < rows.fields.size(); ++f)
                    row.push_back(query.valueAt(r, f));
                rows.rows.push_back(std::move(row));
            }
            results.push_back(std::move(rows));
        }
    }

    // What the body sees.
    mstch::data data(mstch::data::type::object);
    RenderedReport::PageTexts pageTexts;
    pageTexts.headerTemplate = m_template.header;
    pageTexts.footerTemplate = m_template.footer;
    auto setValue = [&](const QString& name, const QVariant& v) {
        data.set(utf8(name), fieldData(v));
        if (!v.isNull() && v.isValid())
            pageTexts.values[name] = DisplayText(v);
    };
    setValue(QStringLiteral("title"), m_title);
    setValue(QStringLiteral("printed"), QDateTime::currentDateTime());
    for (const TemplateVariable& v : m_template.variables)
        if (v.kind != VariableKind::Fragment)
            setValue(v.name, value(v.name));
    data.set("money", mstch::lambda2{[](const std::string& text, const mstch::renderer& render) {
                 return utf8(MoneyText(QString::fromStdString(render(text))));
             }});

    for (std::size_t qi = 0; qi < results.size(); ++qi) {
        const QueryRows& q = results[qi];
        const TemplateQuery& tq = m_template.queries[qi];
        mstch::data list(mstch::data::type::list);
        for (const auto& row : q.rows)
            list.push_back(rowData(q, row));
        data.set(utf8(q.name), list);

        auto& firstRows = pageTexts.firstRows[q.name];
        if (!q.rows.empty()) {
            std::map<QString, QString> first;
            for (int f = 0; f < q.fields.size(); ++f)
                first[q.fields.at(f)] = DisplayText(q.rows.front().at(f));
            firstRows.push_back(std::move(first));
        }

        if (!tq.groupField.isEmpty()) {
            const int groupIndex = q.fields.indexOf(tq.groupField);
            if (groupIndex < 0)
                throw ReportError(QStringLiteral("Query %1 of the report %2 is grouped by %3, "
                                                 "which is not one of its fields.")
                                      .arg(tq.name, m_template.source, tq.groupField));
            mstch::data groups(mstch::data::type::list);
            std::size_t start = 0;
            while (start < q.rows.size()) {
                std::size_t end = start + 1;
                while (end < q.rows.size() && q.rows[end][groupIndex] == q.rows[start][groupIndex])
                    ++end;
                mstch::data group = rowData(q, q.rows[start]);
                mstch::data members(mstch::data::type::list);
                for (std::size_t r = start; r < end; ++r)
                    members.push_back(rowData(q, q.rows[r]));
                group.set("rows", members);
                group.set("count", std::to_string(end - start));
                groups.push_back(group);
                start = end;
            }
            data.set(utf8(q.name + QStringLiteral("_groups")), groups);
        }
    }

    mstch::mustache body(utf8(m_template.body));
    const std::string html = body.render(data);
    if (!body.is_valid())
        throw ReportError(QStringLiteral("%1, line %2: the body cannot be rendered: %3")
                              .arg(m_template.source)
                              .arg(m_template.bodyLine)
                              .arg(QString::fromStdString(body.error_message())));
    return RenderedReport(m_title, QString::fromStdString(html), std::move(pageTexts),
                          m_template.landscape, std::move(results));
}

} // namespace reports
