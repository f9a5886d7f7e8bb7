/*
 * Turns the program's arguments into Options in two passes. ParseOptions walks them with
 * ArgumentReader, which splits "--name=value" and otherwise takes the following argument as the
 * value. Each value is converted on the spot (numbers through toInteger, accounts through
 * parseAccount or readAccountFile), and parsing stops at the first error. validate then checks the
 * rules that span several options. Results and errors travel together in ParsedOptions, whose
 * error stays empty only when every step succeeded; UsageText holds the matching help text.
 */
#include "distributor/Options.h"

#include "distributor/ProgramVersion.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

namespace distributor {

namespace {

// Upper bound for --demo-goods and also for --catalog-changes, so both fit an int after toInteger.
constexpr int MaxDemoGoods = 1000000;

// Walks the argument list once; nextOption and value share m_index, so each value() call without
// an inline value consumes the argument after the option.
class ArgumentReader {
public:
    explicit ArgumentReader(const QStringList& arguments) : m_arguments(arguments) {}

    bool atEnd() const { return m_index >= m_arguments.size(); }

    // The next option name; "--name=value" keeps its value for value().
    QString nextOption() {
        QString argument = m_arguments[m_index++];
        // Cleared for every option, so the inline value of an earlier "--a=1" is never handed to a
        // following "--b".
        m_inlineValue.reset();
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        // Only "--" options are split: "--port=80" gives "--port" with the inline value "80",
        // while "-h=1" stays whole.
        if (argument.startsWith(QLatin1String("--")) && equals > 0) {
            m_inlineValue = argument.mid(equals + 1);
            argument.truncate(equals);
        }
        return argument;
    }

    // An inline value wins; otherwise the next argument becomes the value whatever it looks like,
    // so "--bind --port" takes "--port" as the address.
    bool value(const QString& option, QString* value, QString* error) {
        if (m_inlineValue) {
            *value = *m_inlineValue;
            return true;
        }
        if (atEnd()) {
            *error = QStringLiteral("%1 needs a value").arg(option);
            return false;
        }
        *value = m_arguments[m_index++];
        return true;
    }

private:
    // A reference, so the list must outlive the reader; the argument of ParseOptions does.
    const QStringList& m_arguments;
    qsizetype m_index = 0;
    std::optional<QString> m_inlineValue;
};

// toLongLong fails on text that is no integer or overflows qint64. Both that and a value outside
// [min, max] give an error such as: --port: "70000" is not a number from 0 to 65535.
bool toInteger(const QString& option, const QString& text, qint64 min, qint64 max, qint64* value,
               QString* error) {
    bool ok = false;
    *value = text.toLongLong(&ok);
    if (!ok || *value < min || *value > max) {
        *error = QStringLiteral("%1: \"%2\" is not a number from %3 to %4")
                     .arg(option, text)
                     .arg(min)
                     .arg(max);
        return false;
    }
    return true;
}

// Splits at the first two colons: "ana:pw:Ana B" gives login ana, password pw and display name
// "Ana B"; "ana:pw" uses ana as the display name; "ana:p:w" gives password p and name w, so a
// password cannot hold ':'. A missing colon (index -1) or an empty login (index 0) is refused,
// while an empty password is accepted.
bool parseAccount(const QString& text, Account* account, QString* error) {
    const qsizetype first = text.indexOf(QLatin1Char(':'));
    if (first <= 0) {
        *error = QStringLiteral("--account needs LOGIN:PASSWORD[:DISPLAYNAME]");
        return false;
    }
    account->login = text.left(first);
    const QString rest = text.mid(first + 1);
    const qsizetype second = rest.indexOf(QLatin1Char(':'));
    account->password = second < 0 ? rest : rest.left(second);
    account->displayName = second < 0 ? account->login : rest.mid(second + 1);
    return true;
}

// One account per non-empty line, as --account takes it: a password kept in a
// file of the user's own stays off the command line, which every user can read.
bool readAccountFile(const QString& path, QList<Account>* accounts, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("--account-file: %1 cannot be read").arg(path);
        return false;
    }
    // Lines are trimmed, so blanks around an account vanish and blank lines are skipped; accounts
    // append, in file order, to those already given.
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty())
            continue;
        Account account;
        // The message of parseAccount is replaced by one that names the file option.
        if (!parseAccount(line, &account, error)) {
            *error = QStringLiteral("--account-file: every line needs LOGIN:PASSWORD[:DISPLAYNAME]");
            return false;
        }
        accounts->append(account);
    }
    return true;
}

