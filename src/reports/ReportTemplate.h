#pragma once

// A report template as the program reads it from a file "Report/<name>": named
// queries over report variables and a Mustache HTML body over their rows. The
// format is described in README.md next to this file.

#include <QString>
#include <vector>

namespace reports {

enum class VariableKind {
    Text,
    Integer,
    Float,
    DateTime,
    // A piece of SQL made by the program (such as the catalog list's query text);
    // inserted into query texts where "${name}" stands. Only the program sets it:
    // values that come from anywhere else are bound as parameters.
    Fragment,
};

struct TemplateVariable {
    QString name;
    VariableKind kind = VariableKind::Text;
    int line = 0;
};

struct TemplateQuery {
    QString name;
    QString sql;        // may hold "${fragment}" and ":variable"
    QString groupField; // rows are grouped by equal neighbouring values of this field
    int line = 0;       // of the section's header
    int firstSqlLine = 0;
};

struct ReportTemplate {
    QString source; // the file (or a name) that messages refer to
    QString title;
    QString header; // Mustache texts drawn on every page; they see the variables,
    QString footer; // the title, the first row of each query, page and pages
    bool landscape = false;
    std::vector<TemplateVariable> variables;
    std::vector<TemplateQuery> queries;
    QString body;
    int bodyLine = 0; // the line the body starts on

    // Names are compared without regard to case; nullptr when unknown.
    const TemplateVariable* variable(const QString& name) const;
};

// Reads a template. A malformed one raises ReportError naming the source and the
// line.
ReportTemplate ParseReportTemplate(const QString& text, const QString& source);

// The file "Report/<name>" in the user's data folder when it exists there (a
// customer's own layout), else among the files the program ships (beside it, or
// in the installation's data folder); empty when none exists.
QString FindReportTemplate(const QString& name);

// Reads "Report/<name>" as FindReportTemplate finds it; ReportError when there is
// none or it is malformed.
ReportTemplate LoadReportTemplate(const QString& name);
ReportTemplate LoadReportTemplateFile(const QString& path);

} // namespace reports

#include <functional>

namespace reports {

// The query text with every "${name}" outside quoted texts and comments replaced
// by what `fragment` gives for the name.
QString SubstituteFragments(const QString& sql,
                            const std::function<QString(const QString& name)>& fragment);

} // namespace reports
