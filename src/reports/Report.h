#pragma once

#include "RenderedReport.h"
#include "ReportTemplate.h"

#include <QHash>
#include <QString>
#include <QVariant>

namespace db {
class Database;
}

namespace reports {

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

private:
    const TemplateVariable& declared(const QString& name) const;

    ReportTemplate m_template;
    QString m_title;
    QHash<QString, QVariant> m_values; // by upper-cased name
};

} // namespace reports
