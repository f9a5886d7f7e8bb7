#include "distributor/FolderSource.h"

#include "distributor/Documents.h"
#include "distributor/OrderDesk.h"
#include "distributor/ReplyCodes.h"
#include "protocol/Aktualizace.h"
#include "protocol/ProtocolError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <stdexcept>

namespace distributor {

namespace {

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

protocol::XmlDocumentPtr readDocument(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw protocol::BlockError(QStringLiteral("%1 cannot be read").arg(path));
    const QByteArray text = file.readAll();
    return protocol::ParseXmlDocument(std::string(text.constData(), size_t(text.size())));
}

} // namespace

FolderSource::FolderSource(const QString& folder) : m_folder(folder) {
    const QString catalogPath = QDir(folder).filePath(QStringLiteral("Aktualizace.xml"));
    if (!QFileInfo(catalogPath).isFile())
        return;
    try {
        const protocol::TXMLStavyTyp stock =
            protocol::BindAktualizace(readDocument(catalogPath)).Zbozi().Stavy();
        const QDate expiry = QDate::currentDate().addMonths(12);
        for (int i = 0; i < stock.Count(); ++i) {
            const qint32 kodZbo = stock[i].KOD_ZBO();
            m_stock.addBatch(kodZbo, Batch{QStringLiteral("S%1").arg(kodZbo % 1000000000), expiry,
                                           stock[i].VOLNO()});
        }
    } catch (const protocol::ProtocolError& error) {
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(catalogPath, error.message()).toStdString());
    }
}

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
    if (path.isEmpty()) {
        if (kind == Request::RegisteredItems) {
            const std::vector<RegisteredItem> items = orders.registeredItems(context.account.login);
            return Answer::data(QStringLiteral("Evidované položky."), BuildRegisteredItems(items),
                                QStringLiteral("%1 položek z objednávek").arg(items.size()));
        }
        return Answer::refused(Reply::NoData, QStringLiteral("Data nejsou k dispozici."));
    }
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
