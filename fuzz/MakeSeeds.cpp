// Writes the seed corpus of the fuzz targets: the documents of a small generated
// catalog as the server simulator answers them, the documents the client writes,
// blocks as they travel, parameter lines, and scripts cut from the schema upgrade.
//
//   fuzz_make_seeds <corpus folder> <upgrade.sql>

#include "distributor/Distributor.h"
#include "distributor/ReplyCodes.h"
#include "protocol/Message.h"
#include "protocol/Obchod.h"
#include "protocol/Objednavka.h"
#include "protocol/RemoteSql.h"
#include "protocol/ZipBlock.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QtEndian>
#include <cstdio>

namespace {

using namespace protocol;

// Seeds stay small: the fuzzers mutate them byte by byte.
constexpr qsizetype MaxSeedSize = 48 * 1024;

// The corpus root, set once by main from the first argument before any seed is written; write()
// builds each target folder under it.
QString g_root;

// Stores one seed as <root>/<target>/<name>. A seed larger than MaxSeedSize is reported and left
// out, and generation goes on. A file that cannot be opened, or is only partly written, ends the
// program with status 1.
void write(const char* target, const QString& name, const QByteArray& bytes) {
    if (bytes.size() > MaxSeedSize) {
        std::fprintf(stderr, "skipped %s/%s: %lld bytes\n", target, qPrintable(name),
                     static_cast<long long>(bytes.size()));
        return;
    }
    const QString folder = g_root + QLatin1Char('/') + QLatin1String(target);
    // mkpath creates any missing parent folders and succeeds when the folder already exists, so
    // calling it for every seed of a target is harmless.
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    // QIODevice::write returns the count written or -1; comparing it with bytes.size() treats a
    // short write as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

// Frames one archive the way a block travels: a 4-byte big-endian length, then the archive that
// PackZipEntry makes of one named entry. For an archive of 300 bytes, the prefix is 00 00 01 2C.
QByteArray block(const QString& entryName, const std::string& text) {
    const QByteArray archive = PackZipEntry(entryName, text);
    // The prefix can be left uninitialized because qToBigEndian overwrites all four bytes.
    QByteArray prefix(4, Qt::Uninitialized);
    qToBigEndian(qint32(archive.size()), prefix.data());
    return prefix + archive;
}

QByteArray textOf(const XmlDocumentPtr& document) {
    return QByteArray::fromStdString(document->toText());
}

// A document and the blocks of the exchange that brings it: reply Message, then
// the document.
void documentSeeds(const QString& name, const QString& replyText, const XmlDocumentPtr& document) {
    // Each document goes to two targets: as plain text for the xml target, and framed for the
    // block target.
    write("xml", name + QStringLiteral(".xml"), textOf(document));
    // The reply Message has kind 0 and the answer's text. Its block comes before the document's
    // block, the order in which an exchange delivers them.
    TIMessage reply(0, replyText);
    write("block", name + QStringLiteral(".bin"),
          block(QLatin1String(MessageEntryName), reply.Document()->toText()) +
              block(QLatin1String(DefaultEntryName), document->toText()));
}

// Builds a request Message from a kind, its NAME=VALUE lines and a text, and returns its Message
// view for the simulator.
TXMLMessage request(qint32 kind, const QStringList& lines, const QString& text) {
    TIMessage message(kind, lines, text);
    return message.Message();
}

// Answers the simulator's requests with a fixed demo goods count and seed, for one account, and
// writes each answer as xml and block seeds.
void simulatorSeeds() {
    distributor::Options options;
    options.demoGoods = 6;
    options.seed = 7;
    options.accounts.append({QStringLiteral("demo"), QStringLiteral("heslo"),
                             QStringLiteral("Zubní ordinace Nováková")});
    distributor::Distributor server(options);
    // This refers into the local options, which stay alive as long as server does in this
    // function.
    const distributor::Account& account = options.accounts.front();

    // Each request has its kind, the stem of its seed file names, and its parameter lines.
    const struct {
        qint32 kind;
        const char* name;
        QStringList lines;
    } requests[] = {
        {distributor::Request::Catalog,
         "aktualizace",
         {QStringLiteral("datum=null"), QStringLiteral("datum_kat=null")}},
        {distributor::Request::PriceList, "cenik", {}},
        {distributor::Request::Discounts, "rabats", {}},
        {distributor::Request::Statistics, "statistiky", {QStringLiteral("datum=null")}},
        {distributor::Request::UserData, "userinfo", {}},
        {distributor::Request::Invoices, "faktury", {QStringLiteral("datum=null")}},
    };
    for (const auto& r : requests) {
        // The last argument is nullptr because these requests send no document.
        const distributor::Answer answer = server.answer(
            r.kind, account, request(r.kind, r.lines, QStringLiteral("seed")), nullptr);
        // A request answered without a document ends the run with status 1, and the answer text is
        // printed as the reason.
        if (!answer.document) {
            std::fprintf(stderr, "no document for request %d: %s\n", r.kind,
                         qPrintable(answer.text));
            std::exit(1);
        }
        documentSeeds(QLatin1String(r.name), answer.text, answer.document);
    }

    // An order and its completion, as the client writes them and the server answers.
    TXMLOrderTyp order = NewOrder();
    order.Set_EL_N(0);
    order.Set_POZN(QStringLiteral("Prosím doručit do pátku"));
    // This gives three lines: codes 1001, 1002 and 1003, counts 5, 10 and 15, and EVIDOVAT 0, 1
    // and 0.
    for (int i = 0; i < 3; ++i) {
        TXMLIPolozka line = order.IPolozka().Add();
        line.Set_KOD_ZBO(1001 + i);
        line.Set_POCET(5 * (i + 1));
        line.Set_EVIDOVAT(i % 2);
    }
    // One DPolozka with ID_VYDEJ 77 is also added, so both item lists appear in the seed.
    order.DPolozka().Add().Set_ID_VYDEJ(77);
    // The order is written as the client builds it, before the simulator sees it.
    write("xml", QStringLiteral("order.xml"), textOf(order.ownerDocument()));
    // OrderSend is the one request here that carries a document, the order itself.
    const distributor::Answer reply =
        server.answer(distributor::Request::OrderSend, account,
                      request(distributor::Request::OrderSend, {QStringLiteral("obj_id=1")},
                              QStringLiteral("Odeslání objednávky č.1")),
                      order.ownerDocument());
    // The completion step runs only when the order was answered with a document. Otherwise the
    // orderreply and orderinfo seeds are skipped without error, unlike the requests above.
    if (reply.document) {
        documentSeeds(QStringLiteral("orderreply"), reply.text, reply.document);
        TXMLOrderInfo info = NewOrderInfo();
        // The completion names the order by the EL_N that the server's reply assigned, read
        // through BindOrderReply.
        info.Set_EL_N(BindOrderReply(reply.document).EL_N());
        info.Set_POZN(QStringLiteral("Dokončeno"));
        write("xml", QStringLiteral("orderinfo-request.xml"), textOf(info.ownerDocument()));
        const distributor::Answer done =
            server.answer(distributor::Request::OrderComplete, account,
                          request(distributor::Request::OrderComplete, {QStringLiteral("obj_id=1")},
                                  QStringLiteral("Potvrzení objednávky č.1")),
                          info.ownerDocument());
        if (done.document)
            documentSeeds(QStringLiteral("orderinfo"), done.text, done.document);
    }
    const distributor::Answer evid = server.answer(
        distributor::Request::RegisteredItems, account,
        request(distributor::Request::RegisteredItems, {}, QStringLiteral("seed")), nullptr);
    // This seed is also written only when a document came back.
    if (evid.document)
        documentSeeds(QStringLiteral("evidpol"), evid.text, evid.document);
}

// Builds documents directly, without the simulator: maintenance scripts, a program package,
// Messages, hand-written XML forms and parameter lines.
void clientDocumentSeeds() {
    TXMLRemoteSql scripts = NewRemoteSql();
    // This script switches the terminator to ^ and back, so the procedure body is one statement.
    // The third script keeps a semicolon inside a quoted text.
    const char* procedure = "SET TERM ^ ;\ncreate procedure P as begin end^\nSET TERM ; ^\n"
                            "commit work;";
    const char* sql[] = {"update ZBOZI set AKTIV = 0 where KOD_ZBO = 1001;", procedure,
                         "insert into F_SAVES (NAZEV) values ('a;b');"};
    // Items get IDs 10, 11 and 12 and INFO texts "Údržba 1" to "Údržba 3", one per script.
    for (int i = 0; i < 3; ++i) {
        TXMLItems item = scripts.Add();
        item.Set_ID(10 + i);
        item.Set_INFO(QStringLiteral("Údržba %1").arg(i + 1));
        item.Set_SQL(QString::fromLatin1(sql[i]));
    }
    documentSeeds(QStringLiteral("remotesql"), QStringLiteral("Skripty."), scripts.ownerDocument());

    TXMLClientPrgTyp program = NewClientPrg();
    program.Set_VERZE(QStringLiteral("9.0.1.0"));
    program.Set_FILE_NAME(QStringLiteral("setup.exe"));
    program.Set_PROGRAM(QStringLiteral("TVqQAAMAAAAEAAAA//8AALgAAAAAAAAAQAAAAAAAAAAAAAAAAAAA"));
    documentSeeds(QStringLiteral("clientprg"), QStringLiteral("Nová verze."),
                  program.ownerDocument());

    // Messages: a login reply with parameters, a refusal, a request.
    TIMessage login(0, QStringLiteral("Přihlášeno."));
    // Three parameters go on the login reply; the third gets an empty value.
    SetParam(login.Message(), QStringLiteral("user"), QStringLiteral("Zubní ordinace"));
    SetParam(login.Message(), QStringLiteral("info"), QStringLiteral("Sklad otevřen do 16:00."));
    SetParam(login.Message(), QStringLiteral("informace"), QString());
    write("xml", QStringLiteral("message-login.xml"), textOf(login.Document()));
    // The login Message goes to the xml target, to the message target, and as a block.
    write("message", QStringLiteral("message-login.xml"), textOf(login.Document()));
    write("block", QStringLiteral("message-login.bin"),
          block(QLatin1String(MessageEntryName), login.Document()->toText()));
    // Kind 350 with a refusal text and no parameters is written only as a block.
    TIMessage refused(350, QStringLiteral("Objednávka byla smazána."));
    write("block", QStringLiteral("message-refused.bin"),
          block(QLatin1String(MessageEntryName), refused.Document()->toText()));
    // This uses the same kind, 20, and text as checkLines in FuzzMessage, with one dated parameter
    // line.
    TIMessage statistics(20, QStringList{QStringLiteral("datum='01.02.2024 10:00:00'")},
                         QStringLiteral("Akt. statistik"));
    write("message", QStringLiteral("message-request.xml"), textOf(statistics.Document()));

    // Forms the readers must take: a declared Windows-1250 document, text split by
    // comments and CDATA sections, one-digit dates.
    QStringEncoder cp1250("windows-1250");
    // The declaration is ASCII and is prepended unchanged. Only the body is encoded to
    // Windows-1250, so its non-ASCII letters arrive as single bytes, as the declaration says.
    write("xml", QStringLiteral("windows-1250.xml"),
          "<?xml version=\"1.0\" encoding=\"windows-1250\"?>" +
              cp1250.encode(QStringLiteral("<Aktualizace Datum=\"1.2.2024 9:05:00\"><Zbozi><Karty>"
                                           "<IKarta KOD_ZBO=\"1\"><NAZEV>Zubní výplň 2 mm"
                                           "</NAZEV><CENA>12.50</CENA></IKarta></Karty></Zbozi>"
                                           "</Aktualizace>")));
    // DOKLAD is split by a comment and a CDATA section, so a reader that joins the pieces gets
    // "F24/001". DATUM_F has a one-digit day and month.
    write("xml", QStringLiteral("pieces.xml"),
          "<Faktury DATUM=\"01.02.2024\"><IFaktura ID_FAKTURA=\"1\"><DOKLAD>F<!-- x -->24"
          "<![CDATA[/001]]></DOKLAD><DATUM_F>1.2.2024</DATUM_F><SUMA_DPH>1.5</SUMA_DPH>"
          "</IFaktura></Faktury>");

    // Parameter lines as the queue keeps them (Windows-1250 bytes).
    write("message", QStringLiteral("lines-catalog.txt"),
          "datum='01.02.2024 10:00:00'\ndatum_kat=null\n");
    // The last line is encoded to Windows-1250 and holds two "=". Split at the first one, its
    // value still contains "=".
    write("message", QStringLiteral("lines-login.txt"),
          "login=demo\npassword=0c9669ec677a29edba9daea8a68227df\nversion=9000000\n" +
              cp1250.encode(QStringLiteral("jméno=Nováková=ředitelka")));
    // The lines cover two "=", no "=" at all (the whole line becomes the value), an empty line,
    // and an empty name. The trailing newline also gives an empty last element after split.
    write("message", QStringLiteral("lines-odd.txt"), "a=b=c\nabc\n\n=x\n");
}

// Writes the upgrade script from the second argument in numbered pieces, plus one hand-written
// script covering terminator, comment and quoting forms.
void scriptSeeds(const QString& upgradePath) {
    QFile file(upgradePath);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(upgradePath));
        std::exit(1);
    }
    // The upgrade script in pieces cut at its section markers.
    const QList<QByteArray> lines = file.readAll().split('\n');
    // piece collects lines for the current file; count numbers the files, as in upgrade-01.sql,
    // upgrade-02.sql and so on.
    QByteArray piece;
    int count = 0;
    // A piece that is only whitespace is not written. left(MaxSeedSize) shortens a piece that grew
    // past 48 KiB without reaching a blank line, so write() never drops it.
    auto flush = [&] {
        if (!piece.trimmed().isEmpty())
            write("script", QStringLiteral("upgrade-%1.sql").arg(++count, 2, 10, QLatin1Char('0')),
                  piece.left(MaxSeedSize));
        piece.clear();
    };
    for (const QByteArray& line : lines) {
        // A piece is cut only at a blank line once it passes 12 KiB, so no text line is ever
        // split.
        if (piece.size() > 12 * 1024 && line.trimmed().isEmpty())
            flush();
        // split removed each newline, and this puts it back; the file's last element also gets
        // one.
        piece += line + '\n';
    }
    // This writes whatever is left after the last line.
    flush();
    // This script covers semicolons inside comments and quoted texts, a terminator switch around a
    // procedure body, and SET, commit and rollback statements.
    write("script", QStringLiteral("terms.sql"),
          "/* header; with ; semicolons */\n"
          "create table A (X varchar(10)); -- trailing; comment\n"
          "insert into A values ('a;b');\ninsert into A values (\"c;d\");\ncommit work;\n"
          "SET TERM ^ ;\ncreate procedure P as begin insert into A values ('x'); end^\n"
          "SET TERM ; ^\nCOMMIT;\nSET SQL DIALECT 1;\nSET AUTODDL ON;\nrollback work;\n");
}

} // namespace

// g_root must be set before any seed is written. The exit status is 2 for wrong usage, 1 for a
// read or write failure or a request without a document, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <corpus folder> <upgrade.sql>\n", argv[0]);
        return 2;
    }
    g_root = QString::fromLocal8Bit(argv[1]);
    simulatorSeeds();
    clientDocumentSeeds();
    scriptSeeds(QString::fromLocal8Bit(argv[2]));
    return 0;
}
