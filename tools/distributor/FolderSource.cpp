/*
 * Serves data requests from a folder of XML documents, with one fixed file name per request kind.
 * A subfolder named after a plain login can override each file. At construction it reads the stock
 * snapshot of Aktualizace.xml into batches for the order desk and the discount actions of
 * Rabats.xml. Registered items fall back to the order desk when no file exists, and other kinds
 * without a file are refused.
 */
#include "distributor/FolderSource.h"

#include "distributor/Documents.h"
#include "distributor/OrderDesk.h"
#include "distributor/ReplyCodes.h"
#include "protocol/Aktualizace.h"
#include "protocol/Obchod.h"
#include "protocol/ProtocolError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>

namespace distributor {

namespace {

// Maps each request kind to its root element name, which is also the file name without ".xml".
// Null marks a kind this source does not serve.
const char* rootOf(qint32 kind) {
    switch (kind) {
    case Request::PriceList:
        return "Cenik";
    case Request::Catalog:
        return "Aktualizace";
    case Request::Discounts:
        return "Rabats";
    case Request::RegisteredItems:
        return "EvidPol";
    case Request::Statistics:
        return "Statistiky";
    case Request::UserData:
        return "UserInfo";
    case Request::Invoices:
        return "Faktury";
    default:
        return nullptr;
    }
}

// Reads the whole file and then parses it. A file that cannot be opened throws BlockError naming
// the path.
protocol::XmlDocumentPtr readDocument(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw protocol::BlockError(QStringLiteral("%1 cannot be read").arg(path));
    const QByteArray text = file.readAll();
    return protocol::ParseXmlDocument(std::string(text.constData(), size_t(text.size())));
}

// The discount actions of a Rabats document, as the order desk applies them.
std::vector<DiscountAction> ReadDiscountActions(const protocol::TXMLRabatsTyp& rabats) {
    std::vector<DiscountAction> actions;
    const protocol::TXMLTRABAT list = rabats.RABAT();
    for (int i = 0; i < list.Count(); ++i) {
        DiscountAction action;
        action.id = list[i].ID();
        action.popis = list[i].POPIS();
        action.datumOd = protocol::ToDateTime(list[i].DATUM_OD(), QStringLiteral("DATUM_OD")).date();
        action.datumDo = protocol::ToDateTime(list[i].DATUM_DO(), QStringLiteral("DATUM_DO")).date();
        action.zaPocet = list[i].ZA_POCET();
        actions.push_back(std::move(action));
    }
    // All actions are collected first so that buy and gift rows, which name their action by
    // ID_RAB, can be attached afterwards. A row whose ID_RAB matches no action is dropped, and
    // with duplicate action ids the first action gets the rows.
    const auto actionOf = [&](qint32 id) -> DiscountAction* {
        for (DiscountAction& action : actions)
            if (action.id == id)
                return &action;
        return nullptr;
    };
    const protocol::TXMLTR_ZA buy = rabats.R_ZA();
    for (int i = 0; i < buy.Count(); ++i) {
        if (DiscountAction* action = actionOf(buy[i].ID_RAB()))
            action->buy.push_back({buy[i].ID(), buy[i].KOD_ZBO(),
                                   protocol::ToDecimal(buy[i].KOEF(), QStringLiteral("KOEF"))});
    }
    const protocol::TXMLTR_CO gifts = rabats.R_CO();
    for (int i = 0; i < gifts.Count(); ++i) {
        if (DiscountAction* action = actionOf(gifts[i].ID_RAB()))
            action->gifts.push_back(
                {gifts[i].ID(), gifts[i].KOD_ZBO(), gifts[i].POCET(), gifts[i].INFO()});
    }
    return actions;
}

} // namespace

FolderSource::FolderSource(const QString& folder, int stockBatches) : m_folder(folder) {
    const QString catalogPath = QDir(folder).filePath(QStringLiteral("Aktualizace.xml"));
    // Without Aktualizace.xml the stock stays empty. A file that fails to parse stops construction
    // with a runtime_error naming the path.
    if (QFileInfo(catalogPath).isFile()) {
        try {
            const protocol::TXMLStavyTyp stock =
                protocol::BindAktualizace(readDocument(catalogPath)).Zbozi().Stavy();
            const QDate expiry = QDate::currentDate().addMonths(12);
            // A batch count below 1 is treated as 1.
            const int batches = std::max(stockBatches, 1);
            for (int i = 0; i < stock.Count(); ++i) {
                const qint32 kodZbo = stock[i].KOD_ZBO();
                const qint32 free = stock[i].VOLNO();
                // With one batch the lot is "S" followed by the goods code modulo 10^9. It expires
                // twelve months from today and holds every free piece.
                if (batches == 1) {
                    m_stock.addBatch(kodZbo, Batch{QStringLiteral("S%1").arg(kodZbo % 1000000000),
                                                   expiry, free});
                    continue;
                }
                // Lots of at most 10 characters, each expiring a month after the
                // one before; the last takes what does not divide evenly.
                for (int b = 0; b < batches; ++b) {
                    // For example, 10 free pieces over 3 batches give 3, 3 and 4 pieces. The lots
                    // are S<code>-1 to S<code>-3, with the code taken modulo 10^7, and they expire
                    // 12, 13 and 14 months from today.
                    const qint32 pieces = free / batches + (b == batches - 1 ? free % batches : 0);
                    m_stock.addBatch(kodZbo,
                                     Batch{QStringLiteral("S%1-%2").arg(kodZbo % 10000000).arg(b + 1),
                                           expiry.addMonths(b), pieces});
                }
            }
        } catch (const protocol::ProtocolError& error) {
            throw std::runtime_error(
                QStringLiteral("%1: %2").arg(catalogPath, error.message()).toStdString());
        }
    }

    const QString discountsPath = QDir(folder).filePath(QStringLiteral("Rabats.xml"));
    if (QFileInfo(discountsPath).isFile()) {
        try {
            m_actions = ReadDiscountActions(protocol::BindRabats(readDocument(discountsPath)));
        } catch (const protocol::ProtocolError&) {
            // A document made to fail the discounts request is still served as
            // it is; orders are then answered without discounts.
            m_actions.clear();
        }
    }
}

// Returns login/<root>.xml when the login matches the plain pattern and that file exists, else the
// shared <root>.xml, else an empty string. A login such as "a/b" or ".." never reaches a
// subfolder.
QString FolderSource::documentPath(const QString& root, const QString& login) const {
    const QString fileName = root + QStringLiteral(".xml");
    // Only a plain login names a subfolder; the file names themselves are fixed.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (plainName.match(login).hasMatch()) {
        const QString own = QDir(m_folder).filePath(login + QLatin1Char('/') + fileName);
        if (QFileInfo(own).isFile())
            return own;
    }
    const QString shared = QDir(m_folder).filePath(fileName);
    return QFileInfo(shared).isFile() ? shared : QString();
}

