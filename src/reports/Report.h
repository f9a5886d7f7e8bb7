#pragma once

#include "RenderedReport.h"
#include "ReportTemplate.h"

#include <QHash>
#include <QStringList>
#include <QString>
#include <QVariant>

#include <kainjow/mustache.hpp>

namespace db {
class Database;
class DbError;
class SqlObject;
class Transaction;
} // namespace db

namespace reports {

// A field as the body sees it: a text, or false for null (so that a section
// over it is skipped and a missing value never shows the enclosing group's).
kainjow::mustache::data FieldData(const QVariant& value);
// A row as the body sees it: its fields by name.
kainjow::mustache::data RowData(const QStringList& fields, const std::vector<QVariant>& row);

// A report ready to run: its template, the values of its variables and its
// title. Running it reads the template's queries in one read-only transaction,
// with every value variable bound as a parameter, and renders the body over
// their rows.
class Report {
public:
    explicit Report(ReportTemplate reportTemplate);
    // The template "Report/<name>" (FindReportTemplate); ReportError when missing
    // or malformed.
    static Report load(const QString& name);

    const ReportTemplate& reportTemplate() const { return m_template; }

    // The title starts as the template's; the program may set its own.
    const QString& title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }

    void clearVariables() { m_values.clear(); }
    // A value variable (text, integer, float, datetime); a null QVariant is SQL
    // null. ReportError for an unknown name, a fragment or a value of the wrong kind.
    void setVariable(const QString& name, const QVariant& value);
    // A fragment variable: SQL text the program itself made. ReportError for an
    // unknown name or a value variable.
    void setFragment(const QString& name, const QString& sql);
    bool hasValue(const QString& name) const;
    QVariant value(const QString& name) const;

    // The final SQL text of a query: its fragments inserted.
    QString queryText(const TemplateQuery& query) const;

    // Runs the queries and renders the body. A database error carries the
    // query's name; a variable that a query needs and that has no value is a
    // ReportError.
    RenderedReport run(db::Database& database) const;

    // The pieces of a run, for the page-by-page run (ReportStream).
    // Prepares the statement of a query and binds its variables.
    void bind(db::SqlObject& object, const TemplateQuery& query) const;
    // A database error of a query, with the report's and the query's name.
    db::DbError queryError(const TemplateQuery& query, const db::DbError& error) const;
    QueryRows read(db::Database& database, db::Transaction& transaction,
                   const TemplateQuery& query) const;
    // The values every part of the body sees (title, printed, the value
    // variables, money); fills the page texts' templates and values.
    kainjow::mustache::data baseData(RenderedReport::PageTexts& pageTexts) const;
    // A query's rows as the body sees them: the list, and its groups when grouped.
    void addQueryData(kainjow::mustache::data& data, const QueryRows& rows,
                      const TemplateQuery& query, RenderedReport::PageTexts& pageTexts) const;
    int groupFieldIndex(const TemplateQuery& query, const QStringList& fields) const;
    // A piece of the body rendered over the context; ReportError when it does not parse.
    QString renderText(const QString& text,
                       kainjow::mustache::basic_context<std::string>& context) const;

private:
    const TemplateVariable& declared(const QString& name) const;

    ReportTemplate m_template;
    QString m_title;
    QHash<QString, QVariant> m_values; // by upper-cased name
};

} // namespace reports
