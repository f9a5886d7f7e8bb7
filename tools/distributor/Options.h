#pragma once

// The command line of the distributor's server simulator.

#include "distributor/Faults.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace distributor {

// The length of the client identification every client sends after the greeting.
inline constexpr int ClientIdLength = 15;

// One customer account that may log in.
struct Account {
    QString login;
    QString password;
    QString displayName; // the login when not given
};

struct Options {
    int port = 0; // 0: a free port
    QString bindAddress = QStringLiteral("127.0.0.1");
    QByteArray clientId; // the 15 bytes every client sends after the greeting
    QList<Account> accounts;

    // Exactly one source of data: generated demo data or a folder of documents.
    int demoGoods = 0;
    quint64 seed = 1;
    int catalogChanges = 0; // goods changed after each catalog answer (demo data)
    QString dataDir;
    int stockBatches = 1; // batches each goods' stock of DIR/Aktualizace.xml is split into

    QList<Fault> faults;
    QString programVersion; // a.b.c.d of the newest program
    QString programFile;    // its installer
    // A file with the 32-byte Ed25519 seed (hexadecimal) the installer is signed
    // with; empty: sent unsigned.
    QString programSigningKey;
    QString scriptsDir;     // maintenance scripts handed out at every session
    // TLS: every session is encrypted with this certificate (chain) and key,
    // PEM files; both empty: plain TCP.
    QString tlsCertificate;
    QString tlsKey;
};

struct ParsedOptions {
    Options options;
    bool helpRequested = false;
    QString error; // empty when the command line is valid
};

// Parses the arguments that follow the program name.
ParsedOptions ParseOptions(const QStringList& arguments);

// The --help text: every option and the fault grammar.
QString UsageText();

} // namespace distributor
