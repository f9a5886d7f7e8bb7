/*
 * Routes the simulator's client requests: login checks first, then each request kind goes to the
 * scripts, the program version, the order desk or the document source. The source is a
 * FolderSource when a data folder is set, otherwise a DemoSource. The OrderDesk is built from the
 * source's stock and discount actions. answer holds m_mutex for the whole request, so catalog
 * changes and order desk updates never run at the same time. login takes no lock and reads only
 * the options.
 */
#include "distributor/Distributor.h"

#include "distributor/DemoSource.h"
#include "distributor/Documents.h"
#include "distributor/FolderSource.h"
#include "distributor/ReplyCodes.h"
#include "distributor/RequestParams.h"
#include "protocol/Objednavka.h"
#include "protocol/ProtocolError.h"
#include "protocol/XmlDocument.h"
#include "protocol/md5.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace distributor {

namespace {

// Order numbers the desk hands out; the demo data's own numbers stay below them.
constexpr qint32 FirstOrderNumber = 200001;
constexpr qint32 FirstAnswerLineId = 5000001;

// The demo data is generated once here, using the time the distributor is constructed.
std::unique_ptr<DocumentSource> makeSource(const Options& options) {
    if (!options.dataDir.isEmpty())
        return std::make_unique<FolderSource>(options.dataDir, options.stockBatches);
    return std::make_unique<DemoSource>(options, QDateTime::currentDateTime());
}

Answer badOrderDocument(const QString& detail) {
    Answer refused =
        Answer::refused(Reply::BadDocument, QStringLiteral("Dokument objednávky je neplatný."));
    // The parser's detail is appended after a space to the fixed summary.
    refused.summary += QLatin1Char(' ') + detail;
    return refused;
}

// EL_N as the client writes it: 0 or empty for an order the supplier has not seen.
qint32 orderNumber(const protocol::TXMLOrderTyp& order) {
    // The raw attribute is read so that a missing or blank EL_N is treated as 0 instead of being
    // parsed as a number.
    if (QString::fromUtf8(order.node().attribute("EL_N").value()).trimmed().isEmpty())
        return 0;
    return order.EL_N();
}

} // namespace

// Every byte up to the longer length is compared without stopping early, so the time taken does
// not depend on where the texts differ. The size difference is folded in, and the shorter text is
// padded with zeros: "ab" against "abc" gives 2 xor 3 = 1 and fails. Only the received digest is
// trimmed and lowercased, so the expected digest must already be in lowercase.
bool SameDigest(const QString& received, const QString& expected) {
    const QByteArray a = received.trimmed().toLower().toLatin1();
    const QByteArray b = expected.toLatin1();
    unsigned difference = unsigned(a.size() ^ b.size());
    const qsizetype length = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < length; ++i) {
        const unsigned char x = i < a.size() ? uchar(a[i]) : 0;
        const unsigned char y = i < b.size() ? uchar(b[i]) : 0;
        difference |= unsigned(x ^ y);
    }
    return difference == 0;
}

// m_orders calls m_source->stock() and discountActions(), so it depends on m_source being
// constructed first.
Distributor::Distributor(const Options& options)
    : m_options(options), m_source(makeSource(options)),
      m_orders(std::make_unique<OrderDesk>(m_source->stock(), m_source->discountActions(),
                                           FirstOrderNumber, FirstAnswerLineId)),
      m_scripts(options.scriptsDir), m_program(options.programVersion, options.programFile,
                ReadSigningKeyFile(options.programSigningKey).secretKey) {}

Answer Distributor::login(const protocol::TXMLMessage& request, const Account** account) const {
    *account = nullptr;
    const QString login = ParamValue(request, QStringLiteral("login")).value_or(QString());
    const QString digest = ParamValue(request, QStringLiteral("password")).value_or(QString());
    const QString version = ParamValue(request, QStringLiteral("version")).value_or(QString());
    bool numeric = false;
    const qint64 versionNumber = version.trimmed().toLongLong(&numeric);
    // The version must be a positive integer once trimmed: "0", "-3" and "1.2" are all refused.
    if (!numeric || versionNumber <= 0)
        return Answer::refused(Reply::BadVersion,
                               QStringLiteral("Neplatná verze klienta: \"%1\".").arg(version));
    const Account* found = nullptr;
    // The loop never breaks, so it always scans every account, and a later account with the same
    // login replaces an earlier one.
    for (const Account& candidate : m_options.accounts) {
        if (candidate.login == login)
            found = &candidate;
    }
    // An unknown login costs the same comparison as a wrong password.
    const QString expected = protocol::PasswordDigest(found ? found->password : QString());
    // The digest is compared before found is checked. For an unknown login the expected value is
    // the digest of an empty password, and !found refuses even when that matches.
    if (!SameDigest(digest, expected) || !found)
        return Answer::refused(Reply::BadLogin,
                               QStringLiteral("Neplatné přihlašovací jméno nebo heslo."));
    *account = found;
    Answer welcome = Answer::data(QStringLiteral("Přihlášení proběhlo úspěšně."), nullptr,
                                  QStringLiteral("přihlášen, verze klienta %1").arg(versionNumber));
    welcome.params = {
        {QStringLiteral("user"), found->displayName},
        {QStringLiteral("info"), QStringLiteral("Server distributora VITRANT (simulátor).")},
        {QStringLiteral("informace"),
         QStringLiteral("Objednávky přijaté do 14:00 expedujeme týž pracovní den.")}};
    return welcome;
}

