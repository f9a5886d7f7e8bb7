/*
 * Splits a script text into statements and runs them one by one in a given transaction.
 * parseScript walks the text character by character and copies comments and quoted texts whole, so
 * a terminator inside them does not split. A classifier turns COMMIT and ROLLBACK into runner
 * commands, applies or drops client-side SET commands and rejects unknown statements. ScriptRunner
 * joins its lines and parses them again for each validate or execute call, sending plain SQL to
 * the attachment while commit and rollback act on its transaction.
 */
#include "Script.h"

#include "Database.h"
#include "FbApi.h"
#include "SqlParams.h"
#include "Transaction.h"

namespace db {

namespace {

// Text of a statement with its comments removed, for classifying it.
QString withoutComments(const QString& sql) {
    QString out;
    for (qsizetype i = 0, n = sql.size(); i < n;) {
        const SqlSkippable skip = sqlSkippableAt(sql, i);
        if (skip.kind == SqlSkippable::Kind::Comment) {
            // A comment becomes one space so the words on both sides stay apart; quoted text is
            // copied as it is, so a "--" inside a string is not taken for a comment.
            out += u' ';
            i = skip.end;
        } else if (skip.kind == SqlSkippable::Kind::Quoted) {
            out += QStringView(sql).mid(i, skip.end - i);
            i = skip.end;
        } else {
            out += sql.at(i++);
        }
    }
    // simplified trims and collapses all whitespace to single spaces, which the split into words
    // in parseScript relies on.
    return out.simplified();
}

const QStringList& knownStatementWords() {
    static const QStringList words = {
        QStringLiteral("ALTER"),   QStringLiteral("COMMENT"),   QStringLiteral("CREATE"),
        QStringLiteral("DECLARE"), QStringLiteral("DELETE"),    QStringLiteral("DROP"),
        QStringLiteral("EXECUTE"), QStringLiteral("GRANT"),     QStringLiteral("INSERT"),
        QStringLiteral("MERGE"),   QStringLiteral("RECREATE"),  QStringLiteral("REVOKE"),
        QStringLiteral("SELECT"),  QStringLiteral("UPDATE"),    QStringLiteral("WITH"),
        QStringLiteral("SET"),     QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE")};
    return words;
}

} // namespace

ParsedScript parseScript(const QString& text) {
    ParsedScript result;
    QString terminator = QStringLiteral(";");
    QString current;
    int line = 1;
    int statementLine = 0;
    const qsizetype n = text.size();

    auto fail = [&](const QString& message) {
        result.error = message;
        // Clearing the statements makes a malformed script yield none, so nothing of it can be
        // run.
        result.statements.clear();
    };
    // Classifies a finished statement; false when the script is malformed.
    auto finish = [&]() -> bool {
        const QString bare = withoutComments(current);
        const int startLine = statementLine ? statementLine : line;
        ScriptStatement statement;
        statement.sql = current.trimmed();
        statement.line = startLine;
        current.clear();
        statementLine = 0;
        // A piece holding only comments or blanks, such as the one between ";;", is dropped.
        if (bare.isEmpty())
            return true;
        const QStringList words = bare.split(u' ');
        const QString first = words.at(0).toUpper();
        const QString second = words.size() > 1 ? words.at(1).toUpper() : QString();
        // Only the bare word, or the word followed by WORK, is a command; "COMMIT RETAIN" is not a
        // known statement and fails below.
        if ((first == u"COMMIT" || first == u"ROLLBACK") &&
            (words.size() == 1 || (words.size() == 2 && second == u"WORK"))) {
            statement.kind = first == u"COMMIT" ? ScriptStatement::Kind::Commit
                                                : ScriptStatement::Kind::Rollback;
            result.statements.push_back(statement);
            return true;
        }
        if (first == u"SET") {
            if (second == u"TERM" || second == u"TERMINATOR") {
                if (words.size() != 3) {
                    fail(QStringLiteral("Line %1: SET TERM needs one new terminator.")
                             .arg(startLine));
                    return false;
                }
                // The statement itself is not kept. With "SET TERM ^ ;" the words are SET, TERM
                // and ^, and from here "^" ends statements until "SET TERM ; ^" sets ";" back.
                terminator = words.at(2);
                return true;
            }
            if (second == u"AUTODDL" || second == u"NAMES")
                return true;
            if (second == u"SQL" && words.size() == 4 && words.at(2).toUpper() == u"DIALECT")
                return true;
            // SET GENERATOR, SET STATISTICS and SET TRANSACTION fall through and are kept as SQL,
            // since SET is a known word.
            if (second != u"GENERATOR" && second != u"STATISTICS" && second != u"TRANSACTION") {
                fail(QStringLiteral("Line %1: unknown SET command: %2")
                         .arg(startLine)
                         .arg(bare.left(60)));
                return false;
            }
        }
        if (!knownStatementWords().contains(first)) {
            fail(
                QStringLiteral("Line %1: unknown statement: %2").arg(startLine).arg(bare.left(60)));
            return false;
        }
        result.statements.push_back(statement);
        return true;
    };

    for (qsizetype i = 0; i < n;) {
        const QChar c = text.at(i);
        // statementLine marks the line of a statement's first non-blank character, so the line
        // reported for it skips the blank lines before it.
        if (!statementLine && !c.isSpace())
            statementLine = line;
        if (c == u'\n')
            ++line;
        const SqlSkippable skip = sqlSkippableAt(text, i);
        if (skip.kind != SqlSkippable::Kind::None) {
            if (!skip.closed) {
                fail(skip.kind == SqlSkippable::Kind::Quoted
                         ? QStringLiteral("Line %1: quoted text is not closed.").arg(line)
                         : QStringLiteral("Line %1: comment is not closed.").arg(line));
                return result;
            }
            const QStringView piece = QStringView(text).mid(i, skip.end - i);
            // Newlines inside a skipped piece are counted here because the loop steps over the
            // piece in one go.
            line += int(piece.count(u'\n'));
            current += piece;
            i = skip.end;
            continue;
        }
        // The terminator may be longer than one character and is matched case-sensitively.
        if (QStringView(text).mid(i).startsWith(terminator)) {
            i += terminator.size();
            if (!finish())
                return result;
            continue;
        }
        current += c;
        ++i;
    }
    // Text left after the last terminator is a fault only if it holds more than comments and
    // blanks.
    if (!withoutComments(current).isEmpty()) {
        fail(QStringLiteral("Line %1: the last statement is not terminated with \"%2\".")
                 .arg(statementLine)
                 .arg(terminator));
    }
    return result;
}

ScriptRunner::ScriptRunner(Database& database, Transaction& transaction)
    : m_database(&database), m_transaction(&transaction) {}

bool ScriptRunner::validate(QString* message) const {
    const ParsedScript parsed = parseScript(m_script.join(QLatin1Char('\n')));
    if (message)
        *message = parsed.error;
    return parsed.ok();
}

void ScriptRunner::execute() {
    const ParsedScript parsed = parseScript(m_script.join(QLatin1Char('\n')));
    if (!parsed.ok())
        throw DbError(parsed.error);
    const int total = int(parsed.statements.size());
    for (int i = 0; i < total; ++i) {
        const ScriptStatement& statement = parsed.statements[size_t(i)];
        try {
            run(statement);
        } catch (const DbError& error) {
            // Without a handler, or when the handler does not answer Skip, the statement's error
            // leaves execute; statements that already ran are not undone here.
            if (!m_onError || m_onError(statement, error) != ErrorAction::Skip)
                throw;
        }
        // Skipped statements are counted too, so done reaches total when the run completes.
        if (m_progress)
            m_progress(i + 1, total);
    }
}

void ScriptRunner::run(const ScriptStatement& statement) {
    switch (statement.kind) {
    case ScriptStatement::Kind::Commit:
        // Commit and rollback do nothing on an inactive transaction.
        if (m_transaction->isActive())
            m_transaction->commit();
        return;
    case ScriptStatement::Kind::Rollback:
        if (m_transaction->isActive())
            m_transaction->rollback();
        return;
    case ScriptStatement::Kind::Sql:
        break;
    }
    const QByteArray wire = fb::toWire(statement.sql);
    Firebird::IAttachment* attachment = m_database->attachment();
    Firebird::ITransaction* tra = m_transaction->handle();
    fb::call([&](fb::Status* st) {
        // Runs without input or output messages, so the statement takes no parameters and any
        // result is discarded.
        attachment->execute(st, tra, wire.size(), wire.constData(), m_database->dialect(), nullptr,
                            nullptr, nullptr, nullptr);
    });
}

} // namespace db
