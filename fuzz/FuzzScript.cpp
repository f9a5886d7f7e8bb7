// The script parser of the schema upgrade and of the maintenance scripts the
// server hands out: the statement splitter with its changeable terminator,
// comments and quoted texts. Parsing only; no database.

#include "db/Script.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const db::ParsedScript parsed = db::parseScript(text);
    if (!parsed.ok()) {
        if (!parsed.statements.empty())
            fault("a malformed script kept statements");
        return 0;
    }
    const int lines = int(text.count(QLatin1Char('\n'))) + 1;
    int previous = 1;
    for (const db::ScriptStatement& statement : parsed.statements) {
        if (statement.line < previous || statement.line > lines)
            fault("statement lines out of order or beyond the script");
        previous = statement.line;
        if (statement.kind == db::ScriptStatement::Kind::Sql && statement.sql.trimmed().isEmpty())
            fault("an empty statement");
    }
    // The runner joins the lines it is given: the same text in lines parses the same.
    const db::ParsedScript again = db::parseScript(text.split(QLatin1Char('\n')).join(u'\n'));
    if (again.statements.size() != parsed.statements.size())
        fault("parsing is not repeatable");
    return 0;
}