Answer FolderSource::answer(qint32 kind, const RequestContext& context, const OrderDesk& orders) {
    const char* root = rootOf(kind);
    if (!root)
        return Answer::refused(Reply::UnknownRequest,
                               QStringLiteral("Neznámý požadavek č. %1.").arg(kind));
    const QString path = documentPath(QString::fromLatin1(root), context.account.login);
    // An empty path means neither the login's file nor the shared file exists.
    if (path.isEmpty()) {
        // Registered items without a file are built from the account's orders at the order desk.
        if (kind == Request::RegisteredItems) {
            const std::vector<RegisteredItem> items = orders.registeredItems(context.account.login);
            return Answer::data(QStringLiteral("Evidované položky."), BuildRegisteredItems(items),
                                QStringLiteral("%1 položek z objednávek").arg(items.size()));
        }
        return Answer::refused(Reply::NoData, QStringLiteral("Data nejsou k dispozici."));
    }
    // A parse error becomes a NoData refusal whose summary keeps the path and the parser message,
    // while the reply text stays the generic one.
    try {
        return Answer::data(QStringLiteral("Data ze souboru."), readDocument(path),
                            QFileInfo(path).fileName());
    } catch (const protocol::ProtocolError& error) {
        Answer refused = Answer::refused(Reply::NoData, QStringLiteral("Data nejsou k dispozici."));
        refused.summary = QStringLiteral("%1: %2").arg(path, error.message());
        return refused;
    }
}

} // namespace distributor
