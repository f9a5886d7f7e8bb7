/*
 * Answers an account's data requests from demo data that is generated once, in memory. The
 * constructor generates everything and indexes the accounts by login. answer finds the caller's
 * AccountData, refuses when there is none, and dispatches by request kind to the document
 * builders. Catalog answers can change the catalog and stock after the document is built, using a
 * random stream of their own, so later catalog downloads see changes. Registered items combine the
 * account's generated items with those the OrderDesk has recorded for the login.
 */
#include "distributor/DemoSource.h"

#include "distributor/Documents.h"
#include "distributor/OrderDesk.h"
#include "distributor/ReplyCodes.h"
#include "distributor/RequestParams.h"

namespace distributor {

namespace {

// When the parameter is missing, the refusal shows an empty value.
Answer badDate(const QString& value) {
    return Answer::refused(Reply::BadDate,
                           QStringLiteral("Neplatné datum poslední aktualizace: %1").arg(value));
}

} // namespace

// m_data is filled by the initialiser list before the body indexes it. The change stream gets a
// seed derived from the same seed but with a constant mixed in.
DemoSource::DemoSource(const Options& options, const QDateTime& now)
    : m_data(GenerateDemoData(options.demoGoods, options.seed, options.accounts, now)),
      m_catalogChanges(options.catalogChanges), m_changes(options.seed ^ 0x6368616e6765ULL) {
    // QHash::insert replaces an existing key, so if two accounts share a login, the later one is
    // the one that is found.
    for (size_t i = 0; i < m_data.accounts.size(); ++i)
        m_accountIndex.insert(m_data.accounts[i].login, i);
}

const AccountData* DemoSource::accountData(const QString& login) const {
    const auto found = m_accountIndex.constFind(login);
    // Returns a pointer into m_data.accounts, or null for a login that has no generated data.
    return found == m_accountIndex.constEnd() ? nullptr : &m_data.accounts[*found];
}

Answer DemoSource::answer(qint32 kind, const RequestContext& context, const OrderDesk& orders) {
    const AccountData* account = accountData(context.account.login);
    // Account data is checked before the kind, so an account without data gets NoData even for an
    // unknown request.
    if (!account)
        return Answer::refused(Reply::NoData, QStringLiteral("Účet nemá žádná data."));
    const Stamp now = context.now.toSecsSinceEpoch();
    switch (kind) {
    case Request::Catalog:
        return catalog(context);
    case Request::PriceList:
        return Answer::data(QStringLiteral("Ceník odběratele."),
                            BuildPriceList(m_data.catalog, account->priceKey),
                            QStringLiteral("ceník"));
    case Request::Discounts:
        return Answer::data(QStringLiteral("Rabatové akce."), BuildDiscounts(m_data.actions),
                            QStringLiteral("%1 akcí").arg(m_data.actions.size()));
    case Request::RegisteredItems: {
        // The account's list is copied so the generated data stays unchanged. Items from the order
        // desk follow the generated ones.
        std::vector<RegisteredItem> items = account->registered;
        for (const RegisteredItem& item : orders.registeredItems(account->login))
            items.push_back(item);
        return Answer::data(QStringLiteral("Evidované položky."), BuildRegisteredItems(items),
                            QStringLiteral("%1 položek").arg(items.size()));
    }
    case Request::Statistics: {
        const std::optional<QString> datum = ParamValue(context.request, QStringLiteral("datum"));
        // The date is only validated; the statistics are built from all of the account's months,
        // whatever date is given.
        if (!ParseRequestDate(datum).valid)
            return badDate(datum.value_or(QString()));
        return Answer::data(QStringLiteral("Statistiky za 24 měsíců."),
                            BuildStatistics(account->statistics, account->id, now),
                            QStringLiteral("%1 měsíců").arg(account->statistics.turnover.size()));
    }
    case Request::UserData:
        return Answer::data(QStringLiteral("Údaje odběratele."),
                            BuildUserInfo(account->user, account->id), account->user.nazev);
    case Request::Invoices:
        return invoices(context, *account);
    default:
        return Answer::refused(Reply::UnknownRequest,
                               QStringLiteral("Neznámý požadavek č. %1.").arg(kind));
    }
}

Answer DemoSource::catalog(const RequestContext& context) {
    const std::optional<QString> datum = ParamValue(context.request, QStringLiteral("datum"));
    const std::optional<QString> datumKat =
        ParamValue(context.request, QStringLiteral("datum_kat"));
    // Both dates are checked before anything is built, so a bad datum_kat is refused even when
    // datum is valid.
    const RequestDate since = ParseRequestDate(datum);
    if (!since.valid)
        return badDate(datum.value_or(QString()));
    const RequestDate categoriesSince = ParseRequestDate(datumKat);
    if (!categoriesSince.valid)
        return badDate(datumKat.value_or(QString()));

    const Stamp now = context.now.toSecsSinceEpoch();
    // The result of serve(now) goes into the document as the served stamp.
    const Stamp served = m_data.catalog.serve(now);
    CatalogCounts counts;
    protocol::XmlDocumentPtr document =
        BuildCatalog(m_data.catalog, m_data.stock, m_data.pictures,
                     CatalogWindow{since.since, categoriesSince.since}, served, &counts);
    // Changes are applied after the document is built, so this answer shows the catalog as it was,
    // and the next catalog request sees the changes.
    if (m_catalogChanges > 0)
        m_data.catalog.changeAfterServing(m_catalogChanges, now, m_changes, m_data.stock);
    const QString text =
        QStringLiteral("Aktualizace sortimentu: %1 karet, %2 smazaných.")
            .arg(QString::number(counts.goods), QString::number(counts.deletedGoods));
    // The summary says "změny" when a since value is present (an update) and "celý" for a full
    // catalog.
    return Answer::data(text, document,
                        QStringLiteral("%1 (%2), stav skladu %3 karet")
                            .arg(since.since ? QStringLiteral("změny") : QStringLiteral("celý"),
                                 text, QString::number(counts.stock)));
}

Answer DemoSource::invoices(const RequestContext& context, const AccountData& account) {
    const std::optional<QString> datum = ParamValue(context.request, QStringLiteral("datum"));
    const RequestDate since = ParseRequestDate(datum);
    if (!since.valid)
        return badDate(datum.value_or(QString()));
    return Answer::data(
        QStringLiteral("Faktury odběratele."),
        BuildInvoices(account.invoices, since.since, context.now.toSecsSinceEpoch()),
        since.since ? QStringLiteral("změny") : QStringLiteral("všechny"));
}

} // namespace distributor