// Checks, in this order, the rules that no single option can check alone; the first rule that
// fails sets error and stops, so only one problem is reported.
bool validate(const Options& options, QString* error) {
    // Counts the bytes of the Latin-1 conversion made while parsing, which must be exactly 15.
    if (options.clientId.size() != ClientIdLength) {
        *error =
            QStringLiteral("--client-id must be exactly %1 ASCII characters").arg(ClientIdLength);
        return false;
    }
    if (options.accounts.isEmpty()) {
        *error = QStringLiteral("at least one --account is needed");
        return false;
    }
    // Each account is compared with every earlier one, so the later of two equal logins is the one
    // named.
    for (qsizetype i = 0; i < options.accounts.size(); ++i) {
        for (qsizetype j = 0; j < i; ++j) {
            if (options.accounts[i].login == options.accounts[j].login) {
                *error =
                    QStringLiteral("--account %1 is given twice").arg(options.accounts[i].login);
                return false;
            }
        }
    }
    // True on both sides means both sources were given, false on both means neither; e.g.
    // --demo-goods 5 without --data gives true == false and passes.
    if ((options.demoGoods > 0) == !options.dataDir.isEmpty()) {
        *error = QStringLiteral("give either --demo-goods N or --data DIR");
        return false;
    }
    if (!options.dataDir.isEmpty() && !QFileInfo(options.dataDir).isDir()) {
        *error = QStringLiteral("--data: %1 is not a folder").arg(options.dataDir);
        return false;
    }
    if (!options.programVersion.isEmpty() && !ParseProgramVersion(options.programVersion)) {
        *error = QStringLiteral("--program-version must be a.b.c.d with b, c, d below 100");
        return false;
    }
    // An installer needs a version to compare clients against; a version alone is allowed.
    if (!options.programFile.isEmpty()) {
        if (options.programVersion.isEmpty()) {
            *error = QStringLiteral("--program-file needs --program-version");
            return false;
        }
        if (!QFileInfo(options.programFile).isFile()) {
            *error = QStringLiteral("--program-file: %1 is not a file").arg(options.programFile);
            return false;
        }
    }
    // Only the file's existence is checked here; its content is checked by ReadSigningKeyFile.
    if (!options.programSigningKey.isEmpty() && !QFileInfo(options.programSigningKey).isFile()) {
        *error = QStringLiteral("--program-signing-key: %1 is not a file")
                     .arg(options.programSigningKey);
        return false;
    }
    // Certificate and key come as a pair: one without the other is refused.
    if (options.tlsCertificate.isEmpty() != options.tlsKey.isEmpty()) {
        *error = QStringLiteral("--tls-cert and --tls-key go together");
        return false;
    }
    for (const QString& file : {options.tlsCertificate, options.tlsKey}) {
        if (!file.isEmpty() && !QFileInfo(file).isFile()) {
            *error = QStringLiteral("TLS: %1 is not a file").arg(file);
            return false;
        }
    }
    if (!options.scriptsDir.isEmpty() && !QFileInfo(options.scriptsDir).isDir()) {
        *error = QStringLiteral("--scripts: %1 is not a folder").arg(options.scriptsDir);
        return false;
    }
    return true;
}

} // namespace

// Options are taken in command-line order and may repeat; a later single-valued option overwrites
// an earlier one, while --account and --account-file both append to one list.
ParsedOptions ParseOptions(const QStringList& arguments) {
    ParsedOptions parsed;
    Options& options = parsed.options;
    QString& error = parsed.error;
    ArgumentReader reader(arguments);
    while (!reader.atEnd()) {
        const QString option = reader.nextOption();
        // Help returns before validation and ignores everything after it.
        if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            parsed.helpRequested = true;
            return parsed;
        }
        QString value;
        // Every option other than help takes a value, which is read before the option's name is
        // checked.
        if (!reader.value(option, &value, &error))
            return parsed;
        qint64 number = 0;
        if (option == QLatin1String("--port")) {
            if (!toInteger(option, value, 0, 65535, &number, &error))
                return parsed;
            // The 0 to 65535 range makes the narrowing to int lossless; 0 asks for a free port.
            options.port = int(number);
        } else if (option == QLatin1String("--bind")) {
            options.bindAddress = value;
        } else if (option == QLatin1String("--client-id")) {
            // Characters that Latin-1 cannot hold do not survive toLatin1, so comparing the
            // converted bytes with the original text catches them.
            options.clientId = value.toLatin1();
            if (QString::fromLatin1(options.clientId) != value) {
                error = QStringLiteral("--client-id must be ASCII");
                return parsed;
            }
        } else if (option == QLatin1String("--account")) {
            Account account;
            if (!parseAccount(value, &account, &error))
                return parsed;
            options.accounts.append(account);
        } else if (option == QLatin1String("--account-file")) {
            if (!readAccountFile(value, &options.accounts, &error))
                return parsed;
        } else if (option == QLatin1String("--demo-goods")) {
            if (!toInteger(option, value, 1, MaxDemoGoods, &number, &error))
                return parsed;
            options.demoGoods = int(number);
        } else if (option == QLatin1String("--seed")) {
            // The range stops at INT64_MAX, so the conversion to quint64 keeps the value.
            if (!toInteger(option, value, 0, INT64_MAX, &number, &error))
                return parsed;
            options.seed = quint64(number);
        } else if (option == QLatin1String("--catalog-changes")) {
            if (!toInteger(option, value, 0, MaxDemoGoods, &number, &error))
                return parsed;
            options.catalogChanges = int(number);
        } else if (option == QLatin1String("--data")) {
            options.dataDir = value;
        } else if (option == QLatin1String("--stock-batches")) {
            if (!toInteger(option, value, 1, 9, &number, &error))
                return parsed;
            options.stockBatches = int(number);
        } else if (option == QLatin1String("--faults")) {
            QString faultError;
            // The fault parser's message is prefixed with the option name.
            if (!ParseFaults(value, &options.faults, &faultError)) {
                error = QStringLiteral("--faults: ") + faultError;
                return parsed;
            }
        } else if (option == QLatin1String("--program-version")) {
            options.programVersion = value;
        } else if (option == QLatin1String("--program-file")) {
            options.programFile = value;
        } else if (option == QLatin1String("--program-signing-key")) {
            options.programSigningKey = value;
        } else if (option == QLatin1String("--scripts")) {
            options.scriptsDir = value;
        } else if (option == QLatin1String("--tls-cert")) {
            options.tlsCertificate = value;
        } else if (option == QLatin1String("--tls-key")) {
            options.tlsKey = value;
        } else {
            error = QStringLiteral("unknown option %1").arg(option);
            return parsed;
        }
    }
    // The bool result is not needed: validate reports by filling error, which callers test for
    // emptiness.
    validate(options, &error);
    return parsed;
}