Answer Distributor::answer(qint32 kind, const Account& account,
                           const protocol::TXMLMessage& request,
                           const protocol::XmlDocumentPtr& upload) {
    // The time is read before waiting for the lock, so it reflects when the request arrived.
    const QDateTime now = QDateTime::currentDateTime();
    std::lock_guard lock(m_mutex);
    switch (kind) {
    case Request::SystemScripts: {
        int count = 0;
        protocol::XmlDocumentPtr scripts = m_scripts.build(&count);
        return Answer::data(QStringLiteral("Systémové operace: %1.").arg(count), scripts,
                            QStringLiteral("%1 skriptů").arg(count));
    }
    case Request::ProgramVersion: {
        // A ClientPrg.xml of the data folder is sent as it is, whatever it holds
        // (names with folders, text that is no Base64): the client must cope.
        const QString prepared = m_options.dataDir + QStringLiteral("/ClientPrg.xml");
        // The prepared file is used only when a data folder is set and the file exists. Otherwise
        // m_program builds the answer from the client's version.
        if (!m_options.dataDir.isEmpty() && QFileInfo(prepared).isFile()) {
            QFile file(prepared);
            // A file that exists but cannot be opened throws instead of producing a refusal.
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read " + prepared.toStdString());
            return Answer::data(QStringLiteral("Nová verze programu."),
                                protocol::ParseXmlDocument(file.readAll().toStdString()),
                                QStringLiteral("ClientPrg.xml"));
        }
        return m_program.answer(ParamValue(request, QStringLiteral("version")).value_or(QString()));
    }
    case Request::OrderSend:
        return sendOrder(account, upload, now);
    case Request::OrderComplete:
        return completeOrder(account, upload);
    case Request::PriceList:
    case Request::Catalog:
    case Request::Discounts:
    case Request::RegisteredItems:
    case Request::Statistics:
    case Request::UserData:
    case Request::Invoices:
        // The source gets the order desk read-only, which it uses for the registered items
        // recorded by orders.
        return m_source->answer(kind, RequestContext{account, request, now}, *m_orders);
    default:
        return Answer::refused(Reply::UnknownRequest,
                               QStringLiteral("Neznámý požadavek č. %1.").arg(kind));
    }
}

Answer Distributor::sendOrder(const Account& account, const protocol::XmlDocumentPtr& upload,
                              const QDateTime& now) {
    // These defaults are declared outside the try, so the values read inside it are available
    // after it.
    qint32 elN = 0;
    QString pozn;
    std::vector<OrderItem> items;
    std::vector<qint32> cancelled;
    // Binding and every field read happen inside the try, so any ProtocolError along the way
    // becomes a BadDocument refusal.
    try {
        const protocol::TXMLOrderTyp order = protocol::BindOrder(upload);
        elN = orderNumber(order);
        pozn = order.POZN();
        const protocol::TXMLIPolozkaList lines = order.IPolozka();
        for (int i = 0; i < lines.Count(); ++i)
            items.push_back({lines[i].KOD_ZBO(), lines[i].POCET(), lines[i].EVIDOVAT() == 1});
        const protocol::TXMLDPolozkaList cancels = order.DPolozka();
        for (int i = 0; i < cancels.Count(); ++i)
            cancelled.push_back(cancels[i].ID_VYDEJ());
    } catch (const protocol::ProtocolError& error) {
        return badOrderDocument(error.message());
    }
    const OrderResult result = m_orders->send(account.login, elN, pozn, items, cancelled, now);
    switch (result.outcome) {
    case OrderOutcome::Unknown:
        return Answer::refused(
            Reply::UnknownOrderSend,
            QStringLiteral("Objednávka č. %1 u dodavatele neexistuje nebo byla smazána.").arg(elN));
    case OrderOutcome::AlreadyCompleted:
        return Answer::refused(Reply::OrderAlreadyCompleted,
                               QStringLiteral("Objednávka č. %1 je již dokončena.").arg(elN));
    case OrderOutcome::Answered:
        break;
    }
    // An Answered result carries the order that the reply is built from.
    const Order& order = *result.order;
    // The item count is what the client sent, while the answer line count comes from the desk's
    // order, so the two can differ.
    return Answer::data(
        QStringLiteral("Objednávka přijata pod číslem %1.").arg(order.elN), BuildOrderReply(order),
        QStringLiteral("EL_N %1, %2 položek, %3 řádků odpovědi, %4 zrušeno")
            .arg(QString::number(order.elN), QString::number(items.size()),
                 QString::number(order.lines.size()), QString::number(cancelled.size())));
}

Answer Distributor::completeOrder(const Account& account, const protocol::XmlDocumentPtr& upload) {
    qint32 elN = 0;
    try {
        // Only EL_N is read from the uploaded document.
        elN = protocol::BindOrderInfo(upload).EL_N();
    } catch (const protocol::ProtocolError& error) {
        return badOrderDocument(error.message());
    }
    const OrderResult result = m_orders->complete(account.login, elN);
    // Every outcome other than Answered, including an order that is already completed, is refused
    // as UnknownOrderComplete.
    if (result.outcome != OrderOutcome::Answered)
        return Answer::refused(
            Reply::UnknownOrderComplete,
            QStringLiteral("Objednávka č. %1 u dodavatele neexistuje nebo byla smazána.").arg(elN));
    const Order& order = *result.order;
    return Answer::data(QStringLiteral("Objednávka č. %1 je dokončena.").arg(order.elN),
                        BuildOrderInfo(order),
                        QStringLiteral("EL_N %1, EL_N_DLUH %2")
                            .arg(QString::number(order.elN), QString::number(order.elNDluh)));
}

} // namespace distributor
