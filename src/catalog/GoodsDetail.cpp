/*
 * Loads one article and its related lists through six queries that share one read-committed
 * transaction, each query wrapped by its own data source. load closes all six, binds the goods
 * code and reopens them. The two lists of a discount action are reopened whenever the current
 * action moves or reloads, except while a load is running. Reads go through the goods data source,
 * so a pending edit is what callers see. The only writes are the own price and the own VAT rate,
 * posted through the update statement keyed on KOD_ZBO, after which the goods are loaded again.
 */
#include "GoodsDetail.h"

#include "db/DbError.h"

#include <QTime>

namespace catalog {

namespace {
// Field names used for the key, the two own-value setters and the price calculation; they must
// match the parameter names in OwnValuesUpdateSql.
const QString KodZbo = QStringLiteral("KOD_ZBO");
const QString CenaDphOwn = QStringLiteral("CENA_DPH_OWN");
const QString KodDphActual = QStringLiteral("KOD_DPH_ACTUAL");
} // namespace

// The tests run in order. Empty data is None before any marker is looked for, and any data that
// passes neither marker test is reported as Bitmap.
PictureFormat PictureFormatOf(const QByteArray& data) {
    if (data.isEmpty())
        return PictureFormat::None;
    if (data.left(10).contains("JFIF"))
        return PictureFormat::Jpeg;
    if (data.startsWith("GIF"))
        return PictureFormat::Gif;
    return PictureFormat::Bitmap;
}

// None falls out of the switch to the empty name. Because every enumerator is listed and there is
// no default, a compiler can warn when a new format is added.
const char* PictureFormatName(PictureFormat format) {
    switch (format) {
    case PictureFormat::Jpeg:
        return "JPEG";
    case PictureFormat::Gif:
        return "GIF";
    case PictureFormat::Bitmap:
        return "BMP";
    case PictureFormat::None:
        break;
    }
    return "";
}

// An invalid bound, such as a null column converted to a date-time, makes the action not current.
// Both bounds are compared with today's midnight. An action from yesterday 00:00 to today 15:00 is
// current. One that starts today at 08:00 is not, because 08:00 is later than midnight.
bool IsCurrentAction(const QDateTime& datumOd, const QDateTime& datumDo, const QDate& today) {
    if (!datumOd.isValid() || !datumDo.isValid())
        return false;
    const QDateTime midnight(today, QTime(0, 0));
    return datumOd <= midnight && datumDo >= midnight;
}

// The goods condition sits in the first join, and the first three joins are inner joins. Goods
// without a matching manufacturer, kind or price-list class therefore give no row, and hasGoods is
// false. The purchase price is a left join limited to the user's account, so cena_nakup is null
// when that account has no price.
QStringList GoodsDetailSql() {
    return {
        QStringLiteral("select Z.*, V.nazev Nazev_vyr, co.na_objednavku,cd.popis z_druh, "
                       "cc.popis z_cenik, C.cena cena_nakup"),
        QStringLiteral("from ZBOZI Z JOIN VYROBCE V ON V.kod_vyr=Z.kod_vyr and z.kod_zbo=:kod_zbo"),
        QStringLiteral("join v_cis_druh cd on z.druh_id=cd.id"),
        QStringLiteral("join cis_cenik cc on z.kod_cen=cc.kod_cen"),
        QStringLiteral("left join CENIK C on C.kod_zbo=z.kod_zbo and c.user_remote_id=:urid "),
        QStringLiteral("left join CIS_OBJTYP CO on z.kod_objtyp=co.KOD_OBJTYP"),
    };
}

QStringList SubstitutesSql() {
    return {
        QStringLiteral("select Z.nazev,zn.poznamka"),
        QStringLiteral("from  ZBOZI_NAHR zn join ZBOZI Z  ON zn.kod_zbo_nahr=Z.kod_zbo and "
                       "zn.kod_zbo=:kod_zbo"),
        QStringLiteral("order by z.nazev"),
    };
}

// The brief discounts come from a selectable routine that takes the goods code.
QStringList BriefDiscountsSql() {
    return {QStringLiteral("select *"), QStringLiteral("from GET_RABAT_POPIS(:kod_zbo)")};
}

// distinct keeps each action once, even when the goods occur in several of its R_ZA rows.
QStringList DiscountActionsSql() {
    return {
        QStringLiteral("select distinct RR.*"),
        QStringLiteral("from R_RABAT RR join R_ZA RZ on RZ.id_rabat=RR.id"),
        QStringLiteral("where rz.kod_zbo=:kod_zbo"),
        QStringLiteral("order by RR.ID"),
    };
}

QStringList ActionGoodsCountSql() {
    return {
        QStringLiteral("select RZ.*,Z.nazev"),
        QStringLiteral("from R_ZA RZ join ZBOZI Z  on RZ.kod_zbo=Z.kod_zbo"),
        QStringLiteral("where rz.id_rabat=:id"),
        QStringLiteral("order by RZ.ID"),
    };
}

QStringList ActionGoodsGivenSql() {
    return {
        QStringLiteral("select RC.*,Z.nazev"),
        QStringLiteral("from R_CO RC join ZBOZI Z  on RC.kod_zbo=Z.kod_zbo"),
        QStringLiteral("where rc.id_rabat=:id"),
        QStringLiteral("order by RC.ID"),
    };
}

// The key is matched through OLD_KOD_ZBO, the key value as it was before the edit.
QString OwnValuesUpdateSql() {
    return QStringLiteral("update ZBOZI set CENA_DPH_OWN = :CENA_DPH_OWN, "
                          "KOD_DPH_ACTUAL = :KOD_DPH_ACTUAL where KOD_ZBO = :OLD_KOD_ZBO");
}

// ---------------------------------------------------------------------------

GoodsDetail::GoodsDetail(db::Database& database, const accounts::TLoginUserInfo& user,
                         QObject* parent)
    : QObject(parent),
      m_database(database),
      m_user(user),
      m_transaction(database, db::TransactionKind::ReadCommitted),
      m_zbozi(database, m_transaction),
      m_nahr(database, m_transaction),
      m_rab(database, m_transaction),
      m_rabats(database, m_transaction),
      m_za(database, m_transaction),
      m_co(database, m_transaction),
      m_zboziSource(&m_zbozi),
      m_nahrSource(&m_nahr),
      m_rabSource(&m_rab),
      m_rabatsSource(&m_rabats),
      m_zaSource(&m_za),
      m_coSource(&m_co) {
    // The SQL must be set before any data source opens its query.
    m_zbozi.setSql(GoodsDetailSql());
    m_nahr.setSql(SubstitutesSql());
    m_rab.setSql(BriefDiscountsSql());
    m_rabats.setSql(DiscountActionsSql());
    m_za.setSql(ActionGoodsCountSql());
    m_co.setSql(ActionGoodsGivenSql());

    // The key field lets the data source address the edited row when it posts.
    m_zboziSource.setKeyField(KodZbo);
    // Only the first of the three statements is given.
    m_zboziSource.setUpdateSql({OwnValuesUpdateSql(), QString(), QString()});
    m_zboziSource.setPostCommit(db::PostCommit::CommitRetaining);
    m_rabatsSource.setKeyField(QStringLiteral("ID"));

    // The two lists of an action follow the current action.
    auto follow = [this] {
        // During load, opening the actions fires these signals. The guard stops the action lists
        // from being reopened there, because load reopens them itself once the actions are open.
        if (!m_loading)
            openActionGoods();
    };
    connect(&m_rabatsSource, &db::DataSource::currentChanged, this, follow);
    connect(&m_rabatsSource, &db::DataSource::dataChanged, this, follow);
}

GoodsDetail::~GoodsDetail() = default;

// With no action row the id is null. Because a comparison with null never matches in SQL, both
// lists then open empty.
void GoodsDetail::openActionGoods() {
    const QVariant id = m_rabats.isOpen() && m_rabats.currentRow() >= 0
                            ? m_rabats.value(QStringLiteral("ID"))
                            : QVariant();
    for (db::DataSource* source : {&m_zaSource, &m_coSource}) {
        source->close();
        source->query()->setParam(QStringLiteral("id"), id);
        source->open();
    }
}

// A pending edit is cancelled first so that closing the goods source does not meet an unposted
// row. The actions must be open before openActionGoods reads the current action's ID. m_kodZbo is
// stored before anything is opened, so save can reload the same goods even after a failed open.
// m_loading is cleared on every exit, and loaded is emitted only on success.
void GoodsDetail::load(int kodZbo) {
    if (m_zboziSource.isEditing())
        m_zboziSource.cancel();
    m_loading = true;
    try {
        for (db::DataSource* source : {&m_zboziSource, &m_nahrSource, &m_rabSource,
                                       &m_rabatsSource, &m_zaSource, &m_coSource})
            source->close();
        m_kodZbo = kodZbo;
        for (db::Query* query : {&m_zbozi, &m_nahr, &m_rab, &m_rabats})
            query->setParam(QStringLiteral("kod_zbo"), kodZbo);
        m_zbozi.setParam(QStringLiteral("urid"), m_user.RuId);
        m_zboziSource.open();
        m_rabSource.open();
        m_rabatsSource.open();
        openActionGoods();
        m_nahrSource.open();
    } catch (...) {
        m_loading = false;
        throw;
    }
    m_loading = false;
    emit loaded();
}

bool GoodsDetail::hasGoods() const {
    return m_zbozi.isOpen() && m_zbozi.currentRow() >= 0;
}

QVariant GoodsDetail::value(const QString& fieldName) const {
    if (!hasGoods() && !m_zboziSource.isEditing())
        return QVariant();
    return m_zboziSource.fieldValue(fieldName);
}

// The purchase price is passed as a QVariant so that a null value reaches the calculation.
// KOD_DPH_ACTUAL comes through value, so an edited rate is used. The margin is the user's
// Procento.
CalculatedPrices GoodsDetail::prices() const {
    if (!hasGoods())
        return {};
    return CalculatePrices(value(QStringLiteral("CENA_NAKUP")),
                           value(QStringLiteral("CENA")).toDouble(),
                           value(QStringLiteral("KOD_DPH")).toDouble(),
                           value(KodDphActual).toDouble(), value(CenaDphOwn), m_user.Procento);
}

// A null FOTO gives an empty array, which PictureFormatOf reports as None.
QByteArray GoodsDetail::picture() const {
    const QVariant foto = value(QStringLiteral("FOTO"));
    return foto.isNull() ? QByteArray() : foto.toByteArray();
}

bool GoodsDetail::actionCurrent(int row) const {
    return actionCurrent(row, QDate::currentDate());
}

// Only rows already fetched are checked. fieldIndexOrThrow throws when the actions query lacks a
// date column.
bool GoodsDetail::actionCurrent(int row, const QDate& today) const {
    if (!m_rabats.isOpen() || row < 0 || row >= m_rabats.fetchedCount())
        return false;
    const QVariant od = m_rabats.valueAt(row, m_rabats.fieldIndexOrThrow(QStringLiteral("DATUM_OD")));
    const QVariant dd = m_rabats.valueAt(row, m_rabats.fieldIndexOrThrow(QStringLiteral("DATUM_DO")));
    return IsCurrentAction(od.toDateTime(), dd.toDateTime(), today);
}

// editRow runs only once, so consecutive setters add to one pending edit.
void GoodsDetail::beginEdit() {
    if (!hasGoods())
        throw db::DbError(QStringLiteral("No goods are loaded."));
    if (!m_zboziSource.isEditing())
        m_zboziSource.editRow();
}

// A non-null value is stored as a double; a text that does not convert becomes 0.
void GoodsDetail::setOwnPrice(const QVariant& cenaDphOwn) {
    beginEdit();
    m_zboziSource.setFieldValue(
        CenaDphOwn, cenaDphOwn.isNull() ? QVariant() : QVariant(cenaDphOwn.toDouble()));
}

// beginEdit runs before the check, so a refused rate still leaves the goods in edit mode. Both the
// null test and the conversion flag are checked before the range 0..99.
void GoodsDetail::setOwnVat(const QVariant& kodDphActual) {
    beginEdit();
    bool ok = true;
    const int rate = kodDphActual.toInt(&ok);
    if (kodDphActual.isNull() || !ok || rate < 0 || rate > 99)
        throw db::DbError(QStringLiteral("The VAT rate must be a whole number from 0 to 99."));
    m_zboziSource.setFieldValue(KodDphActual, rate);
}

// The selling price is worked out from the values as currently edited, including an own VAT rate
// that has been set but not yet saved.
void GoodsDetail::copySellingPrice() {
    beginEdit();
    m_zboziSource.setFieldValue(CenaDphOwn, prices().cena_prodej_dph);
}

// If post throws, load is not reached, so the edit stays pending. Reloading refreshes the
// calculated values from the stored row.
void GoodsDetail::save() {
    if (m_zboziSource.isEditing())
        m_zboziSource.post(); // commits retaining
    load(m_kodZbo);
}

void GoodsDetail::rollback() {
    if (m_zboziSource.isEditing())
        m_zboziSource.cancel();
    if (m_transaction.isActive())
        m_transaction.rollback();
}

// When next or prior cannot move, the current row stays where it is and its goods are loaded
// again. A null key ends the call before load.
bool GoodsDetail::moveBrowsed(db::DataSource* browsed, bool forward) {
    if (!browsed || !browsed->isOpen() || browsed->currentRow() < 0)
        return false;
    if (forward)
        browsed->next();
    else
        browsed->prior();
    const QVariant kod = browsed->fieldValue(KodZbo);
    if (kod.isNull())
        return false;
    load(kod.toInt());
    return true;
}

} // namespace catalog