// The ranges printed here mirror the limits passed to toInteger in ParseOptions, such as 1 to 9
// for --stock-batches.
QString UsageText() {
    return QStringLiteral(
        R"(Usage: vitrant-distributor --port P [--bind ADDRESS] --client-id ID15
         (--account LOGIN:PASSWORD[:DISPLAYNAME] | --account-file FILE) ...
         (--demo-goods N [--seed S] [--catalog-changes K] | --data DIR [--stock-batches B])
         [--faults SPEC ...] [--program-version a.b.c.d [--program-file FILE
          [--program-signing-key FILE]]]
         [--scripts DIR] [--tls-cert FILE --tls-key FILE]

A simulator of the distributor's server. It prints "listening ADDRESS:PORT" as the
first line on standard output and one line per request on standard error.

  --port P              port to listen on; 0 picks a free one
  --bind ADDRESS        address to listen on (default 127.0.0.1)
  --client-id ID15      the 15 characters every client must send after the greeting
  --account L:P[:NAME]  an account that may log in (repeatable); the password may
                        not hold ":"; NAME defaults to the login
  --account-file FILE   accounts as --account takes them, one a line (keeps the
                        passwords off the command line, which every user sees)
  --demo-goods N        serve generated demo data with N goods
  --seed S              seed of the demo data (default 1)
  --catalog-changes K   after each catalog answer, K goods change and one is deleted
  --data DIR            serve documents from DIR, read at every request: a file per
                        document root (Aktualizace.xml, Cenik.xml, Rabats.xml,
                        EvidPol.xml, Statistiky.xml, UserInfo.xml, Faktury.xml);
                        DIR/LOGIN/NAME.xml takes precedence for that account. Stock
                        for answering orders comes from Stavy of DIR/Aktualizace.xml
                        at start, discount actions applied to orders from a readable
                        DIR/Rabats.xml at start; a missing EvidPol.xml lists the
                        registered order lines
  --stock-batches B     with --data: each goods' stock is split into B batches (1 to 9)
                        of their own lot and expiry (default 1)
  --program-version V   the newest program version a.b.c.d (b, c, d below 100)
  --program-file FILE   its installer, sent in Base64; without it there is never a
                        newer version
  --program-signing-key FILE
                        sign the installer: FILE holds a 32-byte Ed25519 seed in
                        hexadecimal; the public key to verify with is printed at
                        start (the client's ProgramSigningKey setting)
  --scripts DIR         maintenance scripts: one file per script, "<ID>_<info>.sql",
                        handed out in name order (none without this option)
  --tls-cert FILE       serve every session over TLS with this certificate (PEM,
                        the server's certificate first, then its chain)
  --tls-key FILE        the certificate's private key (PEM)
  --faults SPEC         misbehave (repeatable; several faults separated by commas):
      refuse:KIND:CODE:TEXT       answer request KIND with the non-zero CODE and TEXT
      message-for:KIND:CODE:TEXT  reply 0, then a Message CODE/TEXT in place of the data
      delay:KIND:MS               wait MS milliseconds before answering KIND
      cut:KIND:BYTES              send BYTES bytes of the answer's data block (of the
                                  reply Message for 100) and close the connection; a
                                  shorter block is cut one byte before its end
      damage:KIND                 send the answer's data block (the reply Message for
                                  100) with a broken archive
      hold:KIND:PATH              carry KIND out, then hold its answer until the file
                                  PATH exists (the file is removed)
      hold-request:KIND:PATH      hold KIND until the file PATH exists (the file is
                                  removed), then carry it out unless the client left
      hold-data:KIND:PATH         send the accepting reply, then hold the data until
                                  the file PATH exists (the file is removed)
      once-FAULT                  any of the above for the first such request only
                        KIND is a request number (100 login, 101 scripts, 7, 10, 12,
                        16, 17, 20, 24, 30, 50, 51). A request refused or answered by
                        message-for is not carried out. TEXT may hold ":" and ","
                        (but not "," followed by a fault name and ":").
  --help                this text
)");
}

} // namespace distributor
